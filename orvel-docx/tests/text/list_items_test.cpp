/*
 * Pins down how list paragraphs get their numbers and which parts of their layout are kept. The
 * first tests build small numbering XML, pass it to `Numbering::read` and call `next` once for
 * each paragraph. The counters live in the `Numbering` object, so the order of calls is part of
 * the expectation, and a scenario that must start afresh builds its own object. The later tests
 * pass values and property structs straight to free functions; in the spacing and number-text
 * tests an empty result means there is nothing to keep.
 */
#include "docx_text/list_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace orvel_docx::docx_import;
using orvel_docx::docx_styles::Line;
using orvel_docx::docx_styles::ParaProps;

// `text` and `more` go into the XML unescaped, so they must already be valid there. `more` lands
// after w:lvlText, as further children of the level.
std::string lvl(int ilvl, std::string_view fmt, std::string_view text, std::string_view more = "") {
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:numFmt w:val=\"" + std::string(fmt) +
         "\"/><w:lvlText w:val=\"" + std::string(text) + "\"/>" + std::string(more) + "</w:lvl>";
}

// Definition "A" with levels 0 ("%1.") and 1 ("%1.%2") plus `more`, and
// instances 1 and 2 of it (2 with `override2` inside).
Numbering decimal_list(std::string_view level1_more = "", std::string_view override2 = "",
                       std::string_view fmt1 = "decimal") {
  return Numbering::read("<w:numbering><w:abstractNum w:abstractNumId=\"A\">" +
                         lvl(0, "decimal", "%1.") + lvl(1, fmt1, "%1.%2", level1_more) +
                         "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"A\"/>"
                         "</w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"A\"/>" +
                         std::string(override2) + "</w:num></w:numbering>");
}

// The texts `next` gives for (instance, level) steps.
std::vector<std::string> count(Numbering& n,
                               const std::vector<std::pair<const char*, int>>& steps) {
  std::vector<std::string> out;
  for (const auto& [id, level] : steps) {
    const auto numbered = n.next(id, static_cast<std::uint32_t>(level));
    out.push_back(numbered ? numbered->text : "<none>");
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(NumberingNext, CountsAsWordDoes) {
  {
    Numbering n = decimal_list();
    // The level 1 text "%1.%2" takes %1 from the current count of level 0, which stands at 3, and
    // %2 from its own first count: "3.1".
    EXPECT_EQ(count(n, {{"1", 0}, {"1", 0}, {"1", 0}, {"1", 1}}), (Texts{"1.", "2.", "3.", "3.1"}));
    // Goes on from the line above: level 1 moves to 2, then the level 0 paragraph moves to 4 and
    // sets level 1 back, so the last text is "4.1" and not "4.3".
    EXPECT_EQ(count(n, {{"1", 1}, {"1", 0}, {"1", 1}}), (Texts{"3.2", "4.", "4.1"}));
  }
  {
    SCOPED_TRACE("a first paragraph at level 1 shows level 0's start");
    Numbering n = decimal_list();
    // Showing level 0's start also uses it up: the level 0 paragraph that follows is "2.", not a
    // second "1.".
    EXPECT_EQ(count(n, {{"1", 1}, {"1", 0}}), (Texts{"1.1", "2."}));
  }
  {
    SCOPED_TRACE("a restart of 0 never restarts");
    Numbering n = decimal_list("<w:lvlRestart w:val=\"0\"/>");
    // With the default restart the last text would be "2.1"; here level 1 keeps counting across
    // the new level 0 paragraph.
    EXPECT_EQ(count(n, {{"1", 0}, {"1", 1}, {"1", 0}, {"1", 1}}),
              (Texts{"1.", "1.1", "2.", "2.2"}));
  }
  {
    SCOPED_TRACE("instances of one definition continue one sequence");
    Numbering n = decimal_list();
    EXPECT_EQ(count(n, {{"1", 0}, {"1", 0}, {"2", 0}}), (Texts{"1.", "2.", "3."}));
  }
  {
    SCOPED_TRACE("a start override restarts the sequence once, at its first paragraph");
    Numbering n = decimal_list(
        "", "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>");
    // Instance 2 goes back to 1 at its first paragraph only, so its second is "2.". Instance 1
    // then continues that same restarted sequence with "3.", not its own earlier one.
    EXPECT_EQ(count(n, {{"1", 0}, {"1", 0}, {"2", 0}, {"2", 0}, {"1", 0}}),
              (Texts{"1.", "2.", "1.", "2.", "3."}));
  }
  {
    SCOPED_TRACE("an instance that redefines a level shows its own format in the shared count");
    Numbering n = decimal_list(
        "", "<w:lvlOverride w:ilvl=\"0\">" + lvl(0, "upperLetter", "%1)") + "</w:lvlOverride>");
    // There is one count, 1 to 4, and each paragraph writes it in its instance's format: 2 is "B)"
    // and 3 is "C)" for instance 2, and 4 is "4." for instance 1. Level 1 of instance 2 is not
    // redefined, yet its %1 is written with that instance's letter format: "C.1".
    EXPECT_EQ(count(n, {{"1", 0}, {"2", 0}, {"2", 0}, {"2", 1}, {"1", 0}}),
              (Texts{"1.", "B)", "C)", "C.1", "4."}));
  }
  {
    SCOPED_TRACE("legal numbering writes every placeholder in decimal");
    Numbering n = decimal_list("<w:isLgl/>", "", "upperRoman");
    EXPECT_EQ(count(n, {{"1", 0}, {"1", 1}}), (Texts{"1.", "1.1"}));
    Numbering roman = decimal_list("", "", "upperRoman");
    // The same list without w:isLgl, as the contrast: the level's own Roman format shows.
    EXPECT_EQ(count(roman, {{"1", 0}, {"1", 1}}), (Texts{"1.", "1.I"}));
    // Word's legal outline: "Section 1.01", its own level's zero kept.
    Numbering zero = decimal_list("<w:isLgl/>", "", "decimalZero");
    EXPECT_EQ(count(zero, {{"1", 0}, {"1", 1}, {"1", 1}}), (Texts{"1.", "1.01", "1.02"}));
  }
  {
    SCOPED_TRACE("unknown instances give nothing and change nothing");
    Numbering n = decimal_list();
    EXPECT_EQ(count(n, {{"9", 0}, {"1", 0}}), (Texts{"<none>", "1."}));
  }
}

// Pages and Word's list styles write a definition that names a numbering
// style (w:numStyleLink) and holds no levels; the style's definition
// (w:styleLink) holds them. Read alone, such a list had no numbers at all.
TEST(NumberingNext, CountsAListThatNamesANumberingStyleWithTheStylesDefinition) {
  // The linking definition "L" stands before "A", which holds the levels, so the link can't be
  // settled while "L" itself is being read. "M" names a style that no definition carries.
  Numbering n = Numbering::read(
      "<w:numbering><w:abstractNum w:abstractNumId=\"L\"><w:numStyleLink w:val=\"Numbered\"/>"
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"A\"><w:styleLink w:val=\"Numbered\"/>" +
      lvl(0, "upperLetter", "%1.") +
      "</w:abstractNum><w:abstractNum w:abstractNumId=\"M\"><w:numStyleLink w:val=\"Missing\"/>"
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"L\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"A\"/></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"M\"/></w:num></w:numbering>");
  // Instances 1 and 2 reach the same levels by different ways, one through the link and one
  // directly, and share one count: A, B, then C. A link that leads nowhere acts like an unknown
  // instance.
  EXPECT_EQ(count(n, {{"1", 0}, {"1", 0}, {"2", 0}, {"3", 0}}),
            (Texts{"A.", "B.", "C.", "<none>"}));
  EXPECT_TRUE(n.ordered("1"));
}

TEST(NumberingNext, ReplacesPlaceholdersFromNineDownToOne) {
  // "%%2" becomes "%1" once %2 is written, and then %1 is replaced too.
  Numbering n =
      Numbering::read("<w:numbering><w:abstractNum w:abstractNumId=\"A\">" +
                      lvl(0, "upperLetter", "%1") + lvl(1, "decimal", "%%2|%1") +
                      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"A\"/></w:num>"
                      "</w:numbering>");
  // At the last step level 0 stands at 3 ("C") and level 1 at 1. "%%2|%1" becomes "%1|%1" and then
  // "C|C"; going upwards from %1 would leave "%1|C".
  EXPECT_EQ(count(n, {{"1", 0}, {"1", 0}, {"1", 0}, {"1", 1}}), (Texts{"A", "B", "C", "C|C"}));
}

TEST(NumberingNext, KeepsLevelsAboveEightAtEightAndBulletsCounting) {
  std::string levels;
  // Each level shows only its own counter: level 0 has "%1" and level 8 has "%9", the highest
  // placeholder.
  for (int i = 0; i < 9; ++i) levels += lvl(i, "decimal", "%" + std::to_string(i + 1));
  Numbering n = Numbering::read("<w:numbering><w:abstractNum w:abstractNumId=\"A\">" + levels +
                                "</w:abstractNum><w:abstractNum w:abstractNumId=\"B\">" +
                                lvl(0, "bullet", "\u2022") +
                                "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
                                "w:val=\"A\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId "
                                "w:val=\"B\"/></w:num></w:numbering>");
  EXPECT_EQ(n.next("1", 8)->text, "1");
  EXPECT_EQ(n.next("1", 12)->text, "2");  // counted at level 8
  // The value is 3 because the call for level 12 moved the counter of level 8; a counter of its
  // own would leave 2 here.
  EXPECT_EQ(n.next("1", 8)->value, 3);
  const auto bullet = n.next("2", 0);
  EXPECT_EQ(bullet->text, "");
  EXPECT_EQ(bullet->fmt, "bullet");
  // A bullet has no number text, but its counter still moves with each paragraph.
  EXPECT_EQ(n.next("2", 0)->value, 2);
  // A level without a definition: empty text and format, its counter moves.
  const auto undefined = decimal_list().next("1", 5);
  EXPECT_EQ(undefined->text, "");
  EXPECT_EQ(undefined->fmt, "");
  EXPECT_EQ(undefined->value, 1);
}

TEST(NumberingNext, SaturatesAtTheSixtyFourBitEdges) {
  // Builds a one-level list whose w:start is the given text, so that starts at the very edge of
  // the range go through the parser too.
  auto at_start = [](std::string_view start) {
    return Numbering::read(
        "<w:numbering><w:abstractNum w:abstractNumId=\"A\">" +
        lvl(0, "lowerRoman", "%1)", "<w:start w:val=\"" + std::string(start) + "\"/>") +
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"A\"/>"
        "</w:num></w:numbering>");
  };
  Numbering most = at_start("9223372036854775807");
  EXPECT_EQ(most.next("1", 0)->value, std::numeric_limits<std::int64_t>::max());
  // A second step has nowhere to go and stays at the maximum instead of wrapping to a negative
  // value.
  EXPECT_EQ(most.next("1", 0)->value, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(most.next("1", 0)->text, "9223372036854775807)");  // too long for Roman
  Numbering least = at_start("-9223372036854775808");
  const auto first = least.next("1", 0);
  // One above the minimum fits a counter first set to the start less one, held at the minimum, and
  // then stepped by one.
  EXPECT_EQ(first->value, std::numeric_limits<std::int64_t>::min() + 1);
  EXPECT_EQ(first->text, ")");  // a negative counter shows 0: no Roman form
  Numbering huge = at_start("1000000000000000");
  // In Roman this would be 10^12 letters M, so the length has to be known before such a text is
  // built.
  EXPECT_EQ(huge.next("1", 0)->text, "1000000000000000)");
}

TEST(FormatNumber, WritesWordsFormats) {
  struct Case {
    std::uint64_t value;
    const char* format;
    std::string text;
  };
  // Letters repeat instead of counting in base 26: 53 gives letter (53 - 1) % 26 = 0, "a", written
  // (53 - 1) / 26 + 1 = 3 times. Zero has no Roman or letter form and gives an empty text. Format
  // names are matched with their case, so "LowerRoman" is written in decimal like any name not
  // known. At the length limit, 1664 is 64 letters z and 1665 would need 65; 64001 would be 64
  // letters M and an I.
  const Case cases[] = {
      {4, "lowerRoman", "iv"},
      {1994, "upperRoman", "MCMXCIV"},
      {4000, "lowerRoman", "mmmm"},
      {0, "lowerRoman", ""},
      {1, "lowerLetter", "a"},
      {26, "lowerLetter", "z"},
      {27, "upperLetter", "AA"},
      {52, "lowerLetter", "zz"},
      {53, "lowerLetter", "aaa"},
      {0, "upperLetter", ""},
      {1, "decimalZero", "01"},
      {9, "decimalZero", "09"},
      {10, "decimalZero", "10"},
      {100, "decimalZero", "100"},
      {0, "decimalZero", "00"},
      {7, "bullet", ""},
      {7, "none", ""},
      {7, "ordinal", "7"},
      {7, "LowerRoman", "7"},
      {7, "", "7"},
      // Forms longer than 64 characters are written in decimal.
      {64 * 26, "lowerLetter", std::string(64, 'z')},
      {64 * 26 + 1, "lowerLetter", "1665"},
      {1000000000000000, "lowerRoman", "1000000000000000"},
      {64000, "upperRoman", std::string(64, 'M')},
      {64001, "upperRoman", "64001"},
      {18446744073709551615u, "decimal", "18446744073709551615"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_number(c.value, c.format), c.text) << c.value << " " << c.format;
  }
}

// `nullopt` leaves a spacing unset, which is not the same as a spacing of 0.
ParaProps props(std::optional<float> before, std::optional<float> after) {
  ParaProps p;
  p.before_pt = before;
  p.after_pt = after;
  return p;
}

TEST(ItemSpacing, KeepsOnlyWhatDiffersFromTheEditorsListItem) {
  const std::vector<orvel_docx::docx_model::Run> none;
  BodyLook calibri;
  calibri.font = "Calibri";
  calibri.size_pt = 11;
  // `own` holds what the paragraph itself sets and `effective` what applies in the end. The last
  // argument, passed as `nullopt` here, is the line rule that the item's rule is compared with.
  auto spacing = [&](const ParaProps& own, const ParaProps& effective, std::uint32_t level = 0,
                     std::optional<float> level_left = std::nullopt) {
    return item_spacing(own, effective, none, calibri, level, level_left, std::nullopt);
  };
  // A list item has 3 pt after it by default; 3.04 is close enough to count as that, while 3.1 is
  // kept.
  EXPECT_EQ(spacing({}, props(0, 3.04F)).after_pt, std::nullopt);
  EXPECT_EQ(spacing({}, props(0, 3.1F)).after_pt, 3.1F);
  EXPECT_EQ(spacing({}, props(6, 0)).before_pt, 6.0F);
  ParaProps automatic = props(6, 6);
  automatic.before_auto = true;
  EXPECT_EQ(spacing({}, automatic).before_pt, std::nullopt);
  ParaProps contextual = props(6, 6);
  contextual.contextual = true;
  EXPECT_EQ(spacing({}, contextual).before_pt, std::nullopt);
  // Contextual spacing drops a value that is only inherited, but one the paragraph sets itself
  // stays.
  EXPECT_EQ(spacing(props(6, std::nullopt), contextual).before_pt, 6.0F);

  ParaProps left;
  left.left_twips = 725;
  // 725 twips are 36.25 pt, near enough to level 0's own place at 720 twips.
  EXPECT_EQ(spacing(left, left).indent_pt, std::nullopt);
  left.left_twips = 1440;
  // The indent is what goes beyond the level's place: 1440 twips are 72 pt, less 36 pt.
  EXPECT_EQ(spacing(left, left).indent_pt, 36.0F);
  EXPECT_EQ(spacing({}, {}, 1, 1440.0F).indent_pt, std::nullopt);   // level 1's own place
  // Each level lies 720 twips further in, so level 8 is at 9 * 720 = 6480. Level 20 uses that same
  // place.
  EXPECT_EQ(spacing({}, {}, 20, 6480.0F).indent_pt, std::nullopt);  // level capped at 8

  ParaProps hang;
  hang.first_line_pt = -18.5F;
  // A hang is a negative first line, and one of 18.5 pt still counts as the editor's own.
  EXPECT_EQ(spacing(hang, hang).hang_pt, std::nullopt);
  hang.first_line_pt = -36;
  EXPECT_EQ(spacing(hang, hang).hang_pt, 36.0F);
  hang.first_line_pt = -std::numeric_limits<float>::infinity();
  // An infinite indent is read as a number but can't be laid out, so it is dropped.
  EXPECT_EQ(spacing(hang, hang).hang_pt, std::nullopt);
  // No hang at all, written as a hanging indent or a first line of 0: a hang
  // of nothing, not the editor's default.
  for (float none : {-0.0F, 0.0F, -0.4F}) {
    // In this loop `none` is a float that hides the empty run list declared above; `spacing` still
    // passes the list.
    hang.first_line_pt = none;
    EXPECT_EQ(spacing(hang, hang).hang_pt, 0.0F) << none;
  }
  hang.first_line_pt = 12;  // a first line further in than the later lines
  EXPECT_EQ(spacing(hang, hang).hang_pt, std::nullopt);

  ParaProps lined;
  lined.line = Line{Line::Kind::Multiple, 1.15F};
  // A multiple is scaled by the body font's line factor: 1.15 * 1.2207 for Calibri is 1.404.
  EXPECT_EQ(spacing({}, lined).line_height, "1.40");
  // The same rule as the one it is compared with needs no line height of its own.
  EXPECT_EQ(item_spacing({}, lined, none, calibri, 0, std::nullopt, lined.line).line_height, "");
  lined.line = Line{Line::Kind::Points, 14.25F};
  EXPECT_EQ(spacing({}, lined).line_height, "14.3pt");

  // An at-least height gives way to the single line of the item's letters
  // where that is taller: 11 pt Times New Roman takes 12.65 pt.
  orvel_docx::docx_model::Run run;
  run.text = "Geneva";
  run.font = "Times New Roman";
  const struct {
    float size, least;
    const char* want;
  } cases[] = {{11, 12, "12.7pt"}, {11, 14, "14pt"}, {0, 12, "12pt"}, {9, 12, "12pt"}};
  // At 9 pt the letters take only 10.35 pt and the 12 pt minimum holds. A run of size 0, which has
  // no size of its own, doesn't raise the minimum either.
  for (const auto& c : cases) {
    run.size_pt = c.size;
    lined.line = Line{Line::Kind::AtLeast, c.least};
    EXPECT_EQ(item_spacing({}, lined, {run}, calibri, 0, std::nullopt, std::nullopt).line_height,
              c.want)
        << c.size << " at least " << c.least;
  }
}

TEST(ItemTabs, LayStyleLevelAndOwnStopsAndKeepSixtyFour) {
  using orvel_docx::docx_model::TabStop;
  const auto styles = orvel_docx::docx_styles::Styles::read(
      "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"S\"><w:pPr><w:tabs>"
      "<w:tab w:val=\"left\" w:pos=\"100\"/><w:tab w:val=\"left\" w:pos=\"200\"/></w:tabs>"
      "</w:pPr></w:style></w:styles>",
      std::nullopt);
  Level level;
  level.para_props.tabs = {TabStop{300, "right", ""}};
  ParaProps own;
  own.tabs = {TabStop{200, "clear", ""}, TabStop{50, "center", ""}};
  // The style gives 100 and 200, the level adds 300, and the paragraph's own stops clear 200 and
  // add 50. The result comes back in order of position, with the clearing stop itself gone.
  const auto tabs = item_tabs(own, styles, "S", &level);
  std::vector<std::int32_t> positions;
  for (const auto& t : tabs) positions.push_back(t.pos);
  EXPECT_EQ(positions, (std::vector<std::int32_t>{50, 100, 300}));

  ParaProps many;
  for (int i = 70; i > 0; --i) many.tabs.push_back(TabStop{i * 10, "left", ""});
  std::sort(many.tabs.begin(), many.tabs.end(),
            [](const TabStop& a, const TabStop& b) { return a.pos < b.pos; });
  // No style and no level add anything here. Of the stops at 10 to 700 the first 64 are kept, so
  // the last is at 640.
  const auto kept = item_tabs(many, styles, "", nullptr);
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_EQ(kept.back().pos, 640);
}

TEST(NumberTextAndOutline, AreKeptOnlyWhereTheEditorCannotDrawThem) {
  const Numbered two{"2.", "decimal", 2};
  struct Case {
    const char* name;
    std::string_view style;
    bool has_text, in_table;
    std::uint32_t box;
    bool bullet, kept;
  };
  // Headings and quotes keep the number as text; an empty paragraph does so only as a heading
  // outside tables and text boxes. A bullet is never kept.
  const Case cases[] = {
      {"a heading keeps its number", "Heading1", true, false, 0, false, true},
      {"a quote keeps its number", "Quote", true, false, 0, false, true},
      {"body text never", "Body", true, false, 0, false, false},
      {"captions never", "Caption", true, false, 0, false, false},
      {"an empty heading outside tables", "Heading2", false, false, 0, false, true},
      {"an empty heading in a table", "Heading2", false, true, 0, false, false},
      {"an empty heading in a text box", "Heading2", false, false, 1, false, false},
      {"an empty quote", "Quote", false, false, 0, false, false},
      {"a heading's bullet", "Heading1", true, false, 0, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keeps_number_text(two, c.style, c.has_text, c.in_table, c.box, c.bullet).has_value(),
              c.kept)
        << c.name;
  }
  // A number without text leaves nothing to write, even in a heading.
  EXPECT_FALSE(keeps_number_text(Numbered{"", "bullet", 1}, "Heading1", true, false, 0, false));
  EXPECT_EQ(outline_kept(2, std::nullopt, "Body", false, 0), 2u);
  // Of the plain body paragraphs here, level 2 is kept and 9 is not. A value in the second
  // argument, a heading style or a place in a table each drops the level too.
  EXPECT_EQ(outline_kept(9, std::nullopt, "Body", false, 0), std::nullopt);
  EXPECT_EQ(outline_kept(2, std::string("1"), "Body", false, 0), std::nullopt);
  EXPECT_EQ(outline_kept(2, std::nullopt, "Heading2", false, 0), std::nullopt);
  EXPECT_EQ(outline_kept(2, std::nullopt, "Body", true, 0), std::nullopt);
}

TEST(LevelHang, TakesAUsableHangingIndentFromTheLevel) {
  const Numbering n = Numbering::read(
      "<w:numbering><w:abstractNum w:abstractNumId=\"A\">" +
      lvl(0, "decimal", "%1.", "<w:pPr><w:ind w:hanging=\"720\"/></w:pPr>") +
      lvl(1, "decimal", "%2.", "<w:pPr><w:ind w:hanging=\"370\"/></w:pPr>") +
      lvl(2, "decimal", "%3.", "<w:pPr><w:ind w:hanging=\"inf\"/></w:pPr>") +
      "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"A\"/></w:num></w:numbering>");
  // 720 twips are 36 pt. The level is looked up without counting, so a const list will do.
  EXPECT_EQ(level_hang(n, "1", 0), 36.0F);
  EXPECT_EQ(level_hang(n, "1", 1), std::nullopt);  // 18.5 pt, the editor's own
  // "inf" is accepted as a number when the level is read, so the finite check has to come here;
  // level 3 has no definition at all.
  EXPECT_EQ(level_hang(n, "1", 2), std::nullopt);
  EXPECT_EQ(level_hang(n, "1", 3), std::nullopt);
}

}  // namespace
