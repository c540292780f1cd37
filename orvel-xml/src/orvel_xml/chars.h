// The set of characters an XML 1.0 document may carry, for the reader and
// the writer (UTF-8 itself is orvel_base::utf8).
#pragma once

#include <cstddef>
#include <string_view>

namespace orvel_xml {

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
