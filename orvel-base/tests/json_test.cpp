// Nesting is measured without recursion, and a text nested past the limit is
// refused before any tree is built.
#include "orvel_base/json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using orvel_base::json_nesting;
using orvel_base::parse_json;

// The answer is the deepest point reached, not a count of brackets: `[[]][[[]]]` gives 3. A closer
// with nothing open does not take the depth below zero, so `]]]][` still gives 1. An escaped quote
// does not end its string, which keeps the brackets after it uncounted.
TEST(JsonNesting, CountsArraysAndObjectsButNotBracketsInsideStrings) {
  struct Case {
    const char* text;
    std::size_t depth;
  };
  const Case cases[] = {
      {"3", 0},
      {"[]", 1},
      {"{\"a\":[{}]}", 3},
      {"[\"[[[[\"]", 1},
      {"[\"\\\"[[\"]", 1},
      {"[[]][[[]]]", 3},
      {"]]]][", 1},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(json_nesting(c.text), c.depth) << c.text;
}

TEST(ParseJson, RefusesADeepTextWithOneSentenceAndReadsAShallowOne) {
  // The text is balanced, so its depth is what gets it refused. The limit itself is allowed, as
  // the 64-level text below is read.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  auto refused = parse_json(deep, 64, "the manifest");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the manifest is nested more than 64 levels deep");

  auto read = parse_json(std::string(64, '[') + std::string(64, ']'), 64, "the manifest");
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->is_array());

  auto broken = parse_json("{\"a\":", 64, "the manifest");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "the manifest is not valid JSON");
}

}  // namespace
