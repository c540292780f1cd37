#include "docx_fields/escape.h"

#include "docx_import/attributes.h"

namespace orvel_docx::docx_fields {

std::string escape_attr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
    if (u == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The Word reader's own decoder follows the same rules (names of at most 9
// bytes, one "+", control characters refused), so there is one of them.
std::string unescape_xml(std::string_view text) { return docx_import::unescape(text); }

}  // namespace orvel_docx::docx_fields
