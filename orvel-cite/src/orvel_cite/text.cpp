/*
 * Walks, maps and escapes UTF-8 text for the rest of the citation code. Decoding goes through
 * next, which replaces the base decoder's invalid marker with U+FFFD, so words and quoted see only
 * real characters. Character properties and case mapping come from ICU, with shortcuts for ASCII.
 * Tag removal and boundary search work on bytes, which UTF-8 allows because no byte of a
 * multi-byte character looks like ASCII. Nothing is kept between calls.
 */
#include "orvel_cite/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdio>

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_cite::text {

char32_t next(std::string_view s, std::size_t& pos) {
  const char32_t c = orvel_base::utf8::next(s, pos);
  return c == orvel_base::utf8::kInvalid ? U'\uFFFD' : c;
}

void append(std::string& out, char32_t c) { orvel_base::utf8::append(out, c); }

bool is_alphabetic(char32_t c) {
  // Setting bit 0x20 folds upper case onto lower. The neighbours stay out: '@' (0x40) becomes
  // 0x60, just below 'a', and '[' (0x5B) becomes 0x7B, just above 'z'.
  if (c < 0x80) return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_lower(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

namespace {

bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

std::string to_lower(std::string_view s) {
  std::string out;
  // ASCII has no context-dependent mappings, so it can skip the conversion to UTF-16 and back.
  if (ascii(s)) {
    return orvel_base::ascii_lower(s);
  }
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
  return out;
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += orvel_base::ascii_lower(static_cast<char>(c));
    return;
  }
  // A string is needed because one character may map to several: U+0130 becomes "i" and U+0307.
  icu::UnicodeString u(static_cast<UChar32>(c));
  u.toLower(icu::Locale::getRoot());
  u.toUTF8String(out);
}

std::size_t boundary_at_most(std::string_view s, std::size_t limit) {
  if (limit >= s.size()) return s.size();
  // Steps back over continuation bytes. In "aé" with limit 2, s[2] is 0xA9, so the cut moves to 1,
  // before the "é".
  std::size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::string without_rich_tags(std::string_view s) {
  static constexpr std::string_view kTags[] = {"<i>",
                                               "</i>",
                                               "<b>",
                                               "</b>",
                                               "<sup>",
                                               "</sup>",
                                               "<sub>",
                                               "</sub>",
                                               "<sc>",
                                               "</sc>",
                                               "</span>",
                                               "<span style=\"font-variant:small-caps;\">",
                                               "<span class=\"nocase\">"};
  std::string out;
  std::size_t from = 0;
  // Text from `from` up to `at` is still to be copied. For "a<i>b", "a" is copied at 1, both move
  // to 4, and "b" follows after the loop.
  for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at)) {
    std::size_t len = 0;
    for (std::string_view tag : kTags)
      if (s.compare(at, tag.size(), tag) == 0) len = tag.size();
    if (!len) {
      // Without this step find would return the same "<" again and the loop would not end.
      ++at;
      continue;
    }
    out.append(s, from, at - from);
    at += len;
    from = at;
  }
  out.append(s, from);
  return out;
}

std::vector<std::string_view> words(std::string_view s) {
  // The pieces are views into `s`, so its text must outlive them.
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t word = std::string_view::npos;
  while (pos < s.size()) {
    const std::size_t at = pos;
    const unsigned char b = static_cast<unsigned char>(s[pos]);
    const char32_t c = b < 0x80 ? (++pos, b) : next(s, pos);
    if (orvel_base::white_space(c)) {
      if (word != std::string_view::npos) out.push_back(s.substr(word, at - word));
      word = std::string_view::npos;
    } else if (word == std::string_view::npos) {
      word = at;
    }
  }
  if (word != std::string_view::npos) out.push_back(s.substr(word));
  return out;
}

}  // namespace orvel_cite::text

namespace orvel_cite::text {

std::string quoted(std::string_view s) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char32_t c = next(s, pos);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (u_iscntrl(static_cast<UChar32>(c))) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          append(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string shown(std::string_view s) {
  const bool plain = std::none_of(
      s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
  return plain ? std::string(s) : quoted(s);
}

}  // namespace orvel_cite::text
