// Device logs: one append-only ".jsonl" file per device in a library's log
// folder, each line one entry. Appends are serialised between processes by an
// exclusive lock on the file; readers take no lock. Log folders come from a
// file-sync service, so reading is hostile: only regular files of at most
// 256 MiB of UTF-8 text are read, and the rest is listed as skipped rather
// than failing the read.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_cite/entry.h"
#include "orvel_cite/error.h"

namespace orvel_cite::log {

inline constexpr std::size_t kLogCap = std::size_t{256} << 20;

struct Malformed {
  std::filesystem::path path;
  std::size_t line = 0;  // from 1, blank lines counted
  std::string message;   // the record reader's, with its position
  bool torn = false;     // the file's last line, with no line feed after it
};

// A file of the log folder that was not read, and why, in one sentence.
struct Skipped {
  std::filesystem::path path;
  std::string why;
};

struct Read {
  std::vector<entry::Entry> entries;  // sorted by stamp, stable
  std::vector<Malformed> malformed;
  std::vector<Skipped> skipped;
};

class Writer {
 public:
  // The writer of `device`'s log in `folder`, which is created when missing.
  // No file is opened yet.
  static Result<Writer> open(const std::filesystem::path& folder, const std::string& device);

  // Appends every entry in one locked, flushed write. Entries stamped by
  // another device fail the whole append before the file is opened. A torn
  // last line left by an earlier write is ended with a line feed first; a
  // failed write or flush cuts the file back to the length found under the
  // lock, so a retried append never doubles entries.
  Status append(const std::vector<entry::Entry>& entries) const;

  const std::string& device() const { return device_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::string device_;
  std::filesystem::path path_;
};

// Writes every byte (retrying interrupted writes), then flushes data and
// metadata to the storage device. A write that takes no byte ends it.
// `write` is the system's, or one that stands for a device in tests.
using WriteCall = ssize_t (*)(int, const void*, size_t);
Status write_all_and_sync(int fd, std::string_view bytes, WriteCall write = ::write);

// Every "*.jsonl" file of the folder in name order; a missing folder reads as
// nothing.
Result<Read> read_all(const std::filesystem::path& folder);
// Adds one file's entries and malformed lines to `read`, or lists it as
// skipped. Entries are not sorted here.
Status read_one(const std::filesystem::path& file, Read& read);

}  // namespace orvel_cite::log
