/*
 * Classifies the text box of a drawing by walking its node tree against lists of accepted element
 * names, where a name not listed makes the answer no. The page-number test collects field
 * instructions and visible text in one walk, judges them afterwards, and only then reads
 * alignment, size, colour and anchor. The other tests answer whether a box is plain or empty, or
 * gather its lines with the look of its first formatted run. They share the check for tracked
 * changes inside properties and the 16-level limit where they recurse.
 */
#include "docx_shape/text_boxes.h"

#include <vector>

#include "docx_common/attributes.h"

namespace orvel_docx::docx_shape {

namespace {

constexpr unsigned kMaxPlainDepth = 16;

// What the walk of a page-number box has seen.
struct Walk {
  // One entry per field begun, complex or simple, so a size other than one means the box does not
  // hold exactly one field.
  std::vector<std::string> instructions;
  // Text found outside any field; page_box_of accepts only white space here.
  std::string visible;
  bool rejected = false;
  std::vector<bool> in_result;  // open complex fields: true once past "separate"
};

void text_kids(const Node& node, std::string& out) {
  for (const Kid& kid : node.kids) {
    if (const std::string* text = kid.text()) out += docx_import::unescape(*text);
  }
}

void walk(const Node& node, Walk& w) {
  const std::string& n = node.name;
  if (n == "w:txbxContent" || n == "w:p" || n == "w:r" || n == "w:ins" || n == "w:smartTag" ||
      n == "w:customXml") {
    for (const Node* el : node.els()) {
      walk(*el, w);
      if (w.rejected) return;
    }
  } else if (n == "w:t") {
    // Three cases: text outside a field is collected, text in the result of the innermost open
    // field is ignored as its last computed value, and text between "begin" and "separate" rejects
    // the box.
    if (w.in_result.empty()) {
      text_kids(node, w.visible);
    } else if (!w.in_result.back()) {
      w.rejected = true;
    }
  } else if (n == "w:fldChar") {
    const std::optional<std::string> type = node.get("w:fldCharType");
    if (type == "begin") {
      w.in_result.push_back(false);
      w.instructions.emplace_back();
    } else if (type == "separate") {
      if (w.in_result.empty()) {
        w.rejected = true;
      } else {
        w.in_result.back() = true;
      }
    } else if (type == "end") {
      if (w.in_result.empty()) {
        w.rejected = true;
      } else {
        w.in_result.pop_back();
      }
    } else {
      w.rejected = true;
    }
  } else if (n == "w:instrText") {
    // Instruction text counts only before "separate". It is appended, so an instruction split over
    // runs as "PA" and "GE" still reads "PAGE".
    if (!w.instructions.empty() && !w.in_result.empty() && !w.in_result.back()) {
      text_kids(node, w.instructions.back());
    } else {
      w.rejected = true;
    }
  } else if (n == "w:fldSimple") {
    // A simple field carries its instruction in an attribute. Its kids are not walked and
    // in_result is not touched, so the displayed number inside it is never examined.
    w.instructions.push_back(node.get("w:instr").value_or(std::string()));
  } else if (n == "w:pPr" || n == "w:rPr" || n == "w:proofErr" || n == "w:smartTagPr" ||
             n == "w:customXmlPr" || n == "w:bookmarkStart" || n == "w:bookmarkEnd" ||
             n == "w:lastRenderedPageBreak") {
    // Formatting and markers: not walked.
  } else {
    // A w:tab, w:br, table or nested drawing ends up here: the box then holds more than a page
    // number.
    w.rejected = true;
  }
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Taking the whole first word keeps similar fields apart: " page \* MERGEFORMAT" gives "PAGE", but
// "PAGEREF x" gives "PAGEREF". Blank text gives an empty string, which matches no field.
std::string first_word_upper(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && space(text[at])) ++at;
  std::string out;
  while (at < text.size() && !space(text[at])) {
    char c = text[at++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    out += c;
  }
  return out;
}

// A run without w:rPr leaves `found` null and the search goes on, so the result belongs to the
// first run that has properties, which need not be the first run.
const Node* first_run_props(const Node& node) {
  const Node* found = nullptr;
  node.visit([&](const Node& el) {
    if (!found && el.name == "w:r") found = el.child("w:rPr");
  });
  return found;
}

// Besides revision marks this catches w:numPr and w:sectPr, so numbering or a section break in the
// properties also disqualifies the content.
bool tracked_inside(const Node& props) {
  bool found = false;
  props.visit([&](const Node& el) {
    const std::string& n = el.name;
    if (n == "w:ins" || n == "w:del" || n == "w:numPr" || n == "w:moveTo" || n == "w:moveFrom" ||
        n == "w:sectPr" || n == "w:pPrChange" || n == "w:rPrChange") {
      found = true;
    }
  });
  return found;
}

}  // namespace

std::optional<docx_model::PageBox> page_box_of(const Node& root) {
  std::vector<const Node*> boxes;
  root.visit([&](const Node& el) {
    if (el.name == "w:txbxContent") boxes.push_back(&el);
  });
  // With several boxes there would be no single one to take the look from, so exactly one must be
  // found.
  if (boxes.size() != 1) return std::nullopt;
  const Node& box = *boxes.front();
  Walk w;
  walk(box, w);
  // A field that was begun but not ended leaves an entry in in_result and fails here.
  if (w.rejected || !w.in_result.empty() || w.instructions.size() != 1) return std::nullopt;
  // Fixed text beside the field, as in "Page 3", refuses the box.
  for (char c : w.visible) {
    if (!space(c)) return std::nullopt;
  }
  if (first_word_upper(w.instructions.front()) != "PAGE") return std::nullopt;

  docx_model::PageBox out;
  out.align = "left";
  const Node* p = box.find("w:p");
  const Node* ppr = p ? p->child("w:pPr") : nullptr;
  const Node* jc = ppr ? ppr->child("w:jc") : nullptr;
  const std::optional<std::string> jc_val = jc ? jc->get("w:val") : std::nullopt;
  if (jc_val == "center") out.align = "center";
  if (jc_val == "right" || jc_val == "end") out.align = "right";

  if (const Node* rpr = first_run_props(box)) {
    if (const Node* sz = rpr->child("w:sz")) {
      const std::optional<double> v = sz->num("w:val");
      // w:sz counts half-points: 24 gives 12 pt. The accepted 2 to 3276 is 1 to 1638 pt; a value
      // outside it leaves size_pt untouched.
      if (v && *v >= 2 && *v <= 3276) out.size_pt = static_cast<float>(*v / 2);
    }
    if (const Node* color = rpr->child("w:color")) {
      const std::string val = color->get("w:val").value_or(std::string());
      if (is_hex6(val)) out.color = val;
    }
    if (const Node* b = rpr->child("w:b")) {
      const std::optional<std::string> val = b->get("w:val");
      // A w:b without a value means bold; only "false", "off" and "0" switch it off.
      out.bold = !val || !(*val == "false" || *val == "off" || *val == "0");
    }
  }

  out.valign = "top";
  // Both the DrawingML anchor and the VML style can set the vertical alignment. Each match
  // overwrites the one before, so the last element visited decides.
  root.visit([&](const Node& el) {
    if (el.name == "wps:bodyPr") {
      const std::optional<std::string> anchor = el.get("anchor");
      if (anchor == "ctr") out.valign = "middle";
      if (anchor == "b") out.valign = "bottom";
    } else if (el.name.starts_with("v:")) {
      if (const std::optional<std::string> style = el.get("style")) {
        if (style->find("v-text-anchor:middle") != std::string::npos) {
          out.valign = "middle";
        } else if (style->find("v-text-anchor:bottom") != std::string::npos) {
          out.valign = "bottom";
        }
      }
    }
  });
  return out;
}

bool plain_text_box(const Node& node, unsigned depth) {
  if (depth > kMaxPlainDepth) return false;
  const std::string& n = node.name;
  // Unlike the page-number walk, this list has no w:ins, so a tracked insertion makes the box not
  // plain. Depth starts at 0 for the box, which puts the text of a simple paragraph at 3.
  if (n == "w:txbxContent" || n == "w:p" || n == "w:r" || n == "w:smartTag" || n == "w:customXml") {
    for (const Node* el : node.els()) {
      if (!plain_text_box(*el, depth + 1)) return false;
    }
    return true;
  }
  if (n == "w:t" || n == "w:br" || n == "w:cr" || n == "w:tab" || n == "w:sym" ||
      n == "w:softHyphen" || n == "w:noBreakHyphen" || n == "w:proofErr" || n == "w:smartTagPr" ||
      n == "w:customXmlPr" || n == "w:lastRenderedPageBreak") {
    return true;
  }
  // Properties are scanned for tracked changes but not held to the list above, so other formatting
  // inside them passes.
  if (n == "w:pPr" || n == "w:rPr") return !tracked_inside(node);
  return false;
}

namespace {

// A paragraph with nothing but its mark (and untracked properties).
bool empty_paragraph(const Node& p) {
  for (const Node* el : p.els()) {
    if (el->name == "w:proofErr") continue;
    if (el->name == "w:r") {
      // A run with nothing but its formatting holds no text.
      for (const Node* kid : el->els()) {
        // The test goes by element name, so even a w:t without characters makes the paragraph
        // count as not empty.
        if (kid->name != "w:rPr" || tracked_inside(*kid)) return false;
      }
      continue;
    }
    // A bookmark or a field also fails here; only paragraph properties remain allowed.
    if (el->name != "w:pPr" || tracked_inside(*el)) return false;
  }
  return true;
}

// A table of rows whose cells hold only empty paragraphs: bands of shading.
bool empty_table(const Node& table) {
  // Without this a table holding only w:tblPr would pass the loop below and count as bands.
  if (!table.child("w:tr")) return false;
  for (const Node* el : table.els()) {
    if (el->name == "w:tblPr" || el->name == "w:tblGrid") continue;
    if (el->name != "w:tr") return false;
    for (const Node* cell : el->els()) {
      if (cell->name == "w:trPr" || cell->name == "w:tblPrEx") continue;
      if (cell->name != "w:tc") return false;
      for (const Node* kid : cell->els()) {
        if (kid->name == "w:tcPr") continue;
        // A table nested in a cell is refused, since only paragraphs are accepted.
        if (kid->name != "w:p" || !empty_paragraph(*kid)) return false;
      }
    }
  }
  return true;
}

}  // namespace

bool empty_text_box(const Node& content, bool bands) {
  for (const Node* el : content.els()) {
    // The conditional binds last: a table under `bands` must be an empty table, and everything
    // else must be an empty paragraph. A box without elements passes.
    if (bands && el->name == "w:tbl" ? !empty_table(*el)
                                     : el->name != "w:p" || !empty_paragraph(*el))
      return false;
  }
  return true;
}

namespace {

// The text of a paragraph's runs into `out`: false on anything but runs of
// text, tabs and breaks, content controls around them, and marks that hold
// no text.
bool printed_runs(const Node& node, std::string& out, unsigned depth) {
  if (depth > kMaxPlainDepth) return false;
  for (const Node* el : node.els()) {
    const std::string& n = el->name;
    if (n == "w:pPr" || n == "w:rPr" || n == "w:sdtPr" || n == "w:sdtEndPr") {
      if (tracked_inside(*el)) return false;
      continue;
    }
    if (n == "w:proofErr" || n == "w:bookmarkStart" || n == "w:bookmarkEnd" ||
        n == "w:lastRenderedPageBreak")
      continue;
    if (n == "w:t") {
      text_kids(*el, out);
    } else if (n == "w:tab" || n == "w:br" || n == "w:cr") {
      // A break becomes a space and not a new line, which keeps one entry per paragraph.
      out += ' ';
    } else if (n == "w:r" || n == "w:sdt" || n == "w:sdtContent" || n == "w:smartTag") {
      if (!printed_runs(*el, out, depth + 1)) return false;
    } else {
      // Fields, tracked insertions and drawings stop here and make printed_text return nothing.
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<PrintedText> printed_text(const Node& content, const Theme* theme) {
  PrintedText out;
  bool any = false;
  for (const Node* el : content.els()) {
    if (el->name != "w:p") return std::nullopt;
    std::string line;
    if (!printed_runs(*el, line, 1)) return std::nullopt;
    // Tabs and breaks were turned into spaces, so a box made only of them has no text. Blank
    // paragraphs still keep their entry in `lines`.
    any = any || line.find_first_not_of(' ') != std::string::npos;
    out.lines.push_back(std::move(line));
  }
  if (!any) return std::nullopt;
  const Node* p = content.child("w:p");
  const Node* ppr = p ? p->child("w:pPr") : nullptr;
  const Node* jc = ppr ? ppr->child("w:jc") : nullptr;
  const std::string jc_val = jc ? jc->get("w:val").value_or("") : "";
  if (jc_val == "center") out.align = "center";
  if (jc_val == "right" || jc_val == "end") out.align = "right";
  const Node* rpr = first_run_props(content);
  // Styles are applied first and the run's own properties after them, so direct formatting wins.
  // Swapping the two blocks would let a style override the run.
  if (theme) {
    const Node* p_style = ppr ? ppr->child("w:pStyle") : nullptr;
    const Node* r_style = rpr ? rpr->child("w:rStyle") : nullptr;
    const TextStyle style = theme->text_style(p_style ? p_style->get("w:val").value_or("") : "",
                                              r_style ? r_style->get("w:val").value_or("") : "");
    // The same range as the half-point check below: 2 to 3276 halves are 1 to 1638 pt.
    if (style.size_pt >= 1 && style.size_pt <= 1638) out.size_pt = style.size_pt;
    if (is_hex6(style.colour)) out.colour = style.colour;
    out.font = style.font;
  }
  if (rpr) {
    if (const Node* sz = rpr->child("w:sz")) {
      const std::optional<double> v = sz->num("w:val");
      if (v && *v >= 2 && *v <= 3276) out.size_pt = *v / 2;
    }
    if (const Node* color = rpr->child("w:color")) {
      const std::string val = color->get("w:val").value_or(std::string());
      if (is_hex6(val)) out.colour = val;
      // "auto" is set to black explicitly, because otherwise a colour taken from the style would
      // remain.
      if (val == "auto") out.colour = "000000";
    }
    if (const Node* fonts = rpr->child("w:rFonts")) {
      if (std::optional<std::string> ascii = fonts->get("w:ascii")) out.font = std::move(*ascii);
    }
  }
  return out;
}

}  // namespace orvel_docx::docx_shape
