/*
 * Turns a path into a Stamp and decides whether two stamps stand for the same content. take_stamp
 * reads metadata and digest through one descriptor, so both describe the same file even if another
 * is renamed over the path meanwhile; meta_of is the cheap look, without opening the file. A file
 * that is gone is a valid stamp for the first but a failure with errno for the second.
 */
#include "orvel_watch/stamp.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace orvel_watch {
namespace {

Meta meta_from(const struct stat& st) {
  Meta m;
  m.dev = st.st_dev;
  m.ino = st.st_ino;
  m.size = static_cast<std::uint64_t>(st.st_size);
  m.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  m.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return m;
}

struct MdFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

// Goes from cheap to costly: equal metadata settles it without a digest, and different sizes
// cannot hold the same bytes. When the metadata differs and either digest is absent, the answer is
// "not the same", so doubt counts as a change.
bool Stamp::same_content(const Stamp& other) const {
  if (exists != other.exists) return false;
  if (!exists) return true;
  if (meta == other.meta) return true;
  if (meta.size != other.meta.size) return false;
  if (digest && other.digest) return *digest == *other.digest;
  return false;
}

std::optional<Meta> meta_of(const std::string& path, int* errno_out) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *errno_out = errno;
    return std::nullopt;
  }
  return meta_from(st);
}

std::optional<Stamp> take_stamp(const std::string& path, int* errno_out) {
  Stamp stamp;
  // Non-blocking: a named pipe or a device in the file's place is stamped by
  // its metadata, never waited on.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return stamp;  // gone
    *errno_out = errno;
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    *errno_out = errno;
    ::close(fd);
    return std::nullopt;
  }
  stamp.exists = true;
  stamp.meta = meta_from(st);
  if (S_ISREG(st.st_mode) && stamp.meta.size <= kHashLimit) {
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
    std::vector<unsigned char> buf(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
      ssize_t n = ::read(fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *errno_out = errno;
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      total += static_cast<std::uint64_t>(n);
      // The digest then stays absent, as for a file that was above the limit from the start.
      if (total > kHashLimit) break;  // grew while read: judge by metadata
      EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n));
    }
    if (total <= kHashLimit) {
      std::array<unsigned char, 32> d{};
      unsigned int len = 0;
      EVP_DigestFinal_ex(ctx.get(), d.data(), &len);
      stamp.digest = d;
    }
  }
  ::close(fd);
  return stamp;
}

}  // namespace orvel_watch
