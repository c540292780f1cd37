// The shell's global interface scripts are page files (page/shell/bridge/),
// carried in the asset table like the rest of the page and injected at
// document start from there.
#include <stdexcept>
#include <string>
#include <vector>

#include "orvel_shell/context.h"

namespace orvel_shell {

const char* shell_version() { return "1.0.0"; }

std::vector<std::string> interface_scripts(const AssetSource& assets) {
  std::vector<std::string> scripts;
  for (const char* key : kInterfaceScripts) {
    auto text = assets.get(key);
    if (!text) throw std::logic_error(std::string("the asset table has no ") + key);
    scripts.push_back(std::move(*text));
  }
  return scripts;
}

}  // namespace orvel_shell
