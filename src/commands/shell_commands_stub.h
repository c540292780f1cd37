// STAND-IN until the shell's own commands (about_info, can_update_in_place,
// titlebar_install in src/shell_commands.h) are merged: each answers that it is
// not available yet. Remove this file and route the table to the real
// functions when they land.
#pragma once

#include "commands/command_table.h"

namespace ruvivudod::stub {

void about_info(Call& call);
void can_update_in_place(Call& call);
void titlebar_install(Call& call);

}  // namespace ruvivudod::stub
