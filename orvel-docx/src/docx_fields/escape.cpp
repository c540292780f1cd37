#include "docx_fields/escape.h"

#include <cstdint>
#include <optional>

#include "orvel_xml/chars.h"

namespace orvel_docx::docx_fields {

namespace {

std::optional<char32_t> number(std::string_view digits, int base) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return std::nullopt;
    v = v * base + static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFF) return std::nullopt;
  }
  const auto c = static_cast<char32_t>(v);
  const bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && !(c >= 0x7F && c <= 0x9F));
  if (!allowed || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return c;
}

std::optional<char32_t> resolve(std::string_view name) {
  if (name == "quot") return U'"';
  if (name == "apos") return U'\'';
  if (name == "amp") return U'&';
  if (name == "lt") return U'<';
  if (name == "gt") return U'>';
  if (name.starts_with("#x") || name.starts_with("#X")) return number(name.substr(2), 16);
  if (name.starts_with("#")) return number(name.substr(1), 10);
  return std::nullopt;
}

}  // namespace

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

std::string unescape_xml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out.append(text.substr(at, amp - at));
    // Only the next 10 bytes are searched, so a text of "&" alone stays
    // linear.
    const std::size_t found = text.substr(amp + 1, 10).find(';');
    const std::size_t semi = found == std::string_view::npos ? found : amp + 1 + found;
    std::optional<char32_t> c;
    if (semi != std::string_view::npos) c = resolve(text.substr(amp + 1, semi - amp - 1));
    if (c) {
      orvel_xml::append_utf8(*c, out);
      at = semi + 1;
    } else {
      out += '&';
      at = amp + 1;
    }
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace orvel_docx::docx_fields
