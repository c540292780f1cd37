/*
 * Implements hybrid logical clock stamps, made of wall-clock milliseconds, a counter for events
 * the milliseconds cannot separate, and a device id. Parsing and printing rest on calendar
 * arithmetic that runs both ways, and the parser runs it backwards to refuse dates that do not
 * exist. Two updates advance a clock in place, one for a local event and one that also takes in
 * another stamp. New device ids are made from the system's random bytes in the form the parser
 * accepts.
 */
#include "orvel_cite/hlc.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orvel_cite/text.h"

namespace orvel_cite::hlc {
namespace {

bool is_hex_lower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of text[at, at + n), or nothing when a byte is no digit.
std::optional<std::uint64_t> digits(std::string_view text, std::size_t at, std::size_t n) {
  // The caller must ensure that at + n lies within the text.
  std::uint64_t v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  return v;
}

// C++ division rounds toward zero, which would put a negative year in the wrong era: -1 / 400
// gives 0 and is lowered to -1 here.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Computational years start on 1 March, so the leap day ends them.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = month > 2 ? month - 3 : month + 9;
  // Five months from March span 153 days, so (153 * mp + 2) / 5 is the number of days before a
  // month: 31 for April, 61 for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Moves day 0 to 1970-01-01: that date has era 4 and doe 135080, and 584388 + 135080 - 719468 =
  // 0.
  return era * 146097 + doe - 719468;
}

Civil civil_from_days(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = floor_div(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last day of an era gives (146096 - 100 + 4
  // - 1) / 365 = 399; without the last term it would give 400, a year too many.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

std::optional<std::uint64_t> millis_from_civil_text(std::string_view t) {
  if (t.size() != 24) return std::nullopt;
  if (t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != '.' ||
      t[23] != 'Z')
    return std::nullopt;
  auto year = digits(t, 0, 4), month = digits(t, 5, 2), day = digits(t, 8, 2);
  auto hour = digits(t, 11, 2), minute = digits(t, 14, 2), second = digits(t, 17, 2);
  auto milli = digits(t, 20, 3);
  if (!year || !month || !day || !hour || !minute || !second || !milli) return std::nullopt;
  if (*month < 1 || *month > 12 || *day == 0 || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  const std::int64_t days = days_from_civil(
      static_cast<std::int64_t>(*year), static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // A day past the end of its month rolls over, and converting back shows it: 2023-02-30 returns
  // as 2023-03-02 and is refused.
  const Civil back = civil_from_days(days);
  if (back.year != static_cast<std::int64_t>(*year) || back.month != *month || back.day != *day)
    return std::nullopt;
  const std::int64_t ms = days * 86400000 + static_cast<std::int64_t>(*hour) * 3600000 +
                          static_cast<std::int64_t>(*minute) * 60000 +
                          static_cast<std::int64_t>(*second) * 1000 +
                          static_cast<std::int64_t>(*milli);
  // The result is unsigned, so a time before 1970 has no value here.
  if (ms < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ms);
}

orvel_base::Result<Hlc> Hlc::parse(std::string_view text) {
  auto refused = [&] { return orvel_base::fail("not a clock stamp: " + text::shown(text)); };
  // 24 characters of time, a dash, 4 of counter, a dash and 12 of device make 42. The size test
  // comes first because the fixed positions below rely on it.
  if (text.size() != 42 || text[24] != '-' || text[29] != '-') return refused();
  for (std::size_t i = 25; i < 29; ++i)
    if (!is_hex_lower(text[i])) return refused();
  const std::string_view device = text.substr(30);
  if (!is_device_id(device)) return refused();
  const auto millis = millis_from_civil_text(text.substr(0, 24));
  if (!millis) return refused();
  unsigned counter = 0;
  for (std::size_t i = 25; i < 29; ++i) {
    const char c = text[i];
    counter = counter * 16 + static_cast<unsigned>(is_digit(c) ? c - '0' : c - 'a' + 10);
  }
  return Hlc{std::string(device), *millis, static_cast<std::uint16_t>(counter)};
}

std::string Hlc::text() const {
  const std::uint64_t days = millis / 86400000;
  const std::uint64_t of_day = millis % 86400000;
  const Civil c = civil_from_days(static_cast<std::int64_t>(days));
  char buf[64];
  // The padded widths put each part where parse expects it; a counter of 10 prints as 000a.
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02u.%03uZ-%04x-",
                static_cast<long long>(c.year), c.month, c.day,
                static_cast<unsigned>(of_day / 3600000), static_cast<unsigned>(of_day / 60000 % 60),
                static_cast<unsigned>(of_day / 1000 % 60), static_cast<unsigned>(of_day % 1000),
                static_cast<unsigned>(counter));
  return buf + device;
}

void Hlc::observe(const Hlc& other, std::uint64_t now) {
  const std::uint64_t t = std::max({millis, other.millis, now});
  // The wall clock is ahead of both stamps, so the counter can restart: (100, 3) with now 110
  // gives (110, 0). Otherwise the counter goes one past the highest at the chosen millisecond:
  // with now 90, another stamp of (100, 7) gives (100, 8), and one of (105, 2) gives (105, 3).
  if (t > millis && t > other.millis) {
    millis = std::min(t, kCeiling);
    counter = 0;
    return;
  }
  std::uint16_t c;
  if (t == millis && t == other.millis) {
    c = std::max(counter, other.counter);
  } else if (t == millis) {
    c = counter;
  } else {
    c = other.counter;
  }
  if (c < 0xFFFF) {
    millis = std::min(t, kCeiling);
    counter = static_cast<std::uint16_t>(c + 1);
  } else if (t < kCeiling) {
    // A full counter carries into the milliseconds: (100, 65535) becomes (101, 0). At the ceiling
    // there is no room to carry, so the stamp is held at its largest value.
    millis = t + 1;
    counter = 0;
  } else {
    millis = kCeiling;
    counter = 0xFFFF;
  }
}

// When the wall clock stands still or steps back, only the counter moves: (100, 3) with now 90
// gives (100, 4).
void Hlc::tick(std::uint64_t now) {
  if (now > millis) {
    millis = std::min(now, kCeiling);
    counter = 0;
  } else if (counter < 0xFFFF) {
    millis = std::min(millis, kCeiling);
    ++counter;
  } else if (millis < kCeiling) {
    ++millis;
    counter = 0;
  } else {
    millis = kCeiling;
    counter = 0xFFFF;
  }
}

bool is_device_id(std::string_view text) {
  if (text.size() != 12) return false;
  for (char c : text)
    if (!is_hex_lower(c)) return false;
  return true;
}

// Returns an empty text on success and the system's message on failure, when the buffer may be
// filled only in part.
std::string secure_random(void* out, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  std::size_t got = 0;
  while (got < size) {
    // getrandom may be interrupted by a signal or return fewer bytes than asked, hence the loop.
    const ssize_t n = ::getrandom(bytes + got, size - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  return {};
}

orvel_base::Result<std::string> mint_device_id() {
  // Six bytes give the twelve lower-case digits is_device_id requires; 0x3f becomes 3f.
  unsigned char bytes[6];
  if (std::string err = secure_random(bytes, sizeof bytes); !err.empty())
    return orvel_base::fail("no secure randomness here, so no device id: " + err);
  static const char kHex[] = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

// Cuts the milliseconds off without rounding: 1999 gives 1970-01-01T00:00:01Z.
std::string utc_seconds_text(std::uint64_t millis) {
  const std::uint64_t of_day = millis % 86400000;
  const Civil c = civil_from_days(static_cast<std::int64_t>(millis / 86400000));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02u:%02u:%02uZ", static_cast<long long>(c.year),
                c.month, c.day, static_cast<unsigned>(of_day / 3600000),
                static_cast<unsigned>(of_day / 60000 % 60),
                static_cast<unsigned>(of_day / 1000 % 60));
  return buf;
}

}  // namespace orvel_cite::hlc
