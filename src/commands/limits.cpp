/*
 * Turns a byte count into short text for people, choosing the unit by size.
 */
#include "commands/limits.h"

#include <cstdio>

namespace ruvivudod::limits {

std::string size_text(std::uint64_t n) {
  constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;
  if (n < KiB) return std::to_string(n) + " bytes";
  // Adding KiB - 1 rounds up: 1025 gives 2 KB, and 1048575 gives 1024 KB, not 1 MB.
  if (n < MiB) return std::to_string((n + KiB - 1) / KiB) + " KB";
  if (n < GiB) return std::to_string((n + MiB - 1) / MiB) + " MB";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f GB", static_cast<double>(n) / static_cast<double>(GiB));
  return buf;
}

}  // namespace ruvivudod::limits
