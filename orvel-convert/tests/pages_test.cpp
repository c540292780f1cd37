/*
 * Runs parse_pages over texts it must accept, comparing the ranges one by one, and over texts it
 * must refuse, comparing the full error sentence.
 */
#include "orvel_convert/pages.h"

#include <gtest/gtest.h>

using orvel_convert::PageRange;
using orvel_convert::parse_pages;

TEST(PageList, WrittenRangesComeBackInTheirOrder) {
  struct Case {
    const char* text;
    std::vector<PageRange> ranges;
  };
  // Ranges are neither sorted nor merged: 5,1-2,2 keeps three entries although 2 lies within 1-2.
  // A lone 7 becomes 7 to 7. 4294967295 is the largest 32-bit unsigned value; one more is refused
  // below.
  const Case cases[] = {
      {"1-3,5", {{1, 3}, {5, 5}}},
      {" 2 - 4 ", {{2, 4}}},
      {"7", {{7, 7}}},
      {"+3-+3", {{3, 3}}},
      {"5,1-2,2", {{5, 5}, {1, 2}, {2, 2}}},
      {"1-4294967295", {{1, 4294967295u}}},
      {"\t9\n", {{9, 9}}},
  };
  for (const Case& c : cases) {
    auto r = parse_pages(c.text);
    ASSERT_TRUE(r) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.ranges) << c.text;
  }
}

TEST(PageList, AnyFaultRefusesTheWholeTextWithOneSentence) {
  const char* refused[] = {"3-1",  "0",   "",     "1,", "1-2-3",      "-5",  "5-", ",1",
                           "1,,2", "1 2", "-1-2", "a",  "4294967296", "0-3", "1-", "++1",
                           "1.5",  " ",   "2-+",  "２", "1-3;5",      "- 1"};
  for (const char* text : refused) {
    auto r = parse_pages(text);
    ASSERT_FALSE(r) << '"' << text << '"';
    EXPECT_EQ(r.error(), "\"" + std::string(text) + "\" is not a page range; write it like 1-3,5");
  }
}
