/*
 * Turns drawing calls in logical units into SVG elements collected in one body string. Points go
 * through the world transform and the page scale to become path data, which joins the open path if
 * there is one and is otherwise written at once with the current pen and brush. Text and bitmaps
 * skip the path and go straight to the body. Drawing state lives in one struct that can be pushed
 * and popped whole. When an element does not fit the size limit, the truncated flag is set and
 * later elements are dropped, while the finished document still wraps what was written before.
 */
#include "docx_preview/canvas.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/writer.h"

namespace orvel_docx::docx_preview {
namespace {

// 4/3 * (sqrt(2) - 1), rounded: a radius of 100 puts the control point 55.23 along the tangent.
constexpr double kK = 0.5523;  // control-point factor of a quarter ellipse

// Compares by subtraction so that a huge `more` cannot wrap; the first test keeps the subtraction
// from going below zero.
bool has_room(const std::string& s, std::uint64_t more) {
  return s.size() <= kSvgLimit && more <= kSvgLimit - s.size();
}

// Style 5 and draws == false each suppress the stroke in emit().
Pen no_pen() { return Pen{0, 5, false, Rgb{}}; }

}  // namespace

bool Xform::finite() const {
  return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
         std::isfinite(dx) && std::isfinite(dy);
}

// The order matters: doubling and then moving by 10 gives 2x + 10, while moving first gives 2x +
// 20.
Xform Xform::times(const Xform& b) const {
  return Xform{m11 * b.m11 + m12 * b.m21,      m11 * b.m12 + m12 * b.m22,
               m21 * b.m11 + m22 * b.m21,      m21 * b.m12 + m22 * b.m22,
               dx * b.m11 + dy * b.m21 + b.dx, dx * b.m12 + dy * b.m22 + b.dy};
}

std::string n(double v) {
  // 2.004 becomes 2 and prints as "2"; -0.001 becomes negative zero, which the integer branch
  // prints as "0".
  double r = std::round(v * 100) / 100;
  if (r == std::trunc(r)) {
    std::int64_t i;
    // Casting a double outside the 64-bit range is undefined, so such values are clamped. Infinity
    // equals its own truncation and is clamped here as well.
    if (r >= 9.2233720368547758e18)
      i = std::numeric_limits<std::int64_t>::max();
    else if (r <= -9.2233720368547758e18)
      i = std::numeric_limits<std::int64_t>::min();
    else
      i = static_cast<std::int64_t>(r);
    return std::to_string(i);
  }
  if (std::isnan(r)) return "NaN";
  // A value that still has a fraction is below 2^53, so its fixed form is far shorter than the
  // buffer.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string color_text(Rgb c) {
  static const char* hex = "0123456789abcdef";
  std::string s = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    s += hex[v >> 4];
    s += hex[v & 15];
  }
  return s;
}

std::string esc(std::string_view s) { return orvel_xml::markup_escaped(s); }

std::string utf8_of(const std::u32string& s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) orvel_base::utf8::append(out, c);
  return out;
}

// Device units per logical unit on each axis. Modes 2 to 6 give a unit a fixed length in
// millimetres, 0.1 in mode 2, and negate y because their y axis points up while the device's
// points down.
std::pair<double, double> Canvas::page_scale() const {
  const double px = px_per_mm_x, py = px_per_mm_y;
  switch (dc.map_mode) {
    case 2:
      return {0.1 * px, -0.1 * py};
    case 3:
      return {0.01 * px, -0.01 * py};
    case 4:
      return {0.254 * px, -0.254 * py};
    case 5:
      return {0.0254 * px, -0.0254 * py};
    case 6:
      return {0.017638888888888888 * px, -0.017638888888888888 * py};
    case 7:
    case 8: {
      // A zero window extent would divide by zero, so that axis falls back to a scale of 1.
      double sx = dc.window_ext.x == 0 ? 1 : dc.viewport_ext.x / dc.window_ext.x;
      double sy = dc.window_ext.y == 0 ? 1 : dc.viewport_ext.y / dc.window_ext.y;
      // Mode 7 keeps proportions by using the smaller scale on both axes, each with its own sign:
      // scales of 2 and -0.5 become 0.5 and -0.5.
      if (dc.map_mode == 7) {
        double ax = std::fabs(sx), ay = std::fabs(sy);
        double s = ay < ax ? ay : ax;  // x when the comparison is NaN
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
      }
      return {sx, sy};
    }
    // Mode 1 and unknown modes map one logical unit to one device unit.
    default:
      return {1, 1};
  }
}

// The world transform comes first, then the window origin, the scale and the viewport origin. With
// no world transform, x = 30, window origin 10, scale 2 and viewport origin 5 give (30 - 10) * 2 +
// 5 = 45.
Point Canvas::pt(double x, double y) const {
  const Xform& w = dc.world;
  double wx = w.m11 * x + w.m21 * y + w.dx;
  double wy = w.m12 * x + w.m22 * y + w.dy;
  auto [sx, sy] = page_scale();
  return {(wx - dc.window_org.x) * sx + dc.viewport_org.x,
          (wy - dc.window_org.y) * sy + dc.viewport_org.y};
}

std::string Canvas::point_text(double x, double y) const {
  Point p = pt(x, y);
  return n(p.x) + " " + n(p.y);
}

// A slot at or above kMaxSlots is dropped, which bounds the table whatever index a record carries.
// Slots skipped while growing stay empty.
void Canvas::add_object(std::optional<std::uint64_t> slot, Obj obj) {
  if (slot) {
    if (*slot >= kMaxSlots) return;
    if (objects.size() <= *slot) objects.resize(*slot + 1);
    objects[*slot] = std::move(obj);
    return;
  }
  for (auto& s : objects) {
    if (!s) {
      s = std::move(obj);
      return;
    }
  }
  // Reached only when no slot was empty; a full table drops the object.
  if (objects.size() < kMaxSlots) objects.emplace_back(std::move(obj));
}

// Copies the object into the drawing state, so replacing the slot later does not change what is
// selected. An empty or unknown slot, or a placeholder, leaves the state as it was.
void Canvas::select(std::uint64_t i) {
  if (i >= objects.size() || !objects[i]) return;
  const Obj& o = *objects[i];
  if (auto* p = std::get_if<Pen>(&o)) dc.pen = *p;
  if (auto* b = std::get_if<Brush>(&o)) dc.brush = *b;
  if (auto* f = std::get_if<Font>(&o)) dc.font = *f;
}

void Canvas::select_stock(std::uint32_t index) {
  // The top bit is masked off, so 0x80000005 and 5 both select the empty brush.
  switch (index & 0x7FFFFFFFu) {
    case 0:
      dc.brush = Brush{1, {255, 255, 255}};
      break;
    case 1:
      dc.brush = Brush{1, {0xC0, 0xC0, 0xC0}};
      break;
    case 2:
      dc.brush = Brush{1, {0x80, 0x80, 0x80}};
      break;
    case 3:
      dc.brush = Brush{1, {0x40, 0x40, 0x40}};
      break;
    case 4:
      dc.brush = Brush{1, {0, 0, 0}};
      break;
    case 5:
      dc.brush = Brush{0, {0, 0, 0}};
      break;
    case 6:
      dc.pen = Pen{0, 0, true, {255, 255, 255}};
      break;
    case 7:
      dc.pen = Pen{0, 0, true, {0, 0, 0}};
      break;
    case 8:
      dc.pen = no_pen();
      break;
    // These indices all get the default font.
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
      dc.font = Font{};
      break;
    default:
      break;
  }
}

void Canvas::save() {
  // A save beyond kMaxSaved is ignored, which bounds the memory a file can claim.
  if (saved.size() < kMaxSaved) saved.push_back(dc);
}

void Canvas::restore(std::int32_t n) {
  if (saved.empty()) return;
  std::uint64_t count = 1;
  // Negative values count levels back, so -2 pops two states, and the count stops at the oldest
  // one. Widening before the negation avoids overflow for the lowest 32-bit value.
  if (n < 0) count = std::min<std::uint64_t>(-static_cast<std::int64_t>(n), saved.size());
  for (std::uint64_t i = 0; i < count; ++i) {
    dc = std::move(saved.back());
    saved.pop_back();
  }
}

void Canvas::move_to(double x, double y) {
  // The position stays in logical units and is mapped only when used, so a later change of
  // transform affects it.
  dc.pos = {x, y};
  if (path) *path += "M" + point_text(x, y) + " ";
}

void Canvas::line_to(const std::vector<Point>& points) {
  if (points.empty()) return;
  // Without an open path the line needs its own start, the current position. In a path only the
  // "L" segments are added, so they continue what is there.
  if (!path) {
    std::vector<Point> all;
    all.reserve(points.size() + 1);
    all.push_back(dc.pos);
    all.insert(all.end(), points.begin(), points.end());
    poly(all, false);
  } else {
    std::string d;
    for (const Point& p : points) d += "L" + point_text(p.x, p.y) + " ";
    // The segments are added whole or not at all, and the position moves to the last point either
    // way.
    if (has_room(*path, d.size()))
      *path += d;
    else
      truncated = true;
  }
  dc.pos = points.back();
}

void Canvas::poly(const std::vector<Point>& points, bool closed) {
  if (points.size() < 2) return;
  std::string d = "M" + point_text(points[0].x, points[0].y) + " ";
  for (std::size_t i = 1; i < points.size(); ++i) {
    d += "L" + point_text(points[i].x, points[i].y) + " ";
    // Checked as the text grows, so a huge point list cannot build a string far past the limit.
    if (d.size() > kSvgLimit) {
      truncated = true;
      return;
    }
  }
  if (closed) d += "Z";
  // A closed figure is also a filled one. The current position is not moved.
  shape(d, closed);
}

void Canvas::beziers(const std::vector<Point>& points, bool cont, Point start) {
  std::string d;
  // Continuing an open path leaves out the "M", which would begin a new subpath.
  if (!(cont && path)) d = "M" + point_text(start.x, start.y) + " ";
  // Each curve takes three points, and leftovers are ignored: 7 points give two curves, and the
  // position ends at the sixth.
  std::size_t groups = points.size() / 3;
  for (std::size_t g = 0; g < groups; ++g) {
    d += "C";
    for (int k = 0; k < 3; ++k) {
      const Point& p = points[g * 3 + k];
      d += point_text(p.x, p.y) + " ";
    }
    if (d.size() > kSvgLimit) {
      truncated = true;
      return;
    }
  }
  if (groups > 0) dc.pos = points[groups * 3 - 1];
  shape(d, false);
}

// Four curves starting from the right-hand point. Under the identity mapping, a box from 0,0 to
// 200,200 starts at 200,100 with its first control point at 200,155.23. Points are mapped one by
// one, so a rotated or skewed world transform still gives the right curve.
void Canvas::ellipse(double left, double top, double right, double bottom) {
  double cx = (left + right) / 2, cy = (top + bottom) / 2;
  double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
  auto p = [&](double x, double y) { return point_text(x, y); };
  std::string d = "M" + p(cx + rx, cy) + " C" + p(cx + rx, cy + kK * ry) + " " +
                  p(cx + kK * rx, cy + ry) + " " + p(cx, cy + ry) + " C" +
                  p(cx - kK * rx, cy + ry) + " " + p(cx - rx, cy + kK * ry) + " " + p(cx - rx, cy) +
                  " C" + p(cx - rx, cy - kK * ry) + " " + p(cx - kK * rx, cy - ry) + " " +
                  p(cx, cy - ry) + " C" + p(cx + kK * rx, cy - ry) + " " +
                  p(cx + rx, cy - kK * ry) + " " + p(cx + rx, cy) + " Z";
  shape(d, true);
}

void Canvas::round_rect(double left, double top, double right, double bottom, double cw,
                        double ch) {
  // The corner size is the full width of the corner ellipse, hence the half, and it is capped at
  // half the side so that opposite corners cannot overlap.
  double rx = std::min(cw / 2, std::fabs(right - left) / 2);
  double ry = std::min(ch / 2, std::fabs(bottom - top) / 2);
  // Written as a negation so that NaN, like a zero or negative radius, falls back to a plain
  // rectangle.
  if (!(rx > 0) || !(ry > 0)) {
    poly({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
    return;
  }
  // Sorting the edges keeps the corners curving the right way when the box is given flipped.
  double L = std::min(left, right), R = std::max(left, right);
  double T = std::min(top, bottom), B = std::max(top, bottom);
  auto p = [&](double x, double y) { return point_text(x, y); };
  std::string d = "M" + p(L + rx, T) + " L" + p(R - rx, T) + " C" + p(R - rx + kK * rx, T) + " " +
                  p(R, T + ry - kK * ry) + " " + p(R, T + ry) + " L" + p(R, B - ry) + " C" +
                  p(R, B - ry + kK * ry) + " " + p(R - rx + kK * rx, B) + " " + p(R - rx, B) +
                  " L" + p(L + rx, B) + " C" + p(L + rx - kK * rx, B) + " " +
                  p(L, B - ry + kK * ry) + " " + p(L, B - ry) + " L" + p(L, T + ry) + " C" +
                  p(L, T + ry - kK * ry) + " " + p(L + rx - kK * rx, T) + " " + p(L + rx, T) + " Z";
  shape(d, true);
}

void Canvas::fill_box(std::uint32_t brush, double left, double top, double right, double bottom) {
  Brush old_brush = dc.brush;
  Pen old_pen = dc.pen;
  // The open path is set aside so that the box is painted at once and not recorded into it; brush,
  // pen and path are put back afterwards.
  std::optional<std::string> old_path = std::move(path);
  // A moved-from optional still holds a value, so without this reset shape() would see an open
  // path.
  path.reset();
  dc.brush = Brush::of_word(brush);
  dc.pen = no_pen();
  poly({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, true);
  dc.brush = old_brush;
  dc.pen = old_pen;
  path = std::move(old_path);
}

void Canvas::pattern_fill(std::uint32_t rop, double left, double top, double right, double bottom) {
  // This byte is the truth table of the raster operation. Its high nibble holds the results where
  // the brush bit is set and the low nibble those where it is clear, so equal nibbles, as in 0x55,
  // mean that the brush has no effect and nothing is painted. 0xF0 paints with the brush colour.
  std::uint32_t b = (rop >> 16) & 0xFF;
  if (b == 0) {
    fill_box(Brush{1, {0, 0, 0}}.word(), left, top, right, bottom);
  } else if (b == 0xFF) {
    fill_box(Brush{1, {255, 255, 255}}.word(), left, top, right, bottom);
  } else if ((b >> 4) != (b & 15) && dc.brush.kind != 0) {
    fill_box(Brush{1, dc.brush.color}.word(), left, top, right, bottom);
  }
}

void Canvas::shape(const std::string& d, bool fill) {
  if (!path) {
    emit(d, fill, true);
    return;
  }
  // The extra byte is the space that parts this figure from the next. `fill` is not used here,
  // since finish_path() decides it for the whole path.
  if (has_room(*path, std::uint64_t(d.size()) + 1)) {
    *path += d;
    *path += ' ';
  } else {
    truncated = true;
  }
}

void Canvas::emit(std::string_view d, bool fill, bool stroke) {
  if (d.empty()) return;
  // The 200 bytes allow for the markup around the data. Testing the flag first keeps small
  // elements from slipping in after a large one was refused.
  if (truncated || !has_room(body, std::uint64_t(d.size()) + 200)) {
    truncated = true;
    return;
  }
  std::string fill_attr = " fill=\"none\"";
  if (fill && dc.brush.kind == 1)
    fill_attr = " fill=\"" + color_text(dc.brush.color) + "\" fill-rule=\"" +
                (dc.winding ? "nonzero" : "evenodd") + "\"";
  std::string stroke_attr = " stroke=\"none\"";
  if (stroke && dc.pen.draws && (dc.pen.style & 15) != 5) {
    auto [sx, sy] = page_scale();
    const Xform& m = dc.world;
    // The width follows the horizontal scale and the stretch of the world's first row: scale 0.5,
    // m11 = 2 and width 3 give 3. Anything thinner, and NaN, becomes 1, so a zero-width pen still
    // shows.
    double w =
        std::max(1.0, std::fabs(sx) * std::sqrt(m.m11 * m.m11 + m.m12 * m.m12) * dc.pen.width);
    std::string dash;
    // Dashes are multiples of the stroke width, so style 1 at width 2 gives "8 4".
    switch (dc.pen.style & 15) {
      case 1:
        dash = " stroke-dasharray=\"" + n(4 * w) + " " + n(2 * w) + "\"";
        break;
      case 2:
        dash = " stroke-dasharray=\"" + n(w) + " " + n(2 * w) + "\"";
        break;
      case 3:
        dash =
            " stroke-dasharray=\"" + n(4 * w) + " " + n(2 * w) + " " + n(w) + " " + n(2 * w) + "\"";
        break;
      case 4:
        dash = " stroke-dasharray=\"" + n(4 * w) + " " + n(2 * w) + " " + n(w) + " " + n(2 * w) +
               " " + n(w) + " " + n(2 * w) + "\"";
        break;
      default:
        break;
    }
    stroke_attr =
        " stroke=\"" + color_text(dc.pen.color) + "\" stroke-width=\"" + n(w) + "\"" + dash;
  }
  // An invisible shape is neither written nor counted, so a drawing made only of these yields no
  // document.
  if (fill_attr.find("fill=\"none\"") != std::string::npos &&
      stroke_attr.find("stroke=\"none\"") != std::string::npos)
    return;
  body += "<path d=\"";
  body += d;
  body += "\"";
  body += fill_attr;
  body += stroke_attr;
  body += " stroke-linejoin=\"round\"/>\n";
  ++elements;
}

// Closes the bracket and paints with the pen and brush selected now, not those in force while the
// path was recorded. A path left empty after trimming writes nothing.
void Canvas::finish_path(bool fill, bool stroke) {
  if (!path) return;
  std::string d = std::move(*path);
  path.reset();
  emit(std::string(orvel_base::trim(d)), fill, stroke);
}

void Canvas::text(const std::u32string& s, const std::vector<double>& advances, double x,
                  double y) {
  std::u32string kept;
  for (char32_t c : s) {
    if (kept.size() >= 10'000) break;
    // Drops characters that XML 1.0 forbids, such as most control codes, which would make the
    // document unreadable.
    if (c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)) kept += c;
  }
  // An empty string counts as blank too.
  bool blank = std::all_of(kept.begin(), kept.end(), orvel_base::white_space);
  if (blank) return;
  std::string utf8 = utf8_of(kept);
  if (truncated || !has_room(body, 8 * std::uint64_t(utf8.size()) + 400)) {
    truncated = true;
    return;
  }
  if (dc.text_align & 1) {
    x = dc.pos.x;
    y = dc.pos.y;
  }
  const double height = dc.font.height;
  // A negative height is the character size itself; a positive one includes extra leading and is
  // cut to 0.8, so -20 gives 20 and 20 gives 16. Zero gives 12.
  double h = height < 0 ? -height : height > 0 ? 0.8 * height : 12;
  auto [sx, sy] = page_scale();
  const Xform& m = dc.world;
  double size = std::fabs(sy) * std::sqrt(m.m21 * m.m21 + m.m22 * m.m22) * h;
  // Catches NaN as well as a zero size from a collapsed transform.
  if (!(size > 0)) return;
  Point anchor_pt = pt(x, y);
  // The two masks separate horizontal from vertical alignment. 24 means the baseline, which SVG
  // uses by default, so it needs no attribute.
  std::uint32_t hbits = dc.text_align & 6, vbits = dc.text_align & 24;
  const char* anchor = hbits == 2 ? "end" : hbits == 6 ? "middle" : "start";
  std::string baseline = vbits == 8    ? " dominant-baseline=\"text-after-edge\""
                         : vbits == 24 ? ""
                                       : " dominant-baseline=\"text-before-edge\"";
  std::string xs;
  // Separate x positions are written only for start-anchored, unrotated text with enough advances;
  // otherwise the viewer spaces the characters from one anchor.
  if (hbits != 2 && hbits != 6 && dc.font.escapement == 0 && advances.size() >= kept.size()) {
    xs = n(anchor_pt.x);
    double lx = x;
    for (std::size_t i = 1; i < kept.size(); ++i) {
      // On a mirrored x axis the advance is subtracted: at a scale of -1, a step of -10 moves the
      // device position by +10, so the text still runs to the right.
      lx += sx < 0 ? -advances[i - 1] : advances[i - 1];
      xs += " " + n(pt(lx, y).x);
    }
  } else {
    xs = n(anchor_pt.x);
  }
  std::string face = std::string(orvel_base::trim(dc.font.face));
  std::string family = "sans-serif";
  if (!face.empty()) {
    std::string e = esc(face);
    // The name sits between apostrophes and esc() leaves those in, so one inside the name would
    // end it early.
    e.erase(std::remove(e.begin(), e.end(), '\''), e.end());
    family = "'" + e + "', sans-serif";
  }
  std::string rotate;
  if (dc.font.escapement != 0) {
    // SVG angles turn clockwise, so 90 degrees of escapement becomes rotate(-90); the sign is kept
    // when just one axis is mirrored.
    double a = sx * sy < 0 ? dc.font.escapement : -dc.font.escapement;
    rotate = " transform=\"rotate(" + n(a) + " " + n(anchor_pt.x) + " " + n(anchor_pt.y) + ")\"";
  }
  body += "<text x=\"" + xs + "\" y=\"" + n(anchor_pt.y) + "\" font-family=\"" + family +
          "\" font-size=\"" + n(size) + "\"";
  if (dc.font.weight >= 600) body += " font-weight=\"bold\"";
  if (dc.font.italic) body += " font-style=\"italic\"";
  if (dc.font.underline) body += " text-decoration=\"underline\"";
  body += " fill=\"" + color_text(dc.text_color) + "\" text-anchor=\"" + anchor + "\"" + baseline +
          rotate + " xml:space=\"preserve\">" + esc(utf8) + "</text>\n";
  ++elements;
}

void Canvas::bitmap(std::string_view png, double x, double y, double width, double height) {
  Point a = pt(x, y), b = pt(x + width, y + height);
  double w = std::fabs(b.x - a.x), h = std::fabs(b.y - a.y);
  // Rejects empty, NaN and infinite boxes before any space is reserved for them.
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return;
  // Base64 writes 4 bytes for every 3, so 300 bytes of image ask for 400, plus 400 for the markup.
  if (truncated || !has_room(body, std::uint64_t(png.size()) * 4 / 3 + 400)) {
    truncated = true;
    return;
  }
  double left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  // A negative scale or size swaps the mapped corners, which means the picture must be mirrored on
  // that axis.
  bool mx = a.x > b.x, my = b.y < a.y;
  std::string transform;
  if (mx || my) {
    double cx = left + w / 2, cy = top + h / 2;
    // SVG applies the rightmost step first: the centre moves to the origin, the axis flips, and
    // the centre moves back. With the centre at 50, x = 20 goes to -30, 30 and then 80.
    transform = " transform=\"translate(" + n(cx) + " " + n(cy) + ") scale(" + (mx ? "-1" : "1") +
                " " + (my ? "-1" : "1") + ") translate(" + n(-cx) + " " + n(-cy) + ")\"";
  }
  body += "<image x=\"" + n(left) + "\" y=\"" + n(top) + "\" width=\"" + n(w) + "\" height=\"" +
          n(h) + "\" preserveAspectRatio=\"none\"" + transform + " href=\"data:image/png;base64,";
  orvel_base::base64::encode_into(body, png);
  body += "\"/>\n";
  ++elements;
}

std::optional<std::string> Canvas::svg(const Frame& f) const {
  // The negated tests refuse a NaN frame size along with zero and negative ones. A path still open
  // is not in the body and so is left out.
  if (elements == 0 || !(f.width > 0) || !(f.height > 0)) return std::nullopt;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + n(f.x) + " " + n(f.y) +
                    " " + n(f.width) + " " + n(f.height) +
                    "\" preserveAspectRatio=\"none\" overflow=\"hidden\">\n";
  out.reserve(out.size() + body.size() + 8);
  out += body;
  out += "</svg>\n";
  return out;
}

}  // namespace orvel_docx::docx_preview
