/*
 * Writes a complete temporary file beside the target, then renames it into place. replace_like
 * owns the descriptor and the temporary name, and lends the descriptor to a callback that supplies
 * the content; write_replacing is that callback for a string in memory. The order of write, flush,
 * permissions, close and rename matters, since a failure at any of them removes the temporary file
 * and leaves the target as it was.
 */
#include "commands/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "commands/path_text.h"

namespace ruvivudod {
namespace {

std::atomic<unsigned long long> g_count{0};

std::string sys(int e) { return std::strerror(e); }

mode_t current_umask() {
  mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// The file a link points at (resolved), else the path itself.
std::string followed(const std::string& path) {
  struct stat st;
  // lstat reports the link itself, where stat would follow it and never show a link.
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string out(real);
      std::free(real);
      return out;
    }
  }
  return path;
}

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "docs/a.txt" gives "docs", "/a.txt" gives "/", and a bare "a.txt" gives ".".
  return slash == 0 ? std::string(1, '/') : path.substr(0, slash);
}

}  // namespace

Status replace_like(const std::string& target_in, const std::string& like, const FileWriter& write) {
  const std::string shown = lossy(target_in);
  const std::string target = followed(target_in);
  auto name = last_component(target);
  if (!name) return shown + " is not a file path";
  // The temporary file must share the target's folder, because rename cannot cross file systems.
  const std::string folder = folder_of(target);

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = folder + "/" + *name + "." + std::to_string(::getpid()) + "-" +
          std::to_string(g_count.fetch_add(1)) + ".tmp";
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // A taken name moves on to the next counter value; other errors end the attempt at once.
    if (fd < 0 && errno != EEXIST) return "cannot write " + shown + ": " + sys(errno);
  }
  if (fd < 0) return "cannot write " + shown + ": no free temporary name";

  // Callers build the text first, so errno is read before close and unlink can change it.
  auto abandon = [&](std::string text) -> Status {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return text;
  };

  struct stat st;
  mode_t mode;
  if (::stat(like.c_str(), &st) == 0) {
    // Keeps only the read, write and execute bits; set-id and sticky bits are not carried over.
    mode = st.st_mode & 0777;
  } else if (errno == ENOENT) {
    // With a umask of 022 a new file gets 0644.
    mode = 0666 & ~current_umask();
  } else {
    return abandon("cannot write " + shown + ": its permissions could not be read (" + sys(errno) + ")");
  }
  // A Status holding text means failure here, and an empty one success.
  if (auto err = write(fd)) return abandon(*err);
  // Flushed before the rename, so that a crash cannot leave the target's name on data that never
  // reached the disk.
  if (::fsync(fd) != 0) return abandon("could not flush " + shown + ": " + sys(errno));
  if (::fchmod(fd, mode) != 0) {
    return abandon("cannot write " + shown + ": its permissions could not be kept (" + sys(errno) + ")");
  }
  if (::close(fd) != 0) {
    // The descriptor is not to be closed again after a failed close, so abandon must only unlink.
    fd = -1;
    return abandon("could not flush " + shown + ": " + sys(errno));
  }
  fd = -1;
  if (::rename(tmp.c_str(), target.c_str()) != 0) return abandon("cannot write " + shown + ": " + sys(errno));
  // The new file is already in place, so failing to open or flush the folder is not reported.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

Status write_replacing(const std::string& target, const std::string& bytes) {
  const std::string shown = lossy(target);
  return replace_like(target, target, [&](int fd) -> Status {
    size_t done = 0;
    // A short write continues at done; empty bytes skip the loop and produce an empty file.
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "cannot write " + shown + ": " + (n < 0 ? sys(errno) : "no bytes were written");
      done += static_cast<size_t>(n);
    }
    return std::nullopt;
  });
}

}  // namespace ruvivudod
