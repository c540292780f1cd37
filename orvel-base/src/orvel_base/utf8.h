// UTF-8 for every native component: decoding one scalar value at a time,
// validation and encoding (by GLib), repair, and cutting on a boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel_base::utf8 {

inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the scalar value at `pos` and moves `pos` past it; an ill-formed
// sequence (overlong, surrogate, out of range, cut short) gives kInvalid and
// moves past its maximal invalid prefix (at least one byte).
char32_t next(std::string_view text, std::size_t& pos);

// The scalar value at `at` (which must be < text.size()) and its length in
// bytes; length 0 when the bytes there are not a well-formed sequence.
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};
Decoded decode(std::string_view text, std::size_t at);

bool valid(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD.
std::string lossy(std::string_view text);

void append(std::string& out, char32_t c);

// Removes, in place, the C0 control characters other than tab, line feed and
// carriage return: no document part can carry them (XML and HTML refuse
// them), and in JSON each would grow to a six-byte escape. Gives how many
// were removed.
std::size_t drop_controls(std::string& text);

// The longest prefix of a valid UTF-8 text that is at most `max` bytes and
// ends on a character boundary.
std::string_view cut(std::string_view text, std::size_t max);

}  // namespace orvel_base::utf8
