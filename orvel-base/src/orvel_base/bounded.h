// The size limits every package read or write is held to, which limit an
// entry falls under, sizes for people, and one sentence for each refusal.
// The reads that keep to them are orvel_container's (zip_read.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel_base {

struct Limits {
  // A per-name limit for entries whose name starts or ends with the key.
  std::vector<std::pair<std::string, std::uint64_t>> overrides;
  std::uint64_t part_limit = 0;   // bytes, an ordinary entry unpacked
  std::uint64_t media_limit = 0;  // bytes, pictures, sound, video, fonts, objects
  std::uint64_t total_limit = 0;  // bytes, all entries unpacked
  std::uint64_t max_parts = 0;
  std::uint64_t max_ratio = 0;    // unpacked to packed, whole numbers
  std::uint64_t ratio_floor = 0;  // bytes; entries this small are never refused for ratio

  std::uint64_t limit_for(std::string_view name) const;

  static const Limits& standard();  // saving, and opening anyway
  static const Limits& opening();   // opening without "Open anyway"
};

bool ratio_exceeded(const Limits& limits, std::uint64_t packed, std::uint64_t unpacked);

// Sizes for people: "{} bytes", "{} KB" and "{} MB" rounded up, "{:.1} GB".
std::string size_text(std::uint64_t bytes);

// An entry name as a sentence shows it: UTF-8 (others replaced by U+FFFD),
// and a name of more than kShownName bytes cut there with "…" and its whole
// length said, so that a 60,000-character name is not pasted whole into a
// notice.
inline constexpr std::size_t kShownName = 120;
std::string shown_name(std::string_view name);

// Why an archive or an entry is refused. Only the fields of its kind are set.
struct Refusal {
  enum class Kind {
    NotZip,
    TooManyParts,
    TotalTooLarge,
    PartTooLarge,
    RatioTooHigh,
    Missing,
    Unreadable
  };
  Kind kind = Kind::NotZip;
  std::string name;                   // PartTooLarge, RatioTooHigh, Missing, Unreadable
  std::string cause;                  // NotZip, Unreadable
  std::uint64_t count = 0, most = 0;  // TooManyParts
  std::uint64_t limit = 0;            // TotalTooLarge, PartTooLarge
  std::optional<std::uint64_t> size;  // TotalTooLarge, PartTooLarge (when known)
  std::uint64_t packed = 0, unpacked = 0, ratio = 0;  // RatioTooHigh

  static Refusal not_zip(std::string cause);
  static Refusal too_many_parts(std::uint64_t count, std::uint64_t most);
  static Refusal total_too_large(std::uint64_t total, std::uint64_t limit);
  static Refusal part_too_large(std::string name, std::uint64_t limit,
                                std::optional<std::uint64_t> size);
  static Refusal ratio_too_high(std::string name, std::uint64_t packed, std::uint64_t unpacked,
                                std::uint64_t ratio);
  static Refusal missing(std::string name);
  static Refusal unreadable(std::string name, std::string cause);

  // The one sentence the person reads.
  std::string sentence() const;
};

}  // namespace orvel_base
