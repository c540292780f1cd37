// Chart parts written for the editor's own charts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx_chartkeep/keep.h"
#include "docx_chartwrite/chart_xml.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_chartwrite;
using orvel_docx::docx_model::Chart;
using Rows = std::vector<std::vector<std::string>>;

// When nothing was written, the failure is recorded with the chart's type and an empty string is
// returned, so the checks that follow run on text and not on an empty optional.
std::string xml_of(const Chart& c) {
  const auto x = chart_xml(c);
  EXPECT_TRUE(x) << c.type;
  return x.value_or("");
}

bool has(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". The tags searched for here cannot overlap themselves.
std::size_t count(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// Every part is one well-formed root element under its namespaces.
void expect_well_formed(const std::string& xml) {
  // The whole text is read to its end, so an error behind the last checked piece is found too. A
  // failed ASSERT returns from this helper but not from the test that called it.
  orvel_xml::Reader reader(xml);
  for (;;) {
    const auto& e = reader.next();
    ASSERT_NE(e.kind, orvel_xml::Kind::error) << reader.error().message;
    if (e.kind == orvel_xml::Kind::eof) break;
  }
  EXPECT_EQ(orvel_docx::docx_chartkeep::root_of(xml), "chartSpace");
}

TEST(ChartWrite, AColumnChartOfOneSeries) {
  // The fields of Chart are given in order: type, title, column names, rows. The first column
  // holds the categories and the others are series.
  const std::string x =
      xml_of({"column", "", {"Month", "Rain"}, Rows{{"Jan", "12"}, {"Feb", "9"}}});
  expect_well_formed(x);
  EXPECT_TRUE(x.starts_with(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><c:chartSpace "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"));
  // Row 1 of the sheet holds the names, so two data rows take rows 2 and 3. Categories are in
  // column A and the first series is in B.
  EXPECT_TRUE(has(x, "<c:f>Sheet1!$B$2:$B$3</c:f>"));
  EXPECT_TRUE(has(x, "<c:f>Sheet1!$A$2:$A$3</c:f>"));
  EXPECT_TRUE(has(x, "<c:f>Sheet1!$B$1</c:f>"));
  EXPECT_TRUE(has(x, "<c:barDir val=\"col\"/>"));
  // A single series gets no legend here, while the bar chart with two series below does.
  EXPECT_FALSE(has(x, "<c:legend>"));
  EXPECT_TRUE(has(x, "<c:autoTitleDeleted val=\"1\"/>"));
  EXPECT_TRUE(has(x, "<c:pt idx=\"0\"><c:v>12</c:v></c:pt><c:pt idx=\"1\"><c:v>9</c:v></c:pt>"));
  EXPECT_TRUE(has(
      x, "<c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"b\"/>"));
  EXPECT_TRUE(has(x, "<c:crosses val=\"autoZero\"/><c:crossBetween val=\"between\"/>"));
}

TEST(ChartWrite, EachTypeHasItsElementsAndLook) {
  const Rows rows = {{"a", "1", "2"}, {"b", "3", "4"}};
  const std::string bar = xml_of({"bar", "T", {"k", "x", "y"}, rows});
  expect_well_formed(bar);
  EXPECT_TRUE(has(bar, "<c:barDir val=\"bar\"/>"));
  // Horizontal bars run their categories from the bottom up by default. Reversing the axis puts
  // the first row on top, and crossing at max then brings the value axis back to the bottom edge.
  EXPECT_TRUE(has(
      bar, "<c:orientation val=\"maxMin\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"l\"/>"));
  EXPECT_TRUE(has(bar, "<c:crosses val=\"max\"/>"));
  EXPECT_TRUE(has(bar, "<c:legend><c:legendPos val=\"b\"/>"));
  EXPECT_TRUE(
      has(bar, "<c:gapWidth val=\"39\"/><c:overlap val=\"0\"/><c:axId val=\"500000001\"/>"));

  const std::string line = xml_of({"line", "", {"k", "x", "y"}, rows});
  expect_well_formed(line);
  EXPECT_EQ(count(line, "<c:smooth val=\"0\"/>"), 2u);
  EXPECT_TRUE(has(
      line,
      "<c:marker val=\"1\"/><c:axId val=\"500000001\"/><c:axId val=\"500000002\"/></c:lineChart>"));
  EXPECT_TRUE(has(line, "<a:ln w=\"21431\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"E0823D\"/>"));

  // The rows still hold three cells while two columns are named, so the part must come out well
  // formed with more cells than columns.
  const std::string area = xml_of({"area", "", {"k", "x"}, rows});
  expect_well_formed(area);
  EXPECT_TRUE(has(area, "<a:srgbClr val=\"2F6FB3\"><a:alpha val=\"18000\"/></a:srgbClr>"));
  EXPECT_FALSE(has(area, "<c:smooth"));

  // A pie has no axes, so neither axis elements nor their ids may appear, and its legend stands at
  // the right instead of the bottom.
  const std::string pie = xml_of({"pie", "", {"k", "x", "y"}, rows});
  expect_well_formed(pie);
  EXPECT_TRUE(has(pie, "<c:legend><c:legendPos val=\"r\"/>"));
  EXPECT_FALSE(has(pie, "<c:catAx>"));
  EXPECT_FALSE(has(pie, "<c:axId"));
  EXPECT_EQ(count(pie, "<c:ser>"), 1u);  // the first series alone
}

TEST(ChartWrite, ATablesCellsDecideItsRowsAndNumbers) {
  const std::string x = xml_of({"column",
                                "",
                                {"k", "x", "y"},
                                Rows{{"none", "", "kg"},
                                     {"half", "1.50", ""},
                                     {"big", "2e3", "1e30"},
                                     {"neg", "-0", "12 kg"}}});
  // The row without a number is left out; empty or text cells give 0.
  EXPECT_FALSE(has(x, "<c:v>none</c:v>"));
  // Three of four rows are left: "none" has no number in either column, whereas "half" has one in
  // x and so keeps its empty y as 0. The references are counted after the row is dropped, giving
  // rows 2 to 4, and the points are numbered 0 to 2.
  EXPECT_TRUE(has(x, "<c:ptCount val=\"3\"/>"));
  EXPECT_TRUE(has(
      x,
      "<c:f>Sheet1!$B$2:$B$4</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount "
      "val=\"3\"/><c:pt idx=\"0\"><c:v>1.5</c:v></c:pt><c:pt idx=\"1\"><c:v>2000</c:v></c:pt><c:pt "
      "idx=\"2\"><c:v>0</c:v></c:pt>"));
  EXPECT_TRUE(has(x,
                  "<c:pt idx=\"0\"><c:v>0</c:v></c:pt><c:pt idx=\"1\"><c:v>1e30</c:v></c:pt><c:pt "
                  "idx=\"2\"><c:v>0</c:v></c:pt>"));

  // Spaces around a number and one leading plus are accepted, and the plus may stand before a
  // minus but not after it. A dot needs digits on both sides, an exponent needs digits, and a
  // value too large for a double gives nothing instead of infinity.
  const struct {
    const char* cell;
    std::optional<double> value;
  } numbers[] = {{"1.50", 1.5},
                 {" +7 ", 7},
                 {"+-5", -5},
                 {"-2E-3", -0.002},
                 {".5", std::nullopt},
                 {"5.", std::nullopt},
                 {"1e", std::nullopt},
                 {"12 kg", std::nullopt},
                 {"1e999", std::nullopt},
                 {"inf", std::nullopt},
                 {"0x1", std::nullopt},
                 {"", std::nullopt},
                 {"-+5", std::nullopt}};
  for (const auto& n : numbers) EXPECT_EQ(number(n.cell), n.value) << n.cell;
  // Small numbers are written out in full up to a point and with an exponent beyond it, which has
  // no plus sign when positive. Negative zero loses its sign, and the 27-digit literal comes back
  // with the 17 digits its double needs.
  EXPECT_EQ(cache_number(1.5e-7), "0.00000015");
  EXPECT_EQ(cache_number(1.5e-30), "1.5e-30");
  EXPECT_EQ(cache_number(-0.0), "0");
  EXPECT_EQ(cache_number(123456789012345678901234567.0), "1.2345678901234568e26");
}

TEST(ChartWrite, PiesKeepTheirPositiveSlices) {
  const std::string x =
      xml_of({"pie", "", {"k", "v"}, Rows{{"a", "4"}, {"b", "0"}, {"c", "-2"}, {"d", "3"}}});
  // Slices of 0 and -2 are left out and the rest are numbered anew, so d moves from the fourth row
  // to index 1 and takes the second colour.
  EXPECT_TRUE(has(x, "<c:v>a</c:v></c:pt><c:pt idx=\"1\"><c:v>d</c:v>"));
  EXPECT_FALSE(has(x, "<c:v>b</c:v>"));
  EXPECT_EQ(count(x, "<c:dPt>"), 2u);
  EXPECT_TRUE(has(x,
                  "<c:dPt><c:idx val=\"0\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr "
                  "val=\"2F6FB3\"/>"));
  EXPECT_TRUE(has(x,
                  "<c:dPt><c:idx val=\"1\"/><c:bubble3D val=\"0\"/><c:spPr><a:solidFill><a:srgbClr "
                  "val=\"E0823D\"/>"));
  // With no positive value there is no slice to draw, and nothing is written at all.
  EXPECT_FALSE(chart_xml({"pie", "", {"k", "v"}, Rows{{"a", "0"}, {"b", "-1"}}}));
}

TEST(ChartWrite, ColumnLettersAndPalette) {
  // Index 0 is the first series, and it gives B because A holds the categories. The letters thus
  // belong to index + 1: 25 is Z, 26 is AA, and 702 is AAA, the first column after ZZ.
  EXPECT_EQ(column_letters(0), "B");
  EXPECT_EQ(column_letters(24), "Z");
  EXPECT_EQ(column_letters(25), "AA");
  EXPECT_EQ(column_letters(26), "AB");
  EXPECT_EQ(column_letters(701), "AAA");
  std::vector<std::string> columns = {"k"};
  std::vector<std::string> row = {"a"};
  // Column names and cells are added in step, so series s26 has 26 as its value and the single row
  // is as wide as the header.
  for (int i = 0; i < 27; ++i) {
    columns.push_back("s" + std::to_string(i));
    row.push_back(std::to_string(i));
  }
  const std::string x = xml_of({"column", "", columns, Rows{row}});
  // The 27th series: column AB, palette entry 26 mod 8 = 2.
  EXPECT_TRUE(has(
      x, "<c:ser><c:idx val=\"26\"/><c:order val=\"26\"/><c:tx><c:strRef><c:f>Sheet1!$AB$1</c:f>"));
  EXPECT_TRUE(
      has(x,
          "<c:v>s26</c:v></c:pt></c:strCache></c:strRef></c:tx><c:spPr><a:solidFill><a:srgbClr "
          "val=\"3F9A5A\"/>"));
}

TEST(ChartWrite, TitlesAndNamesAreEscapedAndCut) {
  // A title made of spaces counts as no title.
  EXPECT_TRUE(has(xml_of({"line", "   ", {"k", "v"}, Rows{{"a", "1"}}}),
                  "<c:autoTitleDeleted val=\"1\"/>"));
  const std::string x =
      xml_of({"line", " A<b>&\"c'\x01\td ", {"k", "<s>&\"\x02"}, Rows{{"a", "1"}}});
  expect_well_formed(x);
  // Outer spaces are trimmed and the control character is removed, while the tab stays and the
  // apostrophe is not escaped.
  EXPECT_TRUE(has(x, "<a:t>A&lt;b&gt;&amp;&quot;c'\td</a:t>"));
  EXPECT_TRUE(has(x, "<c:v>&lt;s&gt;&amp;&quot;</c:v>"));
  EXPECT_TRUE(has(x, "<c:autoTitleDeleted val=\"0\"/>"));
  EXPECT_EQ(esc("a\xEF\xBF\xBE\xEF\xBF\xBFz\r\n"), "az\r\n");
  // Names and the title are cut to 255 characters, not bytes.
  const std::string long_name(300, 'n');
  std::string long_title;
  // The character takes two bytes, so the 255 that are kept are 510 bytes long. A cut at 255 bytes
  // would fall inside a character, as 255 is odd.
  for (int i = 0; i < 300; ++i) long_title += "\xC3\xA9";
  const std::string y = xml_of({"column", long_title, {"k", long_name}, Rows{{"a", "1"}}});
  EXPECT_TRUE(has(y, "<c:v>" + std::string(255, 'n') + "</c:v>"));
  EXPECT_FALSE(has(y, std::string(256, 'n')));
  std::string cut_title;
  for (int i = 0; i < 255; ++i) cut_title += "\xC3\xA9";
  // Having the closing tag in the searched text pins the exact length; without it a longer title
  // would match too.
  EXPECT_TRUE(has(y, "<a:t>" + cut_title + "</a:t>"));
}

TEST(ChartWrite, WhatItWillNotWrite) {
  const Rows one = {{"a", "1"}};
  // Types are matched exactly, so "Column" with a capital is as unknown as "radar".
  EXPECT_FALSE(chart_xml({"radar", "", {"k", "v"}, one}));
  EXPECT_FALSE(chart_xml({"Column", "", {"k", "v"}, one}));
  EXPECT_FALSE(chart_xml({"column", "", {"k"}, one}));
  EXPECT_FALSE(chart_xml({"column", "", {}, one}));
  EXPECT_FALSE(chart_xml({"column", "", {"k", "v"}, Rows{}}));
  // A row without cells is allowed in the input but has no number, so like the row with "x" it is
  // left out, and no rows remain.
  EXPECT_FALSE(chart_xml({"column", "", {"k", "v"}, Rows{{"a", "x"}, {}}}));

  std::vector<std::string> columns(257, "s");
  EXPECT_FALSE(chart_xml({"column", "", columns, Rows{std::vector<std::string>(257, "1")}}));
  // The limit of 256 includes the category column, which leaves room for 255 series.
  columns.resize(256);
  EXPECT_TRUE(chart_xml({"column", "", columns, Rows{std::vector<std::string>(256, "1")}}));

  Rows rows(4001, {"a", "1"});
  EXPECT_FALSE(chart_xml({"line", "", {"k", "v"}, rows}));
  // The limit is inclusive: 4000 rows with a number are written and 4001 are refused, not
  // shortened.
  rows.resize(4000);
  EXPECT_TRUE(chart_xml({"line", "", {"k", "v"}, rows}));
  // Rows without a number do not count towards the 4000.
  rows.push_back({"b", "x"});
  EXPECT_TRUE(chart_xml({"line", "", {"k", "v"}, rows}));

  // A category cache repeated in every series past 4 MiB.
  const Rows wide(2000, {std::string(255, 'c'), "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"});
  // The categories are 2000 × 255 = 510,000 bytes, and ten series repeat them to 5,100,000, past
  // the 4,194,304 of 4 MiB. Rows and columns are within their own limits, so it is the size that
  // refuses this chart.
  EXPECT_FALSE(chart_xml({"column", "", std::vector<std::string>(11, "s"), wide}));
  // One cache of 20,000 × 255 bytes passes the limit by itself, and str_cache() then gives no
  // result, so the size is checked at this level as well.
  EXPECT_FALSE(str_cache("R", std::vector<std::string>(20000, std::string(255, 'x'))));
}

}  // namespace
