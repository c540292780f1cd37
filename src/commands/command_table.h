// The command table: every command the editor page may send, matched by exact
// name, its arguments read in order with the refusal texts the page relies on,
// run on the main loop, the blocking pool or a chooser, answered once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/args.h"
#include "orvel_shell/app.h"

namespace ruvivudod {

// How a command runs.
enum class RunClass {
  Main,     // on the main loop, answered before the handler returns
  Task,     // started from the main loop, answered when its work ends
  Chooser,  // opens a native file chooser, answered from its response
  Pool,     // arguments read on the main loop, work on the blocking pool
  InOrder,  // as Pool, one at a time, in the order the requests came
};

// The three commands start-up's own code answers (the About facts, whether
// the program may update itself, the page-drawn title bar). A missing one
// answers that it is not available yet.
struct ShellCommands {
  std::function<orvel_shell::OJson(orvel_shell::App&)> about_info;
  std::function<bool()> can_update_in_place;
  std::function<orvel_base::Status(orvel_shell::App&, const orvel_shell::Invocation&)>
      titlebar_install;
};

// One request as a command sees it: the arguments already read and checked.
struct Call {
  orvel_shell::App& app;
  orvel_shell::Invocation invocation;
  nlohmann::json args;
  orvel_shell::Responder reply;
  const ShellCommands& shell;
  std::optional<orvel_docx::docx_model::Document> document;  // a `document()` argument, read
};

struct Command {
  std::string name;
  RunClass run;
  std::vector<args::Arg> args;
  std::function<void(Call&)> handle;
};

// Every command, in the table's order.
const std::vector<Command>& command_table();

// Serves one request. An unknown name is answered "Command {} not found"; a
// bad argument "invalid args ..."; the command's own failure with its error
// text, unchanged. Called on the main thread.
void handle_command(orvel_shell::App& app, orvel_shell::Invocation invocation,
                    orvel_shell::Responder reply, const ShellCommands& shell);

// The one command handler start-up installs in the shell.
orvel_shell::CommandHandler make_command_handler(ShellCommands shell = {});

}  // namespace ruvivudod
