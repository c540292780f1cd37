// The check an Office add-in part must pass before the Word reader keeps it
// or the Word writer carries it: plain, self-contained data, with no picture
// snapshot, no external link, no markup that could hide content, and only
// store references the add-in host can resolve.
#pragma once

#include <string_view>

#include "orvel_base/result.h"

namespace orvel_docx::docx_import {

// Checks one part under word/webextensions/ by its name and bytes:
//   word/webextensions/_rels/taskpanes.xml.rels  a Relationships root whose
//       children are internal add-in relationships to webextensionN.xml
//   word/webextensions/taskpanes.xml              a taskpanes root
//   any other name not ending ".rels"             a webextension root with at
//       least one store reference (OMEX or EXCatalog)
// Element names are compared by their local part; nothing else is read.
// The failure is the first rule broken, as one fixed message.
orvel_base::Status webextension_part_check(std::string_view name, std::string_view bytes);

}  // namespace orvel_docx::docx_import
