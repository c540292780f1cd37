// The font library's commands on the machine's installed fonts.
#include <gtest/gtest.h>

#include <regex>

#include "font_embed/library.h"

using namespace ruvivudod::font_embed;

// Walks one face through its whole life: resolved, subset, released, then refused. It depends on
// the fonts of the machine and is skipped where Liberation Serif is missing.
TEST(FontLibrary, ResolvesHoldsCutsAndReleases) {
  FontLibrary lib;
  lib.load_in_background();
  auto families = list_system_fonts(lib);  // waits for the load
  ASSERT_TRUE(families) << families.error();
  if (std::find(families->begin(), families->end(), "Liberation Serif") == families->end())
    GTEST_SKIP() << "Liberation Serif is not installed (fonts-liberation2)";

  // The first family is meant to be absent, so the match must fall through to the second.
  auto r = resolve_system_font(lib, {"Nowhere Sans", "Liberation Serif"}, 700, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(std::regex_match(r->id, std::regex("f[0-9a-f]{32}")));
  EXPECT_EQ(r->family, "Liberation Serif");
  EXPECT_EQ(r->format, "truetype");
  // rfind at position 0 tests for a prefix only.
  EXPECT_EQ(r->source_data_url.rfind("data:font/ttf;base64,", 0), 0u);
  auto json = r->to_json();
  EXPECT_EQ(json.begin().key(), "id");
  EXPECT_TRUE(json.contains("sourceDataUrl"));

  auto cut = subset_system_font(lib, r->id, {'H', 'e', 'l', 'l', 'o'});
  ASSERT_TRUE(cut) << cut.error();
  // Both sides are data address lengths, so the encoding overhead largely cancels out.
  EXPECT_LT(cut->data_url.size(), r->source_data_url.size() / 3);

  // A second held face shows that releasing the first leaves the others usable.
  auto other = resolve_system_font(lib, {"Liberation Serif"}, 400, false);
  ASSERT_TRUE(other);
  EXPECT_NE(other->id, r->id);

  EXPECT_TRUE(release_system_font(lib, r->id));
  // Three ways to an unknown id: subset after release, a second release, and an id never handed
  // out.
  for (auto gone :
       {subset_system_font(lib, r->id, {'H'}).error(), release_system_font(lib, r->id).error(),
        subset_system_font(lib, "f00000000000000000000000000000000", {'H'}).error()})
    EXPECT_EQ(gone, "That resolved font is no longer available");
  EXPECT_TRUE(subset_system_font(lib, other->id, {'H'}));

  // A generic family name must not fall back to some installed face.
  auto none = resolve_system_font(lib, {"Nowhere Sans", "sans-serif"}, 400, false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No installed face matches the selected font");
}
