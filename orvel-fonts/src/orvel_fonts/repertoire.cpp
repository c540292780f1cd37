#include "orvel_fonts/repertoire.h"

#include <utility>

namespace orvel_fonts {
namespace {

// Inclusive ranges: Basic Latin, Latin-1, Latin Extended-A, the spacing
// accents, Romanian's comma letters, general punctuation, the euro and other
// common signs, arrows, the minus sign and the two Latin ligatures.
constexpr std::pair<std::uint32_t, std::uint32_t> kRanges[] = {
    {0x20, 0x7E},     {0xA0, 0x17F},    {0x192, 0x192},   {0x218, 0x21B},
    {0x2C6, 0x2C7},   {0x2D8, 0x2DD},   {0x2010, 0x2027}, {0x2030, 0x2030},
    {0x2039, 0x203A}, {0x2044, 0x2044}, {0x20AC, 0x20AC}, {0x2116, 0x2116},
    {0x2122, 0x2122}, {0x2190, 0x2193}, {0x2212, 0x2212}, {0xFB01, 0xFB02},
};

}  // namespace

const std::vector<std::uint32_t>& repertoire() {
  static const std::vector<std::uint32_t> all = [] {
    std::vector<std::uint32_t> v;
    for (auto [a, b] : kRanges)
      for (auto c = a; c <= b; ++c) v.push_back(c);
    return v;
  }();
  return all;
}

std::string repertoire_json() {
  std::string out = std::string("{\"version\":\"") + kRepertoireVersion + "\",\"ranges\":[";
  bool first = true;
  for (auto [a, b] : kRanges) {
    if (!first) out += ",";
    first = false;
    out += "[" + std::to_string(a) + "," + std::to_string(b) + "]";
  }
  return out + "]}\n";
}

}  // namespace orvel_fonts
