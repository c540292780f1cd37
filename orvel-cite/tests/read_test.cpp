// Display fields of works: text, year, authors and the author-date label.
#include "orvel_cite/read.h"

#include <gtest/gtest.h>

namespace {

using orvel_cite::Json;
using orvel_cite::Object;
namespace read = orvel_cite::read;

Object work(const char* json) { return Json::parse(json).get<Object>(); }

TEST(DisplayFields, TextAndYear) {
  // One field of each JSON kind. Strings and numbers have a text; a flag, a list, null and a
  // missing field all give the empty string.
  const Object w = work(R"({"title": "T", "volume": 12, "ratio": 1.5, "flag": true,
                            "list": [1], "none": null})");
  EXPECT_EQ(read::text(w, "title"), "T");
  // A rich-text title is shown as its text; other angle brackets stay.
  EXPECT_EQ(
      read::text(
          work(
              R"({"title": "<i>E. coli</i> at 10<sup>2</sup> <span style=\"font-variant:small-caps;\">k</span> a<b"})"),
          "title"),
      "E. coli at 102 k a<b");
  EXPECT_EQ(read::text(w, "volume"), "12");
  EXPECT_EQ(read::text(w, "ratio"), "1.5");
  for (const char* field : {"flag", "list", "none", "missing"}) EXPECT_EQ(read::text(w, field), "");

  // The first date part of `issued` wins over `year`, as a number or a string. `year` is used when
  // `issued` has no first part or is not an object. A first part that is null still counts as
  // present, so that case gives no year although "2020" stands beside it.
  struct Case {
    const char* work;
    const char* year;
  } cases[] = {
      {R"({"issued": {"date-parts": [[2019, 4]]}, "year": "2020"})", "2019"},
      {R"({"issued": {"date-parts": []}, "year": "2020"})", "2020"},
      {R"({"issued": {"date-parts": [[]]}, "year": 2020})", "2020"},
      {R"({"issued": {"date-parts": [[null]]}, "year": "2020"})", ""},
      {R"({"issued": {"date-parts": [["1984"]]}})", "1984"},
      {R"({"issued": "1984", "year": "1985"})", "1985"},
      {R"({})", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read::year(work(c.work)), c.year) << c.work;
}

TEST(DisplayFields, AuthorsAndLabels) {
  // A particle is trimmed and put before the family name. Two names are joined by "and", three
  // become "et al." Entries without a usable name are left out, and an empty `literal` still hides
  // the family name beside it.
  struct Case {
    const char* work;
    const char* authors;
    const char* label;
  } cases[] = {
      {R"({"author": [{"family": "Stone", "non-dropping-particle": " van "}], "issued": {"date-parts": [[2001]]}})",
       "van Stone", "(van Stone, 2001)"},
      {R"({"author": [{"literal": "Example Society"}, {"family": "Stone"}]})",
       "Example Society and Stone", "(Example Society and Stone, no date)"},
      {R"({"author": [{"family": "A"}, {"family": "B"}, {"family": "C"}], "year": "1999"})",
       "A et al.", "(A et al., 1999)"},
      {R"({"author": [{"given": "Ann"}, {"family": "Stone"}]})", "Stone", "(Stone, no date)"},
      {R"({"author": [{"literal": "", "family": "Hidden"}, "text", {"family": ""}]})", "",
       "(no author, no date)"},
      {R"({"author": {"family": "Not a list"}, "year": 2020})", "", "(2020)"},
      {R"({})", "", "(no author, no date)"},
  };
  for (const Case& c : cases) {
    const Object w = work(c.work);
    EXPECT_EQ(read::authors(w), c.authors) << c.work;
    // Empty strings tell the label what is missing. Without authors a known year stands alone, as
    // in "(2020)"; "no author" appears only when the year is missing too.
    EXPECT_EQ(read::inline_label(read::authors(w), read::year(w)), c.label) << c.work;
  }
}

}  // namespace
