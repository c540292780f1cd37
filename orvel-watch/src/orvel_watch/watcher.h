// Watches open files for changes made by other programs. Each watched file is
// known by the id the caller gave it; the watcher keeps a baseline stamp of it
// (the version the program last read, wrote or kept) and judges the file
// against it after the system's notifications for the file's folder, on a
// periodic look, and when asked. A judgement that finds the file changed or
// removed calls the callback once for each new state of the file; a file
// touched without a change of content is the same.
//
// Two threads of its own: "orvel-watch" reads inotify and judges the files a
// notification named once they have settled; "orvel-watch-poll" judges every
// file now and then (for file systems that do not notify). The callback runs on
// those threads, or on the caller's thread for check().
//
// The program's own writes are made under the file's saving guard (hold()):
// while it is held nobody judges the file, and after a successful write the new
// file becomes the baseline, so the write is never reported.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "orvel_base/result.h"
#include "orvel_watch/stamp.h"

namespace orvel_watch {

enum class Change { Same, Changed, Removed };

// "same", "changed" or "removed".
const char* change_text(Change change);

using Callback = std::function<void(const std::string& id, Change change)>;

struct Timing {
  std::chrono::milliseconds settle{150};  // quiet time after a notification
  std::chrono::milliseconds poll{3000};   // periodic look
};

class Watcher {
 public:
  explicit Watcher(Callback callback, Timing timing = {});
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Takes the file (its canonical path, else the path as given) as it now is
  // as the baseline for `id`, replacing any earlier watch of the id. On
  // failure (a missing file, say) gives the system's error text and leaves an
  // earlier watch of the id as it was.
  orvel_base::Status watch(const std::string& id, const std::string& path);

  // Stops watching the id; nothing for an id not watched.
  void unwatch(const std::string& id);

  // Under the saving guard, takes the file as it now is as the new baseline.
  // Nothing for an id not watched.
  void keep(const std::string& id);

  // Judges the file at once; a finding arrives through the callback.
  void check(const std::string& id);

  bool watched(const std::string& id) const;

  // The saving guard of one file. While alive, the file is not judged. Call
  // written() after a successful write to take the new file as the baseline.
  // An id that is not watched gives an empty guard that does nothing.
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&&) = default;
    // Unlocks before it lets go of the mutex it held.
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        if (lock_.owns_lock()) lock_.unlock();
        lock_ = std::move(other.lock_);
        mutex_ = std::move(other.mutex_);
        id_ = std::move(other.id_);
        owner_ = other.owner_;
        other.owner_ = nullptr;
      }
      return *this;
    }
    void written();

   private:
    friend class Watcher;
    Watcher* owner_ = nullptr;
    std::string id_;
    std::shared_ptr<std::mutex> mutex_;  // outlives lock_ (declared first)
    std::unique_lock<std::mutex> lock_;
  };
  Guard hold(const std::string& id);

  // Runs `write` under the saving guard; `succeeded(result)` says whether the
  // new file should become the baseline. Gives the write's own result.
  template <class F, class Ok>
  auto saving(const std::string& id, F&& write, Ok&& succeeded) {
    Guard guard = hold(id);
    auto result = write();
    if (succeeded(result)) guard.written();
    return result;
  }

 private:
  struct Entry {
    std::string path;
    std::string dir;
    std::string name;
    Stamp baseline;
    Stamp last_seen;                 // the stamp of the last judgement, to spare rehashing
    std::optional<Change> reported;  // the state last reported
    std::optional<std::array<unsigned char, 32>> reported_digest;
    std::shared_ptr<std::mutex> guard;
    std::uint64_t generation = 0;
  };

  void judge(const std::string& id);
  void rebase(const std::string& id);
  void add_dir_watch(const std::string& dir);
  void drop_dir_watch_if_unused(const std::string& dir);
  void notify_loop();
  void poll_loop();

  Callback callback_;
  Timing timing_;
  mutable std::mutex mutex_;  // the table below
  std::map<std::string, Entry> entries_;
  std::map<int, std::string> dir_of_wd_;
  std::map<std::string, int> wd_of_dir_;
  std::uint64_t next_generation_ = 1;

  int inotify_fd_ = -1;
  int wake_fd_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex poll_mutex_;
  std::condition_variable poll_cv_;
  std::thread notify_thread_;
  std::thread poll_thread_;
};

}  // namespace orvel_watch
