// The records a document's citations part is made of. Only the identity key
// lives here so far; the citations part itself lands with the citation
// commands.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvel_cite {

// One identity key of a work: kind ("doi", "arxiv", "isbn",
// "title-year-author", "title-author"), its normalised value, and the keying
// number it was made with (read and written back, never decided on).
struct Key {
  std::string kind;
  std::string value;
  std::uint32_t keying = 0;

  friend bool operator==(const Key&, const Key&) = default;

  // The JSON value a work's "keys" field holds: an array of one object per
  // key with exactly "keying", "kind" and "value" (members in name order).
  static nlohmann::json serialize_list(const std::vector<Key>& keys);
};

}  // namespace orvel_cite
