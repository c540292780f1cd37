#include "convert.h"

namespace ruvivudod::convert {

ConvertState from_args(const std::vector<std::string>&) { return {}; }

void hide_windows(orvel_shell::Context& context) {
  for (auto& w : context.windows) {
    w.visible = false;
    w.focus = false;
    w.skip_taskbar = true;
  }
}

}  // namespace ruvivudod::convert
