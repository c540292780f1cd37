// The page's restart after its web process ended (it crashed, or the system
// ended it): the window loads the page again, and the page reopens the
// document it was working on from that document's last recovery copy,
// saying so in one sentence.
#pragma once

#include "orvel_shell/app.h"

namespace ruvivudod {

// Watches the windows' web processes; not for a conversion, which ends
// with a failure instead.
void restart_after_crash(orvel_shell::App& app);

}  // namespace ruvivudod
