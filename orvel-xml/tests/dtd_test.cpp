/*
 * Checks which inputs declares_dtd flags: an internal subset or an entity declaration counts, a
 * DOCTYPE with only an external identifier does not.
 */
#include "orvel_xml/dtd.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An empty subset, a lower-case keyword and an ENTITY outside any DOCTYPE all count, while
// brackets in a comment or in text do not.
TEST(DeclaresDtd, EntitiesAndInternalSubsetsAreFoundPlainDoctypesPass) {
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg"><text>a</text></svg>)";
  const struct {
    std::string text;
    bool declares;
  } cases[] = {
      {svg, false},
      {R"(<?xml version="1.0"?><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" )"
       R"("http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" +
           svg,
       false},
      {"<!DOCTYPE svg [<!ENTITY a \"aaaa\">]>" + svg, true},
      {"<!doctype svg [ ]>" + svg, true},
      {"<!DOCTYPE svg[\n<!ATTLIST svg x CDATA \"1\">]>" + svg, true},
      {"<!ENTITY lost \"x\">" + svg, true},
      {"<svg><!-- a [bracket] --><text>[x]</text></svg>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(orvel_xml::declares_dtd(c.text), c.declares) << c.text;

  // UTF-16: every other byte is NUL.
  std::string wide;
  // Low byte first and no byte-order mark, so the text starts with "<" and a NUL.
  for (char ch : std::string("<!DOCTYPE svg [<!ENTITY a \"b\">]><svg/>")) {
    wide.push_back(ch);
    wide.push_back('\0');
  }
  EXPECT_TRUE(orvel_xml::declares_dtd(wide));
}

}  // namespace
