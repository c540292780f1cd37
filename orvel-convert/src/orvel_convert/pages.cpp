/*
 * Turns a page list such as "1-3,5" into ranges, here {1,3} and {5,5}. parse_pages cuts the text
 * at commas and number reads each bound; one bad piece refuses the whole list.
 */
#include "orvel_convert/pages.h"

#include <optional>
#include <string>

#include "orvel_base/text.h"

namespace orvel_convert {
namespace {

// A decimal unsigned 32-bit number, optionally after "+"; nothing else.
std::optional<std::uint32_t> number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so n stays far below the 64-bit limit however long the text is.
    if (n > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

}  // namespace

orvel_base::Result<std::vector<PageRange>> parse_pages(std::string_view text) {
  auto refused = [text] {
    return orvel_base::fail("\"" + std::string(text) +
                            "\" is not a page range; write it like 1-3,5");
  };
  std::vector<PageRange> ranges;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = text.find(',', start);
    std::string_view piece =
        orvel_base::trim(text.substr(start, comma == text.npos ? text.npos : comma - start));
    std::optional<std::uint32_t> first, last;
    // Splits at the first dash: "1-2-3" leaves "2-3" as the last page, which number refuses.
    if (std::size_t dash = piece.find('-'); dash != piece.npos) {
      first = number(orvel_base::trim(piece.substr(0, dash)));
      last = number(orvel_base::trim(piece.substr(dash + 1)));
    } else {
      first = last = number(piece);
    }
    // An empty piece has no number, so "", "1," and "1,,2" are all refused.
    if (!first || !last || *first < 1 || *first > *last) return refused();
    ranges.push_back({*first, *last});
    if (comma == text.npos) break;
    start = comma + 1;
  }
  return ranges;
}

}  // namespace orvel_convert
