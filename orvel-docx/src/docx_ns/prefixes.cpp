#include "docx_ns/prefixes.h"

namespace orvel_docx::docx_ns {

std::optional<std::string> usual_prefixes(std::string_view) { return std::nullopt; }

}  // namespace orvel_docx::docx_ns
