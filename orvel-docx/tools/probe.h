// The subcommands of docx-probe, each printing as JSON what one stage of the
// Word reader makes of a file. Never shipped: for tests and for looking.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "docx_import/package.h"

namespace docx_probe {

using Json = nlohmann::ordered_json;

// `parts`: reads what the reader's main pass reads (the document, styles,
// theme, numbering, settings, notes, comments, headers and footers, and the
// pictures they name), then reports the language, the refusals, the package
// and document relationships, the content types, the kept parts and
// relationships, the parts left out, the import notes and every part read
// by the import and the keeper. A document part that cannot be read gives
// {"file", "error"}.
Json parts(const orvel_docx::docx_import::Package& package, std::string_view file_name);

}  // namespace docx_probe
