// The numbering definitions of one Word import, read once from
// word/numbering.xml: abstract definitions (w:abstractNum) of up to nine
// levels each, instances (w:num) pointing at one definition with their start
// overrides, and picture bullets. The import's list counters live here too,
// advanced by `next` (list_items.cpp) in document order; everything else
// only queries.
//
// Ids (abstract, instance, picture bullet) are compared as exact texts after
// the reader's one attribute decoder, so an id written with a character
// reference still matches. One Numbering serves one import on one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "docx_common/rels.h"
#include "docx_model/records.h"
#include "docx_package/package.h"
#include "docx_styles/para_props.h"

namespace orvel_docx::docx_import {

// Attribute numbers: each takes the whole text or gives nothing.
// An unsigned 32-bit decimal: one optional "+", then digits only.
std::optional<std::uint32_t> attr_u32(std::string_view text);
// A signed 64-bit decimal: one optional "+" or "-", then digits only.
std::optional<std::int64_t> attr_i64(std::string_view text);
// A decimal floating-point number (sign, digits, fraction, exponent; also
// "inf" and "nan", which callers test for). No locale.
std::optional<float> attr_f32(std::string_view text);

// Hash for maps keyed by text that are looked up with views.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};
template <class V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// One level of an abstract definition, with Word's defaults for what it
// leaves out. Note the units: the hanging indent in points, the left indent
// in twips as written.
struct Level {
  std::string num_fmt = "decimal";
  std::string lvl_text;
  docx_styles::ParaProps para_props;  // only its tab stops
  std::string lvl_jc;                 // "left", "center", "right" or empty
  std::string suff;                   // "nothing", "space", "tab" or empty
  std::vector<std::string> kept;      // kept run-property entries of its w:rPr
  std::string bullet_font;
  std::string pic_bullet_id;
  std::optional<float> hanging_pt;
  std::optional<float> left_twips;
  std::optional<std::uint32_t> restart;  // 0 to 9
  std::int64_t start = 1;
  bool is_lgl = false;
  bool vanish = false;
};

// The number Word shows in front of one list paragraph: its text (possibly
// empty), the level's number format (empty when the level has no
// definition) and the level's counter after counting the paragraph.
struct Numbered {
  std::string text;
  std::string fmt;
  std::int64_t value = 0;
};

inline constexpr std::uint32_t kLevels = 9;

class Numbering {
 public:
  using Levels = std::unordered_map<std::uint32_t, Level>;
  struct Instance {
    std::string abstract_id;
    std::unordered_map<std::uint32_t, std::int64_t> overrides;  // start values by level
  };

  // Reads the text of word/numbering.xml (prefixes normalised). Never
  // fails: reading stops at the first XML error, keeping what came before.
  static Numbering read(std::string_view text);

  // The level of an instance's definition (start overrides not applied).
  std::optional<Level> level(std::string_view num_id, std::uint32_t index) const;
  // The same without a copy; null when there is none. Lives as long as
  // this model is not read into again.
  const Level* find_level(std::string_view num_id, std::uint32_t index) const;
  // True when level 0 exists and is neither "bullet" nor "none".
  bool ordered(std::string_view num_id) const;
  // Per-level texts of levels 0 to 8, empty ones dropped from the end.
  std::vector<std::string> level_kept(std::string_view num_id) const;
  std::vector<std::string> level_marks(std::string_view num_id) const;
  std::vector<std::string> level_bullets(std::string_view num_id) const;
  // Each level's number format and text where they are not what the
  // writer's base numbering gives that level (docx_model::plain_level_number).
  std::vector<std::string> level_numbers(std::string_view num_id) const;
  // Level 0's picture bullet: (media type, bytes in Base64), read through
  // the import's limits from the part its relationship names, at most
  // 64 KiB; the part is booked as read. Nothing on any failure, which is not
  // reported.
  std::optional<std::pair<std::string, std::string>> bullet_picture(
      const Package& package, const RelationshipMap& relationships, std::string_view num_id) const;
  // The instance's first six levels as heading numbering levels, with its
  // abstract id.
  std::optional<std::pair<std::string, std::vector<docx_model::HeadingLevel>>> heading_levels(
      std::string_view num_id) const;
  // The start value of a level of an instance: its override, else the
  // definition's start, else 1.
  std::int64_t start_of(std::string_view num_id, std::uint32_t index) const;

  // Counts one list paragraph at `index` (capped at 8) of instance
  // `num_id` and gives the number Word shows; nothing, and no counter
  // changed, for an unknown instance or definition. In list_items.cpp.
  std::optional<Numbered> next(std::string_view num_id, std::uint32_t index);

  TextMap<Levels> abstracts;
  TextMap<Instance> nums;
  TextMap<std::array<std::int64_t, kLevels>> counters;  // per abstract id
  TextSet applied_overrides;                            // instance ids
  TextMap<std::string> pictures;                        // picture bullet id to relationship id
};

// The media type of a picture bullet's bytes by their signature (PNG,
// JPEG, GIF); nothing for anything else or more than 64 KiB.
std::optional<std::string> bullet_mime(std::string_view bytes);

inline constexpr std::size_t kMostBulletBytes = 65536;

}  // namespace orvel_docx::docx_import
