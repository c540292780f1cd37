// The wrap polygon of a tight or through wrap, kept for the Word save under
// the key "poly" of a Wrap's `extra`: points on a square of 21600 by 21600
// units laid over the object.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "docx_model/anchor.h"

namespace orvel_docx::docx_anchor {

using Point = std::pair<std::int64_t, std::int64_t>;

// The points of the "poly" array of the JSON object text `extra`, in order:
// each element that is an array gives (its first entry, its second entry);
// an entry that is missing, not a number, written with a fraction or an
// exponent (even 3.0), or beyond the signed 64-bit range counts as 0, and an
// element that is not an array is passed over. Empty when `extra` is not a
// JSON object (nested at most 64 deep) or "poly" is not an array. The anchor
// writer draws its own square when fewer than three points come back.
std::vector<Point> poly_points(std::string_view extra);
inline std::vector<Point> poly_points(const Wrap& wrap) { return poly_points(wrap.extra); }

}  // namespace orvel_docx::docx_anchor
