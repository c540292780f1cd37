/*
 * Fills an About record from the caller's three strings and the ORVEL_ build constants, and turns
 * such a record into JSON.
 */
#include "orvel_about/about.h"

#include "orvel_about/build_facts.h"

namespace orvel_about {

About about(std::string app, std::string version, std::string shell_version) {
  About a;
  a.app = std::move(app);
  a.version = std::move(version);
  a.suite_version = ORVEL_SUITE_VERSION;
  a.release = ORVEL_RELEASE;
  a.build = ORVEL_BUILD_NUMBER;
  a.commit = ORVEL_COMMIT;
  a.commit_date = ORVEL_COMMIT_DATE;
  a.modified = ORVEL_MODIFIED;
  a.git_state = ORVEL_GIT_STATE;
  a.built = ORVEL_BUILT;
  a.target = ORVEL_TARGET;
  a.profile = ORVEL_PROFILE;
  a.shell_version = std::move(shell_version);
  return a;
}

nlohmann::ordered_json About::to_json() const {
  // ordered_json keeps keys in the order they are first assigned, where plain nlohmann::json would
  // sort them by name, so the order of these lines is the order of the record.
  nlohmann::ordered_json j;
  j["app"] = app;
  j["version"] = version;
  j["suiteVersion"] = suite_version;
  j["release"] = release;
  j["build"] = build;
  j["commit"] = commit;
  j["commitDate"] = commit_date;
  j["modified"] = modified;
  j["gitState"] = git_state;
  j["built"] = built;
  j["target"] = target;
  j["profile"] = profile;
  j[kShellKey] = shell_version;
  return j;
}

}  // namespace orvel_about
