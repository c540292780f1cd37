#include "docx_shape/vml.h"

#include <algorithm>
#include <cmath>

#include "docx_shape/colour.h"
#include "docx_shape/geometry.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_shape {

namespace {

constexpr double kMaxLength = 10'000'000;

bool is_vml_child(const Node& el) {
  return el.name.size() >= 2 && el.name.starts_with("v:") && el.name != "v:shapetype";
}

std::optional<double> plain_number(std::string_view text) {
  return decimal(orvel_base::trim(text));
}

std::optional<double> style_number(const std::unordered_map<std::string, std::string>& style,
                                   const char* name, bool plain) {
  const auto found = style.find(name);
  if (found == style.end()) return std::nullopt;
  return plain ? plain_number(found->second) : vml_len(found->second);
}

std::optional<LineEnd> arrow(const Node* stroke, const char* name) {
  if (!stroke) return std::nullopt;
  const std::optional<std::string> value = stroke->get(name);
  if (!value || value->empty() || *value == "none") return std::nullopt;
  std::string kind = "triangle";
  if (*value == "open") kind = "arrow";
  if (*value == "oval") kind = "oval";
  if (*value == "classic") kind = "stealth";
  if (*value == "diamond") kind = "diamond";
  return LineEnd{kind, 3, 3};
}

// The corner fraction of a v:roundrect's "arcsize".
double arc_fraction(const Node& element) {
  const std::optional<std::string> raw = element.get("arcsize");
  if (!raw) return 0.2;
  std::string_view value = orvel_base::trim(*raw);
  if (value.ends_with('f')) {
    const std::optional<double> n = decimal(value.substr(0, value.size() - 1));
    return n ? *n / 65536 : 10923.0 / 65536;
  }
  const bool percent = value.ends_with('%');
  std::string_view number = value;
  while (number.ends_with('%')) number.remove_suffix(1);
  const std::optional<double> n = decimal(number);
  if (!n) return 0.2;
  return percent ? *n / 100 : *n;
}

// Splits at commas and Unicode white space.
std::vector<std::string_view> point_tokens(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  std::size_t at = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) out.push_back(text.substr(start, end - start));
  };
  while (at < text.size() && out.size() < kMaxPolylineNumbers) {
    std::size_t next = at;
    const char32_t c = orvel_base::utf8::next(text, next);
    const bool sep = c == U',' || c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\x85' ||
                     c == U'\xA0' || c == U'\x1680' || (c >= U'\x2000' && c <= U'\x200A') ||
                     c == U'\x2028' || c == U'\x2029' || c == U'\x202F' || c == U'\x205F' ||
                     c == U'\x3000';
    if (sep) {
      flush(at);
      start = next;
    }
    at = next;
  }
  if (out.size() < kMaxPolylineNumbers) flush(at);
  return out;
}

}  // namespace

std::unordered_map<std::string, std::string> vml_style(const Node& element) {
  std::unordered_map<std::string, std::string> out;
  const std::string style = element.get("style").value_or(std::string());
  std::string_view rest = style;
  while (true) {
    const std::size_t semi = rest.find(';');
    const std::string_view piece = rest.substr(0, semi);
    const std::size_t colon = piece.find(':');
    if (colon != std::string_view::npos) {
      std::string name(orvel_base::trim(piece.substr(0, colon)));
      orvel_base::ascii_lower_in_place(name);
      out[std::move(name)] = std::string(orvel_base::trim(piece.substr(colon + 1)));
    }
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return out;
}

std::optional<double> vml_len(std::string_view text) {
  text = orvel_base::trim(text);
  std::size_t split = 0;
  while (split < text.size()) {
    const char c = text[split];
    if (c == '%' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) break;
    ++split;
  }
  const std::optional<double> n = decimal(orvel_base::trim(text.substr(0, split)));
  if (!n) return std::nullopt;
  const std::string_view unit = text.substr(split);
  double pt = 0;
  if (unit.empty() || unit == "px") {
    pt = *n * 0.75;
  } else if (unit == "pt") {
    pt = *n;
  } else if (unit == "pc") {
    pt = *n * 12;
  } else if (unit == "in") {
    pt = *n * 72;
  } else if (unit == "cm") {
    pt = *n * 72 / 2.54;
  } else if (unit == "mm") {
    pt = *n * 72 / 25.4;
  } else if (unit == "emu") {
    pt = *n / 12700;
  } else {
    return std::nullopt;
  }
  return std::clamp(pt, -kMaxLength, kMaxLength);
}

std::optional<std::pair<double, double>> vml_pair(std::string_view text, bool plain) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto side = [plain](std::string_view s) {
    return (plain ? plain_number(s) : vml_len(s)).value_or(0);
  };
  return std::pair{side(text.substr(0, comma)), side(text.substr(comma + 1))};
}

bool vml_on(const std::optional<std::string>& text, bool fallback) {
  if (!text) return fallback;
  const std::string_view v = orvel_base::trim(*text);
  if (v == "t" || v == "1" || v == "true") return true;
  if (v == "f" || v == "0" || v == "false") return false;
  return fallback;
}

std::pair<double, double> vml_top_size(const std::vector<const Node*>& kids) {
  for (const Node* el : kids) {
    if (!is_vml_child(*el)) continue;
    if (el->name == "v:line") {
      auto point = [&](const char* name) {
        const std::optional<std::string> v = el->get(name);
        return (v ? vml_pair(*v, false) : std::nullopt).value_or(std::pair{0.0, 0.0});
      };
      const auto [fx, fy] = point("from");
      const auto [tx, ty] = point("to");
      return {std::max(std::abs(tx - fx), 1.0), std::max(std::abs(ty - fy), 1.0)};
    }
    const auto style = vml_style(*el);
    auto side = [&](const char* name) {
      const auto found = style.find(name);
      const std::optional<double> v = found == style.end() ? std::nullopt : vml_len(found->second);
      return v && *v > 0 ? *v : 72.0;
    };
    return {side("width"), side("height")};
  }
  return {72, 72};
}

void vml_item(Svg& svg, const Node& element, const std::optional<Box>& box, bool plain,
              unsigned depth) {
  if (depth > kMaxGroupDepth || svg.items > kMaxItems - 1) return;
  const auto style = vml_style(element);
  double left = style_number(style, "left", plain).value_or(0);
  double top = style_number(style, "top", plain).value_or(0);
  double width = style_number(style, "width", plain).value_or(0);
  double height = style_number(style, "height", plain).value_or(0);
  if (box) {
    left = box->x;
    top = box->y;
    width = box->w;
    height = box->h;
  }
  double rotation = 0;
  if (const auto found = style.find("rotation"); found != style.end()) {
    std::string_view value = orvel_base::trim(found->second);
    while (value.ends_with("fd")) value.remove_suffix(2);
    rotation = decimal(value).value_or(0);
  }
  bool flip_h = false;
  bool flip_v = false;
  if (const auto found = style.find("flip"); found != style.end()) {
    flip_h = found->second.find('x') != std::string::npos;
    flip_v = found->second.find('y') != std::string::npos;
  }
  const std::string transform = place(flip_h, flip_v, left, top, width, height, rotation);

  if (element.name == "v:group") {
    const auto size = vml_pair(element.get("coordsize").value_or("1000,1000"), true)
                          .value_or(std::pair{1000.0, 1000.0});
    const auto origin =
        vml_pair(element.get("coordorigin").value_or("0,0"), true).value_or(std::pair{0.0, 0.0});
    const double sx = size.first == 0 ? 1 : width / size.first;
    const double sy = size.second == 0 ? 1 : height / size.second;
    svg.body += "<g transform=\"" + transform + " scale(" + six(sx) + " " + six(sy) +
                ") translate(" + f(-origin.first) + " " + f(-origin.second) + ")\">";
    for (const Node* el : element.els()) {
      if (is_vml_child(*el)) vml_item(svg, *el, std::nullopt, true, depth + 1);
    }
    svg.body += "</g>";
    return;
  }
  ++svg.items;

  if (const Node* image = element.child("v:imagedata")) {
    std::optional<std::string> id = image->get("r:id");
    if (!id) id = image->get("o:relid");
    if (id) {
      const auto found = svg.media->find(*id);
      if (found != svg.media->end()) {
        if (const std::optional<std::string> url =
                picture_href(found->second.content_type, found->second.bytes,
                             static_cast<float>(96 * width / 72))) {
          svg.body += "<image transform=\"" + transform + "\" x=\"0\" y=\"0\" width=\"" + f(width) +
                      "\" height=\"" + f(height) + "\" preserveAspectRatio=\"none\" href=\"" +
                      *url + "\"/>";
          return;
        }
      }
    }
  }

  const Node* fill_el = element.child("v:fill");
  const Node* stroke_el = element.child("v:stroke");
  const bool open_kind = element.name == "v:line" || element.name == "v:polyline" ||
                         element.name == "v:arc" || element.name == "v:curve";
  const bool filled =
      vml_on(element.get("filled"), !open_kind) && (!fill_el || vml_on(fill_el->get("on"), true));
  const bool stroked =
      vml_on(element.get("stroked"), true) && (!stroke_el || vml_on(stroke_el->get("on"), true));
  Paint paint;
  if (filled) {
    std::optional<std::string> text = element.get("fillcolor");
    if (!text && fill_el) text = fill_el->get("color");
    paint.fill = (text ? vml_colour(*text) : std::nullopt).value_or(Colour{1, 1, 1, 1});
  }
  if (stroked) {
    std::optional<std::string> text = element.get("strokecolor");
    if (!text && stroke_el) text = stroke_el->get("color");
    paint.stroke = (text ? vml_colour(*text) : std::nullopt).value_or(Colour{0, 0, 0, 1});
  }
  std::optional<std::string> weight = element.get("strokeweight");
  if (!weight && stroke_el) weight = stroke_el->get("weight");
  paint.width = (weight ? vml_len(*weight) : std::nullopt).value_or(0.75);
  paint.head = arrow(stroke_el, "startarrow");
  paint.tail = arrow(stroke_el, "endarrow");

  std::string path;
  std::string shown_transform = transform;
  if (element.name == "v:oval") {
    path = ellipse_d(width / 2, height / 2, width / 2, height / 2);
  } else if (element.name == "v:roundrect") {
    // A negative side (possible inside a group) draws square corners.
    const double side = std::min(width, height);
    const double r = side > 0 ? side * std::clamp(arc_fraction(element), 0.0, 0.5) : 0;
    path = round_rect(width, height, r);
  } else if (element.name == "v:line") {
    auto point = [&](const char* name) {
      const std::optional<std::string> v = element.get(name);
      return (v ? vml_pair(*v, plain) : std::nullopt).value_or(std::pair{0.0, 0.0});
    };
    auto [fx, fy] = point("from");
    auto [tx, ty] = point("to");
    if (box) {
      const double mx = std::min(fx, tx);
      const double my = std::min(fy, ty);
      fx -= mx;
      tx -= mx;
      fy -= my;
      ty -= my;
    }
    path = "M" + f(fx) + " " + f(fy) + "L" + f(tx) + " " + f(ty);
    shown_transform.clear();
  } else if (element.name == "v:polyline") {
    const std::string points_text = element.get("points").value_or(std::string());
    std::vector<std::string_view> tokens = point_tokens(points_text);
    if (tokens.size() > kMaxPolylineNumbers) tokens.resize(kMaxPolylineNumbers);
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
      auto number = [plain](std::string_view t) {
        return (plain ? plain_number(t) : vml_len(t)).value_or(0);
      };
      path += (i == 0 ? "M" : "L") + f(number(tokens[i])) + " " + f(number(tokens[i + 1]));
    }
    paint.fill.reset();
    shown_transform.clear();
    if (path.empty()) return;
  } else {
    path = rect_path(width, height);
  }
  shape_path(svg, path, paint, shown_transform);
}

}  // namespace orvel_docx::docx_shape
