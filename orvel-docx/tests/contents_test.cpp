/*
 * Checks how the result of a Word table-of-contents field becomes one contents block, and in which
 * cases its lines are not kept. The builders make paragraphs and page references in memory, make()
 * wraps them in a field and runs di::contents_block over a small style sheet, and the tests
 * compare lines, levels, instruction and flags. The looks test takes another path: it tallies the
 * runs of paragraphs per style, then lets that tally fill the look of each contents level.
 */
#include "docx_fields/contents.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace di = orvel_docx::docx_import;
namespace dm = orvel_docx::docx_model;

// The two contents styles spell their names in different case, and lines in both must get a level.
// Normal stands for a paragraph that is not a contents line, and there is no TOC3, which the looks
// test relies on.
const char* kStyles =
    "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"TOC2\"><w:name w:val=\"TOC 2\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name "
    "w:val=\"Normal\"/></w:style></w:styles>";

// The shown page number is ordinary run text, so it ends up in the text of the line it closes:
// "Part" and "3" are read as "Part3".
dm::Run pageref(const std::string& target) {
  dm::Run r;
  r.text = "3";
  r.xref = target;
  r.xref_show = "page";
  return r;
}

// The target is set both as the paragraph's bookmark and on the page reference, so one name shows
// up in the line's anchor and in its pageref.
dm::Block line(const std::string& style, const std::string& text,
               const std::string& target = "_Toc1") {
  dm::Block b;
  b.kind = "p";
  b.work.style_id = style;
  b.work.bookmark = target;
  dm::Run t;
  t.text = text;
  b.runs = {t, pageref(target)};
  return b;
}

dm::Block pagebreak() {
  dm::Block b;
  b.kind = "pagebreak";
  return b;
}

// Puts the paragraphs in as the field's result. A non-empty `open` adds one open run with its
// style, which the unpopulated list uses with no paragraphs at all.
di::ContentsBlock make(std::vector<dm::Block> taken,
                       const std::string& instr = "TOC \\o \"1-3\" \\h",
                       const std::string& open = "", const std::string& open_style = "") {
  // Read once, on the first call, since the sheet is the same for each case.
  static const auto styles =
      orvel_docx::docx_styles::Styles::read(std::string_view(kStyles), std::nullopt);
  di::ContentsField f;
  f.taken = std::move(taken);
  f.instruction = instr;
  if (!open.empty()) {
    dm::Run r;
    r.text = open;
    f.open_runs = {r};
    f.open_style_id = open_style;
  }
  return di::contents_block(styles, f);
}

TEST(Contents, LinesKeepLevelsTextsAnchorsAndPages) {
  const auto c =
      make({line("TOC1", "Intro"), line("TOC2", "Part", "_Toc2"), line("TOC2", "Other", "_Ref9")});
  ASSERT_EQ(c.block.toc_lines.size(), 3u);
  EXPECT_EQ(c.block.kind, "contents");
  // Three comes from the "1-3" in the instruction, not from the lines, whose deepest level is 2.
  EXPECT_EQ(c.block.levels, 3u);
  EXPECT_EQ(c.block.toc_instr, "TOC \\o \"1-3\" \\h");
  const auto& l = c.block.toc_lines;
  EXPECT_EQ(l[0].level, 1u);
  EXPECT_EQ(l[1].level, 2u);
  EXPECT_EQ(l[1].text, "Part3");  // the line as it showed, page number included
  EXPECT_EQ(l[1].anchor, "_Toc2");
  // Put together from the run's target, as the run itself carries no instruction.
  EXPECT_EQ(l[1].pageref, "PAGEREF _Toc2 \\h");
  // A page reference to an ordinary bookmark gives no pageref.
  EXPECT_EQ(l[2].pageref, "");
  // Stays false when the field became proper lines; the cases below that lose their lines over a
  // stray break or a body paragraph set it.
  EXPECT_FALSE(c.counted);
}

TEST(Contents, PageBreaksBetweenLines) {
  // A break belongs to the line after it: the one between b and c is noted on c. The last one has
  // no line after it, so the block itself notes it in toc_break_end.
  auto c =
      make({line("TOC1", "a"), line("TOC1", "b"), pagebreak(), line("TOC1", "c"), pagebreak()});
  ASSERT_EQ(c.block.toc_lines.size(), 3u);
  EXPECT_FALSE(c.block.toc_lines[1].break_before);
  EXPECT_TRUE(c.block.toc_lines[2].break_before);
  EXPECT_TRUE(c.block.toc_break_end);
  // A break before the first line is not a line of the list.
  c = make({pagebreak(), line("TOC1", "a")});
  EXPECT_TRUE(c.block.toc_lines.empty());
  EXPECT_TRUE(c.counted);
}

TEST(Contents, ResultsThatAreNotAllLinesAndEmptyLists) {
  // One paragraph in another style voids the whole list, not just its own line. The two TOC1 lines
  // go too, while the instruction stays and `lines` still reports all three paragraphs.
  auto c = make({line("TOC1", "a"), line("Normal", "body"), line("TOC1", "b")});
  EXPECT_TRUE(c.block.toc_lines.empty());
  EXPECT_EQ(c.block.toc_instr, "TOC \\o \"1-3\" \\h");
  EXPECT_TRUE(c.counted);
  EXPECT_EQ(c.lines, 3u);
  // An unpopulated list keeps Word's text.
  c = make({}, "TOC \\o", "No table of contents entries found.", "Normal");
  EXPECT_TRUE(c.block.unpopulated);
  EXPECT_EQ(c.block.toc_placeholder, "No table of contents entries found.");
  EXPECT_FALSE(c.counted);
  // 500 lines are kept, 501 are not.
  std::vector<dm::Block> many(500, line("TOC1", "x"));
  // make() takes its vector by value, so `many` is copied here and can grow by one for the next
  // check.
  EXPECT_EQ(make(many).block.toc_lines.size(), 500u);
  many.push_back(line("TOC1", "x"));
  EXPECT_TRUE(make(many).block.toc_lines.empty());
  // An instruction over 400 bytes, or not a TOC, is not kept; its levels are read anyway.
  c = make({line("TOC1", "a")}, "TOC \\o \"1-4\" " + std::string(388, 'x'));
  EXPECT_EQ(c.block.toc_instr, "");
  EXPECT_EQ(c.block.levels, 4u);
  EXPECT_TRUE(c.block.toc_lines.empty());
  EXPECT_EQ(make({line("TOC1", "a")}, "INDEX").block.toc_instr, "");
  EXPECT_EQ(di::contents_note(1, 1).substr(0, 46),
            "1 contents list was read as a field whose line");
  EXPECT_EQ(di::contents_note(2, 5).substr(0, 50),
            "2 contents lists was read as a field whose 5 lines");
}

TEST(Contents, LevelLooksComeFromWhatTheLinesReallyLookedLike) {
  static const auto styles =
      orvel_docx::docx_styles::Styles::read(std::string_view(kStyles), std::nullopt);
  const auto run = [](const std::string& text, const std::string& font, float size, bool bold) {
    dm::Run r;
    r.text = text;
    r.font = font;
    r.size_pt = size;
    r.b = bold;
    return r;
  };
  // Letters are weighed, not runs: in TOC1 the four of Calibri beat the two of Cambria by
  // themselves, without the blank run or the one that names no font.
  di::ContentsTallies t;
  // Two thirds of the characters in 11 pt Calibri, one third in 12 pt bold Cambria.
  t.paragraph("TOC1", 6.f, std::nullopt, std::nullopt,
              {run("aaaa", "Calibri", 11, false), run(" \t", "X", 9, true)});
  t.paragraph("TOC1", 6.f, std::nullopt, std::nullopt,
              {run("bb", "Cambria", 12, true), run("cc", "", 0, false)});
  t.paragraph("TOC2", std::nullopt, 3.f,
              orvel_docx::docx_styles::Line{orvel_docx::docx_styles::Line::Kind::Points, 14},
              {run("x", "Arial", 10, false), run("y", "Times", 10, false)});
  std::vector<dm::StyleLook> looks(4);
  looks[0].style = "TOC1";
  looks[1].style = "TOC2";
  looks[2].style = "TOC3";  // no such Word style: unchanged
  looks[3].style = "Body";
  looks[2].font = "Kept";
  // Fills the looks in place, matched by style id. An entry with nothing to go by is left alone,
  // so TOC3 keeps the font set above and Body stays blank.
  di::finish_contents_looks(looks, styles, t, "Calibri", 11);
  EXPECT_EQ(looks[0].font, "Calibri");
  EXPECT_EQ(looks[0].size_pt, 11.f);
  EXPECT_EQ(looks[0].bold, false);
  EXPECT_EQ(looks[0].before_pt, 6.f);
  // Neither TOC1 paragraph gave a space after, which comes out as zero.
  EXPECT_EQ(looks[0].after_pt, 0.f);
  // An equal split goes to the key seen later.
  EXPECT_EQ(looks[1].font, "Times");
  EXPECT_EQ(looks[1].line_height, "14pt");
  EXPECT_EQ(looks[1].after_pt, 3.f);
  EXPECT_EQ(looks[2].font, "Kept");
  EXPECT_EQ(looks[3].font, "");
}

TEST(Contents, PageMarkAndLevels) {
  const dm::Run m = di::page_mark();
  // The mark is doubled, as a form feed in the text and as a flag on the run, so code that looks
  // at either one finds it.
  EXPECT_EQ(m.text, "\f");
  EXPECT_TRUE(m.br);
  EXPECT_TRUE(di::page_field({}).empty());
}

}  // namespace
