/*
 * Works on bytes and UTF-8 views without consulting the locale for case or white space. The
 * lower-casing forms and the comparison share the single-character `ascii_lower`, so they agree on
 * what a letter is. The trimming functions return views into the caller's text, which must outlive
 * them.
 */
#include "orvel_base/text.h"

#include <algorithm>

#include "orvel_base/utf8.h"

namespace orvel_base {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  ascii_lower_in_place(out);
  return out;
}

void ascii_lower_in_place(std::string& text) {
  for (char& c : text) c = ascii_lower(c);
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  // The four-iterator form makes texts of different lengths unequal instead of reading past the
  // shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t first = std::string_view::npos, last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (!white_space(utf8::next(text, pos))) {
      if (first == std::string_view::npos) first = start;
      // `pos` is already past the character, so `last` ends after the latest one that is not white
      // space, and inner spaces stay.
      last = pos;
    }
  }
  if (first == std::string_view::npos) return {};
  return text.substr(first, last - first);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text before either is read. "%41" gives 4 * 16 + 1 = 65,
    // "A"; in "%%41" the first "%" is copied alone and the scan resumes at the second, giving
    // "%A". Decoded bytes are not scanned again, so "%2541" gives "%41".
    const int high = i + 2 < text.size() && text[i] == '%' ? hex_digit(text[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
    if (low >= 0) {
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string utc_text(std::time_t moment) {
  std::tm utc{};
  gmtime_r(&moment, &utc);
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, n);
}

std::string utc_now() { return utc_text(std::time(nullptr)); }

}  // namespace orvel_base
