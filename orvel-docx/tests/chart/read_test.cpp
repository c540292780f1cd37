// Word chart parts read into the editor's chart table: the broad type, the
// title, series names and the rows of cached values.
#include "docx_chart/read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_parts.h"
#include "corpus.h"
#include "docx_chartwrite/chart_xml.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"

namespace {

using orvel_docx::docx_chart::read;
using orvel_docx::docx_chart::shortest;
using orvel_docx::docx_model::Chart;
using Rows = std::vector<std::vector<std::string>>;
using chart_parts::part;
using chart_parts::ser;

void expect_chart(const std::optional<Chart>& got, const Chart& want, const std::string& what) {
  ASSERT_TRUE(got) << what;
  EXPECT_EQ(got->type, want.type) << what;
  EXPECT_EQ(got->title, want.title) << what;
  EXPECT_EQ(got->columns, want.columns) << what;
  EXPECT_EQ(got->rows, want.rows) << what;
}

TEST(ChartRead, TheChartTypeElementsGiveTheBroadTypes) {
  const std::string one = ser("", {}, {{"0", "1"}});
  const struct {
    std::string element;
    std::string bar_dir;
    std::string type;
  } cases[] = {
      {"c:barChart", "col", "column"},   {"c:barChart", "bar", "bar"},
      {"c:bar3DChart", "bar", "bar"},    {"c:barChart", "", "column"},
      {"c:lineChart", "", "line"},       {"c:line3DChart", "", "line"},
      {"c:stockChart", "", "line"},      {"c:radarChart", "", "line"},
      {"c:scatterChart", "", "scatter"}, {"c:bubbleChart", "", "scatter"},
      {"c:areaChart", "", "area"},       {"c:area3DChart", "", "area"},
      {"c:pieChart", "", "pie"},         {"c:pie3DChart", "", "pie"},
      {"c:ofPieChart", "", "pie"},       {"c:doughnutChart", "", "donut"},
  };
  for (const auto& c : cases) {
    const std::string dir = c.bar_dir.empty() ? "" : "<c:barDir val=\"" + c.bar_dir + "\"/>";
    const auto chart = read(part("<" + c.element + ">" + dir + one + "</" + c.element + ">"));
    ASSERT_TRUE(chart) << c.element;
    EXPECT_EQ(chart->type, c.type) << c.element << " " << c.bar_dir;
  }
  // A bar direction written in another case is not "bar".
  EXPECT_EQ(read(part("<c:barChart><c:barDir val=\"Bar\"/>" + one + "</c:barChart>"))->type,
            "column");
  // Surface charts, or no chart-type element: nothing.
  for (const std::string other : {"c:surfaceChart", "c:surface3DChart", "c:plotArea"})
    EXPECT_FALSE(read(part("<" + other + ">" + one + "</" + other + ">"))) << other;
  // The first chart type met wins and gathers every series of the part.
  const auto combined = read(part("<c:lineChart>" + one + "</c:lineChart><c:barChart>" +
                                  ser("B", {}, {{"0", "2"}}) + "</c:barChart>"));
  ASSERT_TRUE(combined);
  EXPECT_EQ(combined->type, "line");
  EXPECT_EQ(combined->columns, (std::vector<std::string>{"Category", "Series 1", "B"}));
}

TEST(ChartRead, TheLegendAndTheSeriesOwnColoursAreRead) {
  const std::string own =
      "<c:ser><c:spPr><a:solidFill><a:srgbClr val=\"4472C4\"/></a:solidFill><a:ln><a:solidFill>"
      "<a:srgbClr val=\"000000\"/></a:solidFill></a:ln></c:spPr><c:dPt><c:spPr><a:solidFill>"
      "<a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr></c:dPt><c:val><c:numRef><c:numCache>"
      "<c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>";
  // A point's colour or a label's is not the series'; a scheme colour is no
  // colour of its own.
  const std::string marked =
      "<c:ser><c:marker><c:spPr><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill></c:spPr>"
      "</c:marker><c:spPr><a:ln><a:solidFill><a:schemeClr val=\"accent2\"/></a:solidFill></a:ln>"
      "</c:spPr><c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>2</c:v></c:pt></c:numCache>"
      "</c:numRef></c:val></c:ser>";
  const auto both = read(part("<c:barChart>" + own + marked + "</c:barChart>"));
  ASSERT_TRUE(both);
  EXPECT_EQ(both->colours, (std::vector<std::string>{"#4472c4", ""}));
  EXPECT_EQ(both->legend, "none");
  const auto legend = [&](const std::string& inside) {
    const std::string body = "<c:barChart>" + marked + "</c:barChart></c:plotArea><c:legend>" +
                             inside + "</c:legend><c:plotArea>";
    const auto chart = read(part(body));
    EXPECT_TRUE(chart->colours.empty());
    return chart->legend;
  };
  EXPECT_EQ(legend("<c:legendPos val=\"b\"/>"), "b");
  EXPECT_EQ(legend("<c:legendPos val=\"tr\"/>"), "tr");
  EXPECT_EQ(legend("<c:legendPos val=\"middle\"/>"), "r");
  EXPECT_EQ(legend(""), "r");
  // A scatter's series is drawn as its markers, which give its colour.
  const auto scatter = read(part("<c:scatterChart>" + marked + own + "</c:scatterChart>"));
  ASSERT_TRUE(scatter);
  EXPECT_EQ(scatter->colours, (std::vector<std::string>{"#00ff00", "#4472c4"}));
}

// The chart's text face is the one the chart space's own text properties
// name; a title's or an axis's face is its own.
TEST(ChartRead, TheFaceOfTheChartsTextIsRead) {
  const std::string one = "<c:barChart>" + ser("A", {}, {{"0", "1"}}) + "</c:barChart>";
  const auto face = [&](const std::string& body, const std::string& after) {
    const auto chart = read(part(body, after));
    EXPECT_TRUE(chart);
    return chart ? chart->font : std::string("(none)");
  };
  const auto text_props = [](const std::string& typeface) {
    return "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1000\"><a:latin "
           "typeface=\"" +
           typeface + "\"/></a:defRPr></a:pPr><a:endParaRPr lang=\"en-US\"/></a:p></c:txPr>";
  };
  EXPECT_EQ(face(one, ""), "");
  EXPECT_EQ(face(one, text_props("Georgia")), "Georgia");
  EXPECT_EQ(face(one, text_props("+mn-lt")), "+mn-lt");
  // An axis's text properties sit deeper: not the chart's.
  EXPECT_EQ(face(one + "<c:valAx>" + text_props("Arial") + "</c:valAx>", ""), "");
}

// The look Word draws a chart with: the title's size, weight, colour and
// manual place, the chart space's fill and border, the value axis's title;
// colours kept as their a:solidFill for the import to work out, the first
// run's own properties over the paragraph's.
TEST(ChartRead, TheTitlesLookAndTheChartSpacesFillAndBorderAreRead) {
  const auto fill = [](const std::string& colour) {
    return "<a:solidFill>" + colour + "</a:solidFill>";
  };
  const std::string accent = R"(<a:schemeClr val="accent5"><a:lumMod val="75000"/></a:schemeClr>)";
  const std::string title =
      "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:pPr><a:defRPr sz=\"1600\" b=\"1\">" +
      fill(accent) +
      "</a:defRPr></a:pPr><a:r><a:rPr/><a:t>Sample</a:t></a:r></a:p></c:rich></c:tx>"
      "<c:layout><c:manualLayout><c:xMode val=\"edge\"/><c:yMode val=\"edge\"/>"
      "<c:x val=\"0.36\"/><c:y val=\"2.5e-002\"/></c:manualLayout></c:layout>"
      "<c:spPr>" +
      fill(R"(<a:srgbClr val="FF0000"/>)") + "</c:spPr></c:title>";
  const std::string value_axis =
      "<c:valAx><c:axId val=\"2\"/><c:delete val=\"0\"/><c:axPos val=\"l\"/><c:title><c:tx><c:rich>"
      "<a:p><a:pPr><a:defRPr sz=\"900\" b=\"1\"/></a:pPr><a:r><a:rPr sz=\"1100\">" +
      fill(accent) + "</a:rPr><a:t>Sales</a:t></a:r></a:p></c:rich></c:tx></c:title></c:valAx>";
  const std::string bars = "<c:barChart>" + ser("A", {}, {{"0", "1"}}) + "</c:barChart>";
  const std::string space = "<c:spPr>" + fill(R"(<a:schemeClr val="bg1"/>)") + "<a:ln w=\"9525\">" +
                            fill(R"(<a:schemeClr val="tx2"><a:lumMod val="15000"/>)"
                                 R"(<a:lumOff val="85000"/></a:schemeClr>)") +
                            "</a:ln></c:spPr>";
  const auto chart =
      read(part(title + "<c:plotArea>" + bars + value_axis + "</c:plotArea>", space));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->title, "Sample");
  EXPECT_FLOAT_EQ(chart->title_size_pt, 16);
  EXPECT_TRUE(chart->title_bold);
  EXPECT_EQ(chart->title_colour, fill(accent))
      << "the title box's own fill is not its text's colour";
  EXPECT_EQ(chart->title_place, (std::vector<double>{0.36, 0.025}));
  EXPECT_EQ(chart->fill, fill(R"(<a:schemeClr val="bg1"></a:schemeClr>)"));
  EXPECT_EQ(chart->border, fill(R"(<a:schemeClr val="tx2"><a:lumMod val="15000"/>)"
                                R"(<a:lumOff val="85000"/></a:schemeClr>)"));
  EXPECT_EQ(chart->value_title, "Sales");
  EXPECT_FLOAT_EQ(chart->value_title_size_pt, 11) << "the run's size over the paragraph's";
  EXPECT_TRUE(chart->value_title_bold);
  EXPECT_EQ(chart->value_title_colour, chart->title_colour);

  // Without them, Word's defaults: nothing read; a deleted axis's title, an
  // unbordered chart and a title placed by factors read as unset.
  const std::string plain = R"(<c:spPr><a:noFill/><a:ln><a:noFill/></a:ln></c:spPr>)";
  std::string factored = title;
  factored.replace(factored.find("\"edge\""), 6, "\"factor\"");
  std::string deleted = value_axis;
  deleted.replace(deleted.find("<c:delete val=\"0\"/>"), 19, "<c:delete val=\"1\"/>");
  const auto bare = read(part(factored + "<c:plotArea>" + bars + deleted + "</c:plotArea>", plain));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->title_place.empty());
  EXPECT_TRUE(bare->fill.empty() && bare->border.empty());
  EXPECT_TRUE(bare->value_title.empty());

  // A place with no modes is by factors too; a fill holding two colours
  // keeps the first, closed once.
  std::string unmoded = title;
  unmoded.replace(unmoded.find("<c:xMode"), 42, "");
  const std::string twice =
      "<c:spPr>" + fill(R"(<a:srgbClr val="FF0000"/><a:srgbClr val="00FF00"/>)") + "</c:spPr>";
  const auto loose = read(part(unmoded + "<c:plotArea>" + bars + "</c:plotArea>", twice));
  ASSERT_TRUE(loose);
  EXPECT_TRUE(loose->title_place.empty());
  EXPECT_EQ(loose->fill, fill(R"(<a:srgbClr val="FF0000"></a:srgbClr>)"));

  // Each axis's title by the axis it names: a column chart's categories
  // along the foot, a bar chart's up the side and its values along the
  // foot, a scatter's x axis as its categories.
  const auto axis = [](const char* kind, const char* pos, const char* text) {
    return std::string("<c:") + kind + "><c:axId val=\"1\"/><c:delete val=\"0\"/><c:axPos val=\"" +
           pos + "\"/><c:title><c:tx><c:rich><a:p><a:r><a:rPr sz=\"1000\"/><a:t>" + text +
           "</a:t></a:r></a:p></c:rich></c:tx></c:title></c:" + kind + ">";
  };
  const std::string across =
      "<c:barChart><c:barDir val=\"bar\"/>" + ser("A", {}, {{"0", "1"}}) + "</c:barChart>";
  const std::string xy =
      "<c:scatterChart>" + ser("A", {{"0", "1"}}, {{"0", "2"}}) + "</c:scatterChart>";
  struct Case {
    std::string plot;
    std::string value, category;
  } cases[] = {
      {bars + axis("catAx", "b", "Quarter") + axis("valAx", "l", "Sales"), "Sales", "Quarter"},
      {across + axis("catAx", "l", "Team") + axis("valAx", "b", "Hours"), "Hours", "Team"},
      {xy + axis("valAx", "b", "Hours") + axis("valAx", "l", "Score"), "Score", "Hours"},
      {bars + axis("dateAx", "b", "Day") + axis("valAx", "b", "Odd"), "", "Day"},
  };
  for (const Case& c : cases) {
    const auto titled = read(part("<c:plotArea>" + c.plot + "</c:plotArea>"));
    ASSERT_TRUE(titled) << c.plot;
    EXPECT_EQ(titled->value_title, c.value) << c.plot;
    EXPECT_EQ(titled->category_title, c.category) << c.plot;
    if (!c.category.empty()) {
      EXPECT_FLOAT_EQ(titled->category_title_size_pt, 10) << c.plot;
    }
  }
  // An axis opened inside a title's text adds no axis.
  std::string nested = axis("catAx", "b", "Outer");
  nested.insert(nested.find("<a:t>"), axis("valAx", "l", "Inner") + axis("valAx", "l", "More"));
  const auto odd = read(part("<c:plotArea>" + bars + nested + "</c:plotArea>"));
  ASSERT_TRUE(odd);
  EXPECT_NE(odd->category_title.find("Outer"), std::string::npos) << odd->category_title;
  EXPECT_TRUE(odd->value_title.empty()) << odd->value_title;

  // A hostile colour keeps to one bounded element list with plain values.
  std::string deep = "<c:spPr><a:solidFill><a:srgbClr val=\"1&quot;/&gt;\">";
  for (int i = 0; i < 2000; ++i) deep += R"(<a:alpha val="1"/>)";
  deep += "</a:srgbClr></a:solidFill></c:spPr>";
  const auto hostile = read(part(bars, deep));
  ASSERT_TRUE(hostile);
  EXPECT_LT(hostile->fill.size(), 500u);
  EXPECT_EQ(hostile->fill.rfind("<a:solidFill><a:srgbClr><a:alpha", 0), 0u) << hostile->fill;
  EXPECT_EQ(hostile->fill.find('&'), std::string::npos) << hostile->fill;
}

TEST(ChartRead, ACombinationOfChartTypesIsTold) {
  const std::string one = ser("", {}, {{"0", "1"}});
  using orvel_docx::docx_chart::combines_types;
  EXPECT_TRUE(combines_types(
      part("<c:barChart>" + one + "</c:barChart><c:lineChart>" + one + "</c:lineChart>")));
  EXPECT_FALSE(combines_types(
      part("<c:barChart>" + one + "</c:barChart><c:barChart>" + one + "</c:barChart>")));
  EXPECT_FALSE(combines_types(part("<c:pieChart>" + one + "</c:pieChart>")));
}

TEST(ChartRead, TitlesComeFromTheTitlesRunsAlone) {
  const std::string body = "<c:barChart>" + ser("S", {}, {{"0", "1"}}) + "</c:barChart>";
  const auto title = [&](const std::string& t) { return read(part(t + body))->title; };
  EXPECT_EQ(
      title("<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales</a:t></a:r></a:p><a:p><a:r><a:t>2024</a:t>"
            "</a:r></a:p></c:rich></c:tx></c:title>"),
      "Sales 2024");
  EXPECT_EQ(
      title(
          "<c:title><c:tx><c:rich><a:p><a:r><a:t>Sales </a:t></a:r></a:p><a:p><a:r><a:t>2024</a:t>"
          "</a:r></a:p></c:rich></c:tx></c:title>"),
      "Sales 2024");
  EXPECT_EQ(
      title("<c:title><c:tx><c:rich><a:p><a:r><a:t>A</a:t></a:r><a:br/><a:r><a:t>B</a:t></a:r>"
            "</a:p></c:rich></c:tx></c:title>"),
      "A B");
  // A title taken from a cell reference is not read; spaces round it go.
  EXPECT_EQ(title("<c:title><c:tx><c:strRef><c:f>Sheet1!$A$1</c:f><c:strCache><c:pt idx=\"0\">"
                  "<c:v>Ref</c:v></c:pt></c:strCache></c:strRef></c:tx></c:title>"),
            "");
  EXPECT_EQ(
      title("<c:title><c:tx><c:rich><a:p><a:r><a:t>  R&amp;D  </a:t></a:r></a:p></c:rich></c:tx>"
            "</c:title>"),
      "R&D");
  // An axis title after the series does not become the chart's title, and
  // its text goes nowhere.
  const auto axis =
      read(part("<c:barChart>" + ser("S", {}, {{"0", "1"}}) +
                "</c:barChart><c:catAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Axis</a:t>"
                "</a:r></a:p></c:rich></c:tx></c:title></c:catAx>"));
  EXPECT_EQ(axis->title, "");
  EXPECT_EQ(axis->columns[1], "S");
}

TEST(ChartRead, RowsFollowTheValueIndicesOfTheKeptSeries) {
  // Five rows from two series of three and five values; labels from
  // whichever series has one, else the index plus one.
  expect_chart(
      read(part(
          "<c:lineChart>" +
          ser("A", {{"0", "Jan"}, {"1", "Feb"}}, {{"0", "1"}, {"1", "2"}, {"2", "3"}}) +
          ser("", {{"2", "Mar"}}, {{"0", "4"}, {"1", "5"}, {"2", "6"}, {"3", "7"}, {"4", "8"}}) +
          "</c:lineChart>")),
      {"line",
       "",
       {"Category", "A", "Series 2"},
       Rows{{"Jan", "1", "4"},
            {"Feb", "2", "5"},
            {"Mar", "3", "6"},
            {"4", "", "7"},
            {"5", "", "8"}}},
      "two series");
  // A series without values is dropped, and the count of unnamed series
  // runs over the kept ones only.
  expect_chart(read(part("<c:barChart>" + ser("Empty", {}, {}) + ser("", {}, {{"0", "1"}}) +
                         ser("", {}, {{"0", "2"}}) + "</c:barChart>")),
               {"column", "", {"Category", "Series 1", "Series 2"}, Rows{{"1", "1", "2"}}},
               "dropped");
  // Categories where no series has a value make no row; a category keeps
  // its spaces while a value is put in its normal form.
  expect_chart(
      read(part("<c:barChart>" + ser(" Name ", {{"0", " a b "}, {"7", "x"}}, {{"0", " 3.0 "}}) +
                "</c:barChart>")),
      {"column", "", {"Category", "Name"}, Rows{{" a b ", "3"}}}, "spaces");
  // A series with no values at all: nothing.
  EXPECT_FALSE(read(part("<c:pieChart>" + ser("A", {{"0", "x"}}, {}) + "</c:pieChart>")));
}

TEST(ChartRead, PointIndicesAndCachedTexts) {
  const auto rows = [](const std::string& values) {
    return read(part("<c:barChart><c:ser><c:val><c:numRef><c:numCache>" + values +
                     "</c:numCache></c:numRef></c:val></c:ser></c:barChart>"))
        ->rows;
  };
  // No idx, or an idx that is not a number, is index 0 and replaces it.
  EXPECT_EQ(rows("<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt><c:v>2</c:v></c:pt>"),
            (Rows{{"1", "2"}}));
  EXPECT_EQ(rows("<c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"-1\"><c:v>2</c:v></c:pt>"),
            (Rows{{"1", "2"}}));
  EXPECT_EQ(rows("<c:pt idx=\" 3\"><c:v>1</c:v></c:pt>"), (Rows{{"1", "1"}}));
  EXPECT_EQ(rows("<c:pt idx=\"+3\"><c:v>1</c:v></c:pt>"), (Rows{{"4", "1"}}));
  EXPECT_EQ(rows("<c:pt idx=\"18446744073709551616\"><c:v>1</c:v></c:pt>"), (Rows{{"1", "1"}}));
  // The largest index labels its row with the index plus one, not 0.
  EXPECT_EQ(rows("<c:pt idx=\"18446744073709551615\"><c:v>1</c:v></c:pt>"),
            (Rows{{"18446744073709551616", "1"}}));
  EXPECT_EQ(rows("<c:pt idx=\"99\"><c:v>1</c:v></c:pt>"), (Rows{{"100", "1"}}));
  // An empty c:v stores nothing and the next texts land where they belong.
  EXPECT_EQ(rows("<c:pt idx=\"0\"><c:v/></c:pt><c:pt idx=\"1\"><c:v>5</c:v></c:pt>"),
            (Rows{{"2", "5"}}));
  // Values that are not numbers stay as they are.
  EXPECT_EQ(rows("<c:pt idx=\"0\"><c:v>n/a</c:v></c:pt><c:pt idx=\"1\"><c:v>1,5</c:v></c:pt>"),
            (Rows{{"1", "n/a"}, {"2", "1,5"}}));
  // Scatter x values and stock categories are category texts as written.
  const auto scatter =
      read(part("<c:scatterChart><c:ser><c:xVal><c:numRef><c:numCache><c:pt idx=\"0\">"
                "<c:v>1.50</c:v></c:pt></c:numCache></c:numRef></c:xVal><c:yVal><c:numRef>"
                "<c:numCache><c:pt idx=\"0\"><c:v>2.50</c:v></c:pt></c:numCache></c:numRef>"
                "</c:yVal></c:ser></c:scatterChart>"));
  EXPECT_EQ(scatter->rows, (Rows{{"1.50", "2.5"}}));
  // A date axis's day numbers are the dates its format writes, in Excel's
  // 1900 system or, when the part says so, its 1904 one; a number format, or
  // a text that is no day number, keeps the text as cached.
  const auto dated = [](const std::string& format, const std::string& day,
                        const std::string& after = "") {
    const auto chart =
        read(part("<c:lineChart><c:ser><c:cat><c:numRef><c:numCache><c:formatCode>" + format +
                      "</c:formatCode><c:pt idx=\"0\"><c:v>" + day +
                      "</c:v></c:pt></c:numCache></c:numRef></c:cat>"
                      "<c:val><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>3</c:v></c:pt>"
                      "</c:numCache></c:numRef></c:val></c:ser></c:lineChart>",
                  after));
    return chart ? chart->rows.at(0).at(0) : std::string("(none)");
  };
  EXPECT_EQ(dated("m/d/yyyy", "37377"), "5/1/2002");
  EXPECT_EQ(dated("[$-409]mmm\\ yy;@", "37377"), "May 02");
  EXPECT_EQ(dated("d\\-mmmm", "37378"), "2-May");
  EXPECT_EQ(dated("dddd dd.mm.yy", "45291"), "Sunday 31.12.23");
  EXPECT_EQ(dated("yyyy-mm-dd hh:mm", "25569.5"), "1970-01-01");
  EXPECT_EQ(dated("m/d/yyyy", "37377", "<c:date1904 val=\"1\"/>"), "5/2/2006");
  EXPECT_EQ(dated("General", "37377"), "37377");
  EXPECT_EQ(dated("0.00", "37377"), "37377");
  EXPECT_EQ(dated("\"day\" 0", "12"), "12");
  EXPECT_EQ(dated("m/d/yyyy", "n/a"), "n/a");
  // Scatter series with x values of their own: a row for each x, in the
  // order of the x values, each series' point in the row of its own x.
  const auto xy = [](const chart_parts::Points& xs, const chart_parts::Points& ys) {
    return "<c:ser><c:xVal><c:numRef><c:numCache>" + chart_parts::points(xs) +
           "</c:numCache></c:numRef></c:xVal><c:yVal><c:numRef><c:numCache>" +
           chart_parts::points(ys) + "</c:numCache></c:numRef></c:yVal></c:ser>";
  };
  const auto own_x = read(
      part("<c:scatterChart>" + xy({{"0", "2"}, {"1", "4"}}, {{"0", "55"}, {"1", "65"}}) +
           xy({{"0", "1"}, {"1", "4.0"}, {"2", "4"}}, {{"0", "40"}, {"1", "58"}, {"2", "60"}}) +
           "</c:scatterChart>"));
  ASSERT_TRUE(own_x);
  EXPECT_EQ(own_x->rows,
            (Rows{{"1", "", "40"}, {"2", "55", ""}, {"4", "65", "58"}, {"4", "", "60"}}));
  // Shared x values keep the rows of the point indices.
  const auto shared =
      read(part("<c:scatterChart>" + xy({{"0", "2"}, {"1", "4"}}, {{"0", "5"}, {"1", "6"}}) +
                xy({{"0", "2"}, {"1", "4"}}, {{"0", "7"}, {"1", "8"}}) + "</c:scatterChart>"));
  EXPECT_EQ(shared->rows, (Rows{{"2", "5", "7"}, {"4", "6", "8"}}));
  // A bubble's sizes are not its values: x and y alone, drawn as points.
  const auto bubble =
      read(part("<c:bubbleChart><c:ser><c:xVal><c:numRef><c:numCache><c:pt idx=\"0\">"
                "<c:v>10</c:v></c:pt></c:numCache></c:numRef></c:xVal><c:yVal><c:numRef>"
                "<c:numCache><c:pt idx=\"0\"><c:v>50</c:v></c:pt></c:numCache></c:numRef>"
                "</c:yVal><c:bubbleSize><c:numRef><c:numCache><c:pt idx=\"0\"><c:v>7</c:v>"
                "</c:pt></c:numCache></c:numRef></c:bubbleSize></c:ser></c:bubbleChart>"));
  ASSERT_TRUE(bubble);
  EXPECT_EQ(bubble->type, "scatter");
  EXPECT_EQ(bubble->rows, (Rows{{"10", "50"}}));
  // Texts are read as UTF-8 with invalid bytes replaced.
  EXPECT_EQ(
      read(part("<c:barChart>" + ser("\xFF", {{"0", "R&amp;D"}}, {{"0", "1"}}) + "</c:barChart>"))
          ->columns[1],
      "\xEF\xBF\xBD");
  EXPECT_EQ(read(part("<c:barChart>" + ser("", {{"0", "R&amp;D &lt;x&gt;"}}, {{"0", "1"}}) +
                      "</c:barChart>"))
                ->rows[0][0],
            "R&D <x>");
}

TEST(ChartRead, ACutOffPartGivesWhatCameBeforeTheCut) {
  const std::string whole =
      part("<c:barChart>" + ser("A", {}, {{"0", "1"}, {"1", "2"}, {"2", "3"}}) + "</c:barChart>");
  const std::size_t cut = whole.find("<c:pt idx=\"2\"");
  const auto chart = read(std::string_view(whole).substr(0, cut + 5));
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->rows, (Rows{{"1", "1"}, {"2", "2"}}));
  // Malformed markup ends the reading the same way.
  const auto broken = read(part("<c:barChart>" + ser("A", {}, {{"0", "1"}}) +
                                "<c:ser><c:val><c:pt idx=\"1\"><c:v>2</c:x>"));
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->rows, (Rows{{"1", "1", ""}, {"2", "", "2"}}));
  EXPECT_FALSE(read(""));
  EXPECT_FALSE(read("not xml at all"));
}

TEST(ChartRead, ValuesTakeTheirShortestForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"12.50", "12.5"},
      {" 7 ", "7"},
      {"1E3", "1000"},
      {"0.1000000000004", "0.1"},
      {"-1e-13", "0"},
      {"-0", "0"},
      {"n/a", "n/a"},
      {"1,5", "1,5"},
      {" inf ", "inf"},
      {"NaN", "NaN"},
      {"4.4000000000000004", "4.4"},
      {"+.5", "0.5"},
      {"5.", "5"},
      {".", "."},
      {"1e", "1e"},
      {"0x10", "0x10"},
      {"123456789012345678901234567890", "123456789012345680000000000000"},
      {"1e-400", "0"},
      {"1e400", "1e400"},
      {"0.0000005", "0.0000005"},
      {"2.5e-12", "0.000000000003"},
      {"-2.5e-12", "-0.000000000003"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortest(c.in), c.out) << c.in;
}

// The tables the corpus's charts read into, checked once by a person
// against the charts' caches.
TEST(ChartRead, CorpusChartsReadIntoTheirTables) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is absent";
  const auto read_from = [](const std::string& file, const std::string& name) {
    auto package = orvel_docx::docx_import::Package::open_file((corpus::kDocx / file).string());
    EXPECT_TRUE(package) << file;
    auto text = orvel_docx::docx_import::read_part(*package, name);
    EXPECT_TRUE(text) << name;
    return read(text.value_or(""));
  };
  const std::vector<std::string> words = {"Category", "Series 1", "Series 2", "Series 3"};
  const Rows word_default = {{"Category 1", "4.3", "2.4", "2"},
                             {"Category 2", "2.5", "4.4", "2"},
                             {"Category 3", "3.5", "1.8", "3"},
                             {"Category 4", "4.5", "2.8", "5"}};
  expect_chart(read_from("docx4j__chart.docx", "word/charts/chart1.xml"),
               {"column", "", words, word_default}, "docx4j__chart");
  expect_chart(read_from("tika__testWORD_2006ml.docx", "word/charts/chart1.xml"),
               {"column", "This is the chart title", words, word_default}, "tika__testWORD_2006ml");
  expect_chart(read_from("onlyoffice__sample.docx", "word/charts/chart3.xml"),
               {"column",
                "Sample Chart",
                {"Category", "Serie 1", "Serie 2", "Serie 3", "Serie 4", "Serie 5"},
                Rows{{"Excel", "175", "200", "250", "300", "350"},
                     {"PowerPoint", "100", "125", "170", "200", "275"},
                     {"Word", "300", "350", "400", "450", "525"},
                     {"Outlook", "275", "250", "350", "325", "375"}}},
               "onlyoffice__sample");
  // The 2014 chartEx parts are not c: charts: the editor has no table for
  // them (their own parts are kept instead).
  EXPECT_FALSE(read_from("oxsdk__Of16-05.docx", "word/charts/chartEx1.xml"));
  EXPECT_FALSE(read_from("oxsdk__Of16-09-UnknownElement.docx", "word/charts/chartEx1.xml"));
}

// What the editor writes for its own charts reads back as the same table.
TEST(ChartRead, WrittenChartsReadBackAsTheirTables) {
  using orvel_docx::docx_chartwrite::chart_xml;
  const std::vector<Chart> charts = {
      {"column", "Rain", {"Month", "Rain"}, Rows{{"Jan", "12"}, {"Feb", "9"}}},
      {"bar", "", {"Q", "North", "South"}, Rows{{"Q1", "1.5", "2000"}, {"Q2", "-3", "0"}}},
      {"line", "A <b> & \"c\"", {"x", "y"}, Rows{{" 1 ", "0.25"}, {"R&D", "0.0000001"}}},
      {"area", "Area", {"k", "a", "b", "c"}, Rows{{"a", "1", "2", "3"}}},
      {"pie", "Share", {"Fruit", "Count"}, Rows{{"Apples", "4"}, {"Pears", "3"}}},
  };
  // The examples whose rows change on the way: rows without a number go,
  // empty or text cells become 0, a pie keeps its positive slices.
  const struct {
    Chart written;
    Rows read;
  } changed[] = {
      {{"column",
        "",
        {"k", "x", "y"},
        Rows{{"none", "", "kg"},
             {"half", "1.50", ""},
             {"big", "2e3", "1e30"},
             {"neg", "-0", "12 kg"}}},
       Rows{{"half", "1.5", "0"},
            {"big", "2000", "1000000000000000000000000000000"},
            {"neg", "0", "0"}}},
      {{"pie", "", {"k", "v"}, Rows{{"a", "4"}, {"b", "0"}, {"c", "-2"}, {"d", "3"}}},
       Rows{{"a", "4"}, {"d", "3"}}},
  };
  for (const auto& c : changed) {
    const auto back = read(chart_xml(c.written).value_or(""));
    ASSERT_TRUE(back) << c.written.type;
    EXPECT_EQ(back->rows, c.read) << c.written.type;
  }
  for (const Chart& c : charts) {
    const auto xml = chart_xml(c);
    ASSERT_TRUE(xml) << c.type;
    Chart want = c;
    want.columns[0] = "Category";
    expect_chart(read(*xml), want, c.type);
  }
}

}  // namespace
