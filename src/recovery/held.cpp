/*
 * Keeps a table of the recovery copies this process has locked, together with the mark for the
 * document its window has open, under one mutex. Each lock is an flock on a small file named after
 * the hash of a path, and it lasts while the table keeps the descriptor open, so the kernel drops
 * it when the process ends in whatever way. Choosing a name for unsaved work goes through claim
 * and release, which take the mutex themselves.
 */
#include "recovery/held.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "orvel_base/utf8.h"

namespace ruvivudod::recovery {

namespace fs = std::filesystem;
using orvel_base::fail;
using orvel_base::Result;
using orvel_base::UniqueFd;

// The bytes are taken as unsigned, so one of 0x80 or more is not sign-extended into the high half.
// The buffer holds 16 digits and a NUL; an empty path gives the starting value, cbf29ce484222325.
std::string path_hash(const fs::path& copy) {
  const std::string text = orvel_base::utf8::lossy(copy.native());
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
  return out;
}

bool is_unsaved_name(const std::string& name) {
  return name.size() >= 8 && orvel_base::utf8::valid(name) && name.starts_with("unsaved") &&
         name.ends_with(".recover");
}

Result<Claim> Held::claim(const fs::path& lock_dir, const fs::path& copy) {
  std::lock_guard guard(mutex_);
  // A second descriptor on the same lock file would conflict with this process's own lock and come
  // back as HeldElsewhere, so the table is asked first.
  if (locks_.count(copy)) return Claim::Claimed;
  std::error_code ec;
  const fs::path lock_file = lock_dir / (path_hash(copy) + ".lock");
  auto cannot_lock = [&](const std::string& cause) {
    return fail("cannot lock the recovery copy " + orvel_base::utf8::lossy(copy.native()) +
                " with " + orvel_base::utf8::lossy(lock_file.native()) + ": " + cause);
  };
  fs::create_directories(lock_dir, ec);
  if (ec) return cannot_lock(ec.message());
  UniqueFd fd(::open(lock_file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd.valid()) return cannot_lock(std::strerror(errno));
  // LOCK_NB returns at once instead of waiting. EWOULDBLOCK alone means another holder; any other
  // error is a failure, and the descriptor closes itself on both returns.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return Claim::HeldElsewhere;
    return cannot_lock(std::strerror(errno));
  }
  locks_[copy] = std::move(fd);
  return Claim::Claimed;
}

void Held::release(const fs::path& copy) {
  std::lock_guard guard(mutex_);
  // Erasing the entry closes the descriptor, which drops the lock. The lock file stays in its
  // folder and serves the next claim.
  locks_.erase(copy);
}

bool Held::holds(const fs::path& copy) {
  std::lock_guard guard(mutex_);
  return locks_.count(copy) > 0;
}

std::vector<fs::path> Held::unsaved_held() {
  std::lock_guard guard(mutex_);
  std::vector<fs::path> out;
  for (const auto& [copy, fd] : locks_)
    if (is_unsaved_name(copy.filename().native())) out.push_back(copy);
  return out;
}

std::optional<fs::path> Held::own_unsaved_if_held() {
  std::lock_guard guard(mutex_);
  if (own_ && locks_.count(*own_)) return own_;
  return std::nullopt;
}

std::optional<fs::path> Held::placed(const fs::path& beside) {
  std::lock_guard guard(mutex_);
  auto it = placed_.find(beside);
  if (it == placed_.end()) return std::nullopt;
  return it->second;
}

void Held::place(const fs::path& beside, const fs::path& copy) {
  std::lock_guard guard(mutex_);
  placed_[beside] = copy;
}

void Held::unplace(const fs::path& beside) {
  std::lock_guard guard(mutex_);
  placed_.erase(beside);
}

Result<bool> Held::open_here(const fs::path& lock_dir, const fs::path& document) {
  std::lock_guard guard(mutex_);
  // The earlier mark goes first, so it is gone even when marking the new document fails.
  if (!open_file_.empty()) {
    ::unlink(open_file_.c_str());
    open_fd_ = UniqueFd();
    open_file_.clear();
  }
  if (document.empty()) return false;
  std::error_code ec;
  fs::create_directories(lock_dir, ec);
  if (ec)
    return fail("cannot make " + orvel_base::utf8::lossy(lock_dir.native()) + ": " + ec.message());
  // With process id 42 the mark is H-42.open. Windows on the same document share the part up to
  // the dash, which is what the scan below looks for.
  const std::string stem = path_hash(document) + "-";
  const fs::path mine = lock_dir / (stem + std::to_string(::getpid()) + ".open");
  UniqueFd fd(::open(mine.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return fail("cannot mark " + orvel_base::utf8::lossy(document.native()) +
                " open: " + std::strerror(errno));
  open_fd_ = std::move(fd);
  open_file_ = mine;
  bool elsewhere = false;
  for (fs::directory_iterator it(lock_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().native();
    if (it->path() == mine || !name.starts_with(stem) || !name.ends_with(".open")) continue;
    UniqueFd other(::open(it->path().c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!other.valid()) continue;
    // A lock that can be taken has no running owner, so its file is stale and is removed. Scanning
    // after the own mark is in place lets the later of two windows see the earlier one.
    if (::flock(other.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) elsewhere = true;
      continue;
    }
    ::unlink(it->path().c_str());  // left by a window that ended
  }
  return elsewhere;
}

Result<fs::path> Held::own_unsaved(const fs::path& dir, const fs::path& lock_dir) {
  if (auto held = own_unsaved_if_held()) return *held;
  const std::string pid = std::to_string(::getpid());
  // For process 42 the names run unsaved-42.recover, unsaved-42-1.recover and so on up to -999.
  // The mutex must not be held across claim, since it is not recursive.
  for (int k = 0; k < 1000; ++k) {
    const fs::path copy =
        dir / ("unsaved-" + pid + (k == 0 ? "" : "-" + std::to_string(k)) + ".recover");
    auto claimed = claim(lock_dir, copy);
    if (!claimed) return fail(claimed.error());
    if (*claimed == Claim::HeldElsewhere) continue;
    std::error_code ec;
    // symlink_status looks at the name itself, so a dangling link counts as taken too.
    if (fs::exists(fs::symlink_status(copy, ec))) {
      release(copy);  // an ended process's copy: left for recovery
      continue;
    }
    std::lock_guard guard(mutex_);
    own_ = copy;
    return copy;
  }
  return fail("no free name for a recovery copy in " + orvel_base::utf8::lossy(dir.native()));
}

}  // namespace ruvivudod::recovery
