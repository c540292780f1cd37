/*
 * Entries become bytes on disk and bytes become entries again, with each device writing to its own
 * file and readers merging all of them. On the way out, stamps are checked, lines are built in
 * memory, and the file is opened, locked, measured, written and flushed, in that order, because
 * the length measured under the lock is what a failed write is cut back to. On the way in,
 * read_all picks the files, read_one adds each one's results to a shared Read, and the entries are
 * put in stamp order at the end.
 */
#include "orvel_cite/log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "orvel_base/atomic.h"
#include "orvel_base/text.h"
#include "orvel_base/unique_fd.h"
#include "orvel_base/utf8.h"
#include "orvel_cite/file.h"
#include "orvel_cite/text.h"

namespace orvel_cite::log {
namespace fs = std::filesystem;
using orvel_base::UniqueFd;

Result<Writer> Writer::open(const fs::path& folder, const std::string& device) {
  // The id is checked before any path is built from it, so a refused id leaves no folder behind.
  if (!hlc::is_device_id(device))
    return failure(Error::message(device + " is not a device id, and a device id names a file"));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failure(Error::io(folder.string() + ": " + ec.message()));
  Writer w;
  w.device_ = device;
  w.path_ = folder / (device + ".jsonl");
  return w;
}

Status write_all_and_sync(int fd, std::string_view bytes, WriteCall write) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A short write moves the start forward: if 60 of 100 bytes are taken, the next call offers
    // the 40 bytes from offset 60.
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(Error::io(std::strerror(errno)));
    // Without this exit, a call that takes nothing would leave the offset unchanged and the loop
    // would never end.
    if (n == 0) return failure(Error::io("failed to write whole buffer"));
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) return failure(Error::io(std::strerror(errno)));
  return done();
}

Status Writer::append(const std::vector<entry::Entry>& entries) const {
  // One foreign stamp anywhere in the batch refuses the whole batch, so a caller never has to work
  // out which entries were added.
  for (const entry::Entry& e : entries) {
    if (e.hlc.device != device_)
      return failure(Error::message("entry stamped by " + e.hlc.device + " cannot go in " +
                                    device_ +
                                    "'s log: an import mints new entries, it does not copy them"));
  }
  if (entries.empty()) return done();
  // All lines go into one buffer before the lock is taken, which keeps the lock short and gives a
  // failure a single length to return to.
  std::string buffer;
  for (const entry::Entry& e : entries) {
    buffer += e.line();
    buffer += '\n';
  }

  const std::string shown = path_.string();
  // A link or a FIFO in our own name would take the entries somewhere no
  // reader looks, or block: only a regular file is appended to.
  UniqueFd fd(::open(path_.c_str(),
                     O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (!fd.valid()) return failure(Error::os(shown, errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return failure(Error::os(shown, errno));
  if (!S_ISREG(st.st_mode))
    return failure(
        Error::message(shown + " is not a regular file, so no entries can be added to it"));

  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return failure(Error::os(shown, errno));
  }
  // The size is read again because another process may have appended while this one waited for the
  // lock; a size from before the wait could cut off its entries on rollback.
  if (::fstat(fd.get(), &st) != 0) return failure(Error::os(shown, errno));
  const off_t length = st.st_size;
  if (length > 0) {
    char last = 0;
    ssize_t n;
    do {
      n = ::pread(fd.get(), &last, 1, length - 1);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return failure(Error::os(shown, errno));
    // If the file ends in a half-written line, the buffer gains a leading line feed, so the
    // fragment stays one malformed line and the first new entry starts on its own.
    if (n == 1 && last != '\n') buffer.insert(buffer.begin(), '\n');
  }
  if (Status written = write_all_and_sync(fd.get(), buffer); !written) {
    // Leave the file as it was found, so that trying again adds each entry once.
    if (::ftruncate(fd.get(), length) == 0) (void)::fsync(fd.get());
    return failure(Error::io(shown + ": " + written.error().text));
  }
  if (::flock(fd.get(), LOCK_UN) != 0) return failure(Error::os(shown, errno));
  if (int err = fd.close_checked(); err != 0) return failure(Error::os(shown, err));
  return done();
}

Status read_one(const fs::path& file, Read& read) {
  const std::string shown = file.string();
  file::Contents contents = file::read_capped(file, kLogCap, false);
  using Refusal = file::Contents::Refusal;
  // A refused file is recorded and counts as success, so one bad file doesn't hide the other logs;
  // only an operating system error stops the read.
  switch (contents.refusal) {
    case Refusal::None:
      break;
    case Refusal::Link:
      read.skipped.push_back({file, shown + " is a symbolic link, so it was not read"});
      return done();
    case Refusal::NotRegular:
      read.skipped.push_back({file, shown + " is not a regular file, so it was not read"});
      return done();
    case Refusal::TooLarge:
      read.skipped.push_back({file, shown + " is larger than 256 MiB, so it was not read"});
      return done();
    case Refusal::Os:
      return failure(Error::os(shown, contents.err));
  }
  const std::string& text = contents.bytes;
  // The whole text is checked before any line is parsed, so one bad byte keeps out every entry of
  // the file.
  if (!orvel_base::utf8::valid(text)) {
    read.skipped.push_back({file, shown + " is not UTF-8 text, so it was not read"});
    return done();
  }

  const bool ends_open = text.empty() || text.back() != '\n';
  read.entries.reserve(read.entries.size() +
                       static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t line = 0;
  std::size_t start = 0;
  const std::string_view all = text;
  // The test allows start to equal the size: "a\n" yields "a" and then an empty piece at offset 2,
  // which is passed over as blank and ends the loop.
  while (start <= all.size()) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    const std::string_view piece = all.substr(start, end - start);
    ++line;
    const bool last = end == all.size();
    if (!orvel_base::trim_white_space(piece).empty()) {
      auto entry = entry::Entry::read_line(piece);
      if (entry) {
        read.entries.push_back(std::move(*entry));
      } else {
        read.malformed.push_back({file, line, entry.error(), last && ends_open});
      }
    }
    if (last) break;
    start = end + 1;
  }
  return done();
}

Result<Read> read_all(const fs::path& folder) {
  Read read;
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return read;
  std::error_code ec;
  std::vector<fs::path> files;
  fs::directory_iterator it(folder, ec);
  if (ec) return failure(Error::io(folder.string() + ": " + ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return failure(Error::io(folder.string() + ": " + ec.message()));
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    const std::size_t dot = name.rfind('.');
    // The last dot decides, so "x.jsonl.tmp" is passed over, and so is a bare ".jsonl", whose dot
    // is at position 0.
    if (dot == std::string::npos || dot == 0 ||
        name.compare(dot + 1, std::string::npos, "jsonl") != 0)
      continue;
    files.push_back(p);
  }
  // Directory order is unspecified, so sorting by name makes the result repeatable: entries with
  // equal stamps later stay in file name order, then line order.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() < b.filename().string();
  });
  for (const fs::path& f : files) {
    if (Status s = read_one(f, read); !s) return failure(s.error());
  }
  // Sort positions rather than entries, then move each entry once.
  std::vector<std::size_t> order(read.entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return read.entries[a].hlc < read.entries[b].hlc;
  });
  std::vector<entry::Entry> sorted;
  sorted.reserve(order.size());
  // The order holds each position once, so no entry is read after it has been moved; stamps 5, 3,
  // 5 give positions 1, 0, 2.
  for (std::size_t i : order) sorted.push_back(std::move(read.entries[i]));
  read.entries = std::move(sorted);
  return read;
}

}  // namespace orvel_cite::log
