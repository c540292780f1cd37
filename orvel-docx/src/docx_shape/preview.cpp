/*
 * Renders a Word drawing (w:drawing) or VML picture (w:pict) as an SVG and returns it as a base64
 * data URL. The entry point fills one Svg accumulator: DrawingML shapes, pictures, groups and
 * canvases are walked recursively, their fills and lines resolved against the theme, and their
 * markup appended to svg.body. Gradients and line-end markers go to svg.defs and are referred to
 * by id, so the two strings can only be joined once drawing is over. svg.items counts shapes
 * against a cap, and svg.line_scale carries the scale of the enclosing groups, by which line
 * widths and text are corrected. DrawingML geometry stays in EMU, and the final viewBox maps it to
 * pixels.
 */
#include "docx_shape/preview.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "docx_model/validators.h"
#include "docx_preview/preview.h"
#include "docx_shape/geometry.h"
#include "docx_shape/vml.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_shape {

namespace {

// An inch is 914400 EMU, so a pixel at 96 to the inch is 9525 and a point at 72 to the inch is
// 12700.
constexpr double kEmuPerPx = 9525;
constexpr double kEmuPerPt = 12700;
// Bound in EMU on the offsets and sizes read from a:xfrm, a little over a million pixels.
constexpr double kMaxExtent = 10'000'000'000.0;

// std::to_chars ignores the locale, so the decimal mark is a point wherever this runs. The largest
// double has 309 digits before the point, so with a sign and six decimals it still fits the
// buffer.
std::string fixed(double value, int precision) {
  char buf[400];
  const auto [end, ec] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Six decimals with trailing zeros and point stripped; "1" when not finite.
std::string trimmed_six(double value) {
  // The result is used as a scale factor, where 1 is the value that changes nothing.
  if (!std::isfinite(value)) return "1";
  std::string text = six(value);
  // The search for a point keeps the loop off whole numbers: "0.500000" becomes "0.5" and
  // "2.000000" becomes "2".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A tiny negative value such as -0.0000001 prints as "-0.000000" and is stripped to "-0".
  if (text == "-0") text = "0";
  return text;
}

// Maps a 0..1 colour channel to a whole number in 0..255, so 0.5 gives 128.
double channel(double v) {
  // std::clamp lets NaN through, and converting NaN to int, as colour_text does with the result,
  // is undefined. Infinity also becomes 0 here, not 255.
  if (!std::isfinite(v)) v = 0;
  return std::round(std::clamp(v, 0.0, 1.0) * 255);
}

// Only the exact values "1" and "true" count as set. A missing attribute compares unequal to both
// and reads as false.
bool flag(const Node& node, std::string_view name) {
  const std::optional<std::string> value = node.get(name);
  return value == "1" || value == "true";
}

// Zero, negative numbers and NaN are turned into an absent value, so the caller can supply its
// fallback with value_or.
std::optional<double> positive(std::optional<double> v) {
  if (v && *v > 0) return v;
  return std::nullopt;
}

// Writes two lowercase digits and no terminator, so the caller must take exactly two characters
// from the returned pointer. Only the low eight bits of value are used.
const char* hex_pair(int value, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out[0] = kDigits[(value >> 4) & 0xF];
  out[1] = kDigits[value & 0xF];
  return out;
}

// The on/off rule of Word's run properties.
bool on_off(const Node* el) {
  // A missing element is off, but an element without w:val is on: <w:b/> alone means bold.
  if (!el) return false;
  const std::optional<std::string> val = el->get("w:val");
  if (!val) return true;
  return !(*val == "0" || *val == "off" || *val == "false");
}

// The resolved appearance of a stretch of text. The size is in EMU, and the default 139700 is 11
// points. The colour is written into the SVG without escaping, so it must stay a '#' followed by
// hex digits.
struct Look {
  std::string colour = "#000000";
  std::string font;
  double size = 139700;
  bool bold = false;
  bool italic = false;

  // Lets box_text join neighbouring words of the same look into one piece.
  bool operator==(const Look&) const = default;
};

// The look a style gives before a run's own properties.
Look styled(const TextStyle& style) {
  Look look;
  // A style colour that is not six hex digits leaves the default black in place.
  if (is_hex6(style.colour)) look.colour = "#" + orvel_base::ascii_lower(style.colour);
  // Sizes outside 1 to 1638 points are ignored and the default kept. A 12 point style gives 152400
  // EMU.
  if (style.size_pt >= 1 && style.size_pt <= 1638) look.size = style.size_pt * kEmuPerPt;
  look.font = style.font;
  look.bold = style.bold.value_or(false);
  look.italic = style.italic.value_or(false);
  return look;
}

// Missing properties, a missing element and a missing w:val all give an empty id.
std::string style_id(const Node* props, const char* name) {
  const Node* el = props ? props->child(name) : nullptr;
  return el ? el->get("w:val").value_or(std::string()) : std::string();
}

// A run's look: its own properties over what its paragraph's and its own
// character style give it.
Look look_of(const Node* rpr, const Theme* theme, std::string_view para_style) {
  // Styles come first and the run's own properties overwrite them below, field by field, so what
  // the run leaves out keeps the style's value.
  Look look = theme ? styled(theme->text_style(para_style, style_id(rpr, "w:rStyle"))) : Look{};
  if (!rpr) return look;
  if (const Node* sz = rpr->child("w:sz")) {
    const std::optional<double> v = sz->num("w:val");
    // w:sz counts half points: 24 is 12 points, or 152400 EMU. The accepted range 2 to 3276 is the
    // same 1 to 1638 points that styled() takes.
    if (v && *v >= 2 && *v <= 3276) look.size = *v / 2 * kEmuPerPt;
  }
  if (const Node* color = rpr->child("w:color")) {
    const std::string val = color->get("w:val").value_or(std::string());
    if (is_hex6(val)) look.colour = "#" + orvel_base::ascii_lower(val);
    // "auto" resets to black even over a coloured style, while any other unreadable value keeps
    // the style's colour.
    if (val == "auto") look.colour = "#000000";
  }
  if (const Node* fonts = rpr->child("w:rFonts")) {
    if (std::optional<std::string> ascii = fonts->get("w:ascii")) look.font = std::move(*ascii);
  }
  // The element is tested for presence first, so a run with w:val="0" can switch off its style's
  // bold while a run without w:b inherits it.
  if (const Node* b = rpr->child("w:b")) look.bold = on_off(b);
  if (const Node* i = rpr->child("w:i")) look.italic = on_off(i);
  return look;
}

// A stretch of text in one look, written out as a single tspan.
struct Piece {
  std::string text;
  Look look;
};

// One laid-out line. Height and width are in EMU, the width being an estimate from character
// counts. The anchor holds an SVG text-anchor value: start, middle or end.
struct Line {
  std::vector<Piece> pieces;
  std::string anchor;
  double height = 0;
  double width = 0;
};

// Empty text counts as blank too.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
  });
}

// Lines that fail this test still take up their height in box_text but get no text element.
bool shows_something(const Line& line) {
  return std::any_of(line.pieces.begin(), line.pieces.end(),
                     [](const Piece& p) { return !blank(p.text); });
}

// The runs a paragraph draws: its w:r kids, also inside w:smartTag and
// w:customXml; runs inside anything else are not drawn.
void runs_in(const Node& paragraph, std::vector<const Node*>& out, unsigned depth) {
  // Bounds the recursion on deeply nested wrappers; runs below the limit are left out.
  if (depth > kMaxOpen) return;
  for (const Node* el : paragraph.els()) {
    if (el->name == "w:r") {
      out.push_back(el);
    } else if (el->name == "w:smartTag" || el->name == "w:customXml") {
      runs_in(*el, out, depth + 1);
    }
  }
}

// Characters below U+0020 other than tab, and U+FFFE and U+FFFF, dropped;
// a tab becomes a space.
std::string cleaned(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      out += ' ';
    } else if (c < 0x20) {
      continue;
    } else if (c == 0xEF && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
      // Skips the two bytes after the first; the loop's own increment steps over the first.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The number of characters (code points) of UTF-8 text.
std::size_t chars_of(std::string_view text) {
  // UTF-8 continuation bytes have the form 10xxxxxx, so counting the other bytes counts
  // characters: a two-byte letter adds one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// The canvas of a wpc:wpc drawn into the box, then its shapes.
void canvas(Svg& svg, const Node& wpc, double cx, double cy) {
  const Node* bg = wpc.child("wpc:bg");
  Fill fill;
  if (bg) fill = fill_of(bg->kids, *svg.theme);
  const Node* whole = wpc.child("wpc:whole");
  // With no a:ln this gives neither stroke nor width, so a canvas without an outline element gets
  // no frame.
  Paint paint = line_of(whole ? whole->child("a:ln") : nullptr, std::nullopt, *svg.theme, false);
  if (fill.kind == Fill::Kind::colour) paint.fill = fill.colour;
  // Written before the shapes, since SVG paints in document order and the background has to lie
  // beneath them.
  if (paint.fill || paint.stroke) shape_path(svg, rect_path(cx, cy), paint, "");
  for (const Node* el : wpc.els()) {
    if (el->name == "wps:wsp" || el->name == "pic:pic") {
      // No box is passed, so a shape on the canvas sits where its own a:xfrm puts it.
      item(svg, *el, std::nullopt);
    } else if (el->name == "wpg:wgp" || el->name == "wpg:grpSp") {
      group(svg, *el, std::nullopt, 1);
    }
  }
}

}  // namespace

// Builds a CSS font-family value with a generic fallback, for example 'Arial', sans-serif. The
// characters dropped would end the quoted name or upset the markup around it. The result contains
// single quotes, and box_text escapes it before writing it into an attribute.
std::string family_of(std::string_view font) {
  std::string name;
  for (char c : font) {
    if (c == '<' || c == '>' || c == '"' || c == '&' || c == '\'' || c == ';') continue;
    name += c;
  }
  const std::string_view kept = orvel_base::trim(name);
  if (kept.empty()) return "sans-serif";
  return "'" + std::string(kept) + "', sans-serif";
}

// Prints a number for SVG with at most two decimals and no trailing zeros: 2.5 stays "2.5" and
// 3.001 becomes "3". A small negative such as -0.001 rounds to negative zero, which the integer
// branch prints as "0".
std::string f(double value) {
  if (!std::isfinite(value)) return "0";
  const double r = std::round(value * 100) / 100;
  if (!std::isfinite(r) || r == std::trunc(r)) {
    if (std::isnan(r)) return "0";
    // Converting a double beyond the range of int64 is undefined, so such values are pinned to its
    // ends first. Infinity also arrives here when value * 100 overflows.
    if (r >= 9223372036854775807.0) return "9223372036854775807";
    if (r <= -9223372036854775808.0) return "-9223372036854775808";
    return std::to_string(static_cast<std::int64_t>(r));
  }
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

// Used for scale and matrix factors, where the two decimals of f() would be too coarse.
std::string six(double value) { return fixed(std::isfinite(value) ? value : 0, 6); }

// The alpha channel is not part of the text; callers write it as a separate opacity attribute.
std::string colour_text(const Colour& colour) {
  char buf[7];
  std::string out = "#";
  for (double v : {colour.r, colour.g, colour.b}) {
    out.append(hex_pair(static_cast<int>(channel(v)), buf), 2);
  }
  return out;
}

// The rectangle starts at the origin because a shape's position comes from its transform, not from
// its path.
std::string rect_path(double cx, double cy) { return "M0 0H" + f(cx) + "V" + f(cy) + "H0Z"; }

// A null element gives a default Xfrm, so callers can pass the result of a failed lookup straight
// in.
Xfrm xfrm_of(const Node* xfrm) {
  Xfrm out;
  if (!xfrm) return out;
  const Node* ch_off = xfrm->child("a:chOff");
  const Node* ch_ext = xfrm->child("a:chExt");
  // The child frame is set only when both its offset and its extent exist; otherwise group() falls
  // back to a frame of the group's own size.
  if (ch_off && ch_ext) {
    out.child = Xfrm::Frame{ch_off->num("x").value_or(0), ch_off->num("y").value_or(0),
                            ch_ext->num("cx").value_or(0), ch_ext->num("cy").value_or(0)};
  }
  if (const Node* off = xfrm->child("a:off")) {
    out.x = std::clamp(off->num("x").value_or(0), -kMaxExtent, kMaxExtent);
    out.y = std::clamp(off->num("y").value_or(0), -kMaxExtent, kMaxExtent);
  }
  if (const Node* ext = xfrm->child("a:ext")) {
    // Negative sizes become 0, which item() and group() treat as no size given.
    out.cx = std::clamp(ext->num("cx").value_or(0), 0.0, kMaxExtent);
    out.cy = std::clamp(ext->num("cy").value_or(0), 0.0, kMaxExtent);
  }
  // Angles are stored in 60000ths of a degree: 5400000 is 90 degrees.
  out.rotation = xfrm->num("rot").value_or(0) / 60000;
  out.flip_h = flag(*xfrm, "flipH");
  out.flip_v = flag(*xfrm, "flipV");
  return out;
}

// SVG applies a transform list from right to left, so the box is first centred on the origin, then
// mirrored, then rotated and last moved to its place. Mirroring and turning therefore both happen
// about the box's centre. For x 100, y 0, width 200 and height 100 without a turn, the result is
// "translate(200 50) translate(-100 -50)".
std::string place(bool flip_h, bool flip_v, double x, double y, double w, double h,
                  double rotation) {
  std::string out = "translate(" + f(x + w / 2) + " " + f(y + h / 2) + ")";
  if (std::isfinite(rotation) && std::abs(rotation) > 0.000001) {
    out += " rotate(" + f(std::fmod(rotation, 360.0)) + ")";
  }
  if (flip_h || flip_v) {
    out += std::string(" scale(") + (flip_h ? "-1" : "1") + " " + (flip_v ? "-1" : "1") + ")";
  }
  out += " translate(" + f(-w / 2) + " " + f(-h / 2) + ")";
  return out;
}

// Reduces a fill to one flat colour, decided by the first fill element among the kids. An explicit
// a:noFill gives Kind::none, while finding no fill element gives a default Fill. The difference
// matters to item(), which consults the shape's style only for an unspecified fill.
Fill fill_of(const std::vector<Kid>& kids, const Theme& theme, std::optional<Colour> placeholder) {
  auto colour_or_none = [](std::optional<Colour> c) {
    Fill fill;
    if (c) {
      fill.kind = Fill::Kind::colour;
      fill.colour = *c;
    } else {
      fill.kind = Fill::Kind::none;
    }
    return fill;
  };
  for (const Kid& kid : kids) {
    const Node* el = kid.element();
    if (!el) continue;
    if (el->name == "a:noFill" || el->name == "a:grpFill") return colour_or_none(std::nullopt);
    if (el->name == "a:solidFill") return colour_or_none(colour_in(el->kids, theme, placeholder));
    if (el->name == "a:gradFill") {
      const Node* list = el->child("a:gsLst");
      const std::vector<const Node*> stops = list ? list->els() : std::vector<const Node*>{};
      if (stops.empty()) return colour_or_none(std::nullopt);
      // A gradient is represented by its first stop. item() later swaps in the real gradient, but
      // only if this colour was found.
      return colour_or_none(colour_in(stops.front()->kids, theme, placeholder));
    }
    if (el->name == "a:pattFill") {
      const Node* fg = el->child("a:fgClr");
      // A pattern is flattened to its foreground colour.
      return colour_or_none(fg ? colour_in(fg->kids, theme, placeholder) : std::nullopt);
    }
    // Picture fills are not drawn; a flat pale grey, #d9dee6, takes their place.
    if (el->name == "a:blipFill") return colour_or_none(Colour{0.85, 0.87, 0.9, 1});
  }
  return Fill{};
}

// Builds a line from a style reference's colour, then lets the line element override it. Either a
// colour or the mere presence of a reference starts the width at 9525, one pixel; otherwise it
// starts at 0.
Paint line_of(const Node* ln, std::optional<Colour> reference, const Theme& theme,
              bool has_reference) {
  Paint paint;
  paint.stroke = reference;
  paint.width = has_reference || reference ? 9525 : 0;
  if (ln) apply_line(paint, *ln, theme);
  return paint;
}

// Lays one line element over a paint that may already hold settings, changing only what the
// element states. item() relies on this by applying the theme's line first and the shape's own
// line second. The placeholder is the colour handed to colour_in for the theme's line.
void apply_line(Paint& paint, const Node& line, const Theme& theme,
                std::optional<Colour> placeholder) {
  const Node* ln = &line;
  if (const std::optional<double> w = ln->num("w")) {
    // The width is capped at 254000 EMU, which is 20 points.
    paint.width = std::clamp(*w, 0.0, 254000.0);
  } else if (paint.width == 0) {
    paint.width = 9525;
  }
  // Reads an arrowhead. Its width and length are multiples of the line width: 2 for small, 5 for
  // large, and 3 for medium, missing or unknown values.
  auto end_of = [](const Node& el) -> std::optional<LineEnd> {
    const std::optional<std::string> type = el.get("type");
    if (!type || type->empty() || *type == "none") return std::nullopt;
    auto factor = [&](std::string_view name) {
      const std::optional<std::string> v = el.get(name);
      if (v == "sm") return 2.0;
      if (v == "lg") return 5.0;
      return 3.0;
    };
    return LineEnd{*type, factor("w"), factor("len")};
  };
  for (const Node* el : ln->els()) {
    if (el->name == "a:noFill") {
      paint.stroke.reset();
    } else if (el->name == "a:solidFill") {
      // An element whose colour cannot be resolved leaves the line without a stroke, whatever was
      // inherited.
      paint.stroke = colour_in(el->kids, theme, placeholder);
    } else if (el->name == "a:gradFill") {
      const Node* list = el->child("a:gsLst");
      const std::vector<const Node*> stops = list ? list->els() : std::vector<const Node*>{};
      paint.stroke =
          stops.empty() ? std::nullopt : colour_in(stops.front()->kids, theme, placeholder);
    } else if (el->name == "a:custDash") {
      // Dashes and spaces in thousandths of a percent of the line's width.
      std::string dash;
      for (const Node* ds : el->els()) {
        // Stops adding dashes once the text has passed 400 characters, so a very long list cannot
        // swell the output.
        if (ds->name != "a:ds" || dash.size() > 400) continue;
        // A value of 300000 is 300 percent, or three line widths. The cap is 100 line widths.
        const double d = std::clamp(ds->num("d").value_or(0), 0.0, 10'000'000.0) / 100'000;
        const double sp = std::clamp(ds->num("sp").value_or(0), 0.0, 10'000'000.0) / 100'000;
        dash += (dash.empty() ? "" : " ") + f(d) + " " + f(sp);
      }
      // A pattern made only of zeros has no visible dash, so it is stored as empty, which means a
      // solid line.
      paint.dash = dash.find_first_not_of("0 ") == std::string::npos ? "" : dash;
    } else if (el->name == "a:prstDash") {
      // Dash patterns are kept as multiples of the line width and only turned into lengths in
      // shape_path, because the width can still change. A preset not listed here, such as solid,
      // clears an inherited pattern.
      const std::string val = el->get("val").value_or(std::string());
      if (val == "dot" || val == "sysDot") {
        paint.dash = "1 2";
      } else if (val == "dash" || val == "sysDash") {
        paint.dash = "4 3";
      } else if (val == "lgDash") {
        paint.dash = "8 3";
      } else if (val == "dashDot" || val == "sysDashDot") {
        paint.dash = "4 2 1 2";
      } else if (val == "lgDashDot" || val == "lgDashDotDot" || val == "sysDashDotDot") {
        paint.dash = "8 3 1 3";
      } else {
        paint.dash.clear();
      }
    } else if (el->name == "a:headEnd") {
      if (auto end = end_of(*el)) paint.head = std::move(end);
    } else if (el->name == "a:tailEnd") {
      if (auto end = end_of(*el)) paint.tail = std::move(end);
    }
  }
  // An explicit width of 0 on a line that has a colour is drawn one pixel wide.
  if (paint.stroke && paint.width == 0) paint.width = 9525;
}

namespace {

// A path's numbers multiplied by k, the flags and angle of its arcs kept.
std::string scaled_path(std::string_view path, double k) {
  std::string out;
  char command = 0;
  int index = 0;
  std::size_t at = 0;
  while (at < path.size()) {
    const char c = path[at];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = c;
      // The count restarts at each command letter, which keeps the position within an arc's seven
      // arguments right.
      index = 0;
      out += c;
      ++at;
      continue;
    }
    if (c == ' ' || c == ',') {
      ++at;
      continue;
    }
    // The first character is taken without a test, so a leading minus belongs to the number and
    // the loop moves forward on any input.
    std::size_t end = at + 1;
    while (end < path.size() &&
           (std::isdigit(static_cast<unsigned char>(path[end])) || path[end] == '.')) {
      ++end;
    }
    const double value = decimal(path.substr(at, end - at)).value_or(0);
    // An arc takes rx, ry, angle, two flags, x and y. Positions 2 to 4 are the angle and flags,
    // and the modulo covers several arcs written after one letter.
    const bool kept = (command == 'A' || command == 'a') && index % 7 >= 2 && index % 7 <= 4;
    if (!out.empty() && !std::isalpha(static_cast<unsigned char>(out.back()))) out += ' ';
    out += f(kept ? value : value * k);
    ++index;
    at = end;
  }
  return out;
}

}  // namespace

// Adds a gradient definition to svg.defs and returns its id. No stop list, no stop with a usable
// colour or too many gradients gives nullopt, and the caller then stays with its flat colour.
// Width and height are in pixels, as the shape using it is drawn in pixels.
std::optional<std::string> gradient(Svg& svg, const Node& grad_fill, double width, double height) {
  const Node* list = grad_fill.child("a:gsLst");
  if (!list || svg.gradients >= kMaxItems) return std::nullopt;
  std::vector<std::pair<double, Colour>> stops;
  for (const Node* gs : list->els()) {
    if (gs->name != "a:gs") continue;
    const std::optional<Colour> colour = colour_in(gs->kids, *svg.theme);
    if (!colour) continue;
    // Positions are in thousandths of a percent: 50000 is 0.5.
    stops.emplace_back(std::clamp(gs->num("pos").value_or(0) / 100'000, 0.0, 1.0), *colour);
    if (stops.size() >= 64) break;
  }
  if (stops.empty()) return std::nullopt;
  // SVG needs offsets in ascending order. The sort is stable because two stops at one position
  // form a hard edge, and their document order decides which colour lies on which side.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The number is taken only after the early returns, so a rejected gradient uses no id.
  const std::string id = "g" + std::to_string(svg.gradients++);
  std::string out;
  if (const Node* path = grad_fill.child("a:path")) {
    double cx = 0.5, cy = 0.5;
    if (const Node* to = path->child("a:fillToRect")) {
      const double l = to->num("l").value_or(0) / 100'000, t = to->num("t").value_or(0) / 100'000;
      const double r = to->num("r").value_or(0) / 100'000, b = to->num("b").value_or(0) / 100'000;
      // The focus is the middle of the rectangle left by the four insets. With l and r both 50000
      // it is (0.5 + 1 - 0.5) / 2 = 0.5; with l 100000 and r 0 it is 1, the right edge.
      cx = std::clamp((l + 1 - r) / 2, 0.0, 1.0);
      cy = std::clamp((t + 1 - b) / 2, 0.0, 1.0);
    }
    // Word's path gradients run from the focus outwards: the first stop at
    // the edge, the last at the centre.
    for (auto& stop : stops) stop.first = 1 - stop.first;
    // Mirroring the positions turned the ascending order round, and the blending below needs each
    // stop to lie after the one before.
    std::reverse(stops.begin(), stops.end());
    // The radius is in units of the shape's box, where 0.71 is about half the diagonal, so from a
    // central focus the last offset reaches the corners.
    out = "<radialGradient id=\"" + id + "\" cx=\"" + f(cx) + "\" cy=\"" + f(cy) + "\" r=\"0.71\">";
  } else {
    double angle = 0;
    bool scaled = false;
    if (const Node* lin = grad_fill.child("a:lin")) {
      angle = lin->num("ang").value_or(0) / 60'000;
      const std::string s = lin->get("scaled").value_or("0");
      scaled = s == "1" || s == "true";
    }
    const double a = angle * std::numbers::pi / 180;
    const double c = std::cos(a), sn = std::sin(a);
    if (!scaled && width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height)) {
      // The angle is the shape's own, not stretched with its box: the
      // gradient runs along it from corner to corner of the box's extent.
      const double half = (width * std::fabs(c) + height * std::fabs(sn)) / 2;
      const double mx = width / 2, my = height / 2;
      out = "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"" +
            f(mx - c * half) + "\" y1=\"" + f(my - sn * half) + "\" x2=\"" + f(mx + c * half) +
            "\" y2=\"" + f(my + sn * half) + "\">";
    } else {
      // Coordinates without gradientUnits are fractions of the bounding box, so here the angle
      // stretches with the shape. This is also the fallback when the size is unusable.
      const double dx = c / 2, dy = sn / 2;
      out = "<linearGradient id=\"" + id + "\" x1=\"" + f(0.5 - dx) + "\" y1=\"" + f(0.5 - dy) +
            "\" x2=\"" + f(0.5 + dx) + "\" y2=\"" + f(0.5 + dy) + "\">";
    }
  }
  auto stop = [&](double at, const Colour& colour) {
    out += "<stop offset=\"" + f(at) + "\" stop-color=\"" + colour_text(colour) + "\"";
    if (colour.alpha < 1) out += " stop-opacity=\"" + f(colour.alpha) + "\"";
    out += "/>";
  };
  // Word blends two stops in linear light, not in the sRGB values, so its
  // blends run lighter through the middle than a straight mix. Drawn as
  // stops between them.
  constexpr int kBetween = 8;
  // The sRGB transfer function; the next lambda is its inverse. Halfway from black to white the
  // linear value 0.5 encodes to about 0.735, or #bcbcbc, where a straight mix would give #808080.
  const auto linear = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const auto encoded = [](double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  };
  for (std::size_t i = 0; i < stops.size(); ++i) {
    stop(stops[i].first, stops[i].second);
    // The last stop has nothing to blend towards, and stops at the same position must stay a hard
    // edge.
    if (i + 1 == stops.size() || !(stops[i + 1].first > stops[i].first)) continue;
    const auto& [a_at, a] = stops[i];
    const auto& [b_at, b] = stops[i + 1];
    // Writes seven stops between the pair, at eighths of the distance. Both end stops are written
    // by the outer loop.
    for (int k = 1; k < kBetween; ++k) {
      const double u = static_cast<double>(k) / kBetween;
      auto blend = [&](double x, double y) {
        return encoded(linear(std::clamp(x, 0.0, 1.0)) * (1 - u) +
                       linear(std::clamp(y, 0.0, 1.0)) * u);
      };
      // Opacity is not a light value, so it is mixed directly.
      stop(a_at + (b_at - a_at) * u, Colour{blend(a.r, b.r), blend(a.g, b.g), blend(a.b, b.b),
                                            a.alpha + (b.alpha - a.alpha) * u});
    }
  }
  // Must follow the same a:path test that chose the opening tag.
  out += grad_fill.child("a:path") ? "</radialGradient>" : "</linearGradient>";
  svg.defs += out;
  return id;
}

// Appends one path element to svg.body. The path and the transform go in as they are, so they must
// already be valid attribute text. A gradient is used only if paint.fill is set as well, which
// lets a caller drop both by resetting the fill.
void shape_path(Svg& svg, std::string_view path, const Paint& paint, std::string_view transform) {
  std::string& out = svg.body;
  out += "<path d=\"";
  out += path;
  out += '"';
  if (paint.fill && !paint.fill_url.empty()) {
    out += " fill=\"url(#" + paint.fill_url + ")\"";
  } else if (paint.fill) {
    out += " fill=\"" + colour_text(*paint.fill) + "\"";
    if (paint.fill->alpha < 1) out += " fill-opacity=\"" + f(paint.fill->alpha) + "\"";
  } else {
    out += " fill=\"none\"";
  }
  if (paint.stroke && paint.width > 0) {
    const std::string colour = colour_text(*paint.stroke);
    out += " stroke=\"" + colour + "\" stroke-width=\"" + f(paint.width) + "\"";
    if (paint.stroke->alpha < 1) out += " stroke-opacity=\"" + f(paint.stroke->alpha) + "\"";
    if (!paint.dash.empty()) {
      std::string dashes;
      std::string_view rest = paint.dash;
      while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view token = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        if (token.empty()) continue;
        if (!dashes.empty()) dashes += ' ';
        dashes += f(decimal(token).value_or(1) * paint.width);
      }
      out += " stroke-dasharray=\"" + dashes + "\"";
    }
    // marker() writes to svg.defs, so calling it while this element is half written to svg.body
    // does not mix the two.
    if (paint.head) out += " marker-start=\"url(#" + marker(svg, *paint.head, colour, true) + ")\"";
    if (paint.tail) out += " marker-end=\"url(#" + marker(svg, *paint.tail, colour, false) + ")\"";
  } else {
    out += " stroke=\"none\"";
  }
  if (!transform.empty()) {
    out += " transform=\"";
    out += transform;
    out += '"';
  }
  out += "/>";
}

// Returns the id of a marker for this line end and defines it on first use. The stroke's colour is
// drawn into the marker, so lines of different colours need separate ones.
std::string marker(Svg& svg, const LineEnd& end, std::string_view colour, bool at_start) {
  auto shortest = [](double v) {
    char buf[400];
    const auto [stop, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, stop) : std::string("0");
  };
  // The key holds all that affects the markup, including which end it is for, because the
  // orientation differs between start and end.
  const std::string key = end.kind + "|" + shortest(end.width) + "|" + shortest(end.length) + "|" +
                          std::string(colour) + "|" + (at_start ? "true" : "false");
  // The stored index is the size of marker_keys before the push below, so the map and the list
  // must grow together for the ids to stay unique.
  const auto [known, fresh] = svg.marker_index.try_emplace(key, svg.marker_keys.size());
  if (!fresh) return "m" + std::to_string(known->second);
  const std::string id = "m" + std::to_string(svg.marker_keys.size());
  svg.marker_keys.push_back(key);
  const double W = end.width;
  const double L = end.length;
  const std::string c = docx_model::xml_escape(colour);
  std::string shape;
  // The point of the marker that sits on the line's end. At 0.8 of the length the tip reaches a
  // little beyond it; the diamond and oval use 0.5 and are centred on it.
  double ref_x = 0.8 * L;
  if (end.kind == "arrow") {
    shape = "<path d=\"M0 0L" + f(L) + " " + f(W / 2) + "L0 " + f(W) +
            "\" fill=\"none\" stroke=\"" + c + "\" stroke-width=\"0.35\"/>";
  } else if (end.kind == "stealth") {
    shape = "<path d=\"M0 0L" + f(L) + " " + f(W / 2) + "L0 " + f(W) + "L" + f(0.3 * L) + " " +
            f(W / 2) + "Z\" fill=\"" + c + "\"/>";
  } else if (end.kind == "diamond") {
    shape = "<path d=\"M0 " + f(W / 2) + "L" + f(L / 2) + " 0L" + f(L) + " " + f(W / 2) + "L" +
            f(L / 2) + " " + f(W) + "Z\" fill=\"" + c + "\"/>";
    ref_x = 0.5 * L;
  } else if (end.kind == "oval") {
    shape = "<ellipse cx=\"" + f(L / 2) + "\" cy=\"" + f(W / 2) + "\" rx=\"" + f(L / 2) +
            "\" ry=\"" + f(W / 2) + "\" fill=\"" + c + "\"/>";
    ref_x = 0.5 * L;
  } else {
    shape = "<path d=\"M0 0L" + f(L) + " " + f(W / 2) + "L0 " + f(W) + "Z\" fill=\"" + c + "\"/>";
  }
  // The viewBox has the same size as the marker, in stroke widths, so the drawing scales with the
  // line. auto-start-reverse turns the start marker round so that it points outwards.
  svg.defs += "<marker id=\"" + id + "\" viewBox=\"0 0 " + f(L) + " " + f(W) + "\" refX=\"" +
              f(ref_x) + "\" refY=\"" + f(W / 2) + "\" markerWidth=\"" + f(L) +
              "\" markerHeight=\"" + f(W) + "\" markerUnits=\"strokeWidth\" orient=\"" +
              (at_start ? "auto-start-reverse" : "auto") + "\" overflow=\"visible\">" + shape +
              "</marker>";
  return id;
}

// Gives an address for an image element. Listed formats are embedded byte for byte; other types go
// to document_preview with a width of at least one pixel. On nullopt, item() draws a grey box.
std::optional<std::string> picture_href(std::string_view content_type, std::string_view bytes,
                                        float width) {
  if (content_type == "image/png" || content_type == "image/gif" || content_type == "image/bmp" ||
      content_type == "image/jpeg" || content_type == "image/webp" ||
      content_type == "image/svg+xml") {
    std::string url = "data:" + std::string(content_type) + ";base64,";
    orvel_base::base64::encode_into(url, bytes);
    return url;
  }
  const float w = std::isfinite(width) ? std::max(width, 1.0f) : 1.0f;
  return docx_preview::document_preview(content_type, bytes, w);
}

std::optional<Camera> camera_of(const Node* sp_pr) {
  const Node* scene = sp_pr ? sp_pr->child("a:scene3d") : nullptr;
  const Node* camera = scene ? scene->child("a:camera") : nullptr;
  if (!camera) return std::nullopt;
  // The isometric views of a flat picture: its sides foreshortened by
  // sqrt(2/3), its top edge rising (or falling) to the right at 30 degrees
  // and its side edges upright, as on the right (or left) face of a cube.
  const std::string prst = camera->get("prst").value_or(std::string());
  // k is about 0.816, which makes across about 0.707 and rise about 0.408.
  const double k = std::sqrt(2.0 / 3.0);
  const double across = k * std::cos(std::numbers::pi / 6);
  const double rise = k * std::sin(std::numbers::pi / 6);
  // SVG's y axis points down, so a negative rise lifts the right-hand side of the picture. Other
  // camera presets give nullopt and the picture is drawn flat.
  if (prst == "isometricRightUp") return Camera{across, -rise, 0, k};
  if (prst == "isometricLeftUp") return Camera{across, rise, 0, k};
  return std::nullopt;
}

// Draws one shape or picture. A given box replaces the position and size of the shape's own
// a:xfrm, while its turn and flips still apply. Geometry is built at the shape's own size, cx by
// cy, and scaled to the box if the two differ.
void item(Svg& svg, const Node& node, const std::optional<Box>& box) {
  // Shapes beyond the cap are silently left out.
  if (svg.items > kMaxItems - 1) return;
  ++svg.items;
  const Node* sp_pr = node.child("wps:spPr");
  if (!sp_pr) sp_pr = node.child("pic:spPr");
  const Xfrm t = xfrm_of(sp_pr ? sp_pr->child("a:xfrm") : nullptr);
  const Box b = box ? *box : Box{t.x, t.y, t.cx, t.cy};
  const double cx = t.cx > 0 ? t.cx : b.w;
  const double cy = t.cy > 0 ? t.cy : b.h;
  std::string transform = place(t.flip_h, t.flip_v, b.x, b.y, b.w, b.h, t.rotation);
  // Differences of up to one EMU are ignored. The scale stands last in the list and so acts first:
  // a shape 952500 wide in a box of 1905000 is doubled before it is placed.
  if (cx > 0 && cy > 0 && (std::abs(cx - b.w) > 1 || std::abs(cy - b.h) > 1)) {
    transform += " scale(" + six(b.w / cx) + " " + six(b.h / cy) + ")";
  }
  if (node.name == "pic:pic") {
    // Seen through its camera about its centre.
    if (const std::optional<Camera> cam = camera_of(sp_pr)) {
      const double mx = b.x + b.w / 2;
      const double my = b.y + b.h / 2;
      // Put in front of the placing transform, so the view acts on the picture after it has been
      // turned and moved. The two translations make the box's centre the fixed point.
      transform = "translate(" + f(mx) + " " + f(my) + ") matrix(" + six(cam->xx) + " " +
                  six(cam->xy) + " " + six(cam->yx) + " " + six(cam->yy) + " 0 0) translate(" +
                  f(-mx) + " " + f(-my) + ") " + transform;
    }
    std::optional<std::string> url;
    if (const Node* blip = node.find("a:blip")) {
      if (const std::optional<std::string> id = blip->get("r:embed")) {
        const auto found = svg.media->find(*id);
        if (found != svg.media->end()) {
          url = picture_href(found->second.content_type, found->second.bytes,
                             static_cast<float>(cx / kEmuPerPx));
        }
      }
    }
    if (url) {
      svg.body += "<image transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + f(cx) +
                  "\" height=\"" + f(cy) + "\" preserveAspectRatio=\"none\" href=\"" + *url +
                  "\"/>";
    } else {
      svg.body += "<rect transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + f(cx) +
                  "\" height=\"" + f(cy) + "\" fill=\"#eef1f5\" stroke=\"#9aa3b2\"/>";
    }
    // Its outline, over the picture's edge.
    if (const Node* ln = sp_pr ? sp_pr->child("a:ln") : nullptr) {
      Paint paint = line_of(ln, std::nullopt, *svg.theme, false);
      // The group's scale will multiply the width again when the SVG is drawn.
      if (svg.line_scale > 0 && std::isfinite(svg.line_scale)) paint.width /= svg.line_scale;
      if (paint.stroke) shape_path(svg, rect_path(cx, cy), paint, transform);
    }
    return;
  }
  const Node* style = node.child("wps:style");
  std::optional<Colour> fill;
  Fill decided;
  if (sp_pr) decided = fill_of(sp_pr->kids, *svg.theme);
  if (decided.kind == Fill::Kind::colour) {
    fill = decided.colour;
  } else if (decided.kind == Fill::Kind::unspecified && style) {
    const Node* ref = style->child("a:fillRef");
    if (ref && ref->num("idx").value_or(0) > 0) fill = colour_in(ref->kids, *svg.theme);
  }
  std::optional<Colour> reference;
  const Node* ln_ref = style ? style->child("a:lnRef") : nullptr;
  if (ln_ref && ln_ref->num("idx").value_or(0) > 0) reference = colour_in(ln_ref->kids, *svg.theme);
  // The theme's line the reference names, drawn in the reference's colour,
  // under the shape's own line.
  Paint paint = line_of(nullptr, reference, *svg.theme, ln_ref != nullptr);
  const double ln_idx = ln_ref ? ln_ref->num("idx").value_or(0) : 0;
  // The reference counts from 1: idx 1 names line_styles[0]. The range is tested before the
  // conversion, so 0 and values past the list leave the paint as it is.
  if (ln_idx >= 1 && ln_idx <= static_cast<double>(svg.theme->line_styles.size()))
    apply_line(paint, svg.theme->line_styles[static_cast<std::size_t>(ln_idx) - 1], *svg.theme,
               reference);
  if (const Node* ln = sp_pr ? sp_pr->child("a:ln") : nullptr) apply_line(paint, *ln, *svg.theme);
  paint.fill = fill;
  // Comes after both lines have been applied, because either of them may set the width anew.
  if (svg.line_scale > 0 && std::isfinite(svg.line_scale)) paint.width /= svg.line_scale;
  if (fill && sp_pr) {
    // A gradient drawn as one: the first fill element decided the colour.
    for (const Node* el : sp_pr->els()) {
      const std::string& n = el->name;
      // Stops at the first fill element, the one fill_of used, so an a:gradFill that follows an
      // a:solidFill is not drawn.
      if (n != "a:noFill" && n != "a:grpFill" && n != "a:solidFill" && n != "a:gradFill" &&
          n != "a:pattFill" && n != "a:blipFill") {
        continue;
      }
      if (n == "a:gradFill")
        paint.fill_url = gradient(svg, *el, cx / kEmuPerPx, cy / kEmuPerPx).value_or("");
      break;
    }
  }
  std::optional<Geometry> geometry;
  if (sp_pr) {
    if (const Node* cust = sp_pr->child("a:custGeom")) {
      geometry = custom(*cust, cx, cy);
    } else if (const Node* prst = sp_pr->child("a:prstGeom")) {
      geometry = preset(prst->get("prst").value_or(std::string()), adjust_of(*prst), cx, cy);
    }
  }
  // Covers shapes with no geometry element as well as those for which custom() or preset() gives
  // nothing.
  if (!geometry) geometry = Geometry{rect_path(cx, cy), true};
  // Open figures such as lines are stroked only, even when the style names a fill.
  if (!geometry->closed) paint.fill.reset();
  if (paint.fill && !paint.fill_url.empty()) {
    // A gradient is drawn in pixels: printed in EMU its matrix rounds away.
    paint.width /= kEmuPerPx;
    shape_path(svg, scaled_path(geometry->path, 1 / kEmuPerPx), paint,
               transform + " scale(" + f(kEmuPerPx) + ")");
  } else {
    shape_path(svg, geometry->path, paint, transform);
  }
  if (const Node* txbx = node.child("wps:txbx")) {
    if (txbx->child("w:txbxContent")) box_text(svg, node, cx, cy, transform);
  }
}

// Draws a group as a g element that maps its children's coordinate frame onto its box. Children
// are given no box and use their own a:xfrm, which is expressed in that frame.
void group(Svg& svg, const Node& node, const std::optional<Box>& box, unsigned depth) {
  if (depth > kMaxGroupDepth || svg.items > kMaxItems - 1) return;
  const Node* gp = node.child("wpg:grpSpPr");
  if (!gp) gp = node.child("a:grpSpPr");
  const Xfrm t = xfrm_of(gp ? gp->child("a:xfrm") : nullptr);
  const Box b = box ? *box : Box{t.x, t.y, t.cx, t.cy};
  Xfrm::Frame frame;
  if (t.child) {
    frame = *t.child;
  } else {
    // Without a child frame of its own the group uses its size as the frame, so children keep
    // their scale unless a box enlarges the group.
    frame = {0, 0, t.cx > 0 ? t.cx : b.w, t.cy > 0 ? t.cy : b.h};
  }
  // A frame without extent would divide by zero; the children then keep their scale.
  const double sx = frame.cx > 0 ? b.w / frame.cx : 1;
  const double sy = frame.cy > 0 ? b.h / frame.cy : 1;
  // The innermost step moves the frame's origin to zero, then the scale fits it to the box. With a
  // frame 1000 wide starting at 100 and a box 2000 wide, a child at x 600 lands at 1000.
  svg.body += "<g transform=\"" + place(t.flip_h, t.flip_v, b.x, b.y, b.w, b.h, t.rotation) +
              " scale(" + trimmed_six(sx) + " " + trimmed_six(sy) + ") translate(" + f(-frame.x) +
              " " + f(-frame.y) + ")\">";
  // Word's lines and text keep their own size inside a group whatever its
  // child frame: what the frame scales, they are divided by.
  const double outer = svg.line_scale;
  // One factor has to stand for both directions, so the geometric mean is taken: scales of 4 and 1
  // give 2. Nested groups multiply their factors.
  const double k = std::sqrt(std::fabs(sx * sy));
  if (std::isfinite(k) && k > 0) svg.line_scale *= k;
  for (const Node* el : node.els()) {
    if (el->name == "wps:wsp" || el->name == "pic:pic") {
      item(svg, *el, std::nullopt);
    } else if (el->name == "wpg:wgp" || el->name == "wpg:grpSp") {
      group(svg, *el, std::nullopt, depth + 1);
    }
  }
  // Restored so that siblings drawn after this group do not inherit its scale.
  svg.line_scale = outer;
  svg.body += "</g>";
}

// Lays out a shape's text by estimated widths and writes it over the shape with the shape's own
// transform. Paragraphs are broken into lines first, because their total height is needed to place
// the block.
void box_text(Svg& svg, const Node& shape, double cx, double cy, std::string_view transform) {
  const Node* txbx = shape.child("wps:txbx");
  const Node* content = txbx ? txbx->child("w:txbxContent") : nullptr;
  if (!content) return;
  // In a group, the shape's units are its child frame's: the text is laid
  // out in EMU and set back into them.
  const double units = svg.line_scale > 0 && std::isfinite(svg.line_scale) ? svg.line_scale : 1;
  cx *= units;
  cy *= units;
  const Node* body_pr = shape.child("wps:bodyPr");
  // A missing, negative or huge inset falls back to the default: 91440 is a tenth of an inch and
  // 45720 half of that.
  auto inset = [&](const char* name, double fallback) {
    if (!body_pr) return fallback;
    const std::optional<double> v = body_pr->num(name);
    return v && *v >= 0 && *v < 1'000'000'000 ? *v : fallback;
  };
  const double l_ins = inset("lIns", 91440);
  const double t_ins = inset("tIns", 45720);
  const double r_ins = inset("rIns", 91440);
  const double b_ins = inset("bIns", 45720);
  // Insets wider than the shape would leave a negative width. With a width of 1, each word simply
  // gets its own line.
  const double avail = std::max(cx - l_ins - r_ins, 1.0);

  std::vector<Line> lines;
  std::size_t total = 0;
  auto over = [&] { return total > kMaxBoxChars || lines.size() >= kMaxBoxLines; };
  for (const Node* p : content->els()) {
    if (over()) break;
    if (p->name != "w:p") continue;
    const Node* ppr = p->child("w:pPr");
    std::string anchor = "start";
    if (const Node* jc = ppr ? ppr->child("w:jc") : nullptr) {
      const std::string val = jc->get("w:val").value_or(std::string());
      if (val == "center") anchor = "middle";
      if (val == "right" || val == "end") anchor = "end";
    }
    const std::string para_style = style_id(ppr, "w:pStyle");
    // The height of an empty line comes from the look of the paragraph mark, at 1.2 times the font
    // size: 11 points gives 167640 EMU.
    const double para_height =
        look_of(ppr ? ppr->child("w:rPr") : nullptr, svg.theme, para_style).size * 1.2;
    Line line{{}, anchor, para_height, 0};
    std::vector<const Node*> runs;
    runs_in(*p, runs, 0);
    for (const Node* run : runs) {
      const Look look = look_of(run->child("w:rPr"), svg.theme, para_style);
      for (const Node* el : run->els()) {
        std::string text;
        if (el->name == "w:t") {
          text = own_text(*el);
        } else if (el->name == "w:tab") {
          text = "    ";
        } else if (el->name == "w:noBreakHyphen") {
          text = "-";
        } else if (el->name == "w:br" || el->name == "w:cr") {
          lines.push_back(std::move(line));
          // The line was moved from, so it is built anew before more text is added. A break always
          // starts a line, even when the one it ends is empty.
          line = Line{{}, anchor, para_height, 0};
          continue;
        } else {
          continue;
        }
        const std::string clean = cleaned(text);
        std::size_t start = 0;
        while (start < clean.size()) {
          std::size_t stop = clean.find(' ', start);
          // Each word keeps the space after it, so "a b" is split into "a " and "b", and joining
          // the words restores the text exactly.
          stop = stop == std::string::npos ? clean.size() : stop + 1;
          const std::string_view word = std::string_view(clean).substr(start, stop - start);
          start = stop;
          const std::size_t n = chars_of(word);
          // Counted before the limit is tested, so the word that passes the limit also makes
          // over() stop the paragraph loop.
          total += n;
          if (total > kMaxBoxChars || lines.size() >= kMaxBoxLines) continue;
          // A character is taken to be half its font size wide, 69850 EMU at 11 points, since no
          // font metrics are used.
          const double width = static_cast<double>(n) * look.size * 0.5;
          // A word never wraps on an empty line, so one too long for the box overflows instead of
          // looping. Blank words stay at the end of the line, which keeps a wrapped line from
          // starting with a space.
          if (line.width > 0 && line.width + width > avail && !blank(word)) {
            lines.push_back(std::move(line));
            line = Line{{}, anchor, para_height, 0};
          }
          line.height = std::max(line.height, look.size * 1.2);
          if (!line.pieces.empty() && line.pieces.back().look == look) {
            line.pieces.back().text += word;
          } else {
            line.pieces.push_back(Piece{std::string(word), look});
          }
          line.width += width;
        }
      }
    }
    // Runs for empty paragraphs too, which is what preserves their vertical space.
    lines.push_back(std::move(line));
  }
  // Explicit breaks and paragraph ends add lines without testing the limit, so the excess is cut
  // here.
  if (lines.size() > kMaxBoxLines) lines.resize(kMaxBoxLines);
  if (std::none_of(lines.begin(), lines.end(), shows_something)) return;
  double height = 0;
  for (const Line& line : lines) height += line.height;
  const std::string anchor = body_pr ? body_pr->get("anchor").value_or(std::string()) : "";
  // Text is at the top unless the anchor says otherwise. With "ctr" or "b", text taller than the
  // space gives a smaller, possibly negative, top and runs out above the box.
  double top = t_ins;
  if (anchor == "ctr") top = t_ins + (cy - t_ins - b_ins - height) / 2;
  if (anchor == "b") top = cy - b_ins - height;
  // Inside this element one unit is a point. Dividing by units turns EMU back into the child
  // frame's units, which the enclosing groups then enlarge.
  svg.body += "<g transform=\"" + std::string(transform) + " scale(" + f(12700 / units) + ")\">";
  for (const Line& line : lines) {
    // Dividing by 1.2 recovers the line's largest font size, so the baseline lies one font size
    // below the top of the line.
    const double baseline = top + line.height / 1.2;
    top += line.height;
    if (!shows_something(line)) continue;
    double x = l_ins;
    // The x position is the point that text-anchor refers to: the middle or the right end of the
    // space between the insets.
    if (line.anchor == "middle") x = l_ins + avail / 2;
    if (line.anchor == "end") x = l_ins + avail;
    svg.body += "<text x=\"" + f(x / kEmuPerPt) + "\" y=\"" + f(baseline / kEmuPerPt) +
                "\" text-anchor=\"" + line.anchor + "\" xml:space=\"preserve\">";
    for (const Piece& piece : line.pieces) {
      svg.body += "<tspan font-family=\"" + docx_model::xml_escape(family_of(piece.look.font)) +
                  "\" font-size=\"" + f(piece.look.size / kEmuPerPt) + "\" fill=\"" +
                  piece.look.colour + "\"" + (piece.look.bold ? " font-weight=\"bold\"" : "") +
                  (piece.look.italic ? " font-style=\"italic\"" : "") + ">" +
                  docx_model::xml_escape(piece.text) + "</tspan>";
    }
    svg.body += "</text>";
  }
  svg.body += "</g>";
}

// How far, in pixels, an outline reaches beyond its shape. A stroke straddles the edge, so this is
// half the widest line: 25400 EMU gives 1.33. Only lines within wps:wsp count, one without a width
// is taken as 12700, and the result is at most 20.
double line_overhang(const Node& root) {
  double widest = 0;
  const auto line = [&](const Node& n) {
    if (n.name == "a:ln") {
      if (!n.child("a:noFill")) widest = std::max(widest, n.num("w").value_or(12700));
    } else if (n.name == "a:lnRef" && n.num("idx").value_or(0) > 0) {
      widest = std::max(widest, 12700.0);
    }
  };
  root.visit([&](const Node& n) {
    if (n.name == "wps:wsp") n.visit(line);
  });
  return std::clamp(widest / 2 / kEmuPerPx, 0.0, 20.0);
}

// The extra room in pixels needed on each side when the drawing is turned or seen through a
// camera. It is half the growth of the bounding box, and 0 in a direction where the box shrinks.
Overhang turned_overhang(const Node& root, double width_px, double height_px) {
  if (!std::isfinite(width_px) || !std::isfinite(height_px) || width_px <= 0 || height_px <= 0)
    return {};
  // A picture seen through a camera reaches as far as its view does.
  if (root.name == "w:drawing") {
    const Node* data = root.find("a:graphicData");
    const Node* pic = data ? data->child("pic:pic") : nullptr;
    if (const std::optional<Camera> cam = camera_of(pic ? pic->child("pic:spPr") : nullptr)) {
      const double w = std::abs(cam->xx) * width_px + std::abs(cam->yx) * height_px;
      const double h = std::abs(cam->xy) * width_px + std::abs(cam->yy) * height_px;
      // A 100 by 100 picture in an isometric view is about 70.7 wide and 122.5 high, so x gets 0
      // and y about 11.2.
      return {std::max(0.0, (w - width_px) / 2), std::max(0.0, (h - height_px) / 2)};
    }
  }
  double degrees = 0;
  if (root.name == "w:pict") {
    degrees = vml_top_rotation(root.els());
  } else if (const Node* data = root.find("a:graphicData")) {
    if (const Node* xfrm = data->find("a:xfrm")) degrees = xfrm_of(xfrm).rotation;
  }
  if (!std::isfinite(degrees) || !std::isfinite(width_px) || !std::isfinite(height_px) ||
      width_px <= 0 || height_px <= 0)
    return {};
  // The bounding box repeats every half turn, so the angle is reduced to within 180 degrees. A 200
  // by 100 box turned by 90 becomes 100 by 200 and needs 0 at the sides and 50 above and below.
  const double turn = std::fmod(degrees, 180.0) * std::numbers::pi / 180;
  const double c = std::abs(std::cos(turn));
  const double s = std::abs(std::sin(turn));
  const double w = width_px * c + height_px * s;
  const double h = width_px * s + height_px * c;
  return {std::max(0.0, (w - width_px) / 2), std::max(0.0, (h - height_px) / 2)};
}

std::string preview(const Node& root, float width_px, float height_px, const Theme& theme,
                    const Media& media, Overhang over, double inside) {
  auto settle = [](float v) {
    // Zero, negative, infinite, NaN and subnormal sizes become one pixel, so the divisions by px_w
    // and px_h below are well defined.
    const double d = std::isnormal(v) && v > 0 ? static_cast<double>(v) : 1.0;
    return std::min(d, 20000.0);
  };
  const double px_w = settle(width_px);
  const double px_h = settle(height_px);
  Svg svg;
  svg.theme = &theme;
  svg.media = &media;
  double cx = px_w * kEmuPerPx;
  double cy = px_h * kEmuPerPx;
  if (root.name == "w:drawing") {
    if (const Node* extent = root.find("wp:extent")) {
      // The drawing's own extent sets the coordinate space, and the requested pixel size only
      // stands in for a missing or non-positive value.
      cx = positive(extent->num("cx")).value_or(px_w * kEmuPerPx);
      cy = positive(extent->num("cy")).value_or(px_h * kEmuPerPx);
    }
    if (const Node* data = root.find("a:graphicData")) {
      // The top-level shape fills this box from the origin, so the offset in its own a:xfrm plays
      // no part.
      const Box whole{0, 0, cx, cy};
      for (const Node* el : data->els()) {
        if (el->name == "wps:wsp" || el->name == "pic:pic") {
          item(svg, *el, whole);
        } else if (el->name == "wpg:wgp") {
          group(svg, *el, whole, 0);
        } else if (el->name == "wpc:wpc") {
          canvas(svg, *el, cx, cy);
        }
      }
    }
  } else if (root.name == "w:pict") {
    const std::vector<const Node*> kids = root.els();
    const auto [w, h] = vml_top_size(kids);
    cx = w;
    cy = h;
    for (const Node* el : kids) {
      // A v:shapetype only defines a template that shapes refer to, so it is not drawn itself.
      if (el->name.starts_with("v:") && el->name != "v:shapetype") {
        vml_item(svg, *el, Box{0, 0, cx, cy}, false, 0);
      }
    }
  }
  // If no item was counted, a dashed frame marks the drawing's place. non-scaling-stroke keeps its
  // line and dashes in pixels, as otherwise one EMU would be too thin to see.
  if (svg.items == 0) {
    svg.body += "<rect x=\"0\" y=\"0\" width=\"" + f(cx) + "\" height=\"" + f(cy) +
                "\" fill=\"none\" stroke=\"#9aa3b2\" stroke-dasharray=\"4 3\" "
                "vector-effect=\"non-scaling-stroke\"/>";
  }
  const double ox = std::isfinite(over.x) ? std::clamp(over.x, 0.0, 20000.0) : 0;
  const double oy = std::isfinite(over.y) ? std::clamp(over.y, 0.0, 20000.0) : 0;
  // Drawn `inside` pixels smaller on each side within the same size.
  const double in = std::isfinite(inside) ? std::clamp(inside, 0.0, std::min(px_w, px_h) / 4) : 0;
  // Converts the margins from pixels to drawing units. With cx 952500 over 100 pixels, an overhang
  // of 2 is 19050 units: the image becomes 104 pixels wide and the viewBox runs from -19050 over
  // 990600. The inset enlarges only the viewBox, which shrinks the drawing within an unchanged
  // size.
  const double ux = (ox + in) * std::max(cx, 1.0) / px_w;
  const double uy = (oy + in) * std::max(cy, 1.0) / px_h;
  // preserveAspectRatio="none" lets the two directions scale separately when the pixel size and
  // the extent differ in proportion. The floor of 1 keeps the viewBox from being empty, which
  // would stop the drawing from showing.
  std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + f(px_w + 2 * ox) +
                     "\" height=\"" + f(px_h + 2 * oy) + "\" viewBox=\"" + f(-ux) + " " + f(-uy) +
                     " " + f(std::max(cx, 1.0) + 2 * ux) + " " + f(std::max(cy, 1.0) + 2 * uy) +
                     "\" preserveAspectRatio=\"none\" overflow=\"visible\">";
  if (!svg.defs.empty()) text += "<defs>" + svg.defs + "</defs>";
  text += svg.body;
  text += "</svg>";
  std::string url = "data:image/svg+xml;base64,";
  orvel_base::base64::encode_into(url, text);
  return url;
}

}  // namespace orvel_docx::docx_shape
