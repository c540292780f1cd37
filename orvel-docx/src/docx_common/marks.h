// The bookmark names the Word writer writes back, shared with the reader,
// which marks only the spans of such names.
#pragma once

#include <string_view>

namespace orvel_docx::docx_export {

// 1 to 40 bytes of ASCII letters, digits and "_", not starting with a digit.
bool mark_name_ok(std::string_view name);

}  // namespace orvel_docx::docx_export
