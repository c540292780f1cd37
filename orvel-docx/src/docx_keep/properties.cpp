#include "docx_keep/properties.h"

namespace orvel_docx::docx_keep {

bool read(const orvel_xml::Event&, int, std::vector<std::string>&) { return false; }

std::string clean(std::string_view, int) { return {}; }

}  // namespace orvel_docx::docx_keep
