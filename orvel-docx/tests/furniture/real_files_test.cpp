// Headers and footers of real Word files from the shared corpus: the
// sections are gathered from word/document.xml by a small walk of the
// test's own (the reader's main pass does this in the program), then the
// furniture is assembled as an import does.
#include <gtest/gtest.h>

#include <algorithm>

#include "corpus.h"
#include "docx_furniture/sections.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_styles/props.h"
#include "orvel_xml/reader.h"

namespace {

namespace import = orvel_docx::docx_import;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Furniture;

// Each section's end is an index into blocks, one past its last block, so the two vectors belong
// together: taking a block out of one would shift every later section's end.
struct Body {
  std::vector<import::SectionRefs> sections;
  std::vector<Block> blocks;
};

// Top-level paragraphs and tables are the blocks (with their w:t text), and
// a page break in a paragraph a block of its own; a w:sectPr in a
// paragraph's properties ends a section after it, the one in w:body ends
// the last.
Body body_of(std::string_view document) {
  orvel_xml::Options options;
  // With namespaces off the names arrive as written, prefix and all, which is why the walk
  // compares with "w:p" and "r:id". A document that bound another prefix to the same namespace
  // would give no blocks and no sections.
  options.namespaces = false;
  orvel_xml::Reader reader(document, options);
  Body body;
  import::SectionRefs section;
  bool in_sect = false;
  bool in_text = false;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Broken XML ends the walk as quietly as the end of the text does: what was gathered up to
    // there is returned.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.is_element()) {
      // The depth test passes over paragraphs inside table cells and text boxes. Their text still
      // arrives below and joins the block opened last, so a table becomes one block holding the
      // words of all its cells. Its kind is "p" as well.
      if (e.depth == 2 && (e.name == "w:p" || e.name == "w:tbl")) {
        Block block;
        block.kind = "p";
        body.blocks.push_back(std::move(block));
      }
      // The break is pushed while its paragraph is still open, so text after it lands in the
      // break's block: "A", break, "B" gives a "p" with A and a "pagebreak" with B.
      if (e.name == "w:br" && import::attr(e, "w:type").value_or("") == "page") {
        Block block;
        block.kind = "pagebreak";
        body.blocks.push_back(std::move(block));
      }
      // The flag goes up for a start tag only. An element written as empty, such as <w:t/>, leaves
      // it down, so nothing after it is taken for its content.
      if (e.name == "w:sectPr") in_sect = e.kind == orvel_xml::Kind::start;
      if (e.name == "w:t") in_text = e.kind == orvel_xml::Kind::start;
      if (in_sect && (e.name == "w:headerReference" || e.name == "w:footerReference")) {
        const std::string kind = e.name == "w:headerReference" ? "header" : "footer";
        const std::string type = import::attr(e, "w:type").value_or("default");
        // The role is the kind plus a suffix for the type: a w:headerReference of type "first"
        // becomes "headerFirst", while "default", or no type at all, leaves plain "header".
        std::string role = kind;
        if (type == "first") role.append("First");
        if (type == "even") role.append("Even");
        section.refs.emplace_back(role, import::attr(e, "r:id").value_or(""));
      }
      // The attribute goes to on_off as an optional, so that a bare w:titlePg can be told from one
      // with w:val="0".
      if (in_sect && e.name == "w:titlePg")
        section.title_page = orvel_docx::docx_styles::on_off(import::attr(e, "w:val"));
      if (in_sect && e.name == "w:type") section.break_type = import::attr(e, "w:val").value_or("");
    } else if (e.kind == orvel_xml::Kind::end) {
      if (e.name == "w:sectPr") {
        in_sect = false;
        // A paragraph that carries a w:sectPr was pushed at its start tag, so the end takes it in:
        // when the third paragraph holds the first w:sectPr and there are no page breaks, end is
        // 3.
        section.end = body.blocks.size();
        body.sections.push_back(std::move(section));
        // The moved-from section is set back to its defaults. Without this a title page or break
        // type could carry over into the next section.
        section = {};
      }
      if (e.name == "w:t") in_text = false;
    } else if (e.kind == orvel_xml::Kind::text && in_text && !body.blocks.empty()) {
      auto& runs = body.blocks.back().runs;
      if (runs.empty()) runs.emplace_back();
      runs.back().text += e.text;
    }
  }
  return body;
}

struct Imported {
  orvel_docx::docx_model::Document doc;
  import::SectionFurniture sections;
};

// Gives nullopt when the package does not open, the scope is refused or the main document part
// cannot be read. Relationships, styles and settings may be absent, and the import goes on without
// them.
std::optional<Imported> import_furniture(const std::string& name) {
  const auto path = corpus::kDocx / (name + ".docx");
  auto package = import::Package::open_file(path.string());
  if (!package) return std::nullopt;
  // The scope is a named local, so it stays open over all the reads and the assembly until the
  // function returns.
  auto scope = import::ImportScope::begin(*package);
  if (!scope) return std::nullopt;
  const auto document = import::read_part(*package, "word/document.xml");
  if (!document) return std::nullopt;
  const Body body = body_of(*document);
  const auto rels_text = import::read_part(*package, "word/_rels/document.xml.rels");
  const import::RelationshipMap rels =
      rels_text ? import::relationships(*rels_text) : import::RelationshipMap();
  const auto styles_text = import::read_part(*package, "word/styles.xml");
  const auto styles = orvel_docx::docx_styles::Styles::read(styles_text, std::nullopt);
  const auto settings = import::read_part(*package, "word/settings.xml");
  const auto theme = orvel_docx::docx_shape::Theme::standard();
  // These start afresh for each file, so what one import uses up cannot change the result of the
  // next.
  std::uint64_t budget = 268'435'456, counter = 0, kept = 0;
  Imported out;
  // The result comes out in two places: the sections' own furniture is returned, while the
  // document's furniture, its page and its switches are written into out.doc.
  out.sections = import::furniture_sections(
      {body.sections, body.blocks, rels, *package, styles,
       import::ShapeShare{theme, budget, counter, kept},
       settings ? std::optional<std::string_view>(*settings) : std::nullopt},
      out.doc);
  return out;
}

// "role:text" for each entry ("-" when it has no blocks, "[kinds]" of
// blocks that are not paragraphs, a table's text after its kind with its
// cells apart by tabs).
std::string show(const std::vector<Furniture>& list) {
  std::string out;
  for (const Furniture& f : list) {
    if (!out.empty()) out += " | ";
    out.append(f.role).append(":");
    // An entry without blocks is still printed, so the expected texts can tell a blank role
    // ("footerFirst:-") from a role that is not there.
    if (f.blocks.empty()) out += "-";
    for (const Block& b : f.blocks) {
      if (b.kind != "p") out.append("[").append(b.kind).append("]");
      const auto runs = [&](const std::vector<orvel_docx::docx_model::Run>& list) {
        for (const auto& r : list) {
          // A field is printed by its name in braces and its text is left out, so a page number
          // reads "{page}" whatever result the file had stored.
          if (r.field.empty())
            out += r.text;
          else
            out.append("{").append(r.field).append("}");
        }
      };
      runs(b.runs);
      for (const auto& row : b.rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
          // The tab stands between cells only. Rows, and paragraphs too, follow one another with
          // no mark between them.
          if (c) out += "\t";
          runs(row[c].runs);
          // Goes one level down: blocks inside a cell give their runs but not their kinds, and a
          // table nested in a cell shows nothing of its own rows.
          for (const Block& inner : row[c].blocks) runs(inner.runs);
        }
    }
  }
  return out;
}

std::string furniture_text_of(const Furniture& f) { return import::furniture_text(f.blocks); }

// A macro and not a function, since GTEST_SKIP returns from the function it stands in, which has
// to be the test's own body.
#define SKIP_WITHOUT_CORPUS() \
  if (!corpus::present()) GTEST_SKIP() << "../shared/corpus is absent"

// Every id gets " / " in front, the first one too, so the expected texts begin with it and an
// empty map gives "". The map orders ids as strings, which would put "ws10" before "ws2".
std::string show(const std::map<std::string, std::vector<Furniture>>& by_section) {
  std::string out;
  for (const auto& [id, list] : by_section)
    out.append(" / ").append(id).append(" ").append(show(list));
  return out;
}

TEST(FurnitureCorpus, HeaderAndFooterFilesGiveTheFurnitureTheirSectionsAskFor) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* file;
    const char* document;  // Document.furniture
    // Ids count from zero, so "ws1" is the second section. A role missing here is one the section
    // takes over from before it.
    const char* sections;  // the sections' own furniture
    bool first_page, odd_even, page_numbers;
  };
  const std::vector<Case> cases = {
      {"docx4j__header-no-rels",
       "header:My header | headerFirst:My first page header | footerFirst:-",
       " / ws1 headerFirst:Section 2 - My first page header", true, false, false},
      {"docx4j__odd_even_different_first_page",
       "header:Odd header135 | footer:My footer | headerEven:Even header2468101214 | "
       "headerFirst:First page | footerFirst:-",
       "", true, true, false},
      // DOCPROPERTY fields keep the blank results Word showed.
      {"docx4j__same_as_previous_numbering",
       "header:  ( ) | footer:{page} / {pages} | headerFirst:   ( ) | "
       "footerFirst:First page footer section 1",
       " / ws1 header:  ( ) | headerFirst:  ( )First page header section 2 | "
       "footerFirst:{page} / {pages}",
       true, false, true},
      {"docx4j__sections_multiple",
       "header:Section 1 – subsequent page123456789101112 | footer:Just a footer. | "
       "headerFirst:Section 1 – first page | footerFirst:- | headerEven:- | footerEven:-",
       " / ws1 header:Section 2", true, false, false},
      {"poi__PageSpecificHeadFoot",
       "header:[table]August 20, 2008\t[ODD Page Header text] | "
       "footer:Footer Left\tFooter Middle\tFooter Right | "
       "headerEven:[table][This is an Even Page, with a Header]\tAugust 20, 2008 | "
       "footerEven:[table]\tPage {page}\t\tThis is a simple footer on the second page",
       "", false, true, true},
  };
  for (const Case& c : cases) {
    auto imported = import_furniture(c.file);
    // A file that fails to import ends the whole test here, as the lines below read through the
    // optional. The EXPECT lines let the remaining files run.
    ASSERT_TRUE(imported) << c.file;
    EXPECT_EQ(show(imported->doc.furniture), c.document) << c.file;
    EXPECT_EQ(show(imported->sections.by_section), c.sections) << c.file;
    EXPECT_TRUE(imported->sections.hidden.empty()) << c.file;
    EXPECT_EQ(imported->doc.different_first_page, c.first_page) << c.file;
    EXPECT_EQ(imported->doc.different_odd_even, c.odd_even) << c.file;
    EXPECT_EQ(imported->doc.page_numbers, c.page_numbers) << c.file;
    // The four counts are added up so that one check covers them all: nothing was left out,
    // dropped, over the limit or unshowable in these files.
    EXPECT_EQ(imported->sections.first_not_kept + imported->sections.text_dropped +
                  imported->sections.over_limit + imported->sections.unshowable,
              0u)
        << c.file;
  }
}

TEST(FurnitureCorpus, AReportOfSevenSectionsKeepsEachChaptersHeader) {
  SKIP_WITHOUT_CORPUS();
  auto imported =
      import_furniture("oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE");
  ASSERT_TRUE(imported);
  const auto& doc = imported->doc;
  // The title and the index, two pages, show the first section's blank
  // header and footer on both, odd and even: they are the document's.
  EXPECT_EQ(show(doc.furniture), "header:- | footer:- | headerEven:-");
  EXPECT_TRUE(doc.different_odd_even);
  EXPECT_FALSE(doc.different_first_page);
  EXPECT_FALSE(doc.page_numbers) << "only the chapters' own footers number their pages";
  std::string chapters;
  // Takes just the plain header of each section, so a section that has only first-page or
  // even-page parts of its own would not show up in the text.
  for (const auto& [id, list] : imported->sections.by_section) {
    for (const Furniture& f : list)
      if (f.role == "header")
        chapters.append(id).append("=").append(furniture_text_of(f)).append(";");
  }
  EXPECT_EQ(chapters,
            "ws1=Introduction;ws2=Towards a working definition;ws3=Identifying public policy "
            "issues that are relevant to Internet governance and assessing the adequacy of "
            "existing governance arrangements;ws4=Developing a common "
            "understanding on the respective roles and responsibilities of all stakeholders from "
            "both developed and developing countries;ws5=Annex;ws6=Glossary;");
  // Asserted first because at() throws when the id is missing.
  ASSERT_TRUE(imported->sections.by_section.count("ws3"));
  const std::string ws3 = show(imported->sections.by_section.at("ws3"));
  // Looks for a part of the text, so the other entries of this section may change without breaking
  // the test.
  EXPECT_NE(ws3.find("headerFirst:- | footerFirst:{page}"), std::string::npos) << ws3;
}

TEST(FurnitureCorpus, ALargeVectorHeaderIsMeasuredAndCountedOnce) {
  SKIP_WITHOUT_CORPUS();
  // A 700 KB header of one group of 38 shapes whose text boxes hold nothing
  // written: the group is kept and drawn, once; the footer's text comes in.
  auto imported = import_furniture("onlyoffice__sample");
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->doc.footer,
            "Check the API documentation provided on the website and feel free to contact us at: "
            "server@onlyoffice.com");
  EXPECT_EQ(imported->sections.text_dropped, 0u);
  EXPECT_EQ(imported->sections.over_limit, 0u);
  // Position 0 means that the list begins with the header and the header with its shape. What
  // follows is left open.
  EXPECT_EQ(show(imported->doc.furniture).find("header:[shape]"), 0u)
      << show(imported->doc.furniture);
}

}  // namespace
