/*
 * Replaces references in XML text with the characters they stand for, in one left-to-right pass.
 * The shared loop copies everything up to the next "&", has the reference there measured and cut
 * out, and leaves the meaning of its name to decode_reference. A length of 0 is the signal for
 * "not decodable": the lenient entry points then keep the "&" as text, the strict one gives up on
 * the whole input.
 */
#include "orvel_xml/unescape.h"

#include <cstring>

#include "orvel_base/utf8.h"
#include "orvel_xml/chars.h"

namespace orvel_xml {

std::optional<char32_t> decode_reference(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name[0] != '#') {
    if (name == "amp") return U'&';
    if (name == "lt") return U'<';
    if (name == "gt") return U'>';
    if (name == "quot") return U'"';
    if (name == "apos") return U'\'';
    return std::nullopt;
  }
  // Only a lower-case "x" selects hexadecimal, so "#X41" is read as decimal and refused at the
  // "X".
  const bool hex = name.size() > 1 && name[1] == 'x';
  std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return std::nullopt;
  char32_t value = 0;
  for (char ch : digits) {
    unsigned digit;
    if (ch >= '0' && ch <= '9') {
      digit = static_cast<unsigned>(ch - '0');
    } else if (hex && ch >= 'a' && ch <= 'f') {
      digit = static_cast<unsigned>(ch - 'a' + 10);
    } else if (hex && ch >= 'A' && ch <= 'F') {
      digit = static_cast<unsigned>(ch - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // "#x41" gives 4, then 4 * 16 + 1 = 65, "A". The value is at most 0x10FFFF before each step,
    // so the multiplication cannot overflow 32 bits.
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0x10FFFF) return std::nullopt;  // also stops the number growing
  }
  if (!is_xml_char(value)) return std::nullopt;
  return value;
}

namespace {

// Reads the reference starting at raw[at] == '&'. Its length (through ";")
// and its character, or length 0 when it is not a decodable reference.
struct Ref {
  std::size_t length = 0;
  char32_t code = 0;
};

// Wider than the names that decode: it only bounds the scan, and decode_reference judges what was
// found.
inline bool name_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80;
}

Ref read_ref(std::string_view raw, std::size_t at) {
  // Scanning only name bytes keeps the whole loop linear: the run never
  // crosses another "&".
  std::size_t semi = at + 1;
  while (semi < raw.size() && name_byte(static_cast<unsigned char>(raw[semi]))) ++semi;
  if (semi >= raw.size() || raw[semi] != ';') return {};
  const auto code = decode_reference(raw.substr(at + 1, semi - at - 1));
  if (!code) return {};
  // The length counts "&" and ";": "&#65;" at 0 has its semicolon at 4 and gives 5.
  return {semi - at + 1, *code};
}

// Shared loop: copies plain runs, decodes references; `strict` makes an
// undecodable "&" a failure.
bool unescape_into(std::string_view raw, std::string& out, bool strict) {
  std::size_t at = 0;
  while (at < raw.size()) {
    const void* hit = std::memchr(raw.data() + at, '&', raw.size() - at);
    if (!hit) {
      out.append(raw.substr(at));
      break;
    }
    const std::size_t amp = static_cast<const char*>(hit) - raw.data();
    out.append(raw.substr(at, amp - at));
    const Ref ref = read_ref(raw, amp);
    if (ref.length == 0) {
      if (strict) return false;
      out.push_back('&');
      // Steps over the "&" alone, so in "&&amp;" the second "&" is still tried and the result is
      // "&&".
      at = amp + 1;
    } else {
      orvel_base::utf8::append(out, ref.code);
      // Resumes after the reference and never rescans what was decoded: "&amp;lt;" becomes "&lt;",
      // not "<".
      at = amp + ref.length;
    }
  }
  return true;
}

}  // namespace

void unescape(std::string_view raw, std::string& out) { unescape_into(raw, out, false); }

std::string unescape(std::string_view raw) {
  std::string out;
  // Enough for the whole result, since no reference is shorter than its character in UTF-8.
  out.reserve(raw.size());
  unescape_into(raw, out, false);
  return out;
}

std::optional<std::string> unescape_strict(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  if (!unescape_into(raw, out, true)) return std::nullopt;
  return out;
}

}  // namespace orvel_xml
