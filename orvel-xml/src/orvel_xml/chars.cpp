#include "orvel_xml/chars.h"

#include <cstdint>
#include <cstring>

#include "orvel_base/utf8.h"

namespace orvel_xml {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// True when all eight bytes are ASCII at or above 0x20: the common case of
// markup and Latin text, needing no closer look.
inline bool plain_word(std::uint64_t w) {
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  return ((w & kHigh) | below_space) == 0;
}

}  // namespace

std::size_t first_bad_char(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (plain_word(w)) {
        i += 8;
        continue;
      }
    }
    const unsigned b = p[i];
    if (b >= 0x20 && b < 0x80) {
      ++i;
    } else if (b < 0x20) {
      if (b != 0x9 && b != 0xA && b != 0xD) return i;
      ++i;
    } else {
      const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(text, i);
      if (d.length == 0 || !is_xml_char(d.code)) return i;
      i += d.length;
    }
  }
  return std::string_view::npos;
}

}  // namespace orvel_xml
