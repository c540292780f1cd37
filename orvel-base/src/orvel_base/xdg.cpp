/*
 * Looks up per-user folders from the environment on each call, keeping no cache. The four public
 * functions differ just in the variable and default they hand to `base`. Nothing here creates a
 * folder or checks that it exists.
 */
#include "orvel_base/xdg.h"

#include <cstdlib>

namespace orvel_base {
namespace {

std::optional<std::filesystem::path> absolute(const char* variable) {
  const char* value = std::getenv(variable);
  // An empty value fails this test too, so it counts as unset.
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> base(const char* variable, const char* under_home) {
  if (auto set = absolute(variable)) return set;
  if (auto home = absolute("HOME")) return *home / under_home;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> xdg_data_home() {
  return base("XDG_DATA_HOME", ".local/share");
}
std::optional<std::filesystem::path> xdg_cache_home() { return base("XDG_CACHE_HOME", ".cache"); }
std::optional<std::filesystem::path> xdg_state_home() {
  return base("XDG_STATE_HOME", ".local/state");
}
std::optional<std::filesystem::path> xdg_config_home() {
  return base("XDG_CONFIG_HOME", ".config");
}

}  // namespace orvel_base
