/*
 * Resolves DrawingML and VML colours to red, green, blue and alpha fractions between 0 and 1, and
 * supplies the theme values they refer to. `Theme::read` lays a document's palette over the
 * standard one; `colour_in` takes the first child element that base_colour can resolve and applies
 * its modifiers, some at once and the luminance and saturation ones afterwards through HSL.
 * `vml_colour` reads the older attribute strings and needs no theme. A result of nothing means no
 * usable colour, which differs from black.
 */
#include "docx_shape/colour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "orvel_base/text.h"

namespace orvel_docx::docx_shape {

namespace {

using orvel_base::hex_digit;

// Splits 0xRRGGBB: 0xFFA500 gives 1, 165 / 255 = 0.647 and 0.
Rgb rgb_of(unsigned value) {
  return {static_cast<double>((value >> 16) & 0xFF) / 255.0,
          static_cast<double>((value >> 8) & 0xFF) / 255.0,
          static_cast<double>(value & 0xFF) / 255.0};
}

// The comparison is exact and the keys are lower case, so callers lower the name first.
std::optional<Rgb> named(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, unsigned>, 16> kNamed{{
      {"black", 0x000000},
      {"white", 0xFFFFFF},
      {"red", 0xFF0000},
      {"green", 0x008000},
      {"blue", 0x0000FF},
      {"yellow", 0xFFFF00},
      {"gray", 0x808080},
      {"grey", 0x808080},
      {"silver", 0xC0C0C0},
      {"navy", 0x000080},
      {"orange", 0xFFA500},
      {"purple", 0x800080},
      {"lime", 0x00FF00},
      {"teal", 0x008080},
      {"maroon", 0x800000},
      {"olive", 0x808000},
  }};
  for (const auto& [key, value] : kNamed) {
    if (key == name) return rgb_of(value);
  }
  return std::nullopt;
}

Colour opaque(Rgb c) { return {c.r, c.g, c.b, 1}; }

// The colour one element stands for before its modifiers.
std::optional<Rgb> base_colour(const Node& el, const Theme& theme,
                               const std::optional<Colour>& placeholder) {
  if (el.name == "a:srgbClr") {
    const std::optional<std::string> val = el.get("val");
    return val ? hex(*val) : std::nullopt;
  }
  if (el.name == "a:sysClr") {
    // A lastClr that is present decides alone: if it is malformed the result is nothing, without
    // falling back to val.
    if (const std::optional<std::string> last = el.get("lastClr")) return hex(*last);
    return el.get("val") == "window" ? Rgb{1, 1, 1} : Rgb{0, 0, 0};
  }
  if (el.name == "a:prstClr") {
    std::string_view name;
    // `val` has to outlive `name`, which only views it. The prefixes are stripped after lowering,
    // so "dkBlue" and "ltBlue" both resolve to plain blue.
    const std::string val = orvel_base::ascii_lower(el.get("val").value_or(std::string()));
    name = val;
    while (name.starts_with("dk")) name.remove_prefix(2);
    while (name.starts_with("lt")) name.remove_prefix(2);
    if (name.empty()) return std::nullopt;
    return named(name);
  }
  if (el.name == "a:scrgbClr") {
    // 100000 stands for 1, so 50000 gives 0.5. Values outside the range pass here and are clamped
    // at the end of `colour_in`.
    return Rgb{el.num("r").value_or(0) / 100000.0, el.num("g").value_or(0) / 100000.0,
               el.num("b").value_or(0) / 100000.0};
  }
  if (el.name == "a:schemeClr") {
    const std::optional<std::string> val = el.get("val");
    if (!val) return std::nullopt;
    if (*val == "phClr") {
      // Only red, green and blue are taken over; alpha starts again at 1 in `colour_in`.
      if (placeholder) return Rgb{placeholder->r, placeholder->g, placeholder->b};
      return Rgb{0, 0, 0};
    }
    std::string_view key = *val;
    // The palette is keyed by dk and lt names, so the text and background aliases are translated
    // first. Others, such as "accent1", are looked up as they are.
    if (key == "tx1") key = "dk1";
    if (key == "bg1") key = "lt1";
    if (key == "tx2") key = "dk2";
    if (key == "bg2") key = "lt2";
    const auto found = theme.colours.find(std::string(key));
    if (found == theme.colours.end()) return std::nullopt;
    return found->second;
  }
  return std::nullopt;
}

double hue_part(double p, double q, double t) {
  // One turn is enough, because the caller passes a hue from 0 to 1 shifted by at most a third.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

// The luminance and saturation modifiers, in order, through HSL.
void through_hsl(Colour& c, const std::vector<std::pair<std::string_view, double>>& mods) {
  // Example: blue (0, 0, 1) has l 0.5, s 1 and h 4/6. With lumMod 0.4 and lumOff 0.6, l becomes
  // 0.8, q 1 and p 0.6, which gives (0.6, 0.6, 1).
  const double hi = std::max({c.r, c.g, c.b});
  const double lo = std::min({c.r, c.g, c.b});
  double l = (hi + lo) / 2;
  const double d = hi - lo;
  double h = 0;
  double s = 0;
  // A grey has no hue, and for black or white the saturation would divide by zero; h and s stay 0.
  if (std::abs(d) >= 0.000000001) {
    s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
    if (hi == c.r) {
      h = ((c.g - c.b) / d + (c.g < c.b ? 6 : 0)) / 6;
    } else if (hi == c.g) {
      h = ((c.b - c.r) / d + 2) / 6;
    } else {
      h = ((c.r - c.g) / d + 4) / 6;
    }
  }
  // Document order matters: from l = 0.5, lumMod 0.75 then lumOff 0.25 gives 0.625, the reverse
  // 0.5625.
  for (const auto& [name, v] : mods) {
    if (name == "a:lumMod") l *= v;
    if (name == "a:lumOff") l += v;
    if (name == "a:satMod") s *= v;
  }
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  if (s <= 0) {
    c.r = c.g = c.b = l;
    return;
  }
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  c.r = hue_part(p, q, h + 1.0 / 3);
  c.g = hue_part(p, q, h);
  c.b = hue_part(p, q, h - 1.0 / 3);
}

// `clamp` lets NaN through, hence the test for finite values first; infinity becomes 0 as well,
// not 1.
double settled(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

}  // namespace

Theme Theme::standard() {
  Theme theme;
  static constexpr std::array<std::pair<std::string_view, unsigned>, 12> kPalette{{
      {"dk1", 0x000000},
      {"lt1", 0xFFFFFF},
      {"dk2", 0x44546A},
      {"lt2", 0xE7E6E6},
      {"accent1", 0x4472C4},
      {"accent2", 0xED7D31},
      {"accent3", 0xA5A5A5},
      {"accent4", 0xFFC000},
      {"accent5", 0x5B9BD5},
      {"accent6", 0x70AD47},
      {"hlink", 0x0563C1},
      {"folHlink", 0x954F72},
  }};
  // Every name is filled in, so lookups of these twelve succeed even when a document's theme
  // defines only some.
  for (const auto& [name, value] : kPalette) theme.colours[std::string(name)] = rgb_of(value);
  return theme;
}

// Stricter than `hex`: no "#", no surrounding space and no three-digit form.
bool is_hex6(std::string_view text) {
  return text.size() == 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return hex_digit(c) >= 0; });
}

TextStyle Theme::text_style(std::string_view para, std::string_view chr) const {
  TextStyle out;
  auto found = paragraph_styles.find(std::string(para));
  // An unknown paragraph style falls back to the entry stored under the empty name, and without
  // that to a default TextStyle.
  if (found == paragraph_styles.end()) found = paragraph_styles.find(std::string());
  if (found != paragraph_styles.end()) out = found->second;
  if (chr.empty()) return out;
  const auto c = character_styles.find(std::string(chr));
  if (c == character_styles.end()) return out;
  // An empty colour or font, or a size of 0, leaves the paragraph's value: 11 pt text with a
  // character style that sets only a colour stays 11 pt.
  if (!c->second.colour.empty()) out.colour = c->second.colour;
  if (c->second.size_pt > 0) out.size_pt = c->second.size_pt;
  if (!c->second.font.empty()) out.font = c->second.font;
  if (c->second.bold) out.bold = c->second.bold;
  if (c->second.italic) out.italic = c->second.italic;
  return out;
}

Theme Theme::read(std::optional<std::string_view> text) {
  Theme theme = standard();
  if (!text) return theme;
  const std::optional<Node> root = parse(*text);
  if (!root) return theme;
  // Line styles are read before the colour scheme is looked for, so a theme without one still
  // supplies them. Entries after the eighth are ignored.
  if (const Node* lines = root->find("a:lnStyleLst")) {
    for (const Node* ln : lines->els()) {
      if (ln->name == "a:ln" && theme.line_styles.size() < 8) theme.line_styles.push_back(*ln);
    }
  }
  const Node* scheme = root->find("a:clrScheme");
  if (!scheme) return theme;
  for (const Node* entry : scheme->els()) {
    std::string_view key = entry->name;
    while (key.starts_with("a:")) key.remove_prefix(2);
    for (const Node* el : entry->els()) {
      std::optional<Rgb> found;
      if (el->name == "a:srgbClr") {
        if (const auto val = el->get("val")) found = hex(*val);
      } else if (el->name == "a:sysClr") {
        if (const auto last = el->get("lastClr")) found = hex(*last);
      }
      // The first child that yields a colour replaces the standard one. If none does, for example
      // a system colour without lastClr, the standard value remains.
      if (found) {
        theme.colours[std::string(key)] = *found;
        break;
      }
    }
  }
  return theme;
}

std::optional<Rgb> hex(std::string_view text) {
  text = orvel_base::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::string six(text);
  // "#F80" becomes "FF8800". The braces copy the characters before the assignment, so reading
  // `six` while replacing it is well defined.
  if (six.size() == 3) six = {six[0], six[0], six[1], six[1], six[2], six[2]};
  if (six.size() != 6) return std::nullopt;
  unsigned value = 0;
  for (char c : six) {
    const int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return rgb_of(value);
}

std::optional<Colour> colour_in(const std::vector<Kid>& kids, const Theme& theme,
                                std::optional<Colour> placeholder) {
  for (const Kid& kid : kids) {
    const Node* el = kid.element();
    if (!el) continue;
    const std::optional<Rgb> base = base_colour(*el, theme, placeholder);
    // An element that is no known colour, or cannot be resolved, is passed over and the next one
    // tried.
    if (!base) continue;
    Colour c = opaque(*base);
    // Luminance and saturation changes wait until tint and shade are done, wherever they stand
    // among the modifiers. The names are views into the nodes, which outlive this list.
    std::vector<std::pair<std::string_view, double>> later;
    for (const Node* mod : el->els()) {
      // A missing val counts as 1, which leaves the colour unchanged for tint, shade, lumMod and
      // satMod.
      const double v = mod->num("val").value_or(100000.0) / 100000.0;
      if (mod->name == "a:tint") {
        // Mixes with white: tint 0.4 on black gives 0.6 in each channel. Shade mixes with black
        // instead.
        c.r = c.r * v + (1 - v);
        c.g = c.g * v + (1 - v);
        c.b = c.b * v + (1 - v);
      } else if (mod->name == "a:shade") {
        c.r *= v;
        c.g *= v;
        c.b *= v;
      } else if (mod->name == "a:alpha") {
        c.alpha = std::clamp(v, 0.0, 1.0);
      } else if (mod->name == "a:lumMod" || mod->name == "a:lumOff" || mod->name == "a:satMod") {
        later.emplace_back(mod->name, v);
      }
    }
    if (!later.empty()) through_hsl(c, later);
    c.r = settled(c.r);
    c.g = settled(c.g);
    c.b = settled(c.b);
    return c;
  }
  return std::nullopt;
}

std::optional<Colour> vml_colour(std::string_view text) {
  text = orvel_base::trim(text);
  std::size_t end = 0;
  // Word may add a theme index after the colour, as in "#4472c4 [3204]"; only the part before the
  // first white space is used.
  while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n' &&
         text[end] != '\r' && text[end] != '\f') {
    ++end;
  }
  const std::string token = orvel_base::ascii_lower(text.substr(0, end));
  // Empty text means opaque black, while an unknown name further down gives nothing.
  if (token.empty()) return Colour{0, 0, 0, 1};
  if (token.front() == '#') {
    const std::optional<Rgb> rgb = hex(token);
    if (!rgb) return std::nullopt;
    return opaque(*rgb);
  }
  // The system names "window" and "windowtext" are not in `named`, so they are matched here.
  if (token == "white" || token == "window") return Colour{1, 1, 1, 1};
  if (token == "black" || token == "windowtext") return Colour{0, 0, 0, 1};
  if (const std::optional<Rgb> rgb = named(token)) return opaque(*rgb);
  return std::nullopt;
}

}  // namespace orvel_docx::docx_shape
