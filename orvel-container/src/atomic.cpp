/*
 * Replaces files so that a reader sees either the old content or the new, never a half-written
 * mix. The new content goes to a temporary file in the target's own folder, gets its permission
 * bits, is flushed and closed, and is then renamed over the target. The function that does this
 * takes the content from a callback; writing a block of bytes and copying an existing file are two
 * callbacks for it. A failure before the rename leaves the target as it was and removes the
 * temporary file.
 */
#include "atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "unique_fd.hpp"
#include "utf8.hpp"

namespace orvel_container {

using orvel_base::fail;
using orvel_base::ok;
using orvel_base::Result;
using orvel_base::Status;

namespace fs = std::filesystem;

namespace {

// Shared by the whole process, so threads writing the same target at once get different temporary
// names.
std::atomic<std::uint64_t> COUNT{0};
constexpr int kNamesTried = 100;
constexpr int kMaxLinks = 40;

std::string shown(const fs::path& path) { return utf8::lossy(path.native()); }

std::string cannot_write(const fs::path& target, std::string_view cause) {
  return "cannot write " + shown(target) + ": " + std::string(cause);
}

// The file a chain of symbolic links leads to; the path itself when it is
// no link (or does not exist yet).
Result<fs::path> resolve_links(const fs::path& path) {
  fs::path current = path;
  // A chain of 40 links still resolves, because the last pass finds the file itself; with 41
  // links, or a loop, the result is ELOOP.
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // Some links, such as those under /proc, report a size of 0, so 256 bytes are assumed for
    // them.
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return fail(std::strerror(errno));
    link.resize(static_cast<std::size_t>(n));
    fs::path next(link);
    // A relative link is resolved against the folder that holds the link, not the working
    // directory.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return fail(std::strerror(ELOOP));
}

// Makes the rename itself last through a crash. It is best effort, as the new file is already in
// place by then.
void sync_folder(const fs::path& folder) {
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

// Read from /proc because umask() can report the mask only by setting it, which would briefly
// change it for other threads. A line with 0022 is parsed as octal and gives 022.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  // The usual default, for when the status file or its line is not there.
  return 022;
}

// Returns 0 or an errno value. A write may take only part of the bytes, so the loop goes on from
// where it stopped.
int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that makes no progress would loop forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

Status replace_atomically_like(const fs::path& target, const fs::path& like, const Writer& write) {
  const fs::path name = target.filename();
  // A path that ends in a slash has an empty file name and is refused here, before anything is
  // created.
  if (name.empty() || name == "." || name == "..")
    return fail(shown(target) + " is not a file path");

  // The rename must hit the file behind a link; aimed at the link, it would replace the link with
  // a plain file.
  auto real = resolve_links(target);
  if (!real) return fail(cannot_write(target, real.error()));
  const fs::path folder = real->parent_path();
  const std::string base = real->filename().native();

  // A fresh temporary sibling, private until its bits are set.
  UniqueFd fd;
  fs::path temp;
  for (int attempt = 0; attempt < kNamesTried && !fd.valid(); ++attempt) {
    const std::uint64_t n = COUNT.fetch_add(1);
    // The name stays in the same folder because rename cannot cross file systems. For report.docx,
    // process 1234 and count 0 it is report.docx.1234-0.tmp.
    temp = folder / (base + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Only a name already taken is worth another try; other errors would come back each time.
    if (!fd.valid() && errno != EEXIST) return fail(cannot_write(target, std::strerror(errno)));
  }
  if (!fd.valid()) return fail(cannot_write(target, "no free temporary name"));

  auto failed = [&](std::string text) {
    fd.reset();
    ::unlink(temp.c_str());
    return fail(std::move(text));
  };

  mode_t mode;
  struct stat st {};
  if (::stat(like.c_str(), &st) == 0) {
    // Keeps the read, write and execute bits and drops setuid, setgid and sticky.
    mode = st.st_mode & 0777;
  } else if (errno == ENOENT) {
    // No file to copy from, so the mode is that of a newly created file: 0666 with umask 022 gives
    // 0644.
    mode = 0666 & ~current_umask();
  } else {
    return failed(cannot_write(
        target, "its permissions could not be read (" + std::string(std::strerror(errno)) + ")"));
  }

  if (Status written = write(fd.get()); !written) return failed(written.error());
  // Set on the descriptor, since the umask does not apply to fchmod, and before the rename, so the
  // file never appears under its final name with the wrong bits.
  if (::fchmod(fd.get(), mode) != 0)
    return failed(cannot_write(
        target, "its permissions could not be kept (" + std::string(std::strerror(errno)) + ")"));
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // empty file.
  if (::fsync(fd.get()) != 0)
    return failed("could not flush " + shown(target) + ": " + std::strerror(errno));
  if (int err = fd.close_checked(); err != 0)
    return failed(cannot_write(target, std::strerror(err)));
  if (::rename(temp.c_str(), real->c_str()) != 0)
    return failed(cannot_write(target, std::strerror(errno)));
  sync_folder(folder);
  return ok();
}

Status write_atomic(const fs::path& path, std::string_view bytes) {
  return replace_atomically_like(path, path, [&](int fd) -> Status {
    if (int err = write_all(fd, bytes); err != 0)
      return fail(cannot_write(path, std::strerror(err)));
    return ok();
  });
}

// The copy takes the permission bits of the original as well as its bytes. If the original cannot
// be read, an earlier copy stays as it was.
Status keep_original_copy(const fs::path& original, const fs::path& copy) {
  return replace_atomically_like(copy, original, [&](int fd) -> Status {
    UniqueFd in(::open(original.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid()) return fail(std::strerror(errno));
    std::string buffer(1 << 20, '\0');
    for (;;) {
      ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(std::strerror(errno));
      }
      if (n == 0) return ok();
      if (int err = write_all(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)));
          err != 0)
        return fail(std::strerror(err));
    }
  });
}

}  // namespace orvel_container
