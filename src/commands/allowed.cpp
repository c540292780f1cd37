/*
 * Issues random ids for file paths and turns those ids back into paths. Allowed::permit draws an
 * id, pairs it with a display name and stores the path under it; resolve looks the id up under the
 * same mutex. A failure of the random source travels up as an error before the table is touched.
 */
#include "commands/allowed.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/path_text.h"
#include "orvel_base/utf8.h"

namespace ruvivudod {

using orvel_base::fail;
using orvel_base::Result;
using orvel_base::Status;

namespace {

// Fills the buffer from getrandom(2), falling back to /dev/urandom only when
// the kernel lacks the call. Returns the system's error text on failure.
Status random_bytes(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      // getrandom may deliver fewer bytes than asked, so the next call continues at out + got.
      got += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // Leaves the loop with got still below n, which is what leads on to /dev/urandom; other errors
    // return.
    if (r < 0 && errno == ENOSYS) break;
    return fail(r < 0 ? std::strerror(errno) : "no bytes");
  }
  if (got == n) return orvel_base::ok();
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  while (got < n) {
    ssize_t r = ::read(fd, out + got, n - got);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      // The error text is taken before close, which may overwrite errno.
      std::string cause = r < 0 ? std::strerror(errno) : "it ended early";
      ::close(fd);
      return fail(cause);
    }
  }
  ::close(fd);
  return orvel_base::ok();
}

}  // namespace

nlohmann::ordered_json Chosen::to_json() const {
  nlohmann::ordered_json j;
  j["id"] = id;
  j["name"] = name;
  return j;
}

nlohmann::ordered_json to_json(const std::vector<Chosen>& list) {
  auto arr = nlohmann::ordered_json::array();
  for (const auto& c : list) arr.push_back(c.to_json());
  return arr;
}

Result<std::string> new_id() {
  unsigned char bytes[16];
  if (Status got = random_bytes(bytes, sizeof bytes); !got) {
    return fail("Ruze could not make a file id, because the system's random source failed (" +
                got.error() + ").");
  }
  static const char hex[] = "0123456789abcdef";
  std::string id = "f";
  for (unsigned char b : bytes) {
    // High half first: byte 0x3a appends "3a", so 16 bytes give 32 digits.
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

Result<std::string> exact(const std::string& path) {
  if (orvel_base::utf8::valid(path)) return path;
  return fail(
      orvel_base::utf8::lossy(path) +
      " has characters in its name that RuvivUdod cannot use. Rename the file and try again.");
}

Result<Chosen> Allowed::permit(const std::string& path) {
  auto id = new_id();
  if (!id) return fail(id.error());
  Chosen chosen{id.value(), display_name(path)};
  std::lock_guard lock(mutex_);
  // The table keeps the path's own bytes, not the display name. Permitting one path twice gives
  // two ids, and both resolve.
  paths_[chosen.id] = path;
  return chosen;
}

std::optional<std::string> Allowed::resolve(const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(id);
  if (it == paths_.end()) return std::nullopt;
  // Returned as a copy, so it stays valid once the lock is released.
  return it->second;
}

}  // namespace ruvivudod
