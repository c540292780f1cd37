// The conversion switch: `--convert JOB --result OUTCOME` runs one headless
// conversion. This build runs no conversions: no job is ever found.
#pragma once

#include <string>
#include <vector>

#include "orvel_shell/context.h"
#include "states.h"

namespace ruvivudod::convert {

ConvertState from_args(const std::vector<std::string>& args);

// Conversion windows: every window created hidden, unfocused and absent from
// the taskbar.
void hide_windows(orvel_shell::Context& context);

}  // namespace ruvivudod::convert
