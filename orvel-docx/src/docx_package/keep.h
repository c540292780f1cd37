// Parts kept for the round trip: what the editor does not model but a Word
// user expects to survive a save (custom XML, custom properties, building
// blocks, Office add-ins, sensitivity-label metadata, people and comment
// extensions, embedded fonts, the document's theme) is carried verbatim, within budgets; macro
// projects, macro data and ActiveX controls never are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "docx_package/package.h"

namespace orvel_docx::docx_import {

struct Kept {
  std::vector<docx_model::KeptPart> parts;  // in the order kept
  std::vector<docx_model::KeptRel> rels;
  std::vector<std::string> left_out;  // parts refused on purpose
  std::vector<std::string> notes;     // the add-in note, then the label note
};

// Run once at the end of an import, after the import's refusals were taken:
// `names` are the package's part names in archive order. Reads through
// read_part and read_bytes (add-ins with metered_read under the add-in
// limits, unbooked), marks read the add-in and label parts it leaves out,
// and un-marks the parts it cannot afford, so that the report of unread
// parts names them.
//
// Budget: the kept parts together at most 24 MiB, counting only the bytes
// kept; a candidate whose declared size does not fit is skipped unread and
// the next one is tried.
// `main_part` is the document's main part (directly under word/): the
// relationships kept from the document are its own.
Kept keep_parts(const Package& package, const std::vector<std::string>& names,
                std::string_view main_part = "word/document.xml");

// The note for the parts left out on purpose: "{n} parts were left out on
// purpose: a, b" ("1 part was"); nothing for none.
std::optional<std::string> left_out_note(const std::vector<std::string>& left_out);

// Kinds of parts, by exact name:
// customXml/..., docProps/custom.xml, word/glossary/..., word/webextensions/...,
// word/people.xml, word/commentsIds.xml, word/commentsExtensible.xml,
// docMetadata/LabelInfo.xml.
bool keepable_part(std::string_view name);
// Macro projects and data, and ActiveX controls (ASCII case ignored).
bool refused_part(std::string_view name);
// The font table, its relationships, and word/fonts/... without "..".
bool font_part(std::string_view name);
// A document theme's name: word/theme/theme{1 to 4 digits}.xml.
bool theme_part(std::string_view name);

// `rels` without the classification-label relationships, in order.
std::vector<docx_model::KeptRel> without_label_rels(std::vector<docx_model::KeptRel> rels);

// The budget for the charts one import keeps: 96 MiB of chart XML and media
// (a media item costs its Base64 length × 3 ÷ 4). `take` gives the chart
// back when it fits, taking its cost and counting it as linked to outside
// data or kept without its embedded data as flagged; nothing when it does
// not fit.
class ChartBudget {
 public:
  std::optional<docx_model::Shape> take(docx_model::Shape chart, bool linked, bool without_data);

  std::uint64_t remaining() const { return remaining_; }
  std::uint64_t linked() const { return linked_; }
  std::uint64_t without_data() const { return without_data_; }

 private:
  std::uint64_t remaining_ = 100'663'296;
  std::uint64_t linked_ = 0;
  std::uint64_t without_data_ = 0;
};

}  // namespace orvel_docx::docx_import
