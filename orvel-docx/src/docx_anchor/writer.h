// A Wrap written back as Word's wp:anchor element, for the writer's
// pictures, charts and text boxes. What the reader kept in `extra` goes back
// where it came from; every value is allow-listed (digits with at most one
// leading "-" for relativeHeight and coordinates, "0", "1", "true" or
// "false" for flags, Word's own words for relativeFrom, wrapText and align)
// and anything else takes Word's usual default, so a Wrap made of nothing
// but a mode still gives a valid anchor and no value can break the part.
// Lengths are pixels written as whole EMU (× 9525, halves away from zero,
// clamped to 64 bits; not a number gives 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "docx_model/anchor.h"

namespace orvel_docx::docx_anchor {

// The whole wp:anchor element. `doc_pr` (the wp:docPr element) and
// `graphic` (the a:graphic element) are placed as the caller built them.
std::string anchor_xml(const Wrap& wrap, std::string_view doc_pr, std::string_view graphic,
                       double width_px, double height_px);

// One position element, "positionH" or "positionV": relative to `pos.from`
// when it is one of Word's words for the axis, else `default_from`; a
// wp:align when `pos.align` is one, else a wp:posOffset in EMU.
std::string position_xml(std::string_view axis, const Pos& pos, std::string_view default_from);

// Pixels as whole EMU.
std::int64_t emu(double px);

}  // namespace orvel_docx::docx_anchor
