// Characters of UTF-8 text for the model's checks: one scalar value at a time
// (a byte that begins no UTF-8 sequence is one U+FFFD of length 1), and trims
// by the White_Space property.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "docx_model/validators.h"

namespace orvel_docx::docx_model::chars {

struct Char {
  char32_t code;
  std::size_t length;  // bytes
};

inline Char at(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const std::size_t n = s.size() - i;
  const unsigned char c = b(0);
  auto cont = [&](std::size_t k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return k < n && b(k) >= lo && b(k) <= hi;
  };
  if (c < 0x80) return {c, 1};
  if (c >= 0xC2 && c <= 0xDF && cont(1)) return {char32_t((c & 0x1F) << 6 | (b(1) & 0x3F)), 2};
  const bool three = (c == 0xE0 && cont(1, 0xA0) && cont(2)) ||
                     (((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) && cont(1) && cont(2)) ||
                     (c == 0xED && cont(1, 0x80, 0x9F) && cont(2));
  if (three) return {char32_t((c & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)), 3};
  const bool four = (c == 0xF0 && cont(1, 0x90) && cont(2) && cont(3)) ||
                    (c >= 0xF1 && c <= 0xF3 && cont(1) && cont(2) && cont(3)) ||
                    (c == 0xF4 && cont(1, 0x80, 0x8F) && cont(2) && cont(3));
  if (four)
    return {char32_t((c & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F)),
            4};
  return {0xFFFD, 1};
}

inline void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text without White_Space characters at either end.
inline std::string_view trim(std::string_view s) {
  std::size_t start = 0;
  while (start < s.size()) {
    const Char c = at(s, start);
    if (!is_white_space(c.code)) break;
    start += c.length;
  }
  std::size_t end = start;  // just past the last character that is not white space
  for (std::size_t i = start; i < s.size();) {
    const Char c = at(s, i);
    i += c.length;
    if (!is_white_space(c.code)) end = i;
  }
  return s.substr(start, end - start);
}

// True when the text holds White_Space characters only (or nothing); it
// stops at the first other character.
inline bool blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Char c = at(s, i);
    if (!is_white_space(c.code)) return false;
    i += c.length;
  }
  return true;
}

// The first `count` characters.
inline std::string_view first(std::string_view s, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count && i < s.size(); ++n) i += at(s, i).length;
  return s.substr(0, i);
}

// Pieces between runs of White_Space, none empty.
inline std::vector<std::string_view> split_white(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < s.size();) {
    const Char c = at(s, i);
    if (is_white_space(c.code)) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += c.length;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

}  // namespace orvel_docx::docx_model::chars
