// libFuzzer target for the BibTeX reader. Built and run by tools/fuzz-bibtex
// (clang, AddressSanitizer and UBSan), and for a few seconds by make test.
//
// Beyond "no crash", each run checks the reader's promises on any bytes:
// every item has a string "id" and "type", every problem names a line of the
// text, the items are valid UTF-8 JSON, and what comes out stays within a
// fixed multiple of what went in (the @string caps).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvel_base/utf8.h"
#include "orvel_cite/bibtex.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const orvel_cite::bibtex::Imported read = orvel_cite::bibtex::from_bibtex(text);

  std::size_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& p : read.problems) {
    require(p.line >= 1 && p.line <= lines);
    require(!p.what.empty());
  }
  std::size_t out = 0;
  for (const auto& item : read.records) {
    auto id = item.find("id");
    auto type = item.find("type");
    require(id != item.end() && id->second.is_string());
    require(type != item.end() && type->second.is_string());
    // Throws (and so aborts the run) on ill-formed UTF-8.
    out += orvel_cite::Json(item).dump().size();
  }
  // Expansions are capped at four times the text; escaping at most doubles
  // a character and the names and members add a bounded amount per byte.
  require(out <= 16 * size + 64 * (read.records.size() + 1));

  // The pieces on their own, on UTF-8 text as the reader hands them.
  if (size > 8192) return 0;
  const std::string clean = orvel_base::utf8::lossy(text);
  (void)orvel_cite::Json(orvel_cite::bibtex::decode(clean)).dump();
  (void)orvel_cite::bibtex::parse_names(clean).dump();
  return 0;
}
