// The page list of a job's `options.pages`: "1-3,5" keeps pages 1 to 3 and 5.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_convert {

// An inclusive range of 1-based page numbers; first <= last.
struct PageRange {
  std::uint32_t first = 1;
  std::uint32_t last = 1;
  bool operator==(const PageRange&) const = default;
};

// Pieces split at every ",", each trimmed of white space: "N" or "N-M", the
// numbers decimal with an optional "+", up to 4294967295, 1 <= N <= M.
// Overlaps and repeats are kept, in the order written. Any fault fails the
// whole text with: "{text in double quotes} is not a page range; write it like
// 1-3,5".
orvel_base::Result<std::vector<PageRange>> parse_pages(std::string_view text);

}  // namespace orvel_convert
