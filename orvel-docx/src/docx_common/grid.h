// How the cells of a model table sit on a grid of columns once column spans
// and row spans are laid out, as the Word writer places them.
#pragma once

#include <cstdint>
#include <vector>

#include "docx_model/records.h"

namespace orvel_docx::docx_export {

// Spans count 0 as 1 and anything of 1000 or more as 1000.
inline constexpr std::uint32_t kMostSpan = 1000;
std::uint32_t clamp_span(std::uint32_t span);

// The number of grid columns `rows` (header rows first) occupy: the widest
// row counting the columns that cells spanning down from rows above take in
// it; at least 1.
std::uint32_t grid_cols(const std::vector<std::vector<docx_model::Cell>>& rows);

}  // namespace orvel_docx::docx_export
