#include "orvel_base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvel_base {

std::string not_a_file(unsigned mode) {
  const char* kind = "something other than a file";
  if (S_ISFIFO(mode)) kind = "a named pipe";
  if (S_ISDIR(mode)) kind = "a folder";
  if (S_ISCHR(mode)) kind = "a character device";
  if (S_ISBLK(mode)) kind = "a block device";
  if (S_ISSOCK(mode)) kind = "a socket";
  if (S_ISLNK(mode)) kind = "a symbolic link";
  return std::string("it is ") + kind + ", not a file";
}

Result<OpenedFile> open_regular(const std::filesystem::path& path, bool follow_links) {
  // Non-blocking, so that opening a pipe with no writer (or a device that
  // waits for one) returns at once and can be refused below.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  UniqueFd fd(::open(path.c_str(), flags));
  struct stat st {};
  if (!fd.valid()) {
    // Some kinds (a socket, a link not followed) cannot be opened at all:
    // say what they are.
    const int err = errno;
    const int found = follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (found == 0 && !S_ISREG(st.st_mode)) return fail(not_a_file(st.st_mode));
    return fail(std::strerror(err));
  }
  if (::fstat(fd.get(), &st) != 0) return fail(std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return fail(not_a_file(st.st_mode));
  const int now = ::fcntl(fd.get(), F_GETFL);
  if (now >= 0) ::fcntl(fd.get(), F_SETFL, now & ~O_NONBLOCK);
  return OpenedFile{std::move(fd), static_cast<std::uint64_t>(st.st_size), st.st_mode & 07777u,
                    st.st_uid};
}

Result<std::string> read_up_to(int fd, std::uint64_t limit) {
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0)
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, limit) + 1));
  char buffer[1 << 16];
  while (out.size() <= limit) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  if (out.size() > limit + 1) out.resize(static_cast<std::size_t>(limit + 1));
  return out;
}

}  // namespace orvel_base
