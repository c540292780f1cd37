// VML previews: the elements of a w:pict (groups with their own coordinate
// spaces, rectangles, rounded rectangles, ovals, lines, polylines, pictures)
// drawn into the same Svg as DrawingML, in points at the top of the drawing.
// Shape types, path formulas, text boxes, shadows, gradients, dash styles
// and opacity are not drawn. Nothing here fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx_shape/preview.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// Most numbers one polyline's points are read to.
inline constexpr std::size_t kMaxPolylineNumbers = 200'000;

// The "style" attribute as property name (trimmed, ASCII lower case) to
// value (trimmed); a later property replaces an earlier one.
std::unordered_map<std::string, std::string> vml_style(const Node& element);
// A VML length in points ("pt", "px" and bare pixels, "pc", "in", "cm",
// "mm", "emu"), clamped to ±10,000,000; nothing for other units.
std::optional<double> vml_len(std::string_view text);
// "a,b" as plain numbers (`plain`) or lengths; a side that does not read is 0.
std::optional<std::pair<double, double>> vml_pair(std::string_view text, bool plain);
// "t", "1", "true" and "f", "0", "false"; anything else is `fallback`.
bool vml_on(const std::optional<std::string>& text, bool fallback);
// A style's "rotation" in degrees clockwise, trailing "fd" left aside; 0
// when it has none or it does not read.
double vml_rotation(const std::unordered_map<std::string, std::string>& style);
// The rotation of the first VML element among a w:pict's kids.
double vml_top_rotation(const std::vector<const Node*>& kids);
// The size in points of the first VML element among a w:pict's kids.
std::pair<double, double> vml_top_size(const std::vector<const Node*>& kids);
// Draws one VML element (and a group's children) into `svg`.
void vml_item(Svg& svg, const Node& element, const std::optional<Box>& box, bool plain,
              unsigned depth);

}  // namespace orvel_docx::docx_shape
