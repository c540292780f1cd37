// The About facts: the application's name and version, the shell's version,
// and what was stamped into the program when it was built.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace orvel_about {

// The key under which the shell's own version stands, last in the record.
inline constexpr const char* kShellKey = "orvelShell";

struct About {
  std::string app, version, suite_version, release, build, commit, commit_date;
  bool modified = false;
  std::string git_state, built, target, profile, shell_version;

  // Keys in order: app, version, suiteVersion, release, build, commit,
  // commitDate, modified, gitState, built, target, profile, orvelShell.
  nlohmann::ordered_json to_json() const;
};

About about(std::string app, std::string version, std::string shell_version);

}  // namespace orvel_about
