// Outlines of DrawingML shapes as SVG path data in the shape's own box
// (0..w across, 0..h down, EMU): about eighty preset geometries drawn by
// fixed recipes that approximate Office's, and custom geometries. Every
// number goes through the preview's number writer `f`. Pure functions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "docx_shape/tree.h"

namespace orvel_docx::docx_shape {

// A path and whether it may be filled (lines, arcs, brackets may not).
struct Geometry {
  std::string path;
  bool closed = true;
};

// Guide name to value in DrawingML's own scale (fractions × 100,000, angles
// in degrees × 60,000).
using Adjust = std::unordered_map<std::string, double>;

// Most commands one custom geometry may hold.
inline constexpr std::size_t kMaxCustomCommands = 200'000;

// The adjust values of an a:prstGeom: its a:avLst's a:gd with a "val N"
// formula; a later guide of one name replaces an earlier one.
Adjust adjust_of(const Node& prst_geom);

// A preset geometry by its exact name; nothing for a name not drawn.
std::optional<Geometry> preset(std::string_view name, const Adjust& adjust, double w, double h);
// An a:custGeom; nothing when a path cannot be read or is empty.
std::optional<Geometry> custom(const Node& cust_geom, double w, double h);

std::string poly(const std::vector<std::pair<double, double>>& points);
// A star of n points (a polygon when `inner` is 1) from its top corner, its
// corners on the box's ellipse stretched `across` and `down` about a centre
// `down` times as far from the top.
std::string star(int n, double w, double h, double inner, double across = 1, double down = 1);
std::string regular(int n, double w, double h, double start);
std::string round_rect(double w, double h, double r);
std::string ellipse_d(double cx, double cy, double rx, double ry);
// The path reflected left to right within width w (no arcs).
std::string mirror(std::string_view path, double w);

}  // namespace orvel_docx::docx_shape
