/*
 * Opens, checks and reads a file through one descriptor, so the type and size tested belong to the
 * very file that is read, even if the path is replaced meanwhile.
 */
#include "orvel_cite/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "orvel_base/unique_fd.h"

namespace orvel_cite::file {

Contents read_capped(const std::filesystem::path& path, std::size_t cap, bool follow_links) {
  Contents c;
  auto refuse = [&](Contents::Refusal why, int err = 0) {
    c.bytes.clear();
    c.refusal = why;
    c.err = err;
    return std::move(c);
  };
  // O_NONBLOCK keeps the open of a pipe without a writer from waiting; the regular-file check then
  // refuses it.
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW);
  orvel_base::UniqueFd fd(::open(path.c_str(), flags));
  if (!fd.valid()) {
    if (errno == ELOOP && !follow_links) return refuse(Contents::Refusal::Link);
    return refuse(Contents::Refusal::Os, errno);
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return refuse(Contents::Refusal::Os, errno);
  if (!S_ISREG(st.st_mode)) return refuse(Contents::Refusal::NotRegular);
  if (static_cast<std::uint64_t>(st.st_size) > cap) return refuse(Contents::Refusal::TooLarge);

  // Read to the end but never past the cap: the file may grow meanwhile.
  c.bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == c.bytes.size()) {
      if (got > cap) return refuse(Contents::Refusal::TooLarge);
      // Makes room for at most one byte past the cap, enough to notice growth. With cap 10 and 10
      // bytes read the buffer becomes 11: end of file now means success, an eleventh byte
      // TooLarge.
      c.bytes.resize(std::min(cap + 1, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd.get(), c.bytes.data() + got, c.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse(Contents::Refusal::Os, errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  c.bytes.resize(got);
  if (got > cap) return refuse(Contents::Refusal::TooLarge);
  return c;
}

}  // namespace orvel_cite::file
