// Opening a ZIP archive for reading the one safe way: the end-record check
// and the entry-name check on the raw bytes first, then the archive reader,
// then a check that the reader sees the very directory that was checked.
// Used by the package reader, and by readers of Word packages and of
// packages embedded in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvel_base/result.h"
#include "zip_handle.hpp"

namespace orvel_container {

struct CheckedArchive {
  ZipArchive archive;
  std::vector<std::string> names;  // raw entry names, in directory (index) order
};

struct ArchiveError {
  bool cannot_open = false;  // true: the file could not be opened at all
  std::string text;          // the cause, or why the archive was refused
};

// Opens the file at `path`, which must be a regular file: anything else
// (a named pipe, a device, a folder) is refused at once, without blocking,
// with `cannot_open` and orvel_base::open_regular's phrase.
orvel_base::Result<CheckedArchive, ArchiveError> open_archive_file(const std::string& path);

// Opens bytes in memory, which must outlive the archive.
orvel_base::Result<CheckedArchive, ArchiveError> open_archive_bytes(std::string_view bytes);

}  // namespace orvel_container
