/*
 * Builds a paragraph's property set from the tags of a w:pPr and lays such sets over one another.
 * Tags go to ParaProps::read one by one; it matches the name, converts the attributes to the units
 * the fields hold and reports whether the tag was taken. What a missing or malformed attribute
 * does differs by property: some unset the field, others leave what an earlier tag wrote. The
 * in_border flag carries over between calls, so w:pBdr has to be read before its sides.
 * ParaProps::over then combines two sets through a test of which fields are set.
 */
#include "docx_styles/para_props.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "docx_common/attributes.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"
#include "docx_styles/props.h"
#include "docx_styles/rules.h"

namespace orvel_docx::docx_styles {

namespace {

using docx_import::attr;

constexpr std::size_t kMostTabs = 128;
constexpr std::int32_t kFarthestTab = 31680;  // twips: 22 inches

// Reads a whole string as one finite number. from_chars takes no leading plus, so one is removed
// first; it does accept "inf" and "nan", which the isfinite test turns away. Text left over after
// the number, as in "12pt", makes the value unreadable.
std::optional<float> decimal(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  if (t.starts_with('+')) t.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return static_cast<float>(v);
}

// One side of w:ind: the first attribute present is read; an unparsable
// value unsets the side; neither present leaves it as it was.
void indent(const orvel_xml::Event& tag, std::string_view first, std::string_view second,
            std::optional<float>& side) {
  // Presence decides, not readability: with w:left="abc" and w:start="720" the side ends up unset,
  // not 720.
  auto value = attr(tag, first);
  if (!value) value = attr(tag, second);
  if (value) side = decimal(value);
}

// Unlike an indent, an unreadable spacing value leaves the field as it was. Twips become points by
// dividing by 20, so w:before="240" gives 12.
void spacing(const orvel_xml::Event& tag, ParaProps& p) {
  const auto before_auto = attr(tag, "w:beforeAutospacing");
  const auto before = attr(tag, "w:before");
  const auto after_auto = attr(tag, "w:afterAutospacing");
  const auto after = attr(tag, "w:after");
  const auto before_flag = autospacing(before_auto, before);
  const auto after_flag = autospacing(after_auto, after);
  if (before_flag) p.before_auto = before_flag;
  if (after_flag) p.after_auto = after_flag;
  // Automatic spacing on: the value written beside it is not used.
  if (!(before_auto && before_flag == true)) {
    if (const auto v = decimal(before)) p.before_pt = *v / 20;
  }
  if (!(after_auto && after_flag == true)) {
    if (const auto v = decimal(after)) p.after_pt = *v / 20;
  }
  // Without a readable w:line the rule alone changes nothing. The same number means different
  // things by rule: w:line="360" is 18 points under "exact" or "atLeast", but 1.5 times single
  // spacing under any other rule or none.
  if (const auto v = decimal(attr(tag, "w:line"))) {
    const auto rule = attr(tag, "w:lineRule");
    if (rule == "exact" || rule == "atLeast") {
      p.line = Line{rule == "exact" ? Line::Kind::Points : Line::Kind::AtLeast, *v / 20};
    } else {
      p.line = Line{Line::Kind::Multiple, *v / 240};
    }
  }
}

// Whole twips only: "12.5" stops at the point and is refused, as is a number too large for 32
// bits. The limits themselves, -31680 and 31680, are accepted.
std::optional<std::int32_t> tab_position(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t = *text;
  if (t.starts_with('+')) t.remove_prefix(1);
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  if (v < -kFarthestTab || v > kFarthestTab) return std::nullopt;
  return v;
}

}  // namespace

std::string border_entry(const orvel_xml::Event& tag, bool pictures) {
  const auto val = attr(tag, "w:val").value_or("nil");
  if (val == "nil" || val == "none") return "nil";
  std::string style = val;
  // The style is tried inside an entry with fixed size, space and colour, so that only the style
  // name can decide the answer.
  const bool line = docx_model::para_border_ok(style + ":4:0:auto");
  // Letters and digits alone keep a colon out of the name, which would otherwise read as a field
  // separator in the joined entry.
  const bool picture =
      pictures && !style.empty() && style.size() <= 40 &&
      std::all_of(style.begin(), style.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      });
  if (!line && !picture) style = "single";
  // Unreadable text falls back, while a readable number out of range is pulled to the nearest
  // limit: w:sz="abc" gives 4, w:sz="200" gives 96. The reset to the fallback is needed because
  // from_chars has already stored 12 when it stops inside "12x".
  const auto number = [&](std::string_view name, long fallback, long lo, long hi) {
    const auto text = attr(tag, name);
    long v = fallback;
    if (text) {
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
      if (ec != std::errc() || end != text->data() + text->size()) v = fallback;
    }
    return std::clamp(v, lo, hi);
  };
  const auto colour = attr(tag, "w:color").value_or("auto");
  // A tag with only w:val="single" comes out as "single:4:0:auto".
  return style + ":" + std::to_string(number("w:sz", 4, line ? 2 : 1, 96)) + ":" +
         std::to_string(number("w:space", 0, 0, 31)) + ":" +
         (docx_model::hex_colour_ok(colour) ? docx_model::hex_colour_upper(colour) : "auto");
}

namespace {

// The colour a w:shd fills with: its pattern colour when the pattern is
// solid, else its fill; empty for none.
std::string shade_of(const orvel_xml::Event& tag) {
  const auto val = attr(tag, "w:val").value_or("clear");
  if (val == "nil") return "";
  if (val == "solid") {
    const auto colour = attr(tag, "w:color").value_or("auto");
    // A solid pattern whose colour is automatic or unusable still fills, in black; an unusable
    // w:fill below means no fill at all.
    return docx_model::hex_colour_ok(colour) ? docx_model::hex_colour_upper(colour) : "000000";
  }
  const auto fill = attr(tag, "w:fill").value_or("auto");
  return docx_model::hex_colour_ok(fill) ? docx_model::hex_colour_upper(fill) : "";
}

}  // namespace

// Alignment names are first reduced to one spelling each, a missing w:val counting as left. A tab
// with an unreadable position or an unlisted kind is dropped whole, while an unlisted leader only
// loses the leader. "clear" is handed on as a kind of its own.
void ParaProps::add_tab(const orvel_xml::Event& tag) {
  const auto val = attr(tag, "w:val");
  std::string kind = !val || *val == "num" || *val == "start" ? "left"
                     : *val == "end"                          ? "right"
                                                              : *val;
  const auto pos = tab_position(attr(tag, "w:pos"));
  if (!pos) return;
  if (kind != "left" && kind != "center" && kind != "right" && kind != "decimal" && kind != "bar" &&
      kind != "clear") {
    return;
  }
  if (tabs.size() >= kMostTabs) return;
  const auto leader = attr(tag, "w:leader");
  const bool kept_leader =
      leader && (*leader == "dot" || *leader == "hyphen" || *leader == "underscore" ||
                 *leader == "heavy" || *leader == "middleDot");
  // The namespace has to be spelled out: inside this member the plain name add_tab would find the
  // member itself.
  docx_styles::add_tab(
      tabs, docx_model::TabStop{*pos, std::move(kind), kept_leader ? *leader : std::string()});
}

// Matches the name from top to bottom and returns at the first hit. True means the tag is dealt
// with even if its value was unusable.
bool ParaProps::read(const orvel_xml::Event& tag) {
  const std::string_view name = tag.name;
  const auto flag = [&](std::optional<bool>& field) {
    field = on_off(attr(tag, "w:val"));
    return true;
  };
  if (name == "w:jc") {
    const auto val = attr(tag, "w:val");
    // Left and unknown values store an empty string instead of unsetting the field, so a
    // left-aligned paragraph still overrides a centred style in over().
    align = val == "end" || val == "right"         ? "right"
            : val == "both" || val == "distribute" ? "justify"
            : val == "center"                      ? "center"
                                                   : "";
    return true;
  }
  if (name == "w:ind") {
    indent(tag, "w:left", "w:start", left_twips);
    indent(tag, "w:right", "w:end", right_twips);
    // A readable w:hanging wins over w:firstLine and is stored negated: "360" becomes -18 points.
    // If neither reads, the earlier value stays.
    if (const auto hanging = decimal(attr(tag, "w:hanging"))) {
      first_line_pt = -*hanging / 20;
    } else if (const auto first = decimal(attr(tag, "w:firstLine"))) {
      first_line_pt = *first / 20;
    }
    return true;
  }
  if (name == "w:spacing") {
    spacing(tag, *this);
    return true;
  }
  if (name == "w:tab") {
    add_tab(tag);
    return true;
  }
  if (name == "w:numId") {
    num_id = attr(tag, "w:val");
    return true;
  }
  if (name == "w:ilvl") {
    const auto val = attr(tag, "w:val");
    const auto n = val ? small_number(*val) : std::nullopt;
    // A list level beyond 8 is held to 8, whereas an outline level beyond 8 is unset below.
    level = n ? std::optional<std::uint32_t>(std::min<std::uint32_t>(*n, 8)) : std::nullopt;
    return true;
  }
  if (name == "w:outlineLvl") {
    const auto val = attr(tag, "w:val");
    const auto n = val ? small_number(*val) : std::nullopt;
    outline = n && *n < 9 ? n : std::nullopt;
    return true;
  }
  if (name == "w:pBdr") {
    // Nothing in read() switches this off again, so later tags named like a side are also taken as
    // borders until over() makes a new set.
    in_border = true;
    return true;
  }
  if (in_border) {
    static constexpr std::array<std::string_view, 7> kSides = {
        "w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end", "w:between"};
    // Parallel to kSides: w:left and w:start share slot 1, w:right and w:end slot 3, so the later
    // of two such tags replaces the earlier. Both arrays must change together.
    static constexpr std::array<std::size_t, 7> kSlot = {0, 1, 1, 2, 3, 3, 4};
    for (std::size_t i = 0; i < kSides.size(); ++i) {
      if (name != kSides[i]) continue;
      borders[kSlot[i]] = border_entry(tag, false);
      // Indexes 0 and 3 are w:top and w:bottom, the two sides that also have an on/off field;
      // "nil" sets it to false rather than leaving it unset.
      if (i == 0 || i == 3) (i == 0 ? border_top : border_bottom) = *borders[kSlot[i]] != "nil";
      return true;
    }
    // Taken without being stored, since borders has no slot for it; returning true keeps it from
    // reaching the kept-property reader.
    if (name == "w:bar") return true;
  }
  if (name == "w:shd") {
    shade = shade_of(tag);
    return true;
  }
  if (name == "w:keepNext") return flag(keep_next);
  if (name == "w:keepLines") return flag(keep_lines);
  if (name == "w:suppressLineNumbers") return flag(no_line_numbers);
  if (name == "w:bidi") return flag(bidi);
  if (name == "w:widowControl") return flag(widow_control);
  if (name == "w:pageBreakBefore") return flag(page_break_before);
  if (name == "w:contextualSpacing") return flag(contextual);
  // Everything not matched above is offered to the kept-property reader, whose answer becomes the
  // result.
  return docx_keep::read(tag, docx_keep::kParagraphGroup, kept);
}

ParaProps ParaProps::over(const ParaProps& base) const {
  ParaProps out;
  // Tests whether a value is set, not what it is: false, 0 or an empty string in the upper set
  // still beats the base.
  const auto pick = [](const auto& top, const auto& lower) { return top ? top : lower; };
  out.kept = kept;
  out.tabs = over_tabs(tabs, base.tabs);
  out.align = pick(align, base.align);
  out.num_id = pick(num_id, base.num_id);
  out.left_twips = pick(left_twips, base.left_twips);
  out.right_twips = pick(right_twips, base.right_twips);
  out.first_line_pt = pick(first_line_pt, base.first_line_pt);
  out.outline = pick(outline, base.outline);
  out.level = pick(level, base.level);
  out.before_pt = pick(before_pt, base.before_pt);
  out.after_pt = pick(after_pt, base.after_pt);
  out.line = pick(line, base.line);
  out.in_border = false;
  // Sides combine one at a time, so an upper set with only a top border keeps the base's other
  // sides, and an upper "nil" removes the base's line.
  for (std::size_t i = 0; i < borders.size(); ++i)
    out.borders[i] = pick(borders[i], base.borders[i]);
  out.shade = pick(shade, base.shade);
  // The result starts out unset, so a new on/off field has to be added to this list or it vanishes
  // whenever two sets are combined.
  for (auto field : {&ParaProps::keep_next, &ParaProps::keep_lines, &ParaProps::no_line_numbers,
                     &ParaProps::bidi, &ParaProps::widow_control, &ParaProps::page_break_before,
                     &ParaProps::before_auto, &ParaProps::after_auto, &ParaProps::contextual,
                     &ParaProps::border_top, &ParaProps::border_bottom}) {
    out.*field = pick(this->*field, base.*field);
  }
  return out;
}

}  // namespace orvel_docx::docx_styles
