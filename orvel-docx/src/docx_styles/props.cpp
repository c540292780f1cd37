/*
 * Collects the children of a w:rPr into a Props set and lays one set over another. Props::read
 * tries the on/off table first, then the properties with values of their own, and passes the rest
 * to the kept-property reader. For most properties an unusable value leaves the field alone, so an
 * earlier tag's value or, after Props::over, a lower layer's shows through. The remaining
 * functions are small value readers, shared through the header or local to this code.
 */
#include "docx_styles/props.h"

#include <array>
#include <charconv>
#include <utility>

#include "docx_common/attributes.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_styles {

namespace {

using docx_import::attr;
using docx_model::font_hint_ok;
using docx_model::font_name_ok;

// Changes ASCII letters only, so the result does not depend on the locale.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A decimal number written in full ("21", "10.5"); nothing otherwise.
std::optional<double> decimal(std::string_view text) {
  // from_chars takes no leading plus, so one is removed here: "+21" reads as 21, while "++21" and
  // "21pt" give nothing.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.starts_with('+')) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A value counts as soon as it is set, so an upper false or empty string hides the lower value.
// This is how a run turns off the bold of its style.
template <class T>
void layer(std::optional<T>& out, const std::optional<T>& upper_value,
           const std::optional<T>& lower_value) {
  out = upper_value ? upper_value : lower_value;
}

}  // namespace

// The longest family name font_name_ok lets through, in bytes.
constexpr std::size_t kMostFontName = 100;

std::size_t long_font_names(const orvel_xml::Event& element) {
  if (element.name != "w:rFonts") return 0;
  std::size_t n = 0;
  for (const orvel_xml::Attribute& a : element.attributes) {
    if (a.name != "w:ascii" && a.name != "w:hAnsi" && a.name != "w:cs" && a.name != "w:eastAsia")
      continue;
    // The length is in bytes, so a name in a non-Latin script reaches the limit with fewer
    // characters. Theme font attributes are not counted.
    if (docx_import::attr_value(a).size() > kMostFontName) ++n;
  }
  return n;
}

std::string highlight_hex(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kColours = {{
      {"black", "000000"},
      {"blue", "0000FF"},
      {"cyan", "00FFFF"},
      {"green", "00FF00"},
      {"magenta", "FF00FF"},
      {"red", "FF0000"},
      {"yellow", "FFFF00"},
      {"white", "FFFFFF"},
      {"darkBlue", "000080"},
      {"darkCyan", "008080"},
      {"darkGreen", "008000"},
      {"darkMagenta", "800080"},
      {"darkRed", "800000"},
      {"darkYellow", "808000"},
      {"darkGray", "808080"},
      {"lightGray", "C0C0C0"},
  }};
  // The match is case-sensitive: "Red" is not found and ends as FFFF00. "none" would end there
  // too, so callers have to deal with it first, as Props::read does.
  for (const auto& [colour, hex] : kColours)
    if (colour == name) return std::string(hex);
  return "FFFF00";
}

// The comparison is exact, so "Off" or an empty value counts as on.
bool on_off(const std::optional<std::string>& value) {
  return !value || (*value != "0" && *value != "off" && *value != "false");
}

bool Props::read(const orvel_xml::Event& element) {
  const std::string_view name = element.name;
  const std::optional<std::string> val = attr(element, "w:val");
  // Maps each on/off element to its field, so one loop serves them all. A flag added here also
  // needs its line in over(), or it is lost when sets are combined.
  static constexpr std::array<std::pair<std::string_view, std::optional<bool> Props::*>, 8> kFlags =
      {{{"w:b", &Props::bold},
        {"w:i", &Props::italic},
        {"w:strike", &Props::strike},
        {"w:noProof", &Props::no_proof},
        {"w:vanish", &Props::hidden},
        {"w:rtl", &Props::rtl},
        {"w:caps", &Props::caps},
        {"w:smallCaps", &Props::small_caps}}};
  for (const auto& [flag, field] : kFlags) {
    if (name == flag) {
      this->*field = on_off(val);
      return true;
    }
  }
  if (name == "w:u") {
    // Any value but "none" underlines, a missing one included; the kind of line is not recorded.
    underline = val != "none";
  } else if (name == "w:sz") {
    // Half-points are halved, so "21" gives 10.5 points. An unreadable size leaves the field
    // untouched.
    if (val)
      if (auto half_points = decimal(*val)) size_pt = static_cast<float>(*half_points * 0.5);
  } else if (name == "w:szCs") {
    if (val)
      if (auto half_points = decimal(*val)) size_cs_pt = static_cast<float>(*half_points * 0.5);
    // Kept too, so a complex-script size of the run's own is written back.
    return docx_keep::read(element, docx_keep::kRunGroup, kept);
  } else if (name == "w:color") {
    // "AUTO" is stored as a value of its own, so an automatic colour overrides a coloured style
    // beneath it instead of letting it through.
    if (val == "auto") {
      color = "AUTO";
    } else if (val && val->size() == 6) {
      color = upper(*val);
    }
  } else if (name == "w:shd") {
    // Shading and highlighting share one field, so whichever tag comes later in the w:rPr wins. A
    // fill of "auto" fails the length test and changes nothing.
    if (auto fill = attr(element, "w:fill"); fill && fill->size() == 6) highlight = upper(*fill);
  } else if (name == "w:highlight") {
    // "none" stores an empty string, not an unset field, so that it cancels a highlight from a
    // lower layer.
    highlight = !val ? "FFFF00" : *val == "none" ? "" : highlight_hex(*val);
  } else if (name == "w:rFonts") {
    // A value that is no font name (over 100 bytes, or holding a control
    // character) is passed over for the next: it would be carried into the
    // style of every run that has it.
    const auto family = [&](const char* name) {
      auto v = attr(element, name);
      return v && font_name_ok(*v) ? v : std::nullopt;
    };
    // Literal names are tried before theme names, so w:hAnsi beats w:asciiTheme when both are
    // present. The "@" prefix marks a theme name: w:asciiTheme="minorHAnsi" is stored as
    // "@minorHAnsi".
    if (auto ascii = family("w:ascii")) {
      font = std::move(*ascii);
    } else if (auto hansi = family("w:hAnsi")) {
      font = std::move(*hansi);
    } else if (auto theme = family("w:asciiTheme")) {
      font = "@" + *theme;
    } else if (auto hansi_theme = family("w:hAnsiTheme")) {
      font = "@" + *hansi_theme;
    }
    // The complex-script and East Asian families and the hint each stand
    // alone: a missing attribute leaves them to the layers below.
    if (auto cs = attr(element, "w:cs"); cs && font_name_ok(*cs)) font_cs = std::move(*cs);
    if (auto east_asia = attr(element, "w:eastAsia"); east_asia && font_name_ok(*east_asia))
      font_east_asia = std::move(*east_asia);
    if (auto hint = attr(element, "w:hint"); hint && font_hint_ok(*hint))
      font_hint = std::move(*hint);
  } else if (name == "w:lang") {
    // An attribute that is missing or not a tag leaves that language to the
    // layers below.
    const auto take = [&](std::optional<std::string>& out, const std::optional<std::string>& v) {
      if (v && docx_model::lang_tag_ok(*v)) {
        out = *v;
      } else {
        // The reset also clears a language that an earlier w:lang put into this same set, unlike
        // the fonts above, which keep theirs.
        out.reset();
      }
    };
    take(lang, val);
    take(lang_east_asia, attr(element, "w:eastAsia"));
    take(lang_bidi, attr(element, "w:bidi"));
  } else if (name == "w:vertAlign") {
    // Stored unchecked, and a missing w:val unsets it.
    vert_align = val;
  } else {
    // Only here and for w:szCs does the result depend on the kept-property reader; the other
    // branches fall through to true.
    return docx_keep::read(element, docx_keep::kRunGroup, kept);
  }
  return true;
}

// The result starts with every field unset, so each new field needs a line here to survive
// layering. To resolve a style chain, the more specific set is the one the call is made on.
Props Props::over(const Props& lower) const {
  Props out;
  // Copied rather than merged: the lower set's entries do not appear in the result, and a caller
  // that needs them has to take them from that set.
  out.kept = kept;
  layer(out.vert_align, vert_align, lower.vert_align);
  layer(out.color, color, lower.color);
  layer(out.highlight, highlight, lower.highlight);
  layer(out.font, font, lower.font);
  layer(out.font_cs, font_cs, lower.font_cs);
  layer(out.font_east_asia, font_east_asia, lower.font_east_asia);
  layer(out.font_hint, font_hint, lower.font_hint);
  layer(out.lang, lang, lower.lang);
  layer(out.lang_east_asia, lang_east_asia, lower.lang_east_asia);
  layer(out.lang_bidi, lang_bidi, lower.lang_bidi);
  layer(out.size_pt, size_pt, lower.size_pt);
  layer(out.size_cs_pt, size_cs_pt, lower.size_cs_pt);
  layer(out.bold, bold, lower.bold);
  layer(out.italic, italic, lower.italic);
  layer(out.underline, underline, lower.underline);
  layer(out.strike, strike, lower.strike);
  layer(out.no_proof, no_proof, lower.no_proof);
  layer(out.hidden, hidden, lower.hidden);
  layer(out.rtl, rtl, lower.rtl);
  layer(out.caps, caps, lower.caps);
  layer(out.small_caps, small_caps, lower.small_caps);
  return out;
}

}  // namespace orvel_docx::docx_styles
