// The recovery lock table: which recovery copies this process holds. One
// exclusive flock per copy tells the copies of running processes from those
// that ended processes left behind; the lock lasts while its file is open.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_base/unique_fd.h"

namespace ruvivudod::recovery {

enum class Claim { Claimed, HeldElsewhere };

class Held {
 public:
  // Takes the copy's lock in `lock_dir`, or finds it already held here.
  orvel_base::Result<Claim> claim(const std::filesystem::path& lock_dir,
                                  const std::filesystem::path& copy);
  // Gives the copy's lock up; nothing when it is not held here.
  void release(const std::filesystem::path& copy);
  bool holds(const std::filesystem::path& copy);
  // The unsaved copies ("unsaved…recover" in their folder) held here.
  std::vector<std::filesystem::path> unsaved_held();

  // This process's own copy for a document never saved, in `dir`. It is
  // chosen by its lock, not by the process id alone: a file already under
  // the usual name whose lock was free belongs to an ended process that had
  // the same id, so it is left for recovery and another name is taken.
  orvel_base::Result<std::filesystem::path> own_unsaved(const std::filesystem::path& dir,
                                                        const std::filesystem::path& lock_dir);
  // The own unsaved copy when this process holds one.
  std::optional<std::filesystem::path> own_unsaved_if_held();

  // The copy this process writes for a saved document whose usual copy is
  // `beside`, when it is kept elsewhere (in the state folder: the document's
  // folder could not take it, or another window has that copy).
  std::optional<std::filesystem::path> placed(const std::filesystem::path& beside);
  void place(const std::filesystem::path& beside, const std::filesystem::path& copy);
  void unplace(const std::filesystem::path& beside);

  // Marks `document` open in this process's window, the one before it no
  // longer (an empty path marks none), and tells whether a window of another
  // running process has it open too. Each window holds a lock of its own,
  // `lock_dir` / H "-" pid ".open", for as long as it has the document open.
  orvel_base::Result<bool> open_here(const std::filesystem::path& lock_dir,
                                     const std::filesystem::path& document);

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path, orvel_base::UniqueFd> locks_;
  std::optional<std::filesystem::path> own_;
  std::map<std::filesystem::path, std::filesystem::path> placed_;
  std::filesystem::path open_file_;  // the open lock held now, or empty
  orvel_base::UniqueFd open_fd_;
};

// Whether a file name is that of an unsaved copy.
bool is_unsaved_name(const std::string& name);

// The copy's path hash: 64-bit FNV-1a of the path text, 16 hex digits.
std::string path_hash(const std::filesystem::path& copy);

}  // namespace ruvivudod::recovery
