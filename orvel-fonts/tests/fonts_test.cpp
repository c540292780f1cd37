// Installed fonts through fontconfig and cuts with HarfBuzz, on the machine's
// own fonts (Debian's fonts-noto-core and fonts-liberation2) and the page's.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "orvel_fonts/repertoire.h"
#include "orvel_fonts/subset.h"
#include "orvel_fonts/system_fonts.h"

using namespace orvel_fonts;

namespace {

// 64 MiB (67108864 bytes). Each cut below gets this limit, except the one that tests the refusal
// with 100000.
constexpr std::uint64_t kLimit = 64u << 20;

// A file that cannot be opened reads as an empty string, not as an error, so a caller has to
// notice that itself.
std::string read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

std::string page_font(const char* name) {
  return read(std::string(ORVEL_SOURCE_DIR) + "/page/fonts/" + name);
}

// Takes whatever follows the first comma, so the media type in front does not matter. GLib
// allocates the decoded bytes; they are copied into the string before g_free releases them.
std::string decode(const std::string& data_url) {
  auto comma = data_url.find(',');
  gsize n = 0;
  guchar* b = g_base64_decode(data_url.c_str() + comma + 1, &n);
  std::string out(reinterpret_cast<char*>(b), n);
  g_free(b);
  return out;
}

// The same bytes with the OS/2 table's fsType set (its checksum is left as it
// was: neither HarfBuzz nor FreeType checks it).
std::string with_fs_type(std::string font, unsigned fs_type) {
  // Font files store integers with the high byte first. The casts keep bytes of 0x80 and above
  // from turning negative, which would spoil the OR.
  const auto u16 = [&](std::size_t at) {
    return (static_cast<unsigned char>(font[at]) << 8) | static_cast<unsigned char>(font[at + 1]);
  };
  const auto u32 = [&](std::size_t at) { return (u16(at) << 16) | u16(at + 2); };
  unsigned tables = u16(4);
  // The table directory starts at byte 12 with 16 bytes per table: the tag first, the table's
  // offset 8 bytes in. The third record (i = 2) is thus at 12 + 32 = 44.
  for (unsigned i = 0; i < tables; ++i) {
    std::size_t rec = 12 + 16 * i;
    if (font.compare(rec, 4, "OS/2") == 0) {
      // fsType is the 16-bit field 8 bytes into the OS/2 table. It is written high byte first, so
      // 0x0208 becomes the bytes 02 08.
      std::size_t at = u32(rec + 8) + 8;
      font[at] = static_cast<char>(fs_type >> 8);
      font[at + 1] = static_cast<char>(fs_type & 0xFF);
      return font;
    }
  }
  // Marks the test as failed but does not stop it; the caller gets the font back unchanged.
  ADD_FAILURE() << "no OS/2 table";
  return font;
}

// False also when FreeType cannot open the bytes, so a false answer proves a missing character
// only for a font that has given true for another one. FreeType reads from the caller's string
// without copying it, so the string must outlive the face.
bool freetype_has(const std::string& font, std::uint32_t cp) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  bool ok = FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font.data()),
                               static_cast<FT_Long>(font.size()), 0, &face) == 0;
  // Glyph 0 is the "missing" glyph, so any other index means the character is mapped.
  bool has = ok && FT_Get_Char_Index(face, cp) != 0;
  if (ok) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return has;
}

}  // namespace

// Depends on the fonts of the machine: when either wanted family is absent the test is skipped,
// not failed.
TEST(SystemFonts, ListsInstalledFamiliesOnceAndResolvesFaces) {
  auto db = FontDatabase::load();
  ASSERT_TRUE(db) << db.error();
  auto families = db->families();
  for (const char* want : {"Noto Sans", "Liberation Serif"}) {
    if (std::find(families.begin(), families.end(), want) == families.end())
      GTEST_SKIP() << want << " is not installed (fonts-noto-core, fonts-liberation2)";
  }
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](auto& a, auto& b) {
    return g_ascii_strcasecmp(a.c_str(), b.c_str()) < 0;
  }));
  // Sorting has brought equal names together, so comparing neighbours finds a repeat. The
  // comparison is exact: two names differing only in case would pass.
  EXPECT_EQ(std::adjacent_find(families.begin(), families.end()), families.end());

  struct Case {
    std::vector<std::string> families;
    int weight;
    bool italic;
    std::string file;  // the face's file name
  };
  // The family has only weights 400 and 700. CSS looks for heavier faces first above 500, so 600
  // gives Bold; below 400 it looks for lighter ones first, finds none for 300 and goes up to the
  // 400 italic. The other rows cover an exact match, a name in another case, and a first family
  // that is not installed.
  for (const auto& c : std::vector<Case>{
           {{"Liberation Serif"}, 700, true, "LiberationSerif-BoldItalic.ttf"},
           {{"liberation serif"}, 400, false, "LiberationSerif-Regular.ttf"},
           {{"Liberation Serif"}, 600, false, "LiberationSerif-Bold.ttf"},
           {{"Liberation Serif"}, 300, true, "LiberationSerif-Italic.ttf"},
           {{"No Such Family", "Liberation Serif"}, 400, false, "LiberationSerif-Regular.ttf"},
       }) {
    auto f = db->match(c.families, c.weight, c.italic);
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ(std::filesystem::path(f->path).filename(), c.file) << c.families[0] << c.weight;
    EXPECT_EQ(f->format, "truetype");
  }
  // Fontconfig itself would answer "serif" with some substitute face, so this row shows that match
  // does not let such a substitute through.
  auto none = db->match({"No Such Family", "serif"}, 400, false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No installed face matches the selected font");
}

TEST(FontCut, HelloIsCutToTheRepertoireAndLoadsInFreeType) {
  const std::string font = page_font("NotoSans-Regular.ttf");
  // Catches a missing font file here, before the size comparison further down.
  ASSERT_GT(font.size(), 10000u);
  // "Hello" plus a Greek and a Cyrillic letter the repertoire does not hold.
  std::vector<std::uint32_t> asked = {'H', 'e', 'l', 'l', 'o', 0x3A9, 0x416, 0x4E2D};
  // The letter l is asked for twice, so repeated characters must be accepted.
  auto cut = subset(font, 0, asked, kLimit);
  ASSERT_TRUE(cut) << cut.error();
  // rfind with position 0 can only match at the very start, so a result of 0 means the address has
  // this prefix.
  EXPECT_EQ(cut->data_url.rfind("data:font/ttf;base64,", 0), 0u);
  EXPECT_EQ(cut->repertoire, kRepertoireVersion);
  // Lists only characters that the face has and the repertoire lacks: the letters of "Hello" are
  // in the repertoire, and 0x4E2D is not in the face.
  EXPECT_EQ(cut->extended, (std::vector<std::uint32_t>{0x3A9, 0x416}));  // no CJK in Noto Sans
  EXPECT_TRUE(cut->intended_loss);
  const std::string bytes = decode(cut->data_url);
  EXPECT_LT(bytes.size(), font.size() / 4);
  // H was asked for; 0x20AC and 0xE9 were not, so they can only come from the repertoire. The last
  // two are the extended letters.
  for (std::uint32_t cp : {0x48u, 0x20ACu, 0xE9u, 0x3A9u, 0x416u})
    EXPECT_TRUE(freetype_has(bytes, cp)) << cp;
  EXPECT_FALSE(freetype_has(bytes, 0x3B1));  // in the face, neither asked nor in the repertoire
  // The cut is itself a font the cut accepts, as a data address.
  auto again = subset_data_url(cut->data_url, 0, {'H'}, kLimit);
  ASSERT_TRUE(again) << again.error();
}

TEST(FontCut, PermissionsDecideWhatIsEmbedded) {
  const std::string font = page_font("LiberationSans-Regular.ttf");
  struct Case {
    unsigned fs_type;
    Permission p;
    std::string error;  // empty when the cut is made
  };
  // The fsType bits are flags that combine: 0x0208 is 0x0200 (bitmaps only) with 0x0008
  // (editable), and 0x0108 is 0x0100 (no subsetting) with 0x0008. In both rows the restricting bit
  // must decide, although 0x0008 alone counts as installable.
  for (const auto& c : std::vector<Case>{
           {0x0000, Permission::Installable, ""},
           {0x0008, Permission::Installable, ""},
           {0x0004, Permission::Installable, ""},
           {0x0002, Permission::Restricted,
            "The font's licence does not allow it to be embedded in documents."},
           {0x0208, Permission::BitmapOnly,
            "The font's licence allows only its bitmaps to be embedded, and it is kept as "
            "outlines."},
           {0x0108, Permission::NoSubsetting, ""},
       }) {
    // One real font is patched for every row, so only the permission bits differ between them.
    const std::string patched = with_fs_type(font, c.fs_type);
    auto p = permission(patched, 0);
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(p.value(), c.p) << c.fs_type;
    auto cut = subset(patched, 0, {'A'}, kLimit);
    if (c.error.empty()) {
      ASSERT_TRUE(cut.ok()) << c.fs_type << ": " << (cut.ok() ? "" : cut.error());
      // A face that may not be cut goes whole.
      if (c.p == Permission::NoSubsetting) {
        // Compared with the patched bytes, so the whole font must come back unaltered, permission
        // bits included.
        EXPECT_EQ(decode(cut->data_url), patched);
      }
    } else {
      ASSERT_FALSE(cut) << c.fs_type;
      EXPECT_EQ(cut.error(), c.error);
    }
  }
}

TEST(FontCut, WhatIsNotAFontIsRefusedWithASentence) {
  const std::string font = page_font("NotoSans-Regular.ttf");
  struct Case {
    std::string url;
    unsigned index;
    std::string error;
  };
  // The rows fail at different stages: no data, unreadable data, bad Base64, no "data:" prefix, no
  // comma, a face index past the end (indexes start at 0), and a font cut off after 2000 bytes,
  // which is refused only when the cutting itself is tried.
  for (const auto& c : std::vector<Case>{
           {"data:font/ttf;base64,", 0, "That is not a font file."},
           {"data:font/ttf;base64,AAEAAAAAAAAAAAAAAAAAAAAAAAAA", 0,
            "That is not a font file HarfBuzz can read."},
           {"data:font/ttf;base64,@@@@", 0, "The font's data address is not valid Base64."},
           {"font/ttf;base64,AAAA", 0, "The font is not given as a data address."},
           {"data:font/ttf;base64", 0, "The font's data address has no data."},
           {font_data_url(font), 3, "That font file has no face 3 (it has 1)."},
           {font_data_url(font.substr(0, 2000)), 0, "HarfBuzz could not cut the font."},
       }) {
    auto r = subset_data_url(c.url, c.index, {'A'}, kLimit);
    // Only the first 40 characters are shown, since some of these addresses carry a whole font.
    ASSERT_FALSE(r) << c.url.substr(0, 40);
    EXPECT_EQ(r.error(), c.error) << c.url.substr(0, 40);
  }
  // The same font is cut under kLimit in the Hello test, so here the lower limit is what refuses
  // it.
  auto big = subset_data_url(font_data_url(font), 0, {'A'}, 100000);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().find("larger than"), std::string::npos);
}

TEST(FontCut, RepertoireJsonMatchesTheList) {
  std::string json = repertoire_json();
  // Pins the version and the first range, 32 to 126, which is printable ASCII; the later ranges
  // are left open.
  EXPECT_EQ(json.rfind("{\"version\":\"1\",\"ranges\":[[32,126],", 0), 0u);
  const auto& r = repertoire();
  // The order matters beyond looks: binary_search on the next line is only valid on a sorted list.
  EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
  EXPECT_TRUE(std::binary_search(r.begin(), r.end(), 0x20ACu));
}
