// Hybrid logical clock stamps, device ids and the calendar arithmetic of
// their text form. A stamp is a plain value; the library clock is a stamp
// its writer keeps and advances with observe() and tick().
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel_base/result.h"

namespace orvel_cite::hlc {

// 9999-12-31T23:59:59.999Z: the clock never goes past it and the text form
// cannot express a later time.
inline constexpr std::uint64_t kCeiling = 253402300799999;

struct Hlc {
  std::string device;        // 12 lower-case hex digits
  std::uint64_t millis = 0;  // since 1970-01-01T00:00:00.000Z, no leap seconds
  std::uint16_t counter = 0;

  // The stamp of a 42-character text, or "not a clock stamp: {text}" (the
  // text quoted, as text::quoted does, when it holds a control character).
  static orvel_base::Result<Hlc> parse(std::string_view text);

  // "YYYY-MM-DDTHH:MM:SS.mmmZ-cccc-dddddddddddd", 42 characters for any
  // stamp up to the ceiling. Its byte order is the stamps' order.
  std::string text() const;

  // Takes another stamp into account (its device plays no part); `now` is
  // the wall clock in milliseconds. Saturates at the ceiling.
  void observe(const Hlc& other, std::uint64_t now);
  // Advances to the next stamp for a local event. Saturates at the ceiling.
  void tick(std::uint64_t now);

  friend bool operator==(const Hlc&, const Hlc&) = default;
  // millis, then counter, then the device text byte by byte.
  friend std::strong_ordering operator<=>(const Hlc& a, const Hlc& b) {
    if (auto c = a.millis <=> b.millis; c != 0) return c;
    if (auto c = a.counter <=> b.counter; c != 0) return c;
    return a.device.compare(b.device) <=> 0;
  }
};

// Exactly 12 characters of 0-9 and a-f.
bool is_device_id(std::string_view text);

// 6 bytes of the secure random source as 12 hex digits, or "no secure
// randomness here, so no device id: {the source's error}".
orvel_base::Result<std::string> mint_device_id();

// Fills `out` from the operating system's secure random source; "" on
// success, else the source's own error text.
std::string secure_random(void* out, std::size_t size);

// Milliseconds of a "YYYY-MM-DDTHH:MM:SS.mmmZ" text, or nothing when it is
// malformed, names no real date or lies before 1970.
std::optional<std::uint64_t> millis_from_civil_text(std::string_view text);

struct Civil {
  std::int64_t year;
  unsigned month;  // 1-12
  unsigned day;    // 1-31
};
// Proleptic Gregorian calendar; day 0 is 1970-01-01.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
Civil civil_from_days(std::int64_t days);

// "YYYY-MM-DDTHH:MM:SSZ" of a time in milliseconds (the milliseconds dropped).
std::string utc_seconds_text(std::uint64_t millis);

}  // namespace orvel_cite::hlc
