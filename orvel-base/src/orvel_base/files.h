// Opening a path someone chose, for reading, without ever blocking on it: the
// path is opened non-blocking and must turn out to be a regular file, so that a
// named pipe, a device, a socket or a folder is refused with a phrase instead
// of freezing the caller, and a loop of links fails with the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "orvel_base/result.h"
#include "orvel_base/unique_fd.h"

namespace orvel_base {

struct OpenedFile {
  UniqueFd fd;             // blocking reads from here on
  std::uint64_t size = 0;  // as fstat gave them when opened
  std::uint32_t mode = 0;  // permission bits
  std::uint32_t owner = 0;
};

// Opens `path` for reading. With `follow_links` false a symbolic link at
// `path` is refused ("it is a symbolic link, not a file"). Failures are the
// cause alone, for the caller to put after the file's name: the system's
// error text ("No such file or directory", "Too many levels of symbolic
// links", "Permission denied"), or not_a_file's phrase.
Result<OpenedFile> open_regular(const std::filesystem::path& path, bool follow_links = true);

// Reads from `fd` to its end, but never more than `limit` + 1 bytes, so that a
// caller can tell a file over its limit by the size. Fails with the system's
// error text.
Result<std::string> read_up_to(int fd, std::uint64_t limit);

// "it is a named pipe, not a file" and the like for a file-type mode that is
// not a regular file (a folder, a character device, a block device, a socket,
// a symbolic link).
std::string not_a_file(unsigned mode);

}  // namespace orvel_base
