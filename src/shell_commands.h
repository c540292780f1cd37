// The three commands the page's shell kit asks of start-up's own code.
#pragma once

#include <functional>
#include <optional>
#include <string>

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

// Readies the calling window for the caption the page draws. Until the
// window chrome is built this fails, so the page keeps the desktop's own
// title bar. Returns the error text, or nothing on success.
std::optional<std::string> titlebar_install(orvel_shell::App& app,
                                            const orvel_shell::Invocation& inv);

}  // namespace ruvivudod
