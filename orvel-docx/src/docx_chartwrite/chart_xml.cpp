/*
 * Builds the text of one chart part by joining strings. chart_xml first reduces the chart record
 * to a Table of names, labels and numbers, cut down further for a pie, then writes each series
 * with its references and caches. The series go into one plot element, and title, axes, legend and
 * styling are added around it. A refusal in a helper is passed straight up as nullopt, so no
 * partial part is returned. Child elements are written in the sequence the chart schema
 * prescribes, so pieces can't be swapped freely.
 */
#include "docx_chartwrite/chart_xml.h"

#include <array>
#include <charconv>
#include <cmath>

#include "docx_chart/read.h"
#include "docx_common/escape.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_chartwrite {
namespace {

// Series, and the slices of a pie, pick their colour by index modulo 8, so the ninth has the first
// one's colour again.
constexpr std::array<std::string_view, 8> kPalette = {"2F6FB3", "E0823D", "3F9A5A", "B84A62",
                                                      "7B61B3", "8A7A3A", "2A9BB0", "6B6F78"};
constexpr std::string_view kTextColour = "2B2F36";
constexpr std::string_view kAxisColour = "5B6270";
constexpr std::string_view kGridColour = "DDE2EA";
// These ids tie a plot to the two axes, so they must stay equal to the ids spelled out in axes().
// A pie uses neither.
constexpr std::string_view kAxisIds = R"(<c:axId val="500000001"/><c:axId val="500000002"/>)";

// The first `most` Unicode scalar values of a text.
std::string cut_chars(std::string_view text, std::size_t most) {
  // pos moves a whole character at a time, so the cut does not split a multi-byte one: 255
  // two-byte letters keep 510 bytes.
  std::size_t pos = 0;
  for (std::size_t n = 0; n < most && pos < text.size(); ++n) orvel_base::utf8::next(text, pos);
  return std::string(text.substr(0, pos));
}

std::string fill(std::string_view colour) {
  return "<a:solidFill><a:srgbClr val=\"" + std::string(colour) + "\"/></a:solidFill>";
}

// The table the part is written from.
struct Table {
  // table_of and pie_only keep names and values equally long, and each inner vector of values as
  // long as labels; chart_xml indexes them together on that basis.
  std::vector<std::string> names;
  std::vector<std::string> labels;
  std::vector<std::vector<double>> values;  // per series, one per used row
};

// Column 0 holds the row labels and its heading is not used; each later column becomes a series.
std::optional<Table> table_of(const docx_model::Chart& chart) {
  if (chart.columns.size() < 2 || chart.columns.size() - 1 > kMaxSeries) return std::nullopt;
  Table t;
  const std::size_t count = chart.columns.size() - 1;
  for (std::size_t j = 1; j < chart.columns.size(); ++j)
    t.names.push_back(cut_chars(chart.columns[j], 255));
  t.values.resize(count);
  std::vector<std::optional<double>> cells(count);
  for (const auto& row : chart.rows) {
    bool used = false;
    for (std::size_t j = 0; j < count; ++j) {
      // A row may be shorter than the heading row; its missing cells count as holding no number.
      cells[j] = j + 1 < row.size() ? number(row[j + 1]) : std::nullopt;
      used = used || cells[j].has_value();
    }
    // Rows without any number leave no gap: later rows move up, and they don't count towards
    // kMaxRows.
    if (!used) continue;
    // Tested before the push, so 4000 used rows pass and one more refuses the whole chart instead
    // of cutting it short.
    if (t.labels.size() == kMaxRows) return std::nullopt;
    t.labels.push_back(row.empty() ? std::string() : cut_chars(row[0], 255));
    // A cell without a number in a used row becomes 0, which keeps the series aligned: "Q1", "5",
    // "" gives 5 and 0.
    for (std::size_t j = 0; j < count; ++j) t.values[j].push_back(cells[j].value_or(0));
  }
  if (t.labels.empty()) return std::nullopt;
  return t;
}

// Keeps the first series and the rows where it is above 0.
bool pie_only(Table& t) {
  // Relies on table_of having returned at least one series.
  t.names.resize(1);
  t.values.resize(1);
  std::vector<std::string> labels;
  std::vector<double> values;
  for (std::size_t k = 0; k < t.labels.size(); ++k) {
    // Labels and values are filtered together: 3, 0, -1, 2 leaves 3 and 2 with their own labels.
    // If nothing is left, the result is false and chart_xml refuses the chart.
    if (t.values[0][k] > 0) {
      labels.push_back(std::move(t.labels[k]));
      values.push_back(t.values[0][k]);
    }
  }
  t.labels = std::move(labels);
  t.values[0] = std::move(values);
  return !t.labels.empty();
}

std::string series_look(std::string_view type, std::string_view colour, std::size_t rows) {
  if (type == "bar" || type == "column") {
    return "<c:spPr>" + fill(colour) +
           "<a:ln><a:noFill/></a:ln></c:spPr><c:invertIfNegative val=\"0\"/>";
  }
  if (type == "line") {
    // Line widths are in EMU, 12700 to a point, so 21431 is about 1.69 pt.
    return "<c:spPr><a:ln w=\"21431\" cap=\"rnd\">" + fill(colour) +
           "<a:round/></a:ln></c:spPr><c:marker><c:symbol val=\"circle\"/><c:size "
           "val=\"5\"/><c:spPr>" +
           fill(colour) + "<a:ln><a:noFill/></a:ln></c:spPr></c:marker>";
  }
  if (type == "area") {
    // Alpha is in thousandths of a percent: the fill is 18% opaque, so overlapping areas show
    // through, while the outline keeps the full colour.
    return "<c:spPr><a:solidFill><a:srgbClr val=\"" + std::string(colour) +
           "\"><a:alpha val=\"18000\"/></a:srgbClr></a:solidFill><a:ln w=\"21431\">" +
           fill(colour) + "</a:ln></c:spPr>";
  }
  // What remains is the pie, the only type that uses rows. Its single series would give one
  // colour, so each slice gets its own data point entry.
  const std::string outline = "<a:ln w=\"9525\">" + fill("FFFFFF") + "</a:ln>";
  std::string look = "<c:spPr>" + outline + "</c:spPr>";
  for (std::size_t k = 0; k < rows; ++k) {
    look += "<c:dPt><c:idx val=\"" + std::to_string(k) + "\"/><c:bubble3D val=\"0\"/><c:spPr>" +
            fill(kPalette[k % kPalette.size()]) + outline + "</c:spPr></c:dPt>";
  }
  return look;
}

std::optional<std::string> values_ref(std::string_view letters, const std::vector<double>& values) {
  const std::string l(letters);
  // Row 1 of the sheet holds the names, so the data starts at row 2: three values in column B are
  // referred to as $B$2:$B$4.
  const std::string last = std::to_string(values.size() + 1);
  std::string out = "<c:numRef><c:f>Sheet1!$" + l + "$2:$" + l + "$" + last +
                    "</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val=\"" +
                    std::to_string(values.size()) + "\"/>";
  for (std::size_t k = 0; k < values.size(); ++k) {
    out +=
        "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + cache_number(values[k]) + "</c:v></c:pt>";
    // Checking inside the loop stops the growth early. The closing tags are added unchecked here,
    // but count in chart_xml's own size checks.
    if (out.size() > kMaxPart) return std::nullopt;
  }
  out += "</c:numCache></c:numRef>";
  return out;
}

// Horizontal bars swap the axis sides and reverse the category order, so that the first row stands
// at the top. The reversal would also carry the value axis to the top; crossing at "max" brings it
// back to the bottom.
std::string axes(bool bar) {
  return std::string("<c:catAx><c:axId val=\"500000001\"/><c:scaling><c:orientation val=\"") +
         (bar ? "maxMin" : "minMax") + "\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"" +
         (bar ? "l" : "b") +
         "\"/><c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:majorTickMark "
         "val=\"none\"/><c:minorTickMark val=\"none\"/><c:tickLblPos val=\"low\"/>" +
         "<c:spPr><a:ln w=\"9525\">" + fill(kAxisColour) + "</a:ln></c:spPr>" +
         text_props(kAxisColour) +
         "<c:crossAx val=\"500000002\"/><c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn "
         "val=\"ctr\"/><c:lblOffset val=\"100\"/><c:noMultiLvlLbl "
         "val=\"0\"/></c:catAx><c:valAx><c:axId "
         "val=\"500000002\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete "
         "val=\"0\"/><c:axPos val=\"" +
         (bar ? "b" : "l") + "\"/><c:majorGridlines><c:spPr><a:ln w=\"9525\">" + fill(kGridColour) +
         "</a:ln></c:spPr></c:majorGridlines><c:numFmt formatCode=\"General\" "
         "sourceLinked=\"1\"/><c:majorTickMark val=\"none\"/><c:minorTickMark "
         "val=\"none\"/><c:tickLblPos val=\"nextTo\"/><c:spPr><a:ln><a:noFill/></a:ln></c:spPr>" +
         text_props(kAxisColour) + "<c:crossAx val=\"500000001\"/><c:crosses val=\"" +
         (bar ? "max" : "autoZero") + "\"/><c:crossBetween val=\"between\"/></c:valAx>";
}

std::string title_of(std::string_view text) {
  // Trimmed again after the cut, because character 255 may itself be white space.
  const std::string title(orvel_base::trim(cut_chars(orvel_base::trim(text), 255)));
  // Without this flag Word may show the name of a lone series as an automatic title.
  if (title.empty()) return "<c:autoTitleDeleted val=\"1\"/>";
  const std::string f = fill(kTextColour);
  return "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"1050\" "
         "b=\"1\">" +
         f + "</a:defRPr></a:pPr><a:r><a:rPr lang=\"en-US\" sz=\"1050\" b=\"1\">" + f +
         "</a:rPr><a:t>" + esc(title) +
         "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title><c:autoTitleDeleted "
         "val=\"0\"/>";
}

}  // namespace

std::string esc(std::string_view text) {
  // Only text that is not valid UTF-8 pays for the repaired copy.
  if (orvel_base::utf8::valid(text)) return docx_fields::escape_attr(text);
  return docx_fields::escape_attr(orvel_base::utf8::lossy(text));
}

std::string text_props(std::string_view colour) {
  return "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz=\"825\">" + fill(colour) +
         "</a:defRPr></a:pPr><a:endParaRPr lang=\"en-US\"/></a:p></c:txPr>";
}

std::optional<double> number(std::string_view cell) {
  std::string_view s = orvel_base::trim(cell);
  // from_chars doesn't accept a leading "+", so it is taken off first. A "-" may still follow:
  // "+-5" reads as -5.
  if (s.starts_with('+')) s.remove_prefix(1);
  const std::string_view body = s.starts_with('-') ? s.substr(1) : s;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The form is checked by hand because from_chars is looser: it would also take "inf", "nan",
  // ".5" and "5.".
  std::size_t i = 0;
  while (i < body.size() && digit(body[i])) ++i;
  if (i == 0) return std::nullopt;
  if (i < body.size() && body[i] == '.') {
    const std::size_t frac = ++i;
    while (i < body.size() && digit(body[i])) ++i;
    if (i == frac) return std::nullopt;
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    const std::size_t exp = i;
    while (i < body.size() && digit(body[i])) ++i;
    if (i == exp) return std::nullopt;
  }
  // Anything left over refuses the cell, so "12%" and "1,000" are not numbers.
  if (i != body.size()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (end != s.data() + s.size()) return std::nullopt;
  // Out of range: an overflow is not finite; an underflow is a tiny number,
  // which reads as 0.
  if (ec == std::errc::result_out_of_range) {
    // The sign of the exponent tells the two cases apart: "1e-400" gives 0, "1e400" nothing.
    // Reading body[e + 1] is in range, since the check above demands a digit after the "e".
    const std::size_t e = body.find_first_of("eE");
    if (e != std::string_view::npos && body[e + 1] == '-') return s.starts_with('-') ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string cache_number(double value) {
  // Negative zero compares equal to 0 and so is caught here too.
  if (value == 0) return "0";
  std::string plain = docx_chart::plain_number(value);
  if (plain.size() <= 24) return plain;
  // 64 bytes are ample for the shortest scientific form of a double, so the conversion can't run
  // out of room.
  char buffer[64];
  const auto r =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  // "1.5e-07" becomes "1.5e-7", "1e+30" becomes "1e30".
  const std::string_view s(buffer, static_cast<std::size_t>(r.ptr - buffer));
  const std::size_t e = s.find('e');
  std::string out(s.substr(0, e + 1));
  std::string_view exponent = s.substr(e + 1);
  if (exponent.starts_with('-')) {
    out += '-';
    exponent.remove_prefix(1);
  } else if (exponent.starts_with('+')) {
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += exponent;
  return out;
}

std::string column_letters(std::size_t series) {
  // Column A holds the labels, hence the offset of one.
  std::size_t index = series + 1;
  std::string letters;
  for (;;) {
    letters += static_cast<char>('A' + index % 26);
    if (index < 26) break;
    // The letters have no zero digit, so one is taken off at each carry: series 24 is Z, series 25
    // has index 26 and gives AA, and series 254, the last allowed, gives IV.
    index = index / 26 - 1;
  }
  // The letters were gathered from the last to the first.
  return std::string(letters.rbegin(), letters.rend());
}

// ref goes in unescaped, so it must not need escaping; the texts are escaped one by one.
std::optional<std::string> str_cache(std::string_view ref, const std::vector<std::string>& texts) {
  std::string out = "<c:strRef><c:f>" + std::string(ref) + "</c:f><c:strCache><c:ptCount val=\"" +
                    std::to_string(texts.size()) + "\"/>";
  for (std::size_t k = 0; k < texts.size(); ++k) {
    out += "<c:pt idx=\"" + std::to_string(k) + "\"><c:v>" + esc(texts[k]) + "</c:v></c:pt>";
    if (out.size() > kMaxPart) return std::nullopt;
  }
  out += "</c:strCache></c:strRef>";
  return out;
}

std::optional<std::string> chart_xml(const docx_model::Chart& chart) {
  // The type is matched exactly, case included.
  const std::string& type = chart.type;
  if (type != "bar" && type != "column" && type != "line" && type != "area" && type != "pie")
    return std::nullopt;
  auto table = table_of(chart);
  if (!table) return std::nullopt;
  Table& t = *table;
  const bool pie = type == "pie";
  if (pie && !pie_only(t)) return std::nullopt;

  const std::size_t n = t.labels.size();
  const auto categories = str_cache("Sheet1!$A$2:$A$" + std::to_string(n + 1), t.labels);
  // The same category block is copied into each series, so its total is known beforehand: 20,000
  // bytes for 255 series would be 5,100,000, over the limit, and is refused before any series is
  // built.
  if (!categories || categories->size() * t.names.size() > kMaxPart) return std::nullopt;

  std::string series;
  for (std::size_t j = 0; j < t.names.size(); ++j) {
    const std::string letters = column_letters(j);
    const auto name = str_cache("Sheet1!$" + letters + "$1", {t.names[j]});
    if (!name) return std::nullopt;
    const auto values = values_ref(letters, t.values[j]);
    if (!values) return std::nullopt;
    const std::string index = std::to_string(j);
    series += "<c:ser><c:idx val=\"" + index + "\"/><c:order val=\"" + index + "\"/><c:tx>" +
              *name + "</c:tx>" + series_look(type, kPalette[j % kPalette.size()], n) + "<c:cat>" +
              *categories + "</c:cat><c:val>" + *values + "</c:val>" +
              (type == "line" ? "<c:smooth val=\"0\"/>" : "") + "</c:ser>";
    // Checked after each series, so a large chart is given up before the rest is built.
    if (series.size() > kMaxPart) return std::nullopt;
  }

  std::string plot;
  if (type == "bar" || type == "column") {
    // Both types share the barChart element; barDir alone decides between lying and standing bars.
    plot = "<c:barChart><c:barDir val=\"" + std::string(type == "bar" ? "bar" : "col") +
           "\"/><c:grouping val=\"clustered\"/><c:varyColors val=\"0\"/>" + series +
           "<c:gapWidth val=\"39\"/><c:overlap val=\"0\"/>" + std::string(kAxisIds) +
           "</c:barChart>";
  } else if (type == "line") {
    plot = "<c:lineChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + series +
           "<c:marker val=\"1\"/>" + std::string(kAxisIds) + "</c:lineChart>";
  } else if (type == "area") {
    plot = "<c:areaChart><c:grouping val=\"standard\"/><c:varyColors val=\"0\"/>" + series +
           std::string(kAxisIds) + "</c:areaChart>";
  } else {
    plot = "<c:pieChart><c:varyColors val=\"1\"/>" + series +
           "<c:firstSliceAng val=\"0\"/></c:pieChart>";
  }
  // plot already holds a copy, so this memory, up to about 4 MiB, is released before the part is
  // put together.
  series.clear();
  series.shrink_to_fit();

  std::string legend;
  // Slices are named only in the legend, so a pie always has one; other types need it only to tell
  // several series apart.
  if (pie || t.names.size() > 1) {
    legend = std::string("<c:legend><c:legendPos val=\"") + (pie ? "r" : "b") +
             "\"/><c:overlay val=\"0\"/>" + text_props(kTextColour) + "</c:legend>";
  }

  std::string part =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<c:date1904 val=\"0\"/><c:lang val=\"en-US\"/><c:roundedCorners val=\"0\"/><c:chart>";
  part += title_of(chart.title);
  part += "<c:plotArea><c:layout/>";
  part += plot;
  if (!pie) part += axes(type == "bar");
  part += "</c:plotArea>";
  part += legend;
  part += "<c:plotVisOnly val=\"1\"/><c:dispBlanksAs val=\"gap\"/></c:chart><c:spPr>";
  part += fill("FFFFFF");
  part += "<a:ln><a:noFill/></a:ln></c:spPr>";
  part += text_props(kTextColour);
  part += "</c:chartSpace>";
  // The earlier checks cover single pieces; only this one bounds their sum.
  if (part.size() > kMaxPart) return std::nullopt;
  return part;
}

}  // namespace orvel_docx::docx_chartwrite
