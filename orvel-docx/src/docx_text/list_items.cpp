/*
 * Counts Word's list numbers and measures list items. `Numbering::next` keeps one row of counters
 * per abstract definition, so instances of one definition go on from each other; it has to see the
 * numbered paragraphs in document order, once each, because a call that finds its list moves a
 * counter. It then fills the level's text through `format_number`. The functions after it work out
 * an item's spacing, hang and tab stops, and whether its number text or outline level is kept.
 */
#include "docx_text/list_items.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "docx_model/chars.h"
#include "docx_text/paragraph_block.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();

// Counters saturate rather than wrap at the 64-bit limits.
std::int64_t less_one(std::int64_t v) { return v == kLeast ? v : v - 1; }
std::int64_t plus_one(std::int64_t v) { return v == kMost ? v : v + 1; }

std::uint64_t shown(std::int64_t counter) {
  return counter < 0 ? 0 : static_cast<std::uint64_t>(counter);
}

// Length of the Roman form: one "m" per thousand, then at most 12 letters.
std::uint64_t roman_length(std::uint64_t v) {
  // Letters a decimal digit takes in Roman form, the same for ones, tens and hundreds: 1994 gives
  // 1 + 2 + 2 + 2 = 7, the length of "mcmxciv".
  constexpr std::uint8_t kBelowThousand[] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
  return v / 1000 + kBelowThousand[v / 100 % 10] + kBelowThousand[v / 10 % 10] +
         kBelowThousand[v % 10];
}

// Greedy, so the pairs must stay in falling order. One "m" is written per thousand, so a caller
// checks `roman_length` first or a huge value builds a huge string.
std::string roman(std::uint64_t v, bool upper) {
  static constexpr std::pair<std::uint64_t, std::string_view> kPairs[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  for (const auto& [n, letters] : kPairs) {
    while (v >= n) {
      out += letters;
      v -= n;
    }
  }
  if (upper) std::transform(out.begin(), out.end(), out.begin(), [](char c) { return c - 32; });
  return out;
}

bool has_placeholder(std::string_view text, char digit) {
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == digit) return true;
  }
  return false;
}

void replace_placeholder(std::string& text, char digit, std::string_view with) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == digit) {
      out += with;
      ++i;
    } else {
      out += text[i];
    }
  }
  text = std::move(out);
}

}  // namespace

float round_tenth(float value) { return std::round(value * 10) / 10; }

std::optional<float> usable_hang(float h) {
  // NaN fails every comparison, hence the finite test. Values from 17 to 19 give nothing, while 0
  // is a real answer.
  if (!std::isfinite(h) || h < 0 || h > 200 || std::fabs(h - 18) <= 1) return std::nullopt;
  // Half a point or less is no hang: the later lines start where the
  // first line's marker does.
  if (h <= 0.5F) return 0.0F;
  return round_tenth(h);
}

std::string_view legal_format(std::string_view format) {
  return format == "decimalZero" ? format : "decimal";
}

std::string format_number(std::uint64_t value, std::string_view format) {
  if (format == "none" || format == "bullet") return {};
  const bool lower_roman = format == "lowerRoman", upper_roman = format == "upperRoman";
  const bool lower_letter = format == "lowerLetter", upper_letter = format == "upperLetter";
  if (lower_roman || upper_roman) {
    if (value == 0) return {};
    if (roman_length(value) <= kLongestNumberForm) return roman(value, upper_roman);
  } else if (lower_letter || upper_letter) {
    if (value == 0) return {};
    // Letters repeat rather than combine: 26 is "z", 27 gives 26 / 26 + 1 = 2 letters at offset 0,
    // so "aa". Up to 1664 the form fits in 64 letters; 1665 is written in decimal.
    const std::uint64_t count = (value - 1) / 26 + 1;
    if (count <= kLongestNumberForm)
      return std::string(count, static_cast<char>((upper_letter ? 'A' : 'a') + (value - 1) % 26));
  } else if (format == "decimalZero") {
    std::string digits = std::to_string(value);
    return digits.size() < 2 ? "0" + digits : digits;
  }
  return std::to_string(value);
}

std::optional<Numbered> Numbering::next(std::string_view num_id, std::uint32_t index) {
  const std::uint32_t at = std::min(index, kLevels - 1);
  const auto instance = nums.find(num_id);
  if (instance == nums.end()) return std::nullopt;
  const auto found = abstracts.find(instance->second.abstract_id);
  if (found == abstracts.end()) return std::nullopt;
  const Levels& table = found->second;
  const auto& overrides = instance->second.overrides;
  // The start value of each level, and its definition when it has one.
  std::array<std::int64_t, kLevels> start{};
  std::array<const Level*, kLevels> defined{};
  const Levels& own = instance->second.levels;
  for (std::uint32_t i = 0; i < kLevels; ++i) {
    const auto o = own.find(i);
    const auto l = table.find(i);
    defined[i] = o != own.end() ? &o->second : l == table.end() ? nullptr : &l->second;
    start[i] = defined[i] ? defined[i]->start : 1;
  }
  for (const auto& [i, value] : overrides) {
    if (i < kLevels) start[i] = value;
  }

  auto counter_entry = counters.find(instance->second.abstract_id);
  if (counter_entry == counters.end()) {
    std::array<std::int64_t, kLevels> fresh{};
    // One below the start, so that the first increment lands on the start.
    for (std::uint32_t i = 0; i < kLevels; ++i) fresh[i] = less_one(start[i]);
    counter_entry = counters.emplace(instance->second.abstract_id, fresh).first;
  }
  auto& counter = counter_entry->second;
  // An instance's start overrides move the shared counters once, at its first paragraph. If an
  // earlier instance reached 3 and this one overrides level 0 with 1, the counter drops to 0 and
  // then shows 1; without `applied_overrides` each later paragraph would show 1 again.
  if (!overrides.empty() && !applied_overrides.contains(num_id)) {
    applied_overrides.emplace(num_id);
    for (const auto& [i, value] : overrides) {
      if (i < kLevels) counter[i] = less_one(value);
    }
  }
  // A shallower level that has not counted yet is taken to be at its start: a list that opens at
  // level index 1 with "%1.%2" and starts of 1 shows "1.1", not "0.1".
  for (std::uint32_t j = 0; j < at; ++j) {
    if (counter[j] == less_one(start[j])) counter[j] = start[j];
  }
  counter[at] = plus_one(counter[at]);
  if (index < kLevels - 1) {
    for (std::uint32_t i = at + 1; i < kLevels; ++i) {
      // A restart value of 0 keeps the level counting for good; 1 lets level index 0 restart it
      // but not level index 1. Without a value, any shallower level restarts it.
      const bool keep = defined[i] && defined[i]->restart && at >= *defined[i]->restart;
      if (!keep) counter[i] = less_one(start[i]);
    }
  }

  static const Level kNone = [] {
    Level none;
    none.num_fmt.clear();
    return none;
  }();
  const Level& level = defined[at] ? *defined[at] : kNone;
  auto number_of = [&](char n) {
    // `of` runs from 0 to 8, so the level tables need at least nine entries. A placeholder takes
    // the format of the level it names, but the legal setting of the paragraph's own level.
    const std::uint32_t of = static_cast<std::uint32_t>(n - '1');
    std::string_view fmt = defined[of] ? std::string_view(defined[of]->num_fmt) : "decimal";
    if (level.is_lgl) fmt = legal_format(fmt);
    return format_number(shown(counter[of]), fmt);
  };
  std::string text;
  const std::string& written = level.lvl_text;
  if (written.find("%%") == std::string::npos) {
    // Numbers never hold "%", so without "%%" no replacement can make a
    // new placeholder and one pass gives what replacing %9 down to %1 does.
    text.reserve(written.size() + 8);
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == '%' && i + 1 < written.size() && written[i + 1] >= '1' &&
          written[i + 1] <= '9') {
        text += number_of(written[++i]);
      } else {
        text += written[i];
      }
    }
  } else {
    // Here a replacement can complete a new placeholder, so the order from 9 down to 1 counts.
    // With level 1 at 3 and level 2 at 1, "%%21" becomes "%11" and then "31"; a single pass would
    // stop at "%11".
    text = written;
    for (char n = '9'; n >= '1'; --n) {
      if (has_placeholder(text, n)) replace_placeholder(text, n, number_of(n));
    }
  }
  if (level.num_fmt == "none" || level.num_fmt == "bullet") {
    // The counter has moved and its value is still returned; only the text is empty.
    text.clear();
  } else {
    text = std::string(orvel_base::trim_white_space(text));
  }
  return Numbered{std::move(text), level.num_fmt, counter[at]};
}

ItemSpacing item_spacing(const docx_styles::ParaProps& own, const docx_styles::ParaProps& effective,
                         const std::vector<docx_model::Run>& runs, const BodyLook& body,
                         std::uint32_t level, std::optional<float> level_left_twips,
                         const std::optional<docx_styles::Line>& body_line) {
  ItemSpacing out;
  std::string_view font = body.font;
  for (const auto& run : runs) {
    if (!run.font.empty()) {
      font = run.font;
      break;
    }
  }
  // With contextual spacing, space inherited from a style is dropped and only the paragraph's own
  // counts. Automatic space is left out too.
  const bool contextual = effective.contextual.value_or(false);
  if (!effective.before_auto.value_or(false) && !(contextual && !own.before_pt)) {
    const float v = effective.before_pt.value_or(0);
    if (std::fabs(v) > 0.05F) out.before_pt = v;
  }
  if (!effective.after_auto.value_or(false) && !(contextual && !own.after_pt)) {
    const float v = effective.after_pt.value_or(0);
    // Only a space that differs from 3 pt is recorded, so a missing one, taken as 0, is written as
    // 0.
    if (std::fabs(v - 3) > 0.05F) out.after_pt = v;
  }
  if (effective.line && !(body_line && *body_line == *effective.line))
    out.line_height = line_height_text(*effective.line, font);
  if (effective.line && effective.line->kind == docx_styles::Line::Kind::AtLeast) {
    if (auto text = at_least_raised(runs, body, effective.line->value))
      out.line_height = std::move(*text);
  }
  const std::optional<float> left = own.left_twips ? own.left_twips : level_left_twips;
  if (left) {
    // Twips, 20 to a point, against 720 per level: at level index 1 a left indent of 1800 is 360
    // past 1440 and gives 18 pt. Differences up to 10 twips are dropped.
    const float d = *left - static_cast<float>(std::min(level, kLevels - 1) * 720 + 720);
    if (std::fabs(d) > 10) out.indent_pt = round_tenth(d / 20);
  }
  // Its own hanging indent, a hang of nothing (w:hanging="0" or
  // w:firstLine="0") among them.
  if (own.first_line_pt && *own.first_line_pt <= 0) {
    // A hanging indent is held as a negative first-line indent, so -36 gives a hang of 36 pt. A
    // positive one leaves the hang empty.
    out.hang_pt = usable_hang(-*own.first_line_pt);
  }
  return out;
}

std::optional<float> level_hang(const Numbering& numbering, std::string_view num_id,
                                std::uint32_t level) {
  const Level* found = numbering.find_level(num_id, level);
  if (!found || !found->hanging_pt) return std::nullopt;
  return usable_hang(*found->hanging_pt);
}

std::vector<docx_model::TabStop> item_tabs(const docx_styles::ParaProps& own,
                                           const docx_styles::Styles& styles,
                                           std::string_view para_style_id, const Level* level) {
  docx_styles::ParaProps merged = styles.para_props(para_style_id);
  if (level) merged = level->para_props.over(merged);
  merged = own.over(merged);
  return visible_tabs(merged.tabs);
}

bool is_bullet_level(const Level* level) { return level && level->num_fmt == "bullet"; }

std::optional<Numbered> keeps_number_text(std::optional<Numbered> number, std::string_view style,
                                          bool has_text, bool in_table,
                                          std::uint32_t text_box_depth, bool bullet) {
  if (!number || style == "Body" || style == "Caption" || number->text.empty()) return std::nullopt;
  // An empty "Heading2" paragraph in a table cell loses its number, while one with text in the
  // same cell keeps it.
  if (!has_text &&
      (!(style.starts_with("Heading") && style.size() >= 7) || in_table || text_box_depth > 0))
    return std::nullopt;
  if (bullet) return std::nullopt;
  return number;
}

std::optional<std::uint32_t> outline_kept(std::optional<std::uint32_t> outline,
                                          const std::optional<std::string>& list_instance,
                                          std::string_view style, bool in_table,
                                          std::uint32_t text_box_depth) {
  // Outline level 9 is Word's body text, so only 0 to 8 mark a heading.
  if (!outline || *outline >= 9 || list_instance || style.starts_with("Heading") || in_table ||
      text_box_depth > 0)
    return std::nullopt;
  return outline;
}

}  // namespace orvel_docx::docx_import
