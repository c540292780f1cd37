// Character-level helpers shared by the reader and the writer: UTF-8 decoding
// and encoding, and the set of characters an XML 1.0 document may carry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel_xml {

// One code point decoded from UTF-8. `length` is 0 when the bytes at the
// position are not a well-formed UTF-8 sequence (overlong forms, surrogates,
// values above U+10FFFF and truncated sequences are all refused).
struct Decoded {
  char32_t code = 0;
  std::size_t length = 0;
};

// Decodes the sequence starting at `at` (which must be < text.size()).
Decoded decode_utf8(std::string_view text, std::size_t at);

// Appends the UTF-8 form of `code`, which must be a Unicode scalar value.
void append_utf8(char32_t code, std::string& out);

// True for the characters of XML 1.0's Char production: tab, line feed,
// carriage return, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF.
constexpr bool is_xml_char(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}

// The offset of the first byte in `text` that does not begin a well-formed
// UTF-8 sequence of an XML character, or std::string_view::npos when every
// byte is fine. Runs of plain ASCII are checked eight bytes at a time.
std::size_t first_bad_char(std::string_view text);

}  // namespace orvel_xml
