// The fixed character repertoire every embedded font is cut to, whatever the
// document holds today: enough for Western European text typed later on an
// account that lacks the font, small enough to keep a saved file light.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_fonts {

// Its version, written into every cut so a reader can tell which set it got.
constexpr const char* kRepertoireVersion = "1";

// The repertoire's code points, ascending.
const std::vector<std::uint32_t>& repertoire();

// The page's copy, as JSON: {"version": "1", "ranges": [[first, last], …]}.
std::string repertoire_json();

}  // namespace orvel_fonts
