// The little the commands need of the desktop platform: whether the program
// was installed by a package manager, and showing a file in the file manager.
#pragma once

#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_shell/app.h"

namespace ruvivudod::platform {

// True when VAZOVODUZED_PACKAGE_MANAGED is "1" (blanks around it ignored) or
// one of the marker files /usr/share/vazovoduzed/package-managed,
// /etc/vazovoduzed/package-managed exists.
bool package_managed();

// "file://" and the absolute path, every byte outside the unreserved set and
// "/" percent-encoded (so the URI is safe inside any quoting).
std::string file_uri(const std::string& absolute_path);

// Runs a program found on PATH with an argument vector (never a shell), its
// output discarded; waits up to `seconds` for it. True when it ran and ended
// with status 0, or was still running when the wait ended.
bool run_program(const std::vector<std::string>& argv, int seconds);

// The page-drawn caption's look: {"platform": "linux", "left": [...],
// "right": [...], "rounded": bool, "shadow": "none" | "window-manager" |
// "toolkit"}, the buttons named "minimize", "maximize", "close" in the
// desktop's order from left to right.
orvel_shell::OJson titlebar_appearance();

// Asks the desktop's file manager to show the file: the FileManager1 ShowItems
// call over the session bus (gdbus), else xdg-open of the file's folder.
orvel_base::Status reveal(const std::string& path);

}  // namespace ruvivudod::platform
