// The hash of the asset table's keys. The build step that writes the table
// and the shell that reads it must agree on it, so both include this.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel_shell {

inline uint64_t asset_hash(std::string_view key, uint64_t seed) {
  uint64_t h = 1469598103934665603ull ^ seed;  // FNV-1a, then a final mix
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 32;
  return h;
}

}  // namespace orvel_shell
