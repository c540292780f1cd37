// The application context: identity, the main window, the page's policy and
// assets, the main window's permissions and the shell's interface scripts.
#pragma once

#include <string>
#include <vector>

#include "orvel_shell/context.h"

namespace ruvivudod {

inline constexpr const char* kProductName = "RuvivUdod";
inline constexpr const char* kAppName = "Ruze";
inline constexpr const char* kVersion = "0.8.1";

// The editor page's content security policy, before the shell adds the
// script hashes. `service_origin` (the update service's https origin, or
// empty) is the one remote source the page may connect to.
std::string content_security_policy(const std::string& service_origin);

// The https origin of an update endpoint URL, or empty.
std::string origin_of(const std::string& url);

// The policy this build gives the editor page: content_security_policy with
// the configured update service's origin when updates are configured.
std::string page_policy();

// The commands the page asks while it starts, answered before it loads and
// handed over with it (the shell's start-up commands): the conversion job and
// the launch, the time a new document is made at, the citation styles and the
// name-in-documents switch and, for a window that is shown, the caption's
// facts and the installed font families. A hidden window (a conversion) asks
// none of the last three, and pays for none of them.
std::vector<std::string> startup_commands(bool window_shown);

orvel_shell::Context build_context(bool automation);

}  // namespace ruvivudod
