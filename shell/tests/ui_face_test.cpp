/*
 * Checks ui_face_rule against fixed texts, and the fontconfig look-ups against whatever fonts the
 * machine has.
 */
#include "orvel_shell/ui_face.h"

#include <gtest/gtest.h>

using namespace orvel_shell;

TEST(UiFace, TheRuleQuotesTheFamilyAndRefusesControlCharacters) {
  struct Case {
    // Strings and not char pointers, so that the name with a zero byte inside keeps all its 5
    // bytes.
    std::string family, rule;
  } cases[] = {
      {"Noto Sans", ":root { --ov-ui-face: \"Noto Sans\"; }"},
      {"Odd \"Quoted\" \\Face", ":root { --ov-ui-face: \"Odd \\\"Quoted\\\" \\\\Face\"; }"},
      {"Noto Sans CJK 日本", ":root { --ov-ui-face: \"Noto Sans CJK 日本\"; }"},
      // A quote in the name cannot end the string and start a rule of its own.
      {"F\"; } body { display: none; } :root { x: \"",
       ":root { --ov-ui-face: \"F\\\"; } body { display: none; } :root { x: \\\"\"; }"},
      {"", ""},
      {"Face\n; }", ""},
      {std::string("Fa\0ce", 5), ""},
      {"Face\x7f", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ui_face_rule(c.family), c.rule) << c.family;
}

TEST(UiFace, AnInstalledFamilyIsItselfAndAMissingOneIsNot) {
  // The family behind sans-serif serves as one known to be installed here.
  const std::string sans = installed_family("sans-serif", true);
  if (sans.empty()) GTEST_SKIP() << "fontconfig has no face for sans-serif here";
  EXPECT_EQ(installed_family(sans), sans);
  EXPECT_EQ(installed_family("No Such Face Anywhere 7x"), "");
  EXPECT_EQ(installed_family(""), "");
  // ui_face falls back to sans-serif, which was found above.
  EXPECT_FALSE(ui_face().empty());
}
