/*
 * Remembers which variables this process added to its own environment and leaves them out of the
 * copy handed to a child program.
 */
#include "orvel_base/own_env.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern char** environ;

namespace orvel_base {
namespace {

// Written only at start, before other threads run; read afterwards.
std::vector<std::string>& own_names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

void set_for_this_program(const char* name, const char* value) {
  // Without overwrite, setenv also succeeds for an existing variable, so this check is what keeps
  // an inherited name out of own_names.
  if (std::getenv(name)) return;
  if (::setenv(name, value, 0) == 0) own_names().emplace_back(name);
}

ChildEnvironment::ChildEnvironment() {
  const auto& own = own_names();
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry = *e;
    std::string_view name = entry.substr(0, entry.find('='));
    if (std::find(own.begin(), own.end(), name) != own.end()) continue;
    entries_.emplace_back(entry);
  }
  // Taken only once entries_ is complete: growing that vector could move the characters.
  for (auto& entry : entries_) pointers_.push_back(entry.data());
  pointers_.push_back(nullptr);
}

}  // namespace orvel_base
