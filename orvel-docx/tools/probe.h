// The subcommands of docx-probe, each printing as JSON what one stage of the
// Word reader makes of a file. Never shipped: for tests and for looking.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "docx_package/package.h"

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

// The second share's views, each {"file", ...}:
// `ns`: every XML part with its size and whether usual_prefixes rewrites it.
Json ns(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `styles`: the default paragraph style, theme fonts, body text, and every
// style with its name, w:basedOn, editor style and look.
Json styles(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `settings`: the kept settings record (or null) and whether it assembles.
Json settings(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `sdt`: every w:sdtPr of the body, notes, headers and footers, cleaned or
// null.
Json sdt(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `anchor`: the Wrap of every wp:anchor of those parts.
Json anchor(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `label`: the label part's check and its package relationship, or null.
Json label(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `embed`: every part under word/embeddings/ with its check's finding, class
// and streams.
Json embed(const orvel_docx::docx_import::Package& package, std::string_view file_name);

// The text converters' views, each {"file", ...}:
// `numbering`: the abstract definitions and instances, and the number Word
// shows for each numbered paragraph outside tables and text boxes, in
// document order; with `steps` ("numId:ilvl,..."), the numbers of that
// sequence instead.
Json numbering(const orvel_docx::docx_import::Package& package, std::string_view file_name,
               std::optional<std::string_view> steps);
// `headings`: the numbered headings and whether the editor's heading
// numbering takes them over, with the marks of each heading.
Json headings(const orvel_docx::docx_import::Package& package, std::string_view file_name);

// `cite`: every reference manager's citation and bibliography field of the
// body, notes, headers and footers ({part, instruction, kind, and for a
// citation its items and ids}), the citations part of the works met (null
// without any) and the style the custom properties name (or null).
Json cite(const orvel_docx::docx_import::Package& package, std::string_view file_name);
// `write MODEL.json OUT [--now T]`: the model written as a Word file.
// The whole of a file as text (empty when it cannot be read).
std::string read_text_file(const std::string& path);
Json write_model(const std::string& model_path, const std::string& out, const std::string& now);
// `roundtrip IN OUT`: a Word file read and written again.
Json roundtrip(const std::string& in, const std::string& out);

}  // namespace docx_probe
