/*
 * Reads a document's list definitions into a `Numbering` and answers questions about them level by
 * level. `Numbering::read` walks the XML once: `read_element` enters an element or fills the open
 * level, `read_end` stores the level and leaves the element, and `ReadState` carries the position
 * between them. Links through numbering styles are resolved after the walk, when the definitions
 * have been read. The query methods look levels up through `find_level`, which puts a level
 * redefined by an instance before the definition's, and several leave out values that match a
 * default.
 */
#include "docx_text/numbering.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "docx_common/attributes.h"
#include "docx_keep/properties.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_package/limits.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_styles/props.h"
#include "orvel_base/base64.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Kind;

template <class N>
std::optional<N> whole_number(std::string_view text) {
  N value{};
  // from_chars alone would take a minus sign for signed types, so a first digit is required.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A float rounded to the nearest whole number, halves away from zero,
// saturating at the 32-bit limits; 0 for a value that is not a number.
std::int32_t round_i32(float value) {
  if (std::isnan(value)) return 0;
  // Compared as a double, which holds both 32-bit limits exactly; a float cannot hold the upper
  // one. Casting a value beyond them would be undefined.
  const double r = std::round(static_cast<double>(value));
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::string value_of(const orvel_xml::Event& e, std::string_view name) {
  return attr(e, name).value_or("");
}

// What the reader holds while it walks the part.
struct ReadState {
  // These ids are set while the reader is inside the matching element and cleared at its end; the
  // tests below read an empty id as being outside.
  std::string abstract_id;
  std::string instance_id;
  std::string picture_id;
  // The level being filled and its index, from the start of w:lvl to its end, for a definition's
  // level and an instance's alike.
  std::optional<std::pair<std::uint32_t, Level>> open;
  bool in_run_props = false;
  std::optional<std::uint32_t> override_level;
  // Definitions that take their levels from a numbering style (by its name,
  // w:numStyleLink), and the definition each such style names (w:styleLink).
  std::map<std::string, std::string> style_linked, style_definition;
};

void read_level_child(const orvel_xml::Event& e, Level& level, ReadState& s) {
  const std::string_view name = e.name;
  if (name == "w:start") {
    level.start = attr_i64(value_of(e, "w:val")).value_or(1);
  } else if (name == "w:numFmt") {
    level.num_fmt = value_of(e, "w:val");
  } else if (name == "w:lvlText") {
    level.lvl_text = value_of(e, "w:val");
  } else if (name == "w:lvlJc") {
    const std::string v = value_of(e, "w:val");
    level.lvl_jc = v == "left" || v == "center" || v == "right" ? v : "";
  } else if (name == "w:suff") {
    const std::string v = value_of(e, "w:val");
    level.suff = v == "nothing" || v == "space" || v == "tab" ? v : "";
  } else if (name == "w:lvlRestart") {
    const auto r = attr_u32(value_of(e, "w:val"));
    // 0 is a real value (the level never restarts), so a missing or too large one must become
    // nothing, not 0.
    level.restart = r && *r < 10 ? r : std::nullopt;
  } else if (name == "w:isLgl") {
    level.is_lgl = docx_styles::on_off(attr(e, "w:val"));
  } else if (name == "w:ind") {
    const auto hanging = attr(e, "w:hanging");
    const auto hanging_twips = hanging ? attr_f32(*hanging) : std::nullopt;
    level.hanging_pt = hanging_twips ? std::optional<float>(*hanging_twips / 20) : std::nullopt;
    auto left = attr(e, "w:left");
    // w:start is the direction-neutral name of the same indent; w:left wins when both are there.
    if (!left) left = attr(e, "w:start");
    level.left_twips = left ? attr_f32(*left) : std::nullopt;
  } else if (name == "w:tab") {
    level.para_props.add_tab(e);
  } else if (name == "w:rPr") {
    s.in_run_props = true;
  } else if (name == "w:rFonts" && s.in_run_props) {
    auto font = attr(e, "w:ascii");
    if (!font) font = attr(e, "w:hAnsi");
    level.bullet_font = font.value_or("");
  } else if (name == "w:vanish") {
    level.vanish = docx_styles::on_off(attr(e, "w:val"));
  } else if (name == "w:lvlPicBulletId") {
    level.pic_bullet_id = value_of(e, "w:val");
  } else if (s.in_run_props && name != "w:sz") {
    // A run's Latin size is kept only beside its complex-script one.
    docx_keep::read(e, docx_keep::kRunGroup, level.kept);
  }
}

// The order of the tests matters: elements of definitions, instances and pictures are taken first,
// and only the rest goes to the open level, if there is one.
void read_element(const orvel_xml::Event& e, Numbering& n, ReadState& s) {
  const std::string_view name = e.name;
  if (name == "w:abstractNum") {
    s.abstract_id = value_of(e, "w:abstractNumId");
  } else if (name == "w:lvl") {
    // A level inside an instance's override redefines that level for the
    // instance; its index is the override's.
    const bool in_override = !s.instance_id.empty() && s.override_level;
    // A level outside any definition, or in an instance but not in an override, is skipped, so it
    // is never stored.
    if (!in_override && (s.abstract_id.empty() || !s.instance_id.empty())) return;
    const std::uint32_t index =
        in_override ? *s.override_level : attr_u32(value_of(e, "w:ilvl")).value_or(0);
    // Begins with the defaults: a level redefined by an instance takes nothing over from the
    // definition's level.
    s.open.emplace(index, Level{});
    s.in_run_props = false;
  } else if (name == "w:num") {
    s.instance_id = value_of(e, "w:numId");
    s.abstract_id.clear();
  } else if (name == "w:abstractNumId") {
    // Creates the instance without overrides, replacing an earlier one with the same id. It has to
    // come before the instance's overrides, as the format orders them, because they are stored in
    // this entry.
    if (!s.instance_id.empty())
      n.nums.insert_or_assign(s.instance_id, Numbering::Instance{value_of(e, "w:val"), {}, {}});
  } else if (name == "w:lvlOverride") {
    if (!s.instance_id.empty()) s.override_level = attr_u32(value_of(e, "w:ilvl"));
  } else if (name == "w:startOverride") {
    if (!s.override_level) return;
    const auto value = attr_i64(value_of(e, "w:val"));
    const auto found = n.nums.find(s.instance_id);
    if (value && found != n.nums.end()) found->second.overrides[*s.override_level] = *value;
  } else if ((name == "w:numStyleLink" || name == "w:styleLink") && !s.abstract_id.empty() &&
             s.instance_id.empty()) {
    const std::string style = value_of(e, "w:val");
    if (!style.empty()) {
      // A definition's last link counts, but the first definition to name a style keeps it.
      if (name == "w:numStyleLink")
        s.style_linked.insert_or_assign(s.abstract_id, style);
      else
        s.style_definition.try_emplace(style, s.abstract_id);
    }
  } else if (name == "w:numPicBullet") {
    s.picture_id = value_of(e, "w:numPicBulletId");
  } else if (name == "v:imagedata") {
    const auto rid = attr(e, "r:id");
    if (!s.picture_id.empty() && rid) n.pictures.try_emplace(s.picture_id, *rid);
  } else if (s.open) {
    read_level_child(e, s.open->second, s);
  }
}

void read_end(std::string_view name, Numbering& n, ReadState& s) {
  if (name == "w:lvl") {
    if (s.open && !s.instance_id.empty()) {
      const auto instance = n.nums.find(s.instance_id);
      if (instance != n.nums.end() && s.open->first < kLevels)
        instance->second.levels.insert_or_assign(s.open->first, std::move(s.open->second));
    } else if (s.open) {
      // A definition gets its entry with its first level, so one without levels stays unknown to
      // the lookups.
      n.abstracts[s.abstract_id].insert_or_assign(s.open->first, std::move(s.open->second));
    }
    s.open.reset();
  } else if (name == "w:rPr") {
    s.in_run_props = false;
  } else if (name == "w:num") {
    s.instance_id.clear();
  } else if (name == "w:abstractNum") {
    s.abstract_id.clear();
  } else if (name == "w:lvlOverride") {
    s.override_level.reset();
  } else if (name == "w:numPicBullet") {
    s.picture_id.clear();
  }
}

// The character a bullet level shows by default at its position.
char32_t default_bullet(std::uint32_t index) {
  constexpr char32_t kDefaults[] = {U'\u2022', U'\u25E6', U'\u25AA'};
  return kDefaults[index % 3];
}

// Gives one string per level. Trailing empty strings are cut while inner ones stay, so that a
// position is still the level's index: "", "x", "" becomes "", "x".
template <class Text>
std::vector<std::string> per_level(const Numbering& n, std::string_view num_id, Text text) {
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < kLevels; ++i) {
    const Level* level = n.find_level(num_id, i);
    out.push_back(level ? text(*level, i) : std::string());
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

std::optional<std::uint32_t> attr_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  return whole_number<std::uint32_t>(text);
}

std::optional<std::int64_t> attr_i64(std::string_view text) {
  bool negative = false;
  if (text.starts_with('+') || text.starts_with('-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!negative) return whole_number<std::int64_t>(text);
  // Read with the sign so that the most negative value is in range.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  // One step back to the minus sign just removed, which is still in the caller's text. The digits
  // of -9223372036854775808 alone would be out of range.
  const char* begin = text.data() - 1;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<float> attr_f32(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // from_chars takes a minus sign itself, so "+-5" would otherwise be read as -5.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  float value = 0;
  const char* end = text.data() + text.size();
  // This also accepts "inf" and "nan", which is why `round_i32` and `usable_hang` have to deal
  // with them.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

Numbering Numbering::read(std::string_view text) {
  Numbering n;
  orvel_xml::Options options;
  options.namespaces = false;  // names are matched with their usual prefixes
  orvel_xml::Reader reader(text, options);
  ReadState s;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Broken XML ends the walk quietly; what was read up to there is kept.
    if (e.kind == Kind::eof || e.kind == Kind::error) break;
    if (e.is_element()) {
      read_element(e, n, s);
    } else if (e.kind == Kind::end) {
      read_end(e.name, n, s);
    }
  }
  // A list whose definition only names a numbering style (as Pages and
  // Word's list styles write them) counts with the definition that style
  // holds, in its levels.
  for (auto& [id, instance] : n.nums) {
    // An instance on definition 2, which links to a style that definition 7 holds, moves to 7 and
    // from then on shares the counters of that definition's other instances. Only one link is
    // followed.
    const auto linked = s.style_linked.find(instance.abstract_id);
    if (linked == s.style_linked.end()) continue;
    const auto target = s.style_definition.find(linked->second);
    if (target != s.style_definition.end() && n.abstracts.contains(target->second))
      instance.abstract_id = target->second;
  }
  return n;
}

const Level* Numbering::find_level(std::string_view num_id, std::uint32_t index) const {
  const auto instance = nums.find(num_id);
  if (instance == nums.end()) return nullptr;
  const auto levels = abstracts.find(instance->second.abstract_id);
  // An instance whose definition is unknown has no levels at all, not even those it redefines.
  if (levels == abstracts.end()) return nullptr;
  const auto own = instance->second.levels.find(index);
  if (own != instance->second.levels.end()) return &own->second;
  const auto level = levels->second.find(index);
  return level == levels->second.end() ? nullptr : &level->second;
}

std::optional<Level> Numbering::level(std::string_view num_id, std::uint32_t index) const {
  const Level* found = find_level(num_id, index);
  if (!found) return std::nullopt;
  return *found;
}

bool Numbering::ordered(std::string_view num_id) const {
  const Level* first = find_level(num_id, 0);
  // Level 0 decides for the whole list; a list without it counts as unordered.
  return first && first->num_fmt != "bullet" && first->num_fmt != "none";
}

std::vector<std::string> Numbering::level_kept(std::string_view num_id) const {
  return per_level(*this, num_id, [](const Level& level, std::uint32_t) {
    std::string joined;
    for (const std::string& token : level.kept) {
      if (!joined.empty()) joined += ';';
      joined += token;
    }
    return joined;
  });
}

std::vector<std::string> Numbering::level_marks(std::string_view num_id) const {
  return per_level(*this, num_id, [](const Level& level, std::uint32_t index) {
    const std::string align = level.lvl_jc == "left" ? "" : level.lvl_jc;
    const std::string suffix = level.suff == "tab" ? "" : level.suff;
    // A limit equal to the level's own index changes nothing, since any shallower level restarts
    // it then anyway, so it is left out.
    const std::string restart =
        level.restart && *level.restart != index ? std::to_string(*level.restart) : "";
    // With all three at their defaults the entry is empty; otherwise both colons stay, as in "::1"
    // for a restart alone.
    if (align.empty() && suffix.empty() && restart.empty()) return std::string();
    return align + ":" + suffix + ":" + restart;
  });
}

std::vector<std::string> Numbering::level_bullets(std::string_view num_id) const {
  return per_level(*this, num_id, [](const Level& level, std::uint32_t index) {
    if (level.num_fmt != "bullet") return std::string();
    if (level.bullet_font.empty() && !level.lvl_text.empty()) {
      const auto c = docx_model::chars::at(level.lvl_text, 0);
      // The text must be that one character and nothing more. The first default mark is left out
      // at level indexes 0 and 3 but written at 1, where the default differs.
      if (c.length == level.lvl_text.size() && c.code == default_bullet(index))
        return std::string();
    }
    return docx_model::level_bullet_entry(level.lvl_text, level.bullet_font);
  });
}

std::vector<std::string> Numbering::level_numbers(std::string_view num_id) const {
  const bool is_ordered = ordered(num_id);
  const Level* first = find_level(num_id, 0);
  const std::string first_format = first ? first->num_fmt : "";
  return per_level(*this, num_id, [&](const Level& level, std::uint32_t index) {
    if (level.num_fmt == "bullet") return std::string();  // levelBullets holds those
    std::string entry = docx_model::level_number_entry(level.num_fmt, level.lvl_text);
    return entry == docx_model::plain_level_number(is_ordered, first_format, index) ? std::string()
                                                                                    : entry;
  });
}

// Positions are level indexes, so only trailing 1s are cut: 3, 1, 5, 1 becomes 3, 1, 5.
std::vector<std::int32_t> Numbering::level_starts(std::string_view num_id) const {
  std::vector<std::int32_t> out;
  if (!ordered(num_id)) return out;
  for (std::uint32_t i = 0; i < kLevels; ++i) {
    // An undefined level counts as 1 here, even when the instance overrides its start.
    const std::int64_t start = find_level(num_id, i) ? start_of(num_id, i) : 1;
    out.push_back(static_cast<std::int32_t>(std::clamp<std::int64_t>(start, 0, 32767)));
  }
  while (!out.empty() && out.back() == 1) out.pop_back();
  return out;
}

std::vector<std::uint32_t> Numbering::level_legal(std::string_view num_id) const {
  std::vector<std::uint32_t> out;
  if (!ordered(num_id)) return out;
  for (std::uint32_t i = 0; i < kLevels; ++i) {
    const Level* level = find_level(num_id, i);
    if (level && level->is_lgl) out.push_back(i);
  }
  return out;
}

std::optional<std::pair<std::string, std::string>> Numbering::bullet_picture(
    const Package& package, const RelationshipMap& relationships, std::string_view num_id) const {
  // Level 0 names a picture bullet, that a relationship, and that a part; a gap at any step gives
  // nothing. Pictures of deeper levels are not looked at.
  const Level* first = find_level(num_id, 0);
  if (!first || first->num_fmt != "bullet" || first->pic_bullet_id.empty()) return std::nullopt;
  const auto rid = pictures.find(first->pic_bullet_id);
  if (rid == pictures.end()) return std::nullopt;
  const auto target = relationships.find(rid->second);
  if (target == relationships.end()) return std::nullopt;
  const std::string name = part_of(target->second);
  const auto declared = package.declared_size(name);
  // The declared size is tested first so that a large part is not read at all, and the bytes again
  // afterwards, as the two may differ.
  if (!declared || *declared > kMostBulletBytes) return std::nullopt;
  auto bytes = metered_read(package, name, import_limits(), false);
  if (!bytes || bytes->size() > kMostBulletBytes) return std::nullopt;
  auto mime = bullet_mime(*bytes);
  if (!mime) return std::nullopt;
  mark_used(name);
  return std::pair{std::move(*mime), orvel_base::base64::encode(*bytes)};
}

// Six levels, one per heading level, with the id of the definition they count in, which is the
// linked one where `read` followed a numbering style.
std::optional<std::pair<std::string, std::vector<docx_model::HeadingLevel>>>
Numbering::heading_levels(std::string_view num_id) const {
  const auto instance = nums.find(num_id);
  if (instance == nums.end()) return std::nullopt;
  const auto levels = abstracts.find(instance->second.abstract_id);
  if (levels == abstracts.end()) return std::nullopt;
  std::vector<docx_model::HeadingLevel> out;
  for (std::uint32_t i = 0; i < 6; ++i) {
    Level missing;
    missing.num_fmt.clear();
    // A level defined nowhere becomes decimal with a start of 0, unless the instance overrides the
    // start.
    missing.start = 0;
    const Level* found = find_level(num_id, i);
    const Level& level = found ? *found : missing;
    docx_model::HeadingLevel h;
    h.fmt = level.num_fmt.empty() ? "decimal" : level.num_fmt;
    h.text = level.lvl_text;
    const auto override = instance->second.overrides.find(i);
    h.start = override != instance->second.overrides.end() ? override->second : level.start;
    h.legal = level.is_lgl;
    h.left = level.left_twips ? round_i32(*level.left_twips) : 0;
    h.hanging = level.hanging_pt ? round_i32(*level.hanging_pt * 20) : 0;
    h.jc = level.lvl_jc == "left" ? "" : level.lvl_jc;
    const std::string effective = level.suff.empty() ? "tab" : level.suff;
    // The suffix is written only when it differs from the one that goes with the indent. Without
    // w:suff the level means a tab: with no hanging indent the fallback is a space, so "tab" is
    // written; with one of 360 twips nothing is.
    const std::string fallback = h.hanging <= 0 ? "space" : "tab";
    h.suff = effective == fallback ? "" : effective;
    h.restart = level.restart;
    for (const std::string& token : level.kept) {
      if (!h.kept.empty()) h.kept += ';';
      h.kept += token;
    }
    out.push_back(std::move(h));
  }
  return std::pair{instance->second.abstract_id, std::move(out)};
}

std::int64_t Numbering::start_of(std::string_view num_id, std::uint32_t index) const {
  const auto instance = nums.find(num_id);
  if (instance != nums.end()) {
    const auto override = instance->second.overrides.find(index);
    // An override counts even where the level itself is not defined.
    if (override != instance->second.overrides.end()) return override->second;
  }
  const Level* level = find_level(num_id, index);
  return level ? level->start : 1;
}

// The leading bytes decide the type, not the part's name; anything but PNG, JPEG and GIF gives
// nothing.
std::optional<std::string> bullet_mime(std::string_view bytes) {
  if (bytes.size() > kMostBulletBytes) return std::nullopt;
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) return "image/png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return "image/gif";
  return std::nullopt;
}

}  // namespace orvel_docx::docx_import
