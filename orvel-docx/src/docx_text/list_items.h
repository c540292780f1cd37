// List paragraphs in the editor's terms: the number Word shows in front of
// one (`Numbering::next`, counted per abstract definition in document order,
// with `format_number`), the spacing, indent, hang and tab stops of a list
// item, and the small tests the main pass applies to a numbered paragraph.
// All of it runs on the import worker; only `Numbering::next` changes state
// (the model's counters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "docx_styles/para_props.h"
#include "docx_styles/styles.h"
#include "docx_text/numbering.h"
#include "docx_text/runs.h"

namespace orvel_docx::docx_import {

// The longest Roman or letter form written: a value whose form would be
// longer is written in decimal instead.
inline constexpr std::size_t kLongestNumberForm = 64;

// `value` in one of Word's number formats: "lowerRoman", "upperRoman",
// "lowerLetter", "upperLetter", "decimalZero" (at least two digits);
// empty for "none" and "bullet", and for 0 in the Roman and letter
// formats; decimal for every other format.
std::string format_number(std::uint64_t value, std::string_view format);

// The format a number takes in a level with legal numbering (w:isLgl):
// digits, keeping a level's leading zero ("Section 1.01").
std::string_view legal_format(std::string_view format);

// A list item's measurements, in points; `line_height` is "" for none,
// "{}pt" for a fixed height or a multiple with two decimals.
struct ItemSpacing {
  std::string line_height;
  std::optional<float> before_pt, after_pt, indent_pt, hang_pt;
};

// `own` is the paragraph's own w:pPr, `effective` it laid over its style's;
// the font is that of the first run naming one, else `fallback_font`;
// `level_left_twips` is the numbering level's left indent; `body_line` the
// document body's line spacing.
ItemSpacing item_spacing(const docx_styles::ParaProps& own, const docx_styles::ParaProps& effective,
                         const std::vector<docx_model::Run>& runs, const BodyLook& body,
                         std::uint32_t level, std::optional<float> level_left_twips,
                         const std::optional<docx_styles::Line>& body_line);

// The hang a list item takes from its numbering level when it sets none:
// the level's hanging indent as `usable_hang` keeps it.
std::optional<float> level_hang(const Numbering& numbering, std::string_view num_id,
                                std::uint32_t level);

// The tab stops of a list item: its style's, the level's laid over them,
// its own over those; by position, no "clear" stops, at most 64.
std::vector<docx_model::TabStop> item_tabs(const docx_styles::ParaProps& own,
                                           const docx_styles::Styles& styles,
                                           std::string_view para_style_id, const Level* level);

bool is_bullet_level(const Level* level);

// The number when it is kept as text in front of the paragraph: not for
// Body or Caption or an empty number; an empty paragraph only in a Heading
// style outside tables and text boxes; never for a heading's bullet.
std::optional<Numbered> keeps_number_text(std::optional<Numbered> number, std::string_view style,
                                          bool has_text, bool in_table,
                                          std::uint32_t text_box_depth, bool bullet);

// An outline level below 9 kept on a paragraph that is not a list item, not
// in a Heading style, outside tables and text boxes.
std::optional<std::uint32_t> outline_kept(std::optional<std::uint32_t> outline,
                                          const std::optional<std::string>& list_instance,
                                          std::string_view style, bool in_table,
                                          std::uint32_t text_box_depth);

// A hanging indent in points a list item keeps: finite, at most 200 and
// more than 1 pt away from the editor's default of 18; rounded to 0.1 pt,
// and 0 (no hang) from 0 to 0.5.
std::optional<float> usable_hang(float hang_pt);

// Values rounded to one decimal, halves away from zero.
float round_tenth(float value);

}  // namespace orvel_docx::docx_import
