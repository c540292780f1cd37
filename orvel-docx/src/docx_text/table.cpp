/*
 * Turns the cells and rows of a Word table into model cells, and reads table and cell properties
 * from XML elements into the model. Cell properties collect in the table's current cell. Ending
 * the cell converts them and either appends the result to the open row or folds it into the cell
 * above that it continues, and ending the row moves it to the header or body rows. A cell must be
 * started before its properties are read, because starting one discards what the current cell
 * holds and fixes its grid column. Vertical merges are tracked by that grid column, as a position
 * within a row shifts once continuing cells are left out.
 */
#include "docx_text/table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "docx_common/attributes.h"
#include "docx_common/grid.h"
#include "docx_common/style_rules.h"
#include "docx_model/validators.h"
#include "docx_styles/props.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Cell;
using docx_model::Run;

bool is_hex6(std::string_view v) {
  return v.size() == 6 && std::all_of(v.begin(), v.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// The border list a cell records: all six when a diagonal is set, the
// first four when any is set, else none.
std::vector<std::string> border_list(const std::array<std::string, 6>& borders) {
  // Position tells which side an entry belongs to, so a cell with only a diagonal still gets four
  // empty strings in front of it.
  if (!borders[kDown].empty() || !borders[kUp].empty())
    return std::vector<std::string>(borders.begin(), borders.end());
  if (std::any_of(borders.begin(), borders.begin() + 4, [](const auto& b) { return !b.empty(); }))
    return std::vector<std::string>(borders.begin(), borders.begin() + 4);
  return {};
}

// False for a nested block as well as for a numbered paragraph. One such item is enough to make
// cell_blocks_of trim empty paragraphs at the cell's end.
bool plain_paragraph(const CellItem& item) {
  const auto* p = std::get_if<CellParagraph>(&item);
  return p && !p->num_id;
}

// A cell keeps its runs (no blocks) when it holds at most one plain
// paragraph with nothing a block would have to carry.
bool runs_only(const std::vector<CellItem>& items) {
  if (items.size() > 1) return false;
  if (items.empty()) return true;
  const auto* p = std::get_if<CellParagraph>(&items.front());
  return p && !p->num_id && p->sdt.empty() && !p->outline && p->look.tabs.empty() && !p->look.rtl &&
         p->look.kept.empty() && p->look.borders.empty() && p->look.shade.empty();
}

// A cell's runs as a Body paragraph among its blocks: without space before
// or after, as the writer sets a cell of runs and as such a paragraph reads
// back from the written file.
Block cell_paragraph(std::vector<Run> runs) {
  Block block = body_paragraph(std::move(runs));
  block.space_before_pt = 0;
  block.space_after_pt = 0;
  return block;
}

// The cell's text in blocks form: its runs become a Body paragraph.
void into_blocks(Cell& cell) {
  // A cell without runs gets no paragraph, so that no empty line appears above its blocks.
  if (!cell.runs.empty())
    cell.blocks.insert(cell.blocks.begin(), cell_paragraph(std::move(cell.runs)));
  cell.runs.clear();
}

}  // namespace

// The grid column is where the previous cell's span ended, or 0 at the start of a row.
void Table::start_cell() {
  cell = CurrentCell{};
  cell.grid_col = next_col;
}

// Leaves a fresh current cell behind and moves the grid position on by the span, whether the cell
// is added to the row or merged into an earlier one.
void Table::end_cell(const Numbering& numbering) {
  CurrentCell c = std::move(cell);
  cell = CurrentCell{};
  // The sum is taken in 64 bits and capped, so a huge span stops at the largest column instead of
  // wrapping round to a low one and matching a wrong merge.
  next_col = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(std::uint64_t{c.grid_col} + c.span, UINT32_MAX));
  // Recorded only until the first end_row. column_widths falls back on these pairs when the grid
  // is unusable.
  if (!row_finished) first_row.emplace_back(c.span, c.width);

  Cell out;
  if (runs_only(c.items)) {
    if (!c.items.empty()) out.runs = std::move(std::get<CellParagraph>(c.items.front()).runs);
  } else {
    const bool all_plain = std::all_of(c.items.begin(), c.items.end(), plain_paragraph);
    out.blocks = cell_blocks_of(std::move(c.items), numbering, all_plain);
  }
  out.align = cell_align_kept(c.first_align).value_or("");
  out.shade = c.shade;
  // -1 marks a side without a margin of its own. One set side is enough to keep the whole list,
  // with -1 left in the others; if none is set the list stays empty.
  if (std::any_of(c.margins.begin(), c.margins.end(), [](std::int32_t m) { return m != -1; }))
    out.margins.assign(c.margins.begin(), c.margins.end());
  out.borders = border_list(c.borders);
  out.valign = c.valign;
  out.text_direction = cell_text_direction(c.text_direction).value_or("");
  for (const std::string& token : c.kept) {
    if (!out.kept.empty()) out.kept += ';';
    out.kept += token;
  }
  out.colspan = std::clamp<std::uint32_t>(c.span, 1, docx_export::kMostSpan);
  out.rowspan = 1;
  out.head = row_is_head;
  out.no_wrap = c.no_wrap;
  out.hide_mark = c.hide_mark;

  // A continuing cell adds a row to the cell that started the merge and hands over its borders and
  // content. If no start is found in the same section (header or body), it falls through and is
  // added as an ordinary cell of one row.
  if (c.vmerge == VMerge::Continue) {
    const auto start = merges.find(c.grid_col);
    if (start != merges.end() && start->second.head == row_is_head) {
      auto& rows = row_is_head ? head : body;
      const MergeStart at = start->second;
      // The recorded row index points past the end of the finished rows until end_row has pushed
      // the starting row, so both indexes are checked before use.
      if (at.row < rows.size() && at.cell < rows[at.row].size()) {
        Cell& s = rows[at.row][at.cell];
        s.rowspan = (s.rowspan == 0 ? 1 : s.rowspan) + 1;
        if (!out.borders.empty()) {
          // Entry k holds the borders of the (k+1)th continuing cell, and resize fills in for
          // those without borders. If the first continuing cell has none and the second has some,
          // rowspan is 3 by then: resize(1) adds an empty list and the borders go in at index 1.
          s.under_borders.resize(s.rowspan - 2);
          s.under_borders.push_back(out.borders);
        }
        if (!out.blocks.empty()) {
          // Blocks of a continuing cell are kept too: the start turns into
          // blocks form first, so its own text stays in front.
          into_blocks(s);
          for (Block& b : out.blocks) s.blocks.push_back(std::move(b));
        } else if (!out.runs.empty()) {
          // Once the start is in blocks form, further runs must become a block too, or they would
          // lose their place after the earlier blocks.
          if (!s.blocks.empty()) {
            s.blocks.push_back(cell_paragraph(std::move(out.runs)));
          } else {
            // A line break run keeps the texts of the two cells apart, and is needed only when the
            // start already has runs.
            if (!s.runs.empty()) {
              Run br;
              br.br = true;
              s.runs.push_back(std::move(br));
            }
            for (Run& r : out.runs) s.runs.push_back(std::move(r));
          }
        }
        // The continuing cell is not added to the row, so later cells in this row have an index
        // lower than their grid column may suggest.
        return;
      }
    }
  }
  // The position is noted before the push below, so row.size() is the index this cell is about to
  // get. A new start replaces an older one in the same column.
  if (c.vmerge == VMerge::Restart) {
    merges.insert_or_assign(
        c.grid_col, MergeStart{row_is_head, (row_is_head ? head : body).size(), row.size()});
  }
  row.push_back(std::move(out));
}

// Header status holds for one row only and must be set again for the next. The merge starts are
// kept, since the cells that continue them come in later rows.
void Table::end_row() {
  (row_is_head ? head : body).push_back(std::move(row));
  row.clear();
  row_finished = true;
  next_col = 0;
  row_is_head = false;
}

// The grid is used as it stands unless it is empty or has a zero column. Otherwise the first row's
// cell widths are shared out over their spans, and a single cell without a width leaves the table
// with no widths at all.
std::vector<std::uint32_t> column_widths(
    const std::vector<std::uint32_t>& grid,
    const std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>>& first_row) {
  if (!grid.empty() && std::find(grid.begin(), grid.end(), 0u) == grid.end()) return grid;
  if (first_row.empty()) return {};
  for (const auto& [span, width] : first_row) {
    if (!width) return {};
  }
  std::vector<std::uint32_t> out;
  for (const auto& [span, width] : first_row) {
    const std::uint32_t s = docx_export::clamp_span(span);
    // The remainder goes one unit at a time to the leading columns so that the sum stays exact:
    // 1000 over 3 columns gives 334, 333 and 333. The division needs clamp_span to return at least
    // 1.
    const std::uint32_t q = *width / s, r = *width % s;
    for (std::uint32_t k = 0; k < s; ++k) out.push_back(k < r ? q + 1 : q);
  }
  return out;
}

// Gives "kind:size:color", "nil" for a border explicitly switched off, or an empty string when
// w:val is missing, so that "no line" and "nothing said" stay distinct. For example, dashSmallGap
// with size 120 and color ff0000 becomes "dashed:96:FF0000".
std::string direct_border(const orvel_xml::Event& element) {
  const std::string value = attr(element, "w:val").value_or("");
  if (value.empty()) return "";
  if (value == "nil" || value == "none") return "nil";
  // Sizes are eighths of a point: the default of 4 is half a point and the cap of 96 is 12 points.
  std::uint32_t size = attr_u32(attr(element, "w:sz").value_or("")).value_or(4);
  size = std::min<std::uint32_t>(size, 96);
  std::string color = attr(element, "w:color").value_or("");
  if (is_hex6(color)) {
    for (char& ch : color) {
      if (ch >= 'a' && ch <= 'f') ch = static_cast<char>(ch - 32);
    }
  } else {
    color = "auto";
  }
  const char* kind = value == "double"                              ? "double"
                     : value == "dashed" || value == "dashSmallGap" ? "dashed"
                     : value == "dotted"                            ? "dotted"
                                                                    : "single";
  return std::string(kind) + ":" + std::to_string(size) + ":" + color;
}

// An unrecognised name falls through to the right side, so callers must pass border element names
// only. The same holds for table_border_side.
CellSide cell_border_side(std::string_view name) {
  if (name == "w:top") return kTop;
  if (name == "w:left" || name == "w:start") return kLeft;
  if (name == "w:bottom") return kBottom;
  if (name == "w:tl2br") return kDown;
  if (name == "w:tr2bl") return kUp;
  return kRight;
}

TableSide table_border_side(std::string_view name) {
  if (name == "w:top") return kTableTop;
  if (name == "w:left" || name == "w:start") return kTableLeft;
  if (name == "w:bottom") return kTableBottom;
  if (name == "w:insideH") return kInsideH;
  if (name == "w:insideV") return kInsideV;
  return kTableRight;
}

// Returns -1, the mark for an unset side, for a unit other than dxa, an unreadable value or one
// above 31680 twentieths of a point (22 inches). A missing type counts as dxa.
std::int32_t cell_margin(const orvel_xml::Event& element) {
  const auto type = attr(element, "w:type");
  if (type && *type != "dxa") return -1;
  const auto w = attr_u32(attr(element, "w:w").value_or(""));
  if (!w || *w > 31680) return -1;
  return static_cast<std::int32_t>(*w);
}

// Zero counts as no width, which also keeps column_widths from producing zero columns for such a
// cell.
std::optional<std::uint32_t> cell_width(const orvel_xml::Event& element) {
  const auto type = attr(element, "w:type");
  if (type && *type != "dxa") return std::nullopt;
  const auto w = attr_u32(attr(element, "w:w").value_or(""));
  if (!w || *w == 0) return std::nullopt;
  return w;
}

std::uint32_t grid_span(const orvel_xml::Event& element) {
  const auto span = attr_u32(attr(element, "w:val").value_or(""));
  return std::clamp<std::uint32_t>(span.value_or(1), 1, docx_export::kMostSpan);
}

// Paragraphs without numbering become Body blocks, nested blocks pass through, and neighbouring
// numbered paragraphs gather into list blocks. The order of the items is kept.
std::vector<Block> cell_blocks_of(std::vector<CellItem> items, const Numbering& numbering,
                                  bool all_plain) {
  std::vector<Block> out;
  for (CellItem& item : items) {
    if (auto* block = std::get_if<Block>(&item)) {
      out.push_back(std::move(*block));
      continue;
    }
    CellParagraph& p = std::get<CellParagraph>(item);
    if (!p.num_id) {
      Block b;
      b.kind = "p";
      b.style = "Body";
      b.runs = std::move(p.runs);
      b.align = p.look.align;
      b.line_height = p.look.line_height;
      b.tabs = p.look.tabs;
      b.kept = p.look.kept;
      // Missing spacing is written as an explicit 0, matching what cell_paragraph sets.
      b.space_before_pt = p.look.before_pt.value_or(0);
      b.space_after_pt = p.look.after_pt.value_or(0);
      b.first_line_pt = p.look.first_line_pt;
      b.indent_em = p.look.indent_em;
      b.line_exact = p.look.line_exact;
      b.rtl = p.look.rtl;
      b.para_borders = std::move(p.look.borders);
      b.para_shade = std::move(p.look.shade);
      b.outline = p.outline;
      b.sdt = p.sdt;
      b.sdt_pr = p.sdt_pr;
      out.push_back(std::move(b));
      continue;
    }
    // May be null when the numbering has no such level, hence the checks before its hang and
    // vanish are read.
    const Level* level = numbering.find_level(*p.num_id, p.level);
    docx_model::Item it;
    it.runs = std::move(p.runs);
    it.line_height = p.list_spacing.line_height;
    it.space_before_pt = p.list_spacing.before_pt;
    it.space_after_pt = p.list_spacing.after_pt;
    it.indent_pt = p.list_spacing.indent_pt;
    it.tabs = p.look.tabs;
    it.kept = p.look.kept;
    it.rtl = p.look.rtl;
    it.para_borders = std::move(p.look.borders);
    it.para_shade = std::move(p.look.shade);
    it.level = std::min(p.level, kLevels - 1);
    // The paragraph's own hang wins over the one its numbering level gives.
    if (p.list_spacing.hang_pt) {
      it.hang_pt = p.list_spacing.hang_pt;
    } else if (level && level->hanging_pt) {
      it.hang_pt = usable_hang(*level->hanging_pt);
    }
    it.marker_hidden = level && level->vanish;
    const bool ordered = numbering.ordered(*p.num_id);
    // Only the ordered flag decides whether an item joins the list before it. The level details
    // below are therefore taken from the numbering of the list's first item.
    if (!out.empty() && out.back().kind == "list" && out.back().ordered == ordered) {
      out.back().items.push_back(std::move(it));
      continue;
    }
    Block list;
    list.kind = "list";
    list.ordered = ordered;
    // A start is set only when the first item is at level 0 and numbered 2 or more; an item
    // numbered 3 after a plain paragraph opens a new list with start 3. The format comes from
    // level 0 even if the first item sits deeper.
    if (ordered) {
      // A list in a cell counts on from where its items before stopped, in
      // its own format.
      if (p.level == 0 && p.number && *p.number >= 2) list.start = *p.number;
      if (const Level* first = numbering.find_level(*p.num_id, 0))
        list.list_format = first->num_fmt;
    }
    list.level_marks = numbering.level_marks(*p.num_id);
    list.level_kept = numbering.level_kept(*p.num_id);
    list.level_bullets = numbering.level_bullets(*p.num_id);
    list.level_numbers = numbering.level_numbers(*p.num_id);
    list.level_starts = numbering.level_starts(*p.num_id);
    list.level_legal = numbering.level_legal(*p.num_id);
    list.items.push_back(std::move(it));
    out.push_back(std::move(list));
  }
  // Word ends a cell with a paragraph even after a nested table, so an empty one there is not
  // content. In a cell of plain paragraphs only, empty lines at the end are kept.
  if (!all_plain) {
    while (!out.empty()) {
      const Block& last = out.back();
      // A paragraph with no runs counts as empty, since all_of holds for an empty range. One
      // inside a content control (sdt) stays.
      const bool empty = last.kind == "p" && last.sdt.empty() &&
                         std::all_of(last.runs.begin(), last.runs.end(), [](const Run& r) {
                           return blank(r.text) && !r.picture && r.math.empty();
                         });
      if (!empty) break;
      out.pop_back();
    }
  }
  return out;
}

std::optional<std::string> cell_text_direction(const std::optional<std::string>& value) {
  if (value && (*value == "tbRl" || *value == "btLr" || *value == "lrTbV" || *value == "tbRlV" ||
                *value == "tbLrV"))
    return value;
  return std::nullopt;
}

// Any other value, left included, gives none, which end_cell stores as an empty alignment.
std::optional<std::string> cell_align_kept(const std::optional<std::string>& value) {
  if (value && (*value == "center" || *value == "right" || *value == "justify")) return value;
  return std::nullopt;
}

bool table_style_known(const std::vector<docx_model::Pair>& table_styles, std::string_view id) {
  return std::any_of(table_styles.begin(), table_styles.end(),
                     [&](const docx_model::Pair& s) { return s.first == id; });
}

std::vector<std::vector<Cell>> rows_as_cells(const std::vector<std::vector<Cell>>& head,
                                             const std::vector<std::vector<Cell>>& body) {
  std::vector<std::vector<Cell>> out = head;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Needed because float_pairs_of builds its list anew from w:tblpPr, while the overlap comes from a
// separate element that may have been read already.
void keep_overlap_pairs(std::vector<docx_model::Pair>& target,
                        const std::vector<docx_model::Pair>& source) {
  for (const auto& pair : source) {
    if (pair.first == "overlap") target.push_back(pair);
  }
}

void drop_reserved_table_styles(std::vector<docx_model::Pair>& table_styles) {
  std::erase_if(table_styles,
                [](const docx_model::Pair& s) { return docx_export::style_id_reserved(s.first); });
}

// True means the element was recognised, even when its value was rejected; false leaves it to the
// caller. Rejected widths leave the field as it was.
bool read_table_property(Block& t, const orvel_xml::Event& e) {
  const std::string_view n = e.name;
  if (n == "w:tblStyle") {
    t.table_style = attr(e, "w:val").value_or("");
  } else if (n == "w:tblW") {
    if (attr(e, "w:type").value_or("") != "pct") return true;
    const std::string w = attr(e, "w:w").value_or("");
    std::optional<double> value;
    if (w.ends_with("%")) {
      // Percentages are held in fiftieths of a percent, so "50%" becomes 2500. A bare number is
      // taken to be in that unit already.
      if (auto f = attr_f32(std::string_view(w).substr(0, w.size() - 1)); f && std::isfinite(*f))
        value = std::round(static_cast<double>(*f) * 50);
    } else if (auto i = attr_i64(w)) {
      value = static_cast<double>(*i);
    }
    // The upper limit of 10000 is 200 percent.
    if (value && *value >= 1 && *value <= 10000)
      t.table_width = "pct:" + std::to_string(static_cast<int>(*value));
  } else if (n == "w:tblInd") {
    // An indent element that is present but unusable still records 0, unlike an absent one.
    // Accepted values run from -2880 to 14400 twentieths of a point, or -2 to 10 inches.
    t.table_indent = 0;
    const auto type = attr(e, "w:type");
    if (type && *type != "dxa") return true;
    if (auto w = attr_i64(attr(e, "w:w").value_or("")); w && *w >= -2880 && *w <= 14400)
      t.table_indent = static_cast<std::int32_t>(*w);
  } else if (n == "w:tblLayout") {
    t.table_layout = attr(e, "w:type").value_or("") == "fixed" ? "fixed" : "";
  } else if (n == "w:tblLook") {
    std::optional<std::uint32_t> look;
    if (auto v = attr(e, "w:val")) {
      char* end = nullptr;
      const unsigned long x = std::strtoul(v->c_str(), &end, 16);
      // The whole string must parse as hexadecimal and fit in 16 bits. "04A0" is 0x400 + 0x80 +
      // 0x20: noVBand, firstColumn and firstRow.
      if (!v->empty() && end && *end == 0 && x < 0x10000) look = static_cast<std::uint32_t>(x);
    }
    static constexpr std::pair<std::string_view, std::uint32_t> kBits[] = {
        {"w:firstRow", 0x20},    {"w:lastRow", 0x40},  {"w:firstColumn", 0x80},
        {"w:lastColumn", 0x100}, {"w:noHBand", 0x200}, {"w:noVBand", 0x400}};
    // Single attributes override the bits of w:val, so "04A0" with w:noVBand="0" ends as 0xA0.
    // Without a usable w:val they build the value up from 0.
    for (const auto& [name, bit] : kBits) {
      const auto v = attr(e, name);
      if (!v) continue;
      if (!look) look = 0;
      if (*v == "1" || *v == "on" || *v == "true")
        *look |= bit;
      else
        *look &= ~bit;
    }
    if (look) t.table_look = look;
  } else if (n == "w:bidiVisual") {
    t.table_rtl = docx_styles::on_off(attr(e, "w:val"));
  } else if (n == "w:tblCaption") {
    t.table_caption = attr(e, "w:val").value_or("");
  } else if (n == "w:tblDescription") {
    t.table_description = attr(e, "w:val").value_or("");
  } else if (n == "w:tblpPr") {
    t.table_float = float_pairs_of(e, t.table_float);
  } else if (n == "w:tblOverlap") {
    auto pairs = t.table_float;
    pairs.emplace_back("overlap", attr(e, "w:val").value_or(""));
    t.table_float = docx_model::table_float_clean(pairs);
  } else {
    return false;
  }
  return true;
}

// Stores values on the current cell and returns false for an element it does not know. Text
// direction is stored raw here and filtered in end_cell.
bool read_cell_property(CurrentCell& cell, const orvel_xml::Event& e) {
  const std::string_view n = e.name;
  if (n == "w:tcW") {
    cell.width = cell_width(e);
  } else if (n == "w:gridSpan") {
    cell.span = grid_span(e);
  } else if (n == "w:vMerge") {
    // A w:vMerge without a value means the cell continues the one above.
    cell.vmerge = attr(e, "w:val").value_or("") == "restart" ? VMerge::Restart : VMerge::Continue;
  } else if (n == "w:vAlign") {
    const std::string v = attr(e, "w:val").value_or("");
    cell.valign = v == "center" || v == "bottom" ? v : "";
  } else if (n == "w:shd") {
    const auto val = attr(e, "w:val");
    std::string fill = attr(e, "w:fill").value_or("");
    if ((!val || *val == "clear" || *val == "solid") && is_hex6(fill)) {
      for (char& c : fill)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
      cell.shade = std::move(fill);
    }
  } else if (n == "w:noWrap") {
    cell.no_wrap = docx_styles::on_off(attr(e, "w:val"));
  } else if (n == "w:hideMark") {
    cell.hide_mark = docx_styles::on_off(attr(e, "w:val"));
  } else if (n == "w:textDirection") {
    cell.text_direction = attr(e, "w:val").value_or("");
  } else {
    return false;
  }
  return true;
}

std::vector<docx_model::Pair> float_pairs_of(const orvel_xml::Event& tblp_pr,
                                             const std::vector<docx_model::Pair>& held) {
  // The output follows this order, not that of the attributes in the file, and any overlap pair
  // held from before comes last.
  static constexpr std::string_view kNames[] = {
      "leftFromText", "rightFromText", "topFromText", "bottomFromText", "vertAnchor",
      "horzAnchor",   "tblpXSpec",     "tblpX",       "tblpYSpec",      "tblpY"};
  std::vector<docx_model::Pair> out;
  for (const std::string_view name : kNames) {
    if (auto value = attr(tblp_pr, "w:" + std::string(name)))
      out.emplace_back(std::string(name), std::move(*value));
  }
  keep_overlap_pairs(out, held);
  return out;
}

}  // namespace orvel_docx::docx_import
