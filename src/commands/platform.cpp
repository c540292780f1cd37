/*
 * This code asks the Linux desktop and the installation for facts and starts helper programs for
 * the commands. Showing a file goes through two attempts: a session bus call made with gdbus, then
 * xdg-open on the folder. Both use the same runner, which never involves a shell and treats a
 * program that outlasts its wait as a success. The percent-encoded URI is what lets a path be
 * placed inside the quoted bus argument.
 */
#include "commands/platform.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "orvel_base/own_env.h"
#include "orvel_platform/caption.h"

namespace ruvivudod::platform {

using orvel_base::fail;
using orvel_base::Status;

bool package_managed() {
  if (const char* v = std::getenv("VAZOVODUZED_PACKAGE_MANAGED")) {
    std::string s = v;
    const char* blanks = " \t\r\n\v\f";
    // For " 1\n" the first erase leaves "1\n" and the second leaves "1". When the value is all
    // blanks, the first search gives npos and empties the string, and npos + 1 wraps to 0, so the
    // second erase is harmless.
    s.erase(0, s.find_first_not_of(blanks));
    s.erase(s.find_last_not_of(blanks) + 1);
    if (s == "1") return true;
  }
  struct stat st;
  // A value other than "1" does not overrule the marker files: with the variable set to "0", an
  // existing marker still gives true.
  return ::stat("/usr/share/vazovoduzed/package-managed", &st) == 0 ||
         ::stat("/etc/vazovoduzed/package-managed", &st) == 0;
}

std::string file_uri(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  // The byte must be unsigned, or bytes from 0x80 up could turn negative and index outside hex. A
  // space, 0x20, becomes "%20", and the UTF-8 bytes C3 A9 become "%C3%A9".
  for (unsigned char c : path) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The vector must name at least the program. The argument pointers borrow from argv, and the list
// ends with the null that posix_spawnp requires.
bool run_program(const std::vector<std::string>& argv, int seconds) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  orvel_base::ChildEnvironment env;
  int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.get());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child runs, its pid once it has ended and a negative
    // value on error. A child killed by a signal fails WIFEXITED and so counts as a failure.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() >= until) {
      // Still running (a file manager that stays in front): it ran. Reap it
      // when it ends.
      std::thread([pid] {
        int s = 0;
        ::waitpid(pid, &s, 0);
      }).detach();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

orvel_shell::OJson titlebar_appearance() {
  namespace caption = orvel_platform::caption;
  const caption::Appearance a = caption::appearance();
  auto names = [](const std::vector<caption::Button>& buttons) {
    // Starting from an explicit array makes a side without buttons come out as [] and not as null.
    orvel_shell::OJson list = orvel_shell::OJson::array();
    for (caption::Button b : buttons) list.push_back(caption::button_name(b));
    return list;
  };
  orvel_shell::OJson j;
  j["platform"] = a.platform;
  j["left"] = names(a.layout.left);
  j["right"] = names(a.layout.right);
  j["rounded"] = a.rounded;
  j["shadow"] = a.shadow == caption::Shadow::WindowManager ? "window-manager"
                : a.shadow == caption::Shadow::Toolkit     ? "toolkit"
                                                           : "none";
  return j;
}

Status reveal(const std::string& path) {
  if (path.empty() || path[0] != '/') return fail("The file's location is not known.");
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail("The file is no longer there.");
  const std::string uri = file_uri(path);
  // The apostrophes belong to the array text gdbus parses, and file_uri turns an apostrophe in the
  // path into %27, so it cannot end the quoting. The 5 second bus timeout is shorter than the 8
  // second wait, so an unresponsive file manager makes gdbus fail and xdg-open gets its turn.
  if (run_program({"gdbus", "call", "--session", "--timeout", "5", "--dest",
                   "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1",
                   "--method", "org.freedesktop.FileManager1.ShowItems", "['" + uri + "']", ""},
                  8)) {
    return orvel_base::ok();
  }
  size_t slash = path.rfind('/');
  // "/home/u/a.txt" gives "/home/u", while "/a.txt" has its only slash at 0 and needs "/" in place
  // of an empty folder name.
  std::string folder = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
  if (run_program({"xdg-open", folder}, 8)) return orvel_base::ok();
  return fail("The folder could not be opened (xdg-open did not run).");
}

}  // namespace ruvivudod::platform
