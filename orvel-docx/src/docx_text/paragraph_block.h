// A finished Word paragraph as one paragraph block: an editor style, only the
// spacing, indents and line height in which the paragraph differs from what
// that style gives, its runs with bookmark marks set and a recognised
// caption's label and number removed. Also the Word-style-to-editor-style
// table, the line-height factor of a font, and the small block helpers the
// main pass uses for list items, text boxes and block texts. All pure.
#pragma once

#include <cstddef>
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

// A bookmark of the paragraph: byte offsets into its runs' texts, counted
// from the paragraph's text offset.
struct Bookmark {
  std::string name;
  std::size_t start = 0;
  std::size_t end = 0;
};

// Where a recognised caption's label and number end: `runs` runs in, at
// byte `offset` of the last of them.
struct PendingCaption {
  std::string kind;  // may be empty
  std::size_t runs = 0;
  std::size_t offset = 0;
};

// The paragraph under construction as the main pass collects it.
struct Para {
  std::vector<docx_model::Run> runs;
  std::vector<std::string> kept;  // its own kept paragraph entries
  std::vector<Bookmark> bookmarks;
  std::size_t text_offset = 0;  // where the bookmark offsets count from
  std::optional<PendingCaption> caption;
  std::vector<docx_model::TabStop> tabs;  // of its direct properties
};

// What the main pass holds for the paragraph.
struct ParaContext {
  std::string style;                     // the editor style chosen for it
  const TextMap<std::string>& dominant;  // editor style to dominant Word style id
  const docx_styles::Styles& styles;
  const docx_styles::ParaProps& props;            // its own over its style chain's
  std::string font;                               // its Word style's font, else the body font
  std::optional<docx_model::NumberInfo>& number;  // taken
  std::optional<std::uint32_t> outline;
  BodyLook body;
};

// Takes the paragraph's runs, bookmarks and caption, and the pending number
// information.
docx_model::Block paragraph_block(Para& para, ParaContext& context);

// The editor style for a Word paragraph style id ("Body" for anything it
// does not know).
std::string map_style(std::string_view id);
// Editor line height per Word line height for a font family.
float line_factor(std::string_view family);
// "{}pt" for a fixed height (to 0.1 pt); a multiple times the font's factor,
// clamped to 0.8 .. 4.0, with two decimals; an at-least height is that
// height.
std::string line_height_text(const docx_styles::Line& line, std::string_view family);
// The single line of the size most of a paragraph's sized letters are set
// in (runs without a size of their own left out), in points; and that line
// as "{}pt" where it is taller than the at-least height `least`.
std::optional<float> sized_single_line(const std::vector<docx_model::Run>& runs,
                                       const BodyLook& body);
std::optional<std::string> at_least_raised(const std::vector<docx_model::Run>& runs,
                                           const BodyLook& body, float least);
// The single line of `size_pt` letters in `family` as "{}pt" where it is
// taller than the at-least height `least` (a style's or a cell's line).
std::optional<std::string> at_least_single(float least, float size_pt, std::string_view family);
std::optional<docx_styles::Line> style_line_spacing(const docx_styles::Styles& styles,
                                                    std::string_view style);
std::string level_format(const Level& level);

// Copies of runs[start, end) without trailing line breaks.
std::vector<docx_model::Run> text_box_runs(const std::vector<docx_model::Run>& runs,
                                           std::size_t start, std::size_t end);
docx_model::Block body_paragraph(std::vector<docx_model::Run> runs);

// What the main pass computed for a list item.
struct ItemValues {
  std::uint32_t level = 0;
  std::optional<float> before_pt, after_pt;
  std::string line_height;
  std::optional<float> indent_pt, hang_pt;
  std::string style;
  bool write_style = false;
  bool marker_hidden = false, no_line_numbers = false, rtl = false;
  std::vector<std::string> kept;
  std::vector<docx_model::TabStop> tabs;
  std::uint32_t step_link = 0;
  std::vector<std::string> borders;  // its box, as a paragraph's
  std::string shade;
};
docx_model::Item list_item(const ItemValues& values, std::vector<docx_model::Run> runs);

// One level-0 item per block whose shown text is not blank.
std::vector<docx_model::Item> items_of_blocks(const std::vector<docx_model::Block>& blocks,
                                              const std::vector<std::string>& hidden);
docx_model::Block clone_block(const docx_model::Block& block);
const docx_model::Block* last_image_block(const docx_model::Block* block);
bool is_caption_paragraph(const docx_model::Block* block);
std::optional<std::string> body_or_flag(std::optional<std::string> text, std::string_view style,
                                        bool flag);
// Removes the blocks at the given positions (counted from 0).
void drop_blocks_at(std::vector<docx_model::Block>& blocks,
                    const std::vector<std::size_t>& positions);
// Each block's runs' texts, tabs turned into spaces.
std::vector<std::string> block_texts(const std::vector<docx_model::Block>& blocks);
// The stops that are not "clear", at most 64, in order.
std::vector<docx_model::TabStop> visible_tabs(const std::vector<docx_model::TabStop>& tabs);
// The model's five border entries of a paragraph's properties (top, left,
// bottom, right, between; a side without a line empty), or none when no side
// draws a line.
std::vector<std::string> para_borders(const docx_styles::ParaProps& props);
// True when the paragraph's only border is the line under it in which this
// program writes a horizontal rule, or with `thin` any single line of at most
// 6 eighths of a point under it (Word's own "---" is one).
bool rule_border(const docx_styles::ParaProps& props, bool thin);

}  // namespace orvel_docx::docx_import
