/*
 * Checks how a Word cross-reference field ends up as a link to a paragraph, a kept Word field or
 * plain text. The text a reference shows is classed by `ref_show` and `is_label`, `ref_targets`
 * gathers bookmark names from the markup, and `resolve_xrefs` rewrites runs in place from the
 * tables of an XrefTargets while counting in an XrefCounters. Runs are built by hand with `ref`,
 * so these rules are checked without a Word file. The last test reads real documents and is
 * skipped where the shared corpus is absent.
 */
#include "docx_fields/xrefs.h"

#include <gtest/gtest.h>

#include <string>

#include "corpus.h"

namespace {

namespace di = orvel_docx::docx_import;
namespace dm = orvel_docx::docx_model;

TEST(CrossReferences, HowAReferenceShowsItsTarget) {
  // Blanks around a number do not count, so " iv " is still a number. A label needs a known
  // caption word first and a number right after it: "Figure 3a" passes, while "See Figure 3"
  // starts with another word, "Chapter 3" has no caption word and "Figure x3" has a letter before
  // its digit, so these show text.
  const std::pair<const char*, const char*> cases[] = {
      {"4", "number"},          {"2.1", "number"},    {" iv ", "number"},     {"XII", "number"},
      {"Figure 3", "label"},    {"Tab. 12", "label"}, {"Figure 3a", "label"}, {"Eq 1", "label"},
      {"See Figure 3", "text"}, {"", "text"},         {"Chapter 3", "text"},  {"Figure x3", "text"},
  };
  for (const auto& [shown, show] : cases) EXPECT_EQ(di::ref_show(shown), show) << shown;
}

TEST(CrossReferences, CaptionLabels) {
  // Case does not matter, the number may be missing, and closing punctuation or a dash may follow
  // it.
  for (const char* yes :
       {"Fig. 3", "Figure 1.", "Table 2 -", "Eq. 5", "Fig.\t3", "Abbildung", "TABLE 1\u2013"}) {
    EXPECT_TRUE(di::is_label(yes)) << yes;
  }
  // More words or a bracketed number after the caption word rule a label out, and so does a number
  // with no caption word.
  for (const char* no : {"Figures", "Fig 1 and 2", "Abbildung (3)", "", "  12 "}) {
    EXPECT_FALSE(di::is_label(no)) << no;
  }
}

TEST(CrossReferences, TargetsJoinSplitInstructionsAndStopAt2000) {
  // In order: a REF split over two pieces, two simple fields of which PAGEREF gives no target, a
  // lower-case REF with a quoted name and another field nested before its end, instruction text
  // outside a field, and a REF that names nothing. The last two add nothing to the set.
  const std::string xml =
      "<w:body><w:p>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> RE</w:instrText></w:r>"
      "<w:r><w:instrText>F _Ref1 \\h </w:instrText></w:r><w:r><w:fldChar "
      "w:fldCharType=\"separate\"/></w:r>"
      "<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:fldSimple w:instr=\" REF &quot;_Ref2&quot; \"/><w:fldSimple w:instr=\"PAGEREF _Ref3\"/>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>ref "
      "\"_Ref4\"</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>REF "
      "_Inner</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:r><w:instrText>REF _Stray</w:instrText></w:r><w:fldSimple w:instr=\"REF\"/>"
      "</w:p></w:body>";
  // Entity references in w:instr are not resolved: &quot; stays as written.
  EXPECT_EQ(di::ref_targets(xml),
            (std::set<std::string>{"_Ref1", "&quot;_Ref2&quot;", "_Ref4", "_Inner"}));
  std::string many;
  // The names arrive in order and the first 2000 are kept, so b1999 is the last one in and b2000
  // the first left out.
  for (int i = 0; i < 2100; ++i)
    many += "<w:fldSimple w:instr=\"REF b" + std::to_string(i) + "\"/>";
  const auto set = di::ref_targets("<w:p>" + many + "</w:p>");
  EXPECT_EQ(set.size(), 2000u);
  EXPECT_FALSE(set.count("b2000"));
}

dm::Run ref(const std::string& target, const std::string& show, const std::string& text,
            const std::string& code = "REF x \\h") {
  dm::Run r;
  r.xref = target;
  r.xref_show = show;
  r.text = text;
  r.fld_code = code;
  return r;
}

TEST(CrossReferences, ThePassKeepsLiveReferencesWordFieldsOrText) {
  di::XrefTargets t;
  // `marks` and `text_numbered` hold bookmark names, while `bare_captions` and `caption_targets`
  // hold the paragraph ids that `bookmarks` maps names to. `_Mid` has no such id, so it can stay a
  // Word field but cannot become a link.
  t.marks = {"_Mid"};
  t.text_numbered = {"_Num"};
  t.bookmarks = {{"_Para", "P1"}, {"_Cap", "C1"}, {"_Bare", "B1"}, {"_Num", "N1"}};
  t.bare_captions = {"B1"};
  t.caption_targets = {"C1"};
  t.paragraph_texts = {{"P1", "The  whole\tparagraph "}, {"C1", "Figure 1: a cat"}};
  std::vector<dm::Run> runs = {
      ref("_Mid", "text", "middle", "REF _Mid \\h"),  // kept as a Word field
      ref("_Mid", "text", "again", "INCLUDETEXT x"),  // refused code, no paragraph: left as it is
      ref("_Num", "text", "1.2"),                     // numbered as text: plain text
      ref("_Num", "page", "4"),                       // a page still resolves
      ref("_Para", "text", "the whole paragraph"),    // differs in case: partial
      ref("_Para", "text", " The whole paragraph"),   // equal once collapsed
      ref("_Cap", "text", "a cat"),                   // a caption target stays live
      ref("_Bare", "page", "3"),                      // page to a bare caption: live
      ref("_Bare", "text", "Figure"),                 // text to a bare caption: plain text
      ref("_Gone", "label", "Figure 9"),              // unknown bookmark: left as it is
      ref("_Para", "number", "2"),
  };
  runs.push_back(ref("_Mid", "label", "second", "REF _Mid"));
  // The counters last for the whole pass: the two `_Mid` runs kept as fields become fldref1 and
  // fldref2, and the refused one between them uses up no number.
  di::XrefCounters c;
  di::resolve_xrefs(t, c, runs);
  struct Want {
    std::string xref, show, fld, code;
  };
  // An empty `xref` with an empty `fld` means the run became plain text. The field code survives
  // on runs kept as Word fields and is cleared on the others, even on those left as they are.
  const Want want[] = {
      {"", "", "fldref1", "REF _Mid \\h"},
      {"_Mid", "text", "", ""},
      {"", "", "", ""},
      {"N1", "page", "", ""},
      {"", "", "", ""},
      {"P1", "text", "", ""},
      {"C1", "text", "", ""},
      {"B1", "page", "", ""},
      {"", "", "", ""},
      {"_Gone", "label", "", ""},
      {"P1", "number", "", ""},
      {"", "", "fldref2", "REF _Mid"},
  };
  // A mismatch must end the test here, because the loop uses one index for both lists.
  ASSERT_EQ(runs.size(), std::size(want));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].xref, want[i].xref) << i;
    EXPECT_EQ(runs[i].xref_show, want[i].show) << i;
    EXPECT_EQ(runs[i].fld, want[i].fld) << i;
    EXPECT_EQ(runs[i].fld_code, want[i].code) << i;
  }
  // The one partial reference is "the whole paragraph". "1.2" and "Figure" become plain text for
  // other reasons and are not counted, and "a cat" is exempt because its target is a caption
  // target.
  EXPECT_EQ(c.partial, 1u);
  EXPECT_EQ(c.groups, 2u);
  EXPECT_EQ(di::partial_note(1).substr(0, 42), "1 cross-reference pointed at part of a par");
  EXPECT_EQ(di::partial_note(0), "");
}

TEST(CrossReferences, ReferencesInsideTablesResolve) {
  di::XrefTargets t;
  t.bookmarks = {{"_H", "H1"}};
  dm::Block table;
  table.kind = "table";
  table.rows.resize(1);
  table.rows[0].resize(1);
  // A cell holds runs of its own as well as nested blocks, and the pass has to reach both from the
  // table block.
  table.rows[0][0].runs.push_back(ref("_H", "hnumber", "2"));
  dm::Block inner;
  inner.kind = "p";
  inner.runs.push_back(ref("_H", "page", "1"));
  table.rows[0][0].blocks.push_back(inner);
  di::XrefCounters c;
  di::resolve_xrefs(t, c, table);
  EXPECT_EQ(table.rows[0][0].runs[0].xref, "H1");
  EXPECT_EQ(table.rows[0][0].blocks[0].runs[0].xref, "H1");
}

TEST(CrossReferences, BookmarksFoundAgainByTheirId) {
  // The name is matched whole, so a longer name that merely starts the same way is kept.
  EXPECT_FALSE(di::bookmark_kept("_GoBack"));
  EXPECT_TRUE(di::bookmark_kept("_GoBack2"));
  const std::vector<di::OpenBookmark> open = {{"1", "a", 0}, {"2", "b", 3}, {"1", "c", 5}};
  // Two open bookmarks share id 1; the first in the list wins, giving "a" and not "c".
  EXPECT_EQ(di::open_bookmark(open, "1")->name, "a");
  EXPECT_EQ(di::open_bookmark(open, "3"), nullptr);
}

// The corpus's cross-reference documents: their REF targets, joined across
// split instructions.
TEST(CrossReferences, CorpusTargets) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  const auto doc = [](const char* name) {
    const auto p = corpus::parts(corpus::kDocx / name,
                                 [](const std::string& n) { return n == "word/document.xml"; });
    return p.empty() ? std::string() : p.front().second;
  };
  EXPECT_FALSE(di::ref_targets(doc("pandoc__cross_reference.docx")).empty());
  EXPECT_FALSE(di::ref_targets(doc("docx4j__Bookmark_crossrefs.docx")).empty());
  // A REF split over several w:instrText pieces is found whole.
  const auto nested = di::ref_targets(doc("pandoc__nested_instrText.docx"));
  for (const std::string& name : nested) EXPECT_EQ(name.find(' '), std::string::npos) << name;
}

}  // namespace
