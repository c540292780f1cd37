/*
 * Pins the JSON form of an About record: its exact key order, the type of each value and the
 * outline of the build time.
 */
#include "orvel_about/about.h"

#include <gtest/gtest.h>

TEST(About, RecordKeepsItsKeyOrderAndEmptyFieldsStayPresent) {
  auto j = orvel_about::about("Ruze", "0.8.1", "1.0.0").to_json();
  std::vector<std::string> keys;
  for (auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "suiteVersion", "release", "build",
                                            "commit", "commitDate", "modified", "gitState", "built",
                                            "target", "profile", "orvelShell"}));
  EXPECT_EQ(j["app"], "Ruze");
  EXPECT_TRUE(j["modified"].is_boolean());
  for (auto& [k, v] : j.items()) {
    if (k != "modified") {
      EXPECT_TRUE(v.is_string()) << k;
    }
  }
  // A 'T' anywhere and a closing 'Z' are marks of a UTC time in ISO 8601; the rest of the text
  // goes unchecked.
  EXPECT_NE(j["built"].get<std::string>().find('T'), std::string::npos);
  EXPECT_EQ(j["built"].get<std::string>().back(), 'Z');
}
