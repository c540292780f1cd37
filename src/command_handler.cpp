// The command table's seam while the file commands are being built: the
// shell's own three commands answer, every other name is not found.
#include "command_handler.h"

#include "shell_commands.h"

namespace ruvivudod {

orvel_shell::CommandHandler command_handler() {
  return [](orvel_shell::App& app, orvel_shell::Invocation inv, orvel_shell::Responder r) {
    if (inv.cmd == "about_info") return r.ok(about_info(app));
    if (inv.cmd == "can_update_in_place") return r.ok(can_update_in_place());
    if (inv.cmd == "titlebar_install") {
      if (auto err = titlebar_install(app, inv)) return r.error(*err);
      return r.ok(nullptr);
    }
    r.error("Command " + inv.cmd + " not found");
  };
}

void start_with_arguments(orvel_shell::App&, const std::vector<std::string>&) {}

}  // namespace ruvivudod
