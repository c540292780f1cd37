#include "docx_common/grid.h"

#include <algorithm>

namespace orvel_docx::docx_export {

namespace {

// A vertical merge still open at a column: rows it still covers below the
// row that placed it, and the columns it spans.
struct Pending {
  std::uint32_t rows = 0;
  std::uint32_t span = 1;
};

}  // namespace

std::uint32_t clamp_span(std::uint32_t span) { return span == 0 ? 1 : std::min(span, kMostSpan); }

std::uint32_t grid_cols(const std::vector<std::vector<docx_model::Cell>>& rows) {
  std::vector<Pending> columns;  // one per known column
  std::uint64_t widest = 1;
  auto reach = [&](std::uint64_t end) {
    if (end > columns.size()) columns.resize(end);
  };
  for (const auto& row : rows) {
    std::uint64_t t = 0, width = 0;
    // Continuations of merges from the rows above at column t, if any.
    auto continuations = [&]() {
      while (t < columns.size() && columns[t].rows > 0) {
        --columns[t].rows;
        width += columns[t].span;
        t += columns[t].span;
      }
    };
    for (const auto& cell : row) {
      continuations();
      const std::uint32_t span = clamp_span(cell.colspan);
      reach(t + 1);
      columns[t] = Pending{clamp_span(cell.rowspan) - 1, span};
      width += span;
      t += span;
      reach(t);
    }
    while (t < columns.size()) {
      if (columns[t].rows > 0) {
        continuations();
      } else {
        ++t;
      }
    }
    widest = std::max(widest, width);
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(widest, UINT32_MAX));
}

}  // namespace orvel_docx::docx_export
