// Variables this program sets for itself and the web engine's processes (how
// they paint, what they load), kept out of the programs it starts: a browser
// or file manager opened from here, or the program started again after an
// update, gets the environment the person gave this one.
#pragma once

#include <string>
#include <vector>

namespace orvel_base {

// Sets `name` to `value` unless the environment holds it already (the
// person's own choice stands). Call before any thread reads the environment.
void set_for_this_program(const char* name, const char* value);

// The environment for a program started from here: this process's, without
// the variables set_for_this_program set.
class ChildEnvironment {
 public:
  ChildEnvironment();
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  // A null-terminated array for posix_spawn and g_spawn, valid while this lives.
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace orvel_base
