// The package's own texts and its archive: what the write pass hands over
// once every part is built.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_export/state.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_export {

struct Entry {
  std::string name;
  std::string bytes;
};

struct Override {
  std::string name;  // "/word/document.xml"
  std::string type;
};

// "<Relationship Id=.. Type=.. Target=..[ TargetMode="External"]/>", values escaped.
void append_rel(std::string& out, std::string_view id, std::string_view type,
                std::string_view target, bool external);
// docProps/app.xml naming the trimmed generator, "VazovOduzed Ruze" when blank.
std::string app_xml(std::string_view generator);
// docProps/core.xml: title, author, created (else now), last saved by, now.
std::string core_xml(const docx_model::Document& document, std::string_view now);
// "[Content_Types].xml": Defaults for the pictures' extensions, then the overrides.
std::string content_types(const Media& media, const std::vector<Override>& overrides);
// Fails with the refusal when the entries pass what the reader opens.
orvel_base::Status over_limits(const std::vector<Entry>& entries, std::string_view file_name);
// The archive of the entries in their order: Deflate, dated 1980-01-01, no
// permission bits, no ZIP64. Fails with the ZIP writer's text.
orvel_base::Result<std::string> zip_entries(const std::vector<Entry>& entries);

// Parts kept from the opened Word file that pass their checks again.
struct KeptPackage {
  std::vector<Entry> parts;
  std::vector<Override> overrides;
  std::vector<docx_model::KeptRel> rels;  // admitted, in order
  // The admitted docProps/custom.xml as text, when it is UTF-8: the write
  // writes its own custom-properties part from it.
  std::optional<std::string> custom_properties;
  bool theme = false;  // a theme part is among `parts`, named by one of `rels`
};
// The theme of a document that brings none of its own: Office's colours
// and fonts, which Word files always carry.
std::string_view default_theme();
KeptPackage kept_package(WriteState& ws, const docx_model::Document& document);
// Names the writer produces itself, never copied from the kept list.
bool written_by_us(std::string_view name, const Media& media);

}  // namespace orvel_docx::docx_export
