// The per-user base folders of the XDG rules, one reading for every component:
// a variable counts only when it holds an absolute path (a relative one is
// ignored, as the rules say), else the default under HOME when HOME is an
// absolute path, else there is none.
#pragma once

#include <filesystem>
#include <optional>

namespace orvel_base {

std::optional<std::filesystem::path> xdg_data_home();    // XDG_DATA_HOME, ~/.local/share
std::optional<std::filesystem::path> xdg_cache_home();   // XDG_CACHE_HOME, ~/.cache
std::optional<std::filesystem::path> xdg_state_home();   // XDG_STATE_HOME, ~/.local/state
std::optional<std::filesystem::path> xdg_config_home();  // XDG_CONFIG_HOME, ~/.config

}  // namespace orvel_base
