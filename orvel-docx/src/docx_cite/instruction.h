// Whether a field instruction is a reference manager's citation or
// bibliography. Citations from Word files are not read yet: no instruction
// is either, so such fields keep the text Word showed.
#pragma once

#include <string_view>

namespace orvel_docx::docx_cite {

inline bool is_citation(std::string_view /*instruction*/) { return false; }
inline bool is_bibliography(std::string_view /*instruction*/) { return false; }

}  // namespace orvel_docx::docx_cite
