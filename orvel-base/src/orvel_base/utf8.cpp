/*
 * Decodes, checks and repairs UTF-8. `next` is the decoder that `decode` and `lossy` build on,
 * while validation and encoding go through GLib. Callers of `next` must keep `pos` below the
 * text's size, since the lead byte is read unchecked.
 */
#include "orvel_base/utf8.h"

#include <glib.h>

#include <algorithm>

namespace orvel_base::utf8 {

char32_t next(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int extra;
  char32_t c;
  // These bounds apply to the second byte. Raising `lo` after E0 or F0 rejects overlong forms;
  // lowering `hi` after ED rejects surrogates and after F4 rejects values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1, c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2, c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3, c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++pos;
    return kInvalid;
  }
  std::size_t i = pos + 1;
  for (int k = 0; k < extra; ++k, ++i) {
    if (i >= text.size()) {
      pos = i;
      return kInvalid;
    }
    unsigned char b = byte(i);
    if (b < lo || b > hi) {
      // The offending byte is not consumed, so it can start the next character: E2 82 41 gives
      // kInvalid, then "A".
      pos = i;
      return kInvalid;
    }
    lo = 0x80, hi = 0xBF;
    c = (c << 6) | (b & 0x3F);
  }
  pos = i;
  return c;
}

Decoded decode(std::string_view text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return {static_cast<unsigned char>(text[at]), 1};
  std::size_t pos = at;
  const char32_t c = next(text, pos);
  if (c == kInvalid) return {};
  return {c, pos - at};
}

bool valid(std::string_view text) {
  // GLib refuses a NUL inside the length it is given; a NUL is a character.
  while (!text.empty()) {
    const std::size_t nul = text.find('\0');
    // Without a NUL, `nul` is npos and the piece is the whole remainder.
    const std::string_view piece = text.substr(0, nul);
    if (!g_utf8_validate_len(piece.data(), piece.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

void append(std::string& out, char32_t c) {
  char bytes[6];
  out.append(bytes, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), bytes)));
}

std::string lossy(std::string_view text) {
  if (valid(text)) return std::string(text);
  std::string out;
  // U+FFFD takes three bytes, so replacing single bad bytes can outgrow the reserve; the string
  // then reallocates.
  out.reserve(text.size() + 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = next(text, pos);
    append(out, c == kInvalid ? char32_t{0xFFFD} : c);
  }
  return out;
}

std::size_t drop_controls(std::string& text) {
  auto carried = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 || b == '\t' || b == '\n' || b == '\r';
  };
  auto kept = std::find_if_not(text.begin(), text.end(), carried);
  if (kept == text.end()) return 0;
  // Kept bytes slide down over removed ones in one pass; `kept` never overtakes `it`.
  for (auto it = kept; it != text.end(); ++it)
    if (carried(*it)) *kept++ = *it;
  const std::size_t removed = static_cast<std::size_t>(text.end() - kept);
  text.erase(kept, text.end());
  return removed;
}

std::string_view cut(std::string_view text, std::size_t max) {
  if (text.size() <= max) return text;
  // `text[max]` exists because the text is longer than `max`. For 61 C3 A9 and a limit of 2, A9 is
  // a continuation byte, so the cut moves back to 1 and leaves "a".
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace orvel_base::utf8
