// The dictionary index: the list of packs this build may download, fetched
// from the address fixed when the program was built. As JSON:
//
//   {"dictionaries": [{"code": "fr", "url": "https://…/fr.zip",
//                      "sha256": "…64 hexadecimal digits…", "size": 1234567,
//                      "licence": "MPL-2.0", "gpl": false}, …]}
//
// `size` (bytes, optional) is what the pack is said to weigh; `gpl` marks a
// pack that is installed only when ORVEL_SPELL_GPL=1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"

namespace ruvivudod::spelling {

// The largest index read, in bytes.
inline constexpr std::uint64_t kMostIndexBytes = 1u << 20;

struct IndexEntry {
  std::string code;
  std::string url;
  std::string sha256;  // lower case
  std::uint64_t size = 0;
  std::string licence;
  bool gpl = false;
};

struct Index {
  std::vector<IndexEntry> entries;  // one per code, in the index's order
  // The entry of that exact code, or nullptr.
  const IndexEntry* find(const std::string& code) const;
};

// Reads an index. An entry without a valid code, an https address or a
// 64-digit digest, or one repeating an earlier code, is left out; a text
// that is not such an object fails with one sentence.
orvel_base::Result<Index> parse_index(std::string_view text);

}  // namespace ruvivudod::spelling
