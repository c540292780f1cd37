/*
 * Each command here answers with a fixed error at once, reading no arguments and changing nothing,
 * so the page always gets a reply.
 */
#include "commands/shell_commands_stub.h"

namespace ruvivudod::stub {

void about_info(Call& call) { call.reply.error("The About facts are not available yet in this build."); }

void can_update_in_place(Call& call) {
  call.reply.error("Checking how Ruze was installed is not available yet in this build.");
}

void titlebar_install(Call& call) {
  call.reply.error("The window's own title bar controls are not available yet in this build.");
}

}  // namespace ruvivudod::stub
