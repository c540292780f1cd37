// The suite's recent lists: one append-only `.jsonl` file per application
// under the suite's state folder (see README.md for the line format and when
// a list is trimmed).
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"

namespace orvel_recent {

// A list grows to this size before it is trimmed...
inline constexpr std::size_t kTrimAbove = 64 * 1024;
// ...to the newest line of this many paths.
inline constexpr std::size_t kKeepPaths = 50;
inline constexpr std::size_t kMaxTitle = 256;

struct Entry {
  std::string path;
  std::string app;
  std::string title;
  std::string at;
};

// The suite's state folder: the XDG state folder (orvel_base::xdg_state_home)
// joined with "vazovoduzed"; nothing when there is none.
std::optional<std::filesystem::path> state_folder();

// The list file of an application; nothing without a state folder or for a
// key outside [a-z0-9-].
std::optional<std::filesystem::path> list_path(const std::string& app);

// Appends an entry for the file (its canonical path, the key, the title, the
// time) to the application's list, trimming the list when it has grown long.
// Fails with a text; callers may ignore it.
orvel_base::Status record(const std::string& app, const std::string& path,
                          const std::string& title);

// The application's list, newest first, one entry per path.
std::vector<Entry> entries(const std::string& app);

}  // namespace orvel_recent
