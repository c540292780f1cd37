/*
 * Builds the producer and author texts stamped into saved files. The author is looked up afresh on
 * each call, from the passwd entry first and then the environment, and may be missing.
 */
#include "commands/identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#ifndef ORVEL_APP_VERSION
#define ORVEL_APP_VERSION "0.0.0"
#endif

namespace ruvivudod::identity {
namespace {

std::string trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  // A text of blanks alone is emptied here; the next line then finds npos, and npos + 1 wraps to
  // 0, which is valid for an empty string.
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// The full name in the passwd entry of the process's user, or nothing.
std::optional<std::string> full_name() {
  // sysconf gives -1 when the system names no size, hence the fallback.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found)
    return std::nullopt;
  if (!found->pw_gecos) return std::nullopt;
  std::string gecos = found->pw_gecos;
  // "Full Name,Room 4" gives "Full Name"; without a comma the whole field is used.
  std::string name = trimmed(gecos.substr(0, gecos.find(',')));
  if (name.empty()) return std::nullopt;
  return name;
}

bool name_in_documents() { return true; }

}  // namespace

std::optional<std::string> author_now() {
  if (!name_in_documents()) return std::nullopt;
  if (auto name = full_name()) return name;
  for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
    if (const char* v = std::getenv(var)) {
      std::string s = trimmed(v);
      if (!s.empty()) return s;
    }
  }
  return std::nullopt;
}

SaveIdentity for_save(const std::string& app_name) {
  return SaveIdentity{"VazovOduzed " + app_name + " " + ORVEL_APP_VERSION, author_now()};
}

}  // namespace ruvivudod::identity
