// The Word reader's main pass on small packages built here: a body written
// as document.xml text, zipped with the parts a case needs, read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "craft.hpp"
#include "docx_import/read.h"
#include "docx_import/selections.h"
#include "docx_model/json.h"
#include "docx_model/validators.h"
#include "orvel_base/base64.h"
#include "word_package.h"

namespace {

using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Document;
using orvel_docx::docx_model::Run;

const std::string kNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
    "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
    "<w:lvlText w:val=\"*\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"6\"><w:abstractNumId w:val=\"2\"/></w:num>"
    "<w:num w:numId=\"7\"><w:abstractNumId w:val=\"1\"/><w:lvlOverride w:ilvl=\"0\">"
    "<w:startOverride w:val=\"4\"/></w:lvlOverride></w:num>"
    "</w:numbering>";

const std::string kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A package of the body and any extra parts, read whole.
orvel_base::Result<Document> import(std::string_view body, std::vector<craft::Entry> extra = {},
                                    std::string name = "t.docx") {
  std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", word_package::content_types()},
      {"word/document.xml", word_package::document(body)},
  };
  for (auto& e : extra) entries.push_back(std::move(e));
  return orvel_docx::docx_import::read_bytes_package(craft::build(entries).bytes, name);
}

Document doc_of(std::string_view body, std::vector<craft::Entry> extra = {}) {
  auto doc = import(body, std::move(extra));
  EXPECT_TRUE(doc) << (doc ? "" : doc.error());
  return doc ? std::move(doc).value() : Document{};
}

std::string p(std::string_view inner, std::string_view ppr = "") {
  return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + std::string(ppr) + "</w:pPr>") +
         std::string(inner) + "</w:p>";
}
std::string r(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }
std::string numbered(std::string_view text, int num, int level = 0) {
  return p(r(text), "<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
                        std::to_string(num) + "\"/></w:numPr>");
}

std::string text_of(const std::vector<Run>& runs) {
  std::string out;
  for (const auto& run : runs) out += run.br ? "|" : run.text;
  return out;
}

// "kind:text" of each block.
std::vector<std::string> outline(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (const auto& b : blocks) out.push_back(b.kind + ":" + text_of(b.runs));
  return out;
}

using Outline = std::vector<std::string>;

TEST(MainPass, ParagraphsAndRuns) {
  struct Case {
    const char* what;
    std::string body;
    Outline blocks;
  };
  const Case cases[] = {
      {"an entity splits a text into events that merge again", p(r("a&amp;b")), {"p:a&b"}},
      {"tabs, symbols' hyphens and line breaks come in as text",
       p("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:noBreakHyphen/><w:br/><w:t>c</w:t></w:r>"),
       {"p:a\tb\u2011|c"}},
      {"a carriage return is a line break",
       p("<w:r><w:t>a</w:t><w:cr/><w:t>b</w:t></w:r>"),
       {"p:a|b"}},
      {"a page break cuts the paragraph",
       p("<w:r><w:t>A</w:t><w:br w:type=\"page\"/><w:t>B</w:t></w:r>"),
       {"p:A", "pagebreak:", "p:B"}},
      {"a paragraph of a page break alone is the break",
       p(r("x")) + p("<w:r><w:br w:type=\"page\"/></w:r>") + p(r("y")),
       {"p:x", "pagebreak:", "p:y"}},
      {"page break before, not on the first paragraph",
       p(r("one"), "<w:pageBreakBefore/>") + p(r("two"), "<w:pageBreakBefore/>"),
       {"p:one", "pagebreak:", "p:two"}},
      {"former formatting of a change leaves no trace",
       p("<w:r><w:rPr><w:rPrChange><w:r><w:t>old</w:t></w:r></w:rPrChange></w:rPr>"
         "<w:t>new</w:t></w:r>",
         "<w:pPrChange><w:pPr/><w:t>gone</w:t></w:pPrChange>"),
       {"p:new"}},
      {"an empty paragraph stays, trailing ones go",
       p(r("a")) + "<w:p/>" + p(r("b")) + "<w:p/>",
       {"p:a", "p:", "p:b"}},
      {"the page a closing page break begins stays, with one paragraph on it",
       p(r("a")) + p("<w:r><w:br w:type=\"page\"/></w:r>") + "<w:p/><w:p/>",
       {"p:a", "pagebreak:", "p:"}},
      {"a page break at the very end begins a page too",
       p(r("a")) + p("<w:r><w:br w:type=\"page\"/></w:r>"),
       {"p:a", "pagebreak:", "p:"}},
      {"an empty paragraph after a table adds nothing",
       "<w:tbl><w:tr><w:tc>" + p(r("c")) + "</w:tc></w:tr></w:tbl>" + "<w:p/>" + p(r("d")),
       {"table:", "p:d"}},
      {"a hyperlink without a relationship makes no link",
       p("<w:hyperlink w:anchor=\"x\">" + r("here") + "</w:hyperlink>"),
       {"p:here"}},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body);
    EXPECT_EQ(outline(doc.blocks), c.blocks) << c.what;
  }
}

TEST(MainPass, HostileTextStaysBounded) {
  // An entity the document declares itself is not expanded.
  auto laughs = orvel_docx::docx_import::read_bytes_package(
      craft::build({{"word/document.xml",
                     "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]>" +
                         word_package::document(p(r("x&b;y")))}})
          .bytes,
      "l.docx");
  ASSERT_TRUE(laughs) << laughs.error();
  EXPECT_EQ(outline(laughs->blocks), Outline{"p:xy"});
  // Five thousand fields begun and never ended: 64 are held, the text stays.
  std::string begins;
  for (int i = 0; i < 5000; ++i) begins += "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  const Document doc = doc_of(p(begins + r("kept")));
  EXPECT_EQ(outline(doc.blocks), Outline{"p:kept"});
}

TEST(MainPass, TheBodyStyleIsTheOneInUseNotAFormerOne) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"Custom\"><w:name w:val=\"Custom\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Other\"><w:name w:val=\"Other\"/>"
      "<w:rPr><w:rFonts w:ascii=\"Courier\"/></w:rPr></w:style></w:styles>";
  const Document doc = doc_of(p(r("The text of the document."),
                                "<w:pStyle w:val=\"Custom\"/><w:pPrChange><w:pPr>"
                                "<w:pStyle w:val=\"Other\"/></w:pPr></w:pPrChange>"),
                              {{"word/styles.xml", styles}});
  EXPECT_EQ(doc.body_font, "Arial");
}

TEST(MainPass, StylesTitlesAndOutlineLevels) {
  const Document doc = doc_of(
      p(r("First"), "<w:pStyle w:val=\"Title\"/>") + p(r("Second"), "<w:pStyle w:val=\"Title\"/>") +
      p(r("Outline"), "<w:outlineLvl w:val=\"0\"/>") + p(r("Deep"), "<w:outlineLvl w:val=\"7\"/>") +
      p(r("None"), "<w:outlineLvl w:val=\"9\"/>"));
  ASSERT_EQ(doc.blocks.size(), 5u);
  const char* styles[] = {"Title", "Subtitle", "Heading1", "Heading6", "Body"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(doc.blocks[i].style, styles[i]) << i;
  EXPECT_EQ(doc.title, "First");
  // Without any text the title is the file's stem.
  EXPECT_EQ(import("<w:p/>", {}, "Report.v2.docx")->title, "Report.v2");
}

TEST(MainPass, ListParagraphsGatherIntoListBlocks) {
  const std::vector<craft::Entry> numbering = {{"word/numbering.xml", kNumbering}};
  struct Case {
    const char* what;
    std::string body;
    Outline blocks;
    std::vector<std::size_t> items;
  };
  const Case cases[] = {
      {"three items of one list",
       numbered("a", 5) + numbered("b", 5) + numbered("c", 5),
       {"list:"},
       {3}},
      {"another numbering id starts another list",
       numbered("a", 5) + numbered("b", 5) + numbered("c", 6),
       {"list:", "list:"},
       {2, 1}},
      {"an empty numbered paragraph is an item of its list, which goes on after it",
       numbered("a", 5) + p("", "<w:numPr><w:numId w:val=\"5\"/></w:numPr>") + numbered("b", 5),
       {"list:"},
       {3}},
      {"an empty bullet after a bulleted list's last item is its item, at the body's end or "
       "before a paragraph",
       numbered("a", 6) + p("", "<w:numPr><w:numId w:val=\"6\"/></w:numPr>") + p(r("x")) +
           numbered("b", 6) + p("", "<w:numPr><w:numId w:val=\"6\"/></w:numPr>") +
           p("", "<w:numPr><w:numId w:val=\"6\"/></w:numPr>"),
       {"list:", "p:x", "list:"},
       {2, 0, 3}},
      {"an empty numbered paragraph after the last item is its item too",
       numbered("a", 5) + p("", "<w:numPr><w:numId w:val=\"5\"/></w:numPr>"),
       {"list:"},
       {2}},
      {"a plain paragraph between items splits the list",
       numbered("a", 5) + p(r("x")) + numbered("b", 5),
       {"list:", "p:x", "list:"},
       {1, 0, 1}},
      {"numbering id 0 is no numbering", numbered("a", 0), {"p:a"}, {0}},
      {"an item that ends in a page break keeps its number; the list goes on after the break",
       numbered("a", 5) +
           p(r("b") + "<w:r><w:br w:type=\"page\"/></w:r>",
             "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"5\"/></w:numPr>") +
           numbered("c", 5),
       {"list:", "pagebreak:", "list:"},
       {2, 0, 1}},
      {"text after a page break inside an item goes on without a number",
       p(r("a") + "<w:r><w:br w:type=\"page\"/></w:r>" + r("rest"),
         "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"5\"/></w:numPr>"),
       {"list:", "pagebreak:", "p:rest"},
       {1, 0, 0}},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body, numbering);
    ASSERT_EQ(outline(doc.blocks), c.blocks) << c.what;
    for (std::size_t i = 0; i < c.items.size(); ++i)
      EXPECT_EQ(doc.blocks[i].items.size(), c.items[i]) << c.what << " block " << i;
  }
  // Start numbers and formats: a list continuing at 4 says so; a bulleted
  // list has neither.
  const Document doc = doc_of(
      numbered("a", 5) + p(r("x")) + numbered("b", 7) + p(r("y")) + numbered("c", 6), numbering);
  ASSERT_EQ(doc.blocks.size(), 5u);
  EXPECT_TRUE(doc.blocks[0].ordered);
  EXPECT_EQ(doc.blocks[0].start, 0);
  EXPECT_EQ(doc.blocks[0].list_format, "decimal");
  EXPECT_EQ(doc.blocks[2].start, 4);
  EXPECT_FALSE(doc.blocks[4].ordered);
  EXPECT_EQ(doc.blocks[4].list_format, "");
  // The list after a page break inside an item numbers on from it.
  const Document broken =
      doc_of(p(r("a") + "<w:r><w:br w:type=\"page\"/></w:r>",
               "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"5\"/></w:numPr>") +
                 numbered("b", 5),
             numbering);
  ASSERT_EQ(broken.blocks.size(), 3u);
  EXPECT_EQ(broken.blocks[2].start, 2);
  EXPECT_EQ(text_of(doc.blocks[2].items[0].runs), "b");

  // Lists in table cells count on as Word counts them, body and cells
  // alike, in their own format: each cell's list came back counting from 1.
  const auto in_cell = [](const std::string& paragraphs) {
    return "<w:tc>" + paragraphs + "</w:tc>";
  };
  const Document cells =
      doc_of(numbered("a", 5) + "<w:tbl><w:tblPr/><w:tblGrid/><w:tr>" +
                 in_cell(numbered("b", 5) + numbered("c", 5)) + in_cell(numbered("d", 5)) +
                 "</w:tr></w:tbl>" + numbered("e", 5),
             numbering);
  ASSERT_EQ(outline(cells.blocks), (Outline{"list:", "table:", "list:"}));
  const auto& row = cells.blocks[1].rows.at(0);
  ASSERT_EQ(row.size(), 2u);
  ASSERT_EQ(row[0].blocks.size(), 1u);
  ASSERT_EQ(row[1].blocks.size(), 1u);
  EXPECT_EQ(row[0].blocks[0].start, 2);
  EXPECT_EQ(row[0].blocks[0].list_format, "decimal");
  EXPECT_EQ(row[0].blocks[0].items.size(), 2u);
  EXPECT_EQ(row[1].blocks[0].start, 4);
  EXPECT_EQ(cells.blocks[2].start, 5);
}

TEST(MainPass, NumberedParagraphsOfOtherStylesKeepTheirNumberAsText) {
  // A numbered heading goes to the editor's heading numbering when its count
  // gives Word's numbers; a numbered quote keeps its number as text.
  const Document doc = doc_of(
      p(r("Intro"), "<w:pStyle w:val=\"Heading2\"/><w:numPr><w:numId w:val=\"5\"/></w:numPr>") +
          p(r("Quote"), "<w:pStyle w:val=\"Quote\"/><w:numPr><w:numId w:val=\"5\"/></w:numPr>"),
      {{"word/numbering.xml", kNumbering}});
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(doc.blocks[0].style, "Heading2");
  EXPECT_EQ(text_of(doc.blocks[0].runs), "Intro");
  EXPECT_FALSE(doc.heading_numbers.empty());
  EXPECT_EQ(doc.blocks[1].style, "Quote");
  EXPECT_EQ(text_of(doc.blocks[1].runs), "2. Quote");
  EXPECT_TRUE(doc.import_notes.empty());
}

std::string cell(std::string_view text, std::string_view tcpr = "") {
  return "<w:tc>" + (tcpr.empty() ? "" : "<w:tcPr>" + std::string(tcpr) + "</w:tcPr>") +
         p(r(text)) + "</w:tc>";
}
std::string row(std::string_view cells, std::string_view trpr = "") {
  return "<w:tr>" + (trpr.empty() ? "" : "<w:trPr>" + std::string(trpr) + "</w:trPr>") +
         std::string(cells) + "</w:tr>";
}
std::string table(std::string_view rows, std::string_view grid = "") {
  return "<w:tbl><w:tblPr/><w:tblGrid>" + std::string(grid) + "</w:tblGrid>" + std::string(rows) +
         "</w:tbl>";
}

TEST(MainPass, ACellsRoomComesFromTheTableItsStylesOrWord) {
  const std::string styles =
      "<w:styles><w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\">"
      "<w:tblPr><w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"115\" "
      "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Roomy\"><w:basedOn w:val=\"TableNormal\"/>"
      "<w:tblPr><w:tblCellMar><w:top w:w=\"57\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
      "<w:tblStylePr w:type=\"firstRow\"><w:tblPr><w:tblCellMar><w:bottom w:w=\"999\" "
      "w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:tblStylePr></w:style></w:styles>";
  const auto room = [&](std::string_view tbl_pr) {
    const Document doc = doc_of("<w:tbl><w:tblPr>" + std::string(tbl_pr) +
                                    "</w:tblPr><w:tblGrid/>" + row(cell("c")) + "</w:tbl>",
                                {{"word/styles.xml", styles}});
    return doc.blocks.empty() ? std::vector<std::int32_t>{} : doc.blocks[0].cell_margins;
  };
  // Word's own room is 0 above and below and 0.08 in at the sides.
  EXPECT_EQ(doc_of(table(row(cell("c")))).blocks[0].cell_margins,
            (std::vector<std::int32_t>{0, 108, 0, 108}));
  EXPECT_EQ(room(""), (std::vector<std::int32_t>{0, 115, 0, 108}));
  EXPECT_EQ(room("<w:tblStyle w:val=\"Roomy\"/>"), (std::vector<std::int32_t>{57, 115, 0, 108}));
  EXPECT_EQ(room("<w:tblStyle w:val=\"Roomy\"/><w:tblCellMar><w:left w:w=\"0\" "
                 "w:type=\"dxa\"/></w:tblCellMar>"),
            (std::vector<std::int32_t>{57, 0, 0, 108}));
}

TEST(MainPass, TablesRowsCellsAndHeaders) {
  struct Case {
    const char* what;
    std::string body;
    std::size_t head, rows;
  };
  const Case cases[] = {
      {"a header row", table(row(cell("h"), "<w:tblHeader/>") + row(cell("b"))), 1, 1},
      {"w:val 0 is no header row",
       table(row(cell("h"), "<w:tblHeader w:val=\"0\"/>") + row(cell("b"))), 0, 2},
      {"w:val false is no header row",
       table(row(cell("h"), "<w:tblHeader w:val=\"false\"/>") + row(cell("b"))), 0, 2},
      {"a header row after a body row stays a body row in its place",
       table(row(cell("b")) + row(cell("h"), "<w:tblHeader/>") + row(cell("c"))), 0, 3},
      {"two header rows, then body rows",
       table(row(cell("h"), "<w:tblHeader/>") + row(cell("i"), "<w:tblHeader/>") + row(cell("b"))),
       2, 1},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body);
    ASSERT_EQ(doc.blocks.size(), 1u) << c.what;
    EXPECT_EQ(doc.blocks[0].head.size(), c.head) << c.what;
    EXPECT_EQ(doc.blocks[0].rows.size(), c.rows) << c.what;
    if (c.rows == 3) {
      EXPECT_EQ(text_of(doc.blocks[0].rows[0][0].runs), "b") << c.what;
      EXPECT_EQ(text_of(doc.blocks[0].rows[1][0].runs), "h") << c.what;
      EXPECT_FALSE(doc.blocks[0].rows[1][0].head) << c.what;
    }
  }

  // Spans, merges, widths and a cell of two paragraphs.
  const Document doc = doc_of(table(
      row(cell("a", "<w:gridSpan w:val=\"2\"/>") + cell("m", "<w:vMerge w:val=\"restart\"/>")) +
          row(cell("b") + cell("c") + cell("n", "<w:vMerge/>")) +
          row("<w:tc>" + p(r("one")) + p(r("two")) + "</w:tc>" + cell("x") + cell("y")),
      "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/>"));
  ASSERT_EQ(doc.blocks.size(), 1u);
  const Block& t = doc.blocks[0];
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0][0].colspan, 2u);
  EXPECT_EQ(t.rows[0][1].rowspan, 2u);
  EXPECT_EQ(text_of(t.rows[0][1].runs), "m|n");
  EXPECT_EQ(t.rows[1].size(), 2u);
  EXPECT_EQ(t.col_widths, (std::vector<std::uint32_t>{1000, 2000, 3000}));
  ASSERT_EQ(t.rows[2][0].blocks.size(), 2u);
  EXPECT_EQ(outline(t.rows[2][0].blocks), (Outline{"p:one", "p:two"}));
  EXPECT_EQ(t.border_color, "none");
}

// Word spaces the paragraphs of a cell and the paragraph after a table as
// their style says. A cell of blocks keeps that space; the paragraph the
// writer puts after every table has none, so an empty one with space of its
// own is kept as a block.
// Paragraphs of one style that ask for contextual spacing stand together:
// the space between two of them goes, beside other styles it stays.
TEST(MainPass, ContextualSpacingDropsTheSpaceBetweenParagraphsOfOneStyle) {
  const auto style = [](std::string_view id, bool contextual) {
    return "<w:style w:type=\"paragraph\" w:styleId=\"" + std::string(id) + "\"><w:name w:val=\"" +
           std::string(id) + "\"/><w:pPr>" + (contextual ? "<w:contextualSpacing/>" : "") +
           "<w:spacing w:before=\"120\" w:after=\"360\"/></w:pPr></w:style>";
  };
  const std::string styles =
      "<w:styles " + kW + ">" + style("Address", true) + style("Plain", false) + "</w:styles>";
  const auto in = [](std::string_view id, std::string_view text) {
    return p(r(text), "<w:pStyle w:val=\"" + std::string(id) + "\"/>");
  };
  const Document doc = doc_of(in("Address", "a") + in("Address", "b") + in("Plain", "c") +
                                  in("Plain", "d") + in("Address", "e"),
                              {{"word/styles.xml", styles}});
  ASSERT_EQ(outline(doc.blocks), (Outline{"p:a", "p:b", "p:c", "p:d", "p:e"}));
  const auto& b = doc.blocks;
  EXPECT_EQ(b[0].space_after_pt, 0.0f);
  EXPECT_EQ(b[1].space_before_pt.value_or(6), 0.0f);
  EXPECT_NE(b[0].space_before_pt.value_or(6), 0.0f);
  EXPECT_NE(b[1].space_after_pt.value_or(18), 0.0f) << "the next is of another style";
  EXPECT_NE(b[2].space_after_pt.value_or(18), 0.0f) << "its style does not ask";
  EXPECT_NE(b[3].space_before_pt.value_or(6), 0.0f);
  EXPECT_NE(b[4].space_before_pt.value_or(6), 0.0f) << "the one before is of another style";
}

TEST(MainPass, CellsAndParagraphsAfterTablesKeepTheirSpace) {
  const auto styles = [](std::string_view spacing) {
    return "<w:styles " + kW + "><w:docDefaults><w:pPrDefault><w:pPr>" + std::string(spacing) +
           "</w:pPr></w:pPrDefault></w:docDefaults><w:style w:type=\"paragraph\" "
           "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style></w:styles>";
  };
  const std::string spaced = styles("<w:spacing w:before=\"200\" w:after=\"160\"/>");
  const std::string body =
      table(row("<w:tc>" + p(r("one")) + p(r("two"), "<w:spacing w:after=\"0\"/>") + "</w:tc>")) +
      p("") + p(r("d"));

  Document doc = doc_of(body, {{"word/styles.xml", spaced}});
  ASSERT_EQ(outline(doc.blocks), (Outline{"table:", "p:", "p:d"}));
  const auto& two = doc.blocks[0].rows[0][0].blocks;
  ASSERT_EQ(outline(two), (Outline{"p:one", "p:two"}));
  EXPECT_EQ(two[0].space_before_pt, 10.0f);
  EXPECT_EQ(two[0].space_after_pt, 8.0f);
  EXPECT_EQ(two[1].space_before_pt, 10.0f);
  EXPECT_EQ(two[1].space_after_pt, 0.0f);

  // An empty paragraph written as one empty element is judged the same way.
  doc = doc_of(table(row(cell("c"))) + "<w:p/>" + p(r("d")), {{"word/styles.xml", spaced}});
  EXPECT_EQ(outline(doc.blocks), (Outline{"table:", "p:", "p:d"}));
  doc = doc_of(table(row(cell("c"))) + "<w:p/>" + p(r("d")), {{"word/styles.xml", styles("")}});
  EXPECT_EQ(outline(doc.blocks), (Outline{"table:", "p:d"}));

  // Without space (the writer's own form) the paragraph after the table is
  // the writer's to make again.
  for (const std::string& none : {styles(""), styles("<w:spacing w:after=\"120\"/>")}) {
    const std::string after =
        none.find("120") == std::string::npos ? p("") : p("", "<w:spacing w:after=\"0\"/>");
    doc = doc_of(table(row(cell("c"))) + after + p(r("d")), {{"word/styles.xml", none}});
    EXPECT_EQ(outline(doc.blocks), (Outline{"table:", "p:d"})) << none;
  }
}

// A cell's paragraphs keep their first line, left edge and exact line
// height as the body's do, and an at-least height gives way to their
// letters' single line; a hang whose edge is the hang itself has no edge
// of its own.
TEST(MainPass, CellParagraphsKeepTheirIndentsAndExactLines) {
  const std::string body =
      table(row("<w:tc>" +
                p(r("one"),
                  "<w:spacing w:line=\"340\" w:lineRule=\"exact\"/>"
                  "<w:ind w:left=\"480\" w:firstLineChars=\"200\" w:firstLine=\"412\"/>") +
                p(r("two"),
                  "<w:spacing w:line=\"340\" w:lineRule=\"atLeast\"/>"
                  "<w:ind w:left=\"360\" w:hanging=\"360\"/>") +
                p(r("three")) +
                p("<w:r><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New "
                  "Roman\"/><w:sz w:val=\"22\"/></w:rPr><w:t>four</w:t></w:r>",
                  "<w:spacing w:line=\"240\" w:lineRule=\"atLeast\"/>") +
                "</w:tc>")) +
      p(r("d"));
  const Document doc = doc_of(body);
  const auto& cell = doc.blocks[0].rows[0][0].blocks;
  ASSERT_EQ(outline(cell), (Outline{"p:one", "p:two", "p:three", "p:four"}));
  EXPECT_EQ(cell[0].first_line_pt, 20.6F);
  EXPECT_EQ(cell[0].indent_em, 2.0F);
  EXPECT_EQ(cell[0].line_height, "17pt");
  EXPECT_TRUE(cell[0].line_exact);
  EXPECT_EQ(cell[1].first_line_pt, -18.0F);
  EXPECT_EQ(cell[1].indent_em, 0.0F);
  EXPECT_EQ(cell[1].line_height, "17pt");
  EXPECT_FALSE(cell[1].line_exact);
  EXPECT_EQ(cell[2].first_line_pt, std::nullopt);
  EXPECT_FALSE(cell[2].line_exact);
  // 11 pt Times New Roman at least 12 pt takes its own single line, 12.65 pt.
  EXPECT_EQ(cell[3].line_height, "12.7pt");
}

// Borders and fill of list items and of cell paragraphs are kept as a body
// paragraph's: a cell of one boxed paragraph keeps it as a paragraph, and a
// numbered paragraph in a cell keeps its box as an item.
TEST(MainPass, ListItemsAndCellParagraphsKeepTheirBorders) {
  const std::string ppr =
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\" w:space=\"1\" w:color=\"FF0000\"/>"
      "<w:bottom w:val=\"single\" w:sz=\"8\" w:space=\"1\" w:color=\"FF0000\"/></w:pBdr>"
      "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFFCC\"/>";
  const std::string num = "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"5\"/></w:numPr>";
  const std::vector<std::string> sides = {"single:8:1:FF0000", "", "single:8:1:FF0000", "", ""};
  const Document doc = doc_of(p(r("item"), num + ppr) + p(r("between")) +
                                  table(row(cell("") + "<w:tc>" + p(r("boxed"), ppr) + "</w:tc>" +
                                            "<w:tc>" + p(r("cell item"), num + ppr) + "</w:tc>")) +
                                  p(r("b")),
                              {{"word/numbering.xml", kNumbering}});
  ASSERT_EQ(outline(doc.blocks), (Outline{"list:", "p:between", "table:", "p:b"}));
  ASSERT_EQ(doc.blocks[0].items.size(), 1u);
  EXPECT_EQ(doc.blocks[0].items[0].para_borders, sides);
  EXPECT_EQ(doc.blocks[0].items[0].para_shade, "FFFFCC");
  const auto& cells = doc.blocks[2].rows[0];
  ASSERT_EQ(cells.size(), 3u);
  ASSERT_EQ(cells[1].blocks.size(), 1u);
  EXPECT_EQ(cells[1].blocks[0].para_borders, sides);
  EXPECT_EQ(cells[1].blocks[0].para_shade, "FFFFCC");
  ASSERT_EQ(cells[2].blocks.size(), 1u);
  ASSERT_EQ(cells[2].blocks[0].items.size(), 1u);
  EXPECT_EQ(cells[2].blocks[0].items[0].para_borders, sides);
  EXPECT_TRUE(cells[0].blocks.empty()) << "a plain cell keeps its runs";
}

// An at-least line set in a style is raised to its letters' own single
// line as a paragraph's own is (11 pt Times New Roman takes 12.65 pt), in
// the style's look and in table cells; a taller at-least line stays.
TEST(MainPass, AtLeastLinesOfAStyleTakeTheLettersSingleLine) {
  const auto styles = [&](std::string_view line) {
    return "<w:styles " + kW +
           "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" "
           "w:hAnsi=\"Times New Roman\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
           "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" "
           "w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr><w:spacing w:line=\"" +
           std::string(line) + "\" w:lineRule=\"atLeast\"/></w:pPr></w:style></w:styles>";
  };
  // Letters of a size of their own are measured at that size, not the
  // style's; so is a blank line of a size of its own.
  const std::string small = "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t>one</w:t></w:r>";
  const std::string blank =
      "<w:r><w:rPr><w:sz w:val=\"20\"/></w:rPr><w:t xml:space=\"preserve\"> </w:t></w:r>";
  const struct {
    std::string_view line, body, cell;
    std::string first;
  } cases[] = {{"240", "12.7pt", "12.7pt", r("one")},
               {"320", "16pt", "", r("one")},
               {"240", "12.7pt", "", small},
               {"240", "12.7pt", "", blank}};
  for (const auto& c : cases) {
    const Document doc = doc_of(
        p(r("text")) + table(row("<w:tc>" + p(c.first) + p(r("two")) + "</w:tc>")) + p(r("b")),
        {{"word/styles.xml", styles(c.line)}});
    const auto look = std::find_if(doc.looks.begin(), doc.looks.end(),
                                   [](const auto& l) { return l.style == "Body"; });
    ASSERT_NE(look, doc.looks.end()) << c.line;
    EXPECT_EQ(look->line_height, c.body) << c.line;
    ASSERT_EQ(outline(doc.blocks), (Outline{"p:text", "table:", "p:b"}));
    EXPECT_EQ(doc.blocks[0].line_height, "") << "the style's line is the paragraph's";
    const auto& cells = doc.blocks[1].rows[0][0].blocks;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].line_height, c.cell) << c.line;
  }
}

// A table style's own paragraph properties lie between the document
// defaults and a cell paragraph's style: Word's "Table Grid" sets its cells
// single-spaced with no space after though the defaults space the body.
TEST(MainPass, ATableStyleSpacesTheParagraphsOfItsCells) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\" w:line=\"276\" "
      "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Roomy\"><w:name w:val=\"Roomy\"/><w:pPr>"
      "<w:spacing w:after=\"100\"/></w:pPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"Base\"><w:name w:val=\"Base\"/><w:pPr><w:spacing "
      "w:after=\"0\"/></w:pPr></w:style>"
      "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
      "<w:basedOn w:val=\"Base\"/><w:pPr><w:spacing w:line=\"240\" w:lineRule=\"auto\"/>"
      "</w:pPr><w:tblStylePr w:type=\"firstRow\"><w:pPr><w:spacing w:after=\"400\"/></w:pPr>"
      "</w:tblStylePr></w:style></w:styles>";
  const std::string cells =
      row("<w:tc>" + p(r("one")) + p(r("two"), "<w:pStyle w:val=\"Roomy\"/>") +
          p(r("three"), "<w:spacing w:line=\"360\" w:lineRule=\"auto\"/>") + "</w:tc>");
  const auto first = [&](std::string_view style) {
    const Document doc = doc_of(
        "<w:tbl><w:tblPr>" + std::string(style) + "</w:tblPr><w:tblGrid/>" + cells + "</w:tbl>",
        {{"word/styles.xml", styles}});
    return doc.blocks.empty() || doc.blocks[0].rows.empty() ? std::vector<Block>{}
                                                            : doc.blocks[0].rows[0][0].blocks;
  };
  const auto styled = first("<w:tblStyle w:val=\"TableGrid\"/>");
  ASSERT_EQ(outline(styled), (Outline{"p:one", "p:two", "p:three"}));
  // The style's chain, not its first row's part, over the defaults.
  // (Line heights are the font's own leading times the spacing: single
  // spacing is 1.15, the defaults' 1.15 lines 1.32.)
  EXPECT_EQ(styled[0].space_after_pt, 0.0f);
  EXPECT_EQ(styled[0].line_height, "") << "its single lines are the table style's, not its own";
  // The paragraph's own style and its own spacing stand over the table's.
  EXPECT_EQ(styled[1].space_after_pt, 5.0f);
  EXPECT_EQ(styled[2].line_height, "1.72");
  // A table without a style keeps the defaults.
  const auto plain = first("");
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].space_after_pt, 10.0f);
  EXPECT_EQ(plain[0].line_height, "");

  // The table text's look takes the layer of the table style used most.
  const Document doc =
      doc_of("<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/></w:tblPr><w:tblGrid/>" +
                 row(cell("a long cell text")) + "</w:tbl>" + p(r("b")),
             {{"word/styles.xml", styles}});
  const auto look = std::find_if(doc.looks.begin(), doc.looks.end(),
                                 [](const auto& l) { return l.style == "Table"; });
  ASSERT_NE(look, doc.looks.end());
  EXPECT_EQ(look->line_height, "1.15");
  EXPECT_EQ(look->after_pt, 0.0f);

  // Its space is that of most cell paragraphs as they came: the defaults'
  // under no table style, none where the cells say none (as the writer's do).
  const auto table_after = [&](std::string_view ppr) {
    const Document d = doc_of(table(row("<w:tc>" + p(r("x"), ppr) + "</w:tc>") +
                                    row("<w:tc>" + p(r("y"), ppr) + "</w:tc>")) +
                                  p(r("b")),
                              {{"word/styles.xml", styles}});
    const auto l = std::find_if(d.looks.begin(), d.looks.end(),
                                [](const auto& x) { return x.style == "Table"; });
    return l == d.looks.end() ? -1.0f : l->after_pt;
  };
  EXPECT_EQ(table_after(""), 10.0f);
  EXPECT_EQ(table_after("<w:spacing w:after=\"0\"/>"), 0.0f);
}

TEST(MainPass, NestedTablesAreCountedWhenTheyLoseTheirLayout) {
  const std::string inner = table(row(cell("i", "<w:gridSpan w:val=\"2\"/>")),
                                  "<w:gridCol w:w=\"500\"/><w:gridCol w:w=\"500\"/>");
  const std::string plain = table(row(cell("j")));
  struct Case {
    std::string body;
    std::string note;  // empty for none
  };
  const Case cases[] = {
      {table(row("<w:tc>" + plain + "<w:p/></w:tc>")), ""},
      {table(row("<w:tc>" + inner + "<w:p/></w:tc>")),
       "1 table inside another table came in with its text but without its merged cells, column "
       "widths and borders"},
      {table(row("<w:tc>" + inner + inner + "<w:p/></w:tc>")),
       "2 tables inside another table came in with their text but without their merged cells, "
       "column widths and borders"},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body);
    ASSERT_EQ(doc.blocks.size(), 1u);
    const auto& blocks = doc.blocks[0].rows[0][0].blocks;
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks[0].kind, "table");
    const bool noted = std::find(doc.import_notes.begin(), doc.import_notes.end(), c.note) !=
                       doc.import_notes.end();
    EXPECT_EQ(noted, !c.note.empty()) << c.note;
  }

  // Nine levels deep: the ninth comes in as text of the eighth.
  std::string deep = table(row(cell("bottom")));
  for (int i = 0; i < 8; ++i) deep = table(row("<w:tc>" + deep + "<w:p/></w:tc>"));
  const Document doc = doc_of(deep);
  EXPECT_NE(std::find(doc.import_notes.begin(), doc.import_notes.end(),
                      "1 table nested more than 8 deep came in as lines of text, one cell after "
                      "another, not as a table"),
            doc.import_notes.end());
}

// A table in the cell of a nested table was its lines of text in that
// cell: it stays a table there, between the cell's text before and after.
TEST(MainPass, ATableInANestedTablesCellStaysATable) {
  const std::string third = table(row(cell("deep") + cell("deeper")));
  const std::string second =
      table(row("<w:tc>" + p(r("before")) + third + p(r("after")) + "</w:tc>" + cell("beside")));
  const Document doc = doc_of(table(row("<w:tc>" + second + "<w:p/></w:tc>")));
  ASSERT_EQ(doc.blocks.size(), 1u);
  const auto& outer = doc.blocks[0].rows[0][0].blocks;
  ASSERT_FALSE(outer.empty());
  ASSERT_EQ(outer[0].kind, "table");
  ASSERT_EQ(outer[0].rows.size(), 1u);
  ASSERT_EQ(outer[0].rows[0].size(), 2u);
  const auto& cell_blocks = outer[0].rows[0][0].blocks;
  std::string kinds;
  for (const auto& b : cell_blocks) kinds += b.kind + " ";
  ASSERT_EQ(kinds, "p table p ");
  EXPECT_EQ(cell_blocks[0].runs.at(0).text, "before");
  EXPECT_EQ(cell_blocks[2].runs.at(0).text, "after");
  ASSERT_EQ(cell_blocks[1].rows.size(), 1u);
  ASSERT_EQ(cell_blocks[1].rows[0].size(), 2u);
  EXPECT_EQ(cell_blocks[1].rows[0][1].runs.at(0).text, "deeper");
  EXPECT_EQ(outer[0].rows[0][1].runs.at(0).text, "beside");
}

TEST(MainPass, NotesFollowTheirFirstReference) {
  const std::string notes = "<w:footnotes " + kW +
                            "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p>" + r("---") +
                            "</w:p></w:footnote>"
                            "<w:footnote w:id=\"1\"><w:p>" +
                            r("one") + "</w:p><w:p>" + r("two") +
                            "</w:p><w:p/></w:footnote><w:footnote w:id=\"2\"><w:p>" + r("unused") +
                            "</w:p></w:footnote></w:footnotes>";
  const std::string ref = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
  const Document doc =
      doc_of(p(r("text") + ref) + p(r("again") + ref), {{"word/footnotes.xml", notes}});
  ASSERT_EQ(doc.notes.size(), 1u);
  EXPECT_EQ(doc.notes[0].id, "wfoot1");
  EXPECT_EQ(text_of(doc.notes[0].runs), "one|two");
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(doc.blocks[0].runs.back().note_id, "wfoot1");
  for (const auto& run : doc.blocks[1].runs) EXPECT_TRUE(run.note_id.empty());
}

// A note's drawings that are no pictures (here a picture frame without a
// picture, and a text box) are left out and said to be; the text of the
// text box is kept. Pictures in notes are read (PictureLinks tests).
TEST(MainPass, DrawingsInNotesThatAreNoPicturesAreLeftOutAndSaidSo) {
  const std::string picture =
      "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic/></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r>";
  const std::string vml = "<w:r><w:pict><v:shape><v:textbox><w:txbxContent><w:p>" + r("boxed") +
                          "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  const std::string notes = "<w:footnotes " + kW + "><w:footnote w:id=\"1\"><w:p>" + r("see") +
                            picture + r(" here") + vml + "</w:p></w:footnote></w:footnotes>";
  const std::string ref = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
  const Document doc = doc_of(p(r("text") + ref), {{"word/footnotes.xml", notes}});
  ASSERT_EQ(doc.notes.size(), 1u);
  // The text in a text box among them is kept in the note's text.
  EXPECT_EQ(text_of(doc.notes[0].runs), "see here|boxed");
  EXPECT_NE(std::find(doc.import_notes.begin(), doc.import_notes.end(),
                      "2 drawings in notes were left out: RuvivUdod keeps the text, pictures, "
                      "shapes, charts, diagrams and embedded objects of footnotes and endnotes, "
                      "not the frames of their text boxes"),
            doc.import_notes.end())
      << testing::PrintToString(doc.import_notes);
}

// A note's picture that cannot come in is counted where the body's would be
// (a file outside the document), a missing part among the drawings left
// out; drawings nested as deep as the reader goes are read once each, the
// innermost picture kept.
TEST(MainPass, PicturesInNotesThatCannotComeInAreSaidSo) {
  const std::string rels =
      word_package::rels({{"rIdP", word_package::type("image"), "media/p.png"},
                          {"rIdGone", word_package::type("image"), "media/gone.png"},
                          {"rIdOut", word_package::type("image"), "file:///tmp/out.png"}});
  const auto vml = [](std::string_view id) {
    return "<w:r><w:pict><v:shape style=\"width:30pt;height:15pt\"><v:imagedata r:id=\"" +
           std::string(id) + "\"/></v:shape></w:pict></w:r>";
  };
  std::string nested = vml("rIdP");
  for (int i = 0; i < 900; ++i) nested = "<w:pict>" + nested + "</w:pict>";
  const std::string notes =
      "<w:footnotes " + kW +
      " xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<w:footnote w:id=\"1\"><w:p>" +
      r("a") + vml("rIdGone") + vml("rIdOut") + r("b") + "<w:r>" + nested + "</w:r>" +
      "</w:p></w:footnote></w:footnotes>";
  const std::string ref = "<w:r><w:footnoteReference w:id=\"1\"/></w:r>";
  const Document doc = doc_of(p(r("text") + ref), {{"word/footnotes.xml", notes},
                                                   {"word/_rels/footnotes.xml.rels", rels},
                                                   {"word/media/p.png", "\x89PNG\r\n\x1a\n"}});
  ASSERT_EQ(doc.notes.size(), 1u);
  std::vector<std::string> runs;
  for (const auto& run : doc.notes[0].runs)
    runs.push_back(run.picture
                       ? "picture " + std::to_string(static_cast<int>(run.picture->width_px))
                       : run.text);
  EXPECT_EQ(runs, (std::vector<std::string>{"ab", "picture 40"}));
  for (const char* note :
       {"1 picture was left out: it points at a file outside the document, which the document "
        "cannot carry",
        "901 drawings in notes were left out: RuvivUdod keeps the text, pictures, shapes, charts, "
        "diagrams and embedded objects of footnotes and endnotes, not the frames of their text "
        "boxes"})
    EXPECT_NE(std::find(doc.import_notes.begin(), doc.import_notes.end(), note),
              doc.import_notes.end())
        << note << "\n"
        << testing::PrintToString(doc.import_notes);
}

TEST(MainPass, TrackedChangesAndComments) {
  const std::string body =
      p("<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\">" + r("new") +
        "</w:ins><w:del w:id=\"2\" w:author=\"Bo\"><w:r><w:delText>old</w:delText></w:r></w:del>"
        "<w:ins w:id=\"1\">" +
        r("more") + "</w:ins>") +
      // A change named only in a table cell and in a list item is kept too.
      table(row("<w:tc>" + p("<w:ins w:id=\"3\">" + r("cell") + "</w:ins>") + "</w:tc>")) +
      p("<w:ins w:id=\"4\">" + r("item") + "</w:ins>",
        "<w:numPr><w:numId w:val=\"5\"/></w:numPr>") +
      // A change around nothing but a paragraph mark names no run.
      p(r("mark"), "<w:rPr><w:ins w:id=\"9\" w:author=\"X\"/></w:rPr>") +
      p("<w:commentRangeStart w:id=\"0\"/>" + r("said") + "<w:commentRangeEnd w:id=\"0\"/>" +
        r(" after") + "<w:r><w:commentReference w:id=\"0\"/></w:r>");
  const Document doc = doc_of(body, {{"word/numbering.xml", kNumbering}});
  std::vector<std::string> ids;
  for (const auto& c : doc.changes) ids.push_back(c.id + ":" + c.kind + ":" + c.author);
  EXPECT_EQ(ids, (std::vector<std::string>{"wt1:ins:Ann", "wt2:del:Bo", "wt3:ins:", "wt4:ins:"}));
  ASSERT_GE(doc.blocks.size(), 4u);
  EXPECT_EQ(doc.blocks[0].runs[1].change, "wt2");
  EXPECT_EQ(doc.blocks[0].runs[1].text, "old");
  const Block& commented = doc.blocks.back();
  ASSERT_EQ(commented.runs.size(), 2u);
  EXPECT_EQ(commented.runs[0].comments, std::vector<std::string>{"wc0"});
  EXPECT_TRUE(commented.runs[1].comments.empty());
}

std::string sect(std::string_view inner) {
  return "<w:sectPr>" + std::string(inner) + "</w:sectPr>";
}

TEST(MainPass, PageSizeAndMarginsAreStrictDecimals) {
  struct Case {
    const char* what;
    std::string sect;
    float width, height;
    std::vector<float> margins;
    bool landscape;
    std::optional<float> header = std::nullopt, footer = std::nullopt;
  };
  const std::vector<float> defaults{25, 25, 25, 25};
  const Case cases[] = {
      {"letter", "<w:pgSz w:w=\"12240\" w:h=\"15840\"/>", 215.9F, 279.4F, defaults, false},
      {"no attributes", "<w:pgSz/>", 210, 297, defaults, false},
      {"wider than high", "<w:pgSz w:w=\"16838\" w:h=\"11906\"/>", 297, 210, defaults, true},
      {"inf and nan", "<w:pgSz w:w=\"inf\" w:h=\"nan\"/>", 210, 297, defaults, false},
      {"an exponent", "<w:pgSz w:w=\"1e4\" w:h=\"16838\"/>", 210, 297, defaults, false},
      {"over 22 inches", "<w:pgSz w:w=\"40000\" w:h=\"16838\"/>", 210, 297, defaults, false},
      {"margins",
       "<w:pgMar w:top=\"1440\" w:right=\"720\" w:bottom=\"0\" w:left=\"x\" "
       "w:header=\"454\" w:footer=\"0\"/>",
       210,
       297,
       {25.4F, 12.7F, 0, 25},
       false,
       static_cast<float>(454 * 25.4 / 1440),
       0.0F},
      {"a margin past two fifths of its side",
       "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"7000\" w:left=\"5000\" "
       "w:right=\"-5\" w:bottom=\"1440\" w:header=\"7000\" w:footer=\"-5\"/>",
       210,
       297,
       {25, 25, 25.4F, 25},
       false},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(p(r("x")) + sect(c.sect));
    EXPECT_FLOAT_EQ(doc.page.width_mm, c.width) << c.what;
    EXPECT_FLOAT_EQ(doc.page.height_mm, c.height) << c.what;
    EXPECT_EQ(doc.page.margins, c.margins) << c.what;
    EXPECT_EQ(doc.page.landscape, c.landscape) << c.what;
    EXPECT_EQ(doc.page.header_mm, c.header) << c.what;
    EXPECT_EQ(doc.page.footer_mm, c.footer) << c.what;
    EXPECT_TRUE(doc.sections.empty()) << c.what;
  }
}

TEST(MainPass, SectionsStartPagesOrChangeThemInPlace) {
  const std::string a4 = "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>";
  const std::string wide = "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>";
  // The second section starts a new page and turns it.
  Document doc = doc_of(p(r("one"), sect(a4)) + p(r("two")) + sect(wide));
  EXPECT_EQ(outline(doc.blocks), (Outline{"p:one", "pagebreak:", "p:two"}));
  ASSERT_EQ(doc.sections.size(), 1u);
  EXPECT_EQ(doc.sections[0].id, "ws1");
  EXPECT_EQ(doc.blocks[1].section, "ws1");
  EXPECT_EQ(doc.sections[0].section_break, "nextPage");
  ASSERT_TRUE(doc.sections[0].page);
  EXPECT_TRUE(doc.sections[0].page->landscape);

  // A page break right before a section break gives way to it.
  doc = doc_of(p("<w:r><w:br w:type=\"page\"/></w:r>", sect(a4)) + p(r("two")) + sect(a4));
  EXPECT_EQ(outline(doc.blocks), (Outline{"pagebreak:", "p:two"}));

  // Continuous sections that change the page size are noted, once or more.
  const std::string continuous = "<w:type w:val=\"continuous\"/>" + wide;
  doc = doc_of(p(r("one"), sect(a4)) + p(r("two")) + sect(continuous));
  EXPECT_EQ(outline(doc.blocks), (Outline{"p:one", "sectionmark:", "p:two"}));
  EXPECT_EQ(doc.import_notes.back(),
            "1 section that changes the page size or orientation without starting a new page is "
            "kept for Word; RuvivUdod draws only its margins");
  // Against the page of the last new-page section: back to A4 is no change.
  const std::string letter = "<w:type w:val=\"continuous\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>";
  doc = doc_of(p(r("one"), sect(a4)) + p(r("two"), sect(continuous)) +
               p(r("three"), sect("<w:type w:val=\"continuous\"/>" + a4)) + p(r("four")) +
               sect(letter));
  EXPECT_EQ(outline(doc.blocks), (Outline{"p:one", "sectionmark:", "p:two",
                                          "sectionmark:", "p:three", "sectionmark:", "p:four"}));
  EXPECT_EQ(doc.import_notes.back(),
            "2 sections that change the page size or orientation without starting a new page are "
            "kept for Word; RuvivUdod draws only their margins");

  // Columns.
  doc = doc_of(p(r("a")) + p(r("b")) + sect("<w:cols w:num=\"2\" w:space=\"720\" w:sep=\"1\"/>"));
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, "columns");
  EXPECT_EQ(doc.blocks[0].count, 2u);
  EXPECT_EQ(doc.blocks[0].blocks.size(), 2u);
  EXPECT_TRUE(doc.blocks[0].rule);
  // The gap to the hundredth of a millimetre: rounded to 13 mm, Word's
  // half inch came back 737 twips.
  EXPECT_FLOAT_EQ(doc.blocks[0].gap_mm, 12.7F);
}

// An empty paragraph drawing only a thin line under itself is a horizontal
// rule; one boxed above and below, one with text, a thick line or a line over
// it alone is not.
TEST(MainPass, EmptyParagraphUnderlinedIsARule) {
  const std::string under =
      "<w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"C9D0DC\"/>";
  const std::string over = "<w:top w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/>";
  const std::string none = "<w:bottom w:val=\"none\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/>";
  const std::string dashes =
      "<w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/>";
  const std::string thick =
      "<w:bottom w:val=\"single\" w:sz=\"12\" w:space=\"1\" w:color=\"auto\"/>";
  const struct {
    std::string body;
    Outline want;
  } cases[] = {
      {p(r("a")) + p("", "<w:pBdr>" + under + "</w:pBdr>") + p(r("b")), {"p:a", "rule:", "p:b"}},
      {p(r("a")) + p("", "<w:pBdr>" + over + under + "</w:pBdr>") + p(r("b")),
       {"p:a", "p:", "p:b"}},
      {p(r("a")) + p("", "<w:pBdr>" + over + "</w:pBdr>") + p(r("b")), {"p:a", "p:", "p:b"}},
      {p(r("a")) + p("", "<w:pBdr>" + none + "</w:pBdr>") + p(r("b")), {"p:a", "p:", "p:b"}},
      {p(r("a"), "<w:pBdr>" + under + "</w:pBdr>") + p(r("b")), {"p:a", "rule:", "p:b"}},
      // Word's own "---"; a thick line is the empty paragraph's border.
      {p(r("a")) + p("", "<w:pBdr>" + dashes + "</w:pBdr>") + p(r("b")), {"p:a", "rule:", "p:b"}},
      {p(r("a")) + p("", "<w:pBdr>" + thick + "</w:pBdr>") + p(r("b")), {"p:a", "p:", "p:b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(outline(doc_of(c.body).blocks), c.want) << c.body;
}

// A paragraph's borders and fill are its own, side by side over its style's;
// the line under a paragraph in which this program writes a rule is still
// that rule.
TEST(MainPass, ParagraphBordersAndFillComeWithTheParagraph) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"Boxed\"><w:name w:val=\"Boxed\"/><w:pPr>"
      "<w:pBdr><w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\" w:color=\"auto\"/>"
      "<w:bottom w:val=\"double\" w:sz=\"12\" w:space=\"4\" w:color=\"1f3864\"/></w:pBdr>"
      "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"DEEAF6\"/></w:pPr></w:style></w:styles>";
  const auto side = [](std::string_view name, std::string_view attrs) {
    return "<w:" + std::string(name) + " " + std::string(attrs) + "/>";
  };
  const struct {
    std::string ppr;
    std::vector<std::string> borders;
    std::string shade;
  } cases[] = {
      // The style's box and fill.
      {"<w:pStyle w:val=\"Boxed\"/>",
       {"single:4:1:auto", "", "double:12:4:1F3864", "", ""},
       "DEEAF6"},
      // The paragraph's own sides over the style's, one by one; its "nil"
      // top takes the style's away; a "nil" fill none.
      {"<w:pStyle w:val=\"Boxed\"/><w:pBdr>" + side("top", "w:val=\"nil\"") +
           side("start", "w:val=\"dotted\" w:sz=\"8\" w:space=\"4\" w:color=\"FF0000\"") +
           "</w:pBdr><w:shd w:val=\"nil\"/>",
       {"", "dotted:8:4:FF0000", "double:12:4:1F3864", "", ""},
       ""},
      // Sizes and spaces beyond Word's held to them; a style Word does not
      // know drawn single; a colour not in hex automatic; between and end.
      {"<w:pBdr>" + side("between", "w:val=\"wavy\" w:sz=\"500\" w:space=\"99\" w:color=\"red\"") +
           side("end", "w:val=\"thinThickSmallGap\" w:sz=\"1\"") + "</w:pBdr>",
       {"", "", "", "thinThickSmallGap:2:0:auto", "single:96:31:auto"},
       ""},
      // A solid fill is its pattern's colour.
      {"<w:shd w:val=\"solid\" w:color=\"00B050\" w:fill=\"FFFFFF\"/>", {}, "00B050"},
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"auto\"/>", {}, ""},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(p(r("text"), c.ppr), {{"word/styles.xml", styles}});
    ASSERT_EQ(outline(doc.blocks), Outline{"p:text"}) << c.ppr;
    EXPECT_EQ(doc.blocks[0].para_borders, c.borders) << c.ppr;
    EXPECT_EQ(doc.blocks[0].para_shade, c.shade) << c.ppr;
  }
  // A box over and under a paragraph is its own, not rules round it.
  const std::string box = "<w:pBdr>" + side("top", "w:val=\"single\" w:sz=\"6\"") +
                          side("bottom", "w:val=\"single\" w:sz=\"6\"") + "</w:pBdr>";
  EXPECT_EQ(outline(doc_of(p(r("a"), box) + p(r("b"), box)).blocks), (Outline{"p:a", "p:b"}));
  const Document ruled = doc_of(
      p(r("a"), "<w:pBdr>" +
                    side("bottom", "w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"C9D0DC\"") +
                    "</w:pBdr>"));
  EXPECT_EQ(outline(ruled.blocks), (Outline{"p:a", "rule:"}));
  EXPECT_TRUE(ruled.blocks[0].para_borders.empty());
}

TEST(MainPass, PageNumbersTakeEachSectionsFormatAndStart) {
  auto num = [](std::string_view attrs) { return "<w:pgNumType " + std::string(attrs) + "/>"; };
  // Front matter in roman from 3, then decimal from 1, then capitals going
  // on, then Persian abjad letters, then a format with no letters of ours,
  // then none at all.
  const Document doc = doc_of(
      p(r("front"), sect(num("w:fmt=\"lowerRoman\" w:start=\"3\""))) +
      p(r("body"), sect(num("w:start=\"1\""))) + p(r("annex"), sect(num("w:fmt=\"upperLetter\""))) +
      p(r("abjad"), sect(num("w:fmt=\"arabicAbjad\" w:start=\"x\""))) +
      p(r("hindi"), sect(num("w:fmt=\"hindiNumbers\""))) + p(r("end")) + sect(""));
  EXPECT_EQ(doc.number_from, 3);
  EXPECT_EQ(doc.number_format, "lowerRoman");
  std::vector<std::string> got;
  for (const auto& s : doc.sections)
    got.push_back(s.id + ":" + s.format + ":" + (s.restart ? std::to_string(*s.restart) : "-"));
  EXPECT_EQ(got, (std::vector<std::string>{"ws1:decimal:1", "ws2:upperLetter:-",
                                           "ws3:arabicAbjad:-", "ws4:decimal:-", "ws5:decimal:-"}));

  // A first section without page numbering counts from the program's start.
  const Document plain = doc_of(p(r("a")) + sect("<w:pgSz/>"));
  EXPECT_EQ(plain.number_from, 0);
  EXPECT_EQ(plain.number_format, "");
  EXPECT_EQ(doc_of(p(r("a")) + sect(num("w:fmt=\"lowerLetter\" w:start=\"0\""))).number_format,
            "lowerLetter");
}

// Page borders are each section's own: where they are measured from, the
// pages they are on and their sides, Word's pictures kept by name.
TEST(MainPass, PageBordersAreEachSectionsOwn) {
  const std::string art =
      "<w:pgBorders w:display=\"firstPage\"><w:top w:val=\"basicWideMidline\" w:sz=\"14\" "
      "w:space=\"1\" w:color=\"auto\"/><w:left w:val=\"basicWideMidline\" w:sz=\"14\" "
      "w:space=\"4\"/></w:pgBorders>";
  const std::string lines =
      "<w:pgBorders w:offsetFrom=\"page\" w:zOrder=\"back\"><w:top w:val=\"single\" w:sz=\"4\" "
      "w:space=\"24\" w:color=\"2f5496\"/><w:end w:val=\"double\" w:sz=\"999\" w:space=\"40\"/>"
      "<w:bottom w:val=\"none\"/><w:right w:val=\"a&lt;b\" w:sz=\"6\"/></w:pgBorders>";
  const Document doc = doc_of(p(r("one"), sect(art)) + p(r("two"), sect(lines)) + p(r("three")) +
                              sect("<w:pgBorders><w:top w:val=\"nil\"/></w:pgBorders>"));
  EXPECT_EQ(doc.page_borders,
            "text|firstPage|basicWideMidline:14:1:auto|basicWideMidline:14:4:auto||");
  ASSERT_EQ(doc.sections.size(), 2u);
  // The right side is given twice: the last one, of a style of no name Word
  // has, is drawn single.
  EXPECT_EQ(doc.sections[0].page_borders, "page|allPages|single:4:24:2F5496|||single:6:0:auto");
  EXPECT_EQ(doc.sections[1].page_borders, "");
  EXPECT_EQ(doc_of(p(r("a"))).page_borders, "");
}

TEST(MainPass, SectionsNumberLinesTurnTextAndSetSidebars) {
  const std::string lines =
      "<w:lnNumType w:countBy=\"0\" w:start=\" 3\" w:distance=\"+360\" w:restart=\"newPage\"/>";
  // One section: its line numbering and direction become the document's.
  Document doc = doc_of(p(r("a")) + sect(lines + "<w:bidi/><w:textDirection w:val=\"tbRl\"/>"));
  ASSERT_TRUE(doc.line_numbers);
  EXPECT_EQ(doc.line_numbers->count_by, 1u);
  EXPECT_EQ(doc.line_numbers->start, 3u);
  EXPECT_EQ(doc.line_numbers->distance, 360u);
  EXPECT_EQ(doc.line_numbers->restart, "newPage");
  ASSERT_TRUE(doc.section_direction);
  EXPECT_TRUE(doc.section_direction->bidi);
  EXPECT_EQ(doc.section_direction->text_direction, "tbRl");
  EXPECT_TRUE(doc.sections.empty());

  // A restart none of the three kept values still numbers the lines.
  doc = doc_of(p(r("a")) + sect("<w:lnNumType w:countBy=\"5\" w:restart=\"weekly\"/>"));
  ASSERT_TRUE(doc.line_numbers);
  EXPECT_EQ(doc.line_numbers->restart, "");
  EXPECT_EQ(doc.line_numbers->count_by, 5u);

  // A new page without the document's line numbering says so.
  doc = doc_of(p(r("a"), sect(lines)) + p(r("b")) + sect(""));
  ASSERT_EQ(doc.sections.size(), 1u);
  EXPECT_TRUE(doc.sections[0].no_line_numbers);
  EXPECT_FALSE(doc.sections[0].line_numbers);

  // Parts continuing on the same page (from the next column, or on the same
  // page) are sections of their own, each a mark with its own settings, so
  // that they go back to Word as they came: nothing is lost, nothing noted.
  const std::string next_column = "<w:type w:val=\"nextColumn\"/>";
  doc = doc_of(p(r("a"), sect("")) + p(r("b"), sect(next_column + "<w:bidi/>")) +
               p(r("c"), sect("<w:type w:val=\"continuous\"/>" + lines)) + p(r("d")) +
               sect("<w:type w:val=\"continuous\"/><w:bidi w:val=\"1\"/>"));
  EXPECT_EQ(outline(doc.blocks),
            (Outline{"p:a", "sectionmark:", "p:b", "sectionmark:", "p:c", "sectionmark:", "p:d"}));
  ASSERT_EQ(doc.sections.size(), 3u);
  for (const auto& s : doc.sections) EXPECT_EQ(s.section_break, "continuous") << s.id;
  ASSERT_TRUE(doc.sections[0].direction);
  EXPECT_TRUE(doc.sections[0].direction->bidi);
  ASSERT_TRUE(doc.sections[1].line_numbers);
  EXPECT_EQ(doc.sections[1].line_numbers->restart, "newPage");
  EXPECT_FALSE(doc.sections[1].direction);
  ASSERT_TRUE(doc.sections[2].direction);
  EXPECT_TRUE(doc.sections[2].direction->bidi);
  EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();

  // Two columns of 2,000 and 6,000 twips split by a column break after the
  // third block: a sidebar on the left of three blocks, 23 percent wide.
  const std::string cols =
      "<w:cols w:num=\"2\" w:space=\"720\" w:equalWidth=\"0\"><w:col w:w=\"2000\" "
      "w:space=\"720\"/><w:col w:w=\"6000\"/></w:cols>";
  const std::string body = p(r("1")) + p(r("2")) + p(r("3")) +
                           p("<w:r><w:br w:type=\"column\"/><w:t>4</w:t></w:r>") + p(r("5"));
  doc = doc_of(body + sect(cols));
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].sidebar, "left");
  EXPECT_EQ(doc.blocks[0].side_blocks, 3u);
  EXPECT_EQ(doc.blocks[0].side_width_pct, 23.0F);
  std::string swapped = cols;
  swapped.replace(swapped.find("2000"), 4, "XXXX");
  swapped.replace(swapped.find("6000"), 4, "2000");
  swapped.replace(swapped.find("XXXX"), 4, "6000");
  doc = doc_of(body + sect(swapped));
  EXPECT_EQ(doc.blocks[0].sidebar, "right");
  EXPECT_EQ(doc.blocks[0].side_blocks, 2u);
  // Without equalWidth the w:col widths are ignored: no sidebar.
  std::string equal = cols;
  equal.erase(equal.find(" w:equalWidth=\"0\""), 17);
  doc = doc_of(body + sect(equal));
  EXPECT_EQ(doc.blocks[0].kind, "columns");
  EXPECT_EQ(doc.blocks[0].sidebar, "");

  // Section properties in a table cell add no section.
  doc = doc_of("<w:tbl><w:tr><w:tc>" + p(r("c"), sect("<w:pgSz w:w=\"16838\" w:h=\"11906\"/>")) +
               "</w:tc></w:tr></w:tbl>" + p(r("after")) + sect(""));
  EXPECT_TRUE(doc.sections.empty());
}

TEST(MainPass, AnEmptyParagraphIsAsTallAsItsMark) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\">"
      "<w:name w:val=\"Normal\"/></w:style></w:styles>";
  const auto height = [&](std::string_view ppr) {
    const Document doc =
        doc_of(p(r("text")) + p("", ppr) + p(r("more")), {{"word/styles.xml", styles}});
    EXPECT_EQ(doc.blocks.size(), 3u);
    return doc.blocks.size() == 3 ? doc.blocks[1].line_height : std::string("?");
  };
  EXPECT_TRUE(height("").empty());
  EXPECT_TRUE(
      height("<w:rPr><w:sz w:val=\"23\"/></w:rPr>").empty());  // 11.5 pt: within half a point
  EXPECT_NE(height("<w:rPr><w:sz w:val=\"32\"/></w:rPr>").find("pt"), std::string::npos);
  EXPECT_NE(height("<w:rPr><w:sz w:val=\"8\"/></w:rPr>").find("pt"), std::string::npos);
  // A fixed line height stays as it is.
  EXPECT_EQ(
      height("<w:spacing w:line=\"240\" w:lineRule=\"exact\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr>"),
      "12pt");
}

// A heading style's look is read from the paragraphs that use it; number 0
// takes a paragraph out of its style's list, so such a heading counts as a
// heading and its style keeps its own look (it took the writer's own
// capitals and face before), while a heading in a list is not counted.
TEST(MainPass, AHeadingTakenOutOfItsStylesListGivesItsStyleItsLook) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"5\"/></w:numPr><w:outlineLvl w:val=\"2\"/></w:pPr>"
      "<w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:b/><w:sz w:val=\"26\"/></w:rPr>"
      "</w:style></w:styles>";
  const auto look = [&](std::string_view num_id) {
    const std::string heading = p(r("Policy mechanisms"),
                                  "<w:pStyle w:val=\"Heading3\"/><w:numPr><w:ilvl w:val=\"0\"/>"
                                  "<w:numId w:val=\"" +
                                      std::string(num_id) + "\"/></w:numPr>");
    const Document doc = doc_of(p(r("Body text before the heading.")) + heading,
                                {{"word/styles.xml", styles}, {"word/numbering.xml", kNumbering}});
    const auto it = std::find_if(doc.looks.begin(), doc.looks.end(),
                                 [](const auto& l) { return l.style == "Heading3"; });
    return it == doc.looks.end() ? std::optional<orvel_docx::docx_model::StyleLook>() : *it;
  };
  const auto out_of_list = look("0");
  ASSERT_TRUE(out_of_list);
  EXPECT_EQ(out_of_list->font, "Arial");
  EXPECT_EQ(out_of_list->size_pt, 13.0f);
  EXPECT_FALSE(look("5"));
}

TEST(MainPass, AContentsListTakesOnlyItsOwnParagraphs) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/></w:style>"
      "</w:styles>";
  auto line = [](std::string_view text, std::string_view extra = "") {
    return p(r(text) + std::string(extra), "<w:pStyle w:val=\"TOC1\"/>");
  };
  const std::string begin =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>TOC \\o "
      "\"1-3\"</w:instrText>"
      "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  const std::string end = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const Document doc =
      doc_of(p(r("Before")) + p(begin + r("Intro\t1"), "<w:pStyle w:val=\"TOC1\"/>") +
                 table(row(cell("inside"))) + line("Methods\t2") + p(r("A body line")) +
                 line("End\t3", end) + p(r("After")),
             {{"word/styles.xml", styles}});
  EXPECT_EQ(outline(doc.blocks),
            (Outline{"p:Before", "contents:", "table:", "p:A body line", "p:After"}));
  const Block& contents = doc.blocks[1];
  EXPECT_EQ(contents.toc_instr, "TOC \\o \"1-3\"");
  std::vector<std::string> lines;
  for (const auto& l : contents.toc_lines) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Intro\t1", "Methods\t2", "End\t3"}));
}

// A contents field that names styles only (\t, no \o or \u) lists no
// paragraph that is a heading only by its own outline level, so the print of
// what it lists leaves such a heading out.
TEST(MainPass, AContentsListOfStylesAloneLeavesOutHeadingsByOutlineLevel) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"TOC1\"><w:name w:val=\"toc 1\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Chap\"><w:name w:val=\"Chapter\"/>"
      "<w:pPr><w:outlineLvl w:val=\"0\"/></w:pPr></w:style></w:styles>";
  const auto read = [&](std::string_view instr) {
    const std::string field =
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>" + std::string(instr) +
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
        r("Chapter one\t2") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    return doc_of(p(field, "<w:pStyle w:val=\"TOC1\"/>") +
                      p(r("Chapter one"), "<w:pStyle w:val=\"Chap\"/>") +
                      p(r("A verse set apart"), "<w:outlineLvl w:val=\"0\"/>"),
                  {{"word/styles.xml", styles}});
  };
  using orvel_docx::docx_model::ListedHeading;
  using orvel_docx::docx_model::toc_print;
  const std::string styled = toc_print({{1, "Chapter one"}}, 0);
  const std::string both = toc_print({{1, "Chapter one"}, {1, "A verse set apart"}}, 0);
  struct Case {
    const char* instr;
    std::string print;
  };
  for (const Case& c :
       {Case{"TOC \\h \\z \\t \"Chapter,1\"", styled}, Case{"TOC \\t \"Chapter,1\" \\u", both},
        Case{"TOC \\o \"1-3\" \\h", both}}) {
    const Document doc = read(c.instr);
    ASSERT_EQ(outline(doc.blocks), (Outline{"contents:", "p:Chapter one", "p:A verse set apart"}))
        << c.instr;
    EXPECT_EQ(doc.blocks[0].toc_instr, c.instr);
    EXPECT_EQ(doc.blocks[0].toc_print, c.print) << c.instr;
    EXPECT_EQ(doc.blocks[1].style, "Heading1");
    EXPECT_FALSE(doc.blocks[1].outline_heading);
    EXPECT_EQ(doc.blocks[2].style, "Heading1");
    EXPECT_TRUE(doc.blocks[2].outline_heading);
  }
}

TEST(MainPass, ProtectionIsReadAsXml) {
  auto settings = [](std::string_view inner) {
    return std::vector<craft::Entry>{
        {"word/settings.xml", "<w:settings " + kW + ">" + std::string(inner) + "</w:settings>"}};
  };
  // A ">" inside an attribute value does not end the element.
  Document doc = doc_of(p(r("x")), settings("<w:documentProtection w:cryptAlgorithmType=\"a>b\" "
                                            "w:edit=\"readOnly\" w:enforcement=\"1\"/>"));
  ASSERT_TRUE(doc.protection);
  EXPECT_EQ(doc.protection->edit, "readOnly");
  EXPECT_TRUE(doc.protection->enforced);
  doc = doc_of(p(r("x")), settings("<w:documentProtection w:edit=\"everything\"/>"));
  EXPECT_FALSE(doc.protection);
  doc = doc_of(p(r("x")), settings("<w:writeProtection w:recommended=\"1\"/>"));
  EXPECT_EQ(doc.import_notes.front(), "Word's read-only password was not kept");
}

TEST(MainPass, AlternateContentReadsOneForm) {
  const std::string text_box = "<w:txbxContent>" + p(r("boxed")) + "</w:txbxContent>";
  auto alternate = [&](std::string_view requires_list) {
    return p(r("before") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"" +
             std::string(requires_list) + "\"><w:drawing>" + text_box +
             "</w:drawing></mc:Choice><mc:Fallback><w:pict>" + text_box +
             "</w:pict></mc:Fallback></mc:AlternateContent></w:r>");
  };
  for (const char* requires_list : {"wps", "cx1"}) {
    const Document doc = doc_of(alternate(requires_list));
    ASSERT_EQ(outline(doc.blocks), (Outline{"p:before", "textbox:"})) << requires_list;
    EXPECT_EQ(outline(doc.blocks[1].blocks), Outline{"p:boxed"}) << requires_list;
  }
}

// Which form of alternate content comes in is read from what the Choice
// holds; a Fallback's picture that stands for a form not read is said, and
// one that carries a kept chart of the newer kind back to Word is not.
TEST(MainPass, AlternateContentTakesTheChoiceItCanRead) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string cx = "http://schemas.microsoft.com/office/drawing/2014/chartex";
  const std::vector<craft::Entry> parts = {
      {"word/_rels/document.xml.rels",
       word_package::rels(
           {{"rId1", word_package::type("image"), "media/a.png"},
            {"rId4", "http://schemas.microsoft.com/office/2014/relationships/chartEx",
             "charts/chartEx1.xml"}})},
      {"word/media/a.png", png}};
  std::vector<craft::Entry> with_chart = parts;
  with_chart.push_back({"word/charts/chartEx1.xml", "<cx:chartSpace xmlns:cx=\"" + cx + "\"/>"});
  auto alternate = [](std::string_view requires_list, std::string_view choice) {
    return p("<w:r><mc:AlternateContent><mc:Choice Requires=\"" + std::string(requires_list) +
             "\">" + std::string(choice) +
             "</mc:Choice><mc:Fallback><w:pict><v:shape style=\"width:75pt;height:30pt\">"
             "<v:imagedata r:id=\"rId1\"/></v:shape></w:pict></mc:Fallback>"
             "</mc:AlternateContent></w:r>");
  };
  auto graphic = [](std::string_view uri, std::string_view inner) {
    return "<w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"381000\"/><a:graphic>"
           "<a:graphicData uri=\"" +
           std::string(uri) + "\">" + std::string(inner) +
           "</a:graphicData></a:graphic></wp:inline></w:drawing>";
  };
  const std::string unread = graphic("urn:other", "<x:thing><x:part/></x:thing>");
  const std::string drawing_note =
      "1 drawing in a form RuvivUdod does not read came in as the picture Word keeps for it, and "
      "will go to Word as a picture when saved";
  const std::string chart_note =
      "1 chart will go to Word as a picture when saved: it uses parts RuvivUdod does not keep";
  struct Case {
    std::string body;
    bool chart_kept;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      // A prefix the reader knows does not make what it names readable.
      {alternate("wps", unread), false, {drawing_note}},
      {alternate("cx1", graphic(cx, "<cx:chart r:id=\"rId4\"/>")), true, {}},
      {alternate("cx1", graphic(cx, "<cx:chart r:id=\"rId9\"/>")), false, {chart_note}},
      {alternate("cx2", graphic(cx, "<cx:chart r:id=\"rId9\"/>")), false, {chart_note}},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body, c.chart_kept ? with_chart : parts);
    ASSERT_EQ(outline(doc.blocks), Outline{"image:"}) << c.body;
    EXPECT_EQ(doc.blocks[0].chart_part.has_value(), c.chart_kept) << c.body;
    EXPECT_EQ(doc.import_notes, c.notes) << c.body;
  }
  // A kept chart whose alternate content has no picture to carry it is said
  // as a chart that goes to Word as a picture.
  const Document alone = doc_of(
      p("<w:r><mc:AlternateContent><mc:Choice Requires=\"cx1\">" +
        graphic(cx, "<cx:chart r:id=\"rId4\"/>") + "</mc:Choice></mc:AlternateContent></w:r>") +
          p(r("after")),
      with_chart);
  EXPECT_EQ(outline(alone.blocks), (Outline{"p:", "p:after"}));
  EXPECT_EQ(alone.import_notes, std::vector<std::string>{chart_note});
  // In a table cell only the picture is kept, and the note says so.
  const Document celled = doc_of(
      table(row("<w:tc>" + alternate("cx1", graphic(cx, "<cx:chart r:id=\"rId4\"/>")) + "</w:tc>")),
      with_chart);
  ASSERT_EQ(outline(celled.blocks), Outline{"table:"});
  EXPECT_EQ(
      celled.import_notes,
      std::vector<std::string>{"1 chart will go to Word as a picture when saved: it stands in "
                               "a line of text or a table cell, where RuvivUdod keeps only "
                               "its picture"});
  // A Choice that holds a picture is read, and its Fallback passed over.
  const Document chosen = doc_of(
      alternate("wps", graphic("http://schemas.openxmlformats.org/drawingml/2006/picture",
                               "<pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/></pic:blipFill>"
                               "</pic:pic>")),
      parts);
  ASSERT_EQ(outline(chosen.blocks), Outline{"image:"});
  EXPECT_FLOAT_EQ(chosen.blocks[0].width_px, 100);
  EXPECT_TRUE(chosen.import_notes.empty());
}

const std::string kDrawingNs =
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

// A cover page as Word's gallery makes it: a tinted rectangle behind the
// text whose text box is empty, and a floating text box on top holding the
// title.
TEST(MainPass, ACoverPagesShapesStandWhereWordPutsThem) {
  struct Drawing {
    const char* behind;
    const char* stacking;
    const char* wrap;
    std::string content;
  };
  auto floating = [](const Drawing& d) {
    return "<w:r><w:drawing " + kDrawingNs + "><wp:anchor behindDoc=\"" + d.behind +
           "\" relativeHeight=\"" + d.stacking +
           "\"><wp:positionH relativeFrom=\"page\"><wp:posOffset>952500</wp:posOffset>"
           "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:posOffset>952500"
           "</wp:posOffset></wp:positionV><wp:extent cx=\"2857500\" cy=\"1905000\"/>" +
           d.wrap +
           "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/"
           "word/2010/wordprocessingShape\"><wps:wsp><wps:spPr><a:prstGeom prst=\"rect\"/>"
           "<a:solidFill><a:srgbClr val=\"DEEAF6\"/></a:solidFill></wps:spPr><wps:txbx>"
           "<w:txbxContent>" +
           d.content +
           "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
           "</w:drawing></w:r>";
  };
  const std::string none = "<wp:wrapNone/>";
  const std::string square = "<wp:wrapSquare wrapText=\"bothSides\"/>";
  const Document doc = doc_of(p(floating({"1", "3", none.c_str(), "<w:p/>"}) +
                                floating({"0", "4", none.c_str(), p(r("Title"))}) + r("after")) +
                              p(floating({"0", "5", none.c_str(), "<w:p><w:pPr/></w:p>"}) +
                                floating({"0", "9", square.c_str(), p(r("Author"))}) +
                                floating({"0", "10", none.c_str(), ""})) +
                              p("<w:r><w:drawing " + kDrawingNs +
                                "><wp:inline><wp:extent cx=\"952500\" cy=\"95250\"/>"
                                "<a:graphic><a:graphicData uri=\"x\"><wps:wsp><wps:txbx>"
                                "<w:txbxContent>" +
                                p(r("inline")) +
                                "</w:txbxContent></wps:txbx></wps:wsp>"
                                "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"));
  // A paragraph holding only floating drawings keeps its own empty line.
  ASSERT_EQ(
      outline(doc.blocks),
      (Outline{"shape:", "p:after", "textbox:", "shape:", "shape:", "p:", "textbox:", "textbox:"}));
  // The empty box's rectangle is kept, behind the text, with its colour.
  ASSERT_TRUE(doc.blocks[0].shape && doc.blocks[0].wrap);
  EXPECT_EQ(doc.blocks[0].wrap->mode, "behind");
  const auto svg = orvel_base::base64::decode(doc.blocks[0].shape->svg.substr(26));
  ASSERT_TRUE(svg);
  EXPECT_NE(svg.value().find("#deeaf6"), std::string::npos);
  // A text box in front of the text stands where the drawing stood, at its
  // size.
  const Block& title = doc.blocks[2];
  EXPECT_EQ(outline(title.blocks), Outline{"p:Title"});
  ASSERT_TRUE(title.wrap);
  EXPECT_EQ(title.wrap->mode, "front");
  EXPECT_EQ(title.wrap->h.from, "page");
  EXPECT_NEAR(title.wrap->h.offset, 100, 0.01);
  EXPECT_NEAR(title.wrap->v.offset, 100, 0.01);
  EXPECT_EQ(title.width_px, 300);
  EXPECT_EQ(title.height_px, 200);
  // One that text wraps round stays in the flow, so a card in front that
  // Word stacks below it goes behind the text; one stacked above stays.
  ASSERT_TRUE(doc.blocks[3].wrap && doc.blocks[4].wrap);
  EXPECT_EQ(doc.blocks[3].wrap->mode, "behind");
  EXPECT_EQ(doc.blocks[4].wrap->mode, "front");
  EXPECT_EQ(outline(doc.blocks[6].blocks), Outline{"p:Author"});
  EXPECT_FALSE(doc.blocks[6].wrap);
  // Drawn on its shape, it keeps the shape's height.
  EXPECT_FALSE(doc.blocks[6].preview.empty());
  EXPECT_EQ(doc.blocks[6].height_px, 200);
  // An inline text box stays in the flow.
  EXPECT_FALSE(doc.blocks[7].wrap);
}

// Items that set their own first-line indent and spacing, in the body and
// in a text box, as a sample's box of bullets has them: the bullet stands
// at the left indent plus the first line, the later lines at the left
// indent, and a style's contextual spacing drops the space between
// the items, which set it themselves, but not after the last.
TEST(MainPass, ListItemsOwnIndentsAndContextualSpacingAsWordSetsThem) {
  const std::string numbering =
      "<w:numbering " + kW +
      "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"*\"/><w:pPr><w:ind w:left=\"2525\" w:hanging=\"338\"/></w:pPr>"
      "</w:lvl></w:abstractNum><w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num>"
      "</w:numbering>";
  const std::string styles =
      "<w:styles " + kW +
      "><w:style w:type=\"paragraph\" w:styleId=\"a9\"><w:name w:val=\"List Paragraph\"/>"
      "<w:pPr><w:contextualSpacing w:val=\"true\"/><w:ind w:left=\"720\"/></w:pPr></w:style>"
      "</w:styles>";
  const auto item = [](std::string_view text, std::string_view ind) {
    return p(r(text),
             "<w:pStyle w:val=\"a9\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId "
             "w:val=\"3\"/></w:numPr><w:spacing w:before=\"40\" w:after=\"240\"/>" +
                 std::string(ind));
  };
  const std::string own = "<w:ind w:left=\"990\" w:firstLine=\"283\"/>";
  const std::string items = item("a", own) + item("b", own) + item("c", "");
  const std::string boxed = "<w:r><w:drawing " + kDrawingNs +
                            "><wp:inline><wp:extent cx=\"6152514\" cy=\"1331865\"/><a:graphic>"
                            "<a:graphicData uri=\"x\"><wps:wsp><wps:txbx><w:txbxContent>" +
                            items +
                            "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic>"
                            "</wp:inline></w:drawing></w:r>";
  const std::vector<craft::Entry> parts = {{"word/numbering.xml", numbering},
                                           {"word/styles.xml", styles}};
  for (const bool in_box : {false, true}) {
    const Document doc = doc_of(in_box ? p(boxed) : items, parts);
    const Block* list = nullptr;
    for (const Block& b : doc.blocks) {
      if (b.kind == "list") list = &b;
      for (const Block& inner : b.blocks)
        if (inner.kind == "list") list = &inner;
    }
    ASSERT_TRUE(list) << in_box;
    ASSERT_EQ(list->items.size(), 3u) << in_box;
    const auto& it = list->items;
    // 49.5 pt + 14.15 pt puts the bullet at 63.65 pt (the page sets its
    // text at the next stop past it), the later lines at 49.5 pt.
    EXPECT_NEAR(it[0].indent_pt.value_or(0), 49.5 - 36, 0.05) << in_box;
    EXPECT_NEAR(it[0].hang_pt.value_or(0), -14.15, 0.06) << in_box;
    // The last keeps its level's own indent and hang.
    EXPECT_NEAR(it[2].indent_pt.value_or(0), 126.25 - 36, 0.06) << in_box;
    EXPECT_NEAR(it[2].hang_pt.value_or(0), 16.9, 0.05) << in_box;
    EXPECT_EQ(it[0].space_after_pt, 0.0F) << in_box;
    EXPECT_EQ(it[1].space_after_pt, 0.0F) << in_box;
    EXPECT_EQ(it[2].space_after_pt, 12.0F) << in_box;
    EXPECT_NEAR(it[0].space_before_pt.value_or(0), 2, 0.01) << in_box;
    EXPECT_FALSE(it[1].space_before_pt) << in_box;
  }
  // A first line that starts where its later lines do hangs nothing: its
  // later lines start where its marker does, as Word sets them, neither at
  // the level's hang nor at a stop's width. So does a hanging indent of 0.
  for (const char* ind :
       {"<w:ind w:left=\"0\" w:firstLine=\"0\"/>", "<w:ind w:left=\"720\" w:hanging=\"0\"/>"}) {
    const Document flush = doc_of(item("d", ind), parts);
    ASSERT_EQ(flush.blocks.size(), 1u) << ind;
    ASSERT_EQ(flush.blocks[0].items.size(), 1u) << ind;
    ASSERT_TRUE(flush.blocks[0].items[0].hang_pt) << ind;
    EXPECT_EQ(*flush.blocks[0].items[0].hang_pt, 0.0F) << ind;
  }
}

// Items whose contextual style gives the space after, as Word's List Bullet
// has it: none between them, the style's space under the last, before the
// paragraph of another style after the list.
TEST(MainPass, ContextualItemsKeepTheirStylesSpaceUnderTheList) {
  const std::string numbering =
      "<w:numbering " + kW +
      "><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
      "<w:lvlText w:val=\"*\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId "
      "w:val=\"1\"/></w:num></w:numbering>";
  const std::string styles =
      "<w:styles " + kW +
      "><w:docDefaults><w:pPrDefault><w:pPr><w:spacing w:after=\"200\"/></w:pPr></w:pPrDefault>"
      "</w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"ListBullet\"><w:name "
      "w:val=\"List Bullet\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr>"
      "<w:contextualSpacing/></w:pPr></w:style></w:styles>";
  const auto item = [](std::string_view text) {
    return p(r(text), "<w:pStyle w:val=\"ListBullet\"/>");
  };
  const Document doc = doc_of(item("a") + item("b") + item("c") + p(r("after")),
                              {{"word/numbering.xml", numbering}, {"word/styles.xml", styles}});
  ASSERT_EQ(doc.blocks.size(), 2u);
  const auto& it = doc.blocks[0].items;
  ASSERT_EQ(it.size(), 3u);
  EXPECT_EQ(it[0].space_after_pt, 0.0F);
  EXPECT_EQ(it[1].space_after_pt, 0.0F);
  EXPECT_EQ(it[2].space_after_pt, 10.0F);
}

// Text in a kept drawing, in the body or a footer, is drawn in the look its
// paragraph and character styles give it, as Word prints it: a letter's
// grey company name up the footer's margin.
TEST(MainPass, TextInKeptDrawingsTakesTheLookOfItsStyles) {
  const std::string styles =
      "<w:styles " + kW +
      "><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
      "</w:docDefaults><w:style w:type=\"paragraph\" w:styleId=\"GrayText\"><w:name "
      "w:val=\"Gray Text\"/><w:rPr><w:color w:val=\"7F7F7F\" w:themeColor=\"text1\" "
      "w:themeTint=\"80\"/><w:sz w:val=\"20\"/></w:rPr></w:style><w:style "
      "w:type=\"character\" w:styleId=\"Accent\"><w:name w:val=\"Accent\"/><w:rPr><w:color "
      "w:val=\"D34817\"/></w:rPr></w:style></w:styles>";
  const std::string footer =
      "<w:ftr " + kW +
      " xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:p><w:r><w:pict><v:rect "
      "style=\"position:absolute;width:40pt;height:600pt\" filled=\"f\" stroked=\"f\">"
      "<v:textbox><w:txbxContent><w:p><w:pPr><w:pStyle w:val=\"GrayText\"/></w:pPr>" +
      r("Company") + "</w:p></w:txbxContent></v:textbox></v:rect></w:pict></w:r></w:p></w:ftr>";
  const std::string group =
      "<w:r><w:drawing " + kDrawingNs +
      " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
      "<wp:inline><wp:extent cx=\"2857500\" cy=\"1905000\"/><a:graphic><a:graphicData "
      "uri=\"x\"><wpg:wgp><wps:wsp><wps:spPr><a:xfrm><a:ext cx=\"2857500\" cy=\"1905000\"/>"
      "</a:xfrm></wps:spPr><wps:txbx><w:txbxContent><w:p><w:pPr><w:pStyle w:val=\"GrayText\"/>"
      "</w:pPr><w:r><w:rPr><w:rStyle w:val=\"Accent\"/></w:rPr><w:t>Boxed</w:t></w:r></w:p>"
      "</w:txbxContent></wps:txbx></wps:wsp></wpg:wgp></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r>";
  const Document doc = doc_of(
      p(group) + "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>",
      {{"word/styles.xml", styles},
       {"word/footer1.xml", footer},
       {"word/_rels/document.xml.rels",
        word_package::rels({{"rId1", word_package::type("footer"), "footer1.xml"}})}});
  const auto svg_of = [](const Block& b) {
    if (!b.shape) return std::string();
    auto svg = orvel_base::base64::decode(b.shape->svg.substr(26));
    return svg ? std::move(svg).value() : std::string();
  };
  ASSERT_FALSE(doc.blocks.empty());
  const std::string boxed = svg_of(doc.blocks[0]);
  EXPECT_NE(boxed.find("font-size=\"10\" fill=\"#d34817\">Boxed"), std::string::npos) << boxed;
  std::string company;
  for (const auto& f : doc.furniture)
    for (const Block& b : f.blocks)
      if (b.kind == "shape") company = svg_of(b);
  EXPECT_NE(company.find("font-size=\"10\""), std::string::npos) << company;
  EXPECT_NE(company.find("fill=\"#7F7F7F\" xml:space=\"preserve\">Company"), std::string::npos)
      << company;
  // A note's shape, read before the body, draws with the same theme: the
  // body's box keeps its styles' looks.
  const std::string note_shape =
      "<w:footnotes " + kW + " " + kDrawingNs +
      "><w:footnote w:id=\"1\"><w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" "
      "cy=\"952500\"/><a:graphic><a:graphicData uri=\"x\"><wps:wsp><wps:spPr><a:xfrm><a:ext "
      "cx=\"952500\" cy=\"952500\"/></a:xfrm><a:prstGeom prst=\"ellipse\"/><a:solidFill>"
      "<a:srgbClr val=\"4472C4\"/></a:solidFill></wps:spPr></wps:wsp></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r></w:p></w:footnote></w:footnotes>";
  const Document noted = doc_of(p(group + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"),
                                {{"word/styles.xml", styles}, {"word/footnotes.xml", note_shape}});
  ASSERT_FALSE(noted.blocks.empty());
  ASSERT_EQ(noted.notes.size(), 1u);
  const std::string boxed_too = svg_of(noted.blocks[0]);
  EXPECT_NE(boxed_too.find("font-size=\"10\" fill=\"#d34817\">Boxed"), std::string::npos)
      << boxed_too;
}

// A SmartArt diagram is drawn as the shapes Word last drew it as, the
// drawing part its data part names; a diagram whose data names none is
// drawn from its data, as Word draws it, whatever drawing parts the main
// part names.
TEST(MainPass, SmartArtComesInAsTheShapesWordDrewItAs) {
  const std::string drawing =
      p("<w:r><w:drawing " + kDrawingNs +
        "><wp:inline><wp:extent cx=\"1905000\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"D\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "diagram\"><dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "diagram\" r:dm=\"rData\" r:lo=\"rLo\" r:qs=\"rQs\" r:cs=\"rCs\"/></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></w:r>");
  const std::string dsp = "http://schemas.microsoft.com/office/drawing/2008/diagram";
  const std::string part =
      "<dsp:drawing xmlns:dsp=\"" + dsp +
      "\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree>"
      "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/>"
      "</a:xfrm><a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom><a:solidFill>"
      "<a:srgbClr val=\"70AD47\"/></a:solidFill></dsp:spPr><dsp:style><a:fontRef idx=\"minor\">"
      "<a:srgbClr val=\"123456\"/></a:fontRef></dsp:style><dsp:txBody><a:bodyPr anchor=\"ctr\"/>"
      "<a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr sz=\"1000\"/><a:t>Start &amp; go</a:t></a:r></a:p>"
      "</dsp:txBody></dsp:sp></dsp:spTree></dsp:drawing>";
  const std::string drawing_type =
      "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
  auto data = [&](std::string_view ext) {
    return "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/"
           "diagram\"><dgm:ptLst/><dgm:extLst><a:ext xmlns:a=\"http://schemas.openxmlformats.org/"
           "drawingml/2006/main\" uri=\"x\">" +
           std::string(ext) + "</a:ext></dgm:extLst></dgm:dataModel>";
  };
  const std::string named = "<dsp:dataModelExt xmlns:dsp=\"" + dsp + "\" relId=\"rDraw2\"/>";
  const std::string points =
      "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dgm:ptLst>"
      "<dgm:pt modelId=\"0\" type=\"doc\"/><dgm:pt modelId=\"1\"><dgm:t><a:p><a:r><a:t>Plan"
      "</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst><dgm:cxnLst><dgm:cxn modelId=\"9\" "
      "srcId=\"0\" destId=\"1\" srcOrd=\"0\" destOrd=\"0\"/></dgm:cxnLst></dgm:dataModel>";
  enum class Drawn { from_drawing, from_data, not_at_all };
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rels;
    std::string data;
    Drawn drawn;
  };
  const Case cases[] = {
      {"named by the data part",
       {{"rData", word_package::type("diagramData"), "diagrams/data1.xml"},
        {"rDraw1", drawing_type, "diagrams/other.xml"},
        {"rDraw2", drawing_type, "diagrams/drawing1.xml"}},
       data(named),
       Drawn::from_drawing},
      {"a drawing part the data does not name",
       {{"rData", word_package::type("diagramData"), "diagrams/data1.xml"},
        {"rDraw1", drawing_type, "diagrams/drawing1.xml"}},
       points,
       Drawn::from_data},
      {"no drawing part",
       {{"rData", word_package::type("diagramData"), "diagrams/data1.xml"}},
       points,
       Drawn::from_data},
      {"data without a document point",
       {{"rData", word_package::type("diagramData"), "diagrams/data1.xml"},
        {"rDraw1", drawing_type, "diagrams/drawing1.xml"}},
       data(""),
       Drawn::not_at_all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc =
        doc_of(drawing, {{"word/_rels/document.xml.rels", word_package::rels(c.rels)},
                         {"word/diagrams/data1.xml", c.data},
                         {"word/diagrams/drawing1.xml", part},
                         {"word/diagrams/other.xml", "<nothing/>"}});
    const auto has_note = [&](std::string_view text) {
      return std::any_of(doc.import_notes.begin(), doc.import_notes.end(),
                         [&](const std::string& n) { return n.find(text) != std::string::npos; });
    };
    if (c.drawn == Drawn::not_at_all) {
      EXPECT_TRUE(doc.blocks.empty());
      EXPECT_TRUE(has_note("1 SmartArt diagram was left out"));
      continue;
    }
    ASSERT_EQ(outline(doc.blocks), Outline{"shape:"});
    const Block& shape = doc.blocks[0];
    ASSERT_TRUE(shape.shape);
    EXPECT_EQ(shape.width_px, 200);
    EXPECT_EQ(shape.height_px, 100);
    const auto svg = orvel_base::base64::decode(shape.shape->svg.substr(26));
    ASSERT_TRUE(svg);
    EXPECT_NE(shape.shape->xml.find("wpg:wgp"), std::string::npos);
    EXPECT_EQ(shape.shape->xml.find("dgm:relIds"), std::string::npos);
    EXPECT_FALSE(has_note("left out"));
    if (c.drawn == Drawn::from_data) {
      // One box of the default layout, its point's text in it; nothing of
      // the drawing part.
      EXPECT_NE(svg.value().find(">Plan</tspan>"), std::string::npos) << svg.value();
      EXPECT_EQ(svg.value().find("Start"), std::string::npos);
      EXPECT_TRUE(has_note(
          "1 SmartArt diagram came in as boxes of its text, and will go to Word as those boxes "
          "when saved"));
      continue;
    }
    // The ellipse in its fill, and its text in the colour of the font
    // reference, centred.
    EXPECT_NE(svg.value().find("#70ad47"), std::string::npos);
    EXPECT_NE(svg.value().find("Start &amp; go"), std::string::npos);
    EXPECT_NE(svg.value().find("#123456"), std::string::npos);
    EXPECT_NE(svg.value().find("text-anchor=\"middle\""), std::string::npos);
    // Kept as a group drawing Word reads, not as a diagram without its parts.
    EXPECT_TRUE(has_note(
        "1 SmartArt diagram came in as the shapes Word last drew it as, and will go to Word as "
        "those shapes when saved"));
  }
}

TEST(MainPass, TextBoxesSetTheParagraphAroundThemAsideAndGiveItBack) {
  auto box = [](const std::string& paragraphs) {
    return "<w:pict><v:textbox><w:txbxContent>" + paragraphs +
           "</w:txbxContent></v:textbox></w:pict>";
  };
  // The bold run goes on after the box, in the same paragraph; a box inside
  // a box gives its paragraphs to the outer one.
  const Document doc = doc_of(
      p(r("before") + "<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t>" +
        box(p(r("one") + "<w:r>" + box(p(r("inner"))) + "</w:r>" + r(" two")) + p(r("three"))) +
        "<w:t> after</w:t></w:r>") +
      p(r("next")));
  ASSERT_EQ(outline(doc.blocks), (Outline{"p:beforebold after", "textbox:", "p:next"}));
  const auto& runs = doc.blocks[0].runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_FALSE(runs[0].b);
  EXPECT_TRUE(runs[1].b);
  Outline boxed = outline(doc.blocks[1].blocks);
  std::sort(boxed.begin(), boxed.end());
  EXPECT_EQ(boxed, (Outline{"p:inner", "p:one two", "p:three"}));

  // A table in a box gives the box its cells' paragraphs; it made an empty
  // table of the body as well, which the writer wrote as a bordered box in
  // the text.
  const Document tabled = doc_of(
      p(r("before") + "<w:r>" +
        box(table(row(cell("cell") + "<w:tc>" + table(row(cell("nested"))) + "<w:p/></w:tc>"),
                  "<w:gridCol/>") +
            p(r("below"))) +
        "</w:r>") +
      p(r("next")));
  EXPECT_EQ(outline(tabled.blocks), (Outline{"p:before", "textbox:", "p:next"}));
  boxed = outline(tabled.blocks[1].blocks);
  std::sort(boxed.begin(), boxed.end());
  EXPECT_EQ(boxed, (Outline{"p:below", "p:cell", "p:nested"}));
}

TEST(MainPass, PicturesEncodedOncePerPart) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::vector<craft::Entry> parts = {
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", word_package::type("image"), "media/a.png"}})},
      {"word/media/a.png", png}};
  auto picture = [](bool anchored) {
    const std::string frame = anchored ? "wp:anchor" : "wp:inline";
    return "<w:r><w:drawing><" + frame +
           "><wp:extent cx=\"952500\" cy=\"476250\"/><wp:docPr id=\"1\" descr=\"A dog\"/>"
           "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/>"
           "</pic:blipFill></pic:pic></a:graphicData></a:graphic></" +
           frame + "></w:drawing></w:r>";
  };
  const Document doc =
      doc_of(p(picture(false)) + p(r("see ") + picture(false) + r(" here")), parts);
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(doc.blocks[0].kind, "image");
  EXPECT_EQ(doc.blocks[0].mime, "image/png");
  EXPECT_FLOAT_EQ(doc.blocks[0].width_px, 100);
  EXPECT_FLOAT_EQ(doc.blocks[0].height_px, 50);
  EXPECT_EQ(doc.blocks[0].alt, "A dog");
  ASSERT_EQ(doc.blocks[1].runs.size(), 3u);
  ASSERT_TRUE(doc.blocks[1].runs[1].picture);
  EXPECT_EQ(doc.blocks[1].runs[1].picture->data, doc.blocks[0].data);
  EXPECT_EQ(text_of(doc.blocks[1].runs), "see  here");

  // A picture alone in its line takes the room of its paragraph.
  const Document roomy =
      doc_of(p(picture(false),
               "<w:spacing w:before=\"60\" w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/>"),
             parts);
  ASSERT_EQ(roomy.blocks.size(), 1u);
  EXPECT_EQ(roomy.blocks[0].kind, "image");
  EXPECT_EQ(roomy.blocks[0].space_before_pt, 3.0F);
  EXPECT_EQ(roomy.blocks[0].space_after_pt, 10.0F);

  // Pictures side by side in a line of their own stay in it, one beside
  // the other, not one under the other.
  const Document row = doc_of(p(picture(false) + picture(false)), parts);
  ASSERT_EQ(row.blocks.size(), 1u);
  EXPECT_EQ(row.blocks[0].kind, "p");
  ASSERT_EQ(row.blocks[0].runs.size(), 2u);
  for (const auto& run : row.blocks[0].runs) {
    ASSERT_TRUE(run.picture);
    EXPECT_EQ(run.picture->data, doc.blocks[0].data);
    EXPECT_FLOAT_EQ(run.picture->width_px, 100);
  }
  // A picture in the line beside a floating one is a picture block, and so
  // is the floating one.
  const Document side = doc_of(p(picture(false) + picture(true)), parts);
  ASSERT_EQ(side.blocks.size(), 2u);
  EXPECT_EQ(side.blocks[0].kind, "image");
  EXPECT_EQ(side.blocks[1].kind, "image");
}

// A picture's size and text: a metafile drawn at no size takes its header's
// size, and a blank description is no text.
TEST(MainPass, PicturesTakeTheirSizeAndTextAsWordMeantThem) {
  // An EMF header whose frame is 25.4 by 12.7 mm (96 by 48 pixels).
  std::string emf(44, '\0');
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) emf[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(0, 1);
  put(32, 2540);
  put(36, 1270);
  put(40, 0x464D4520);
  const std::vector<craft::Entry> parts = {
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", word_package::type("image"), "media/a.emf"}})},
      {"word/media/a.emf", emf}};
  auto picture = [](std::string_view cx, std::string_view cy, std::string_view doc_pr) {
    return p("<w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::string(cx) + "\" cy=\"" +
             std::string(cy) + "\"/><wp:docPr id=\"1\" " + std::string(doc_pr) +
             "/><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId1\"/>"
             "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
             "</w:r>");
  };
  struct Case {
    std::string cx, cy, doc_pr;
    float width, height;
    std::string alt;
  };
  const Case cases[] = {
      {"0", "0", "descr=\"A dog\"", 96, 48, "A dog"},
      {"0", "95250", "descr=\" \" title=\"Title\"", 0, 10, ""},
      {"952500", "476250", "title=\"Title\"", 100, 50, "Title"},
      {"952500", "476250", "title=\"  \"", 100, 50, ""},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(picture(c.cx, c.cy, c.doc_pr), parts);
    ASSERT_EQ(doc.blocks.size(), 1u) << c.doc_pr;
    EXPECT_EQ(doc.blocks[0].mime, "image/x-emf");
    EXPECT_FLOAT_EQ(doc.blocks[0].width_px, c.width) << c.cx;
    EXPECT_FLOAT_EQ(doc.blocks[0].height_px, c.height) << c.cy;
    EXPECT_EQ(doc.blocks[0].alt, c.alt) << c.doc_pr;
  }
}

// Word's horizontal rule (a VML rectangle marked o:hr) is a rule in the
// body; a table has none, and neither leaves out a shape.
TEST(MainPass, WordsHorizontalRuleIsARule) {
  const std::string rule =
      "<w:r><w:pict><v:rect style=\"width:0;height:1.5pt\" o:hralign=\"center\" o:hrstd=\"t\" "
      "o:hr=\"t\" fillcolor=\"#a0a0a0\" stroked=\"f\"/></w:pict></w:r>";
  Document doc = doc_of(p(r("above")) + p(rule) + p(r("below")));
  EXPECT_EQ(outline(doc.blocks), (Outline{"p:above", "rule:", "p:below"}));
  EXPECT_TRUE(doc.import_notes.empty());
  doc = doc_of("<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc>" + p(r("cell") + rule) +
               "</w:tc></w:tr></w:tbl>");
  EXPECT_EQ(outline(doc.blocks), Outline{"table:"});
  EXPECT_TRUE(doc.import_notes.empty());
}

// A picture the file cannot show is said for what it is, never as a shape
// left out for "another reason": one whose target names a file outside the
// package (a scheme, a network path, a relative path climbing out of it)
// and one whose part the package lacks.
TEST(MainPass, PicturesThatPointOutsideTheFileAreSaidAsSuch) {
  auto picture = [](std::string_view blip) {
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/>"
           "<wp:docPr id=\"1\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>" +
           std::string(blip) +
           "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
           "</w:drawing></w:r>";
  };
  const std::string outside =
      "2 pictures were left out: they point at a file outside the document, "
      "which the document cannot carry";
  const std::string absent = "2 pictures were left out: the file does not hold them";
  const struct {
    std::string target, note;
  } cases[] = {
      {"file:///C:/photos/dog.png", outside},
      {"\\\\server\\share\\dog.png", outside},
      {"../../photos/dog.png", outside},
      {"media/../../../dog.png", outside},
      {"media/dog.png", absent},
      {"../word/media/" + std::string(60000, 'b') + ".png", absent},
  };
  for (const auto& c : cases) {
    const std::vector<craft::Entry> parts = {
        {"word/_rels/document.xml.rels",
         word_package::rels({{"rId1", word_package::type("image"), c.target}})}};
    const Document doc = doc_of(
        p(r("a") + picture("<a:blip r:embed=\"rId1\"/>") + picture("<a:blip r:link=\"rId1\"/>")),
        parts);
    EXPECT_EQ(doc.import_notes, std::vector<std::string>{c.note}) << c.target.substr(0, 40);
  }
}

// A font name longer than 100 bytes is passed over, as no font has such a
// name, and the opening says how many were: in the defaults, a style, a
// run and a paragraph mark alike, once for the whole file.
TEST(MainPass, OverlongFontNamesAreSaidOnce) {
  const std::string huge(1 << 20, 'F');
  const std::string styles =
      "<w:styles " + kW + "><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"" + huge +
      "\" w:hAnsi=\"Arial\"/></w:rPr></w:rPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Custom\"><w:name w:val=\"Custom\"/>"
      "<w:rPr><w:rFonts w:ascii=\"" +
      std::string(101, 'G') + "\" w:cs=\"" + std::string(150, 'H') +
      "\"/></w:rPr></w:style></w:styles>";
  const std::string run = "<w:r><w:rPr><w:rFonts w:eastAsia=\"" + std::string(500, 'R') +
                          "\"/></w:rPr><w:t>b</w:t></w:r>";
  const std::string mark = "<w:rPr><w:rFonts w:ascii=\"" + std::string(200, 'M') + "\"/></w:rPr>";
  Document doc = doc_of(p(r("a"), "<w:pStyle w:val=\"Custom\"/>" + mark) + p(run),
                        {{"word/styles.xml", styles}});
  EXPECT_EQ(doc.body_font, "Arial");
  EXPECT_EQ(doc.import_notes,
            std::vector<std::string>{"5 font names were left out: they are longer than 100 "
                                     "characters, which no font's name is"});
  // One of exactly 100 bytes is a name, and says nothing.
  doc = doc_of(p("<w:r><w:rPr><w:rFonts w:ascii=\"" + std::string(100, 'A') +
                 "\"/></w:rPr><w:t>b</w:t></w:r>"));
  EXPECT_TRUE(doc.import_notes.empty()) << ::testing::PrintToString(doc.import_notes);
  doc = doc_of(p(run));
  EXPECT_EQ(doc.import_notes,
            std::vector<std::string>{"1 font name was left out: it is longer than 100 "
                                     "characters, which no font's name is"});

  // Those of footnotes, endnotes, headers and footers count with the body's;
  // a header shared by two sections is counted once.
  const auto note_part = [&](std::string_view kind) {
    const std::string tag = "w:" + std::string(kind);
    return "<" + tag + "s " + kW + "><" + tag + " w:id=\"1\"><w:p>" + run + "</w:p></" + tag +
           "></" + tag + "s>";
  };
  const auto margin_part = [&](std::string_view tag) {
    return "<w:" + std::string(tag) + " " + kW + "><w:p>" + run + "</w:p></w:" + std::string(tag) +
           ">";
  };
  const std::string refs =
      "<w:headerReference w:type=\"default\" r:id=\"rIdH\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rIdF\"/>";
  doc = doc_of(p(r("a") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>" +
                     "<w:r><w:endnoteReference w:id=\"1\"/></w:r>",
                 sect(refs)) +
                   p(r("b")) + sect(refs),
               {{"word/footnotes.xml", note_part("footnote")},
                {"word/endnotes.xml", note_part("endnote")},
                {"word/header1.xml", margin_part("hdr")},
                {"word/footer1.xml", margin_part("ftr")},
                {"word/_rels/document.xml.rels",
                 word_package::rels({{"rIdH", word_package::type("header"), "header1.xml"},
                                     {"rIdF", word_package::type("footer"), "footer1.xml"}})}});
  ASSERT_EQ(doc.notes.size(), 2u);
  EXPECT_EQ(doc.import_notes,
            std::vector<std::string>{"4 font names were left out: they are longer than 100 "
                                     "characters, which no font's name is"});
}

// Word keeps an SVG picture in its blip's extension, behind a PNG for older
// readers: the picture is the SVG (the PNG alone was read, so the SVG was
// gone on saving), and the PNG where the SVG is not in the file.
TEST(MainPass, SvgPicturesAreReadAsTheirSvg) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"/>";
  const std::vector<craft::Entry> parts = {
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", word_package::type("image"), "media/image1.png"},
                           {"rId2", word_package::type("image"), "media/image2.svg"},
                           {"rId3", word_package::type("image"), "media/gone.svg"}})},
      {"word/media/image1.png", png},
      {"word/media/image2.svg", svg}};
  auto picture = [](std::string_view svg_id) {
    std::string blip = "<a:blip r:embed=\"rId1\">";
    if (!svg_id.empty())
      blip +=
          "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip "
          "xmlns:asvg=\"http://schemas.microsoft.com/office/drawing/2016/SVG/main\" "
          "r:embed=\"" +
          std::string(svg_id) + "\"/></a:ext></a:extLst>";
    blip += "</a:blip>";
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"476250\"/>"
           "<wp:docPr id=\"1\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>" +
           blip +
           "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  };
  struct Case {
    const char* what;
    const char* svg_id;
    const char* mime;
    const std::string& bytes;
  };
  const Case cases[] = {{"an SVG behind the PNG", "rId2", "image/svg+xml", svg},
                        {"an SVG the file does not hold", "rId3", "image/png", png},
                        {"a blip with no SVG", "", "image/png", png}};
  for (const Case& c : cases) {
    const Document doc = doc_of(p(picture(c.svg_id)), parts);
    ASSERT_EQ(outline(doc.blocks), Outline{"image:"}) << c.what;
    EXPECT_EQ(doc.blocks[0].mime, c.mime) << c.what;
    const auto bytes = orvel_base::base64::decode(doc.blocks[0].data);
    ASSERT_TRUE(bytes) << c.what;
    EXPECT_EQ(bytes.value(), c.bytes) << c.what;
    EXPECT_FLOAT_EQ(doc.blocks[0].width_px, 100) << c.what;
  }
}

// A picture anchored in its paragraph keeps the anchor's wrap and place, in
// front of or behind the text or with the text round it, and comes before the
// paragraph it is anchored in; a picture in line has no wrap.
TEST(MainPass, AnchoredPicturesKeepTheirWrap) {
  const std::vector<craft::Entry> parts = {
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", word_package::type("image"), "media/a.png"}})},
      {"word/media/a.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels"}};
  auto picture = [](std::string_view frame, std::string_view attrs, std::string_view wrap) {
    return "<w:r><w:drawing><" + std::string(frame) + " distL=\"114300\" " + std::string(attrs) +
           "><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\">"
           "<wp:posOffset>95250</wp:posOffset></wp:positionH><wp:positionV "
           "relativeFrom=\"paragraph\"><wp:posOffset>160020</wp:posOffset></wp:positionV>"
           "<wp:extent cx=\"952500\" cy=\"476250\"/>" +
           std::string(wrap) +
           "<wp:docPr id=\"1\"/><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
           "<a:blip r:embed=\"rId1\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></" +
           std::string(frame) + "></w:drawing></w:r>";
  };
  struct Case {
    std::string attrs, wrap, mode, side;
  };
  const Case cases[] = {
      {"behindDoc=\"0\"", "<wp:wrapNone/>", "front", ""},
      {"behindDoc=\"1\"", "<wp:wrapNone/>", "behind", ""},
      {"behindDoc=\"0\"", "<wp:wrapSquare wrapText=\"bothSides\"/>", "square", "both"},
  };
  for (const Case& c : cases) {
    const Document doc = doc_of(p(picture("wp:anchor", c.attrs, c.wrap) + r("4 add size")), parts);
    ASSERT_EQ(outline(doc.blocks), (Outline{"image:", "p:4 add size"})) << c.wrap;
    const auto& wrap = doc.blocks[0].wrap;
    ASSERT_TRUE(wrap) << c.wrap;
    EXPECT_EQ(wrap->mode, c.mode);
    EXPECT_EQ(wrap->side, c.side);
    EXPECT_EQ(wrap->h.from, "column");
    EXPECT_DOUBLE_EQ(wrap->h.offset, 10);
    EXPECT_EQ(wrap->v.from, "paragraph");
    EXPECT_NEAR(wrap->v.offset, 16.8, 1e-9);
    EXPECT_DOUBLE_EQ(wrap->dist[2], 12);
    // Alone in its paragraph, a floating picture leaves the paragraph its
    // empty line, as Word lays it out.
    EXPECT_EQ(
        outline(doc_of(p(picture("wp:anchor", c.attrs, c.wrap)) + p(r("next")), parts).blocks),
        (Outline{"image:", "p:", "p:next"}))
        << c.wrap;
  }
  // One in the line takes the line itself.
  const Document in_line = doc_of(p(picture("wp:inline", "", "")), parts);
  ASSERT_EQ(in_line.blocks.size(), 1u);
  EXPECT_EQ(in_line.blocks[0].kind, "image");
  EXPECT_FALSE(in_line.blocks[0].wrap);
}

TEST(MainPass, ReportNotesAgreeWithTheirCounts) {
  struct Case {
    std::string body;
    std::string note;
  };
  const std::string object = "<w:r><w:object/></w:r>";
  const std::string ruby = "<w:r><w:ruby><w:rt>" + r("g") + "</w:rt><w:rubyBase>" + r("b") +
                           "</w:rubyBase></w:ruby></w:r>";
  const std::string dde =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>DDE x y</w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
      r("shown") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  const Case cases[] = {
      {p(r("a") + object),
       "1 embedded object came in as a picture of it, not as something to edit"},
      {p(r("a") + object + object),
       "2 embedded objects came in as a picture of each, not as something to edit"},
      {p(ruby),
       "1 ruby annotation (phonetic guides over text) came in as the guide's text and the text it "
       "stands over, one after the other"},
      {p(dde),
       "1 field that would run a program or fetch another file was left as the text it showed"},
      {p(dde) + p(dde),
       "2 fields that would run a program or fetch another file were left as the text they showed"},
      {"<w:sdt><w:sdtContent>" + p(r("c")) + "</w:sdtContent></w:sdt>",
       "1 content control came in as the content it held: RuvivUdod has no form controls"},
  };
  for (const auto& c : cases) {
    const Document doc = doc_of(c.body);
    EXPECT_NE(std::find(doc.import_notes.begin(), doc.import_notes.end(), c.note),
              doc.import_notes.end())
        << c.note;
  }
  // A document-part gallery is no content control.
  EXPECT_TRUE(doc_of("<w:sdt><w:sdtPr><w:docPartObj/></w:sdtPr><w:sdtContent>" + p(r("c")) +
                     "</w:sdtContent></w:sdt>")
                  .import_notes.empty());
}

// A heading on a bullet level is a list item in the body; in a text box it
// cannot be one, and the report says its bullet was lost.
TEST(MainPass, AHeadingsBulletLostInATextBoxIsReported) {
  const std::string bulleted =
      p(r("Point"), "<w:pStyle w:val=\"Heading2\"/><w:numPr><w:numId w:val=\"6\"/></w:numPr>");
  const std::string note =
      "1 heading had a bullet in Word and came in without it: a heading in a table cell or a "
      "text box cannot be a list item";
  const Document boxed = doc_of(p(r("before") + "<w:r><w:pict><v:textbox><w:txbxContent>" +
                                  bulleted + "</w:txbxContent></v:textbox></w:pict></w:r>"),
                                {{"word/numbering.xml", kNumbering}});
  ASSERT_EQ(outline(boxed.blocks), (Outline{"p:before", "textbox:"}));
  EXPECT_EQ(outline(boxed.blocks[1].blocks), Outline{"p:Point"});
  EXPECT_EQ(boxed.import_notes, std::vector<std::string>{note});
  const Document body = doc_of(bulleted, {{"word/numbering.xml", kNumbering}});
  ASSERT_EQ(body.blocks.size(), 1u);
  EXPECT_EQ(body.blocks[0].kind, "list");
  EXPECT_TRUE(body.import_notes.empty());
}

TEST(MainPass, RefusalsEndTheImportWithOneSentence) {
  // No main part at all.
  auto none = orvel_docx::docx_import::read_bytes_package(
      craft::build({{"[Content_Types].xml", word_package::content_types()}}).bytes, "n.docx");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "no word/document.xml: this is not a Word document");
  // A main part the XML reader cannot read.
  auto broken = import("<w:p><w:r></w:p>");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().rfind("t.docx is not readable: ", 0), 0u) << broken.error();
  // Nesting past the XML reader's limit.
  std::string deep;
  for (int i = 0; i < 1100; ++i) deep += "<w:sdt><w:sdtContent>";
  for (int i = 0; i < 1100; ++i) deep += "</w:sdtContent></w:sdt>";
  auto nested = import(deep);
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().rfind("t.docx is not readable: elements nest deeper than the limit", 0),
            0u)
      << nested.error();
  // Not a ZIP archive.
  auto text = orvel_docx::docx_import::read_bytes_package("plain text", "x.docx");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "not a .docx: the file is too short");
  // A main part named by the package relationships, directly under word/.
  const std::string package_rels =
      word_package::rels({{"rId1", word_package::type("officeDocument"), "/word/document2.xml"}});
  auto other = orvel_docx::docx_import::read_bytes_package(
      craft::build({{"[Content_Types].xml", word_package::content_types()},
                    {"_rels/.rels", package_rels},
                    {"word/document2.xml", word_package::document(p(r("found")))}})
          .bytes,
      "o.docx");
  ASSERT_TRUE(other) << other.error();
  EXPECT_EQ(outline(other->blocks), Outline{"p:found"});
  // One outside word/ is not taken.
  const std::string outside =
      word_package::rels({{"rId1", word_package::type("officeDocument"), "/doc/main.xml"}});
  auto refused = orvel_docx::docx_import::read_bytes_package(
      craft::build({{"_rels/.rels", outside}, {"doc/main.xml", word_package::document(p(r("x")))}})
          .bytes,
      "o.docx");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no word/document.xml: this is not a Word document");
}

TEST(MainPass, TheDocumentReadsBackFromItsJson) {
  const Document doc = doc_of(p(r("Title"), "<w:pStyle w:val=\"Title\"/>") + numbered("a", 5) +
                                  table(row(cell("c"))) + p(r("end")),
                              {{"word/numbering.xml", kNumbering}});
  const std::string json = orvel_docx::docx_model::write(doc);
  auto back = orvel_docx::docx_model::read_text<Document>(json);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(orvel_docx::docx_model::write(*back), json);
}

TEST(Selections, PickWhatTheMainPassAsksFor) {
  using namespace orvel_docx::docx_import;
  EXPECT_EQ(kept_entries("a=1;;b=2;"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(kept_entries("").empty());
  EXPECT_EQ(toc_marks({"Intro", "_Toc1", "_Toc2", "_Toc 3", "_Toc3", "_Toc4", "_Toc5"}),
            (std::vector<std::string>{"_Toc1", "_Toc2", "_Toc3", "_Toc4"}));
  EXPECT_TRUE(toc_marks({"_Toc" + std::string(37, 'a'), "_Toc\xC3\xA9"}).empty());
  EXPECT_EQ(toc_marks({"_Toc"}), std::vector<std::string>{"_Toc"});
  std::vector<Block> blocks(3);
  for (auto& b : blocks) b.kind = "table";
  blocks[0].table_style = blocks[2].table_style = "Grid";
  EXPECT_EQ(table_style_ids(blocks), (std::vector<std::string>{"Grid", "Grid"}));
  std::vector<orvel_docx::docx_model::Change> changes(3);
  changes[0] = {"wt1", "del", "", ""};
  changes[1] = {"wt2", "ins", "", ""};
  changes[2] = {"wt3", "Del", "", ""};
  EXPECT_EQ(deletion_ids(changes), std::vector<std::string_view>{"wt1"});
  std::vector<Block> seq(8);
  seq[5].kind = "p";
  seq[6].kind = seq[7].kind = "image";
  EXPECT_EQ(image_positions(seq, 5), (std::vector<std::size_t>{6, 7}));
  std::vector<Block> marked(1);
  marked[0].runs.resize(2);
  marked[0].runs[0].mark = marked[0].runs[1].mark = "target";
  std::set<std::string> names;
  mark_names(marked, names);
  EXPECT_EQ(names, std::set<std::string>{"target"});
}

}  // namespace
