// Word's tables of contents (TOC fields) as the editor's contents blocks,
// which the page draws again from the headings: the lines Word wrote are kept
// as TocLine records for the writer, with the field instruction and, when
// the list is empty, the text Word showed in its place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "docx_styles/styles.h"

namespace orvel_docx::docx_import {

// The contents level (1 to 9) of a Word paragraph style: n when the style
// named "toc n" (ASCII case ignored) has exactly this id.
std::optional<std::uint32_t> contents_level(const docx_styles::Styles& styles,
                                            std::string_view style_id);

// "PAGEREF {} \h" when the paragraph's last run is a page reference to a
// contents bookmark ("_Toc..."); empty otherwise.
std::string page_field(const std::vector<docx_model::Run>& runs);

docx_model::TocLine contents_line(std::string text, std::string anchor,
                                  const std::vector<docx_model::Run>& runs, bool break_before,
                                  std::uint32_t level);

// The run that stands for a page break inside a paragraph.
docx_model::Run page_mark();

// What the body pass hands over when a TOC field ends.
struct ContentsField {
  std::vector<docx_model::Block> taken;    // blocks added since the field began
  std::vector<docx_model::Run> open_runs;  // the paragraph the field ends in
  std::string open_style_id;
  std::string open_anchor;  // its first contents bookmark, or empty
  std::string instruction;
};

struct ContentsBlock {
  docx_model::Block block;
  // The texts the field's result showed, for the import's field-result texts.
  std::vector<std::string> result_texts;
  // Counted for the import note when the lines were not kept.
  bool counted = false;
  std::size_t lines = 0;
};

inline constexpr std::size_t kMaxTocLines = 500;
inline constexpr std::size_t kMaxTocInstruction = 400;
inline constexpr std::size_t kMaxTocPlaceholder = 300;

// The contents block a TOC field's result becomes: its lines when every
// block of the result is a contents paragraph (page breaks between them
// aside) and there are at most 500, with Word's instruction when it is a
// TOC instruction of at most 400 bytes.
ContentsBlock contents_block(const docx_styles::Styles& styles, const ContentsField& field);

// What the generated lines of contents lists really looked like, gathered
// while the body pass is inside a TOC field's result.
struct ContentsTallies {
  struct Spacing {
    std::string style_id;
    float before = 0;  // points
    float after = 0;
    docx_styles::Line line;
  };
  struct Text {
    std::string style_id;
    std::string font;
    float size = 0;  // points
    bool bold = false;
    std::size_t characters = 0;  // not white space
  };
  std::vector<Spacing> spacing;
  std::vector<Text> text;

  // One paragraph of a result: its spacing (absent values as 0 and single
  // spacing) and each of its runs that holds a character that is not white
  // space.
  void paragraph(std::string_view style_id, std::optional<float> before, std::optional<float> after,
                 std::optional<docx_styles::Line> line, const std::vector<docx_model::Run>& runs);
};

// Finishes every look named "TOC{n}" from the tallies of the Word style
// "toc n": the most used font, size and weight (ties to the one seen later)
// and the most used spacing. Looks without a style or without tallies stay.
void finish_contents_looks(std::vector<docx_model::StyleLook>& looks,
                           const docx_styles::Styles& styles, const ContentsTallies& tallies,
                           std::string_view body_font, float body_size);

// The import note for contents lists whose lines were replaced; empty for 0.
std::string contents_note(std::uint64_t lists, std::uint64_t lines);

}  // namespace orvel_docx::docx_import
