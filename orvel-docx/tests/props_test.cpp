// Run properties of styles and the paragraph rules, and wrap polygons.
#include "docx_styles/props.h"

#include <gtest/gtest.h>

#include "docx_anchor/poly.h"
#include "docx_styles/rules.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_styles;
using orvel_docx::docx_model::TabStop;

// Reads every child element of `rpr` (a w:rPr's inner XML) into `props`;
// the answers of Props::read, in order.
std::vector<bool> read_all(Props& props, const std::string& rpr) {
  orvel_xml::Options options;
  // The fragments use the w: prefix without declaring it, so the reader must take names as written
  // and not resolve namespaces.
  options.namespaces = false;
  orvel_xml::Reader reader(rpr, options);
  std::vector<bool> answers;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof) break;
    if (e.kind == orvel_xml::Kind::error) {
      // ADD_FAILURE marks the test as failed but does not leave the function; the break does, and
      // the answers gathered so far are returned.
      ADD_FAILURE() << reader.error().text();
      break;
    }
    // Only element events are handed to read, so answers holds one entry for each of them and none
    // for other events.
    if (e.is_element()) answers.push_back(props.read(e));
  }
  return answers;
}

// Starts from an empty set, so a field that no element sets stays nullopt. Elements are read in
// order into the same set, which lets the tests show what a second element of the same name does
// to the first one's value.
Props props_of(const std::string& rpr) {
  Props p;
  read_all(p, rpr);
  return p;
}

TEST(Props, OnOffFlags) {
  // Only "0", "off" and "false" switch a flag off. A missing value means on, and so does a word
  // the rule does not know, such as "none".
  const std::pair<std::string, std::optional<bool>> cases[] = {
      {"<w:b/>", true},
      {"<w:b w:val=\"0\"/>", false},
      {"<w:b w:val=\"off\"/>", false},
      {"<w:b w:val=\"false\"/>", false},
      {"<w:b w:val=\"none\"/>", true},
      {"<w:b w:val=\"1\"/>", true},
  };
  for (const auto& [xml, bold] : cases) EXPECT_EQ(props_of(xml).bold, bold) << xml;
  // Both kinds of answer are mixed here to show that each element reaches its own field; w:vanish
  // is the one stored as hidden.
  const Props flags = props_of(
      "<w:i/><w:strike w:val=\"0\"/><w:noProof/><w:vanish/><w:rtl w:val=\"true\"/><w:caps/>"
      "<w:smallCaps w:val=\"off\"/>");
  EXPECT_EQ(flags.italic, true);
  EXPECT_EQ(flags.strike, false);
  EXPECT_EQ(flags.no_proof, true);
  EXPECT_EQ(flags.hidden, true);
  EXPECT_EQ(flags.rtl, true);
  EXPECT_EQ(flags.caps, true);
  EXPECT_EQ(flags.small_caps, false);
  // Underline has a rule of its own, the reverse of bold's: "none" switches it off, while "0"
  // leaves it on.
  EXPECT_EQ(props_of("<w:u w:val=\"0\"/>").underline, true);
  EXPECT_EQ(props_of("<w:u/>").underline, true);
  EXPECT_EQ(props_of("<w:u w:val=\"none\"/>").underline, false);
}

TEST(Props, ValuesAndWhatLeavesThemAlone) {
  // w:sz counts half points, so 21 is 10.5 pt. A value that is no number leaves the earlier size
  // alone: 24 then "abc" stays at 12 pt.
  EXPECT_EQ(props_of("<w:sz w:val=\"21\"/>").size_pt, 10.5f);
  EXPECT_EQ(props_of("<w:sz w:val=\"24\"/><w:sz w:val=\"abc\"/>").size_pt, 12.0f);
  EXPECT_EQ(props_of("<w:sz/>").size_pt, std::nullopt);
  // Colours are stored in capitals, "auto" included. A value such as "red", which is not six hex
  // digits, does not disturb the colour read before it.
  EXPECT_EQ(props_of("<w:color w:val=\"ff0000\"/>").color, "FF0000");
  EXPECT_EQ(props_of("<w:color w:val=\"auto\"/>").color, "AUTO");
  EXPECT_EQ(props_of("<w:color w:val=\"00ff00\"/><w:color w:val=\"red\"/>").color, "00FF00");
  // Shading has no field of its own here: its fill lands in highlight, and an "auto" fill leaves
  // highlight unset.
  EXPECT_EQ(props_of("<w:shd w:fill=\"d9e2f3\"/>").highlight, "D9E2F3");
  EXPECT_EQ(props_of("<w:shd w:fill=\"auto\"/>").highlight, std::nullopt);
  // Highlight names become hex colours. A missing or unknown name still means highlighted and
  // falls back to yellow, FFFF00.
  EXPECT_EQ(props_of("<w:highlight w:val=\"darkBlue\"/>").highlight, "000080");
  EXPECT_EQ(props_of("<w:highlight/>").highlight, "FFFF00");
  EXPECT_EQ(props_of("<w:highlight w:val=\"mauve\"/>").highlight, "FFFF00");
  // "none" gives an empty string, not nullopt. The difference matters when sets are laid over each
  // other: the empty string covers a highlight from below, nullopt would let it through.
  EXPECT_EQ(props_of("<w:highlight w:val=\"none\"/>").highlight, "");
  // A theme font is marked with "@" before its name. Plain families come before theme ones, and
  // w:ascii before w:hAnsi, whatever the order of the attributes; w:cs alone gives no font.
  EXPECT_EQ(props_of("<w:rFonts w:asciiTheme=\"minorHAnsi\"/>").font, "@minorHAnsi");
  EXPECT_EQ(props_of("<w:rFonts w:hAnsi=\"Arial\" w:asciiTheme=\"minorHAnsi\"/>").font, "Arial");
  EXPECT_EQ(props_of("<w:rFonts w:ascii=\"A&amp;B\" w:hAnsi=\"Arial\"/>").font, "A&B");
  EXPECT_EQ(props_of("<w:rFonts w:hAnsiTheme=\"majorBidi\"/>").font, "@majorBidi");
  EXPECT_EQ(props_of("<w:rFonts w:cs=\"Arial\"/>").font, std::nullopt);
  // A family that is no font name (a megabyte of letters, a control
  // character) is passed over for the next one, as the complex-script and
  // East Asian families are: it would go into every run's style.
  const std::string huge(1 << 20, 'A');
  EXPECT_EQ(props_of("<w:rFonts w:ascii=\"" + huge + "\" w:hAnsi=\"Arial\"/>").font, "Arial");
  EXPECT_EQ(props_of("<w:rFonts w:ascii=\"" + huge + "\"/>").font, std::nullopt);
  // Passing over an unusable family can lead as far as the theme font, and when nothing usable is
  // left the font stays unset.
  EXPECT_EQ(props_of("<w:rFonts w:hAnsi=\"" + huge + "\" w:asciiTheme=\"minorHAnsi\"/>").font,
            "@minorHAnsi");
  EXPECT_EQ(props_of("<w:rFonts w:asciiTheme=\"" + huge + "\"/>").font, std::nullopt);
  EXPECT_EQ(props_of("<w:rFonts w:ascii=\"Ari\tal\" w:hAnsi=\"Arial\"/>").font, "Arial");
  EXPECT_EQ(props_of("<w:lang w:val=\"en-US\"/>").lang, "en-US");
  // Unlike a size or a colour, an unusable later w:lang does not keep the earlier value: each
  // w:lang replaces the one before, so en-US is gone.
  EXPECT_EQ(props_of("<w:lang w:val=\"en-US\"/><w:lang w:val=\"en_US\"/>").lang, std::nullopt);
  EXPECT_EQ(props_of("<w:lang w:val=\"en-US\"/><w:lang w:eastAsia=\"ja-JP\"/>").lang, std::nullopt);
  EXPECT_EQ(props_of("<w:vertAlign w:val=\"superscript\"/>").vert_align, "superscript");
  // A later w:vertAlign without a value likewise clears the earlier one.
  EXPECT_EQ(props_of("<w:vertAlign w:val=\"subscript\"/><w:vertAlign/>").vert_align, std::nullopt);

  Props p;
  // The answer is true even for the size that cannot be read and for the elements that are only
  // kept, so it does not tell whether a field was set.
  EXPECT_EQ(read_all(p, "<w:sz w:val=\"x\"/><w:bCs/><w:szCs w:val=\"20\"/><w:iCs/>"),
            (std::vector<bool>{true, true, true, true}));
  // Complex-script bold and italic have no model field: they are kept. The
  // complex-script size is read (right-to-left runs are set at it) and kept,
  // to be written back.
  Props kept;
  // Kept entries are in reading order, as a bare name or as name=value. The complex-script size
  // appears twice, as the entry szCs=20 and as 10 pt, half of 20.
  kept.kept = {"bCs", "szCs=20", "iCs"};
  kept.size_cs_pt = 10.0f;
  EXPECT_EQ(p, kept);
}

TEST(Props, TheThreeLanguagesOfALangStandEachAlone) {
  // A nullopt in a case means that the language must be unset, not that it goes unchecked.
  struct Case {
    const char* rpr;
    std::optional<std::string> lang, east_asia, bidi;
  };
  const Case cases[] = {
      {"<w:lang w:val=\"en-GB\" w:eastAsia=\"zh-CN\" w:bidi=\"ar-SA\"/>", "en-GB", "zh-CN",
       "ar-SA"},
      {"<w:lang w:eastAsia=\"ja-JP\"/>", std::nullopt, "ja-JP", std::nullopt},
      {"<w:lang w:bidi=\"fa-IR\"/>", std::nullopt, std::nullopt, "fa-IR"},
      // A value that is not a tag leaves that language unset, the others read.
      {"<w:lang w:val=\"en_GB\" w:eastAsia=\"\" w:bidi=\"he-IL\"/>", std::nullopt, std::nullopt,
       "he-IL"},
      {"<w:lang w:eastAsia=\"zh-Hans-CN-x\" w:bidi=\"ar-\"/>", std::nullopt, std::nullopt,
       std::nullopt},
      // A later w:lang of the same w:rPr replaces all three.
      {"<w:lang w:val=\"de-DE\" w:bidi=\"ar-SA\"/><w:lang w:eastAsia=\"ko-KR\"/>", std::nullopt,
       "ko-KR", std::nullopt},
  };
  for (const Case& c : cases) {
    const Props p = props_of(c.rpr);
    EXPECT_EQ(p.lang, c.lang) << c.rpr;
    EXPECT_EQ(p.lang_east_asia, c.east_asia) << c.rpr;
    EXPECT_EQ(p.lang_bidi, c.bidi) << c.rpr;
  }
  // Laid over the defaults, each language the upper set lacks comes from below.
  const Props run = props_of("<w:lang w:bidi=\"fa-IR\"/>")
                        .over(props_of("<w:lang w:val=\"en-US\" w:eastAsia=\"zh-CN\" "
                                       "w:bidi=\"ar-SA\"/>"));
  // Two languages come from below, while the upper fa-IR hides the lower ar-SA.
  EXPECT_EQ(run.lang, "en-US");
  EXPECT_EQ(run.lang_east_asia, "zh-CN");
  EXPECT_EQ(run.lang_bidi, "fa-IR");
}

TEST(Props, UpperSetsWinAndKeptEntriesAreTheUppers) {
  Props base = props_of("<w:b/><w:highlight w:val=\"yellow\"/><w:sz w:val=\"24\"/>");
  // Set by hand, so that the lower set has an entry whose absence from the result can be seen.
  base.kept = {"w:kern=16"};
  Props direct = props_of("<w:b w:val=\"0\"/><w:highlight w:val=\"none\"/>");
  const Props laid = direct.over(base);
  // A flag switched off is a set value and wins over the bold below it; the size, which the upper
  // set lacks, comes through as 24 half points.
  EXPECT_EQ(laid.bold, false);
  EXPECT_EQ(laid.highlight, "");
  EXPECT_EQ(laid.size_pt, 12.0f);
  // Kept entries are never taken from below, not even when the upper set has none. Laying an empty
  // set over base therefore gives base without its kept entries.
  EXPECT_TRUE(laid.kept.empty());
  Props empty;
  Props expected = base;
  expected.kept.clear();
  EXPECT_EQ(empty.over(base), expected);
}

TEST(ParagraphRules, AutospacingIsOnForWordsOnValues) {
  using O = std::optional<std::string>;
  // Each case holds the autospacing value, the plain spacing value and the expected flag. "1",
  // "true" and "on" mean on, and any other word, "yes" included, means off. With no autospacing
  // value, a plain spacing alone gives an explicit off, and only when both are missing is the flag
  // unset.
  const std::tuple<O, O, std::optional<bool>> cases[] = {
      {"1", "240", true},
      {"true", std::nullopt, true},
      {"on", std::nullopt, true},
      {"0", "240", false},
      {"yes", std::nullopt, false},
      {std::nullopt, "240", false},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& [auto_value, spacing, flag] : cases)
    EXPECT_EQ(autospacing(auto_value, spacing), flag) << auto_value.value_or("-");
}

TEST(ParagraphRules, SmallNumbers) {
  // Digits with at most one leading plus are taken, up to 4294967295, the largest 32-bit value.
  // One more is refused, not wrapped round to 0, and so is the last case, which would not fit in
  // 64 bits either. Leading zeros are fine; spaces, a minus sign and a decimal point are not.
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"0", 0u},   {"+8", 8u},         {"4294967295", 4294967295u},
      {"007", 7u}, {"4294967296", {}}, {"", {}},
      {"+", {}},   {"-1", {}},         {" 1", {}},
      {"1.0", {}}, {"++1", {}},        {"99999999999999999999", {}},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(small_number(text), number) << text;
}

TEST(ParagraphRules, TabStopsReplaceByPosition) {
  std::vector<TabStop> tabs;
  add_tab(tabs, {720, "left", ""});
  add_tab(tabs, {1440, "right", ""});
  // The second tab at 720 removes the first and goes to the end, so the list is now 1440, 720 and
  // the centred one has index 1.
  add_tab(tabs, {720, "center", "dot"});
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[1].kind, "center");

  // Both lists have a stop at 300, where the upper one's kind must win. The upper list is out of
  // order on purpose: the merged result is sorted by position.
  const std::vector<TabStop> lower = {{100, "left", ""}, {300, "left", ""}, {500, "left", ""}};
  const std::vector<TabStop> upper = {{400, "right", ""}, {300, "center", ""}, {50, "bar", ""}};
  const auto laid = over_tabs(upper, lower);
  std::vector<std::pair<std::int32_t, std::string>> got;
  for (const TabStop& t : laid) got.emplace_back(t.pos, t.kind);
  EXPECT_EQ(got, (std::vector<std::pair<std::int32_t, std::string>>{
                     {50, "bar"}, {100, "left"}, {300, "center"}, {400, "right"}, {500, "left"}}));
}

TEST(ParagraphRules, KeptEntriesOfTheNearerStyleWin) {
  // The part before "=" names an entry. Adding a name again removes the old entry and appends the
  // new one, so w:kinsoku=1 ends up behind w:snapToGrid=0, and "bare", its own name, stays single.
  // drop_cnf_style then takes out the cnfStyle entry whatever its value.
  std::vector<std::string> entries;
  add_kept_entry(entries, "w:kinsoku=0");
  add_kept_entry(entries, "cnfStyle=100000000000");
  add_kept_entry(entries, "w:snapToGrid=0");
  add_kept_entry(entries, "w:kinsoku=1");
  add_kept_entry(entries, "bare");
  add_kept_entry(entries, "bare");
  drop_cnf_style(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{"w:snapToGrid=0", "w:kinsoku=1", "bare"}));
}

TEST(ParagraphRules, StyleByNameIgnoresAsciiCaseAndTakesTheSmallestId) {
  const std::vector<std::pair<std::string, std::string>> styles = {{"Heading1", "heading 1"},
                                                                   {"berschrift1", "Heading 1"},
                                                                   {"Titre1", "HEADING 1"},
                                                                   {"Umlaut",
                                                                    "\xc3\x9c"
                                                                    "ber"},
                                                                   {"Plain", "Normal"}};
  // Three styles match when case is ignored. Ids compare by bytes, where capitals come before
  // small letters: "Heading1", "Titre1", "berschrift1".
  EXPECT_EQ(id_named(styles, "Heading 1"), "Heading1");
  EXPECT_EQ(id_named(styles, "normal"), "Plain");
  EXPECT_EQ(id_named(styles,
                     "\xc3\xbc"
                     "ber"),
            std::nullopt);  // only ASCII letters fold
  // The whole name has to match; the beginning of one is not enough.
  EXPECT_EQ(id_named(styles, "Heading"), std::nullopt);
}

TEST(WrapPolygon, ReadsWholeNumberPoints) {
  using orvel_docx::docx_anchor::Point;
  using orvel_docx::docx_anchor::poly_points;
  // A coordinate that is missing or not written as a whole number in the signed 64-bit range
  // becomes 0, and its point stays: 5.5, 3.0 and 1e2 give 0, and so does 9223372036854775808, one
  // past the largest value. An entry that is not an array, like "x", is dropped, but an empty
  // array counts as the point 0,0. Text that does not parse, or has no poly array in an outer
  // object, gives no points.
  const std::pair<std::string, std::vector<Point>> cases[] = {
      {R"({"poly":[[0,0],[10800,5.5],"x",[21600]]})", {{0, 0}, {10800, 0}, {21600, 0}}},
      {R"({"poly":[[3.0,1e2],[-5,9223372036854775807],[9223372036854775808,-1],[]]})",
       {{0, 0}, {-5, 9223372036854775807}, {0, -1}, {0, 0}}},
      {R"({"poly":{"a":1}})", {}},
      {R"({"other":1})", {}},
      {R"([[0,0]])", {}},
      {"not json", {}},
      {"", {}},
      {std::string(100, '[') + std::string(100, ']'), {}},
  };
  for (const auto& [extra, points] : cases) EXPECT_EQ(poly_points(extra), points) << extra;
  orvel_docx::docx_anchor::Wrap wrap;
  wrap.mode = "tight";
  wrap.extra = R"({"poly":[[1,2],[3,4],[5,6]]})";
  // The overload for a Wrap takes its points from the JSON in extra.
  EXPECT_EQ(poly_points(wrap), (std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}));
}

}  // namespace
