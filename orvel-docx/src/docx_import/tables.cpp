// Tables of the body: the top-level table with its properties, rows, cells,
// merges and borders; tables nested in its cells down to eight levels with
// their rows, cell text and the tables nested in those cells; deeper tables
// as lines of text of the innermost cell kept.
#include <algorithm>
#include <array>
#include <cmath>

#include "docx_common/attributes.h"
#include "docx_common/grid.h"
#include "docx_common/style_rules.h"
#include "docx_import/stages.h"
#include "docx_model/validators.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Cell;
using docx_model::Run;
using orvel_xml::Event;
using orvel_xml::Kind;

// Covers the names of border sides and margin sides alike, with w:start and w:end beside w:left
// and w:right. border_side then drops the inner and diagonal ones where they have no place.
bool is_side(std::string_view n) {
  return n == "w:top" || n == "w:left" || n == "w:start" || n == "w:bottom" || n == "w:right" ||
         n == "w:end" || n == "w:insideH" || n == "w:insideV" || n == "w:tl2br" || n == "w:tr2bl";
}

// A missing or empty w:val counts as not drawn, just like "nil" and "none".
bool draws(const Event& e) {
  const std::string v = attr(e, "w:val").value_or("");
  return !v.empty() && v != "nil" && v != "none";
}

// Changes ASCII letters only, whatever the locale: "ff00aa" becomes "FF00AA".
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// A break run that also carries text stays and ends the trimming, so no text is lost.
void drop_trailing_breaks(std::vector<Run>& runs) {
  while (!runs.empty() && runs.back().br && runs.back().text.empty()) runs.pop_back();
}

void table_start(ImportPass& pass) {
  const std::uint32_t depth = pass.table_depth + 1;
  // A table below the kept levels only raises the depth and a counter. It gets no NestedTable, so
  // pass.nested.back() stays the innermost kept table, and on_table_end lowers the depth again.
  if (depth > kMostTableDepth) {
    ++pass.counters.tables_nested_too_deep;
    pass.table_depth = depth;
    return;
  }
  // The pass outlives the table, so everything gathered per table or per row is reset here. A
  // field left out would carry over: a stale table_para, for instance, would give this table's
  // paragraphs the spacing of the previous table's style.
  if (pass.table_depth == 0) {
    flush_pending_list(pass);
    pass.table.emplace();
    pass.table_para.reset();
    pass.nested.clear();
    pass.row_heights.clear();
    pass.exact_rows.clear();
    pass.no_split_rows.clear();
    pass.row_height = 0;
    pass.grid_after = 0;
    pass.exact_height = pass.cant_split = false;
    pass.drawn_border_seen = pass.nil_border_seen = false;
    pass.border_color.clear();
    pass.table_depth = 1;
    return;
  }
  if (pass.table) pass.nested.emplace_back();
  pass.table_depth = depth;
}

// The same element name, such as w:top, means a table border, a default margin, a cell margin or a
// cell border, depending on which container is open. The in_ flags decide, tested in that order.
// pass.table must be set.
void border_side(ImportPass& pass, const Event& e) {
  Table& table = *pass.table;
  if (pass.in_tbl_borders) {
    if (e.name == "w:tl2br" || e.name == "w:tr2bl") return;
    table.borders[table_border_side(e.name)] = direct_border(e);
    if (draws(e)) {
      pass.drawn_border_seen = true;
      if (pass.border_color.empty()) {
        const std::string c = attr(e, "w:color").value_or("");
        // The first drawn side sets the colour for the whole table. A value that is not six
        // characters long, such as "auto", becomes black.
        pass.border_color = c.size() == 6 ? upper(c) : "000000";
      }
    } else {
      pass.nil_border_seen = true;
    }
    return;
  }
  const bool margin_side =
      e.name != "w:insideH" && e.name != "w:insideV" && e.name != "w:tl2br" && e.name != "w:tr2bl";
  if (margin_side && pass.in_tbl_cell_mar) {
    table.default_margins[cell_border_side(e.name)] = cell_margin(e);
    return;
  }
  if (margin_side && pass.in_tc_mar && pass.in_tc_pr) {
    table.cell.margins[cell_border_side(e.name)] = cell_margin(e);
    return;
  }
  if (pass.table_depth == 1 && pass.in_tc_pr && pass.in_tc_borders) {
    if (e.name == "w:insideH" || e.name == "w:insideV") return;
    table.cell.borders[cell_border_side(e.name)] = direct_border(e);
  }
}

// Closes the row for both a normal w:tr and an empty one. It needs the row's cells to be complete,
// because the ragged cell for w:gridAfter has to come last.
void row_end(ImportPass& pass) {
  Table& table = *pass.table;
  if (pass.grid_after > 0) {
    Cell cell;
    cell.ragged = "after";
    cell.colspan = pass.grid_after;
    cell.rowspan = 1;
    table.row.push_back(std::move(cell));
    pass.grid_after = 0;
  }
  // row_heights gets one entry per row, 0 for no height, so its size before the push is this row's
  // index: the third row finds two entries and gets 2. Pushing the height first would shift the
  // indices in no_split_rows and exact_rows by one.
  const auto index = static_cast<std::uint32_t>(pass.row_heights.size());
  if (pass.cant_split) pass.no_split_rows.push_back(index);
  if (pass.exact_height) pass.exact_rows.push_back(index);
  // Cleared for the next row, which may have no w:trPr to set them again.
  pass.cant_split = pass.exact_height = false;
  pass.row_heights.push_back(pass.row_height);
  pass.row_height = 0;
  table.end_row();
}

// The sides of a table's cell margins it leaves to its styles: those of
// its style's chain (w:tblCellMar in w:tblPr), then of the document's
// normal table style, then Word's own 0 and 108 twips (0.08 in) left and
// right.
void style_cell_margins(const ImportPass& pass, std::string_view style,
                        std::array<std::int32_t, 4>& margins) {
  // Fills only the sides still unset, so the source read first wins. The calls below therefore
  // have to run from the nearest style outwards.
  const auto fill_from = [&](std::string_view xml) {
    orvel_xml::Options options;
    options.namespaces = false;
    orvel_xml::Reader reader(xml, options);
    std::size_t depth = 0, tbl_pr = 0, cell_mar = 0;
    for (;;) {
      const orvel_xml::Event& e = reader.next();
      if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
      if (e.kind == orvel_xml::Kind::end) {
        // The depth still counts the element that is closing, so it is compared with the
        // remembered depths before it is lowered.
        if (depth == cell_mar) cell_mar = 0;
        if (depth == tbl_pr) tbl_pr = 0;
        --depth;
        continue;
      }
      if (!e.is_element()) continue;
      const bool open = e.kind != orvel_xml::Kind::empty;
      if (open) ++depth;
      // The style's own table properties only, not its conditional ones.
      if (e.name == "w:tblPr" && depth == 2 && open)
        tbl_pr = depth;
      else if (tbl_pr && e.name == "w:tblCellMar" && open)
        cell_mar = depth;
      else if (cell_mar && e.name != "w:insideH" && e.name != "w:insideV") {
        // -1 marks a side that neither the table nor a nearer style has set. A margin of 0 is a
        // real value and is kept.
        std::int32_t& side = margins[cell_border_side(e.name)];
        if (side == -1) side = cell_margin(e);
      }
    }
  };
  std::string id(style);
  // The limit on links also ends the walk when styles are based on each other in a circle.
  for (std::size_t links = 0; !id.empty() && links < 24; ++links) {
    const auto found = std::find_if(pass.table_styles.begin(), pass.table_styles.end(),
                                    [&](const auto& s) { return s.id == id; });
    if (found == pass.table_styles.end()) break;
    fill_from(found->xml);
    id = found->based_on.value_or("");
  }
  // Read even when the chain above broke off at an unknown id or the table names no style. If the
  // chain already passed through this style, the second reading changes nothing.
  const auto normal = std::find_if(pass.table_styles.begin(), pass.table_styles.end(),
                                   [](const auto& s) { return s.id == "TableNormal"; });
  if (normal != pass.table_styles.end()) fill_from(normal->xml);
  constexpr std::array<std::int32_t, 4> kWord = {0, 108, 0, 108};
  for (std::size_t i = 0; i < 4; ++i)
    if (margins[i] == -1) margins[i] = kWord[i];
}

void table_end(ImportPass& pass) {
  // The table is taken out of the pass first, so in_cell is false and the pass is ready for body
  // content again, while the rest works on the local copy.
  Table table = std::move(*pass.table);
  pass.table.reset();
  pass.table_depth = 0;
  pass.nested.clear();
  Block block = std::move(table.level);
  block.kind = "table";

  // Copied rather than moved, since head and body are still needed for the block below. The column
  // count has to span both.
  std::vector<std::vector<Cell>> all = table.head;
  all.insert(all.end(), table.body.begin(), table.body.end());
  const std::uint32_t n = docx_export::grid_cols(all);
  auto widths = column_widths(table.grid, table.first_row);
  // Widths are used only when there is one for each column the rows really occupy. Otherwise they
  // are dropped, and the loss is counted only if the grid was visibly uneven: columns of 1000 and
  // 1200 count (1200 is over 1100), 1000 and 1050 do not.
  if (widths.size() == n) {
    block.col_widths = std::move(widths);
  } else if (!table.grid.empty()) {
    const auto [lo, hi] = std::minmax_element(table.grid.begin(), table.grid.end());
    if (static_cast<double>(*hi) > 1.1 * static_cast<double>(*lo))
      ++pass.counters.tables_equal_widths;
  }

  // A copy, because block.table_style may be emptied below while the border choice and the cell
  // margins still need the id the file gave.
  const std::string style = block.table_style;
  const auto found = std::find_if(pass.table_styles.begin(), pass.table_styles.end(),
                                  [&](const auto& s) { return s.id == style; });
  // The grid this program's writer puts in every file it writes stands for
  // "no colour chosen" (it wrote that grid for a table without one): read
  // as a style of the file, its direct borders would come back as the
  // style's and the next save would write them differently.
  const bool own_grid = docx_export::own_table_grid(
      style, found != pass.table_styles.end() ? std::string_view(found->xml) : "");
  const bool known = !style.empty() && found != pass.table_styles.end() && !own_grid;
  block.table_style = known ? style : "";
  const std::string lower = orvel_base::ascii_lower(style);
  const bool some_border = std::any_of(table.borders.begin(), table.borders.end(),
                                       [](const std::string& b) { return !b.empty(); });
  // On the writer's own grid, borders other than one colour all round are
  // direct borders it kept from a style it could not write back: they stay
  // as they are.
  const bool one_colour =
      std::all_of(table.borders.begin(), table.borders.end(),
                  [&](const std::string& b) { return b == table.borders[0]; }) &&
      (table.borders[0] == "nil" || table.borders[0].starts_with("single:4:"));
  // The first case that fits wins: separate sides for a known style, then one colour for all drawn
  // borders, then none, then a guess from the style's name. A known style "LightGrid" without
  // direct borders reaches the last case and gets black, noted as coming from the style, while a
  // table with neither style nor borders gets "none".
  if ((known || (own_grid && !one_colour)) && some_border) {
    block.table_borders.assign(table.borders.begin(), table.borders.end());
  } else if (pass.drawn_border_seen) {
    block.border_color = pass.border_color;
  } else if (pass.nil_border_seen || style.empty()) {
    block.border_color = "none";
  } else if (own_grid) {
    // Left empty: the writer's own grid again.
  } else if (lower.find("grid") != std::string::npos) {
    block.border_color = "000000";
    if (known) block.table_style_border = "000000";
  }
  // Heights are stored for all rows or not at all, so that an index always means the same row.
  // Skipping row_exact along with them loses nothing, since a row is exact only when it has a
  // valid height.
  if (std::any_of(pass.row_heights.begin(), pass.row_heights.end(),
                  [](std::uint32_t h) { return h != 0; })) {
    block.row_heights = pass.row_heights;
    block.row_exact = pass.exact_rows;
  }
  block.row_no_split = pass.no_split_rows;
  // Comes after the table's own margins were read, as it fills just the sides they left at -1.
  style_cell_margins(pass, style, table.default_margins);
  block.cell_margins.assign(table.default_margins.begin(), table.default_margins.end());
  block.head = std::move(table.head);
  block.rows = std::move(table.body);
  pass.body.push_back(std::move(block));
}

// A nested cell's text read so far, as a paragraph of its blocks.
void flush_cell_text(NestedTable& nested) {
  // Breaks at either edge would show as blank lines beside the neighbouring table. A cell text
  // made of nothing but breaks adds no paragraph.
  drop_trailing_breaks(nested.cell_runs);
  while (!nested.cell_runs.empty() && nested.cell_runs.front().br &&
         nested.cell_runs.front().text.empty())
    nested.cell_runs.erase(nested.cell_runs.begin());
  if (nested.cell_runs.empty()) return;
  Block p;
  p.kind = "p";
  p.runs = std::move(nested.cell_runs);
  // A moved-from vector has no guaranteed content, and more text of the same cell may follow.
  nested.cell_runs.clear();
  nested.cell_blocks.push_back(std::move(p));
}

void nested_table_end(ImportPass& pass) {
  // Taken off the stack first, so that pass.nested.back() below is the enclosing table and an
  // empty stack means the parent is the top-level table.
  NestedTable nested = std::move(pass.nested.back());
  pass.nested.pop_back();
  // A nested table without rows leaves nothing in the cell and is not counted as flattened.
  if (!nested.rows.empty()) {
    if (nested.lost_layout) ++pass.counters.nested_tables_flattened;
    Block block;
    block.kind = "table";
    block.border_color = "none";
    block.rows = std::move(nested.rows);
    if (pass.nested.empty()) {
      pass.table->cell.items.emplace_back(std::move(block));
    } else {
      // A table in a nested table's cell stays a table there, after the
      // cell's text so far.
      NestedTable& outer = pass.nested.back();
      // Keeps the reading order: text, table, text in one cell becomes a paragraph, the table and
      // a second paragraph, the last one flushed when the cell ends.
      flush_cell_text(outer);
      outer.cell_blocks.push_back(std::move(block));
    }
  }
  --pass.table_depth;
}

// The style's own w:pPr (not those of its conditional parts) read over
// `base`.
docx_styles::ParaProps style_paragraph(std::string_view xml, const docx_styles::ParaProps& base) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(xml, options);
  docx_styles::ParaProps own;
  std::size_t depth = 0, p_pr = 0;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Malformed XML ends the reading quietly, and the properties read up to there still count.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.kind == orvel_xml::Kind::end) {
      if (depth == p_pr) p_pr = 0;
      --depth;
      continue;
    }
    if (!e.is_element()) continue;
    const bool open = e.kind != orvel_xml::Kind::empty;
    if (open) ++depth;
    // The style element itself is at depth 1, so its own w:pPr is at depth 2. One inside a
    // conditional part lies deeper and is passed over.
    if (e.name == "w:pPr" && depth == 2 && open)
      p_pr = depth;
    else if (p_pr)
      own.read(e);
  }
  own.kept.clear();
  // What this style sets wins, and `base` supplies the rest.
  return own.over(base);
}

}  // namespace

const docx_styles::ParaProps& table_paragraph_layer(ImportPass& pass) {
  // The first call fixes the layer until the next top-level table resets it, so it must not come
  // before the table's style has been read.
  if (!pass.table_para)
    pass.table_para = table_style_layer(pass, pass.table ? pass.table->level.table_style : "");
  return *pass.table_para;
}

docx_styles::ParaProps table_style_layer(const ImportPass& pass, std::string_view style) {
  std::vector<std::string_view> chain;
  std::string_view id = style;
  // The limit stops styles that are based on each other in a circle, and an unknown id ends the
  // chain with what was found so far.
  while (!id.empty() && chain.size() < docx_tablestyle::kMaxLinks) {
    const auto found = std::find_if(pass.table_styles.begin(), pass.table_styles.end(),
                                    [&](const auto& s) { return s.id == id; });
    if (found == pass.table_styles.end()) break;
    chain.push_back(found->xml);
    id = found->based_on ? std::string_view(*found->based_on) : "";
  }
  docx_styles::ParaProps read;
  // The chain was gathered from the nearest style outwards and is read backwards, so nearer styles
  // overlay farther ones. If A is based on B and both set the space before, B is read first and
  // A's value replaces it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) read = style_paragraph(*it, read);
  // Its spacing only: the rest of a cell paragraph comes as it did.
  docx_styles::ParaProps layer;
  layer.before_pt = read.before_pt;
  layer.after_pt = read.after_pt;
  layer.before_auto = read.before_auto;
  layer.after_auto = read.after_auto;
  layer.line = read.line;
  layer.contextual = read.contextual;
  return layer;
}

// Content of a text box anchored in a cell belongs to the box, not to the cell.
bool in_cell(const ImportPass& pass) { return pass.table.has_value() && pass.text_boxes.empty(); }

bool on_table_element(ImportPass& pass, const Event& e) {
  const std::string_view n = e.name;
  const bool start = e.kind == Kind::start;
  if (n == "w:tbl") {
    // With no table open, a table inside a text box is only counted on that box, and on_table_end
    // takes the count back.
    if (start && !pass.table && !pass.text_boxes.empty())
      ++pass.text_boxes.back().tables;
    else if (start)
      table_start(pass);
    return true;
  }
  if (!pass.table) return false;
  const bool top = pass.table_depth == 1;
  const bool kept_depth = pass.table_depth <= kMostTableDepth;
  if (!pass.nested.empty() && kept_depth) {
    // A nested table keeps its rows and cell text only.
    NestedTable& nested = pass.nested.back();
    // Cell text and blocks are gathered afresh for each cell, since both stay with the NestedTable
    // across the row.
    if (n == "w:tc") {
      nested.cell_runs.clear();
      nested.cell_blocks.clear();
      return true;
    }
    // These are features the nested block cannot carry, as its cells are all one by one and its
    // border is "none". The flag makes nested_table_end count the table once, however many
    // features it lost. A w:gridSpan of 1 changes nothing and does not set it.
    if ((n == "w:gridCol" && attr_u32(attr(e, "w:w").value_or("")).value_or(0) > 0) ||
        (n == "w:gridSpan" && grid_span(e) > 1) || n == "w:vMerge" ||
        ((n == "w:tcBorders" || n == "w:tblBorders") && start))
      nested.lost_layout = true;
    return n == "w:tr" || n == "w:tblPr" || n == "w:tcPr" || n == "w:trPr" || n == "w:tblGrid";
  }
  // Reached inside a table too deep to keep. Its elements are not taken here, so they cannot alter
  // the rows or cells of the tables around it.
  if (!top) return false;
  if (n == "w:tblPr") {
    // The container flags follow `start`, not mere presence: an empty element such as <w:tblPr/>
    // brings no end event, so a flag raised for it would stay up and misroute later elements.
    pass.in_tbl_pr = start;
  } else if (n == "w:tblBorders") {
    pass.in_tbl_borders = start;
  } else if (n == "w:tcBorders") {
    pass.in_tc_borders = start;
  } else if (n == "w:tcPr") {
    pass.in_tc_pr = start;
  } else if (n == "w:tcMar") {
    pass.in_tc_mar = start;
  } else if (n == "w:tblCellMar") {
    pass.in_tbl_cell_mar = start;
  } else if (n == "w:trPr") {
    pass.in_tr_pr = start;
  } else if (is_side(n) && (pass.in_tbl_borders || pass.in_tc_borders || pass.in_tc_mar ||
                            pass.in_tbl_cell_mar)) {
    // The names alone are not enough, since paragraph borders use w:top and w:left too. Outside
    // the four containers such an element falls through.
    border_side(pass, e);
  } else if (n == "w:gridCol") {
    pass.table->grid.push_back(attr_u32(attr(e, "w:w").value_or("")).value_or(0));
  } else if (n == "w:tr") {
    pass.row_open = start;
    pass.table->row.clear();
    pass.table->row_is_head = false;
    pass.table->next_col = 0;
    pass.grid_after = 0;
    // An empty w:tr gets no end event, so the row is closed at once to keep the heights and row
    // indices in step.
    if (!start) row_end(pass);
  } else if (n == "w:tblHeader") {
    // Word repeats only the rows at a table's top: a header row after a
    // body row is a body row, in its place.
    pass.table->row_is_head = on_off_attr(e) && pass.table->body.empty();
  } else if (n == "w:cantSplit") {
    pass.cant_split = on_off_attr(e);
  } else if (n == "w:trHeight") {
    const auto h = attr_u32(attr(e, "w:val").value_or(""));
    // A height outside 1 to 31680 counts as not given: the row gets 0 and is not exact, even when
    // w:hRule says so.
    const bool ok = h && *h >= 1 && *h <= 31680;
    pass.row_height = ok ? *h : 0;
    pass.exact_height = ok && attr(e, "w:hRule").value_or("") == "exact";
  } else if (n == "w:gridBefore" || n == "w:gridAfter") {
    const auto v = attr_u32(attr(e, "w:val").value_or("")).value_or(0);
    if (v == 0) return true;
    if (n == "w:gridAfter") {
      // Only remembered here, because w:trPr comes before the cells and this gap belongs after
      // them. row_end adds it.
      pass.grid_after = std::min<std::uint32_t>(v, 1000);
    } else {
      Cell cell;
      cell.ragged = "before";
      cell.colspan = std::min<std::uint32_t>(v, 1000);
      cell.rowspan = 1;
      pass.table->row.push_back(std::move(cell));
      // The following cells must start past the gap: w:gridBefore of 2 at the start of a row moves
      // next_col from 0 to 2.
      pass.table->next_col += cell.colspan;
    }
  } else if (n == "w:tc") {
    pass.cell_open = start;
    pass.table->start_cell();
    // Cell state starts clean, so that nothing left open by an earlier cell sends this one's
    // borders or margins astray.
    pass.in_tc_pr = pass.in_tc_borders = pass.in_tc_mar = false;
    if (!start) pass.table->end_cell(pass.numbering);
  } else if (pass.in_tc_pr && read_cell_property(pass.table->cell, e)) {
  } else if (pass.in_tbl_pr && read_table_property(pass.table->level, e)) {
  } else {
    // Neither a table element nor a property the two readers above accepted, so the caller may
    // offer it to other handlers.
    return false;
  }
  return true;
}

// Mirrors on_table_element: the cases are tested in the same order of text box, too deep, nested
// and top level, so that each end undoes what its start did.
void on_table_end(ImportPass& pass, std::string_view n) {
  if (!pass.table) {
    if (n == "w:tbl" && !pass.text_boxes.empty() && pass.text_boxes.back().tables > 0)
      --pass.text_boxes.back().tables;
    else if (n == "w:tbl" && pass.table_depth > 0)
      --pass.table_depth;
    return;
  }
  // Only the depth is counted back. Ends of rows and cells in here must not close those of the
  // kept table around them.
  if (pass.table_depth > kMostTableDepth) {
    if (n == "w:tbl") --pass.table_depth;
    return;
  }
  if (!pass.nested.empty()) {
    NestedTable& nested = pass.nested.back();
    if (n == "w:tc") {
      Cell cell;
      // A cell with text only keeps plain runs. Once an inner table has put blocks into it, the
      // remaining text has to become a block too, or it would lose its place after that table.
      if (nested.cell_blocks.empty()) {
        cell.runs = nested.cell_runs;
        drop_trailing_breaks(cell.runs);
      } else {
        flush_cell_text(nested);
        cell.blocks = std::move(nested.cell_blocks);
        nested.cell_blocks.clear();
      }
      cell.colspan = 1;
      cell.rowspan = 1;
      nested.row.push_back(std::move(cell));
      nested.cell_runs.clear();
    } else if (n == "w:tr") {
      // A row that ended up without cells is dropped.
      if (!nested.row.empty()) nested.rows.push_back(std::move(nested.row));
      nested.row.clear();
    } else if (n == "w:tbl") {
      nested_table_end(pass);
    }
    return;
  }
  if (n == "w:tbl") {
    if (pass.table_depth <= 1) table_end(pass);
  } else if (n == "w:tblPr") {
    pass.in_tbl_pr = false;
  } else if (n == "w:tblBorders") {
    pass.in_tbl_borders = false;
  } else if (n == "w:tcBorders") {
    pass.in_tc_borders = false;
  } else if (n == "w:tcPr") {
    pass.in_tc_pr = false;
  } else if (n == "w:tcMar") {
    pass.in_tc_mar = false;
  } else if (n == "w:tblCellMar") {
    pass.in_tbl_cell_mar = false;
  } else if (n == "w:trPr") {
    pass.in_tr_pr = false;
  } else if (n == "w:tc") {
    pass.cell_open = false;
    pass.table->end_cell(pass.numbering);
  } else if (n == "w:tr") {
    pass.row_open = false;
    // Runs after end_cell has closed the last cell, so the ragged cell it may add stands at the
    // row's end.
    row_end(pass);
  }
}

}  // namespace orvel_docx::docx_import
