// The application's command table, as the shell sees it: the table of the
// command surface, with start-up's own three commands plugged in.
#include "command_handler.h"

#include "commands/command_table.h"
#include "commands/launch.h"
#include "shell_commands.h"

namespace ruvivudod {

orvel_shell::CommandHandler command_handler() {
  ShellCommands shell;
  shell.about_info = [](orvel_shell::App& app) { return about_info(app); };
  shell.can_update_in_place = [] { return can_update_in_place(); };
  shell.titlebar_install = [](orvel_shell::App& app, const orvel_shell::Invocation& inv) {
    return titlebar_install(app, inv);
  };
  return make_command_handler(std::move(shell));
}

void start_with_arguments(orvel_shell::App&, const std::vector<std::string>& args) {
  set_launch_arguments(args);
}

}  // namespace ruvivudod
