/*
 * Turns the JSON text of an anchor's extra into points; bad input costs a coordinate, a point or
 * the whole list, but raises no error.
 */
#include "docx_anchor/poly.h"

#include "orvel_base/json.h"

namespace orvel_docx::docx_anchor {

namespace {

constexpr std::size_t kDepthLimit = 64;

std::int64_t whole(const nlohmann::json& array, std::size_t at) {
  if (at >= array.size()) return 0;
  const nlohmann::json& value = array[at];
  // nlohmann's is_number_integer also holds for unsigned numbers, so those are left to the range
  // check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    return n <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(n) : 0;
  }
  return 0;
}

}  // namespace

std::vector<Point> poly_points(std::string_view extra) {
  std::vector<Point> points;
  if (extra.empty()) return points;
  auto parsed = orvel_base::parse_json(extra, kDepthLimit, "the anchor's extra");
  if (!parsed || !parsed->is_object()) return points;
  const auto poly = parsed->find("poly");
  if (poly == parsed->end() || !poly->is_array()) return points;
  for (const nlohmann::json& element : *poly) {
    if (!element.is_array()) continue;
    // An element [7] gives (7, 0), and an empty one still gives (0, 0).
    points.emplace_back(whole(element, 0), whole(element, 1));
  }
  return points;
}

}  // namespace orvel_docx::docx_anchor
