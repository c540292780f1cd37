/*
 * Replaces files by way of a temporary sibling and a rename. write_atomic and keep_original_copy
 * go through replace_atomically_like, which follows links and settles the permission bits;
 * write_private skips both and fixes the bits at 0600. All three end in replace_through_temporary,
 * which clears leftovers, creates the sibling, runs the writer, sets the bits, flushes, closes,
 * renames and syncs the folder, in that order. A failure once the sibling exists, up to and
 * including the rename, removes it.
 */
#include "orvel_base/atomic.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "orvel_base/files.h"
#include "orvel_base/utf8.h"

namespace orvel_base {

namespace fs = std::filesystem;

namespace {

// Shared by all threads, so two writes of one target in this process never pick the same temporary
// name.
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
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    // Some file systems, such as /proc, report a link's size as 0, hence the 256. readlink adds no
    // closing NUL, so the count it returns sets the length.
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return fail(std::strerror(errno));
    link.resize(static_cast<std::size_t>(n));
    fs::path next(link);
    // A relative link counts from the folder that holds it, not from the working directory: /a/b
    // pointing to ../c gives /a/../c.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return fail(std::strerror(ELOOP));
}

// A rename survives a power cut only once the folder itself is flushed. Errors are dropped because
// the new file is already in place by then.
void sync_folder(const fs::path& folder) {
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

bool names_a_file(const fs::path& target) {
  const fs::path name = target.filename();
  return !(name.empty() || name == "." || name == "..");
}

}  // namespace

namespace {

// The process id in "{pid}-{n}.tmp", or 0 when `rest` is not of that form.
pid_t temporary_owner(std::string_view rest) {
  // For "4321-7.tmp" the dash is at 4, so the pid is "4321" and n has 10 - 4 - 1 - 4 = 1
  // character, "7". As ".tmp" holds no dash, that length cannot go below zero.
  const std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || !rest.ends_with(".tmp")) return 0;
  const std::string_view pid = rest.substr(0, dash);
  const std::string_view n = rest.substr(dash + 1, rest.size() - dash - 1 - 4);
  auto digits = [](std::string_view s) {
    // Nineteen digits always fit in 64 bits, so stoull below cannot throw for range.
    return !s.empty() && s.size() <= 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(pid) || !digits(n)) return 0;
  const unsigned long long value = std::stoull(std::string(pid));
  return value > 0 && value <= 0x7FFFFFFF ? static_cast<pid_t>(value) : 0;
}

// Signal 0 only asks whether the process exists. EPERM means it runs under another user, so ESRCH
// alone counts as ended.
bool process_ended(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

void remove_stale_temporaries(const fs::path& target) {
  auto real = resolve_links(target);
  if (!real || !names_a_file(*real)) return;
  const fs::path folder = real->parent_path().empty() ? fs::path(".") : real->parent_path();
  const std::string prefix = real->filename().native() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (!name.starts_with(prefix)) continue;
    const pid_t pid = temporary_owner(std::string_view(name).substr(prefix.size()));
    // A file with this process's own id may belong to a write under way on another thread.
    if (pid == 0 || pid == ::getpid() || !process_ended(pid)) continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    ::unlink(it->path().c_str());
  }
}

// umask() can be read only by setting it, which would briefly change it for every thread, so the
// octal "Umask:" line of /proc is parsed instead; 022 stands in when there is none.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

int write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Without this, a write that takes nothing would loop forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

namespace {

// The bits the new file takes, or the text that ends the write.
using ModeOf = std::function<Result<mode_t>()>;

// Writes through a fresh temporary sibling of `real` and renames it over
// `real`; messages name `target`, the path the caller gave.
Status replace_through_temporary(const fs::path& target, const fs::path& real,
                                 const ModeOf& mode_of, const Writer& write) {
  // The sibling must share the target's folder: rename works only within one file system.
  const fs::path folder = real.parent_path();
  const std::string base = real.filename().native();
  remove_stale_temporaries(real);

  // A fresh temporary sibling, private until its bits are set.
  UniqueFd fd;
  fs::path temp;
  for (int attempt = 0; attempt < kNamesTried && !fd.valid(); ++attempt) {
    const std::uint64_t n = COUNT.fetch_add(1);
    temp = folder / (base + "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
    // O_EXCL refuses a name already taken, even by a link, and the loop then tries the next
    // number; any other error ends the write.
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid() && errno != EEXIST) return fail(cannot_write(target, std::strerror(errno)));
  }
  if (!fd.valid()) return fail(cannot_write(target, "no free temporary name"));

  auto failed = [&](std::string text) {
    fd.reset();
    ::unlink(temp.c_str());
    return fail(std::move(text));
  };

  auto mode = mode_of();
  if (!mode) return failed(mode.error());
  // The writer's text is passed on as it is, without the "cannot write" prefix.
  if (Status written = write(fd.get()); !written) return failed(written.error());
  // fchmod sets the bits exactly, where the mode given to open is cut by the umask. Coming after
  // the write, it keeps the content private until complete.
  if (::fchmod(fd.get(), *mode) != 0)
    return failed(cannot_write(
        target, "its permissions could not be kept (" + std::string(std::strerror(errno)) + ")"));
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // empty or partial file.
  if (::fsync(fd.get()) != 0)
    return failed("could not flush " + shown(target) + ": " + std::strerror(errno));
  // Closing can still report a write error, so it is checked while the old file is untouched.
  if (int err = fd.close_checked(); err != 0)
    return failed(cannot_write(target, std::strerror(err)));
  if (::rename(temp.c_str(), real.c_str()) != 0)
    return failed(cannot_write(target, std::strerror(errno)));
  sync_folder(folder);
  return ok();
}

Writer bytes_writer(const fs::path& target, std::string_view bytes) {
  // The lambda holds only a view of the bytes; they must outlive the write, as they do while the
  // public call runs.
  return [target, bytes](int fd) -> Status {
    if (int err = write_all(fd, bytes); err != 0)
      return fail(cannot_write(target, std::strerror(err)));
    return ok();
  };
}

}  // namespace

Status replace_atomically_like(const fs::path& target, const fs::path& like, const Writer& write) {
  if (!names_a_file(target)) return fail(shown(target) + " is not a file path");
  auto real = resolve_links(target);
  if (!real) return fail(cannot_write(target, real.error()));
  auto mode_of = [&]() -> Result<mode_t> {
    struct stat st {};
    // Set-user-id, set-group-id and sticky bits are dropped. With no file to copy from, a umask of
    // 022 gives 0666 & ~022 = 0644; other errors end the write.
    if (::stat(like.c_str(), &st) == 0) return static_cast<mode_t>(st.st_mode & 0777);
    if (errno == ENOENT) return static_cast<mode_t>(0666 & ~current_umask());
    return fail(cannot_write(
        target, "its permissions could not be read (" + std::string(std::strerror(errno)) + ")"));
  };
  return replace_through_temporary(target, *real, mode_of, write);
}

Status write_private(const fs::path& path, std::string_view bytes) {
  if (!names_a_file(path)) return fail(shown(path) + " is not a file path");
  return replace_through_temporary(
      path, path, [] { return Result<mode_t>(0600); }, bytes_writer(path, bytes));
}

Status write_atomic(const fs::path& path, std::string_view bytes) {
  return replace_atomically_like(path, path, bytes_writer(path, bytes));
}

Status keep_original_copy(const fs::path& original, const fs::path& copy) {
  // The original is opened inside the writer, so a failure to open or read it also removes the
  // temporary file and leaves an earlier copy intact.
  return replace_atomically_like(copy, original, [&](int fd) -> Status {
    auto opened = orvel_base::open_regular(original);
    if (!opened) return fail(opened.error());
    const UniqueFd in = std::move(opened->fd);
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

}  // namespace orvel_base
