// SVG previews of kept drawings: an approximate picture of a w:drawing
// (shapes, pictures, groups, drawing canvases, text boxes) or a w:pict (VML,
// see vml.h), returned as a "data:image/svg+xml;base64," URL that the page
// shows only as an <img> source. The user space of a DrawingML preview is
// EMU (9,525 per CSS pixel); text is set in points under a scale of 12,700.
// Text, font names and ids pass xml_escape; nothing here fails: what cannot
// be drawn is skipped, and a drawing with nothing drawable becomes a dashed
// rectangle of its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "docx_shape/colour.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// Limits of one preview.
inline constexpr std::uint32_t kMaxItems = 5'000;
inline constexpr unsigned kMaxGroupDepth = 32;
inline constexpr std::size_t kMaxBoxChars = 10'000;
inline constexpr std::size_t kMaxBoxLines = 500;

// A picture of the drawing: its content type and bytes (views into storage
// the caller keeps alive while the preview is drawn).
struct MediaEntry {
  std::string_view content_type;
  std::string_view bytes;
};
// Relationship id to picture.
using Media = std::unordered_map<std::string, MediaEntry>;

// The preview under construction.
struct Svg {
  std::string body;
  std::string defs;
  std::vector<std::string> marker_keys;
  std::unordered_map<std::string, std::size_t> marker_index;  // key to its place in marker_keys
  const Theme* theme = nullptr;
  const Media* media = nullptr;
  std::uint32_t items = 0;      // shapes, pictures and VML items begun
  std::uint32_t gradients = 0;  // gradient fills written to defs ("g0", "g1", ...)
  std::uint32_t washouts = 0;   // picture washout filters written to defs ("w0", ...)
  double line_scale = 1;        // what the open groups' child frames scale by
};

struct LineEnd {
  std::string kind;  // as written: "triangle", "arrow", "stealth", "diamond", "oval" ...
  double width = 3;  // multiples of the stroke width
  double length = 3;
};

struct Paint {
  std::optional<Colour> fill;
  std::optional<Colour> stroke;
  std::optional<LineEnd> head;
  std::optional<LineEnd> tail;
  std::string dash;      // multiples of the width; empty: solid
  double width = 0;      // in the path's own units
  std::string fill_url;  // a gradient of defs that fills in place of `fill`
};

struct Xfrm {
  struct Frame {
    double x = 0, y = 0, cx = 0, cy = 0;
  };
  std::optional<Frame> child;  // a:chOff and a:chExt, both present
  double x = 0, y = 0;         // a:off
  double cx = 0, cy = 0;       // a:ext
  double rotation = 0;         // degrees
  bool flip_h = false;
  bool flip_v = false;
};

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// The fill a list of kids decides: none, a colour, or nothing decided.
struct Fill {
  enum class Kind { unspecified, none, colour } kind = Kind::unspecified;
  Colour colour;
};

// How far a drawing turned about its centre reaches past its own box on
// each side, in pixels: the rotation of its top shape (a VML style's, or the
// first DrawingML transform's) applied to a box of the given size, or for a
// picture seen through a camera, its view.
// How a picture's camera (a:scene3d) shows it: where its x and y unit
// vectors land, about its centre (an SVG matrix without translation).
struct Camera {
  double xx = 1, xy = 0, yx = 0, yy = 1;
};
// The camera of a pic:spPr, for the views drawn flat: the isometric ones
// of a picture on a cube's right or left face; nothing for a front view,
// no scene, or another preset.
std::optional<Camera> camera_of(const Node* sp_pr);

struct Overhang {
  double x = 0, y = 0;
};
Overhang turned_overhang(const Node& root, double width_px, double height_px);
// How far, in pixels, the widest line of a DrawingML drawing's shapes
// (wps:wsp) reaches past their paths: half its width (a line of no width of its own, or a style's
// line, counted as 1 pt), at most 20.
double line_overhang(const Node& root);

// The data URL of a drawing's preview. `root` is w:drawing or w:pict; the
// pixel size is what keep_with measured, and the picture reaches `over`
// further on each side (a turned shape drawn whole, not cut to its box).
// `inside`: the drawing is set that many pixels in from each side of its
// size (a text box's outline, drawn within the box that holds it).
std::string preview(const Node& root, float width_px, float height_px, const Theme& theme,
                    const Media& media, Overhang over = {}, double inside = 0);

// A number rounded to two decimals, shortest form, never an exponent; a
// whole value without a point (saturating at the 64-bit limits); "0" for
// not-a-number and the infinities.
std::string f(double value);
// Exactly six decimals ("2.000000"), never an exponent.
std::string six(double value);
// A font-family value for a Word font name ("'Name', sans-serif"), the
// characters that could end the attribute or the declaration removed;
// "sans-serif" for none.
std::string family_of(std::string_view font);
// "#rrggbb", each channel clamped and rounded.
std::string colour_text(const Colour& colour);

Xfrm xfrm_of(const Node* xfrm);
std::string place(bool flip_h, bool flip_v, double x, double y, double w, double h,
                  double rotation);
Fill fill_of(const std::vector<Kid>& kids, const Theme& theme,
             std::optional<Colour> placeholder = std::nullopt);
Paint line_of(const Node* ln, std::optional<Colour> reference, const Theme& theme,
              bool has_reference);
// An a:ln laid over a paint: its width, fill, dash (preset or custom) and
// line ends; `placeholder` stands for "phClr" (a theme line's colour).
void apply_line(Paint& paint, const Node& ln, const Theme& theme,
                std::optional<Colour> placeholder = std::nullopt);
// The id of a gradient fill (a:gradFill) written to defs: its stops in
// order of position, linear at its a:lin angle or radial round the centre of
// its a:fillToRect; nothing when it has no stop with a colour. Given the
// shape's size in the pixels it is drawn in, an angle that is not scaled
// runs in those pixels across the whole box.
std::optional<std::string> gradient(Svg& svg, const Node& grad_fill, double width = 0,
                                    double height = 0);
void shape_path(Svg& svg, std::string_view path, const Paint& paint, std::string_view transform);
std::string marker(Svg& svg, const LineEnd& end, std::string_view colour, bool at_start);
std::optional<std::string> picture_href(std::string_view content_type, std::string_view bytes,
                                        float width);
// The rectangle fallback "M0 0H{cx}V{cy}H0Z".
std::string rect_path(double cx, double cy);

void item(Svg& svg, const Node& node, const std::optional<Box>& box);
void group(Svg& svg, const Node& node, const std::optional<Box>& box, unsigned depth);
void box_text(Svg& svg, const Node& shape, double cx, double cy, std::string_view transform);

}  // namespace orvel_docx::docx_shape
