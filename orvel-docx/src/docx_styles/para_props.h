// Paragraph properties of one w:pPr (of a paragraph, a style or the document
// defaults), read one start or empty tag at a time and laid over one another
// as a style chain and then a paragraph's own properties combine. What the
// model does not hold is kept as "name=value" entries for the writer.
// Indents stay in twips as written; spacing, first-line indents and fixed
// line heights are points (twips ÷ 20); tab positions are twips. Attribute
// values are read with `attr`, every reference decoded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "docx_model/declarations.h"
#include "docx_model/records.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_styles {

// Line spacing: a multiple of single spacing (w:line ÷ 240), a fixed height
// in points (w:line ÷ 20, the rule "exact"), or a least height in points
// (the rule "atLeast": the line is never shorter, and taller when its text is).
struct Line {
  enum class Kind { Multiple, Points, AtLeast };
  Kind kind = Kind::Multiple;
  float value = 1;
  bool operator==(const Line&) const = default;
};

struct ParaProps {
  std::vector<std::string> kept;
  std::vector<docx_model::TabStop> tabs;
  std::optional<std::string> align;  // "right", "justify", "center", or empty for left
  std::optional<std::string> num_id;
  std::optional<float> left_twips, right_twips;
  std::optional<float> first_line_pt;    // negative for a hanging indent
  std::optional<std::uint32_t> outline;  // 0 to 8
  std::optional<std::uint32_t> level;    // 0 to 8
  std::optional<float> before_pt, after_pt;
  std::optional<Line> line;
  // Set once a w:pBdr has been seen in this run of reads, so that its w:top
  // and w:bottom are borders; cleared by `over`.
  bool in_border = false;
  // The sides of w:pBdr, in the order top, left, bottom, right, between:
  // "style:size:space:colour" (docx_model::para_border_ok) or "nil" for a
  // side set to no line; unset where the element says nothing of it.
  std::array<std::optional<std::string>, 5> borders;
  // The fill of the paragraph's w:shd, six upper-case hex digits, or empty
  // for none (an automatic or "nil" fill).
  std::optional<std::string> shade;
  std::optional<bool> keep_next, keep_lines, no_line_numbers, bidi, widow_control,
      page_break_before, before_auto, after_auto, contextual, border_top, border_bottom;

  // Reads one tag inside a w:pPr: true when it was a paragraph property read
  // here or kept as an entry, false when neither (the caller may handle it).
  bool read(const orvel_xml::Event& tag);
  // Adds the tab stop of a w:tab tag: positions within ±31,680 twips, at
  // most 128 stops, a stop replacing any at its position.
  void add_tab(const orvel_xml::Event& tag);
  // This set laid over `base`: each property this set has wins; the kept
  // entries are this set's alone; the base's tab stops at positions this
  // set has no stop at, then this set's, sorted by position.
  ParaProps over(const ParaProps& base) const;

  bool operator==(const ParaProps&) const = default;
};

// One side of a w:pBdr or w:pgBorders as its model entry (docx_model::
// para_border_ok), or "nil" for a side set to no line: Word's line styles are
// kept by name, as are its pictures (the art of page borders) when
// `pictures`; any other style is drawn single. A width outside 2 to 96
// eighths of a point (1 to 96 for a picture), or a space over 31 points, is
// held to it.
std::string border_entry(const orvel_xml::Event& tag, bool pictures);

}  // namespace orvel_docx::docx_styles
