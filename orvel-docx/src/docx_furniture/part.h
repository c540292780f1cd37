// Loading one header or footer part of a Word package: its text and its
// own relationships, the part reader (docx_furniture::read) run with a
// picture loader and a shape keeper, and what was left out counted for the
// import report. Runs on the import worker; the package is only read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "docx_package/package.h"
#include "docx_shape/colour.h"
#include "docx_styles/styles.h"

namespace orvel_docx::docx_import {

// Most drawings kept in the headers and footers of one document.
inline constexpr std::uint64_t kMostFurnitureShapes = 50;

// What an import shares across its parts' kept drawings, changed here.
struct ShapeShare {
  const docx_shape::Theme& theme;
  // Pictures kept drawings may still carry, bytes; the keeper lowers it.
  std::uint64_t& media_budget;
  // Drawings kept so far in the whole document: the next is "shape{counter + 1}".
  std::uint64_t& counter;
  // Drawings kept so far in headers and footers; none past 50.
  std::uint64_t& kept;
};

struct PartFurniture {
  std::vector<docx_model::Block> blocks;
  std::uint64_t text_dropped = 0;     // shapes of drawings refused (a text box among them)
  std::uint64_t over_limit = 0;       // shapes of drawings past the 50 kept
  std::uint64_t long_font_names = 0;  // of runs, passed over for their length
  bool page_field = false;            // a refused drawing held a PAGE field
};

// The part `part_name` as furniture. Its relationships are the package's
// rule: "{folder}/_rels/{name}.rels" beside the part, targets relative to
// the part's folder, so a header outside word/ finds its pictures. A part
// that cannot be read gives the empty result; a missing relationships part
// gives no pictures, no link targets and drawings without relationships.
PartFurniture furniture_part(const Package& package, std::string_view part_name,
                             const docx_styles::Styles& styles, ShapeShare share);

struct ShapeCount {
  std::uint64_t shapes = 0;
  bool page_field = false;  // a shape's instruction text reads PAGE (not NUMPAGES)
};

// The shapes of a drawing's XML, for the report: wps:wsp, VML shapes,
// rectangles, lines, ovals, rounded rectangles and groups outside
// mc:Fallback, less the VML pictures among them. Plain substring counts.
ShapeCount shapes_in(std::string_view xml);

// The relationships part of a part: "_rels/{name}.rels" in the part's folder.
std::string rels_part_of(std::string_view part_name);

// The part a relationship target of the part `part_name` points to: for a
// part in word/ as part_of gives it; elsewhere resolved from the part's own
// folder (a target starting with "/" from the package root).
std::string target_part(std::string_view part_name, std::string_view target);

}  // namespace orvel_docx::docx_import
