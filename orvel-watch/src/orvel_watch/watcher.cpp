/*
 * Compares watched files with a baseline stamp and calls back when the content differs or the file
 * is gone. Two threads lead to judge(): one follows inotify events on the files' folders, the
 * other looks at every entry at intervals and so covers what inotify misses. mutex_ protects the
 * entries and the folder maps, while each entry's guard keeps judging out as long as a caller
 * holds it. Where both are needed, the guard is locked before mutex_. A program that writes a
 * watched file does so under hold() and then calls written(), which makes the result the new
 * baseline.
 */
#include "orvel_watch/watcher.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace orvel_watch {
namespace {

// Folders are watched rather than files, because a watch on a file follows its inode and would be
// lost when a save renames a new file over the old one.
constexpr uint32_t kDirEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                IN_CREATE | IN_ATTRIB | IN_MODIFY | IN_DELETE_SELF | IN_MOVE_SELF |
                                IN_ONLYDIR;

std::string canonical_or_given(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out(real);
  std::free(real);
  return out;
}

// The folder and the name of a path; "." for a bare name.
std::pair<std::string, std::string> split(const std::string& path) {
  // "/d/f" gives "/d" and "f"; a file in the root, "/f", keeps the slash and gives "/" and "f".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {std::string(1, '.'), path};
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// Linux keeps 15 bytes of a thread's name and refuses a longer one.
template <std::size_t N>
void name_thread(std::thread& t, const char (&name)[N]) {
  // N counts the closing zero byte, hence N - 1; "orvel-watchpoll" uses exactly the 15.
  static_assert(N - 1 <= 15, "a thread name longer than 15 bytes is refused");
  pthread_setname_np(t.native_handle(), name);
}

}  // namespace

const char* change_text(Change change) {
  switch (change) {
    case Change::Same:
      return "same";
    case Change::Changed:
      return "changed";
    case Change::Removed:
      return "removed";
  }
  return "same";
}

Watcher::Watcher(Callback callback, Timing timing)
    : callback_(std::move(callback)), timing_(timing) {
  // Without inotify (a limit reached, say) the periodic look still serves.
  inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  notify_thread_ = std::thread([this] { notify_loop(); });
  name_thread(notify_thread_, "orvel-watch");
  poll_thread_ = std::thread([this] { poll_loop(); });
  name_thread(poll_thread_, "orvel-watchpoll");
}

// stop_ is set before either thread is woken, so each sees it on waking. The descriptors are
// closed only after both joins, since notify_loop still uses them until then. The callback must
// not destroy the watcher from one of these threads, because a thread cannot join itself.
Watcher::~Watcher() {
  stop_ = true;
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_fd_, &one, sizeof one);
  }
  {
    // Taking the mutex keeps the wake-up from falling between poll_loop's test of stop_ and its
    // wait, where it would be lost until the interval ends.
    std::lock_guard lock(poll_mutex_);
    poll_cv_.notify_all();
  }
  if (notify_thread_.joinable()) notify_thread_.join();
  if (poll_thread_.joinable()) poll_thread_.join();
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// The stamp is taken before mutex_ is locked, so hashing a large file does not hold up the other
// calls. An id already in use is replaced, but only once the new file has been stamped: a failure
// leaves the old entry as it was.
orvel_base::Status Watcher::watch(const std::string& id, const std::string& path) {
  std::string canonical = canonical_or_given(path);
  int err = 0;
  auto stamp = take_stamp(canonical, &err);
  if (!stamp) return orvel_base::fail(std::strerror(err));
  if (!stamp->exists) return orvel_base::fail(std::strerror(ENOENT));

  std::lock_guard lock(mutex_);
  std::string old_dir;
  if (auto it = entries_.find(id); it != entries_.end()) {
    old_dir = it->second.dir;
    entries_.erase(it);
  }
  Entry entry;
  entry.path = canonical;
  std::tie(entry.dir, entry.name) = split(canonical);
  entry.baseline = *stamp;
  entry.last_seen = *stamp;
  entry.guard = std::make_shared<std::mutex>();
  // A judge() still at work on a replaced entry finds another number here and drops its result.
  entry.generation = next_generation_++;
  std::string dir = entry.dir;
  entries_.emplace(id, std::move(entry));
  add_dir_watch(dir);
  // Comes after the new entry is in place; when the folder is unchanged, its watch simply stays.
  if (!old_dir.empty() && old_dir != dir) drop_dir_watch_if_unused(old_dir);
  return orvel_base::ok();
}

void Watcher::unwatch(const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  if (it == entries_.end()) return;
  std::string dir = it->second.dir;
  entries_.erase(it);
  drop_dir_watch_if_unused(dir);
}

bool Watcher::watched(const std::string& id) const {
  std::lock_guard lock(mutex_);
  return entries_.count(id) != 0;
}

// The guard is locked only after mutex_ is released: judge() takes mutex_ while holding the guard,
// so the opposite order here could deadlock. The shared pointer keeps the mutex alive even if the
// entry is unwatched meanwhile. For an unknown id the returned guard locks nothing.
Watcher::Guard Watcher::hold(const std::string& id) {
  Guard guard;
  std::shared_ptr<std::mutex> m;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return guard;
    m = it->second.guard;
  }
  guard.owner_ = this;
  guard.id_ = id;
  guard.mutex_ = m;
  guard.lock_ = std::unique_lock<std::mutex>(*m);
  return guard;
}

void Watcher::Guard::written() {
  if (owner_) owner_->rebase(id_);
}

// For a caller that does not hold the guard of this id; with it held on the same thread, hold()
// would lock the same mutex twice.
void Watcher::keep(const std::string& id) {
  Guard guard = hold(id);
  guard.written();
}

// Takes the file as it now is as the baseline; the caller holds the guard.
void Watcher::rebase(const std::string& id) {
  std::string path;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    path = it->second.path;
  }
  int err = 0;
  auto stamp = take_stamp(path, &err);
  if (!stamp) stamp = Stamp{};  // unreadable now: judged again when it changes
  std::lock_guard lock(mutex_);
  auto it = entries_.find(id);
  // The entry may have been pointed at another file while this one was read; the stamp would then
  // not belong to it.
  if (it == entries_.end() || it->second.path != path) return;
  it->second.baseline = *stamp;
  it->second.last_seen = *stamp;
  it->second.reported.reset();
  it->second.reported_digest.reset();
}

void Watcher::check(const std::string& id) { judge(id); }

// Works in three steps: copy what is needed under mutex_, look at the file under the guard alone,
// then lock mutex_ again to record the result. The entry may vanish or be replaced between the
// steps, so it is looked up anew and its generation compared each time.
void Watcher::judge(const std::string& id) {
  std::shared_ptr<std::mutex> guard;
  std::uint64_t generation;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end()) return;
    guard = it->second.guard;
    generation = it->second.generation;
    path = it->second.path;
  }
  std::optional<Change> report;
  {
    // Never judge a file while the program itself is writing it.
    std::lock_guard saving(*guard);
    Stamp last_seen;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(id);
      if (it == entries_.end() || it->second.generation != generation) return;
      last_seen = it->second.last_seen;
    }
    Stamp now;
    int err = 0;
    auto meta = meta_of(path, &err);
    if (!meta) {
      // Only a missing file counts as removed; after another error, such as a denied permission,
      // the entry stays as it was.
      if (err != ENOENT && err != ENOTDIR) return;  // cannot tell; look again later
    } else if (last_seen.exists && *meta == last_seen.meta) {
      now = last_seen;  // unchanged since the last look: no need to read it
    } else {
      auto taken = take_stamp(path, &err);
      if (!taken) return;
      now = *taken;
    }

    std::lock_guard lock(mutex_);
    auto it = entries_.find(id);
    if (it == entries_.end() || it->second.generation != generation) return;
    Entry& e = it->second;
    e.last_seen = now;
    Change change;
    if (now.same_content(e.baseline)) {
      change = Change::Same;
      // Touched but unchanged: remember the new metadata, so it is not read
      // again on every look.
      if (now.exists) e.baseline = now;
    } else {
      change = now.exists ? Change::Changed : Change::Removed;
    }
    // A state is reported once. With baseline A, writing B reports a change, and touching B does
    // not, as the digest equals the reported one. Writing C reports again. Going back to A clears
    // the report, so a later B counts as new.
    bool fresh = false;
    if (change == Change::Same) {
      e.reported.reset();
      e.reported_digest.reset();
    } else if (e.reported != change) {
      fresh = true;
    } else if (change == Change::Changed) {
      // Another change after a reported one is a new state, unless the stamps
      // say the content is what was reported.
      fresh = !(now.digest && e.reported_digest && *now.digest == *e.reported_digest);
    }
    if (fresh) {
      e.reported = change;
      e.reported_digest = now.digest;
      report = change;
    }
  }
  // Called with neither lock held, so the callback may itself call watch(), unwatch() or hold().
  // It runs on whichever thread judged: one of the two loops, or the caller of check().
  if (report && callback_) callback_(id, *report);
}

// The caller holds mutex_. One watch serves all files of a folder, and the two maps are kept as
// inverses of each other.
void Watcher::add_dir_watch(const std::string& dir) {
  if (inotify_fd_ < 0 || wd_of_dir_.count(dir)) return;
  int wd = ::inotify_add_watch(inotify_fd_, dir.c_str(), kDirEvents);
  if (wd < 0) return;  // the periodic look still covers the file
  wd_of_dir_[dir] = wd;
  dir_of_wd_[wd] = dir;
}

// The caller holds mutex_ and has already erased or replaced the entry, which would otherwise
// count as a user of the folder.
void Watcher::drop_dir_watch_if_unused(const std::string& dir) {
  for (const auto& [id, e] : entries_) {
    if (e.dir == dir) return;
  }
  auto it = wd_of_dir_.find(dir);
  if (it == wd_of_dir_.end()) return;
  ::inotify_rm_watch(inotify_fd_, it->second);
  dir_of_wd_.erase(it->second);
  wd_of_dir_.erase(it);
}

void Watcher::notify_loop() {
  using Clock = std::chrono::steady_clock;
  std::set<std::string> pending;  // ids named by a notification, not yet judged
  Clock::time_point due{};
  std::vector<char> buf(64 * 1024);
  while (!stop_) {
    int timeout = -1;
    if (!pending.empty()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now());
      // A negative timeout would make poll() wait without end, so an overdue time becomes 0.
      timeout = left.count() < 0 ? 0 : static_cast<int>(left.count());
    }
    if (wake_fd_ < 0 && (timeout < 0 || timeout > 200)) timeout = 200;  // look at stop_
    // poll() skips negative descriptors, so the loop also runs when inotify or the eventfd could
    // not be opened.
    pollfd fds[2] = {{inotify_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int n = ::poll(fds, 2, timeout);
    if (stop_) break;
    if (n < 0 && errno != EINTR) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      continue;
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      for (;;) {
        ssize_t got = ::read(inotify_fd_, buf.data(), buf.size());
        // The descriptor is non-blocking: once the queue is drained, read() gives -1 and ends the
        // loop.
        if (got <= 0) break;
        std::lock_guard lock(mutex_);
        for (ssize_t off = 0; off < got;) {
          auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + off);
          // Records vary in length: the header is followed by `len` bytes that hold the name and
          // its padding.
          off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
          // The kernel dropped events and cannot say which, so every entry is looked at.
          if (ev->mask & IN_Q_OVERFLOW) {
            for (const auto& [id, e] : entries_) pending.insert(id);
            continue;
          }
          // The kernel has ended this watch, so its descriptor is forgotten. The lookup below then
          // finds no folder, and all entries are marked for a look.
          if (ev->mask & IN_IGNORED) {
            auto it = dir_of_wd_.find(ev->wd);
            if (it != dir_of_wd_.end()) {
              wd_of_dir_.erase(it->second);
              dir_of_wd_.erase(it);
            }
          }
          auto it = dir_of_wd_.find(ev->wd);
          std::string name = ev->len ? std::string(ev->name) : std::string();
          for (const auto& [id, e] : entries_) {
            bool in_dir = it != dir_of_wd_.end() && e.dir == it->second;
            // An event without a name concerns the folder itself and so each watched file in it.
            if ((in_dir && (name.empty() || name == e.name)) || (ev->mask & IN_IGNORED)) {
              pending.insert(id);
            }
          }
        }
      }
      // Each further batch of events moves the time back, so a burst of writes is judged once.
      // With a settle time of 100 ms, events at 0 and 60 ms lead to one look at about 160 ms.
      if (!pending.empty()) due = Clock::now() + timing_.settle;
    }
    if (n > 0 && (fds[1].revents & POLLIN)) {
      uint64_t v;
      [[maybe_unused]] ssize_t r = ::read(wake_fd_, &v, sizeof v);
    }
    if (!pending.empty() && Clock::now() >= due) {
      std::set<std::string> now;
      now.swap(pending);
      for (const auto& id : now) {
        if (stop_) break;
        judge(id);
      }
    }
  }
}

void Watcher::poll_loop() {
  std::unique_lock lock(poll_mutex_);
  while (!stop_) {
    poll_cv_.wait_for(lock, timing_.poll, [this] { return stop_.load(); });
    if (stop_) break;
    // Released while judging, so that the destructor can take it and notify without waiting for
    // files to be read.
    lock.unlock();
    std::vector<std::string> ids;
    {
      std::lock_guard table(mutex_);
      // The ids are copied because judge() locks mutex_ itself; one unwatched in the meantime is
      // simply not found there.
      for (const auto& [id, e] : entries_) ids.push_back(id);
    }
    for (const auto& id : ids) {
      if (stop_) break;
      judge(id);
    }
    lock.lock();
  }
}

}  // namespace orvel_watch
