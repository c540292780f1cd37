// What the watcher knows of a file at one moment: its identity and times from
// stat(2), and a digest of its bytes, so that a file touched without a change
// of content is judged the same.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvel_watch {

// Files above this size are judged by their metadata alone (hashing them on
// every notification would cost more than it saves).
inline constexpr std::uint64_t kHashLimit = 256ull * 1024 * 1024;

struct Meta {
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::int64_t ctime_ns = 0;
  bool operator==(const Meta&) const = default;
};

struct Stamp {
  bool exists = false;
  Meta meta;
  // SHA-256 of the content; absent above kHashLimit.
  std::optional<std::array<unsigned char, 32>> digest;

  // Same content as `other`, as far as the stamps can tell.
  bool same_content(const Stamp& other) const;
};

// stat(2) of the path, following links. On failure `errno_out` gets errno.
std::optional<Meta> meta_of(const std::string& path, int* errno_out);

// A full stamp: metadata and digest. On failure (other than the file being
// gone, which gives a stamp with `exists` false) gives nothing and sets
// `errno_out`.
std::optional<Stamp> take_stamp(const std::string& path, int* errno_out);

}  // namespace orvel_watch
