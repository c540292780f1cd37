// The setup step: fits the main window to its monitor's work area once at
// start, then creates the file watcher and registers it.
#pragma once

#include "orvel_shell/app.h"

namespace ruvivudod {

void setup(orvel_shell::App& app);

}  // namespace ruvivudod
