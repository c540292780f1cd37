/*
 * Answers page commands from facts about the running program: its name and versions, where its
 * executable lies, and the native window behind a web view. The update check takes its environment
 * and path lookups as functions, and the overload without arguments supplies the real ones.
 */
#include "shell_commands.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "app_context.h"
#include "orvel_about/about.h"
#include "orvel_platform/caption.h"
#include "orvel_platform/platform.h"
#include "orvel_shell/context.h"
#include "orvel_shell/shell.h"

namespace ruvivudod {

orvel_shell::OJson about_info(orvel_shell::App&) {
  return orvel_about::about(kAppName, kVersion, orvel_shell::shell_version()).to_json();
}

bool can_update_in_place(const std::function<std::optional<std::string>(const char*)>& env,
                         const std::function<std::optional<std::string>()>& executable) {
  if (env("APPIMAGE")) return true;
  auto path = executable();
  if (!path) return false;
  const std::string& p = *path;
  // The slash in the prefix makes this a match on whole components: /usr/bin/app is under /usr,
  // /usrlocal/app is not.
  bool under_usr = p == "/usr" || p.rfind("/usr/", 0) == 0;
  return !under_usr;
}

bool can_update_in_place() {
  return can_update_in_place(orvel_platform::process_env(), []() -> std::optional<std::string> {
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
  });
}

orvel_base::Status titlebar_install(orvel_shell::App& app, const orvel_shell::Invocation& inv) {
  GtkWindow* window = app.shell() ? app.shell()->gtk_window(inv.window) : nullptr;
  if (!window) return orvel_base::fail("the window " + inv.window + " has no native window");
  orvel_platform::caption::install_controls(window);
  return orvel_base::ok();
}

}  // namespace ruvivudod
