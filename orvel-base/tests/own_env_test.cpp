#include "orvel_base/own_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> entries(orvel_base::ChildEnvironment& env) {
  std::vector<std::string> out;
  for (char** e = env.get(); *e; ++e) out.emplace_back(*e);
  return out;
}

bool holds(const std::vector<std::string>& all, const std::string& entry) {
  for (const auto& e : all)
    if (e == entry) return true;
  return false;
}

// What this program sets for itself stays out of what it starts; what the
// person set, even under the same name, is neither changed nor left out.
TEST(OwnEnvironment, SetForThisProgramOnlyAndThePersonsOwnStands) {
  ::unsetenv("ORVEL_TEST_OURS");
  ::setenv("ORVEL_TEST_THEIRS", "person", 1);
  orvel_base::set_for_this_program("ORVEL_TEST_OURS", "1");
  orvel_base::set_for_this_program("ORVEL_TEST_THEIRS", "program");

  EXPECT_STREQ(std::getenv("ORVEL_TEST_OURS"), "1");
  EXPECT_STREQ(std::getenv("ORVEL_TEST_THEIRS"), "person");

  orvel_base::ChildEnvironment child;
  auto all = entries(child);
  EXPECT_FALSE(holds(all, "ORVEL_TEST_OURS=1"));
  EXPECT_TRUE(holds(all, "ORVEL_TEST_THEIRS=person"));
  // A name that only begins like one of ours is another variable.
  ::setenv("ORVEL_TEST_OURS_TOO", "x", 1);
  orvel_base::ChildEnvironment again;
  EXPECT_TRUE(holds(entries(again), "ORVEL_TEST_OURS_TOO=x"));
}

}  // namespace
