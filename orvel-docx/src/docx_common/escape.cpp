/*
 * Turns text to and from its XML-escaped form. Escaping and resolving raw text are handed to
 * shared functions, while general_ref has its own stricter syntax for references that arrive as
 * separate events: no sign, and no upper-case "X". It is looser on characters, as it accepts
 * control characters such as "#1", which unescape leaves as text.
 */
#include "docx_common/escape.h"

#include <cstdint>

#include "docx_common/attributes.h"
#include "docx_model/chars.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/writer.h"

namespace orvel_docx::docx_fields {

std::string escape_attr(std::string_view text) {
  return orvel_xml::markup_escaped(text, {.drop_unfit = true});
}

// The Word reader's own decoder follows the same rules (names of at most 9
// bytes, one "+", control characters refused), so there is one of them.
std::string unescape_xml(std::string_view text) { return docx_import::unescape(text); }

}  // namespace orvel_docx::docx_fields

namespace orvel_docx::docx_import {

std::string general_ref(std::string_view name) {
  if (name == "lt") return "<";
  if (name == "gt") return ">";
  if (name == "amp") return "&";
  if (name == "apos") return "'";
  if (name == "quot") return "\"";
  if (name.size() < 2 || name[0] != '#') return {};
  const bool hex = name[1] == 'x';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return {};
  // "#x41" runs 4, then 4 * 16 + 1 = 65, which gives "A".
  std::uint32_t value = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    if (d < 0) return {};
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    // Tested after each digit, so value is at most 0x10FFFF before the next multiplication and
    // cannot overflow 32 bits, however many digits follow.
    if (value > 0x10FFFF) return {};
  }
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return {};
  std::string out;
  orvel_base::utf8::append(out, static_cast<char32_t>(value));
  return out;
}

}  // namespace orvel_docx::docx_import
