// libFuzzer target for the citations part's reader. Built and run by
// tools/fuzz-citations (clang, AddressSanitizer and UBSan), and for a few seconds by make test.
//
// Beyond "no crash", each run checks the reader's promises on any bytes: a
// part it accepts is written back to a text that reads again to the same
// part, and a refusal is one line of text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orvel_cite/document.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto part = orvel_cite::Citations::parse(text);
  if (!part) {
    require(!part.error().text.empty());
    require(part.error().text.find('\n') == std::string::npos);
    return 0;
  }
  const std::string written = part->pretty();
  auto again = orvel_cite::Citations::parse(written);
  require(static_cast<bool>(again));
  require(again->pretty() == written);
  return 0;
}
