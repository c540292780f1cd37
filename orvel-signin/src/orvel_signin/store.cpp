/*
 * Keeps one session as a small JSON file and guards its changes with one mutex. The public
 * functions that change it take the lock and then call the _unlocked helpers. The _if_current pair
 * loads, compares the token and writes under a single lock, so no other thread's save or sign-out
 * can slip in between. load() takes no lock, which lets those functions call it while holding one.
 */
#include "orvel_signin/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "orvel_base/atomic.h"
#include "orvel_base/json.h"
#include "orvel_recent/recent.h"
#include "orvel_signin/small_file.h"

namespace orvel_signin::store {
namespace {

namespace fs = std::filesystem;
using orvel_base::fail;

constexpr std::uint64_t kMaxSessionBytes = 64 * 1024;

// Every change of the kept session, so that a read-and-write of it is whole.
std::mutex& changes() {
  // Not recursive: calling save() or forget() with it held would deadlock, hence the _unlocked
  // helpers.
  static std::mutex m;
  return m;
}

// A missing key and a value of another type both give an empty string, so a damaged name does not
// cost the session.
std::string text_of(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<fs::path> session_path() {
  auto folder = orvel_recent::state_folder();
  if (!folder) return std::nullopt;
  return *folder / "account" / "session.json";
}

std::optional<Session> load() {
  auto path = session_path();
  if (!path) return std::nullopt;
  // Links are not followed here, unlike for the preferences.
  auto text = read_small_file(*path, kMaxSessionBytes, false);
  if (!text) return std::nullopt;
  auto value = orvel_base::parse_json(*text, 8, "the account file");
  if (!value || !value->is_object()) return std::nullopt;
  Session s{text_of(*value, "token"), text_of(*value, "name"), text_of(*value, "username")};
  // The token is what makes a session; names without one count as signed out.
  if (s.token.empty()) return std::nullopt;
  return s;
}

namespace {

orvel_base::Status save_unlocked(const Session& session) {
  auto path = session_path();
  if (!path)
    return fail("The sign-in could not be kept: there is no folder for the suite's state.");
  const fs::path folder = path->parent_path();
  std::error_code ec;
  // Makes just the parents, with default permissions; the account folder itself is made below so
  // that it starts out as 0700.
  fs::create_directories(folder.parent_path(), ec);
  // An existing folder is fine at this point, because its kind, owner and mode are checked next.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return fail("The sign-in could not be kept: " + folder.string() + ": " + std::strerror(errno));
  struct stat st;
  // lstat does not follow links, so a symbolic link in the folder's place fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return fail("The sign-in could not be kept: " + folder.string() +
                " is not a folder of this user.");
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return fail("The sign-in could not be kept: " + folder.string() + ": " + std::strerror(errno));
  nlohmann::json j = {
      {"token", session.token}, {"name", session.name}, {"username", session.username}};
  auto written = orvel_base::write_private(*path, j.dump());
  if (!written) return fail("The sign-in could not be kept: " + written.error());
  return orvel_base::ok();
}

orvel_base::Status forget_unlocked() {
  auto path = session_path();
  if (!path) return orvel_base::ok();
  // ENOENT means there was nothing to forget, which is success.
  if (::unlink(path->c_str()) != 0 && errno != ENOENT)
    return fail("The sign-in could not be forgotten: " + path->string() + ": " +
                std::strerror(errno));
  return orvel_base::ok();
}

}  // namespace

orvel_base::Status save(const Session& session) {
  std::lock_guard lock(changes());
  return save_unlocked(session);
}

orvel_base::Status forget() {
  std::lock_guard lock(changes());
  return forget_unlocked();
}

orvel_base::Status keep_names_if_current(const std::string& token, const std::string& name,
                                         const std::string& username) {
  std::lock_guard lock(changes());
  auto session = load();
  // A session that is gone or has another token is left as it is and still reported as success,
  // since a late reply is no error.
  if (!session || session->token != token) return orvel_base::ok();
  session->name = name;
  session->username = username;
  return save_unlocked(*session);
}

orvel_base::Status forget_if_current(const std::string& token) {
  std::lock_guard lock(changes());
  auto session = load();
  if (!session || session->token != token) return orvel_base::ok();
  return forget_unlocked();
}

}  // namespace orvel_signin::store
