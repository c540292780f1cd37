// The three commands the page's shell kit asks of start-up's own code.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "orvel_base/result.h"
#include "orvel_shell/app.h"

namespace ruvivudod {

// The About record, in its fixed key order, with this build's own facts.
orvel_shell::OJson about_info(orvel_shell::App& app);

// True when APPIMAGE is set (to anything, even empty); otherwise true exactly
// when the executable does not lie under /usr, by whole path components;
// false when the executable's path cannot be read.
bool can_update_in_place(const std::function<std::optional<std::string>(const char*)>& env,
                         const std::function<std::optional<std::string>()>& executable);
bool can_update_in_place();

// Readies the calling web view's window for the caption the page draws
// (orvel_platform::caption::install_controls). Fails, changing nothing, when
// that window has no native window (it is gone).
orvel_base::Status titlebar_install(orvel_shell::App& app, const orvel_shell::Invocation& inv);

}  // namespace ruvivudod
