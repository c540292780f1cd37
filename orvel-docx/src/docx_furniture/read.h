// A Word header or footer part (w:hdr, w:ftr) as the short list of blocks
// the editor draws in a page margin: paragraphs with their runs, page-number
// and similar fields, pictures, and the drawings a shape keeper accepts.
// A table is a table block with its cells' text, widths, shading, borders
// and alignment (a nested table's text pours into the outer cell); text
// boxes, the old properties of tracked changes and markup-compatibility
// fallbacks are left out.
//
// One forward pass of the pull reader over the part's text, whose prefixes
// are already the usual ones, so names are matched as written ("w:p",
// "a:blip"). Nothing is reported and nothing fails: a malformed part gives
// the blocks completed before its first fault, then the pictures and shapes
// still waiting for their paragraph. The callbacks run on the caller's
// thread, inside the call.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_common/rels.h"
#include "docx_model/records.h"
#include "docx_styles/styles.h"

namespace orvel_docx::docx_furniture {

// A picture of the part by relationship id: (media type, the bytes in
// standard base64 with "=" padding), or nothing when it cannot be had.
using PictureLoader =
    std::function<std::optional<std::pair<std::string, std::string>>(std::string_view rel_id)>;

// Offered the whole text of a w:drawing or w:pict element (each at most
// once): a block that stands for it, or nothing to have the element read as
// ordinary content (pictures inside it still count).
using ShapeKeeper = std::function<std::optional<docx_model::Block>(std::string_view xml)>;

struct Inputs {
  std::string_view xml;                      // the part's text
  const docx_import::RelationshipMap& rels;  // the part's own relationships, id to target
  const docx_styles::Styles& styles;
  const PictureLoader& pictures;
  const ShapeKeeper& shapes;
  // When given, counts the family names of runs passed over for being longer
  // than 100 bytes (docx_styles::long_font_names), for the import report.
  std::uint64_t* long_font_names = nullptr;
};

// The blocks in document order, of kinds "p" (style "Body"), "table",
// "image" and whatever the shape keeper returns. A picture or kept shape
// comes before the paragraph or table holding it.
std::vector<docx_model::Block> read(const Inputs& in);

// The field kind of an instruction by its first word, ASCII case ignored:
// PAGE "page"; NUMPAGES, SECTIONPAGES "pages"; DATE, TIME "date"; TITLE
// "title"; AUTHOR "author"; STYLEREF "heading". Nothing for any other word
// or a blank instruction. Switches and arguments are not kept.
std::optional<std::string> field_of(std::string_view instruction);

// Sizes written in EMU in a header or footer are taken within 0..10^10
// (about 1.05 million pixels), as kept drawings take them.
inline constexpr double kMaxExtentEmu = 1e10;
inline constexpr double kEmuPerPx = 9525;

}  // namespace orvel_docx::docx_furniture
