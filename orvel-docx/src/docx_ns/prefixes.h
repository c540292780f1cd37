// Namespace prefixes of Word parts: every reader matches element and
// attribute names literally with their usual prefixes ("w:p", "wp:anchor",
// "mc:Fallback"), so each XML part is read through usual_prefixes first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel_docx::docx_ns {

// A copy of `text` in which every known namespace is bound to its usual
// prefix, or nothing when the text needs no change (the caller keeps its
// own text, uncopied).
//
// Stand-in until the prefix rewrite is built: every text is taken as it is.
std::optional<std::string> usual_prefixes(std::string_view text);

}  // namespace orvel_docx::docx_ns
