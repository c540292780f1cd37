/*
 * Checks how the numbering part is read and what is worked out from it. Small builders nest levels
 * in a definition, add instances and hand the whole string to `Numbering::read`. Most lookups then
 * go from an instance id to its definition and on to a level, so a break at either step must give
 * an empty result. The tests move from single attribute values through structure and overrides to
 * the texts and heading levels derived from them, and end with picture bullets, which also need
 * the package and its relationships.
 */
#include "docx_text/numbering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "word_package.h"

namespace {

using namespace orvel_docx::docx_import;

// A numbering part of one abstract definition "A" holding `levels`, and
// the instances given (already whole w:num elements).
std::string part(std::string_view levels, std::string_view nums = "",
                 std::string_view before = "") {
  return "<w:numbering>" + std::string(before) + "<w:abstractNum w:abstractNumId=\"A\">" +
         std::string(levels) + "</w:abstractNum>" + std::string(nums) + "</w:numbering>";
}
// `abstract` need not name a definition that exists; some tests point it at a missing one on
// purpose. `inner` follows the reference and holds the level overrides.
std::string num(std::string_view id, std::string_view abstract = "A", std::string_view inner = "") {
  return "<w:num w:numId=\"" + std::string(id) + "\"><w:abstractNumId w:val=\"" +
         std::string(abstract) + "\"/>" + std::string(inner) + "</w:num>";
}
// The level is passed as text, not as a number, so that a malformed one such as " 2" can be
// written.
std::string lvl(std::string_view ilvl, std::string_view inner) {
  return "<w:lvl w:ilvl=\"" + std::string(ilvl) + "\">" + std::string(inner) + "</w:lvl>";
}

TEST(AttributeNumbers, TakeTheWholeTextOrNothing) {
  // One leading plus is allowed, though a second one or a plus alone is not.
  EXPECT_EQ(attr_u32("+12"), 12u);
  EXPECT_EQ(attr_u32("4294967295"), 4294967295u);
  // 4294967296 is one past the largest 32-bit value: a number that doesn't fit gives nothing and
  // is neither clamped nor wrapped.
  for (const char* bad : {"", " 1", "1 ", "-1", "4294967296", "++1", "+", "1.0", "0x1"})
    EXPECT_EQ(attr_u32(bad), std::nullopt) << bad;
  EXPECT_EQ(attr_i64("-3"), -3);
  EXPECT_EQ(attr_i64("+7"), 7);
  // The minimum has no positive counterpart in 64 bits, so the digits can't be read first and
  // negated afterwards.
  EXPECT_EQ(attr_i64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  for (const char* bad : {"", "-", "+-1", "--1", "9223372036854775808", " 5", "5x"})
    EXPECT_EQ(attr_i64(bad), std::nullopt) << bad;
  EXPECT_EQ(attr_f32("-1.5e1"), -15.0f);
  EXPECT_EQ(attr_f32("+360"), 360.0f);
  // Infinity and NaN count as numbers when they are spelled out, so code that uses the result must
  // check for them itself. "1e99", which is too large for a float, gives nothing instead of
  // infinity.
  EXPECT_TRUE(std::isinf(*attr_f32("inf")));
  EXPECT_TRUE(std::isnan(*attr_f32("nan")));
  for (const char* bad : {"", "1,5", " 1", "+-1", "1e99", "12pt"})
    EXPECT_EQ(attr_f32(bad), std::nullopt) << bad;
}

TEST(NumberingRead, TakesEachLevelValueAsWordWritesIt) {
  struct Case {
    const char* name;
    const char* inner;
    // A plain function pointer, so the lambdas in the table can't capture anything.
    void (*check)(const Level&);
  };
  // Each entry puts `inner` into level 0 of a list of its own. Values outside the accepted set
  // fall back to the default instead of failing the read: a restart goes up to 9, and a start that
  // can't be read becomes 1.
  const Case cases[] = {
      {"a restart of 10 is left unset", "<w:lvlRestart w:val=\"10\"/>",
       [](const Level& l) { EXPECT_EQ(l.restart, std::nullopt); }},
      {"a restart of 9 is kept", "<w:lvlRestart w:val=\"9\"/>",
       [](const Level& l) { EXPECT_EQ(l.restart, 9u); }},
      {"a start that is no number is 1", "<w:start w:val=\"x\"/>",
       [](const Level& l) { EXPECT_EQ(l.start, 1); }},
      {"a start of minus 3 stays", "<w:start w:val=\"-3\"/>",
       [](const Level& l) { EXPECT_EQ(l.start, -3); }},
      {"alignments start and both are dropped", "<w:lvlJc w:val=\"both\"/>",
       [](const Level& l) { EXPECT_EQ(l.lvl_jc, ""); }},
      {"alignment center is kept", "<w:lvlJc w:val=\"center\"/>",
       [](const Level& l) { EXPECT_EQ(l.lvl_jc, "center"); }},
      {"an unknown suffix is dropped", "<w:suff w:val=\"dash\"/>",
       [](const Level& l) { EXPECT_EQ(l.suff, ""); }},
      {"isLgl without a value is on", "<w:isLgl/>", [](const Level& l) { EXPECT_TRUE(l.is_lgl); }},
      {"isLgl true is on", "<w:isLgl w:val=\"true\"/>",
       [](const Level& l) { EXPECT_TRUE(l.is_lgl); }},
      {"isLgl off is off", "<w:isLgl w:val=\"off\"/>",
       [](const Level& l) { EXPECT_FALSE(l.is_lgl); }},
      {"indents: hanging in points, left in twips, start when left is absent",
       "<w:pPr><w:ind w:start=\"720\" w:hanging=\"360\"/></w:pPr>",
       [](const Level& l) {
         // The two indents have different units: 360 twips / 20 = 18 pt for the hang, while the
         // left indent stays in twips.
         EXPECT_EQ(l.hanging_pt, 18.0f);
         EXPECT_EQ(l.left_twips, 720.0f);
       }},
      {"the bullet font comes from the run properties only",
       "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Other\"/><w:vanish/></w:rPr>",
       [](const Level& l) {
         // w:ascii wins over w:hAnsi where both are given.
         EXPECT_EQ(l.bullet_font, "Symbol");
         EXPECT_TRUE(l.vanish);
       }},
      {"a font outside the run properties is not the bullet font", "<w:rFonts w:ascii=\"Symbol\"/>",
       [](const Level& l) { EXPECT_EQ(l.bullet_font, ""); }},
      {"defaults", "", [](const Level& l) {
         // These hold for a level that is there but empty. A level that is missing altogether
         // gives an empty optional instead.
         EXPECT_EQ(l.num_fmt, "decimal");
         EXPECT_EQ(l.start, 1);
         EXPECT_EQ(l.hanging_pt, std::nullopt);
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Numbering n = Numbering::read(part(lvl("0", c.inner), num("1")));
    const auto level = n.level("1", 0);
    // Has to stop the test here, since the check below reads through the optional.
    ASSERT_TRUE(level.has_value());
    c.check(*level);
  }
}

TEST(NumberingRead, KeepsStructureAsWordMeansIt) {
  // A w:ilvl with a leading space is not a number: level 0.
  EXPECT_TRUE(Numbering::read(part(lvl(" 2", "<w:numFmt w:val=\"bullet\"/>"), num("1")))
                  .level("1", 0)
                  .has_value());
  // A level override holding a full w:lvl changes nothing but its start.
  const Numbering over = Numbering::read(
      part(lvl("0", "<w:numFmt w:val=\"decimal\"/>"),
           num("1", "A",
               "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"
               "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:start w:val=\"9\"/></w:lvl>"
               "</w:lvlOverride>")));
  // `level` gives the definition's level, not the one inside the override, although `next` does
  // number with the redefined format.
  EXPECT_EQ(over.level("1", 0)->num_fmt, "decimal");
  // The w:startOverride value wins over both the 9 inside the redefined level and the definition's
  // default of 1.
  EXPECT_EQ(over.start_of("1", 0), 5);
  // The later of two instances with one id replaces the earlier, overrides
  // included.
  const Numbering twice = Numbering::read(
      part(lvl("0", ""), num("1", "A",
                             "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"4\"/>"
                             "</w:lvlOverride>") +
                             num("1", "B")) +
      "");
  // Instance 1 is recorded with "B" even though no such definition exists; the reference is
  // followed only at lookup.
  EXPECT_EQ(twice.nums.at("1").abstract_id, "B");
  EXPECT_TRUE(twice.nums.at("1").overrides.empty());
  // Ids are compared after references are decoded.
  const Numbering escaped = Numbering::read(
      "<w:numbering><w:abstractNum w:abstractNumId=\"a&amp;b\">" + lvl("0", "") +
      "</w:abstractNum><w:num w:numId=\"&#x31;\"><w:abstractNumId w:val=\"a&#38;b\"/></w:num>"
      "</w:numbering>");
  // "&amp;" and "&#38;" both decode to "&", and "&#x31;" decodes to "1", so the instance is found
  // by the plain id.
  EXPECT_TRUE(escaped.level("1", 0).has_value());
  // Reading stops at the first error and keeps what came before.
  const Numbering broken =
      Numbering::read(part(lvl("0", "") + lvl("1", "<w:start w:val=\"2\">"), num("1")));
  // The w:start of level 1 is never closed, so reading fails at that level's end tag. The
  // definition is there although its own end was not reached, with the levels finished before the
  // error; the half-read level is left out.
  ASSERT_TRUE(broken.abstracts.contains("A"));
  EXPECT_TRUE(broken.abstracts.at("A").contains(0));
  EXPECT_FALSE(broken.abstracts.at("A").contains(1));
  // Unknown instance and unknown definition give nothing.
  const Numbering orphan = Numbering::read(part(lvl("0", ""), num("1", "Z")));
  // Instance 1 exists but points to a missing definition, and instance 2 doesn't exist. Both look
  // the same to the caller.
  EXPECT_FALSE(orphan.level("1", 0).has_value());
  EXPECT_FALSE(orphan.level("2", 0).has_value());
  EXPECT_FALSE(orphan.ordered("1"));
}

TEST(NumberingPerLevelTexts, DescribeOnlyWhatDiffersFromTheDefaults) {
  const Numbering plain = Numbering::read(
      part(lvl("0", "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>") +
               lvl("1",
                   "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u25E6\"/><w:lvlRestart "
                   "w:val=\"1\"/>"),
           num("1")));
  EXPECT_TRUE(plain.level_marks("1").empty());
  EXPECT_TRUE(plain.level_kept("1").empty());
  EXPECT_TRUE(plain.level_bullets("1").empty());
  // Level 0 is decimal, which makes the list ordered although level 1 is a bullet.
  EXPECT_TRUE(plain.ordered("1"));

  const Numbering marked = Numbering::read(
      part(lvl("0", "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u2022\"/>") +
               lvl("1",
                   "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u2022\"/>"
                   "<w:lvlJc w:val=\"right\"/><w:suff w:val=\"space\"/>") +
               lvl("2",
                   "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\uF0A7\"/><w:lvlRestart "
                   "w:val=\"0\"/><w:rPr><w:rFonts w:ascii=\"Wingdings\"/></w:rPr>"),
           num("1")));
  // Each text reads alignment:suffix:restart with unset parts left empty, so "::0" is a restart
  // alone. A level with nothing to report keeps an empty entry, so that the index stays the level.
  EXPECT_EQ(marked.level_marks("1"), (std::vector<std::string>{"", "right:space:", "::0"}));
  EXPECT_EQ(marked.level_bullets("1"), (std::vector<std::string>{"", "2022:", "F0A7:Wingdings"}));
  EXPECT_FALSE(marked.ordered("1"));
}

TEST(NumberingHeadingLevels, GivesSixLevelsWithTheInstancesStarts) {
  const Numbering n = Numbering::read(part(
      lvl("0",
          "<w:lvlText w:val=\"%1.\"/><w:pPr><w:ind w:left=\"432.5\" w:hanging=\"0\"/>"
          "</w:pPr>") +
          lvl("1",
              "<w:numFmt w:val=\"upperRoman\"/><w:suff w:val=\"space\"/><w:isLgl/>"
              "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>") +
          lvl("2", "<w:suff w:val=\"space\"/><w:lvlJc w:val=\"left\"/>"),
      num("1", "A", "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"3\"/></w:lvlOverride>")));
  const auto levels = n.heading_levels("1");
  ASSERT_TRUE(levels.has_value());
  EXPECT_EQ(levels->first, "A");
  // Six entries come back although the definition holds three levels; the rest are filled in.
  ASSERT_EQ(levels->second.size(), 6u);
  const auto& h = levels->second;
  EXPECT_EQ(h[0].fmt, "decimal");
  EXPECT_EQ(h[0].left, 433);    // halves away from zero
  EXPECT_EQ(h[0].suff, "tab");  // no suffix and no hang: Word's tab against a default space
  // The instance's start override, not the definition's start.
  EXPECT_EQ(h[1].start, 3);
  EXPECT_TRUE(h[1].legal);
  EXPECT_EQ(h[1].hanging, 360);
  EXPECT_EQ(h[1].suff, "space");
  EXPECT_EQ(h[2].suff, "");  // space without a hang is the default
  EXPECT_EQ(h[2].jc, "");
  EXPECT_EQ(h[3].fmt, "decimal");  // a missing level
  // A start of 0 sets a missing level apart from one that is defined, whose start is 1 unless it
  // says otherwise.
  EXPECT_EQ(h[3].start, 0);
  EXPECT_FALSE(n.heading_levels("9").has_value());
}

TEST(BulletPictures, AreFoundThroughTheirRelationshipWithinTheirLimit) {
  // The eight bytes of the PNG signature and filler. The type is told from the first bytes alone,
  // so no real picture is needed.
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, 'x');
  const std::string big = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(70000, 'x');
  EXPECT_EQ(bullet_mime(png), "image/png");
  EXPECT_EQ(bullet_mime("\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(bullet_mime("GIF89a..."), "image/gif");
  // Both the signature and the size count: the wrong GIF version is refused, and so is a true PNG
  // signature on 70,008 bytes.
  EXPECT_EQ(bullet_mime("GIF90a"), std::nullopt);
  EXPECT_EQ(bullet_mime(big), std::nullopt);

  const std::string bullets =
      "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape><v:imagedata r:id=\"rId1\"/>"
      "</v:shape></w:pict></w:numPicBullet>"
      "<w:numPicBullet w:numPicBulletId=\"1\"><w:drawing><a:blip r:embed=\"rId2\"/></w:drawing>"
      "</w:numPicBullet>"
      "<w:numPicBullet w:numPicBulletId=\"2\"><w:pict><v:imagedata r:id=\"rId3\"/></w:pict>"
      "</w:numPicBullet>";
  auto with_picture = [&](std::string_view id) {
    return lvl("0",
               "<w:numFmt w:val=\"bullet\"/><w:lvlPicBulletId w:val=\"" + std::string(id) + "\"/>");
  };
  // Each instance has a definition of its own, and each definition one picture bullet, so the
  // three lookups below don't affect each other.
  const Numbering n = Numbering::read(
      "<w:numbering>" + bullets + "<w:abstractNum w:abstractNumId=\"A\">" + with_picture("0") +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"B\">" + with_picture("1") +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"C\">" + with_picture("2") +
      "</w:abstractNum>" + num("1", "A") + num("2", "B") + num("3", "C") + "</w:numbering>");
  const auto package = word_package::open({{"word/media/b.png", png}, {"word/media/big.png", big}});
  // A target without a leading slash is taken from the word folder, and one with it from the root
  // of the package.
  const RelationshipMap rels{{"rId1", "media/b.png"}, {"rId3", "/word/media/big.png"}};
  const auto picture = n.bullet_picture(package, rels, "1");
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->first, "image/png");
  // Twelve base64 characters hold nine bytes: the eight of the signature and the first "x".
  EXPECT_EQ(picture->second.substr(0, 12), "iVBORw0KGgp4");
  EXPECT_FALSE(n.bullet_picture(package, rels, "2").has_value());  // w:drawing is not read
  EXPECT_FALSE(n.bullet_picture(package, rels, "3").has_value());  // 70,000 bytes
}

}  // namespace
