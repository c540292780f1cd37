/*
 * Checks how paragraph properties and whole style sheets turn into typed values, by parsing short
 * XML strings and comparing the fields that result. Paragraph cases drive ParaProps::read directly
 * through a reader loop, while style cases build a sheet as text, pass it to Styles::read and then
 * query the object for chains, merged looks and editor style names. An unset optional means the
 * XML said nothing usable, which the expectations keep apart from an explicit false or empty
 * value. The last test runs the same queries over real documents and is skipped when the corpus is
 * absent.
 */
#include "docx_styles/styles.h"

#include <gtest/gtest.h>

#include "corpus.h"
#include "docx_ns/prefixes.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_styles;

// The properties of one w:pPr text read tag by tag.
ParaProps para(std::string_view ppr_children) {
  const std::string text = "<w:pPr>" + std::string(ppr_children) + "</w:pPr>";
  orvel_xml::Options options;
  // The fragments use the w prefix without declaring it, so namespace handling is switched off and
  // tags are matched with their prefix as written.
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  ParaProps out;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Stopping on an error as well as at the end keeps a malformed fragment from looping forever;
    // whatever was read before the error is returned.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    // Descendants are passed at whatever depth they occur, so w:top inside w:pBdr reaches read()
    // as an event of its own, just like a direct child.
    if (e.is_element() && e.depth > 0) out.read(e);
  }
  return out;
}

// The defaults go inside w:docDefaults, ahead of the styles, and w:docDefaults is written even
// when they are empty.
std::string sheet(std::string_view styles, std::string_view defaults = "") {
  return "<w:styles><w:docDefaults>" + std::string(defaults) + "</w:docDefaults>" +
         std::string(styles) + "</w:styles>";
}

// The extra text is spliced into the start tag, so it must begin with a space. Nothing is escaped:
// an id such as "Amp&#38;Id" reaches the parser as a character reference.
std::string style(std::string_view id, std::string_view name, std::string_view body = "",
                  std::string_view extra = "") {
  return "<w:style w:type=\"paragraph\" w:styleId=\"" + std::string(id) + "\"" +
         std::string(extra) + "><w:name w:val=\"" + std::string(name) + "\"/>" + std::string(body) +
         "</w:style>";
}

TEST(ParaProps, ReadsEachPropertyAsWordMeansIt) {
  EXPECT_EQ(para("<w:keepNext w:val=\"false\"/>").keep_next, false);
  EXPECT_EQ(para("<w:keepNext w:val=\"off\"/>").keep_next, false);
  EXPECT_EQ(para("<w:keepNext/>").keep_next, true);
  // Left alignment is stored as a set but empty string, not as unset, so it can still override a
  // centred parent style.
  EXPECT_EQ(para("<w:jc w:val=\"left\"/>").align, "");
  EXPECT_EQ(para("<w:jc w:val=\"end\"/>").align, "right");
  EXPECT_EQ(para("<w:jc w:val=\"distribute\"/>").align, "justify");
  EXPECT_EQ(para("<w:ind w:start=\"720\"/>").left_twips, 720.0f);
  // w:start only stands in for a missing w:left; with both present w:left wins.
  EXPECT_EQ(para("<w:ind w:left=\"720\" w:start=\"360\"/>").left_twips, 720.0f);
  // A later w:ind whose left value cannot be read clears the earlier 720, while one that has no
  // left attribute leaves it alone.
  EXPECT_EQ(para("<w:ind w:left=\"720\"/><w:ind w:left=\"abc\"/>").left_twips, std::nullopt);
  EXPECT_EQ(para("<w:ind w:left=\"720\"/><w:ind w:right=\"5\"/>").left_twips, 720.0f);
  // Twips become points by dividing by 20, and a hanging indent is a negative first line: 360 / 20
  // gives -18. An unreadable hanging value falls back to firstLine, 240 / 20 = 12.
  EXPECT_EQ(para("<w:ind w:hanging=\"360\"/>").first_line_pt, -18.0f);
  EXPECT_EQ(para("<w:ind w:firstLine=\"240\" w:hanging=\"x\"/>").first_line_pt, 12.0f);
  // Automatic spacing wins over the explicit 240 twips, so before_pt stays unset. In the plain
  // case below, giving w:before alone sets before_auto to false rather than leaving it unset.
  const ParaProps autos = para("<w:spacing w:beforeAutospacing=\"1\" w:before=\"240\"/>");
  EXPECT_EQ(autos.before_auto, true);
  EXPECT_EQ(autos.before_pt, std::nullopt);
  EXPECT_EQ(para("<w:spacing w:beforeAutospacing=\"true\" w:before=\"240\"/>").before_pt,
            std::nullopt);
  const ParaProps plain = para("<w:spacing w:before=\"240\" w:after=\"120\"/>");
  EXPECT_EQ(plain.before_auto, false);
  EXPECT_EQ(plain.before_pt, 12.0f);
  EXPECT_EQ(plain.after_pt, 6.0f);
  EXPECT_EQ(para("<w:spacing/>").before_auto, std::nullopt);
  // Without a line rule the value counts 240ths of a line, 360 / 240 = 1.5; with exact or atLeast
  // it is in twips, 360 / 20 = 18 points.
  EXPECT_EQ(para("<w:spacing w:line=\"360\"/>").line, (Line{Line::Kind::Multiple, 1.5f}));
  EXPECT_EQ(para("<w:spacing w:line=\"360\" w:lineRule=\"exact\"/>").line,
            (Line{Line::Kind::Points, 18.0f}));
  EXPECT_EQ(para("<w:spacing w:line=\"360\" w:lineRule=\"atLeast\"/>").line,
            (Line{Line::Kind::AtLeast, 18.0f}));
  // Outline levels run from 0 to 8, and 9 reads as no level. List levels below are treated
  // differently: 12 is lowered to 8, but a negative one is dropped.
  EXPECT_EQ(para("<w:outlineLvl w:val=\"9\"/>").outline, std::nullopt);
  EXPECT_EQ(para("<w:outlineLvl w:val=\"8\"/>").outline, 8u);
  EXPECT_EQ(para("<w:ilvl w:val=\"12\"/>").level, 8u);
  EXPECT_EQ(para("<w:ilvl w:val=\"-1\"/>").level, std::nullopt);
  EXPECT_EQ(para("<w:numId w:val=\"3\"/>").num_id, "3");
  const ParaProps borders =
      para("<w:pBdr><w:top w:val=\"single\"/><w:bottom w:val=\"nil\"/></w:pBdr>");
  EXPECT_EQ(borders.border_top, true);
  EXPECT_EQ(borders.border_bottom, false);
  // A w:top outside w:pBdr is no border: it goes to the kept entries.
  EXPECT_EQ(para("<w:top w:val=\"single\"/>").border_top, std::nullopt);
}

TEST(ParaProps, KeepsTabStopsWithinTheirLimits) {
  const auto tabs = [](std::string_view children) { return para(children).tabs; };
  // Positions up to 31680 twips either side of zero are kept; one twip more drops the stop. An
  // unknown kind or a fractional position drops it too, whereas a missing kind reads as left.
  EXPECT_TRUE(tabs("<w:tab w:val=\"left\" w:pos=\"31681\"/>").empty());
  EXPECT_EQ(tabs("<w:tab w:val=\"left\" w:pos=\"-31680\"/>").size(), 1u);
  EXPECT_EQ(tabs("<w:tab w:val=\"start\" w:pos=\"10\"/>")[0].kind, "left");
  EXPECT_EQ(tabs("<w:tab w:pos=\"10\"/>")[0].kind, "left");
  EXPECT_EQ(tabs("<w:tab w:val=\"end\" w:pos=\"10\" w:leader=\"dot\"/>")[0].leader, "dot");
  EXPECT_EQ(tabs("<w:tab w:val=\"left\" w:pos=\"10\" w:leader=\"none\"/>")[0].leader, "");
  EXPECT_TRUE(tabs("<w:tab w:val=\"weird\" w:pos=\"10\"/>").empty());
  EXPECT_TRUE(tabs("<w:tab w:val=\"left\" w:pos=\"1.5\"/>").empty());
  // Two stops at one position leave a single stop, and the later one wins.
  const auto twice =
      tabs("<w:tab w:val=\"left\" w:pos=\"10\"/><w:tab w:val=\"right\" w:pos=\"10\"/>");
  ASSERT_EQ(twice.size(), 1u);
  EXPECT_EQ(twice[0].kind, "right");
  std::string many;
  // Positions 0 to 128 are all different, so it is the cap of 128 stops that removes one here, not
  // the merging of equal positions.
  for (int i = 0; i < 129; ++i)
    many += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i) + "\"/>";
  EXPECT_EQ(tabs(many).size(), 128u);

  const ParaProps style = para(
      "<w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"left\" w:pos=\"1440\"/><w:jc "
      "w:val=\"center\"/>");
  const ParaProps own = para(
      "<w:tab w:val=\"right\" w:pos=\"5000\"/><w:tab w:val=\"clear\" w:pos=\"720\"/><w:jc "
      "w:val=\"left\"/>");
  // Stops merge by position: the own clear at 720 replaces the style's left stop and remains as an
  // entry, 1440 is inherited, and 5000 is added. The result is sorted by position although 5000
  // was declared first.
  const ParaProps both = own.over(style);
  ASSERT_EQ(both.tabs.size(), 3u);
  EXPECT_EQ(both.tabs[0].kind, "clear");
  EXPECT_EQ(both.tabs[0].pos, 720);
  EXPECT_EQ(both.tabs[1].pos, 1440);
  EXPECT_EQ(both.tabs[2].kind, "right");
  EXPECT_EQ(both.align, "") << "left over centred is left";
}

TEST(Styles, ResolvesChainsAndEndsOnCycles) {
  const Styles s = Styles::read(sheet(style("A", "a", "<w:basedOn w:val=\"B\"/>") +
                                      style("B", "b", "<w:basedOn w:val=\"A\"/>") +
                                      style("Self", "self", "<w:basedOn w:val=\"Self\"/>") +
                                      style("Orphan", "orphan", "<w:basedOn w:val=\"Missing\"/>")),
                                std::nullopt);
  // Following basedOn is cut off at 25 entries, which is what ends both the A-B-A loop and the
  // style based on itself. A missing parent ends the chain after the style itself, and an unknown
  // id gives an empty chain.
  EXPECT_EQ(s.chain("A").size(), 25u);
  EXPECT_EQ(s.chain("Self").size(), 25u);
  EXPECT_EQ(s.chain("Orphan").size(), 1u);
  EXPECT_TRUE(s.chain("Nope").empty());
  EXPECT_EQ(s.look("A"), Look{});
  EXPECT_TRUE(Styles::read(std::nullopt, std::nullopt).chain("A").empty());
}

TEST(Styles, ReadsTheSheetAsWordMeansIt) {
  // w:sz counts half points, so 22 is the 11 points expected of body(); the 160 twips after a
  // paragraph become 8 points and reach Head through these defaults.
  const std::string rpr_default =
      "<w:rPrDefault><w:rPr><w:rFonts w:asciiTheme=\"minorHAnsi\"/><w:sz w:val=\"22\"/>"
      "<w:lang w:val=\"en-US\"/></w:rPr></w:rPrDefault>"
      "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:pPrDefault>";
  // Three paragraph styles claim to be the default and the first one is kept; the character style
  // marked as default does not compete. For the repeated id Dup it is the other way round: the
  // later style replaces the earlier.
  const std::string styles =
      style("Normal", "Normal", "", " w:default=\"1\"") +
      style("Second", "second", "", " w:default=\"1\"") +
      style("True", "t", "", " w:default=\"true\"") +
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"Chars\"><w:name w:val=\"c\"/>"
      "<w:rPr><w:b/></w:rPr></w:style>" +
      style(
          "Head", "heading 2",
          "<w:basedOn w:val=\"Normal\"/><w:pPr><w:outlineLvl w:val=\"0\"/><w:jc w:val=\"center\"/>"
          "</w:pPr><w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/><w:color w:val=\"auto\"/>"
          "<w:b/><w:rPrChange><w:rPr><w:i/></w:rPr></w:rPrChange></w:rPr>") +
      style("Dup", "first") + style("Dup", "second") +
      style("Red", "red", "<w:rPr><w:color w:val=\"ff0000\"/><w:sz w:val=\"24\"/></w:rPr>");
  // The empty typeface is passed over and the first one with a name is taken, so "Other" has no
  // effect.
  const std::string theme =
      "<a:theme><a:majorFont><a:latin typeface=\"\"/><a:latin typeface=\"Calibri Light\"/>"
      "<a:latin typeface=\"Other\"/></a:majorFont><a:minorFont><a:latin typeface=\"Calibri\"/>"
      "</a:minorFont></a:theme>";
  const Styles s = Styles::read(sheet(styles, rpr_default), theme);
  EXPECT_EQ(s.default_paragraph, "Normal");
  EXPECT_EQ(s.major_font, "Calibri Light");
  EXPECT_EQ(s.minor_font, "Calibri");
  EXPECT_EQ(s.by_id.at("Dup").name, "second");
  EXPECT_EQ(s.body(), (std::pair<std::string, float>{"Calibri", 11.0f}));
  const Look head = s.look("Head");
  EXPECT_EQ(head.font, "Calibri Light");
  EXPECT_EQ(head.color, std::nullopt) << "automatic colour";
  EXPECT_EQ(head.bold, true);
  EXPECT_EQ(head.italic, std::nullopt) << "the former formatting of a change";
  EXPECT_EQ(head.align, "center");
  EXPECT_EQ(head.after_pt, 8.0f);
  EXPECT_EQ(s.look("Red").color, "FF0000");
  EXPECT_EQ(s.run_props("Red", "Chars").bold, true);
  EXPECT_EQ(s.run_props("", "").size_pt, 11.0f);
  // Comparing addresses shows that both calls return a reference to the same stored object, not
  // equal copies.
  EXPECT_EQ(&s.run_props("Red", "Chars"), &s.run_props("Red", "Chars")) << "memoised";
  EXPECT_EQ(s.char_props("Chars").bold, true);
  EXPECT_EQ(s.char_props("Chars").size_pt, std::nullopt) << "no document defaults";
  EXPECT_EQ(s.char_props("").bold, std::nullopt);
  EXPECT_EQ(s.para_props("").after_pt, 8.0f);
  EXPECT_EQ(s.ours("Head"), "Heading1") << "heading 2 with its own outline level 0";

  // No theme: a major theme font resolves to nothing; no size: 10 pt.
  const Styles bare =
      Styles::read(sheet(style("H", "h", "<w:rPr><w:rFonts w:asciiTheme=\"majorHAnsi\"/></w:rPr>")),
                   std::nullopt);
  EXPECT_EQ(bare.look("H").font, "");
  EXPECT_EQ(bare.body().second, 10.0f);
  EXPECT_EQ(bare.default_paragraph, std::nullopt);
}

TEST(Styles, NamesEditorStyles) {
  // A heading number above 6 is lowered to 6, and 0 gives no heading. The name caption beats its
  // outline level, while a name that says nothing falls back on the level plus one, 2 giving
  // Heading3, also when inherited through basedOn. Kop2 has its digit only in the id.
  const Styles s = Styles::read(
      sheet(style("H2", "heading 2") + style("H9", "heading 9") + style("H0", "heading 0") +
            style("Cap", "caption", "<w:pPr><w:outlineLvl w:val=\"3\"/></w:pPr>") +
            style("Custom", "My style", "<w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr>") +
            style("Child", "Child style", "<w:basedOn w:val=\"Custom\"/>") +
            style("Kop2", "Kop twee") + style("Toc1", "TOC 1") + style("toc1b", "toc 1") +
            style("Amp&#38;Id", "amp")),
      std::nullopt);
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"H2", "Heading2"},   {"H9", "Heading6"},        {"H0", std::nullopt},
      {"Cap", "Caption"},   {"Custom", "Heading3"},    {"Child", "Heading3"},
      {"Kop2", "Heading2"}, {"Missing", std::nullopt},
  };
  for (const auto& [id, name] : cases) EXPECT_EQ(s.ours(id), name) << id;
  EXPECT_EQ(s.id_named("TOC 1"), "Toc1");
  EXPECT_EQ(s.id_named("nothing"), std::nullopt);
  EXPECT_TRUE(s.by_id.contains("Amp&Id")) << "a character reference in a style id is decoded";

  // The literals are split after a hex escape because a following b or 7 would otherwise be read
  // as more hex digits. 4294967296 is 2^32, which would wrap to 0 in 32 bits; it must give no
  // heading.
  const std::pair<const char*, std::optional<std::string>> names[] = {
      {"Title", "Title"},
      {"Block Text", "Quote"},
      {"HTML Preformatted", "Code"},
      {"TOC Heading", "Body"},
      {"berschrift1", "Heading1"},
      {"\xC3\xBC"
       "berschrift 3",
       "Heading3"},
      {"\xC3\x9C"
       "berschrift 3",
       std::nullopt},
      {"Titre1", "Heading1"},
      {"heading", std::nullopt},
      {"heading -1", std::nullopt},
      {"Heading+4", "Heading4"},
      {"heading 4294967296", std::nullopt},
      {"heading\xC2\xA0"
       "7",
       "Heading6"},
  };
  for (const auto& [name, editor] : names) EXPECT_EQ(by_name(name), editor) << name;
}

TEST(Styles, KeptParagraphEntriesAreCleaned) {
  // The kept-property cleaner keeps nothing until kept properties are
  // built; the gathering around it must still end.
  const Styles s = Styles::read(sheet(style("A", "a", "<w:pPr><w:cnfStyle w:val=\"1\"/></w:pPr>")),
                                std::nullopt);
  EXPECT_EQ(s.kept_para("A"), "");
}

TEST(Styles, ReadsEveryStyleSheetOfTheCorpus) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  std::size_t sheets = 0;
  for (const auto& docx : corpus::documents()) {
    std::string text = corpus::part(docx, "word/styles.xml");
    if (text.empty()) continue;
    // The reading code matches the usual prefixes, so a sheet that binds others has to be
    // rewritten first; an empty result means the text is used as it is.
    if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(text)) text = std::move(*rewritten);
    const Styles s = Styles::read(text, std::nullopt);
    ++sheets;
    // The results are discarded: what is checked is that every style of every sheet gets through
    // these calls, cyclic or odd chains included.
    for (const auto& [id, style] : s.by_id) {
      (void)style;
      (void)s.look(id);
      (void)s.ours(id);
      (void)s.kept_para(id);
    }
  }
  // Guards against a pass in which few or no sheets were actually read.
  EXPECT_GT(sheets, 90u);
  const auto heading_of = [](const char* file, const char* id) {
    std::string text = corpus::part(corpus::kDocx / file, "word/styles.xml");
    if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(text)) text = std::move(*rewritten);
    return Styles::read(text, std::nullopt).ours(id);
  };
  EXPECT_EQ(heading_of("pandoc__sdt_in_footnote.docx", "berschrift1"), "Heading1");
  EXPECT_EQ(heading_of("pandoc__diagram.docx", "Titre1"), "Heading1");
}

}  // namespace
