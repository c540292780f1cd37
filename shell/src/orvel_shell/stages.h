// The stages of start, printed for the start-up benchmark only. Off unless
// the program was started with its bench switch; then every stage is one line
// on standard error: "stage", the milliseconds since the process began, the
// stage's name and, when given, a detail, separated by tabs.
#pragma once

#include <string>
#include <string_view>

namespace orvel_shell::stages {

// Switches the printing on. Called once, before the first stage.
void enable();
bool enabled();

// Milliseconds since the program was launched (ORVEL_BENCH_LAUNCH_MS, the
// launcher's epoch milliseconds, when set; else since the kernel started the
// process, so that loading the program's libraries counts).
double now_ms();

// Prints one stage when the printing is on; nothing otherwise. Safe from any
// thread.
void mark(std::string_view name, std::string_view detail = {});
// The same for a stage that happened at `at_ms` (in the clock of now_ms).
void mark_at(double at_ms, std::string_view name, std::string_view detail = {});

}  // namespace orvel_shell::stages
