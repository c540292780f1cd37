// Reading whole files that come from outside (a synced library folder, a
// chosen .bib file) without hanging or overrunning: opened non-blocking,
// regular files only, never more than `cap` bytes held.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace orvel_cite::file {

struct Contents {
  enum class Refusal { None, Link, NotRegular, TooLarge, Os };
  std::string bytes;
  Refusal refusal = Refusal::None;
  int err = 0;  // the errno of an Os refusal (ENOENT for a missing file)

  bool ok() const { return refusal == Refusal::None; }
};

// The file's bytes, or why not. With `follow_links` false a symbolic link
// is refused as Link.
Contents read_capped(const std::filesystem::path& path, std::size_t cap, bool follow_links);

}  // namespace orvel_cite::file
