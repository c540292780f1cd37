// The application's command table, as the shell sees it.
#pragma once

#include <string>
#include <vector>

#include "orvel_shell/app.h"

namespace ruvivudod {

orvel_shell::CommandHandler command_handler();

// Start-up hands the argument list over so that the launch document (the
// first argument naming a document) can be offered to the page.
void start_with_arguments(orvel_shell::App& app, const std::vector<std::string>& args);

}  // namespace ruvivudod
