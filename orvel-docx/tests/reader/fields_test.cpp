// Fields the main pass turns into the editor's own live content, on small
// packages built here: reference managers' citations and bibliographies,
// caption numbers, and cross-references resolved against the document's
// bookmarks once the body is read.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "craft.hpp"
#include "docx_import/read.h"
#include "docx_model/json.h"
#include "orvel_base/base64.h"
#include "word_package.h"

namespace {

using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Document;
using orvel_docx::docx_model::Run;

// Each test's way in: a package of two parts, plus the extra ones, goes through the real reader in
// memory. A failed read is reported by EXPECT and gives an empty Document, since ASSERT cannot be
// used in a function that returns a value. The test then carries on, so callers check the number
// of blocks before they index into them.
Document doc_of(std::string_view body, std::vector<craft::Entry> extra = {}) {
  std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", word_package::content_types()},
      {"word/document.xml", word_package::document(body)},
  };
  // Extra parts go in after the two fixed ones. The vector was taken by value, so its entries can
  // be moved out without touching the caller's.
  for (auto& e : extra) entries.push_back(std::move(e));
  auto doc = orvel_docx::docx_import::read_bytes_package(craft::build(entries).bytes, "t.docx");
  EXPECT_TRUE(doc) << (doc ? "" : doc.error());
  return doc ? std::move(doc).value() : Document{};
}

// Both arguments are markup and go in unescaped. The properties come without their w:pPr wrapper,
// which is added here and left out altogether when there are none.
std::string p(std::string_view inner, std::string_view ppr = "") {
  return "<w:p>" + (ppr.empty() ? "" : "<w:pPr>" + std::string(ppr) + "</w:pPr>") +
         std::string(inner) + "</w:p>";
}
// The text goes in unescaped, so it must hold no markup characters. The w:t has no xml:space
// attribute, yet tests below expect spaces at its ends to come through, as in "As shown ".
std::string r(std::string_view text) { return "<w:r><w:t>" + std::string(text) + "</w:t></w:r>"; }

// Escapes character by character, so the ampersand of an entity just written is never escaped
// again. Quotes stay as they are, which is fine in element content but would not do inside an
// attribute value.
std::string escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// The runs of a complex field: begin (with its data), code, separator,
// result, end.
std::string field_begin(std::string_view data = "") {
  // Without data the begin mark is an empty element. With data it holds a w:fldData child, which
  // is where the EndNote test puts its encoded records.
  if (data.empty()) return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:fldData xml:space=\"preserve\">" +
         std::string(data) + "</w:fldData></w:fldChar></w:r>";
}
// Takes the instruction as plain text and escapes it here, so callers must not escape it first.
// Spaces at the ends are preserved in the markup; the tests expect the reader to trim them from
// the code it keeps.
std::string code(std::string_view instruction) {
  return "<w:r><w:instrText xml:space=\"preserve\">" + escaped(instruction) +
         "</w:instrText></w:r>";
}
// The separator divides a field's instruction from its result. What stands before it is code or
// nested data fields, and what stands between it and the end mark is what Word showed.
const std::string kSeparate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
const std::string kEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
// The two arguments differ in kind: the instruction is plain text, while the result is finished
// markup. A result can therefore be several runs, or hold another field.
std::string field(std::string_view instruction, std::string_view result) {
  return field_begin() + code(instruction) + kSeparate + std::string(result) + kEnd;
}

// A Zotero citation of works given as (uri, title, year, locator).
struct Work {
  // An empty locator means that the work is cited without one.
  std::string uri, title, year, locator;
};
// Builds the instruction Zotero leaves in a field, with one citation item for each work. Values go
// into the JSON unescaped, so a quote or backslash in one would break it. Each item has the same
// id, 1, so the works are told apart by their other data and not by that number.
std::string zotero(const std::vector<Work>& works) {
  std::string items;
  for (const auto& w : works) {
    // The list is empty only before the first item, so commas fall between items and never before
    // the first: two works give {...},{...}.
    if (!items.empty()) items += ",";
    items += R"({"id":1,"uris":[")" + w.uri +
             R"("],"itemData":{"id":1,"type":"article-journal","title":")" + w.title +
             R"(","author":[{"family":"Doe","given":"Jane"}],"issued":{"date-parts":[[")" + w.year +
             R"("]]}})";
    // The locator belongs to the citation item, beside itemData and not inside it, because it says
    // where this citation points and is no property of the work. Beta's adds
    // "locator":"12-14","label":"page".
    if (!w.locator.empty()) items += R"(,"locator":")" + w.locator + R"(","label":"page")";
    items += "}";
  }
  // The instruction starts and ends with one space. A test that compares it with the code the
  // reader kept must cut both off first.
  return R"( ADDIN ZOTERO_ITEM CSL_CITATION {"citationID":"x","citationItems":[)" + items +
         R"(],"schema":"https://github.com/citation-style-language/schema/raw/master/csl-citation.json"} )";
}

// Two works that differ in address, title and year. Only Beta has a locator, so a test citing both
// can check that the locator is filed under the right one.
const Work kAlpha{"http://zotero.org/users/1/items/AAAA", "Alpha", "2020", ""};
const Work kBeta{"http://zotero.org/users/1/items/BBBB", "Beta", "2021", "12-14"};

// The citation runs of the document, in order.
std::vector<Run> citations(const Document& doc) {
  // A run counts if it names works, keeps a Word field, or just starts with a bracket "(". The
  // last catches a citation that came in as plain text and has no other sign, so ordinary text in
  // a test body must not start a run that way. Only the runs of top-level blocks are searched, not
  // those of table cells or reference lists.
  std::vector<Run> out;
  for (const Block& b : doc.blocks)
    for (const Run& run : b.runs)
      if (!run.cite.empty() || !run.cite_original.empty() || run.text.starts_with("("))
        out.push_back(run);
  // The runs are copies, so they remain usable when the document passed in was a temporary.
  return out;
}

// Splits on spaces alone, with no empty words for leading, trailing or doubled ones. The tests use
// it on a run's cite, which holds the ids of its works separated by spaces; an empty cite gives
// zero words.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) out.push_back(std::move(word));
      // After the move the string's content is unspecified, so it is cleared before the next word
      // is gathered.
      word.clear();
    } else {
      word += c;
    }
  }
  // The last word has no space after it to push it out.
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// A chart that combines chart types is drawn as its first type: the import
// says so, and says nothing of a chart of one type.
TEST(ReaderCharts, AComboChartIsNamedInTheNotes) {
  // Three things must agree for the chart to be found: the r:id in the drawing, the id in the
  // relationships part, and the target path, which is relative to word/. The plot markup is the
  // one thing that varies.
  const auto with_chart = [](const std::string& plot) {
    const std::string chart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart>"
        "<c:plotArea>" +
        plot + "</c:plotArea></c:chart></c:chartSpace>";
    const std::string body =
        "<w:p><w:r><w:drawing><wp:inline "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
        "<wp:extent cx=\"4572000\" cy=\"2743200\"/><wp:docPr id=\"1\" name=\"Chart 1\"/>"
        "<a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
        "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
    return doc_of(
        body, {{"word/_rels/document.xml.rels",
                word_package::rels({{"rId9", word_package::type("chart"), "charts/chart1.xml"}})},
               {"word/charts/chart1.xml", chart}});
  };
  // The smallest plot that still has data: one series with one cached value. The line plot below
  // has the same shape, so the two differ in type and value only.
  const std::string bars =
      "<c:barChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v></c:pt>"
      "</c:numCache></c:numRef></c:val></c:ser></c:barChart>";
  const std::string line =
      "<c:lineChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>2</c:v></c:pt>"
      "</c:numCache></c:numRef></c:val></c:ser></c:lineChart>";
  // Keeps only the notes that speak of chart types, so a note on some other matter would not upset
  // either check.
  const auto notes_of = [](const Document& doc) {
    std::vector<std::string> out;
    for (const auto& n : doc.import_notes)
      if (n.find("chart types") != std::string::npos) out.push_back(n);
    return out;
  };
  const Document combo = with_chart(bars + line);
  ASSERT_EQ(combo.blocks.size(), 1u);
  EXPECT_EQ(combo.blocks[0].kind, "chart");
  // The whole list is compared, so this also checks that the note is given once and that its count
  // is 1.
  EXPECT_EQ(notes_of(combo),
            std::vector<std::string>{
                "1 chart combines chart types (such as bars with a line): it is drawn as its "
                "first type alone, every series on one axis"});
  // Two plot elements of one type are no combination: the note depends on the types differing, not
  // on how many plots there are.
  const Document single = with_chart(bars + bars);
  ASSERT_EQ(single.blocks.size(), 1u);
  EXPECT_TRUE(notes_of(single).empty());
}

// A paragraph of one chart (relationship rId9) with the paragraph
// properties given.
std::string chart_paragraph(std::string_view ppr) {
  // The drawing only names rId9, so the caller must supply a relationships part that defines it.
  // With empty properties the paragraph still gets a w:pPr element, just an empty one.
  return "<w:p><w:pPr>" + std::string(ppr) +
         "</w:pPr><w:r><w:drawing><wp:inline "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<wp:extent cx=\"4572000\" cy=\"2743200\"/><wp:docPr id=\"1\" name=\"Chart 1\"/>"
         "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
         "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
}

// A chart alone in its paragraph's line keeps that paragraph's spacing, as a
// picture does: Word sets the text after it that far below.
TEST(ReaderCharts, AChartKeepsItsParagraphsSpacing) {
  // One bar series with one point is enough here, since the test looks at the paragraph around the
  // chart and not at its data.
  const std::string chart =
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart>"
      "<c:plotArea><c:barChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v>"
      "</c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>"
      "</c:chartSpace>";
  const Document doc =
      doc_of(chart_paragraph("<w:spacing w:before=\"120\" w:after=\"200\"/>"),
             {{"word/_rels/document.xml.rels",
               word_package::rels({{"rId9", word_package::type("chart"), "charts/chart1.xml"}})},
              {"word/charts/chart1.xml", chart}});
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0].kind, "chart");
  // Word gives spacing in twentieths of a point: 120 / 20 = 6 before and 200 / 20 = 10 after. Both
  // values are exact as floats, so plain equality will do.
  EXPECT_EQ(doc.blocks[0].space_before_pt, 6.0F);
  EXPECT_EQ(doc.blocks[0].space_after_pt, 10.0F);
}

// A document of one chart, its part and its theme as given.
Document themed_chart(const std::string& chart, const std::string& theme) {
  // The document's relationships name both parts, the chart as rId9 to match chart_paragraph and
  // the theme as rId8.
  Document doc =
      doc_of(chart_paragraph(""),
             {{"word/_rels/document.xml.rels",
               word_package::rels({{"rId9", word_package::type("chart"), "charts/chart1.xml"},
                                   {"rId8", word_package::type("theme"), "theme/theme1.xml"}})},
              {"word/charts/chart1.xml", chart},
              {"word/theme/theme1.xml", theme}});
  // A wrong count is reported but does not stop the test, so callers look at the blocks again
  // before using the first.
  EXPECT_EQ(doc.blocks.size(), 1u);
  return doc;
}

// A chart that names no colours is drawn in the theme's accents, one a
// slice of a pie, one a series of other charts, as Word draws it.
TEST(ReaderCharts, AChartWithoutColoursTakesTheThemesAccents) {
  // Only two accents are defined, so that a chart which needs a third shows what happens when the
  // theme runs out.
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
      "<a:clrScheme name=\"t\"><a:accent1><a:srgbClr val=\"4F81BD\"/></a:accent1><a:accent2>"
      "<a:srgbClr val=\"C0504D\"/></a:accent2></a:clrScheme></a:themeElements></a:theme>";
  const auto colours_of = [&](const std::string& plot) {
    const std::string chart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea>" +
        plot + "</c:plotArea></c:chart></c:chartSpace>";
    const Document doc = themed_chart(chart, theme);
    // With no block or no chart the result is an empty list, which fails the comparison in the
    // test instead of reading through a missing chart.
    return doc.blocks.empty() || !doc.blocks[0].chart ? std::vector<std::string>{}
                                                      : doc.blocks[0].chart->colours;
  };
  // The fill, if given, is the series' own shape properties and goes before its values. The points
  // are numbered from 0 and hold 1, 2, 3 and so on, so three points give the values 1 to 3.
  const auto series = [](std::string_view fill, int points) {
    std::string out = "<c:ser>" + std::string(fill) + "<c:val><c:numRef><c:numCache>";
    for (int i = 0; i < points; ++i)
      out +=
          "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + std::to_string(i + 1) + "</c:v></c:pt>";
    return out + "</c:numCache></c:numRef></c:val></c:ser>";
  };
  const std::string own = "<c:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></c:spPr>";
  // One series of three points needs three colours, as each slice takes its own. The first two are
  // the theme's accents in lower case with a # before them; the theme has no third, and #a5a5a5
  // stands in for it.
  EXPECT_EQ(colours_of("<c:pieChart><c:varyColors val=\"1\"/>" + series("", 3) + "</c:pieChart>"),
            (std::vector<std::string>{"#4f81bd", "#c0504d", "#a5a5a5"}));
  // Two series of two points each give two colours, not four: outside a pie the accents go by
  // series.
  EXPECT_EQ(colours_of("<c:barChart>" + series("", 2) + series("", 2) + "</c:barChart>"),
            (std::vector<std::string>{"#4f81bd", "#c0504d"}));
  // Once one series names a colour, the list holds what the file says: the other series gets an
  // empty string and not the second accent.
  EXPECT_EQ(colours_of("<c:barChart>" + series(own, 2) + series("", 2) + "</c:barChart>"),
            (std::vector<std::string>{"#00ff00", ""}));
}

// A chart's text is set in the face its part names, a theme reference
// resolved, else in the theme's body font.
TEST(ReaderCharts, AChartsTextTakesItsOwnFaceElseTheThemesBodyFont) {
  // The heading and body faces differ, so the result tells which of the two was used.
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
      "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Calibri\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Cambria\"/></a:minorFont></a:fontScheme>"
      "</a:themeElements></a:theme>";
  const auto font_of = [&](const std::string& typeface) {
    // An empty typeface leaves the text properties out altogether, which is the case of a chart
    // that names no face. Otherwise they follow c:chart, directly under the chart space, and so
    // apply to the chart's text as a whole.
    const std::string props =
        typeface.empty() ? ""
                         : "<c:txPr><a:bodyPr/><a:p><a:pPr><a:defRPr><a:latin typeface=\"" +
                               typeface + "\"/></a:defRPr></a:pPr></a:p></c:txPr>";
    const std::string chart =
        "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><c:chart><c:plotArea>"
        "<c:barChart><c:ser><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>1</c:v></c:pt>"
        "</c:numCache></c:numRef></c:val></c:ser></c:barChart></c:plotArea></c:chart>" +
        props + "</c:chartSpace>";
    const Document doc = themed_chart(chart, theme);
    // A missing chart gives a word of its own, so it cannot be mistaken for a chart whose font is
    // empty.
    return doc.blocks.empty() || !doc.blocks[0].chart ? std::string("(none)")
                                                      : doc.blocks[0].chart->font;
  };
  // In a theme reference "mn" means the minor (body) font, "mj" the major (heading) font and "lt"
  // the Latin face. A plain name such as Georgia is taken as it stands.
  EXPECT_EQ(font_of(""), "Cambria");
  EXPECT_EQ(font_of("+mn-lt"), "Cambria");
  EXPECT_EQ(font_of("+mj-lt"), "Calibri");
  EXPECT_EQ(font_of("Georgia"), "Georgia");
}

TEST(ReaderCitations, CitationFieldsBecomeCitationRunsNamingTheDocumentsWorks) {
  // Kept in a variable because the field the reader stores is compared with it below.
  const std::string instruction = zotero({kAlpha, kBeta});
  const Document doc =
      doc_of(p(r("As shown ") + field(instruction, r("(Doe, 2020; Doe, 2021, pp. 12-14)")) +
               r(" before.")) +
             p(field(zotero({kBeta}), r("(Doe, 2021)"))));
  const auto cites = citations(doc);
  ASSERT_EQ(cites.size(), 2u);
  const auto& first = cites[0];
  EXPECT_EQ(first.text, "(Doe, 2020; Doe, 2021, pp. 12-14)");
  // The ids stand in the order of the field's citation items, so ids[0] is Alpha and ids[1] is
  // Beta. The checks below rely on that.
  const auto ids = words(first.cite);
  ASSERT_EQ(ids.size(), 2u);
  for (const auto& id : ids) EXPECT_EQ(id.size(), 26u) << id;
  // One id per work: the second field cites Beta again.
  EXPECT_EQ(cites[1].cite, ids[1]);
  // Locators are filed by work id, and only works cited with one have an entry: two works here,
  // but one entry, Beta's.
  ASSERT_EQ(first.cite_locators.size(), 1u);
  EXPECT_EQ(first.cite_locators.at(ids[1]).locator, "12-14");
  EXPECT_EQ(first.cite_locators.at(ids[1]).label, "page");
  // Word's field is kept to be written back, with a print of what it showed.
  EXPECT_EQ(first.cite_original, instruction.substr(1, instruction.size() - 2));
  // The text Word displayed is stored beside the run's own text. The two are equal on import.
  EXPECT_EQ(first.cite_shown, first.text);
  EXPECT_FALSE(first.cite_print.empty());
  // The works go into the citations part, in the order first cited.
  const std::size_t alpha = doc.citations_part.find("\"Alpha\"");
  const std::size_t beta = doc.citations_part.find("\"Beta\"");
  // Both must be found before their places are compared. npos is the largest size_t, so a missing
  // Beta would pass the "less than" check below.
  ASSERT_NE(alpha, std::string::npos);
  ASSERT_NE(beta, std::string::npos);
  EXPECT_LT(alpha, beta);
  // The id in the run is the key to the work in the citations part, so it must occur there too.
  EXPECT_NE(doc.citations_part.find(ids[0]), std::string::npos);
  // The streamed message is evaluated only when the check fails, that is when there is a note;
  // front() is not called on an empty list.
  EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  // The text around the field stays as it was.
  ASSERT_EQ(doc.blocks.size(), 2u);
  EXPECT_EQ(doc.blocks[0].runs.front().text, "As shown ");
  EXPECT_EQ(doc.blocks[0].runs.back().text, " before.");
}

// Each case must end in exactly one citation run, whatever fields lie inside its result. What
// varies is the text, how many works it names, whether Word's field is kept and what the user is
// told.
TEST(ReaderCitations, InnerCitationsAndUnusableFieldsAreCountedAsTheReportSays) {
  struct Case {
    const char* what;
    std::string body;
    std::string text;  // the one citation run's text
    // Counts different works, not fields: Alpha, Beta and Alpha again make 2.
    std::size_t works;
    bool kept;  // Word's field kept
    std::string note;
  };
  // Beta's field lies inside the result of Alpha's. The pieces "(A", "; B" and ")" must join in
  // document order to "(A; B)".
  const std::string nested = field_begin() + code(zotero({kAlpha})) + kSeparate + r("(A") +
                             field(zotero({kBeta}), r("; B")) + r(")") + kEnd;
  // In the first case the text starts with "[", so citations() finds the run by its works. In the
  // third the JSON breaks off, so no work is read and the run is found by its "(" alone. The
  // fourth parses and names its work, yet Word's field is not kept, and the note says so. In the
  // last, a deletion splits the result, and the text on both sides joins to "(Doe)".
  const Case cases[] = {
      {"two fields in another's result make one run citing all three's works",
       p(field_begin() + code(zotero({kAlpha})) + kSeparate + r("[") +
         field(zotero({kBeta}), r("1")) + field(zotero({kAlpha}), r(",2")) + r("]") + kEnd),
       "[1,2]", 2, true, ""},
      {"a field inside the result appends its text where it ended", p(nested), "(A; B)", 2, true,
       ""},
      {"instruction JSON that does not parse leaves the text, uncited",
       p(field(R"(ADDIN ZOTERO_ITEM CSL_CITATION {"citationItems":[{"id":)", r("(Doe)"))), "(Doe)",
       0, false, "1 citation from a reference manager could not be read and came in as text"},
      {"a control character in the instruction draws the citation again",
       p(field(zotero({{"http://zotero.org/users/1/items/CCCC", "Al\u0085pha", "2020", ""}}),
               r("(Doe)"))),
       "(Doe)", 1, false,
       "1 citation from a reference manager is drawn again in the document's style, so their "
       "wording may differ from the file's"},
      {"deleted text of the result is not shown",
       p(field_begin() + code(zotero({kAlpha})) + kSeparate + r("(Doe") +
         "<w:del w:id=\"1\" w:author=\"a\"><w:r><w:delText>, old</w:delText></w:r></w:del>" +
         r(")") + kEnd),
       "(Doe)", 1, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = doc_of(c.body);
    const auto cites = citations(doc);
    // Stops the case here if the count is wrong, because the lines below index the first run.
    ASSERT_EQ(cites.size(), 1u);
    EXPECT_EQ(cites[0].text, c.text);
    EXPECT_EQ(words(cites[0].cite).size(), c.works);
    EXPECT_EQ(!cites[0].cite_original.empty(), c.kept);
    if (c.note.empty()) {
      EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
    } else {
      EXPECT_EQ(doc.import_notes, std::vector<std::string>{c.note});
    }
  }
}

TEST(ReaderCitations, EndNoteDataComesFromTheNestedDataField) {
  // One EndNote citation with its full record. The author's full name and the title are only in
  // the record, so finding them later shows that it was read.
  const std::string records =
      "<EndNote><Cite><Author>Roe</Author><Year>2019</Year><record><rec-number>7</rec-number>"
      "<ref-type name=\"Journal Article\">17</ref-type><contributors><authors><author>Roe, "
      "Richard</author></authors></contributors><titles><title>Gamma "
      "rays</title></titles><dates><year>2019</year></dates></record></Cite></EndNote>";
  // A field's data is text inside XML, so the records are base64-encoded before they go into the
  // begin mark.
  const std::string data = orvel_base::base64::encode(records);
  // EndNote's shape: the citation's instruction holds a data field whose
  // begin mark carries the records.
  const std::string body =
      p(field_begin() + code(" ADDIN EN.CITE ") + field_begin(data) + code(" ADDIN EN.CITE.DATA ") +
        kEnd + kSeparate + r("(Roe, 2019)") + kEnd);
  const Document doc = doc_of(body);
  const auto cites = citations(doc);
  ASSERT_EQ(cites.size(), 1u);
  EXPECT_EQ(cites[0].text, "(Roe, 2019)");
  EXPECT_EQ(words(cites[0].cite).size(), 1u);
  // Only the outer instruction is kept, trimmed. The nested data field's own code, which stands
  // before the separator too, must not run into it.
  EXPECT_EQ(cites[0].cite_original, "ADDIN EN.CITE");
  // The data is kept in its encoded form, exactly as it stood in the file, so it can be written
  // back unchanged.
  EXPECT_EQ(cites[0].cite_data, data);
  EXPECT_NE(doc.citations_part.find("Gamma rays"), std::string::npos);
  EXPECT_NE(doc.citations_part.find("Roe"), std::string::npos);

  // Data that is not clean base64 cannot be written back: redrawn.
  const Document bad =
      doc_of(p(field_begin() + code(" ADDIN EN.CITE ") +
               field_begin(data.substr(0, 8) + "*" + data.substr(8)) +
               code(" ADDIN EN.CITE.DATA ") + kEnd + kSeparate + r("(Roe)") + kEnd));
  // The asterisk put in after the eighth character is outside the base64 alphabet. The citation
  // must still come in as one run; it just has no Word field to go back to.
  ASSERT_EQ(citations(bad).size(), 1u);
  EXPECT_TRUE(citations(bad)[0].cite_original.empty());
}

TEST(ReaderCitations, BibliographyFieldsBecomeTheReferenceList) {
  // The space at each end matters to the check below, which cuts off one character on either side
  // before it compares.
  const std::string bibl = " ADDIN ZOTERO_BIBL {\"uncited\":[],\"omitted\":[]} CSL_BIBLIOGRAPHY ";
  // A paragraph with a citation comes first in both documents, so block 0 is that paragraph and
  // the reference list is block 1.
  const std::string cite = p(field(zotero({kAlpha}), r("(Doe, 2020)")));
  {
    // Three entries: the field begins in the first paragraph and ends in
    // the last.
    const Document doc = doc_of(
        cite + p(field_begin() + code(bibl) + kSeparate + r("Doe, J. (2020). Alpha.")) +
        p(r("Doe, J. (2021). Beta.")) + p(r("Roe, R. (2019). Gamma.") + kEnd) + p(r("After.")));
    // Five paragraphs give three blocks: the citation, the list that takes in the three paragraphs
    // of the field, and the text after it.
    ASSERT_EQ(doc.blocks.size(), 3u);
    const Block& list = doc.blocks[1];
    EXPECT_EQ(list.kind, "bibliography");
    EXPECT_EQ(list.bib_original, bibl.substr(1, bibl.size() - 2));
    ASSERT_EQ(list.bib_items.size(), 3u);
    // The field's end mark stands in the same paragraph as the last entry, and must neither spoil
    // that entry nor add an empty one.
    EXPECT_EQ(list.bib_items[2].runs.front().text, "Roe, R. (2019). Gamma.");
    EXPECT_FALSE(list.bib_print.empty());
    EXPECT_EQ(doc.blocks[2].runs.front().text, "After.");
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  }
  {
    // A table inside: the list is the editor's own, the table stays after
    // it, and the entries Word had written are counted.
    const Document doc = doc_of(cite + p(field_begin() + code(bibl) + kSeparate + r("One.")) +
                                p(r("Two.")) + "<w:tbl><w:tr><w:tc>" + p(r("cell")) +
                                "</w:tc></w:tr></w:tbl>" + p(r("Three.") + kEnd));
    // The field's paragraphs leave no blocks of their own: what remains is the citation, the list
    // and the table.
    ASSERT_EQ(doc.blocks.size(), 3u);
    EXPECT_EQ(doc.blocks[1].kind, "bibliography");
    // With no entries and no Word field kept, the list holds nothing of the old wording. That is
    // why the note has to warn that it may change.
    EXPECT_TRUE(doc.blocks[1].bib_original.empty());
    EXPECT_TRUE(doc.blocks[1].bib_items.empty());
    EXPECT_EQ(doc.blocks[2].kind, "table");
    // The note gives 4 entries for a field that holds three paragraphs and a table with one cell.
    EXPECT_EQ(doc.import_notes,
              std::vector<std::string>{
                  "The reference list came in as RuvivUdod's own: its 4 entries are written again "
                  "from the citations in the document's style, so their wording may differ from "
                  "the file's"});
  }
}

// Zotero keeps its settings as XML inside a text property, so they are escaped once within the
// properties part. The style is the last piece of the id in that inner XML, so "apa" must be cut
// out of a longer address.
std::string custom_with_style(std::string_view style) {
  return "<?xml version=\"1.0\"?><Properties "
         "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
         "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" "
         "name=\"ZOTERO_PREF_1\"><vt:lpwstr>&lt;data data-version=\"3\"&gt;&lt;style "
         "id=&quot;http://www.zotero.org/styles/" +
         std::string(style) + "&quot;/&gt;&lt;/data&gt;</vt:lpwstr></property></Properties>";
}

// The style is taken only if the editor knows it. Otherwise citation_style stays empty and a note
// names the style that was lost, so the change does not pass in silence.
TEST(ReaderCitations, TheRecordedStyleIsChosenWhenTheEditorHasIt) {
  const std::string body = p(field(zotero({kAlpha}), r("(Doe, 2020)")));
  const Document apa = doc_of(body, {{"docProps/custom.xml", custom_with_style("apa")}});
  EXPECT_EQ(apa.citation_style, "apa");
  EXPECT_TRUE(apa.import_notes.empty());

  const Document other = doc_of(body, {{"docProps/custom.xml", custom_with_style("elsevier-x")}});
  EXPECT_TRUE(other.citation_style.empty());
  EXPECT_EQ(other.import_notes,
            std::vector<std::string>{"The citations were in the elsevier-x style, which DorarAdor "
                                     "does not have: they are drawn in the style chosen in "
                                     "RuvivUdod"});

  // Without citations the properties are not looked at.
  const Document none = doc_of(p(r("x")), {{"docProps/custom.xml", custom_with_style("x")}});
  EXPECT_TRUE(none.citations_part.empty());
  EXPECT_TRUE(none.import_notes.empty());
}

TEST(ReaderCitations, TheDocumentReadsBackFromItsJson) {
  // Holds both a citation with a locator and a kept reference list, so the fields that only such
  // blocks and runs fill are written and read as well.
  const Document doc = doc_of(p(field(zotero({kAlpha, kBeta}), r("(Doe)"))) +
                              p(field_begin() + code("ADDIN ZOTERO_BIBL CSL_BIBLIOGRAPHY") +
                                kSeparate + r("Doe. Alpha.") + kEnd));
  // The check is on text: write, read back, write again, and the two texts must be equal. The
  // first write is the yardstick, so the test needs no comparison of documents.
  const std::string json = orvel_docx::docx_model::write(doc);
  auto back = orvel_docx::docx_model::read_text<Document>(json);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(orvel_docx::docx_model::write(*back), json);
}

// ---- captions and cross-references

std::string bookmark(std::string_view name, std::string_view inner, int id = 1) {
  // The id ties the end mark to its start. The default of 1 is enough as long as a document holds
  // a single bookmark made here; a second one would need its own.
  return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + std::string(name) +
         "\"/>" + std::string(inner) + "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>";
}

// Finds the first run that came from a cross-reference: one that points at a block, or a Word
// field kept under an id starting with "fldref". In table cells only the first kind is looked for.
// The pointer is into the document passed in, so that must outlive it; null means there was no
// such run.
const Run* xref_run(const Document& doc) {
  for (const Block& b : doc.blocks) {
    for (const Run& run : b.runs)
      if (!run.xref.empty() || !run.xref_show.empty() || run.fld.starts_with("fldref")) return &run;
    for (const auto& row : b.rows)
      for (const auto& cell : row)
        for (const auto& run : cell.runs)
          if (!run.xref.empty()) return &run;
  }
  return nullptr;
}

// A number field makes its paragraph a caption only when a fitting label stands before it: "Figure
// " does, "See " does not. In the table case the first block is the table itself, whose caption
// kind must stay empty.
TEST(ReaderReferences, CaptionNumbersBecomeTheParagraphsCaption) {
  const std::string seq = field(" SEQ Figure \\* ARABIC ", r("1"));
  struct Case {
    const char* what;
    std::string body;
    std::string kind;  // of the first block
  };
  const Case cases[] = {
      {"a label before the number", p(r("Figure ") + seq + r(": A cat")), "figure"},
      {"a table's caption", p(r("Table ") + field(" SEQ Table ", r("2")) + r(" Sizes")), "table"},
      {"text that is not a label", p(r("See ") + seq + r(" here")), ""},
      {"inside a table cell it is an ordinary field",
       "<w:tbl><w:tr><w:tc>" + p(r("Figure ") + seq) + "</w:tc></w:tr></w:tbl>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = doc_of(c.body);
    ASSERT_FALSE(doc.blocks.empty());
    EXPECT_EQ(doc.blocks[0].caption_kind, c.kind);
  }
  // The number Word showed is drawn by the editor: it is not in the text.
  const Document doc = doc_of(p(r("Figure ") + seq + r(": A cat")));
  // Nothing else in the paragraph has a digit, so a "1" in the joined text could only be the
  // field's result.
  std::string text;
  for (const auto& run : doc.blocks[0].runs) text += run.text;
  EXPECT_EQ(text.find('1'), std::string::npos) << text;
}

// Resolving needs two places in the document: the bookmark gives its block an id, and the
// reference then points at that id. Each case checks both ends, and what the reference is to show.
TEST(ReaderReferences, ReferencesPointAtTheBlocksTheirBookmarksName) {
  // The bookmark covers the heading's whole text, "Results". A reference that shows the same text
  // is one to the whole paragraph, while one that shows "Res" is to a part and stays text.
  const std::string target = p(bookmark("_Ref1", r("Results")), "<w:pStyle w:val=\"Heading1\"/>");
  // This bookmark covers "Figure 1" and stops before ": A cat", so a reference to it shows the
  // caption's label and not its full text.
  const std::string caption =
      p(bookmark("_Ref2", r("Figure ") + field(" SEQ Figure ", r("1"))) + r(": A cat"));
  struct Case {
    const char* what;
    std::string body;
    std::string xref;  // "" for none; "=" for the id of the block it names
    std::string show;
    std::string note;
  };
  // The case of a plain paragraph asks for a heading number (\r) that the paragraph does not have,
  // so no live reference is made, and no note is given. The bookmark that is not in the document
  // is the opposite: the reference stays live and keeps the missing name.
  const Case cases[] = {
      {"a REF showing the whole paragraph", target + p(field(" REF _Ref1 \\h ", r("Results"))),
       "=_Ref1", "text", ""},
      {"a page reference", target + p(field(" PAGEREF _Ref1 \\h ", r("3"))), "=_Ref1", "page", ""},
      {"a position reference", target + p(field(" REF _Ref1 \\p \\h ", r("above"))), "=_Ref1",
       "position", ""},
      {"a reference to a caption's label", caption + p(field(" REF _Ref2 \\h ", r("Figure 1"))),
       "=_Ref2", "label", ""},
      {"a reference to part of a paragraph keeps the text Word showed",
       target + p(field(" REF _Ref1 \\h ", r("Res"))), "", "",
       "1 cross-reference pointed at part of a paragraph and came in as the text Word showed: a "
       "reference here shows the whole paragraph, and does not change when the paragraph does"},
      {"a heading number of a paragraph that is not a heading",
       p(bookmark("_Ref3", r("Plain"))) + p(field(" REF _Ref3 \\r \\h ", r("2"))), "", "", ""},
      {"a bookmark the document lacks stays named", p(field(" REF _Nowhere \\h ", r("Somewhere"))),
       "_Nowhere", "text", ""},
      {"a simple field",
       target + p("<w:fldSimple w:instr=\" PAGEREF _Ref1 \">" + r("3") + "</w:fldSimple>"),
       "=_Ref1", "page", ""},
      {"a reference in a table cell",
       target + "<w:tbl><w:tr><w:tc>" + p(field(" PAGEREF _Ref1 \\h ", r("3"))) +
           "</w:tc></w:tr></w:tbl>",
       "=_Ref1", "page", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = doc_of(c.body);
    const auto* run = xref_run(doc);
    if (c.xref.empty()) {
      // Either no run was found or one was kept without a target; both mean that no live reference
      // was made.
      EXPECT_TRUE(!run || run->xref.empty());
    } else {
      // Must stop here on null, since the lines below read through the pointer.
      ASSERT_TRUE(run);
      std::string want = c.xref;
      // "=_Ref1" asks for two things: the run points at "_Ref1", and some block has that id.
      // "_Nowhere" has no "=", so only the name in the run is checked.
      if (want.starts_with("=")) {
        want = want.substr(1);
        // The block the bookmark starts in carries it as its id.
        bool found = false;
        for (const auto& b : doc.blocks) found = found || b.id == want;
        EXPECT_TRUE(found);
      }
      EXPECT_EQ(run->xref, want);
      EXPECT_EQ(run->xref_show, c.show);
      // A live reference replaces Word's instruction, so no field code may remain on the run as
      // well.
      EXPECT_TRUE(run->fld_code.empty());
    }
    if (c.note.empty()) {
      EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
    } else {
      EXPECT_EQ(doc.import_notes, std::vector<std::string>{c.note});
    }
  }
}

TEST(ReaderReferences, AReferenceToABookmarkInsideAParagraphStaysAWordField) {
  // The bookmark covers a word in the middle of its paragraph: the editor
  // cannot point at it, so the reference goes back to Word as it was.
  const Document doc = doc_of(p(r("The ") + bookmark("_Ref9", r("value")) + r(" is 4.")) +
                              p(r("See ") + field(" REF _Ref9 \\h ", r("value"))));
  // Found by its "fldref" id, since a kept field has no target of its own.
  const auto* run = xref_run(doc);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->fld, "fldref1");
  EXPECT_EQ(run->fld_code, "REF _Ref9 \\h");
  EXPECT_TRUE(run->xref.empty());
  EXPECT_EQ(run->text, "value");
  // The reference is no use in Word without its bookmark, so the bookmark must be kept too, as a
  // mark on exactly the run it covers.
  bool marked = false;
  for (const auto& r : doc.blocks[0].runs)
    marked = marked || (r.mark == "_Ref9" && r.text == "value");
  EXPECT_TRUE(marked);
}

// ---- fields kept for the round trip

TEST(ReaderFields, FieldsTheWriterCarriesAreKeptOnTheirResultRuns) {
  // Form data sits inside the field's begin mark. This box is on by default.
  const std::string check_box =
      "<w:ffData><w:name w:val=\"Check1\"/><w:enabled/><w:checkBox><w:sizeAuto/>"
      "<w:default w:val=\"1\"/></w:checkBox></w:ffData>";
  // In the expected list "|" alone is a run with neither field id nor code, that is plain text.
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> fld;  // of each run: "id|code"
    std::vector<std::string> notes;
  };
  // The date shows the rule for a result of several runs: the first has id and code, the bold
  // second only the id, so the code is written once. An empty result still gives one run to hold
  // the field. In the case of two fields not kept, "half" and "y" are formatted alike and come in
  // as one run, so a single "|" is expected. In the last, PAGE's result belongs to the outer IF.
  const Case cases[] = {
      {"a date keeps its code on its first result run",
       p(r("On ") + field(" DATE \\@ \"d MMMM yyyy\" ",
                          r("1 May") + "<w:r><w:rPr><w:b/></w:rPr><w:t> 2024</w:t></w:r>")),
       {"|", "fld1|DATE \\@ \"d MMMM yyyy\"", "fld1|"},
       {}},
      {"a check box with no result shows its form data",
       p("<w:r><w:fldChar w:fldCharType=\"begin\">" + check_box + "</w:fldChar></w:r>" +
         code(" FORMCHECKBOX ") + kSeparate + kEnd),
       {"fld1|FORMCHECKBOX"},
       {}},
      {"a text form field without form data is not kept",
       p(field(" FORMTEXT ", r("name"))),
       {"|"},
       {}},
      {"a field that would fetch a file stays as its text",
       p(field(" INCLUDETEXT \"c:\\\\x.docx\" ", r("included"))),
       {"|"},
       {"1 field that would run a program or fetch another file was left as the text it showed"}},
      {"a field of a kind not kept is said",
       p(field(" EQ \\f(1,2) ", r("half")) + field(" ASK x \"?\" ", r("y"))),
       {"|"},
       {"2 fields of a kind RuvivUdod does not keep were left as the text they showed"}},
      {"inside another kept field only the outer is kept",
       p(field_begin() + code(" IF 1 = 1 ") + kSeparate + field(" PAGE ", r("3")) + kEnd),
       {"fld1|IF 1 = 1"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = doc_of(c.body);
    ASSERT_FALSE(doc.blocks.empty());
    std::vector<std::string> got;
    for (const auto& run : doc.blocks[0].runs) got.push_back(run.fld + "|" + run.fld_code);
    // Comparing whole lists checks the number and order of the runs along with their fields.
    EXPECT_EQ(got, c.fld);
    EXPECT_EQ(doc.import_notes, c.notes);
  }
}

// A legacy form field lies in a bookmark of its own name, by which macros
// and REF fields read its value: the bookmark was dropped (no REF named it),
// and with it the field's name in Word's form.
TEST(ReaderFields, AFormFieldKeepsItsBookmark) {
  // The name in the form data is the same as the bookmark's below. That pairing sets this bookmark
  // apart from "Other", which no field owns.
  const std::string form =
      "<w:ffData><w:name w:val=\"Text1\"/><w:enabled/><w:textInput/></w:ffData>";
  const Document doc = doc_of(p(r("Name: ") + "<w:bookmarkStart w:id=\"0\" w:name=\"Text1\"/>" +
                                "<w:r><w:fldChar w:fldCharType=\"begin\">" + form +
                                "</w:fldChar></w:r>" + code(" FORMTEXT ") + kSeparate + r("John") +
                                "<w:r><w:rPr><w:b/></w:rPr><w:t> Smith</w:t></w:r>" + kEnd +
                                "<w:bookmarkEnd w:id=\"0\"/>" + r(" done.") +
                                "<w:bookmarkStart w:id=\"1\" w:name=\"Other\"/>" + r("plain") +
                                "<w:bookmarkEnd w:id=\"1\"/>"));
  ASSERT_FALSE(doc.blocks.empty());
  // Each run is written as text, field code and mark, so one comparison covers all three.
  std::vector<std::string> got;
  for (const auto& run : doc.blocks[0].runs)
    got.push_back(run.text + "|" + run.fld_code + "|" + run.mark);
  // The mark is on both result runs, since the bookmark spans them, while the code is on the first
  // only. " done." and "plain" came from separate runs but arrive as one, because the bookmark
  // between them is gone and nothing else tells them apart.
  EXPECT_EQ(got, (std::vector<std::string>{"Name: ||", "John|FORMTEXT|Text1", " Smith||Text1",
                                           " done.plain||"}))
      << "a bookmark nothing names is still not kept";
}

// ---- content controls

std::string sdt(std::string_view content, std::string_view pr = "<w:alias w:val=\"Name\"/>") {
  // The content is markup of any level: runs, paragraphs, cells or rows. The same helper thus
  // builds each kind of control, depending on where its result is put.
  return "<w:sdt><w:sdtPr>" + std::string(pr) + "</w:sdtPr><w:sdtContent>" + std::string(content) +
         "</w:sdtContent></w:sdt>";
}

// The text is for a count of exactly one control, so a case that expects it must lose just one.
const std::string kNote =
    "1 content control came in as the content it held: RuvivUdod has no form controls";

TEST(ReaderControls, ControlsAreKeptOnWhatTheyWrap) {
  // The properties are kept with their w:sdtPr element around them, not just what is inside it.
  const std::string pr = "<w:sdtPr><w:alias w:val=\"Name\"/></w:sdtPr>";
  {
    // Around runs: the first run takes the id and the properties, the
    // next the id only.
    const Document doc =
        doc_of(p(r("Name: ") + sdt(r("Jane") + "<w:r><w:rPr><w:b/></w:rPr><w:t> Doe</w:t></w:r>")));
    const auto& runs = doc.blocks.at(0).runs;
    // The bold " Doe" cannot join "Jane", so the control spans two runs and shows how its id is
    // shared between them.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[0].sdt.empty());
    EXPECT_EQ(runs[1].sdt, "sdt1");
    EXPECT_EQ(runs[1].sdt_pr, pr);
    EXPECT_EQ(runs[2].sdt, "sdt1");
    EXPECT_TRUE(runs[2].sdt_pr.empty());
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  }
  {
    // Around paragraphs, after an empty control that opened nothing.
    const Document doc = doc_of("<w:sdt/>" + sdt(p(r("one")) + p(r("two"))) + p(r("after")));
    ASSERT_EQ(doc.blocks.size(), 3u);
    // The number is 2 and not 1: the empty control before it used up an id although nothing in the
    // document carries it.
    EXPECT_EQ(doc.blocks[0].sdt, "sdt2");
    EXPECT_EQ(doc.blocks[0].sdt_pr, pr);
    EXPECT_EQ(doc.blocks[1].sdt, "sdt2");
    EXPECT_TRUE(doc.blocks[1].sdt_pr.empty());
    EXPECT_TRUE(doc.blocks[2].sdt.empty());
    EXPECT_EQ(doc.import_notes, std::vector<std::string>{kNote});  // the empty one
  }
  {
    // Around a cell's paragraph, around a row's cells and around rows.
    const std::string cell = "<w:tc>" + sdt(p(r("a"))) + "</w:tc>";
    // Ids follow the order in which the controls open: the one around the row is sdt1, the one
    // inside the first cell sdt2 and the one around the second cell sdt3.
    const std::string row = "<w:tr>" + cell + sdt("<w:tc>" + p(r("b")) + "</w:tc>") + "</w:tr>";
    const Document doc = doc_of("<w:tbl>" + sdt(row) + "<w:tr><w:tc>" + p(r("c")) +
                                "</w:tc><w:tc>" + p(r("d")) + "</w:tc></w:tr></w:tbl>");
    const Block& table = doc.blocks.at(0);
    ASSERT_EQ(table.rows.size(), 2u);
    // The list of row controls is shorter than the list of rows: it has an entry for the first,
    // and none for the second, which has no control.
    ASSERT_EQ(table.row_sdt.size(), 1u);
    ASSERT_EQ(table.row_sdt[0].size(), 1u);
    EXPECT_EQ(table.row_sdt[0][0].id, "sdt1");
    ASSERT_EQ(table.rows[0][1].sdt_wrap.size(), 1u);
    EXPECT_EQ(table.rows[0][1].sdt_wrap[0].id, "sdt3");
    // The first cell's control wraps a paragraph, so it is kept on a block inside the cell and not
    // in the cell's own sdt_wrap.
    const auto& in_cell = table.rows[0][0].blocks;
    ASSERT_EQ(in_cell.size(), 1u);
    EXPECT_EQ(in_cell[0].sdt, "sdt2");
    EXPECT_EQ(in_cell[0].sdt_pr, pr);
    EXPECT_TRUE(doc.import_notes.empty()) << doc.import_notes.front();
  }
}

// The content comes in either way; what is checked is the count of controls lost. In the nested
// case the outer is kept, so only the inner is counted. The gallery case expects no note at all.
TEST(ReaderControls, ControlsThatCannotBeKeptComeInAsTheirContent) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"inside another kept inline control only the outer is kept",
       p(sdt(r("a") + sdt(r("b")))),
       {kNote}},
      {"properties the cleaner refuses", p(sdt(r("a"), "<w:unknownThing/>")), {kNote}},
      {"in a text box",
       p("<w:r><w:pict><v:textbox><w:txbxContent>" + sdt(p(r("boxed"))) +
         "</w:txbxContent></v:textbox></w:pict></w:r>"),
       {kNote}},
      {"a gallery of document parts is not counted",
       sdt(p(r("Contents")),
           "<w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
           "</w:docPartObj>"),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Document doc = doc_of(c.body);
    EXPECT_EQ(doc.import_notes, c.notes);
  }
}

}  // namespace
