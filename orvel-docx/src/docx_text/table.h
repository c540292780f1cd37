// Word tables as model tables: the record the main pass fills while a w:tbl
// is open, the table's column widths, border texts, a finished cell's
// record (runs, or blocks with list paragraphs grouped into lists), vertical
// merges folded into the cell that starts them, and the small filters of
// table reading. The main pass owns nesting and the row and cell events.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "docx_model/records.h"
#include "docx_text/list_items.h"
#include "docx_text/numbering.h"
#include "orvel_xml/event.h"

namespace orvel_docx::docx_import {

// The look of one paragraph of a cell.
struct ParaLook {
  std::string align;
  std::string line_height;  // empty for none or a multiple of exactly 1
  std::vector<docx_model::TabStop> tabs;
  std::string kept;  // ";"-joined
  std::optional<float> before_pt, after_pt;
  std::optional<float> first_line_pt;  // its own, where the body's style differs
  float indent_em = 0;                 // its left edge, in the flow's ems
  bool line_exact = false;             // its line height is Word's "exactly"
  bool rtl = false;
  std::vector<std::string> borders;  // its own box, as a body paragraph's
  std::string shade;
};

// One paragraph of a cell, as the main pass collects it.
struct CellParagraph {
  std::vector<docx_model::Run> runs;
  ItemSpacing list_spacing;
  ParaLook look;
  std::string sdt, sdt_pr;
  std::optional<std::string> num_id;
  std::uint32_t level = 0;
  std::optional<std::int64_t> number;  // the list's count at this paragraph, as Word shows it
  std::optional<std::uint32_t> outline;
};

// What a cell holds, in order: finished blocks (nested tables) and
// paragraphs.
using CellItem = std::variant<docx_model::Block, CellParagraph>;

// Border slots of a cell: top, left, bottom, right and the two diagonals.
enum CellSide { kTop, kLeft, kBottom, kRight, kDown, kUp };
// Border slots of a table: top, left, bottom, right, insideH, insideV.
enum TableSide { kTableTop, kTableLeft, kTableBottom, kTableRight, kInsideH, kInsideV };

enum class VMerge { None, Restart, Continue };

// The cell being read.
struct CurrentCell {
  std::vector<CellItem> items;
  std::string shade, valign, text_direction;
  std::vector<std::string> kept;
  std::array<std::string, 6> borders;
  std::array<std::int32_t, 4> margins{-1, -1, -1, -1};  // top, left, bottom, right; twips
  std::optional<std::string> first_align;
  std::optional<std::uint32_t> width;  // twips
  std::uint32_t span = 1;
  std::uint32_t grid_col = 0;
  VMerge vmerge = VMerge::None;
  bool no_wrap = false, hide_mark = false;
};

// Where a vertical merge started.
struct MergeStart {
  bool head = false;
  std::size_t row = 0;
  std::size_t cell = 0;
};

// A table under construction, from its w:tbl start to its end.
struct Table {
  std::vector<std::uint32_t> grid;  // w:gridCol widths, twips
  // Span and width of each cell of the first row, while no row is finished.
  std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>> first_row;
  bool row_finished = false;
  std::vector<std::vector<docx_model::Cell>> head, body;
  std::vector<docx_model::Cell> row;
  bool row_is_head = false;
  std::uint32_t next_col = 0;  // grid column of the next cell of the row
  CurrentCell cell;
  std::array<std::int32_t, 4> default_margins{-1, -1, -1, -1};
  std::array<std::string, 6> borders;
  std::vector<docx_model::Pair> float_pairs;
  std::unordered_map<std::uint32_t, MergeStart> merges;  // by grid column
  docx_model::Block level;  // the table block's own properties, the main pass's

  // Starts a cell at the row's next grid column.
  void start_cell();
  // Ends the current cell: it becomes a Cell of the row, or, continuing a
  // vertical merge whose start is known, is folded into the start.
  void end_cell(const Numbering& numbering);
  // Ends the row: it joins the header rows or the body rows.
  void end_row();
};

// Widths of the table's columns in twips: the grid when none of its widths
// is 0, else from the first row's cell widths (each spread over its span),
// else nothing.
std::vector<std::uint32_t> column_widths(
    const std::vector<std::uint32_t>& grid,
    const std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>>& first_row);

// A border element's text: "", "nil", or kind:size:colour ("single:4:auto").
std::string direct_border(const orvel_xml::Event& element);
// The slot a child of w:tcBorders or w:tblBorders fills.
CellSide cell_border_side(std::string_view name);
TableSide table_border_side(std::string_view name);
// A w:tcMar side in twips when its w:w is a whole number 0..31680 and its
// w:type is absent or "dxa"; else -1.
std::int32_t cell_margin(const orvel_xml::Event& element);
// A cell width (w:tcW) in twips: a whole number above 0 of type "dxa" or
// no type.
std::optional<std::uint32_t> cell_width(const orvel_xml::Event& element);
// w:gridSpan clamped to 1 .. 1000.
std::uint32_t grid_span(const orvel_xml::Event& element);

// A child of w:tblPr read into the table block `table`: its style, width
// (a fiftieth of a percent, or a percentage written "50%"), indent, layout,
// look, direction, caption, description and floating place. False when the
// element is none of them.
bool read_table_property(docx_model::Block& table, const orvel_xml::Event& element);
// A child of w:tcPr read into the cell being read: its width, span,
// vertical merge and alignment, fill, no-wrap, hidden mark and text
// direction. False when the element is none of them.
bool read_cell_property(CurrentCell& cell, const orvel_xml::Event& element);

// A cell's items as blocks: paragraphs as Body blocks, list paragraphs
// grouped into list blocks; trailing blank paragraphs dropped unless
// `all_plain`.
std::vector<docx_model::Block> cell_blocks_of(std::vector<CellItem> items,
                                              const Numbering& numbering, bool all_plain);

std::optional<std::string> cell_text_direction(const std::optional<std::string>& value);
std::optional<std::string> cell_align_kept(const std::optional<std::string>& value);
bool table_style_known(const std::vector<docx_model::Pair>& table_styles, std::string_view id);
std::vector<std::vector<docx_model::Cell>> rows_as_cells(
    const std::vector<std::vector<docx_model::Cell>>& head,
    const std::vector<std::vector<docx_model::Cell>>& body);
void keep_overlap_pairs(std::vector<docx_model::Pair>& target,
                        const std::vector<docx_model::Pair>& source);
// Drops the (id, XML) table styles whose id the writer reserves.
void drop_reserved_table_styles(std::vector<docx_model::Pair>& table_styles);

// The floating-table pairs of a w:tblpPr, in the writer's order, followed
// by the "overlap" pairs already held.
std::vector<docx_model::Pair> float_pairs_of(const orvel_xml::Event& tblp_pr,
                                             const std::vector<docx_model::Pair>& held);

}  // namespace orvel_docx::docx_import
