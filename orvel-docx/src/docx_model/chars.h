// Characters of UTF-8 text for the model's checks: one scalar value at a time
// (a byte that begins no UTF-8 sequence is one U+FFFD of length 1), and tests
// by the White_Space property.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "docx_model/validators.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_model::chars {

struct Char {
  char32_t code;
  std::size_t length;  // bytes
};

inline Char at(std::string_view s, std::size_t i) {
  const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(s, i);
  if (d.length == 0) return {0xFFFD, 1};
  return {d.code, d.length};
}

// True when the text holds White_Space characters only (or nothing); it
// stops at the first other character.
inline bool blank(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Char c = at(s, i);
    if (!orvel_base::white_space(c.code)) return false;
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
    if (orvel_base::white_space(c.code)) {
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
