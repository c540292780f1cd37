// A Word file's sections through reading and writing: every section comes
// back, continuous ones that repeat the section before and an empty one
// closing the body included, and so does each of its header and footer
// references, to parts that show nothing and to parts switched off.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "craft.hpp"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::package_of;

using docx_model::Document;

const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string part(const char* kind, const std::string& body) {
  return std::string("<w:") + kind + " xmlns:w=\"" + kW + "\">" + body + "</w:" + kind + ">";
}

std::string text(const std::string& words) {
  return "<w:p><w:r><w:t>" + words + "</w:t></w:r></w:p>";
}

// Each section's references, "h:TYPE f:TYPE" sorted, in the body's order.
std::vector<std::string> references(const std::string& document) {
  static const std::regex sect("<w:sectPr>.*?</w:sectPr>");
  static const std::regex ref("<w:(header|footer)Reference w:type=\"(\\w+)\"");
  std::vector<std::string> out;
  for (auto s = std::sregex_iterator(document.begin(), document.end(), sect);
       s != std::sregex_iterator(); ++s) {
    std::vector<std::string> refs;
    const std::string one = s->str();
    for (auto r = std::sregex_iterator(one.begin(), one.end(), ref); r != std::sregex_iterator();
         ++r)
      refs.push_back(std::string(1, (*r)[1].str()[0]) + ":" + (*r)[2].str());
    std::sort(refs.begin(), refs.end());
    std::string joined;
    for (const auto& r : refs) joined += (joined.empty() ? "" : " ") + r;
    out.push_back(joined);
  }
  return out;
}

Document read_package(const std::string& bytes) {
  return written::read_package(bytes, "sections.docx");
}

TEST(WordSections, EverySectionAndEveryReferenceComesBack) {
  const std::string page =
      R"(<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>)";
  const std::string continuous = R"(<w:type w:val="continuous"/>)";
  // A first section with a header, a footer and an empty even-page header
  // (odd and even pages are off); two columns going on on the same page; a
  // section going on after them, the same as the first; and, closing the
  // body, an empty continuous section with a header of its own.
  const std::string body =
      text("one") + text("more of one") +
      R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="even" r:id="rHE"/><w:headerReference w:type="default" r:id="rH"/><w:footerReference w:type="default" r:id="rF"/>)" +
      page + "</w:sectPr></w:pPr><w:r><w:t>end of one</w:t></w:r></w:p>" + text("in columns") +
      "<w:p><w:pPr><w:sectPr>" + continuous + page +
      R"(<w:cols w:num="2" w:space="720"/></w:sectPr></w:pPr><w:r><w:t>columns end</w:t></w:r></w:p>)" +
      "<w:p><w:pPr><w:sectPr>" + continuous + page +
      "</w:sectPr></w:pPr><w:r><w:t>after the columns</w:t></w:r></w:p>" +
      R"(<w:sectPr><w:headerReference w:type="default" r:id="rH2"/>)" + continuous + page +
      "</w:sectPr>";
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rH\" Type=\"" +
      kRel +
      "header\" Target=\"header1.xml\"/>"
      "<Relationship Id=\"rHE\" Type=\"" +
      kRel +
      "header\" Target=\"header2.xml\"/>"
      "<Relationship Id=\"rH2\" Type=\"" +
      kRel +
      "header\" Target=\"header3.xml\"/>"
      "<Relationship Id=\"rF\" Type=\"" +
      kRel + "footer\" Target=\"footer1.xml\"/></Relationships>";
  const std::string hdr =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
  const std::string ftr =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "<Override PartName=\"/word/header1.xml\" ContentType=\"" +
      hdr +
      "\"/>"
      "<Override PartName=\"/word/header2.xml\" ContentType=\"" +
      hdr +
      "\"/>"
      "<Override PartName=\"/word/header3.xml\" ContentType=\"" +
      hdr +
      "\"/>"
      "<Override PartName=\"/word/footer1.xml\" ContentType=\"" +
      ftr + "\"/></Types>";
  const std::string document = "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" +
                               kRel.substr(0, kRel.size() - 1) + "\"><w:body>" + body +
                               "</w:body></w:document>";
  std::vector<craft::Entry> entries;
  entries.emplace_back("[Content_Types].xml", types);
  entries.emplace_back(
      "_rels/.rels",
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" +
          kRel +
          "officeDocument\" Target=\"word/document.xml\"/>"
          "</Relationships>");
  entries.emplace_back("word/_rels/document.xml.rels", rels);
  entries.emplace_back("word/document.xml", document);
  entries.emplace_back("word/header1.xml", part("hdr", text("the head")));
  entries.emplace_back("word/header2.xml", part("hdr", "<w:p/>"));
  entries.emplace_back("word/header3.xml", part("hdr", text("the last head")));
  entries.emplace_back("word/footer1.xml", part("ftr", text("the foot")));

  const std::vector<std::string> wanted = {"f:default h:default h:even", "", "", "h:default"};
  ASSERT_EQ(references(document), wanted);
  const std::string first = package_of(read_package(craft::build(entries).bytes));
  auto parts = written::entries(first);
  const std::string& written = parts["word/document.xml"];
  EXPECT_EQ(references(written), wanted) << written;
  // The last section's header is its own, and shows what it showed.
  bool last_head = false;
  for (const auto& [name, bytes] : parts)
    last_head = last_head || (name.starts_with("word/header") &&
                              bytes.find("the last head") != std::string::npos);
  EXPECT_TRUE(last_head);
  EXPECT_EQ(parts["word/settings.xml"].find("evenAndOddHeaders"), std::string::npos);
  // Saved again, the same bytes.
  EXPECT_EQ(written::entries(package_of(read_package(first)))["word/document.xml"], written);
}

}  // namespace
// A blank first-page header or footer of a document whose first page has
// its own is not named where no section before names one (Word shows it
// blank all the same), and the file reads back as it was; it stays named
// where the document's ordinary header is a blank part it named, and where
// a section has a first-page header of its own.
TEST(WordSections, ABlankFirstPageRoleIsNamedOnlyWhereItMatters) {
  const std::string head = R"({"role":"header","blocks":[{"kind":"p","runs":[{"text":"head"}]}]})";
  const std::string blanks =
      R"({"role":"headerFirst","blocks":[]},{"role":"footerFirst","blocks":[]})";
  const std::string body = R"("blocks":[{"kind":"p","style":"Body","runs":[{"text":"body"}]})";
  struct Case {
    const char* what;
    std::string model;
    std::vector<std::string> refs;
  };
  const std::vector<Case> cases = {
      {"blank first-page roles of the only section",
       R"({"differentFirstPage":true,"furniture":[)" + head + "," + blanks + "]," + body + "]}",
       {"h:default"}},
      {"an ordinary header named blank",
       R"({"differentFirstPage":true,"furniture":[{"role":"header","blocks":[]},)" + blanks + "]," +
           body + "]}",
       {"f:first h:default h:first"}},
      {"a section with a first-page header of its own",
       R"({"differentFirstPage":true,"furniture":[)" + head + "," + blanks +
           R"(],"sections":[{"id":"ws1","break":"nextPage","differentFirstPage":true,)"
           R"("furniture":[{"role":"headerFirst","blocks":[{"kind":"p","runs":[{"text":"own"}]}]}]}],)" +
           body +
           R"(,{"kind":"pagebreak","section":"ws1"},{"kind":"p","style":"Body","runs":[{"text":"two"}]}]})",
       {"h:default h:first", "h:first"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = package_of(written::doc(c.model));
    const std::string written = written::entries(first)["word/document.xml"];
    EXPECT_EQ(references(written), c.refs) << written;
    EXPECT_EQ(written::entries(package_of(read_package(first)))["word/document.xml"], written);
  }
}

// A header's table goes into Word as a table and comes back with its cells'
// text, fills, borders and alignment, the part still ending in a paragraph.
TEST(WordSections, AHeaderTableComesBackAsATable) {
  const Document doc = written::doc(
      R"({"furniture":[{"role":"header","blocks":[{"kind":"table","tableWidth":"pct:5000",)"
      R"("colWidths":[6713,2877],"cellMargins":[72,115,72,115],"borderColor":"none","rows":[[)"
      R"({"runs":[{"text":"Title","b":true}],"align":"right","valign":"bottom","colspan":1,"rowspan":1,)"
      R"("borders":["","","single:4:auto",""]},)"
      R"({"runs":[{"text":"August 20, 2008","color":"FFFFFF"}],"shade":"943634","colspan":1,"rowspan":1}]]}]}],)"
      R"("blocks":[{"kind":"p","runs":[{"text":"Body"}]}]})");
  const std::string bytes = package_of(doc);
  const std::string header = written::entries(bytes)["word/header1.xml"];
  EXPECT_TRUE(
      header.ends_with("</w:tbl><w:p><w:pPr><w:spacing w:after=\"0\"/></w:pPr></w:p></w:hdr>"))
      << header;
  const Document back = read_package(bytes);
  ASSERT_FALSE(back.furniture.empty());
  const auto& blocks = back.furniture[0].blocks;
  ASSERT_EQ(blocks.size(), 1u);
  const docx_model::Block& t = blocks[0];
  ASSERT_EQ(t.kind, "table");
  ASSERT_EQ(t.rows.size(), 1u);
  ASSERT_EQ(t.rows[0].size(), 2u);
  EXPECT_EQ(t.col_widths, (std::vector<std::uint32_t>{6713, 2877}));
  EXPECT_EQ(t.table_width, "pct:5000");
  EXPECT_EQ(t.border_color, "none") << "the table's own borders are none, its style's grid aside";
  const auto& title = t.rows[0][0];
  ASSERT_EQ(title.runs.size(), 1u);
  EXPECT_EQ(title.runs[0].text, "Title");
  EXPECT_TRUE(title.runs[0].b);
  EXPECT_EQ(title.align, "right");
  EXPECT_EQ(title.valign, "bottom");
  ASSERT_EQ(title.borders.size(), 4u);
  EXPECT_EQ(title.borders[2], "single:4:auto");
  EXPECT_EQ(t.rows[0][1].shade, "943634");
  EXPECT_EQ(t.rows[0][1].runs.at(0).color, "FFFFFF");
}

}  // namespace orvel_docx::docx_export
