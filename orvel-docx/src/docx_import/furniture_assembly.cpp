// Headers and footers of the document and its sections. This build reads no
// header or footer parts yet: the document takes the first section's page,
// and the section references stay unread (the report of unread parts names
// those parts).
#include "docx_import/stages.h"

namespace orvel_docx::docx_import {

void assemble_furniture(ImportPass& pass) {
  if (!pass.sections.empty() && pass.sections.front().page)
    pass.doc.page = *pass.sections.front().page;
}

}  // namespace orvel_docx::docx_import
