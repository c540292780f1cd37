// The setup step: fits the main window to its monitor's work area once at
// start, then creates the file watcher and registers it, and watches the
// page's web process (a conversion's ends the job; another's is restarted).
#pragma once

#include "orvel_shell/app.h"

namespace ruvivudod {

void setup(orvel_shell::App& app);

}  // namespace ruvivudod
