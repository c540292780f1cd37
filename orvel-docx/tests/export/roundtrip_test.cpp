// Word files read and written again: every corpus file the reader opens is
// written through the library, and the written file opens again with the
// same text (pandoc's reading of both), its kept parts byte for byte, every
// part accepted by xmllint and the file by python-docx
// (tools/docx-roundtrip-check judges the pairs; the faults known and
// explained are listed in roundtrip-exceptions.tsv beside this file). A
// second test lays both out with LibreOffice and compares page counts and
// list numbers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "docx_model/json.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_export {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ORVEL_SOURCE_DIR;
const fs::path kChecker = kSource / "tools" / "docx-roundtrip-check";
const fs::path kExceptions =
    kSource / "orvel-docx" / "tests" / "export" / "roundtrip-exceptions.tsv";

bool have(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The tools the checker calls, or the one-line reason to skip.
std::string missing_tools(bool pages) {
  if (!corpus::present()) return "no ../shared/corpus here";
  for (const char* tool : {"pandoc", "xmllint"})
    if (!have(tool)) return std::string(tool) + " is not installed (tools/deps installs it)";
  if (std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0)
    return "python3-docx is not installed (tools/deps installs it)";
  if (pages)
    for (const char* tool : {"soffice", "pdfinfo"})
      if (!have(tool)) return std::string(tool) + " is not installed (tools/deps installs it)";
  return {};
}

std::size_t written_count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

struct Pair {
  fs::path original, written;
};

// Reads each corpus file, writes it into `out`, and reads what was written.
// Files the reader refuses (not packages, encrypted) have nothing to write.
std::vector<Pair> write_corpus(const fs::path& out) {
  std::vector<Pair> pairs;
  for (const auto& path : corpus::documents()) {
    const std::string name = path.filename().string();
    auto document = docx_import::read(path.string());
    if (!document) continue;
    const fs::path written = out / name;
    auto saved = write(document.value(), written, "2026-01-01T00:00:00Z");
    EXPECT_TRUE(saved) << name << ": " << saved.error();
    if (!saved) continue;
    for (const auto& note : saved.value())
      EXPECT_EQ(note.find('\n'), std::string::npos) << name << ": " << note;
    auto again = docx_import::read(written.string());
    EXPECT_TRUE(again) << name << " does not open again: " << again.error();
    pairs.push_back({path, written});
  }
  return pairs;
}

// Runs the checker over the pairs; its report goes to the test's output.
int check(const std::vector<Pair>& pairs, const std::string& flags, std::string& report) {
  std::string command =
      "'" + kChecker.string() + "' --exceptions '" + kExceptions.string() + "' " + flags;
  for (const auto& [original, written] : pairs)
    command += " '" + original.string() + "' '" + written.string() + "'";
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.append(buffer, n);
  return ::pclose(pipe);
}

class CorpusRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    out = fs::temp_directory_path() /
          ("word-roundtrip-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(out);
    fs::create_directories(out);
  }
  void TearDown() override { fs::remove_all(out); }
  fs::path out;
};

// What the writer writes, the reader reads as it was: a style's left
// alignment, a paragraph's line multiple (counted in its style's font, not
// in the font of a run), numbered lists apart, and a contents list's lines
// with their page numbers, which go back to Word while the headings stay.
TEST_F(CorpusRoundTrip, WhatIsWrittenReadsBackAsItWas) {
  auto model = docx_model::read_text<docx_model::Document>(R"({"bodyFont":"Calibri",
    "looks":[{"style":"Body","font":"Segoe UI","sizePt":11,"align":"left"}],
    "blocks":[
      {"kind":"contents","levels":1,"tocInstr":"TOC \\o \"1-1\" \\h",
       "tocLines":[{"level":1,"text":"Start\t4","anchor":"_Toc1","pageref":"PAGEREF _Toc1 \\h"}]},
      {"kind":"p","style":"Heading1","tocMarks":["_Toc1"],"runs":[{"text":"Start"}]},
      {"kind":"p","style":"Body","lineHeight":"1.50","runs":[{"text":"plain "},{"text":"code","font":"Consolas"}]},
      {"kind":"list","ordered":true,"items":[{"runs":[{"text":"one"}]},{"runs":[{"text":"two"}]}]},
      {"kind":"p","runs":[{"text":"between"}]},
      {"kind":"list","ordered":true,"items":[{"runs":[{"text":"one again"}]}]}]})");
  ASSERT_TRUE(model) << model.error();
  docx_model::Document& d = model.value();
  d.blocks[0].toc_print = docx_model::toc_print(docx_model::listed_headings(d.blocks), 1);
  const fs::path file = out / "own.docx";
  ASSERT_TRUE(write(d, file, "2026-01-01T00:00:00Z"));
  auto back = docx_import::read(file.string());
  ASSERT_TRUE(back) << back.error();
  const auto& blocks = back.value().blocks;
  ASSERT_FALSE(back.value().looks.empty());
  EXPECT_EQ(back.value().looks[0].align, "left");

  ASSERT_GE(blocks.size(), 6u);
  ASSERT_EQ(blocks[0].kind, "contents");
  ASSERT_EQ(blocks[0].toc_lines.size(), 1u);
  EXPECT_EQ(blocks[0].toc_lines[0].text, "Start\t4");
  EXPECT_EQ(blocks[0].toc_print, d.blocks[0].toc_print);
  EXPECT_EQ(blocks[2].line_height, "1.50");
  EXPECT_EQ(blocks[3].kind, "list");
  EXPECT_EQ(blocks[5].kind, "list");
  EXPECT_LE(blocks[5].start, 1) << "the second list counts on from the first";

  // Written again, the contents list keeps Word's line and page number and
  // is not made again from the headings (which would mark it dirty).
  const fs::path again = out / "again.docx";
  ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z"));
  const std::string body = corpus::part(again, "word/document.xml");
  EXPECT_NE(
      body.find(
          R"(<w:r><w:tab/></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGEREF _Toc1 \h </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t xml:space="preserve">4</w:t></w:r>)"),
      std::string::npos)
      << body;
  EXPECT_EQ(body.find("w:dirty"), std::string::npos) << body;
}

// What the writer writes reads back as it was and is written again in the
// same bytes: a horizontal rule comes back as a rule (not an empty
// paragraph), a page break before a paragraph, the sections' line grids
// with their sections, a note's text
// without a second space after its mark, the contents-list styles without
// what they inherit, and the table grid style as the writer's own.
TEST_F(CorpusRoundTrip, WrittenReadAndWrittenAgainTheSameBytes) {
  auto model = docx_model::read_text<docx_model::Document>(R"({"bodyFont":"Carlito",
    "sectionDirection":{"kept":"docGrid=type:lines,linePitch:312"},
    "sections":[{"id":"s1","break":"nextPage","direction":{"kept":"docGrid=type:lines,linePitch:400"},
      "page":{"widthMm":297,"heightMm":210,"margins":[20,20,20,20],"landscape":true}}],
    "blocks":[
      {"kind":"rule"},
      {"kind":"contents","levels":1,"tocInstr":"TOC \\o \"1-1\" \\h"},
      {"kind":"p","style":"Heading1","runs":[{"text":"above"},{"noteId":"n"}]},
      {"kind":"rule"},
      {"kind":"pagebreak"},
      {"kind":"p","runs":[{"text":"below"},{"noteId":"e"}]},
      {"kind":"sectionmark","section":"s1"},
      {"kind":"p","runs":[{"text":"last"}]}],
    "notes":[{"id":"n","kind":"foot","runs":[{"text":"foot"}]},
             {"id":"e","kind":"end","runs":[{"text":" end","i":true}]}]})");
  ASSERT_TRUE(model) << model.error();
  const fs::path first = out / "first.docx";
  ASSERT_TRUE(write(model.value(), first, "2026-01-01T00:00:00Z"));
  const std::string body = corpus::part(first, "word/document.xml");
  for (const char* grid : {R"(<w:docGrid w:type="lines" w:linePitch="312"/>)",
                           R"(<w:docGrid w:type="lines" w:linePitch="400"/>)"})
    EXPECT_NE(body.find(grid), std::string::npos) << grid;
  // The rule under the heading is its bottom border; a rule first in the
  // section, with no paragraph above, stands alone.
  EXPECT_NE(
      body.find(
          R"(<w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/></w:pBdr></w:pPr><w:r><w:t xml:space="preserve">above</w:t>)"),
      std::string::npos);
  EXPECT_NE(
      body.find(
          R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="C9D0DC"/></w:pBdr></w:pPr></w:p>)"),
      std::string::npos);
  // The page break is the first run of the paragraph after it.
  EXPECT_NE(
      body.find(
          R"(</w:pPr><w:r><w:br w:type="page"/></w:r><w:r><w:t xml:space="preserve">below</w:t>)"),
      std::string::npos);
  const std::string space = R"(<w:r><w:t xml:space="preserve"> </w:t></w:r>)";
  EXPECT_EQ(written_count(corpus::part(first, "word/footnotes.xml"), space), 1u);
  EXPECT_EQ(written_count(corpus::part(first, "word/endnotes.xml"), space), 1u)
      << "the note's own space is the one after its mark";
  EXPECT_NE(corpus::part(first, "word/endnotes.xml").find(">end<"), std::string::npos);

  auto back = docx_import::read(first.string());
  ASSERT_TRUE(back) << back.error();
  std::vector<std::string> kinds;
  for (const auto& b : back.value().blocks) kinds.push_back(b.kind);
  ASSERT_EQ(kinds.size(), 8u);
  EXPECT_EQ(kinds[0], "rule");
  EXPECT_EQ(kinds[3], "rule");
  EXPECT_EQ(kinds[4], "pagebreak");
  ASSERT_TRUE(back.value().section_direction);
  EXPECT_NE(back.value().section_direction->kept.find("linePitch:312"), std::string::npos);

  const fs::path again = out / "again.docx";
  ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z"));
  for (const char* part : {"word/document.xml", "word/styles.xml", "word/footnotes.xml",
                           "word/endnotes.xml", "word/numbering.xml", "word/settings.xml"})
    EXPECT_EQ(corpus::part(again, part), corpus::part(first, part)) << part;

  // A table's grid style read back is the writer's own, not a second one.
  auto table = docx_model::read_text<docx_model::Document>(
      R"({"blocks":[{"kind":"table","rows":[[{"runs":[{"text":"cell"}]}]]}]})");
  ASSERT_TRUE(table) << table.error();
  ASSERT_TRUE(write(table.value(), first, "2026-01-01T00:00:00Z"));
  auto table_back = docx_import::read(first.string());
  ASSERT_TRUE(table_back) << table_back.error();
  ASSERT_TRUE(write(table_back.value(), again, "2026-01-01T00:00:00Z"));
  EXPECT_EQ(corpus::part(again, "word/styles.xml"), corpus::part(first, "word/styles.xml"));
}

// A table's borders and widths written, read back and written again come
// out in the same bytes, whatever the style they were read with (a table
// written without widths reads back with its grid as widths): borders of a table
// without a style of its own (written on the writer's grid, which the
// reader must not take for a style of the file), "no borders", the writer's
// grid alone (no colour chosen), the renamed grid beside a kept "TableGrid",
// and direct borders under a style the writer does not write back.
TEST_F(CorpusRoundTrip, TableBordersWrittenTwiceTheSameBytes) {
  // A file's own "TableGrid", kept while a table uses it.
  std::string kept_grid =
      R"(<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="12" w:space="0" w:color="FF0000"/></w:tblBorders></w:tblPr></w:style>)";
  for (std::size_t at = 0; (at = kept_grid.find('"', at)) != std::string::npos; at += 2)
    kept_grid.insert(at, "\\");
  const std::string cells = R"("rows":[[{"runs":[{"text":"a"}]},{"runs":[{"text":"b"}]}]])";
  struct Case {
    const char* what;
    std::string document;  // the model, its last table the one looked at
    const char* first;     // what the first write holds
  };
  const std::vector<Case> cases = {
      {"a colour of its own",
       R"({"blocks":[{"kind":"table","borderColor":"000000",)" + cells + "}]}",
       R"(<w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="000000"/>)"},
      {"widths of its own",
       R"({"blocks":[{"kind":"table","borderColor":"000000","colWidths":[1000,3000],)" + cells +
           "}]}",
       R"(<w:tblW w:w="4000" w:type="dxa"/>)"},
      {"no borders", R"({"blocks":[{"kind":"table","borderColor":"none",)" + cells + "}]}",
       R"(<w:tblBorders><w:top w:val="nil"/><w:left w:val="nil"/>)"},
      {"no colour chosen", R"({"blocks":[{"kind":"table","tableStyle":"Gone",)" + cells + "}]}",
       R"(<w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)"},
      {"the grid renamed beside a kept one",
       R"({"tableStyles":[["TableGrid",")" + kept_grid +
           R"("]],"blocks":[{"kind":"table","tableStyle":"TableGrid",)" + cells +
           R"(},{"kind":"table",)" + cells + "}]}",
       R"(<w:tblStyle w:val="OrvelTableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr>)"},
      {"direct borders under a style not written",
       R"({"blocks":[{"kind":"table","tableStyle":"Gone","tableBorders":["single:8:00FF00","nil","","","",""],)" +
           cells + "}]}",
       R"(<w:tblBorders><w:top w:val="single" w:sz="8" w:space="0" w:color="00FF00"/><w:left w:val="nil"/></w:tblBorders>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = docx_model::read_text<docx_model::Document>(c.document);
    ASSERT_TRUE(model) << model.error() << "\n" << c.document;
    const fs::path first = out / "first.docx", again = out / "again.docx";
    ASSERT_TRUE(write(model.value(), first, "2026-01-01T00:00:00Z"));
    const std::string body = corpus::part(first, "word/document.xml");
    EXPECT_NE(body.substr(body.rfind("<w:tbl>")).find(c.first), std::string::npos) << body;
    auto back = docx_import::read(first.string());
    ASSERT_TRUE(back) << back.error();
    ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z"));
    EXPECT_EQ(corpus::part(again, "word/document.xml"), body);
    EXPECT_EQ(corpus::part(again, "word/styles.xml"), corpus::part(first, "word/styles.xml"));
  }
}

// The space of a cell's paragraphs and of a paragraph after a table goes to
// Word and comes back: an empty paragraph after a table stands in for the
// paragraph the writer puts there (two would stand a line apart), and a
// paragraph with text does not.
TEST_F(CorpusRoundTrip, SpaceInCellsAndAfterTablesComesBack) {
  const std::string cell =
      R"({"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Body","spaceBeforePt":10,"spaceAfterPt":8,"runs":[{"text":"c"}]},{"kind":"p","style":"Body","runs":[{"text":"e"}]}]}]]})";
  const std::string empty = R"({"kind":"p","style":"Body","spaceBeforePt":10,"spaceAfterPt":10})";
  const std::string text = R"({"kind":"p","style":"Body","runs":[{"text":"d"}]})";
  struct Case {
    const char* what;
    std::string blocks, after_table;
  };
  const Case cases[] = {
      {"an empty paragraph", cell + "," + empty + "," + text,
       R"(</w:tbl><w:p><w:pPr><w:pStyle w:val="Body"/><w:spacing w:before="200" w:after="200"/>)"},
      {"a paragraph with text", cell + "," + text,
       R"(</w:tbl><w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p><w:p><w:pPr><w:pStyle w:val="Body"/>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = docx_model::read_text<docx_model::Document>(R"({"blocks":[)" + c.blocks + "]}");
    ASSERT_TRUE(model) << model.error();
    const fs::path first = out / "first.docx", again = out / "again.docx";
    ASSERT_TRUE(write(model.value(), first, "2026-01-01T00:00:00Z"));
    const std::string body = corpus::part(first, "word/document.xml");
    EXPECT_NE(body.find(c.after_table), std::string::npos) << body;
    const std::string cell_space = R"(<w:spacing w:before="200" w:after="160")";
    EXPECT_NE(body.find(cell_space), std::string::npos) << body;
    // Read and written again, the cell and what follows the table are the
    // same (the cell's line and alignment come back from the style, written
    // on the paragraph).
    auto back = docx_import::read(first.string());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back.value().blocks.size(), model.value().blocks.size());
    ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z"));
    const std::string second = corpus::part(again, "word/document.xml");
    EXPECT_NE(second.find(cell_space), std::string::npos) << second;
    EXPECT_EQ(second.substr(second.find("</w:tbl>")), body.substr(body.find("</w:tbl>")));
  }
}

// A document written, read back and written again gives the same bytes
// in every part of the package, each case a fault where it did not.
TEST_F(CorpusRoundTrip, SavedAgainTheSameBytes) {
  struct Case {
    const char* what;
    const char* document;
    const char* first;                       // what the first write holds
    const char* part = "word/document.xml";  // where it holds it
  };
  const Case cases[] = {
      {"a cross-reference to a bookmark read from Word keeps its name",
       R"({"blocks":[{"kind":"p","id":"_Ref71265628","runs":[{"text":"target"}]},
          {"kind":"p","runs":[{"text":"see "},{"text":"target","xref":"_Ref71265628","xrefShow":"text"}]}]})",
       R"(<w:bookmarkStart w:id="1" w:name="_Ref71265628"/>)"},
      // A cell of two paragraphs is written in the body's style, justified
      // and spaced 1.5 here: neither comes back as the paragraphs' own.
      {"a cell's paragraphs take the body's alignment and spacing from its style",
       R"({"looks":[{"style":"Body","align":"justify","lineHeight":"1.50","beforePt":0,"afterPt":6}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Body","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"one"}]},
            {"kind":"p","style":"Body","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"two"}]}]}]]}]})",
       R"(<w:p><w:pPr><w:pStyle w:val="Body"/><w:spacing w:before="0" w:after="0"/></w:pPr><w:r><w:t xml:space="preserve">one</w:t>)"},
      {"a left-aligned cell paragraph under a justified body stays left",
       R"({"looks":[{"style":"Body","align":"justify","beforePt":0,"afterPt":6}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"table","rows":[[{"blocks":[{"kind":"p","style":"Body","align":"left","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"one"}]},
            {"kind":"p","style":"Body","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"two"}]}]}]]}]})",
       R"(<w:spacing w:before="0" w:after="0"/><w:jc w:val="left"/></w:pPr><w:r><w:t xml:space="preserve">one</w:t>)"},
      // Without a body look the writer's own body style is justified and
      // spaced at its defaults.
      {"a document of a table alone, its cell paragraphs left and spaced a single line",
       R"({"blocks":[{"kind":"table","rows":[[{"blocks":[
            {"kind":"p","style":"Body","align":"left","lineHeight":"1.00","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"one"}]},
            {"kind":"p","style":"Body","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"two"}]}]}]]}]})",
       R"(<w:jc w:val="left"/></w:pPr><w:r><w:t xml:space="preserve">one</w:t>)"},
      // An empty paragraph carrying the break or the rule would read back
      // as the break or the rule alone.
      {"an empty paragraph after a page break is a paragraph of its own",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"one"}]},{"kind":"pagebreak"},
          {"kind":"p","style":"Body","runs":[]},{"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p><w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr></w:p>)"},
      {"an empty paragraph above a rule is a paragraph of its own",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"one"}]},
          {"kind":"p","style":"Body","runs":[]},{"kind":"rule"},{"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr></w:p><w:p><w:pPr><w:pBdr>)"},
      // The paragraph Word needs after a table is written empty and read as
      // nothing: a rule after it is not that paragraph.
      {"a rule right after a table",
       R"({"blocks":[{"kind":"table","rows":[[{"runs":[{"text":"cell"}]}]]},{"kind":"rule"},
          {"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(</w:tbl><w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p><w:p><w:pPr><w:pBdr>)"},
      {"a heading kept with the next paragraph by its style alone",
       R"({"blocks":[{"kind":"p","style":"Heading2","keepNext":true,"keepTogether":true,"runs":[{"text":"head"}]},
          {"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(<w:pPr><w:pStyle w:val="Heading2"/><w:keepLines/>)"},
      {"a list item that hangs nothing",
       R"({"blocks":[{"kind":"list","ordered":true,"items":[{"runs":[{"text":"flush"}],"hangPt":0}]}]})",
       R"(<w:ind w:left="720" w:hanging="0"/>)"},
      {"a list item's borders and fill",
       R"({"blocks":[{"kind":"list","items":[{"runs":[{"text":"boxed"}],
          "paraBorders":["single:8:1:FF0000","","single:8:1:FF0000","",""],"paraShade":"FFFFCC"}]}]})",
       R"(<w:pBdr><w:top w:val="single" w:sz="8" w:space="1" w:color="FF0000"/><w:bottom w:val="single" w:sz="8" w:space="1" w:color="FF0000"/></w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="FFFFCC"/>)"},
      {"a list item whose marker stands in from its later lines",
       R"({"blocks":[{"kind":"list","ordered":true,"items":[{"runs":[{"text":"inset"}],"indentPt":18,"hangPt":-18}]}]})",
       R"(<w:ind w:left="1080" w:firstLine="360"/>)"},
      {"hanging lines whose left edge is their hang",
       R"({"blocks":[{"kind":"p","style":"Body","firstLinePt":-27,"runs":[{"text":"hanging"}]}]})",
       R"(<w:ind w:left="540" w:hanging="540"/>)"},
      // Word sets a paragraph's last line at least as tall as its mark: a
      // mark of the style's size made every paragraph of smaller text a
      // little taller, and LibreOffice laid a long file out on more pages.
      {"a paragraph's mark takes the size of its last text, not of a note mark after it",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","lineHeight":"12.7pt",
            "runs":[{"text":"eleven points","sizePt":11},{"noteId":"n"}]}],
          "notes":[{"id":"n","kind":"foot","runs":[{"text":"note"}]}]})",
       R"(<w:spacing w:line="254" w:lineRule="atLeast"/><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:pPr><w:r>)"},
      // A height in points under its letters' own single line is laid out
      // as that height: at least that height would read back raised.
      {"a height in points under its letters' single line is written exact",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","lineHeight":"12pt",
            "runs":[{"text":"fourteen points","sizePt":14}]}]})",
       R"(<w:spacing w:line="240" w:lineRule="exact"/>)"},
      {"a list item's mark takes the size of its text",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
            {"kind":"list","items":[{"runs":[{"text":"item","sizePt":11}]}]}]})",
       R"(</w:numPr><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:pPr><w:r>)"},
      {"text of the style's size leaves the mark to the style",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"twelve points"}]}]})",
       R"(<w:pPr><w:pStyle w:val="Body"/></w:pPr><w:r>)"},
      // Word does not stretch an exact line to the document's line grid, and
      // its lines are no taller with larger text: "at least" is neither.
      {"a paragraph's lines set exactly go back exactly",
       R"({"blocks":[{"kind":"p","style":"Body","lineHeight":"17pt","lineExact":true,"runs":[{"text":"exact"}]}]})",
       R"(<w:spacing w:line="340" w:lineRule="exact"/>)"},
      // An empty paragraph is as tall as its mark's line however small its
      // own height: 11 pt Times New Roman fits in 12.7 pt, 12 pt does not.
      {"an empty paragraph lower than its style's line has a mark whose line fits",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"one"}]},
            {"kind":"p","style":"Body","lineHeight":"12.7pt","runs":[]},
            {"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(<w:spacing w:line="254" w:lineRule="atLeast"/><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/></w:rPr></w:pPr></w:p>)"},
      {"an empty paragraph taller than its style's line keeps the style's mark",
       R"({"bodyFont":"Times New Roman","bodySizePt":12,
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"one"}]},
            {"kind":"p","style":"Body","lineHeight":"19pt","runs":[]},
            {"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       R"(<w:spacing w:line="380" w:lineRule="atLeast"/></w:pPr></w:p>)"},
      // The style's edge is the hang the writer gives a look that hangs:
      // read back onto the paragraph it moved 540 twips to 552.
      {"a heading hanging by its style's look alone",
       R"({"looks":[{"style":"Heading3","font":"Times New Roman","sizePt":12,"bold":true,"firstLinePt":-27}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
            {"kind":"p","style":"Heading3","runs":[{"text":"(c)\tPolicy coordination"}]}]})",
       R"(<w:pPr><w:pStyle w:val="Heading3"/></w:pPr><w:r>)"},
      // Word's numbered lists often hold bulleted levels: written as the
      // base's letters, the bullet was gone when read back, with the list's
      // own numbering.
      {"a bulleted level of a numbered list",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","ordered":true,"levelBullets":["","F0B7:Symbol"],
           "items":[{"runs":[{"text":"one"}],"level":0},{"runs":[{"text":"dot"}],"level":1}]}]})",
       R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="&#xF0B7;"/>)",
       "word/numbering.xml"},
      // A list's own formats and level texts: written in the base's, "(i)"
      // came back "i." and a second level of "1." came back "a.".
      {"a list numbered \"(i)\" with a decimal second level",
       R"j({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","ordered":true,"listFormat":"lowerRoman","levelNumbers":["lowerRoman:(%1)","decimal:%2."],
           "items":[{"runs":[{"text":"one"}],"level":0},{"runs":[{"text":"two"}],"level":1}]}]})j",
       R"j(<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="lowerRoman"/><w:lvlText w:val="(%1)"/>)j",
       "word/numbering.xml"},
      {"a list counted in Chinese, its level text escaped",
       R"j({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","ordered":true,"listFormat":"chineseCountingThousand","levelNumbers":["chineseCountingThousand:<%1>\u3001"],
           "items":[{"runs":[{"text":"one"}],"level":0}]}]})j",
       R"j(<w:numFmt w:val="chineseCountingThousand"/><w:lvlText w:val="&lt;%1&gt;、"/>)j",
       "word/numbering.xml"},
      // Legal numbering was dropped: "Section 1.01" under "Article I."
      // came back "Section I.01" in Word.
      {"a legal level of a numbered list",
       R"j({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","ordered":true,"listFormat":"upperRoman","levelNumbers":["upperRoman:Article %1.","decimalZero:Section %1.%2"],
           "levelLegal":[1],"items":[{"runs":[{"text":"one"}],"level":0},{"runs":[{"text":"two"}],"level":1}]}]})j",
       R"j(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimalZero"/><w:isLgl/><w:lvlText w:val="Section %1.%2"/>)j",
       "word/numbering.xml"},
      {"a numbered level of a bulleted list",
       R"j({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","levelNumbers":["","upperLetter:%2)"],
           "items":[{"runs":[{"text":"dot"}],"level":0},{"runs":[{"text":"A"}],"level":1}]}]})j",
       R"j(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="upperLetter"/><w:lvlText w:val="%2)"/>)j",
       "word/numbering.xml"},
      // A form field in its own bookmark: the bookmark was dropped.
      {"a form field in its bookmark",
       R"j({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"Name: "},
          {"text":"John","fld":"fld1","fldCode":"FORMTEXT","fldForm":"<w:ffData><w:name w:val=\"Text1\"/><w:textInput/></w:ffData>","mark":"Text1"},
          {"text":" done."}]}]})j",
       R"j(<w:r><w:t xml:space="preserve">Name: </w:t></w:r><w:bookmarkStart w:id="200001" w:name="Text1"/><w:r><w:fldChar w:fldCharType="begin"><w:ffData>)j"},
      // A footer's link was written as its text alone: read back, it
      // merged with the text beside it.
      {"a link in a footer",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]}],
          "furniture":[{"role":"footer","blocks":[{"kind":"p","runs":[{"text":"write to ","u":true},
            {"text":"us","u":true,"link":"mailto:us@example.com"},{"text":" today","u":true}]}]}]})",
       R"(<w:hyperlink r:id="rId10"><w:r><w:rPr><w:color w:val="C23049"/><w:u w:val="single"/></w:rPr><w:t xml:space="preserve">us</w:t></w:r></w:hyperlink>)",
       "word/footer1.xml"},
      // With no body text to take it from, the body look was lost when read
      // back and the items' line written on each of them instead.
      {"a document of list items alone keeps its body look",
       R"({"looks":[{"style":"Body","align":"left","beforePt":0,"afterPt":0,"lineHeight":"13pt"}],
          "blocks":[{"kind":"list","items":[{"runs":[{"text":"one"}]},{"runs":[{"text":"two"}]}]}]})",
       R"(<w:spacing w:before="0" w:after="0" w:line="260" w:lineRule="atLeast"/>)",
       "word/styles.xml"},
      // A link to a relative file is written as its text: the three runs
      // read back as one, as Word would keep them.
      {"runs the file cannot tell apart are one run",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"the theme "},
            {"text":"fonts","link":"../fonts.docx"},{"text":"\tof the part"}]},
          {"kind":"list","items":[{"runs":[{"text":"the "},{"text":"bidi","link":"bidi.docx"},
            {"text":" attribute"}]}]}]})",
       R"(<w:r><w:t xml:space="preserve">the theme fonts</w:t><w:tab/><w:t xml:space="preserve">of the part</w:t></w:r>)"},
      // A section of columns ended without the first page's own header, so
      // read back the document had none.
      {"a section of columns in a document whose first page has its own header",
       R"({"differentFirstPage":true,
          "furniture":[{"role":"header","blocks":[{"kind":"p","runs":[{"text":"head"}]}]},
            {"role":"headerFirst","blocks":[{"kind":"p","runs":[{"text":"title head"}]}]},
            {"role":"footerFirst","blocks":[{"kind":"p","runs":[{"text":"title foot"}]}]}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
            {"kind":"columns","count":2,"blocks":[{"kind":"p","style":"Body","runs":[{"text":"in columns"}]}]},
            {"kind":"p","style":"Body","runs":[{"text":"after"}]}]})",
       R"(<w:cols w:num="2" w:space="340" w:equalWidth="1"/><w:titlePg/></w:sectPr>)"},
      // A page number's look was dropped reading the footer back.
      {"a page number in a footer keeps its look",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]}],
          "furniture":[{"role":"footer","blocks":[{"kind":"p","align":"right",
            "runs":[{"field":"page","font":"Arial","sizePt":8.5,"color":"7A8291"}]}]}]})",
       R"(<w:r><w:rPr><w:rFonts w:ascii="Arial" w:hAnsi="Arial" w:cs="Arial"/><w:color w:val="7A8291"/><w:sz w:val="17"/><w:szCs w:val="17"/></w:rPr><w:fldChar w:fldCharType="begin"/></w:r>)",
       "word/footer1.xml"},
      // Word carries a section's header over from the one before: written
      // again under each section, a part shared by reference became the
      // section's own in Word's header and footer dialog.
      {"a second section with its own footer keeps the first section's header by inheriting it",
       R"({"furniture":[{"role":"header","blocks":[{"kind":"p","runs":[{"text":"head"}]}]},
            {"role":"footer","blocks":[{"kind":"p","runs":[{"text":"foot"}]}]}],
          "sections":[{"id":"ws1","break":"nextPage",
            "furniture":[{"role":"footer","blocks":[{"kind":"p","runs":[{"text":"second foot"}]}]}]}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
            {"kind":"pagebreak","section":"ws1"},
            {"kind":"p","style":"Body","runs":[{"text":"second section"}]}]})",
       R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdS1"/><w:pgSz)"},
      {"a section after one with its own header shows the document's, which has none",
       R"({"furniture":[{"role":"footer","blocks":[{"kind":"p","runs":[{"text":"foot"}]}]}],
          "sections":[{"id":"ws1","break":"nextPage",
            "furniture":[{"role":"header","blocks":[{"kind":"p","runs":[{"text":"own head"}]}]}]},
            {"id":"ws2","break":"nextPage"}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
            {"kind":"pagebreak","section":"ws1"},{"kind":"p","style":"Body","runs":[{"text":"two"}]},
            {"kind":"pagebreak","section":"ws2"},{"kind":"p","style":"Body","runs":[{"text":"three"}]}]})",
       R"(<w:sectPr><w:headerReference w:type="default" r:id="rId3"/><w:pgSz)"},
      {"a table in the cell of a table in a cell",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"table","rows":[[{"blocks":[{"kind":"table","borderColor":"none","rows":[[{"blocks":[
            {"kind":"p","runs":[{"text":"before"}]},
            {"kind":"table","borderColor":"none","rows":[[{"runs":[{"text":"deep"}]},{"runs":[{"text":"deeper"}]}]]},
            {"kind":"p","runs":[{"text":"after"}]}]},{"runs":[{"text":"beside"}]}]]}]}]]}]})",
       R"(<w:t xml:space="preserve">deeper</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"},
      {"a body paragraph spaced as its style leaves the space to the style, as it reads back",
       R"({"looks":[{"style":"Body","beforePt":0,"afterPt":0}],
          "blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"p","style":"Body","spaceBeforePt":0,"spaceAfterPt":0,"runs":[{"text":"spaced as its style"}]}]})",
       R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr><w:r><w:t xml:space="preserve">spaced as its style</w:t>)"},
      // The marker is written without its complex-script size: the two
      // lists share one numbering, as they do once read back.
      {"lists apart only in a marker property the marker leaves out share a numbering",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"text":"body text, long enough to lead"}]},
          {"kind":"list","ordered":true,"levelMarks":[":nothing:"],"items":[{"runs":[{"text":"one"}]}]},
          {"kind":"p","style":"Body","runs":[{"text":"between"}]},
          {"kind":"list","ordered":true,"levelMarks":[":nothing:"],"levelKept":["szCs=24"],"items":[{"runs":[{"text":"two"}]}]}]})",
       R"(<w:num w:numId="40001"><w:abstractNumId w:val="1000"/>)", "word/numbering.xml"},
      {"a paragraph holding only a note mark is not given its style's alignment",
       R"({"blocks":[{"kind":"p","style":"Body","runs":[{"noteId":"n"}]}],
          "notes":[{"id":"n","kind":"foot","runs":[{"text":"note"}]}]})",
       R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr>)"},
  };
  fs::create_directories(out / "first");
  fs::create_directories(out / "again");
  // A model without a title takes its first line as one when read back.
  const auto all = [](const std::string& name) { return !name.starts_with("docProps/"); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto model = docx_model::read_text<docx_model::Document>(c.document);
    ASSERT_TRUE(model) << model.error() << "\n" << c.document;
    const fs::path first = out / "first" / "case.docx", again = out / "again" / "case.docx";
    ASSERT_TRUE(write(model.value(), first, "2026-01-01T00:00:00Z"));
    const auto one = corpus::parts(first, all);
    const std::map<std::string, std::string> parts_one(one.begin(), one.end());
    EXPECT_NE(parts_one.at(c.part).find(c.first), std::string::npos) << parts_one.at(c.part);
    auto back = docx_import::read(first.string());
    ASSERT_TRUE(back) << back.error();
    ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z"));
    const auto two = corpus::parts(again, all);
    const std::map<std::string, std::string> parts_two(two.begin(), two.end());
    for (const auto& [part, bytes] : parts_one) {
      const auto it = parts_two.find(part);
      if (it == parts_two.end())
        ADD_FAILURE() << part << " is gone";
      else
        EXPECT_EQ(it->second, bytes) << part;
    }
    for (const auto& [part, bytes] : parts_two)
      EXPECT_TRUE(parts_one.contains(part)) << part << " is new";
  }
}

// The files whose second save is known to differ from the first, with the
// reason: the "resave" lines of the exceptions file.
std::map<std::string, std::string> resave_exceptions() {
  std::map<std::string, std::string> out;
  std::ifstream in(kExceptions);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    if (tab2 == std::string::npos || line.compare(tab + 1, tab2 - tab - 1, "resave") != 0) continue;
    out.emplace(line.substr(0, tab), line.substr(tab2 + 1));
  }
  return out;
}

// An opened Word file saved, opened and saved again gives every part of the
// first save in the same bytes: saving changes nothing on its own. The
// package's times are those of the save, the same for both here.
TEST_F(CorpusRoundTrip, EveryFileSavedTwiceTheSameBytes) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  const auto excepted = resave_exceptions();
  // Both saves under the file's own name, which a document without a title
  // takes as its title.
  fs::create_directories(out / "first");
  fs::create_directories(out / "again");
  const auto all = [](const std::string&) { return true; };
  std::size_t files = 0, differing = 0;
  for (const auto& path : corpus::documents()) {
    const std::string name = path.filename().string();
    auto document = docx_import::read(path.string());
    if (!document) continue;
    const fs::path first = out / "first" / name, again = out / "again" / name;
    ASSERT_TRUE(write(document.value(), first, "2026-01-01T00:00:00Z")) << name;
    auto back = docx_import::read(first.string());
    ASSERT_TRUE(back) << name << ": " << back.error();
    ASSERT_TRUE(write(back.value(), again, "2026-01-01T00:00:00Z")) << name;
    ++files;
    const auto one = corpus::parts(first, all), two = corpus::parts(again, all);
    std::map<std::string, std::string> parts_one(one.begin(), one.end());
    std::string changed;
    for (const auto& [part, bytes] : two) {
      const auto it = parts_one.find(part);
      if (it == parts_one.end()) {
        changed += " " + part + " (new)";
      } else {
        if (it->second != bytes) changed += " " + part;
        parts_one.erase(it);
      }
    }
    for (const auto& [part, bytes] : parts_one) changed += " " + part + " (gone)";
    const auto reason = excepted.find(name);
    if (changed.empty()) {
      if (reason != excepted.end())
        std::printf("now saved twice the same: %s (listed: %s)\n", name.c_str(),
                    reason->second.c_str());
      continue;
    }
    ++differing;
    if (reason != excepted.end())
      std::printf("excepted %s:%s (%s)\n", name.c_str(), changed.c_str(), reason->second.c_str());
    else
      ADD_FAILURE() << name << " saved again differs in" << changed;
  }
  std::printf("%zu files saved twice, %zu differing\n", files, differing);
}

TEST_F(CorpusRoundTrip, EveryFileComesBackWithItsTextAndKeptParts) {
  if (const std::string why = missing_tools(false); !why.empty()) GTEST_SKIP() << why;
  const auto pairs = write_corpus(out);
  ASSERT_FALSE(pairs.empty());
  std::string report;
  const int status = check(pairs, "--jobs 2", report);
  EXPECT_EQ(status, 0) << report;
  if (status == 0) std::printf("%s", report.c_str());
}

// LibreOffice lays out the written file on as many pages as the original,
// and shows the same list numbers.
TEST_F(CorpusRoundTrip, LibreOfficeLaysOutAsManyPagesAndNumbersListsAlike) {
  if (const std::string why = missing_tools(true); !why.empty()) GTEST_SKIP() << why;
  const auto pairs = write_corpus(out);
  ASSERT_FALSE(pairs.empty());
  std::string report;
  const int status = check(pairs, "--pages --lists --only pages,lists", report);
  EXPECT_EQ(status, 0) << report;
  if (status == 0) std::printf("%s", report.c_str());
}

}  // namespace
}  // namespace orvel_docx::docx_export
