// Start-up: the one road from the process's start to the event loop.
#pragma once

namespace ruvivudod {

// Prepares the desktop platform, reads the command line, registers the
// shared states, builds the application context on its own thread and runs
// the shell until the application ends. Ends the process itself, with status
// 1 (a rejected conversion job) or 101 (no context, or the shell failed).
void run(int argc, char** argv);

}  // namespace ruvivudod
