// A small emulation of a Windows device context that writes every drawing
// call as SVG element text. The metafile players (emf.cpp, wmf.cpp) read the
// records and call these operations; the canvas knows nothing of the formats.
// Nothing fails loudly: what cannot be drawn is skipped, and once the output
// would pass about 24 MiB the truncated flag is set and nothing more is
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvel_docx::docx_preview {

// The body and an open path never grow past this many bytes.
inline constexpr std::uint64_t kSvgLimit = 25'165'824;
inline constexpr std::size_t kMaxSaved = 1000;
inline constexpr std::size_t kMaxSlots = 65'536;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Font {
  std::string face;
  double height = 12;     // logical units: negative character height, positive cell height
  double escapement = 0;  // degrees
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
};

struct Pen {
  double width = 0;  // logical units
  std::uint32_t style =
      0;  // low 4 bits: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none
  bool draws = true;
  Rgb color;
};

struct Brush {
  std::uint8_t kind = 1;  // 1 solid, 0 none
  Rgb color{255, 255, 255};
  // Kind in the lowest byte, then red, green, blue.
  std::uint32_t word() const {
    return kind | std::uint32_t(color.r) << 8 | std::uint32_t(color.g) << 16 |
           std::uint32_t(color.b) << 24;
  }
  static Brush of_word(std::uint32_t w) {
    return Brush{static_cast<std::uint8_t>(w & 0xFF),
                 Rgb{static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
                     static_cast<std::uint8_t>(w >> 24)}};
  }
};

struct Placeholder {};

// One slot of the object table.
using Obj = std::variant<Pen, Brush, Font, Placeholder>;

struct Xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  bool finite() const;
  // Row-vector product: this applied first, then `b`.
  Xform times(const Xform& b) const;
};

struct Point {
  double x = 0, y = 0;
};

// The drawing state, saved and restored as a unit.
struct Dc {
  Font font;
  Pen pen;
  Point window_org{0, 0}, window_ext{1, 1};
  Point viewport_org{0, 0}, viewport_ext{1, 1};
  Xform world;
  Point pos;
  Brush brush;
  std::uint32_t text_align = 0;
  std::uint32_t map_mode = 1;
  bool winding = false;
  Rgb text_color{0, 0, 0};
  Rgb bk_color{255, 255, 255};
  std::string clip;  // the clipPath id drawing is cut to; empty for none
};

struct Frame {
  double x = 0, y = 0, width = 0, height = 0;  // device units
};

class Canvas {
 public:
  explicit Canvas(std::uint64_t pixel_budget = 0) : pixel_budget(pixel_budget) {}

  Dc dc;
  std::vector<Dc> saved;
  std::vector<std::optional<Obj>> objects;
  std::string body;
  std::optional<std::string> path;  // open path bracket, its data so far
  double px_per_mm_x = 1, px_per_mm_y = 1;
  std::uint64_t elements = 0;
  std::uint64_t clips = 0;  // clipPath elements written ("c0", "c1", ...)
  std::uint64_t pixels_used = 0;
  std::uint64_t pixel_budget = 0;
  bool truncated = false;

  std::pair<double, double> page_scale() const;
  Point pt(double x, double y) const;

  // With a slot, the EMF rule (the slot is replaced, the table grows to it);
  // without, the WMF rule (the lowest empty slot).
  void add_object(std::optional<std::uint64_t> slot, Obj obj);
  void select(std::uint64_t slot);
  void select_stock(std::uint32_t index);
  void save();
  void restore(std::int32_t n);

  void move_to(double x, double y);
  void line_to(const std::vector<Point>& points);
  void poly(const std::vector<Point>& points, bool closed);
  void beziers(const std::vector<Point>& points, bool cont, Point start);
  void ellipse(double left, double top, double right, double bottom);
  void round_rect(double left, double top, double right, double bottom, double cw, double ch);
  void fill_box(std::uint32_t brush, double left, double top, double right, double bottom);
  void pattern_fill(std::uint32_t rop, double left, double top, double right, double bottom);
  void shape(const std::string& d, bool fill);
  void emit(std::string_view d, bool fill, bool stroke);
  void finish_path(bool fill, bool stroke);
  // Makes the open path (closing its bracket) the clip of what is drawn
  // next, within the clip already in force; a saved state restores it.
  void clip_to_path();
  // Cuts what is drawn next to a logical box, within the clip in force.
  void clip_to_box(double left, double top, double right, double bottom);
  // `s` in code points; advances in logical units, one per character.
  void text(const std::u32string& s, const std::vector<double>& advances, double x, double y);
  void bitmap(std::string_view png, double x, double y, double width, double height);

  // The finished document, or nothing when nothing was drawn or the frame is
  // empty.
  std::optional<std::string> svg(const Frame& frame) const;

  // "M"/"L" path text of one mapped point, "x y".
  std::string point_text(double x, double y) const;
};

// A coordinate as SVG text: two decimals, integers without a point, never
// an exponent; "NaN" for NaN.
std::string n(double v);
// "#rrggbb" in lower case.
std::string color_text(Rgb c);
// &, <, > and the double quote as entities; the apostrophe is left.
std::string esc(std::string_view s);
// UTF-8 of code points; invalid ones become U+FFFD.
std::string utf8_of(const std::u32string& s);

}  // namespace orvel_docx::docx_preview
