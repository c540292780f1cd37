/*
 * Builds a Wrap from the tags and text of one wp:anchor as they stream past. Start tags fill the
 * wrap, the points and the kept JSON, or only note in target_ and axis_ where the next text
 * belongs; text then stores that value, and end clears the notes or hands out the record. Events
 * must arrive in document order, since a text has no meaning without the tags before it. Both end
 * and snapshot go through finished, so a record taken midway has the same form as the final one.
 */
#include "docx_anchor/reader.h"

#include <charconv>
#include <cmath>

#include "docx_common/attributes.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_anchor {

namespace {

// An inch is 914400 EMU or 96 CSS pixels, and 914400 / 96 = 9525.
constexpr double kEmuPerPixel = 9525;

// The result points into `attributes` and lives no longer than they do. Null means that the
// attribute is absent, which differs from an empty value.
const std::string* find(const Attributes& attributes, std::string_view name) {
  for (const auto& [n, v] : attributes) {
    if (n == name) return &v;
  }
  return nullptr;
}

// A decimal number (a sign, a fraction and an exponent allowed), or none.
std::optional<double> decimal(std::string_view text) {
  // std::from_chars refuses a leading "+", so it is stepped over.
  if (text.starts_with('+')) text.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it can't use, so the end is compared to turn away
  // "12px"; isfinite turns away "inf" and "nan", which it does accept.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

double pixels(const std::string* emu) {
  if (!emu) return 0;
  const auto v = decimal(*emu);
  return v ? *v / kEmuPerPixel : 0;
}

// A whole decimal number with an optional sign within 64 bits, or 0.
std::int64_t whole(const std::string* text) {
  if (!text) return 0;
  std::string_view t = *text;
  if (t.starts_with('+')) t.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // "1.5" stops at the point and a number beyond 64 bits reports an error; both give 0.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return 0;
  return v;
}

// A null holds the place of a missing side, so the other entries of "effect" keep their positions.
nlohmann::json text_or_null(const std::string* value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

void AnchorReader::element(std::string_view qname, const Attributes& a) {
  if (qname == "wp:anchor") {
    // The state of an earlier anchor is cleared here, so one that was never closed leaves nothing
    // behind.
    wrap_ = Wrap{};
    points_.clear();
    kept_ = nlohmann::json::object();
    target_ = Target::none;
    axis_ = Axis::none;
    active_ = true;
    mode_set_ = false;
    wrap_.dist = {pixels(find(a, "distT")), pixels(find(a, "distB")), pixels(find(a, "distL")),
                  pixels(find(a, "distR"))};
    wrap_.mode = "front";
    const std::string* behind = find(a, "behindDoc");
    behind_ = behind && (*behind == "true" || *behind == "1");
    for (const char* key :
         {"relativeHeight", "locked", "layoutInCell", "allowOverlap", "simplePos"}) {
      if (const std::string* v = find(a, key)) kept_[key] = *v;
    }
    return;
  }
  if (!active_) return;
  if (qname == "wp:simplePos") {
    const std::string* x = find(a, "x");
    const std::string* y = find(a, "y");
    if (x && y) kept_["simplePosXY"] = nlohmann::json::array({*x, *y});
  } else if (qname == "wp:positionH" || qname == "wp:positionV") {
    // The axis stays set until the position's end tag, so that the text of a wp:align or
    // wp:posOffset inside it finds the right Pos.
    axis_ = qname == "wp:positionH" ? Axis::horizontal : Axis::vertical;
    Pos& pos = axis_ == Axis::horizontal ? wrap_.h : wrap_.v;
    const std::string* from = find(a, "relativeFrom");
    pos = Pos{from ? *from : std::string(), std::string(), 0};
  } else if (qname == "wp:align") {
    target_ = Target::align;
  } else if (qname == "wp:posOffset") {
    target_ = Target::offset;
  } else if (qname == "wp:effectExtent") {
    kept_["effect"] =
        nlohmann::json::array({text_or_null(find(a, "l")), text_or_null(find(a, "t")),
                               text_or_null(find(a, "r")), text_or_null(find(a, "b"))});
  } else if (qname == "wp:wrapNone") {
    wrap_.mode = behind_ ? "behind" : "front";
    mode_set_ = true;
  } else if (qname == "wp:wrapSquare" || qname == "wp:wrapTight" || qname == "wp:wrapThrough") {
    wrap_.mode = qname == "wp:wrapSquare"  ? "square"
                 : qname == "wp:wrapTight" ? "tight"
                                           : "through";
    const std::string* side = find(a, "wrapText");
    const bool as_written = side && (*side == "left" || *side == "right" || *side == "largest");
    // A missing wrapText and "bothSides" both become "both", which the writer turns back into
    // "bothSides".
    wrap_.side = as_written ? *side : "both";
    mode_set_ = true;
  } else if (qname == "wp:wrapTopAndBottom") {
    wrap_.mode = "top-bottom";
    mode_set_ = true;
  } else if (qname == "wp:wrapPolygon") {
    if (const std::string* edited = find(a, "edited")) kept_["polyEdited"] = *edited;
  } else if (qname == "wp:start" || qname == "wp:lineTo") {
    points_.emplace_back(whole(find(a, "x")), whole(find(a, "y")));
  }
}

void AnchorReader::element(const orvel_xml::Event& tag) {
  // Outside an anchor this spares copying the attributes of every tag; wp:anchor itself must pass,
  // as it is what sets active_.
  if (!active_ && tag.name != "wp:anchor") return;
  Attributes attributes;
  attributes.reserve(tag.attributes.size());
  for (const orvel_xml::Attribute& a : tag.attributes) {
    attributes.emplace_back(std::string(a.name), docx_import::attr_value(a));
  }
  element(tag.name, attributes);
}

void AnchorReader::text(std::string_view text) {
  const Target target = target_;
  // Cleared before any return, so a later text in the same element can't overwrite the value.
  target_ = Target::none;
  if (target == Target::none || axis_ == Axis::none) return;
  Pos& pos = axis_ == Axis::horizontal ? wrap_.h : wrap_.v;
  const std::string_view trimmed = orvel_base::trim_white_space(text);
  if (target == Target::align) {
    pos.align = std::string(trimmed);
  } else {
    const auto v = decimal(trimmed);
    pos.offset = v ? *v / kEmuPerPixel : 0;
  }
}

// `kept` is taken by value because "poly" is added to it: end moves its object in, while snapshot
// passes a copy and leaves the reader's own untouched.
Wrap AnchorReader::finished(const std::vector<std::pair<std::int64_t, std::int64_t>>& points,
                            nlohmann::json kept, bool mode_set) const {
  Wrap out = wrap_;
  if (!points.empty()) {
    nlohmann::json poly = nlohmann::json::array();
    for (const auto& [x, y] : points) poly.push_back({x, y});
    kept["poly"] = std::move(poly);
  }
  // Without a wrap element the mode rests on behindDoc alone.
  if (!mode_set) out.mode = behind_ ? "behind" : "front";
  // nlohmann's object keeps its keys in byte order; dump is compact.
  out.extra = kept.empty() ? std::string()
                           : kept.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return out;
}

std::optional<Wrap> AnchorReader::end(std::string_view qname) {
  if (qname == "wp:align" || qname == "wp:posOffset") {
    target_ = Target::none;
  } else if (qname == "wp:positionH" || qname == "wp:positionV") {
    axis_ = Axis::none;
  } else if (qname == "wp:anchor" && active_) {
    active_ = false;
    // The record is built before wrap_ is reset, and kept_ is set anew below because it has been
    // moved from.
    Wrap out = finished(points_, std::move(kept_), mode_set_);
    wrap_ = Wrap{};
    kept_ = nlohmann::json::object();
    return out;
  }
  return std::nullopt;
}

std::optional<Wrap> AnchorReader::snapshot() const {
  if (!active_) return std::nullopt;
  return finished(points_, kept_, mode_set_);
}

}  // namespace orvel_docx::docx_anchor
