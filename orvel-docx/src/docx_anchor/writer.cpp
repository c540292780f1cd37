/*
 * Writes a Wrap as one wp:anchor element, with the children in the fixed order that the format's
 * schema asks for. anchor_xml parses `extra` once for the flags, heights and extents, while
 * poly_points parses it again for the polygon. Each helper replaces a value it can't accept with a
 * default, so there is no failure to report to the caller. `doc_pr` and `graphic` are the
 * exception: they go in unchecked and must already be well-formed.
 */
#include "docx_anchor/writer.h"

#include <array>
#include <cmath>
#include <limits>

#include "docx_anchor/poly.h"
#include "docx_model/validators.h"
#include "orvel_base/json.h"

namespace orvel_docx::docx_anchor {

namespace {

using Json = nlohmann::json;

// The two axes have separate lists because some words fit only one: "column" is horizontal, "line"
// and "paragraph" are vertical.
constexpr std::array<std::string_view, 8> kFromH = {"character",  "column",     "insideMargin",
                                                    "leftMargin", "margin",     "outsideMargin",
                                                    "page",       "rightMargin"};
constexpr std::array<std::string_view, 8> kFromV = {"bottomMargin", "insideMargin",  "line",
                                                    "margin",       "outsideMargin", "page",
                                                    "paragraph",    "topMargin"};
constexpr std::array<std::string_view, 5> kAlignH = {"left", "right", "center", "inside",
                                                     "outside"};
constexpr std::array<std::string_view, 5> kAlignV = {"top", "bottom", "center", "inside",
                                                     "outside"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& words, std::string_view word) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

// Digits with at most one leading "-", as Word writes EMU and heights.
bool integer_ok(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  // The count is of digits without the sign; 19 is the length of the largest signed 64-bit number.
  // A lone "-" is empty by now and fails.
  if (text.empty() || text.size() > 19) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool flag_ok(std::string_view text) {
  return text == "0" || text == "1" || text == "true" || text == "false";
}

// The kept string value of `key` when it passes `ok`, else `fallback`;
// escaped for an attribute either way.
template <class Ok>
std::string kept(const Json& extra, const char* key, Ok ok, std::string_view fallback) {
  // is_string must come before get_ref, which throws on a value of another type. A JSON number or
  // boolean under the key therefore takes the fallback, even where its digits would pass as text.
  const auto found = extra.find(key);
  if (found != extra.end() && found->is_string() && ok(found->get_ref<const std::string&>())) {
    return docx_model::xml_escape(found->get_ref<const std::string&>());
  }
  return std::string(fallback);
}

std::string element_of(const Json& array, std::size_t i) {
  // A null `array`, as for an absent simplePosXY, fails the first test and gives "0", as does a
  // null entry that the reader kept for a missing side.
  if (array.is_array() && i < array.size() && array[i].is_string() &&
      integer_ok(array[i].get_ref<const std::string&>())) {
    return array[i].get<std::string>();
  }
  return "0";
}

// Nothing is escaped here, so callers pass numbers, fixed words or text that kept has already
// escaped.
std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + std::string(value) + "\"";
}

}  // namespace

// 1.5 pixels are 14287.5 EMU and give 14288.
std::int64_t emu(double px) {
  const double v = std::round(px * 9525);
  // Infinity gives 0 as well; only finite values reach the clamps.
  if (!std::isfinite(v)) return 0;
  // As a double this bound rounds up to 2^63, one past the largest integer, so the comparison
  // includes equality. Casting a value out of range would be undefined behaviour.
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

std::string position_xml(std::string_view axis, const Pos& pos, std::string_view default_from) {
  // Any axis other than "positionH" is checked against the vertical lists.
  const bool across = axis == "positionH";
  const bool from_ok = across ? among(kFromH, pos.from) : among(kFromV, pos.from);
  const bool align_ok = across ? among(kAlignH, pos.align) : among(kAlignV, pos.align);
  const std::string from = docx_model::xml_escape(from_ok ? pos.from : std::string(default_from));
  const std::string child =
      align_ok ? "<wp:align>" + pos.align + "</wp:align>"
               : "<wp:posOffset>" + std::to_string(emu(pos.offset)) + "</wp:posOffset>";
  const std::string name(axis);
  return "<wp:" + name + " relativeFrom=\"" + from + "\">" + child + "</wp:" + name + ">";
}

std::string anchor_xml(const Wrap& wrap, std::string_view doc_pr, std::string_view graphic,
                       double width_px, double height_px) {
  // Starts as an empty object, so the lookups below work and give defaults when `extra` is empty
  // or not an object.
  Json extra = Json::object();
  if (auto parsed = orvel_base::parse_json(wrap.extra, 64, "the anchor");
      parsed && parsed->is_object()) {
    extra = std::move(*parsed);
  }
  std::string out = "<wp:anchor";
  out += attr("distT", std::to_string(emu(wrap.dist[0])));
  out += attr("distB", std::to_string(emu(wrap.dist[1])));
  out += attr("distL", std::to_string(emu(wrap.dist[2])));
  out += attr("distR", std::to_string(emu(wrap.dist[3])));
  out += attr("simplePos", kept(extra, "simplePos", flag_ok, "0"));
  out += attr("relativeHeight", kept(extra, "relativeHeight", integer_ok, "251658240"));
  // Taken from the mode and not from `extra`. Together with the wp:wrapNone written at the end,
  // this is what lets the reader tell "behind" from "front".
  out += attr("behindDoc", wrap.mode == "behind" ? "1" : "0");
  out += attr("locked", kept(extra, "locked", flag_ok, "0"));
  out += attr("layoutInCell", kept(extra, "layoutInCell", flag_ok, "1"));
  out += attr("allowOverlap", kept(extra, "allowOverlap", flag_ok, "1"));
  const Json xy = extra.contains("simplePosXY") ? extra["simplePosXY"] : Json();
  out += "><wp:simplePos";
  out += attr("x", element_of(xy, 0));
  out += attr("y", element_of(xy, 1));
  out += "/>";
  out += position_xml("positionH", wrap.h, "column");
  out += position_xml("positionV", wrap.v, "paragraph");
  out += "<wp:extent" + attr("cx", std::to_string(emu(width_px))) +
         attr("cy", std::to_string(emu(height_px))) + "/>";
  if (extra.contains("effect") && extra["effect"].is_array()) {
    const Json& effect = extra["effect"];
    out += "<wp:effectExtent" + attr("l", element_of(effect, 0)) +
           attr("t", element_of(effect, 1)) + attr("r", element_of(effect, 2)) +
           attr("b", element_of(effect, 3)) + "/>";
  } else {
    out += "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>";
  }

  // The reader's "both", an empty side and unknown words all become "bothSides".
  const bool sided = wrap.side == "left" || wrap.side == "right" || wrap.side == "largest";
  const std::string wrap_text = sided ? wrap.side : "bothSides";
  if (wrap.mode == "square") {
    out += "<wp:wrapSquare wrapText=\"" + wrap_text + "\"/>";
  } else if (wrap.mode == "tight" || wrap.mode == "through") {
    const std::string name = wrap.mode == "tight" ? "wrapTight" : "wrapThrough";
    std::vector<Point> points = poly_points(wrap);
    // Two points enclose no area, so the full square takes their place, closed by repeating (0,
    // 0).
    if (points.size() <= 2) points = {{0, 0}, {0, 21600}, {21600, 21600}, {21600, 0}, {0, 0}};
    out += "<wp:" + name + " wrapText=\"" + wrap_text + "\"><wp:wrapPolygon edited=\"" +
           kept(extra, "polyEdited", flag_ok, "0") + "\">";
    for (std::size_t i = 0; i < points.size(); ++i) {
      // The first point must be a wp:start and the rest wp:lineTo: the default square gives one
      // start and four lines.
      out += std::string(i == 0 ? "<wp:start" : "<wp:lineTo") +
             attr("x", std::to_string(points[i].first)) +
             attr("y", std::to_string(points[i].second)) + "/>";
    }
    out += "</wp:wrapPolygon></wp:" + name + ">";
  } else if (wrap.mode == "top-bottom") {
    out += "<wp:wrapTopAndBottom/>";
  } else {
    // Covers "front", "behind" and any unknown mode.
    out += "<wp:wrapNone/>";
  }
  out += doc_pr;
  out += "<wp:cNvGraphicFramePr/>";
  out += graphic;
  out += "</wp:anchor>";
  return out;
}

}  // namespace orvel_docx::docx_anchor
