#include "docx_keep/properties.h"

namespace orvel_docx::docx_keep {

bool read(const orvel_xml::Event&, int, std::vector<std::string>&) { return false; }

}  // namespace orvel_docx::docx_keep
