// The text-box tests of the drawing keeper: whether a header or footer
// drawing is a page-number box (a text box holding only a PAGE field), with
// the look the editor's own page number takes from it; whether a text box
// in a body group or canvas holds plain text only; and whether one is empty. Element names are
// compared as written, prefix included.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "docx_model/records.h"
#include "docx_shape/colour.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// The look of the page-number box `root` is, or nothing when it is not one.
std::optional<docx_model::PageBox> page_box_of(const Node& root);

// True when the w:txbxContent holds paragraphs, runs, text, breaks, tabs
// and symbols with harmless formatting only; false past 16 levels.
bool plain_text_box(const Node& node, unsigned depth = 0);

// True when the w:txbxContent holds nothing but paragraph marks (with
// untracked paragraph properties): a shape whose text box is empty. With
// `bands`, also when tables hold them in their cells: a shape whose text
// box is only shaded bands, which the VML preview draws.
bool empty_text_box(const Node& content, bool bands = false);

// The text a VML text box prints, one entry per paragraph, with the size
// (points), colour ("RRGGBB") and font of its first run, over what the
// theme's styles give it (its first paragraph's and its own character
// style), and its first paragraph's alignment: when the w:txbxContent holds paragraphs of plain
// text only, runs inside content controls included (a footer's company
// name). Nothing when it holds anything else, no text at all, or is deeper
// than 16 levels.
struct PrintedText {
  std::vector<std::string> lines;
  double size_pt = 10;
  std::string colour = "000000";
  std::string align = "left";
  std::string font;  // empty: the box's sans-serif
};
std::optional<PrintedText> printed_text(const Node& content, const Theme* theme = nullptr);

}  // namespace orvel_docx::docx_shape
