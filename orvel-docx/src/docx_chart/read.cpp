#include "docx_chart/read.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_chart {
namespace {

// Text as UTF-8, invalid sequences replaced; appended to `out`.
void append_text(std::string& out, std::string_view raw) {
  if (orvel_base::utf8::valid(raw)) {
    out.append(raw);
  } else {
    out += orvel_base::utf8::lossy(raw);
  }
}

using Points = std::map<std::uint64_t, std::string>;

struct Series {
  std::string name;
  Points categories;
  Points values;
  std::string category_format;  // the number format of its cached categories
  std::string colour;           // "#rrggbb" of its own fill or line, or empty
  std::string marker_colour;    // "#rrggbb" of its markers' fill or line, or empty
};

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
struct Civil {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// Whether a number format shows dates: a day, month or year code outside
// quoted text, escapes and bracketed sections (General and the number
// formats have none).
bool date_format(std::string_view format) {
  bool quoted = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\') {
      ++i;
    } else if (c == '[') {
      const std::size_t close = format.find(']', i);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == ';') {
      return false;
    } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y' || c == 'm' || c == 'M') {
      return true;
    }
  }
  return false;
}

// A category number in a date format as the date it stands for, written by
// the format's day, month and year codes (the other characters as they are,
// the time of day left out); nothing when the text is no serial day number of
// Excel's 1900 or 1904 system within years 1900 to 9999.
std::optional<std::string> date_label(std::string_view text, std::string_view format,
                                      bool from_1904) {
  text = orvel_base::trim(text);
  double serial = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), serial);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(serial) ||
      serial < 1 || serial > 2958465)
    return std::nullopt;
  auto days = static_cast<std::int64_t>(std::floor(serial));
  // Days since 1970-01-01; the 1900 system counts a 29 February 1900 that
  // never was (serial 60), so its earlier days are one further back.
  std::int64_t epoch = 0;
  if (from_1904) {
    epoch = days - 24107;
  } else {
    if (days < 60) ++days;
    epoch = days - 25569;
  }
  Civil date = civil_from_days(epoch);
  if (!from_1904 && days == 60) date = {1900, 2, 29};
  static constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  static constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  const std::int64_t weekday = ((epoch + 4) % 7 + 7) % 7;  // 1970-01-01 was a Thursday
  const auto two = [](unsigned v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < format.size();) {
    const char c = format[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (quoted) {
      out += c;
      ++i;
      continue;
    }
    if (c == ';') break;
    if (c == '\\' && i + 1 < format.size()) {
      out += format[i + 1];
      i += 2;
      continue;
    }
    if (c == '[') {
      const std::size_t close = format.find(']', i);
      i = close == std::string_view::npos ? format.size() : close + 1;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    std::size_t run = 1;
    while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == lower) ++run;
    if (lower == 'y') {
      out += run <= 2 ? two(static_cast<unsigned>(date.year % 100)) : std::to_string(date.year);
    } else if (lower == 'm') {
      const std::string name = kMonths[date.month - 1];
      out += run == 1   ? std::to_string(date.month)
             : run == 2 ? two(date.month)
             : run == 3 ? name.substr(0, 3)
             : run == 4 ? name
                        : name.substr(0, 1);
    } else if (lower == 'd') {
      const std::string name = kDays[weekday];
      out += run == 1   ? std::to_string(date.day)
             : run == 2 ? two(date.day)
             : run == 3 ? name.substr(0, 3)
                        : name;
    } else if (lower == 'h' || lower == 's') {
      break;  // the time of day, which follows the date, is left out
    } else if ((c == '_' || c == '*') && i + 1 < format.size()) {
      ++run;  // a padding code and the character it pads with
    } else {
      out.append(format.substr(i, run));
    }
    i += run;
  }
  const std::string_view shown = orvel_base::trim(out);
  if (shown.empty()) return std::nullopt;
  return std::string(shown);
}

// An unsigned decimal within 64 bits: an optional "+", then digits only.
std::uint64_t point_index(const std::optional<std::string>& idx) {
  if (!idx) return 0;
  std::string_view s = *idx;
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size() ? n : 0;
}

// The decimal text of n + 1, computed on the digits so that the largest
// index gives 18446744073709551616 rather than wrapping to 0.
std::string label_after(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return digits;
    }
    *it = '0';
  }
  return "1" + digits;
}

// One forward pass over the part's events; the switches of the reading.
class ChartReader {
 public:
  void start(const orvel_xml::Event& tag);
  void end(std::string_view name);
  void text(std::string_view text);
  std::optional<docx_model::Chart> assemble() const;

 private:
  void set_type(std::string_view type) {
    if (type_.empty()) type_ = type;
  }

  std::string type_;
  bool bar_ = false;
  std::string title_;
  bool in_title_ = false;
  bool in_title_run_ = false;
  std::vector<Series> series_;
  std::uint64_t point_ = 0;
  bool in_v_ = false;
  bool v_fresh_ = false;  // no text stored yet by the open c:v
  bool categories_ = false;
  bool values_ = false;
  bool series_text_ = false;
  bool in_format_ = false;  // inside a c:formatCode
  bool date1904_ = false;
  bool legend_ = false;     // the chart has a c:legend
  std::string legend_pos_;  // its c:legendPos
  bool series_open_ = false;
  int series_props_ = 0;  // inside the c:spPr of a series itself
  int marker_props_ = 0;  // inside the c:spPr of a series' c:marker
  bool in_marker_ = false;
  int series_parts_ = 0;     // inside a point, marker, label or trend line of a series
  std::size_t depth_ = 0;    // elements open, the one starting included
  bool space_text_ = false;  // inside the c:txPr of the chart space itself
  std::string font_;         // the first Latin face that c:txPr names

  // The look of the title and of the value axis's title, and the chart
  // space's own fill and line: colours as the XML of their a:solidFill,
  // which the import works out against the document's theme.
  struct TextLook {
    float size_pt = 0;
    bool bold = false;
    std::string colour;
  };
  void text_props(const orvel_xml::Event& tag, TextLook& look);
  TextLook title_look_;
  std::vector<double> title_place_;
  // Of the title's c:xMode and c:yMode, how many say "edge": only both
  // place it by its edges (an absent mode is a factor).
  int title_edge_modes_ = 0;
  // The titles of the axes drawn (the first eight axes), each with its kind
  // and side.
  struct AxisTitle {
    bool value = false;   // of a c:valAx, else of a c:catAx or c:dateAx
    bool across = false;  // the axis stands at the bottom or top
    bool deleted = false;
    std::string text;
    TextLook look;
  };
  std::vector<AxisTitle> axes_;
  bool in_axis_ = false;
  AxisTitle* axis_title_ = nullptr;   // the axis title open
  std::size_t axis_title_depth_ = 0;  // the depth of its c:title
  const AxisTitle* axis_title(bool value, bool across) const;
  bool title_text_ = false;   // a run of the open title holds text already
  bool run_props_ = false;    // inside an a:defRPr or a:rPr
  bool space_props_ = false;  // inside the c:spPr of the chart space itself
  bool space_line_ = false;   // inside its a:ln
  std::string fill_;
  std::string border_;
  std::string* colour_to_ = nullptr;  // where the open a:solidFill's XML goes
  std::size_t colour_depth_ = 0;      // the depth of that a:solidFill
  std::string colour_element_;        // its colour element, once open
};

// The colour elements and modifiers a captured a:solidFill keeps.
bool is_colour_part(std::string_view n) {
  return n == "a:srgbClr" || n == "a:schemeClr" || n == "a:sysClr" || n == "a:prstClr" ||
         n == "a:lumMod" || n == "a:lumOff" || n == "a:tint" || n == "a:shade" || n == "a:satMod" ||
         n == "a:alpha";
}

// A value attribute fit to stand in the captured XML: a short word or number.
bool plain_value(std::string_view v) {
  return !v.empty() && v.size() <= 16 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.';
  });
}

void ChartReader::text_props(const orvel_xml::Event& tag, TextLook& look) {
  if (const auto sz = attr(tag, "sz")) {
    int hundredths = 0;
    const auto [end, ec] = std::from_chars(sz->data(), sz->data() + sz->size(), hundredths);
    if (ec == std::errc() && end == sz->data() + sz->size() && hundredths >= 100 &&
        hundredths <= 40000)
      look.size_pt = static_cast<float>(hundredths) / 100.0f;
  }
  if (const auto b = attr(tag, "b")) look.bold = *b == "1" || *b == "true";
}

// Where a legend position puts the legend: Word's own codes, "r" otherwise.
std::string legend_code(std::string_view pos) {
  for (const std::string_view code : {"r", "l", "t", "b", "tr"})
    if (pos == code) return std::string(code);
  return "r";
}

bool is_hex_colour(std::string_view v) {
  return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool is_series_part(std::string_view n) {
  return n == "c:dPt" || n == "c:marker" || n == "c:dLbls" || n == "c:dLbl" || n == "c:trendline" ||
         n == "c:errBars" || n == "c:tx" || n == "c:cat" || n == "c:val" || n == "c:xVal" ||
         n == "c:yVal";
}

void ChartReader::start(const orvel_xml::Event& tag) {
  const std::string_view n = tag.name;
  ++depth_;
  // The text properties of the whole chart: c:chartSpace's own c:txPr.
  if (n == "c:txPr" && depth_ == 2) space_text_ = true;
  if (n == "a:latin" && space_text_ && font_.empty()) font_ = attr(tag, "typeface").value_or("");
  if (series_open_ && is_series_part(n)) ++series_parts_;
  // A solid fill's colour, kept as its XML: its first colour element and,
  // within a bound, that element's modifiers, each with a plain value.
  if (colour_to_ && depth_ > colour_depth_) {
    const auto val = attr(tag, "val");
    const std::string value = val && plain_value(*val) ? " val=\"" + *val + "\"" : std::string();
    if (depth_ == colour_depth_ + 1 && colour_element_.empty() && colour_to_->empty() &&
        is_colour_part(n)) {
      colour_element_ = n;
      *colour_to_ += "<" + colour_element_ + value + ">";
    } else if (depth_ == colour_depth_ + 2 && !colour_element_.empty() && is_colour_part(n) &&
               colour_to_->size() < 400) {
      *colour_to_ += "<" + std::string(n) + value + "/>";
    }
    return;
  }
  if (n == "a:solidFill") {
    const bool titled = (in_title_ || axis_title_) && run_props_;
    std::string* to = nullptr;
    if (space_props_ && depth_ == 3) to = &fill_;
    if (space_line_ && depth_ == 4) to = &border_;
    if (titled && !title_text_) to = in_title_ ? &title_look_.colour : &axis_title_->look.colour;
    if (to) {
      to->clear();
      colour_element_.clear();
      colour_to_ = to;
      colour_depth_ = depth_;
      return;
    }
  }
  if (n == "c:spPr" && depth_ == 2) space_props_ = true;
  if (n == "a:ln" && space_props_ && depth_ == 3) {
    space_line_ = true;
    border_.clear();
  }
  if (n == "a:defRPr" || n == "a:rPr") run_props_ = true;
  if ((n == "a:defRPr" || n == "a:rPr") && !title_text_) {
    if (in_title_) text_props(tag, title_look_);
    if (axis_title_) text_props(tag, axis_title_->look);
  }
  if (in_title_ && (n == "c:xMode" || n == "c:yMode") && attr(tag, "val") == "edge")
    ++title_edge_modes_;
  if (in_title_ && (n == "c:x" || n == "c:y") && title_place_.size() < 2) {
    const auto val = attr(tag, "val");
    double v = 0;
    const auto [end, ec] =
        val ? std::from_chars(val->data(), val->data() + val->size(), v) : std::from_chars_result{};
    if (val && ec == std::errc() && end == val->data() + val->size() && v >= 0 && v <= 1)
      title_place_.push_back(v);
  }
  if (n == "c:valAx" || n == "c:catAx" || n == "c:dateAx") {
    // No axis is added while a title's text goes to one (the list holds
    // its place).
    in_axis_ = axes_.size() < 8 && !axis_title_;
    if (in_axis_) {
      axes_.reserve(8);
      axes_.emplace_back();
      axes_.back().value = n == "c:valAx";
    }
  } else if (in_axis_ && n == "c:axPos") {
    const auto val = attr(tag, "val");
    axes_.back().across = val && (*val == "b" || *val == "t");
  } else if (in_axis_ && n == "c:delete") {
    const auto val = attr(tag, "val");
    axes_.back().deleted = !val || *val == "1" || *val == "true";
  } else if (in_axis_ && n == "c:title" && !axis_title_ && axes_.back().text.empty()) {
    axis_title_ = &axes_.back();
    axis_title_depth_ = depth_;
    title_text_ = false;
  }
  // The points and their values are most of a part: tested first.
  if (n == "c:pt") {
    point_ = point_index(attr(tag, "idx"));
  } else if (n == "c:v") {
    in_v_ = true;
    v_fresh_ = true;
  } else if (n == "c:legend") {
    legend_ = true;
  } else if (n == "c:legendPos") {
    legend_pos_ = attr(tag, "val").value_or("r");
  } else if (n == "c:spPr") {
    if (!series_.empty() && series_open_ && series_parts_ == 0) ++series_props_;
    if (!series_.empty() && series_open_ && in_marker_ && series_parts_ == 1) ++marker_props_;
  } else if (n == "a:srgbClr") {
    const auto val = attr(tag, "val");
    if (series_props_ > 0 && series_.back().colour.empty() && val && is_hex_colour(*val))
      series_.back().colour = "#" + orvel_base::ascii_lower(*val);
    if (marker_props_ > 0 && series_.back().marker_colour.empty() && val && is_hex_colour(*val))
      series_.back().marker_colour = "#" + orvel_base::ascii_lower(*val);
  } else if (n == "c:formatCode") {
    in_format_ = true;
    if (categories_ && !series_.empty()) series_.back().category_format.clear();
  } else if (n == "c:date1904") {
    const auto val = attr(tag, "val");
    date1904_ = !val || *val == "1" || *val == "true";
  } else if (n == "c:barChart" || n == "c:bar3DChart") {
    set_type("column");
  } else if (n == "c:lineChart" || n == "c:line3DChart" || n == "c:stockChart") {
    set_type("line");
  } else if (n == "c:radarChart") {
    // A radar's series run over its categories as a line's do: drawn so,
    // its labels and legend print instead of a blank where Word draws it.
    set_type("line");
  } else if (n == "c:scatterChart" || n == "c:bubbleChart") {
    // Points at their x and y on two value axes, as Word draws them; a
    // bubble's size is not read.
    set_type("scatter");
  } else if (n == "c:areaChart" || n == "c:area3DChart") {
    set_type("area");
  } else if (n == "c:doughnutChart") {
    set_type("donut");
  } else if (n == "c:pieChart" || n == "c:pie3DChart" || n == "c:ofPieChart") {
    set_type("pie");
  } else if (n == "c:barDir") {
    const auto val = attr(tag, "val");
    bar_ = val && *val == "bar";
  } else if (n == "c:title") {
    if (series_.empty() && !in_axis_) {
      in_title_ = true;
      title_text_ = false;
    }
  } else if (n == "a:p" || n == "a:br") {
    if (in_title_ && !title_.empty() && title_.back() != ' ') title_ += ' ';
    if (axis_title_ && !axis_title_->text.empty() && axis_title_->text.back() != ' ')
      axis_title_->text += ' ';
  } else if (n == "a:t") {
    if (in_title_ || axis_title_) in_title_run_ = true;
  } else if (n == "c:ser") {
    series_.emplace_back();
    series_open_ = true;
    series_parts_ = 0;
    series_props_ = 0;
    marker_props_ = 0;
    in_marker_ = false;
  } else if (n == "c:marker") {
    if (series_open_ && series_parts_ == 1) in_marker_ = true;
  } else if (n == "c:tx") {
    if (!series_.empty() && !in_title_) series_text_ = true;
  } else if (n == "c:cat" || n == "c:xVal") {
    categories_ = true;
  } else if (n == "c:val" || n == "c:yVal") {
    values_ = true;
  }
}

void ChartReader::end(std::string_view n) {
  if (n == "c:txPr" && depth_ == 2) space_text_ = false;
  // The colour element closes once: a second of its kind is not kept.
  if (colour_to_ && depth_ == colour_depth_ + 1 && n == colour_element_) {
    *colour_to_ += "</" + colour_element_ + ">";
    colour_element_.clear();
  }
  if (colour_to_ && depth_ == colour_depth_) {
    *colour_to_ =
        colour_to_->empty() ? std::string() : "<a:solidFill>" + *colour_to_ + "</a:solidFill>";
    colour_to_ = nullptr;
  }
  if (n == "c:spPr" && depth_ == 2) space_props_ = false;
  if (n == "a:ln" && depth_ == 3) space_line_ = false;
  if (n == "c:valAx" || n == "c:catAx" || n == "c:dateAx") in_axis_ = false;
  if (n == "a:defRPr" || n == "a:rPr") run_props_ = false;
  if (n == "c:title" && axis_title_ && depth_ == axis_title_depth_) axis_title_ = nullptr;
  if (depth_ > 0) --depth_;
  if (series_open_ && is_series_part(n) && series_parts_ > 0) --series_parts_;
  if (n == "c:ser") {
    series_open_ = false;
    series_props_ = 0;
    marker_props_ = 0;
    in_marker_ = false;
  } else if (n == "c:marker") {
    in_marker_ = false;
    marker_props_ = 0;
  } else if (n == "c:spPr" && series_props_ > 0) {
    --series_props_;
  } else if (n == "c:spPr" && marker_props_ > 0) {
    --marker_props_;
  }
  if (n == "c:v") {
    in_v_ = false;
  } else if (n == "c:formatCode") {
    in_format_ = false;
  } else if (n == "c:title") {
    in_title_ = false;
  } else if (n == "a:t") {
    in_title_run_ = false;
  } else if (n == "c:tx") {
    series_text_ = false;
  } else if (n == "c:cat" || n == "c:xVal") {
    categories_ = false;
  } else if (n == "c:val" || n == "c:yVal") {
    values_ = false;
  }
}

void ChartReader::text(std::string_view raw) {
  if (in_title_run_) {
    append_text(axis_title_ ? axis_title_->text : title_, raw);
    title_text_ = true;
    return;
  }
  if (in_format_ && categories_ && !series_.empty()) {
    append_text(series_.back().category_format, raw);
    return;
  }
  if (!in_v_ || series_.empty()) return;
  Series& s = series_.back();
  if (categories_ || values_) {
    // A text replaces what an earlier point stored at the index; the pieces
    // of one c:v's text (split by the reader) join.
    std::string& slot = (categories_ ? s.categories : s.values)[point_];
    if (v_fresh_) slot.clear();
    append_text(slot, raw);
    v_fresh_ = false;
  } else if (series_text_) {
    append_text(s.name, raw);
  }
}

// Whether some series has an x value (a category) at a point where the
// first series has another, or none.
bool own_x_values(const std::vector<const Series*>& kept) {
  const Points& first = kept.front()->categories;
  for (const Series* s : kept) {
    for (const auto& [index, value] : s->values) {
      const auto mine = s->categories.find(index);
      const auto theirs = first.find(index);
      const bool has_mine = mine != s->categories.end();
      const bool has_theirs = theirs != first.end();
      if (has_mine != has_theirs ||
          (has_mine && shortest(mine->second) != shortest(theirs->second)))
        return true;
    }
  }
  return false;
}

std::vector<std::vector<std::string>> rows_by_x(const std::vector<const Series*>& kept) {
  struct Row {
    std::string x;
    std::vector<std::string> cells;
  };
  std::vector<Row> rows;
  std::map<std::string, std::vector<std::size_t>> by_x;
  for (std::size_t j = 0; j < kept.size(); ++j) {
    for (const auto& [index, value] : kept[j]->values) {
      const auto cat = kept[j]->categories.find(index);
      const std::string x =
          cat == kept[j]->categories.end() ? label_after(index) : shortest(cat->second);
      std::vector<std::size_t>& same = by_x[x];
      // A second point of one series at the same x takes a row of its own.
      const auto free = std::find_if(same.begin(), same.end(),
                                     [&](std::size_t r) { return rows[r].cells[j].empty(); });
      std::size_t r = 0;
      if (free == same.end()) {
        r = rows.size();
        rows.push_back({x, std::vector<std::string>(kept.size())});
        same.push_back(r);
      } else {
        r = *free;
      }
      rows[r].cells[j] = shortest(value);
      if (rows[r].cells[j].empty()) rows[r].cells[j] = " ";  // held: a value of no text
    }
  }
  const auto number = [](const std::string& t) {
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() ? v : HUGE_VAL;
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const Row& a, const Row& b) { return number(a.x) < number(b.x); });
  std::vector<std::vector<std::string>> out;
  out.reserve(rows.size());
  for (Row& row : rows) {
    for (std::string& c : row.cells)
      if (c == " ") c.clear();
    std::vector<std::string> line{std::move(row.x)};
    line.insert(line.end(), row.cells.begin(), row.cells.end());
    out.push_back(std::move(line));
  }
  return out;
}

// The title of the first drawn axis of the kind that stands across (at the
// bottom or top) or not, when it has one.
const ChartReader::AxisTitle* ChartReader::axis_title(bool value, bool across) const {
  for (const AxisTitle& a : axes_) {
    if (a.value != value || a.across != across || a.deleted) continue;
    if (!orvel_base::trim(a.text).empty()) return &a;
  }
  return nullptr;
}

std::optional<docx_model::Chart> ChartReader::assemble() const {
  if (type_.empty()) return std::nullopt;
  std::vector<const Series*> kept;
  for (const Series& s : series_) {
    if (!s.values.empty()) kept.push_back(&s);
  }
  if (kept.empty()) return std::nullopt;

  docx_model::Chart chart;
  chart.type = type_ == "column" && bar_ ? "bar" : type_;
  // The legend as Word draws it, and the colours the series name (none
  // when no kept series names one).
  chart.legend = legend_ ? legend_code(legend_pos_) : "none";
  // A scatter's series is drawn as its markers: without a colour of its
  // own, theirs is its colour.
  const auto drawn = [&](const Series* s) -> const std::string& {
    return s->colour.empty() && type_ == "scatter" ? s->marker_colour : s->colour;
  };
  if (std::any_of(kept.begin(), kept.end(), [&](const Series* s) { return !drawn(s).empty(); }))
    for (const Series* s : kept) chart.colours.push_back(drawn(s));
  chart.title = std::string(orvel_base::trim(title_));
  chart.font = std::string(orvel_base::trim(font_));
  if (!chart.title.empty()) {
    chart.title_size_pt = title_look_.size_pt;
    chart.title_bold = title_look_.bold;
    chart.title_colour = title_look_.colour;
    if (title_edge_modes_ == 2 && title_place_.size() == 2) chart.title_place = title_place_;
  }
  chart.fill = fill_;
  chart.border = border_;
  // The values run across a bar chart, up the others; a scatter's x axis
  // is the one of its categories.
  const bool scatter = type_ == "scatter";
  const AxisTitle* value = axis_title(true, bar_ && type_ == "column");
  const AxisTitle* category = axis_title(scatter, !(bar_ && type_ == "column"));
  if (value) {
    chart.value_title = std::string(orvel_base::trim(value->text));
    chart.value_title_size_pt = value->look.size_pt;
    chart.value_title_bold = value->look.bold;
    chart.value_title_colour = value->look.colour;
  }
  if (category) {
    chart.category_title = std::string(orvel_base::trim(category->text));
    chart.category_title_size_pt = category->look.size_pt;
    chart.category_title_bold = category->look.bold;
    chart.category_title_colour = category->look.colour;
  }
  chart.columns.push_back("Category");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const std::string_view name = orvel_base::trim(kept[i]->name);
    chart.columns.push_back(name.empty() ? "Series " + std::to_string(i + 1) : std::string(name));
  }

  // Scatter series with x values of their own: one row for each x (a
  // series' point in the row of its x, the others' cells empty there), the
  // rows in the order of their x, so that each point keeps its own place.
  if (type_ == "scatter" && own_x_values(kept)) {
    chart.rows = rows_by_x(kept);
    return chart;
  }

  std::vector<std::uint64_t> indices;
  for (const Series* s : kept) {
    for (const auto& [index, value] : s->values) indices.push_back(index);
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());

  chart.rows.reserve(indices.size());
  for (const std::uint64_t index : indices) {
    std::vector<std::string> row;
    row.reserve(kept.size() + 1);
    const std::string* label = nullptr;
    const Series* from = nullptr;
    for (const Series* s : kept) {
      if (const auto it = s->categories.find(index); it != s->categories.end()) {
        label = &it->second;
        from = s;
        break;
      }
    }
    // A date axis's categories are cached as day numbers: shown as the
    // dates its number format writes, as Word prints them.
    std::optional<std::string> date;
    if (label && date_format(from->category_format))
      date = date_label(*label, from->category_format, date1904_);
    row.push_back(date ? *date : label ? *label : label_after(index));
    for (const Series* s : kept) {
      const auto it = s->values.find(index);
      row.push_back(it == s->values.end() ? std::string() : shortest(it->second));
    }
    chart.rows.push_back(std::move(row));
  }
  return chart;
}

// The grammar the normal form accepts: sign, digits with an optional point
// (digits on one side at least), optional exponent; or inf, infinity, nan.
bool decimal_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const auto digit = [&](std::size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  const std::size_t int_start = i;
  while (digit(i)) ++i;
  bool any = i > int_start;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const std::size_t frac = i;
    while (digit(i)) ++i;
    any = any || i > frac;
  }
  if (!any) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exp = i;
    while (digit(i)) ++i;
    if (i == exp) return false;
  }
  return i == s.size();
}

// For a number text that from_chars found out of range: whether its
// magnitude is below 1 (an underflow) rather than huge (an overflow).
bool below_one(std::string_view s) {
  if (s.starts_with('-')) s.remove_prefix(1);
  const std::size_t e = s.find_first_of("eE");
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view x = s.substr(e + 1);
    const bool negative = x.starts_with('-');
    if (x.starts_with('-') || x.starts_with('+')) x.remove_prefix(1);
    for (char c : x) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    if (negative) exponent = -exponent;
    s = s.substr(0, e);
  }
  // The position of the first significant digit relative to the point.
  const std::size_t point = std::min(s.find('.'), s.size());
  const std::size_t first = s.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  const long long place = first < point ? static_cast<long long>(point - first)
                                        : -static_cast<long long>(first - point - 1);
  return place + exponent <= 0;
}

}  // namespace

std::optional<std::string> attr(const orvel_xml::Event& tag, std::string_view name) {
  const orvel_xml::Attribute* a = tag.attribute(name);
  if (!a) return std::nullopt;
  return orvel_base::utf8::lossy(a->value);
}

std::string shortest(std::string_view value) {
  const std::string_view t = orvel_base::trim(value);
  if (!decimal_number(t)) return std::string(t);
  // The grammar above admits only what strtod reads the same way; a leading
  // "+" is stepped over because from_chars refuses it.
  std::string_view digits = t.starts_with('+') ? t.substr(1) : t;
  double x = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), x);
  if (end != digits.data() + digits.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range) || !std::isfinite(x))
    return std::string(t);
  if (ec == std::errc::result_out_of_range) {
    // Beyond the doubles: an overflow is not finite, an underflow reads 0.
    if (!below_one(digits)) return std::string(t);
    x = 0;
  }
  // Rounding to 12 places; a number too large to scale has no such places.
  const double scaled = std::round(x * 1e12);
  if (std::isfinite(scaled)) x = scaled / 1e12;
  return plain_number(x);
}

std::string plain_number(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // The shortest digits come in scientific form ("-1.2345e+29"); they are
  // then laid out around the decimal point.
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view s(buffer, static_cast<std::size_t>(written.ptr - buffer));
  const std::size_t e = s.find('e');
  std::string digits;
  for (const char c : s.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = 0;
  std::string_view exp = s.substr(e + 1);
  const bool negative_exp = exp.starts_with('-');
  if (exp.starts_with('-') || exp.starts_with('+')) exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), exponent);
  if (negative_exp) exponent = -exponent;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The decimal point stands after `point` digits.
  const long point = 1L + exponent;
  std::string out = value < 0 ? "-" : "";
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

std::optional<docx_model::Chart> read(std::string_view part) {
  orvel_xml::Options options;
  options.namespaces = false;
  options.decode_references = true;
  options.check_encoding = false;
  orvel_xml::Reader reader(part, options);
  ChartReader chart;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    switch (e.kind) {
      case orvel_xml::Kind::start:
        chart.start(e);
        break;
      case orvel_xml::Kind::empty:
        chart.start(e);
        chart.end(e.name);
        break;
      case orvel_xml::Kind::end:
        chart.end(e.name);
        break;
      case orvel_xml::Kind::text:
        chart.text(e.text);
        break;
      default:
        break;
    }
  }
  return chart.assemble();
}

bool combines_types(std::string_view part) {
  static constexpr std::string_view kTypes[] = {
      "c:barChart",   "c:bar3DChart",    "c:lineChart",    "c:line3DChart",
      "c:stockChart", "c:radarChart",    "c:scatterChart", "c:bubbleChart",
      "c:areaChart",  "c:area3DChart",   "c:pieChart",     "c:pie3DChart",
      "c:ofPieChart", "c:doughnutChart", "c:surfaceChart", "c:surface3DChart"};
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(part, options);
  std::string_view first;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return false;
    if (e.kind != orvel_xml::Kind::start && e.kind != orvel_xml::Kind::empty) continue;
    for (const std::string_view type : kTypes) {
      if (e.name != type) continue;
      if (first.empty())
        first = type;
      else if (first != type)
        return true;
    }
  }
}

}  // namespace orvel_docx::docx_chart
