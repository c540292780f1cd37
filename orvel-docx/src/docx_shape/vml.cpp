/*
 * Turns one VML drawing element, with its group children and text box content, into SVG markup
 * appended to a shared Svg. vml_item drives the work: it parses the style attribute into a map,
 * settles position and size, then emits a recursing group, a picture, stretched text, or a painted
 * path followed by its text box. Numbers are read in two ways: as lengths with units at top level,
 * and as bare coordinates inside a group. The Svg carries state from call to call: the item count
 * that stops output, the line scale of the enclosing groups, and the counter and defs of picture
 * filters. Values that cannot be read fall back to a default or draw nothing, and no error is
 * reported.
 */
#include "docx_shape/vml.h"

#include <algorithm>
#include <cmath>

#include "docx_model/validators.h"
#include "docx_shape/colour.h"
#include "docx_shape/geometry.h"
#include "docx_shape/text_boxes.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_shape {

namespace {

// Bound in points, in either direction, on what vml_len returns. Bare numbers read by plain_number
// do not pass through it.
constexpr double kMaxLength = 10'000'000;

// Decides which elements count as drawings, for the group walk and for the two top-level lookups
// alike. A v:shapetype only defines a shape that others refer to, so one standing before the real
// shape must neither be drawn nor supply the size.
bool is_vml_child(const Node& el) {
  return el.name.size() >= 2 && el.name.starts_with("v:") && el.name != "v:shapetype";
}

// Trims first because decimal accepts no white space around the number.
std::optional<double> plain_number(std::string_view text) {
  return decimal(orvel_base::trim(text));
}

// With `plain` the value is a bare number in the enclosing group's coordinates; otherwise it is a
// length that vml_len turns into points. So "100" gives 100 inside a group but 75 outside, where a
// bare number means pixels.
std::optional<double> style_number(const std::unordered_map<std::string, std::string>& style,
                                   const char* name, bool plain) {
  const auto found = style.find(name);
  if (found == style.end()) return std::nullopt;
  return plain ? plain_number(found->second) : vml_len(found->second);
}

// An absent stroke, an absent or empty attribute and "none" all mean no line end. A name not
// matched below, such as "block", keeps the triangle.
std::optional<LineEnd> arrow(const Node* stroke, const char* name) {
  if (!stroke) return std::nullopt;
  const std::optional<std::string> value = stroke->get(name);
  if (!value || value->empty() || *value == "none") return std::nullopt;
  std::string kind = "triangle";
  if (*value == "open") kind = "arrow";
  if (*value == "oval") kind = "oval";
  if (*value == "classic") kind = "stealth";
  if (*value == "diamond") kind = "diamond";
  return LineEnd{kind, 3, 3};
}

// The corner fraction of a v:roundrect's "arcsize".
double arc_fraction(const Node& element) {
  // The result is a share of the shorter side and is not limited here; the caller clamps it to 0
  // to 0.5. "13107f" gives 13107 / 65536, about 0.2, and "10%" gives 0.1.
  const std::optional<std::string> raw = element.get("arcsize");
  if (!raw) return 0.2;
  std::string_view value = orvel_base::trim(*raw);
  if (value.ends_with('f')) {
    const std::optional<double> n = decimal(value.substr(0, value.size() - 1));
    return n ? *n / 65536 : 10923.0 / 65536;
  }
  const bool percent = value.ends_with('%');
  std::string_view number = value;
  while (number.ends_with('%')) number.remove_suffix(1);
  const std::optional<double> n = decimal(number);
  if (!n) return 0.2;
  return percent ? *n / 100 : *n;
}

// Splits at commas and Unicode white space.
std::vector<std::string_view> point_tokens(std::string_view text) {
  // The tokens are views into `text`, so the caller must keep that string alive while using them.
  // Separators in a row yield no empty token: "0,0  10,5" gives four.
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t at = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) out.push_back(text.substr(start, end - start));
  };
  // Steps by whole code points, so a multi-byte space is recognised and no character is cut in
  // two. The limit on `out` also ends the scan early on a very long list.
  while (at < text.size() && out.size() < kMaxPolylineNumbers) {
    std::size_t next = at;
    const char32_t c = orvel_base::utf8::next(text, next);
    const bool sep = c == U',' || c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\x85' ||
                     c == U'\xA0' || c == U'\x1680' || (c >= U'\x2000' && c <= U'\x200A') ||
                     c == U'\x2028' || c == U'\x2029' || c == U'\x202F' || c == U'\x205F' ||
                     c == U'\x3000';
    if (sep) {
      flush(at);
      start = next;
    }
    at = next;
  }
  // The last token has no separator after it and is flushed here, unless the limit was already
  // reached.
  if (out.size() < kMaxPolylineNumbers) flush(at);
  return out;
}

// A twips attribute in points; nothing when missing or not a number.
std::optional<double> twips_pt(const Node* el, const char* name) {
  // Accepting null lets callers pass an optional child straight in; a result therefore also proves
  // that `el` was not null.
  if (!el) return std::nullopt;
  const std::optional<std::string> v = el->get(name);
  const std::optional<double> n = v ? decimal(orvel_base::trim(*v)) : std::nullopt;
  if (!n || !std::isfinite(*n)) return std::nullopt;
  // A twip is a twentieth of a point, so 240 gives 12 pt. The clamp keeps the result within 1584
  // pt either way.
  return std::clamp(*n, -31680.0, 31680.0) / 20;
}

// The height in points an empty paragraph takes: its exact or least line,
// else a line of its mark's size, and its own spacing before and after.
double mark_height(const Node& p) {
  const Node* props = p.child("w:pPr");
  const Node* spacing = props ? props->child("w:spacing") : nullptr;
  double size = 11;
  if (const Node* mark = props ? props->child("w:rPr") : nullptr) {
    if (const Node* sz = mark->child("w:sz")) {
      // w:sz counts half-points: "20" gives 10 pt. A missing, unreadable or non-positive size
      // leaves the default of 11 pt, and the cap of 3276 half-points is 1638 pt.
      const std::optional<double> half = decimal(orvel_base::trim(sz->get("w:val").value_or("")));
      if (half && std::isfinite(*half) && *half > 0) size = std::min(*half, 3276.0) / 2;
    }
  }
  double line = size * 1.15;
  const std::string rule = spacing ? spacing->get("w:lineRule").value_or("") : "";
  // w:line is used only under the rules "exact" and "atLeast"; with any other rule the line stays
  // at 1.15 times the size. An 11 pt mark gives 12.65 pt, which "atLeast" with 240 twips keeps and
  // "exact" lowers to 12 pt.
  if (const std::optional<double> given = twips_pt(spacing, "w:line"); given && *given > 0) {
    if (rule == "exact") line = *given;
    if (rule == "atLeast") line = std::max(line, *given);
  }
  return line + std::max(0.0, twips_pt(spacing, "w:before").value_or(0)) +
         std::max(0.0, twips_pt(spacing, "w:after").value_or(0));
}

// A v:textbox's insets in points (left, top, right, bottom): Word's 0.1 and
// 0.05 inch where the inset attribute leaves a side out.
struct Insets {
  double side[4] = {7.2, 3.6, 7.2, 3.6};
  // The index is not checked and must be 0 to 3.
  double operator[](int i) const { return side[i]; }
};

// A v:stroke's dash style as dashes and gaps in multiples of the line's
// width: one of VML's names, or its own numbers; solid for anything else.
std::string vml_dash(std::string_view style) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"shortdash", "3 1"},
      {"shortdot", "1 1"},
      {"shortdashdot", "3 1 1 1"},
      {"shortdashdotdot", "3 1 1 1 1 1"},
      {"dot", "1 3"},
      {"dash", "4 3"},
      {"longdash", "8 3"},
      {"dashdot", "4 3 1 3"},
      {"longdashdot", "8 3 1 3"},
      {"longdashdotdot", "8 3 1 3 1 3"}};
  // Lower-casing makes the names match in any case; `rest` and `piece` below are views into this
  // string.
  const std::string name = orvel_base::ascii_lower(orvel_base::trim(style));
  for (const auto& [key, dash] : kNamed)
    if (key == name) return std::string(dash);
  // Its own pattern: up to 16 numbers, not all 0.
  std::string out;
  std::size_t count = 0;
  bool any = false;
  for (std::string_view rest = name; !rest.empty();) {
    const std::size_t cut = rest.find(' ');
    const std::string_view piece = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // Several spaces in a row leave empty pieces, which are skipped and not treated as bad
    // numbers.
    if (piece.empty()) continue;
    const std::optional<double> v = plain_number(piece);
    // One bad piece drops the whole pattern, since a list with a number missing would swap dashes
    // and gaps from there on.
    if (!v || *v < 0 || *v > 1000 || ++count > 16) return "";
    any = any || *v > 0;
    out += (out.empty() ? "" : " ") + f(*v);
  }
  // A pattern of zeros alone counts as solid, so "0 0" gives an empty string while "0 2" is kept.
  return any ? out : "";
}

Insets insets_of(const Node& textbox) {
  Insets out;
  if (const std::optional<std::string> given = textbox.get("inset")) {
    std::string_view rest = *given;
    for (double& side : out.side) {
      const std::size_t comma = rest.find(',');
      const std::string_view piece = orvel_base::trim(rest.substr(0, comma));
      // A side that is empty, unreadable or negative keeps its default, and sides after the last
      // comma do too: "0,,5pt" gives 0, 3.6, 5 and 3.6.
      if (const std::optional<double> v = vml_len(piece); v && *v >= 0) side = *v;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

// The plain text of a text box (a footer's company name set up the
// margin), printed as Word sets it: inside the insets, aligned as its first
// paragraph and anchored as the shape's v-text-anchor says, turned a
// quarter when the box's layout flow is vertical (bottom to top where
// mso-layout-flow-alt says so).
void text_box_text(Svg& svg, const Node& shape, const Node& textbox, std::string_view transform,
                   double width, double height) {
  const Node* content = textbox.child("w:txbxContent");
  const std::optional<PrintedText> text =
      content ? printed_text(*content, svg.theme) : std::nullopt;
  // Nothing is drawn without text or without a positive box. Sides can be zero or negative here,
  // because vml_item passes on whatever the style holds.
  if (!text || width <= 0 || height <= 0) return;
  const auto box_style = vml_style(textbox);
  const auto flow = box_style.find("layout-flow");
  const bool vertical = flow != box_style.end() && flow->second.starts_with("vertical");
  const auto alt = box_style.find("mso-layout-flow-alt");
  const bool upward = vertical && alt != box_style.end() && alt->second == "bottom-to-top";
  const Insets page = insets_of(textbox);
  // The frame the lines run in: the box itself, or the box turned so that
  // its lines run along its height.
  double w = width, h = height;
  double left = page[0], top = page[1], right = page[2], bottom = page[3];
  std::string turn;
  if (vertical) {
    // From here on w is the length along the lines and h the depth across them.
    std::swap(w, h);
    // The insets turn with the box, a quarter turn one way or the other.
    const std::size_t k = upward ? 3 : 1;
    // Reading downwards, the lines start at the box's top edge and stack from its right edge, so
    // left and top take page[1] and page[2]. Reading upwards, they start at the bottom and stack
    // from the left, taking page[3] and page[0].
    left = page[k % 4];
    top = page[(k + 1) % 4];
    right = page[(k + 2) % 4];
    bottom = page[(k + 3) % 4];
    // Must agree with the inset order above. Downwards, a point (x, y) of the turned frame lands
    // at (width - y, x) in the box; upwards it lands at (y, height - x). The turn is appended
    // after the shape's own transform, so it happens within the shape's box.
    turn = upward ? " translate(0 " + f(height) + ") rotate(-90)"
                  : " translate(" + f(width) + " 0) rotate(90)";
  }
  const double size = text->size_pt;
  const double line = size * 1.15;
  const double block = line * static_cast<double>(text->lines.size());
  const auto shape_style = vml_style(shape);
  const auto anchor = shape_style.find("v-text-anchor");
  const std::string where = anchor == shape_style.end() ? "" : anchor->second;
  const double room = std::max(0.0, h - top - bottom);
  double y = top;
  // Only the start of the value is compared, so "middle-center" matches too. With h 100, insets of
  // 3.6 and two lines of 10 pt, room is 92.8 and block 23, so y becomes 38.5. A block taller than
  // the room makes the offset negative, and the text then spreads past the insets.
  if (where.starts_with("middle")) y += (room - block) / 2;
  if (where.starts_with("bottom")) y += room - block;
  double x = left;
  std::string_view text_anchor = "start";
  if (text->align == "center") {
    x = left + std::max(0.0, w - left - right) / 2;
    text_anchor = "middle";
  } else if (text->align == "right") {
    x = w - right;
    text_anchor = "end";
  }
  for (const std::string& words : text->lines) {
    // y moves to the bottom of the line before the line is written, so the baseline below goes
    // back by one line and down by the font size: a line starting at 38.5 with size 10 has its
    // baseline at 48.5.
    y += line;
    if (svg.items >= kMaxItems) return;
    ++svg.items;
    std::string shown;
    // Control characters become spaces because XML 1.0 forbids most of them. The cast matters
    // where char is signed: without it the bytes of UTF-8 letters would be negative and turn into
    // spaces as well.
    for (char c : words) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    svg.body += "<text transform=\"" + std::string(transform) + turn + "\" x=\"" + f(x) +
                "\" y=\"" + f(y - line + size) + "\" font-size=\"" + f(size) + "\" font-family=\"" +
                docx_model::xml_escape(family_of(text->font)) + "\" text-anchor=\"" +
                std::string(text_anchor) + "\" fill=\"#" + text->colour +
                "\" xml:space=\"preserve\">" + docx_model::xml_escape(shown) + "</text>";
  }
}

// The shading of the cells of a text box's tables (a letterhead's coloured
// bands): rows stacked from the top inset, each as tall as its cells'
// paragraphs or its given height, cells as wide as their grid columns,
// narrowed to the box when wider and aligned as the table says.
void text_box_tables(Svg& svg, const Node& textbox, std::string_view transform, double width,
                     double height) {
  const Node* content = textbox.child("w:txbxContent");
  if (!content) return;
  const Insets inset = insets_of(textbox);
  const double room = std::max(0.0, width - inset[0] - inset[2]);
  // y runs down the box across paragraphs and tables alike, so a paragraph between two tables
  // pushes the second one down.
  double y = inset[1];
  for (const Node* item : content->els()) {
    if (item->name == "w:p") {
      y += mark_height(*item);
      continue;
    }
    if (item->name != "w:tbl") continue;
    std::vector<double> grid;
    if (const Node* g = item->child("w:tblGrid")) {
      for (const Node* col : g->els()) {
        // A column without a readable width still gets an entry of 0, which keeps the grid index
        // in step with the cells.
        if (col->name == "w:gridCol")
          grid.push_back(std::max(0.0, twips_pt(col, "w:w").value_or(0)));
      }
    }
    double total = 0;
    for (double w : grid) total += w;
    if (total <= 0) continue;
    // Only ever shrinks: columns of 300 pt in a room of 200 pt give 2/3, while a narrower table
    // keeps its widths.
    const double scale = total > room ? room / total : 1;
    const Node* tbl_pr = item->child("w:tblPr");
    const Node* jc = tbl_pr ? tbl_pr->child("w:jc") : nullptr;
    const std::string align = jc ? jc->get("w:val").value_or("") : "";
    double left = inset[0];
    if (align == "center") left += (room - total * scale) / 2;
    if (align == "right" || align == "end") left += room - total * scale;
    for (const Node* row : item->els()) {
      if (row->name != "w:tr") continue;
      double row_height = 0;
      const Node* tr_pr = row->child("w:trPr");
      const Node* tr_height = tr_pr ? tr_pr->child("w:trHeight") : nullptr;
      for (const Node* cell : row->els()) {
        if (cell->name != "w:tc") continue;
        double h = 0;
        for (const Node* p : cell->els())
          if (p->name == "w:p") h += mark_height(*p);
        // The tallest cell sets the height of the row, so every cell must be measured before the
        // first one is drawn.
        row_height = std::max(row_height, h);
      }
      // tr_height may be null, but twips_pt gives nothing for null, so it is dereferenced only
      // when present.
      if (const std::optional<double> given = twips_pt(tr_height, "w:val"); given && *given > 0) {
        const bool exact = tr_height->get("w:hRule").value_or("") == "exact";
        row_height = exact ? *given : std::max(row_height, *given);
      }
      std::size_t col = 0;
      double x = left;
      for (const Node* cell : row->els()) {
        // Cells past the last grid column have no width to take and are passed over.
        if (cell->name != "w:tc" || col >= grid.size()) continue;
        const Node* tc_pr = cell->child("w:tcPr");
        std::size_t span = 1;
        if (const Node* gs = tc_pr ? tc_pr->child("w:gridSpan") : nullptr) {
          const std::optional<double> n = decimal(orvel_base::trim(gs->get("w:val").value_or("")));
          if (n && *n >= 1 && *n <= 63) span = static_cast<std::size_t>(*n);
        }
        double w = 0;
        // The span is cut at the end of the grid: a span of 3 starting at the last of four columns
        // gets that one column's width.
        for (std::size_t i = col; i < std::min(grid.size(), col + span); ++i) w += grid[i] * scale;
        col += span;
        const Node* shd = tc_pr ? tc_pr->child("w:shd") : nullptr;
        const std::string fill = shd ? shd->get("w:fill").value_or("") : "";
        const std::optional<Colour> colour =
            fill.size() == 6 && fill != "auto" ? vml_colour("#" + fill) : std::nullopt;
        // Rows reaching past the bottom of the box are cut there, and a row wholly below it ends
        // with bottom equal to top and draws nothing.
        const double top = std::min(y, height);
        const double bottom = std::min(y + row_height, height);
        if (colour && w > 0 && bottom > top && svg.items < kMaxItems) {
          ++svg.items;
          svg.body += "<rect x=\"" + f(x) + "\" y=\"" + f(top) + "\" width=\"" + f(w) +
                      "\" height=\"" + f(bottom - top) + "\" fill=\"" + colour_text(*colour) +
                      "\" transform=\"" + std::string(transform) + "\"/>";
        }
        // Unshaded cells advance x too, so that a coloured cell after them lands in its own
        // column.
        x += w;
      }
      y += row_height;
    }
  }
}

// A picture's contrast ("gain") and brightness ("blacklevel"), as a header's
// washed-out watermark has them: each channel c becomes (c - 0.5) × gain +
// 0.5 + blacklevel, by a filter written to defs; nothing for a picture as it
// is. Values are plain fractions or "f" units of 1/65536.
std::string washout(Svg& svg, const Node& image) {
  auto fraction = [&](const char* name, double fallback) {
    const std::optional<std::string> raw = image.get(name);
    if (!raw) return fallback;
    std::string_view v = orvel_base::trim(*raw);
    const bool units = v.ends_with('f');
    if (units) v.remove_suffix(1);
    const std::optional<double> n = decimal(v);
    if (!n || !std::isfinite(*n)) return fallback;
    // "19661f" is read as about 0.3 and "0.3" as the same value. The clamp limits how far either
    // setting can push a channel.
    return std::clamp(units ? *n / 65536 : *n, -4.0, 4.0);
  };
  const double gain = fraction("gain", 1);
  const double black = fraction("blacklevel", 0);
  if (std::abs(gain - 1) < 0.001 && std::abs(black) < 0.001) return "";
  // The counter in the Svg gives each filter its own id, which the attribute returned below refers
  // to; the defs must therefore end up in the same SVG document as the body.
  const std::string id = "w" + std::to_string(svg.washouts++);
  const std::string slope = f(gain);
  // The formula multiplied out into slope and intercept. Gain 0.3 with black level 0.35 gives 0.7,
  // so black becomes 0.7 and white stays at 1.
  const std::string intercept = f(0.5 - 0.5 * gain + black);
  svg.defs +=
      "<filter id=\"" + id + "\" color-interpolation-filters=\"sRGB\"><feComponentTransfer>";
  for (const char* channel : {"R", "G", "B"}) {
    svg.defs += std::string("<feFunc") + channel + " type=\"linear\" slope=\"" + slope +
                "\" intercept=\"" + intercept + "\"/>";
  }
  svg.defs += "</feComponentTransfer></filter>";
  return " filter=\"url(#" + id + ")\"";
}

}  // namespace

std::unordered_map<std::string, std::string> vml_style(const Node& element) {
  std::unordered_map<std::string, std::string> out;
  // The views below point into this copy. References are already resolved in it, so the semicolon
  // of a "&quot;" in a font name does not split the declaration.
  const std::string style = element.get("style").value_or(std::string());
  std::string_view rest = style;
  while (true) {
    const std::size_t semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    const std::size_t colon = piece.find(':');
    if (colon != std::string_view::npos) {
      std::string name(orvel_base::trim(piece.substr(0, colon)));
      orvel_base::ascii_lower_in_place(name);
      // Names are lower-cased while values keep their case. A later declaration of the same name
      // replaces the earlier one, and a piece without a colon is ignored.
      out[std::move(name)] = std::string(orvel_base::trim(piece.substr(colon + 1)));
    }
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

// The number ends at the first letter or percent sign and the rest must be exactly one of the
// units below: "1in" and "96px" both give 72. Units are case-sensitive, and percentages, unknown
// units and exponents such as "1e3" give nothing.
std::optional<double> vml_len(std::string_view text) {
  text = orvel_base::trim(text);
  std::size_t split = 0;
  while (split < text.size()) {
    const char c = text[split];
    if (c == '%' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break;
    ++split;
  }
  const std::optional<double> n = decimal(orvel_base::trim(text.substr(0, split)));
  if (!n) return std::nullopt;
  const std::string_view unit = text.substr(split);
  double pt = 0;
  if (unit.empty() || unit == "px") {
    pt = *n * 0.75;
  } else if (unit == "pt") {
    pt = *n;
  } else if (unit == "pc") {
    pt = *n * 12;
  } else if (unit == "in") {
    pt = *n * 72;
  } else if (unit == "cm") {
    pt = *n * 72 / 2.54;
  } else if (unit == "mm") {
    pt = *n * 72 / 25.4;
  } else if (unit == "emu") {
    pt = *n / 12700;
  } else {
    return std::nullopt;
  }
  return std::clamp(pt, -kMaxLength, kMaxLength);
}

// Without a comma there is no pair, but one unreadable side only becomes 0: "10pt,x" gives 10 and
// 0.
std::optional<std::pair<double, double>> vml_pair(std::string_view text, bool plain) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto side = [plain](std::string_view s) {
    return (plain ? plain_number(s) : vml_len(s)).value_or(0);
  };
  return std::pair{side(text.substr(0, comma)), side(text.substr(comma + 1))};
}

// Only these lower-case spellings decide; missing or other text gives the caller's fallback.
bool vml_on(const std::optional<std::string>& text, bool fallback) {
  if (!text) return fallback;
  const std::string_view v = orvel_base::trim(*text);
  if (v == "t" || v == "1" || v == "true") return true;
  if (v == "f" || v == "0" || v == "false") return false;
  return fallback;
}

double vml_rotation(const std::unordered_map<std::string, std::string>& style) {
  const auto found = style.find("rotation");
  if (found == style.end()) return 0;
  std::string_view value = orvel_base::trim(found->second);
  while (value.ends_with("fd")) value.remove_suffix(2);
  const double degrees = decimal(value).value_or(0);
  return std::isfinite(degrees) ? degrees : 0;
}

double vml_top_rotation(const std::vector<const Node*>& kids) {
  for (const Node* el : kids) {
    if (!is_vml_child(*el)) continue;
    // The first drawing element alone decides. A line has its direction in its end points, so its
    // style is not consulted.
    return el->name == "v:line" ? 0 : vml_rotation(vml_style(*el));
  }
  return 0;
}

std::pair<double, double> vml_top_size(const std::vector<const Node*>& kids) {
  for (const Node* el : kids) {
    if (!is_vml_child(*el)) continue;
    if (el->name == "v:line") {
      auto point = [&](const char* name) {
        const std::optional<std::string> v = el->get(name);
        return (v ? vml_pair(*v, false) : std::nullopt).value_or(std::pair{0.0, 0.0});
      };
      const auto [fx, fy] = point("from");
      const auto [tx, ty] = point("to");
      // At least 1 pt each way, so a level or upright line still has a box with some area.
      return {std::max(std::abs(tx - fx), 1.0), std::max(std::abs(ty - fy), 1.0)};
    }
    const auto style = vml_style(*el);
    auto side = [&](const char* name) {
      const auto found = style.find(name);
      const std::optional<double> v = found == style.end() ? std::nullopt : vml_len(found->second);
      // A missing, unreadable or non-positive side becomes 72 pt, one inch.
      return v && *v > 0 ? *v : 72.0;
    };
    return {side("width"), side("height")};
  }
  return {72, 72};
}

// `plain` is true for children of a group, whose numbers are in the group's own coordinates. A
// given `box` replaces all four values of the style, while rotation and flip still come from the
// style. The depth test bounds the recursion, and `svg.media` must point to a map.
void vml_item(Svg& svg, const Node& element, const std::optional<Box>& box, bool plain,
              unsigned depth) {
  if (depth > kMaxGroupDepth || svg.items > kMaxItems - 1) return;
  const auto style = vml_style(element);
  double left = style_number(style, "left", plain).value_or(0);
  double top = style_number(style, "top", plain).value_or(0);
  double width = style_number(style, "width", plain).value_or(0);
  double height = style_number(style, "height", plain).value_or(0);
  if (box) {
    left = box->x;
    top = box->y;
    width = box->w;
    height = box->h;
  }
  const double rotation = vml_rotation(style);
  bool flip_h = false;
  bool flip_v = false;
  if (const auto found = style.find("flip"); found != style.end()) {
    flip_h = found->second.find('x') != std::string::npos;
    flip_v = found->second.find('y') != std::string::npos;
  }
  const std::string transform = place(flip_h, flip_v, left, top, width, height, rotation);

  if (element.name == "v:group") {
    const auto size = vml_pair(element.get("coordsize").value_or("1000,1000"), true)
                          .value_or(std::pair{1000.0, 1000.0});
    const auto origin =
        vml_pair(element.get("coordorigin").value_or("0,0"), true).value_or(std::pair{0.0, 0.0});
    const double sx = size.first == 0 ? 1 : width / size.first;
    const double sy = size.second == 0 ? 1 : height / size.second;
    // SVG applies the list from right to left: the origin is subtracted, then group units are
    // scaled to the group's size, then the group is placed. With width 100 and coordsize 1000, a
    // child 500 units from the origin lands at 50.
    svg.body += "<g transform=\"" + transform + " scale(" + six(sx) + " " + six(sy) +
                ") translate(" + f(-origin.first) + " " + f(-origin.second) + ")\">";
    // Outline weights keep their size in points, whatever the group scales.
    const double outer = svg.line_scale;
    // The geometric mean of both scales, since a stroke has a single width. It multiplies up
    // through nested groups.
    const double k = std::sqrt(std::fabs(sx * sy));
    if (std::isfinite(k) && k > 0) svg.line_scale *= k;
    for (const Node* el : element.els()) {
      if (is_vml_child(*el)) vml_item(svg, *el, std::nullopt, true, depth + 1);
    }
    // Restored so that siblings drawn after this group do not inherit its scale.
    svg.line_scale = outer;
    svg.body += "</g>";
    return;
  }
  // Reached only by elements other than groups, so a group uses up none of the item limit itself.
  ++svg.items;

  if (const Node* image = element.child("v:imagedata")) {
    std::optional<std::string> id = image->get("r:id");
    if (!id) id = image->get("o:relid");
    if (id) {
      const auto found = svg.media->find(*id);
      if (found != svg.media->end()) {
        if (const std::optional<std::string> url =
                picture_href(found->second.content_type, found->second.bytes,
                             static_cast<float>(96 * width / 72))) {
          svg.body += "<image transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + f(width) +
                      "\" height=\"" + f(height) + "\" preserveAspectRatio=\"none\"" +
                      washout(svg, *image) + " href=\"" + *url + "\"/>";
          return;
        }
      }
    }
  }

  // Also reached by an element whose picture has no id, is not among the media or yields no
  // address; it is then painted like any other shape.
  const Node* fill_el = element.child("v:fill");
  const Node* stroke_el = element.child("v:stroke");
  const bool open_kind = element.name == "v:line" || element.name == "v:polyline" ||
                         element.name == "v:arc" || element.name == "v:curve";
  // Both the attribute and the child element can switch the fill off. Lines and the other open
  // kinds start unfilled and need an explicit "filled".
  const bool filled =
      vml_on(element.get("filled"), !open_kind) && (!fill_el || vml_on(fill_el->get("on"), true));
  const bool stroked =
      vml_on(element.get("stroked"), true) && (!stroke_el || vml_on(stroke_el->get("on"), true));
  Paint paint;
  if (filled) {
    std::optional<std::string> text = element.get("fillcolor");
    if (!text && fill_el) text = fill_el->get("color");
    // The attribute wins over the child element even when its colour cannot be read; the fill is
    // then white, and an unreadable stroke colour gives black in the same way.
    paint.fill = (text ? vml_colour(*text) : std::nullopt).value_or(Colour{1, 1, 1, 1});
  }
  if (stroked) {
    std::optional<std::string> text = element.get("strokecolor");
    if (!text && stroke_el) text = stroke_el->get("color");
    paint.stroke = (text ? vml_colour(*text) : std::nullopt).value_or(Colour{0, 0, 0, 1});
  }
  std::optional<std::string> weight = element.get("strokeweight");
  if (!weight && stroke_el) weight = stroke_el->get("weight");
  paint.width = (weight ? vml_len(*weight) : std::nullopt).value_or(0.75);
  // Cancels the scaling of the enclosing groups: at a scale of 0.1, 0.75 is written as 7.5 and
  // shows as 0.75 again.
  if (svg.line_scale > 0 && std::isfinite(svg.line_scale)) paint.width /= svg.line_scale;
  paint.head = arrow(stroke_el, "startarrow");
  paint.tail = arrow(stroke_el, "endarrow");
  if (stroke_el) paint.dash = vml_dash(stroke_el->get("dashstyle").value_or(""));

  // WordArt of VML (a watermark's "DRAFT"): the text of its text path,
  // stretched over the shape's box, in the fill colour, not a filled box.
  if (const Node* text_path = element.child("v:textpath")) {
    const std::string words = text_path->get("string").value_or("");
    // Blank words or a box without area leave this branch, and the element is painted as an
    // ordinary shape below.
    if (!orvel_base::trim(words).empty() && width > 0 && height > 0) {
      if (!paint.fill) paint.fill = Colour{0.75, 0.75, 0.75, 1};
      if (fill_el) {
        if (auto opacity = fill_el->get("opacity")) {
          if (auto v = decimal(orvel_base::trim(*opacity)); v && *v >= 0 && *v <= 1)
            paint.fill->alpha = *v;
        }
      }
      const auto path_style = vml_style(*text_path);
      std::string family = "sans-serif";
      if (const auto found = path_style.find("font-family"); found != path_style.end()) {
        std::string name;
        for (char c : found->second) {
          // Dropping quotes and markup characters lets the name be wrapped in single quotes below
          // without ending them early.
          if (c != '"' && c != '\'' && c != '<' && c != '>' && c != '&' && c != ';') name += c;
        }
        if (!orvel_base::trim(name).empty())
          family = "'" + std::string(orvel_base::trim(name)) + "', sans-serif";
      }
      std::string shown;
      for (char c : words) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
      // The font size is the box's height and textLength stretches the words to its width. The
      // baseline sits at 82% of the height, leaving room for descenders: 82 in a box of 100.
      svg.body += "<text transform=\"" + transform + "\" x=\"" + f(width / 2) + "\" y=\"" +
                  f(height * 0.82) + "\" font-family=\"" + docx_model::xml_escape(family) +
                  "\" font-size=\"" + f(height) + "\" text-anchor=\"middle\" textLength=\"" +
                  f(width) + "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
                  colour_text(*paint.fill) + "\"" +
                  (paint.fill->alpha < 1 ? " fill-opacity=\"" + f(paint.fill->alpha) + "\"" : "") +
                  " xml:space=\"preserve\">" + docx_model::xml_escape(shown) + "</text>";
      return;
    }
  }

  std::string path;
  std::string shown_transform = transform;
  if (element.name == "v:oval") {
    path = ellipse_d(width / 2, height / 2, width / 2, height / 2);
  } else if (element.name == "v:roundrect") {
    // A negative side (possible inside a group) draws square corners.
    const double side = std::min(width, height);
    // At most half the shorter side, where the corners meet: a side of 40 with the default 0.2
    // gives a radius of 8.
    const double r = side > 0 ? side * std::clamp(arc_fraction(element), 0.0, 0.5) : 0;
    path = round_rect(width, height, r);
  } else if (element.name == "v:line") {
    auto point = [&](const char* name) {
      const std::optional<std::string> v = element.get(name);
      return (v ? vml_pair(*v, plain) : std::nullopt).value_or(std::pair{0.0, 0.0});
    };
    auto [fx, fy] = point("from");
    auto [tx, ty] = point("to");
    if (box) {
      // With a given box the end points are moved so that the smaller x and y are 0: a line from
      // (30, 50) to (10, 20) becomes (20, 30) to (0, 0).
      const double mx = std::min(fx, tx);
      const double my = std::min(fy, ty);
      fx -= mx;
      tx -= mx;
      fy -= my;
      ty -= my;
    }
    path = "M" + f(fx) + " " + f(fy) + "L" + f(tx) + " " + f(ty);
    // The end points are already in the surrounding coordinates, so applying the transform as well
    // would move the line twice. The text box below still uses it.
    shown_transform.clear();
  } else if (element.name == "v:polyline") {
    const std::string points_text = element.get("points").value_or(std::string());
    std::vector<std::string_view> tokens = point_tokens(points_text);
    if (tokens.size() > kMaxPolylineNumbers) tokens.resize(kMaxPolylineNumbers);
    // Takes the numbers in pairs and drops an odd one at the end; an unreadable number becomes 0,
    // which keeps the later pairs aligned.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
      auto number = [plain](std::string_view t) {
        return (plain ? plain_number(t) : vml_len(t)).value_or(0);
      };
      path += (i == 0 ? "M" : "L") + f(number(tokens[i])) + " " + f(number(tokens[i + 1]));
    }
    // A polyline is stroked only, even where "filled" is set.
    paint.fill.reset();
    shown_transform.clear();
    if (path.empty()) return;
  } else {
    path = rect_path(width, height);
  }
  shape_path(svg, path, paint, shown_transform);
  if (const Node* textbox = element.child("v:textbox")) {
    // Shading goes first because SVG paints in document order: the bands cover the shape's fill
    // and the words then lie on top of them.
    text_box_tables(svg, *textbox, transform, width, height);
    text_box_text(svg, element, *textbox, transform, width, height);
  }
}

}  // namespace orvel_docx::docx_shape
