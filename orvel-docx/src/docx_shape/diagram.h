// SmartArt as Word drew it: Word keeps, beside a diagram's data and layout,
// a drawing part (a dsp:drawing) holding the shapes it last laid the
// diagram out as. These turn that drawing into a Word group drawing (a
// wpg:wgp of wps:wsp shapes, their DrawingML text set as text boxes), which
// the drawing keeper then keeps and previews like any group. Pure functions
// over text; nothing when the input does not parse within the tree's limits
// or holds no shape.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_shape/colour.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// The w:drawing `drawing_xml` (whose a:graphicData holds the diagram's
// dgm:relIds) with its graphic data replaced by a group of the shapes of
// `part_text` (the diagram's drawing part), framed in the drawing's extent.
// Text colours that come from the theme are resolved through `theme`.
std::optional<std::string> diagram_group(std::string_view drawing_xml, std::string_view part_text,
                                         const Theme& theme);

// The drawing part Word's default layout (a basic block list) makes of a
// diagram's data part when the file holds no drawing of it: a box for each
// point below the document's point (five empty ones when there is none),
// in the rows that give the largest boxes in `cx` by `cy` EMU, the text of
// the points below each set as bullets in it, every box at one size that
// all hold. Boxes are drawn in the colours the colours part gives its
// first node style, with the line and text of the style part's style for
// it (black where neither names a colour; without either part, the first
// accent under light text). Nothing when the data does not parse or has
// no document point.
std::optional<std::string> diagram_blocks(std::string_view data_text,
                                          std::optional<std::string_view> colours_text,
                                          std::optional<std::string_view> style_text, double cx,
                                          double cy);

// The relationship id of the drawing part named in a diagram data part
// (its dsp:dataModelExt "relId"), or nothing.
std::optional<std::string> diagram_drawing_id(std::string_view data_text);

// Building the trees the diagram readers write.
namespace diagram_tree {
Node element(std::string name, std::vector<std::pair<std::string, std::string>> attrs = {});
void add(Node& parent, Node child);
}  // namespace diagram_tree

}  // namespace orvel_docx::docx_shape
