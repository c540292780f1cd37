// Tables: cells placed on the grid with their spans and vertical merges,
// table, row and cell properties in the schema's order, content controls
// around rows and cells, and the blocks inside cells.
#include <algorithm>
#include <cstdio>
#include <utility>

#include "docx_common/grid.h"
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"
#include "docx_sdt/sdt.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

struct Slot {
  const model::Cell* cell = nullptr;  // null for a continuation of a merge
  std::uint32_t span = 1;
  bool head = false;
  std::vector<std::string> borders;  // a continuation's
};

// What a cell still owes the rows below it, kept at the grid column where the cell starts. rows
// counts the rows yet to be covered; zero means the column is free.
struct Pending {
  std::uint32_t rows = 0, span = 1;
  bool head = false;
  const model::Cell* cell = nullptr;
};

// Turns rows that list just their own cells into rows that also hold the continuations of merges
// from above. If A spans two rows beside B and the next row lists only C, the result is A, B and
// then a continuation of A, C. A rowspan running past the last row simply ends there, since slots
// are made only for rows that exist.
std::vector<std::vector<Slot>> grid_rows(const std::vector<std::vector<model::Cell>>& rows) {
  std::vector<std::vector<Slot>> out;
  std::vector<Pending> pending;
  auto continuation = [&](std::size_t t, std::vector<Slot>& slots) {
    // With a rowspan of 3 the count starts at 2, so the first row below gives k = 3 - 2 - 1 = 0
    // and the next gives 1. The count must therefore go down only after k is taken.
    Pending& p = pending[t];
    // Entry k of underBorders is the k-th merged row under the cell.
    const std::uint32_t k = clamp_span(p.cell->rowspan) - p.rows - 1;
    Slot s{nullptr, p.span, p.head, {}};
    if (k < p.cell->under_borders.size()) s.borders = p.cell->under_borders[k];
    slots.push_back(std::move(s));
    --p.rows;
    return p.span;
  };
  for (const auto& row : rows) {
    std::vector<Slot> slots;
    std::size_t t = 0;
    for (const auto& cell : row) {
      while (t < pending.size() && pending[t].rows > 0) t += continuation(t, slots);
      const std::uint32_t span = clamp_span(cell.colspan);
      if (pending.size() < t + span) pending.resize(t + span);
      // The cell's own row is already served, hence one less than the rowspan. The count is
      // unsigned, so this relies on clamp_span giving at least 1.
      pending[t] = Pending{clamp_span(cell.rowspan) - 1, span, cell.head, &cell};
      slots.push_back(Slot{&cell, span, cell.head, {}});
      t += span;
    }
    // Merges to the right of the row's last own cell still need their continuations in this row.
    while (t < pending.size()) {
      if (pending[t].rows > 0)
        t += continuation(t, slots);
      else
        ++t;
    }
    out.push_back(std::move(slots));
  }
  return out;
}

// Takes top, left, bottom, right in twentieths of a point, where -1 leaves a side out. {0, -1, 0,
// 108} writes top 0, bottom 0 and right 108.
std::string margins_xml(std::string_view element, const std::vector<std::int32_t>& m) {
  if (m.size() != 4) return {};
  // A single value out of range drops the whole element, not just its side.
  if (std::any_of(m.begin(), m.end(), [](std::int32_t v) { return v < -1 || v > 31680; }))
    return {};
  // With all four sides unset, an empty element would say nothing, so none is written.
  if (std::none_of(m.begin(), m.end(), [](std::int32_t v) { return v >= 0; })) return {};
  static constexpr std::string_view kSides[] = {"top", "left", "bottom", "right"};
  std::string out = "<" + std::string(element) + ">";
  for (int i = 0; i < 4; ++i)
    if (m[i] >= 0)
      out += "<w:" + std::string(kSides[i]) + R"( w:w=")" + std::to_string(m[i]) +
             R"(" w:type="dxa"/>)";
  return out + "</" + std::string(element) + ">";
}

// An edge is known by its position in specs: the first four are the sides, the last two the
// diagonals of a cell or the inner lines of a table. An entry that fails the check is skipped but
// keeps its position, so later edges do not shift. With no edge left the result is empty.
std::string borders_xml(std::string_view element, const std::vector<std::string>& specs,
                        bool cell) {
  static constexpr std::string_view kCell[] = {"top", "left", "bottom", "right", "tl2br", "tr2bl"};
  static constexpr std::string_view kTable[] = {"top",   "left",    "bottom",
                                                "right", "insideH", "insideV"};
  std::string edges;
  for (std::size_t i = 0; i < specs.size() && i < 6; ++i) {
    const std::string& spec = specs[i];
    if (!docx_model::cell_border_ok(spec)) continue;
    const std::string edge(cell ? kCell[i] : kTable[i]);
    if (spec == "nil") {
      edges += "<w:" + edge + R"( w:val="nil"/>)";
      continue;
    }
    // A spec reads style:size:colour, so "single:4:FF0000" gives val "single", sz "4" and color
    // "FF0000". The slicing counts on cell_border_ok having let through only specs with both
    // colons.
    const std::size_t a = spec.find(':'), b = spec.find(':', a + 1);
    edges += "<w:" + edge + R"( w:val=")" + spec.substr(0, a) + R"(" w:sz=")" +
             spec.substr(a + 1, b - a - 1) + R"(" w:space="0" w:color=")" + spec.substr(b + 1) +
             R"("/>)";
  }
  return edges.empty()
             ? edges
             : "<" + std::string(element) + ">" + edges + "</" + std::string(element) + ">";
}

}  // namespace

std::string table_xml(WriteState& ws, const model::Block& block, Rels& rels,
                      std::int64_t max_width) {
  ws.top_level = false;  // headings in cells take no restart instance
  // Taken here, before a table in a cell could take it.
  const bool followed = std::exchange(ws.paragraph_after_table, false);
  // Head and body rows become one list, so a row index below counts from the first head row, also
  // in row_heights, row_exact, row_no_split, row_kept and row_sdt. It is a copy because empty rows
  // are filled in.
  std::vector<std::vector<model::Cell>> all = block.head;
  all.insert(all.end(), block.rows.begin(), block.rows.end());
  // Word refuses a table without a row or a row without a cell: each gets
  // one empty cell.
  if (all.empty()) all.emplace_back();
  for (auto& row : all)
    if (row.empty()) row.emplace_back();
  // The slots point into the list, which must not be changed from here on.
  const auto slots = grid_rows(all);
  // The grid is as wide as the widest row, continuations included. Starting at 1 keeps the
  // division for the equal share defined.
  std::uint32_t cols = 1;
  for (const auto& row : slots) {
    std::uint32_t w = 0;
    for (const auto& s : row) w += s.span;
    cols = std::max(cols, w);
  }
  std::vector<std::int64_t> widths;
  // Widths that are the equal shares themselves are written as the shares
  // are: a table written without widths reads back with its grid as its
  // widths, and a second save must give the same bytes.
  const std::int64_t share = std::max<std::int64_t>(max_width, 0) / cols;
  // The block's widths count only if there is one for each column, none is zero and they are not
  // all the equal share. With a max_width of 9000 and three columns, {3000, 3000, 3000} is treated
  // as no widths at all.
  const bool given = block.col_widths.size() == cols &&
                     std::none_of(block.col_widths.begin(), block.col_widths.end(),
                                  [](auto w) { return w == 0; }) &&
                     !std::all_of(block.col_widths.begin(), block.col_widths.end(),
                                  [&](auto w) { return static_cast<std::int64_t>(w) == share; });
  if (given)
    widths.assign(block.col_widths.begin(), block.col_widths.end());
  else
    widths.assign(cols, share);

  const auto kept_has = [&](const std::string& id) {
    return std::find(ws.kept_table_styles.begin(), ws.kept_table_styles.end(), id) !=
           ws.kept_table_styles.end();
  };
  const bool kept_style = !block.table_style.empty() && kept_has(block.table_style);
  // When the opened file keeps a style with the id TableGrid, styles_xml_in writes the writer's
  // grid as OrvelTableGrid. The choice here has to follow that renaming, or the table would take
  // the file's style instead.
  const std::string style =
      kept_style ? block.table_style : (kept_has("TableGrid") ? "OrvelTableGrid" : "TableGrid");

  std::string out = R"(<w:tbl><w:tblPr><w:tblStyle w:val=")" + xml_escape(style) + R"("/>)";
  std::string float_attrs, overlap;
  // The overlap setting is an element of its own after w:tblpPr, while the other values are
  // attributes of w:tblpPr, so the two are gathered apart.
  for (const auto& [name, value] : docx_model::table_float_clean(block.table_float)) {
    if (name == "overlap")
      overlap = R"(<w:tblOverlap w:val=")" + xml_escape(value) + R"("/>)";
    else
      float_attrs += " w:" + name + R"(=")" + xml_escape(value) + R"(")";
  }
  if (!float_attrs.empty()) out += "<w:tblpPr" + float_attrs + "/>";
  out += overlap;
  if (block.table_rtl) out += "<w:bidiVisual/>";
  // A percentage wins over the column widths; without either the width is left to Word as "auto".
  if (auto pct = docx_model::table_pct(block.table_width))
    out += R"(<w:tblW w:w=")" + std::to_string(*pct) + R"(" w:type="pct"/>)";
  else if (given) {
    std::int64_t sum = 0;
    for (auto w : widths) sum += w;
    out += R"(<w:tblW w:w=")" + std::to_string(sum) + R"(" w:type="dxa"/>)";
  } else {
    out += R"(<w:tblW w:w="0" w:type="auto"/>)";
  }
  out += docx_keep::xml(block.table_kept, 5, {"tblCellSpacing"});
  if (block.table_indent != 0 && block.table_indent >= -2880 && block.table_indent <= 14400)
    out += R"(<w:tblInd w:w=")" + std::to_string(block.table_indent) + R"(" w:type="dxa"/>)";
  // Borders.
  auto by_colour = [&]() -> std::string {
    // "none" switches all six lines off, a hex colour draws them half a point thick, and any other
    // value writes nothing. It is not called when the kept style already has this same border
    // colour, so that the style goes on supplying the lines.
    std::string attrs;
    if (block.border_color == "none")
      attrs = R"( w:val="nil")";
    else if (docx_model::hex_colour_ok(block.border_color))
      attrs = R"( w:val="single" w:sz="4" w:space="0" w:color=")" +
              docx_model::hex_colour_upper(block.border_color) + R"(")";
    if (attrs.empty()) return {};
    std::string b = "<w:tblBorders>";
    for (auto edge : {"top", "left", "bottom", "right", "insideH", "insideV"})
      b += "<w:" + std::string(edge) + attrs + "/>";
    return b + "</w:tblBorders>";
  };
  // Direct borders kept from Word are written also when their table's style
  // is not written back (the writer's own grid in a file it wrote, a style
  // the cleaning refused): they are the table's own, not the style's.
  if (!block.table_borders.empty() && block.border_color.empty())
    out += borders_xml("w:tblBorders", block.table_borders, false);
  else if (!(kept_style && !block.table_style_border.empty() &&
             block.table_style_border == block.border_color))
    out += by_colour();
  if (block.table_layout == "fixed") out += R"(<w:tblLayout w:type="fixed"/>)";
  // Word's own cell room (0 above and below, 108 twips at the sides), which
  // the reader gives a table that leaves it to its styles, is not written.
  static const std::vector<std::int32_t> kWordRoom = {0, 108, 0, 108};
  if (block.cell_margins != kWordRoom) out += margins_xml("w:tblCellMar", block.cell_margins);
  // The limit keeps the value to four hex digits, which fit the buffer with their end mark. The
  // flags are then repeated as attributes: 04A0 has bits 5, 7 and 10 set, giving firstRow,
  // firstColumn and noVBand.
  if (block.table_look && *block.table_look < 65536) {
    const std::uint32_t v = *block.table_look;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", v);
    auto bit = [&](int b) { return std::string(((v >> b) & 1) ? "1" : "0"); };
    out += R"(<w:tblLook w:val=")" + std::string(hex) + R"(" w:firstRow=")" + bit(5) +
           R"(" w:lastRow=")" + bit(6) + R"(" w:firstColumn=")" + bit(7) + R"(" w:lastColumn=")" +
           bit(8) + R"(" w:noHBand=")" + bit(9) + R"(" w:noVBand=")" + bit(10) + R"("/>)";
  }
  if (auto c = docx_model::table_text_clean(block.table_caption); !c.empty())
    out += R"(<w:tblCaption w:val=")" + xml_escape(c) + R"("/>)";
  if (auto c = docx_model::table_text_clean(block.table_description); !c.empty())
    out += R"(<w:tblDescription w:val=")" + xml_escape(c) + R"("/>)";
  out += "</w:tblPr><w:tblGrid>";
  for (auto w : widths) out += R"(<w:gridCol w:w=")" + std::to_string(w) + R"("/>)";
  out += "</w:tblGrid>";

  // Sums the columns a span covers, stopping at the edge of the grid.
  const auto width_of = [&](std::size_t from, std::uint32_t span) {
    std::int64_t sum = 0;
    for (std::size_t i = from; i < widths.size() && i < from + span; ++i) sum += widths[i];
    return sum;
  };
  // These outlive the single row, so a content control can stay open around several rows.
  std::vector<std::string> row_layers;
  std::unordered_set<std::string> row_used;
  const std::size_t header_rows = block.head.size();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const auto& row = slots[i];
    static const std::vector<model::SdtLayer> kNone;
    out += sdt_layers_xml(ws, row_layers, row_used,
                          i < block.row_sdt.size() ? block.row_sdt[i] : kNone);
    out += "<w:tr>";
    std::uint32_t before = 0, after = 0;
    // A ragged cell at either end stands for columns the row leaves out and is written as
    // gridBefore or gridAfter instead of a cell. The size checks leave at least one real cell: in
    // a row of two ragged cells, the first becomes gridBefore and the last is written as a cell.
    if (row.size() > 1 && row.front().cell && row.front().cell->ragged == "before")
      before = row.front().span;
    if (row.back().cell && row.back().cell->ragged == "after" &&
        row.size() > 1u + (before ? 1u : 0u))
      after = row.back().span;
    const bool has_height =
        i < block.row_heights.size() && block.row_heights[i] >= 1 && block.row_heights[i] <= 31680;
    const bool exact =
        std::find(block.row_exact.begin(), block.row_exact.end(), i) != block.row_exact.end();
    const bool no_split = std::find(block.row_no_split.begin(), block.row_no_split.end(), i) !=
                          block.row_no_split.end();
    const bool header = i < header_rows;
    std::string kept;
    // The first entry for a row wins; later ones with the same index are ignored.
    for (const auto& [index, text] : block.row_kept)
      if (index == i) {
        kept = docx_keep::xml(text, 4, {"cnfStyle", "tblCellSpacing"});
        break;
      }
    if (has_height || before || after || no_split || header || !kept.empty()) {
      out += "<w:trPr>" + kept;
      if (before)
        out += R"(<w:gridBefore w:val=")" + std::to_string(before) + R"("/><w:wBefore w:w=")" +
               std::to_string(width_of(0, std::min<std::uint32_t>(before, cols))) +
               R"(" w:type="dxa"/>)";
      if (after) {
        // The left-out columns are the last ones of the grid: with five columns and two left out,
        // the width is that of columns 3 and 4, counted from 0.
        const std::uint32_t a = std::min<std::uint32_t>(after, cols);
        out += R"(<w:gridAfter w:val=")" + std::to_string(after) + R"("/><w:wAfter w:w=")" +
               std::to_string(width_of(cols - a, a)) + R"(" w:type="dxa"/>)";
      }
      if (no_split) out += "<w:cantSplit/>";
      if (has_height)
        out += R"(<w:trHeight w:val=")" + std::to_string(block.row_heights[i]) + R"(")" +
               (exact ? R"( w:hRule="exact")" : "") + "/>";
      if (header) out += "<w:tblHeader/>";
      out += "</w:trPr>";
    }
    std::vector<std::string> cell_layers;
    std::unordered_set<std::string> cell_used;
    // The slot left out at the start is skipped below without moving the column, so its span is
    // counted here.
    std::size_t column = before;
    for (std::size_t k = 0; k < row.size(); ++k) {
      if ((before && k == 0) || (after && k + 1 == row.size())) continue;
      const Slot& s = row[k];
      static const std::vector<model::SdtLayer> kNoLayers;
      out += sdt_layers_xml(ws, cell_layers, cell_used, s.cell ? s.cell->sdt_wrap : kNoLayers);
      const std::int64_t w =
          column < cols ? width_of(column, std::min<std::uint32_t>(s.span, cols - column)) : 0;
      column += s.span;
      const bool shaded = header || s.head;
      // A w:vMerge without a value continues the cell above. It repeats that cell's span, and
      // holds an empty paragraph because Word requires one in each cell.
      if (!s.cell) {
        out += R"(<w:tc><w:tcPr><w:tcW w:w=")" + std::to_string(w) + R"(" w:type="dxa"/>)";
        if (s.span >= 2) out += R"(<w:gridSpan w:val=")" + std::to_string(s.span) + R"("/>)";
        out += "<w:vMerge/>" + borders_xml("w:tcBorders", s.borders, true);
        if (shaded) out += R"(<w:shd w:val="clear" w:color="auto" w:fill="EEF1F7"/>)";
        out += "</w:tcPr><w:p/></w:tc>";
        continue;
      }
      const model::Cell& c = *s.cell;
      out += "<w:tc><w:tcPr>" + docx_keep::xml(c.kept, 2, {"cnfStyle"});
      out += R"(<w:tcW w:w=")" + std::to_string(w) + R"(" w:type="dxa"/>)";
      if (s.span >= 2) out += R"(<w:gridSpan w:val=")" + std::to_string(s.span) + R"("/>)";
      if (c.rowspan >= 2) out += R"(<w:vMerge w:val="restart"/>)";
      out += borders_xml("w:tcBorders", c.borders, true);
      // The cell's own shade goes before the default fill of header rows and head cells.
      if (docx_model::hex_colour_ok(c.shade))
        out += R"(<w:shd w:val="clear" w:color="auto" w:fill=")" +
               docx_model::hex_colour_upper(c.shade) + R"("/>)";
      else if (shaded)
        out += R"(<w:shd w:val="clear" w:color="auto" w:fill="EEF1F7"/>)";
      if (c.no_wrap) out += "<w:noWrap/>";
      out += margins_xml("w:tcMar", c.margins);
      static const std::unordered_set<std::string_view> kDirections = {"tbRl", "btLr", "lrTbV",
                                                                       "tbRlV", "tbLrV"};
      if (kDirections.contains(c.text_direction))
        out += R"(<w:textDirection w:val=")" + c.text_direction + R"("/>)";
      if (c.valign == "center" || c.valign == "bottom")
        out += R"(<w:vAlign w:val=")" + c.valign + R"("/>)";
      if (c.hide_mark) out += "<w:hideMark/>";
      // Room for the content is the width less 108 at each side, Word's own cell room, but never
      // under 720: 3000 leaves 2784, while 800 gives 720.
      const std::int64_t inner = std::max<std::int64_t>(w - 216, 720);
      // A cell without blocks holds its runs directly and becomes one paragraph. Its space after
      // is set to 0 because the document default would add 120.
      if (c.blocks.empty()) {
        out += R"(</w:tcPr><w:p><w:pPr><w:spacing w:after="0"/>)" + align_xml(c.align) +
               "</w:pPr>" + runs_xml(ws, c.runs, rels, inner, shaded) + "</w:p></w:tc>";
        continue;
      }
      out += "</w:tcPr>";
      std::string content;
      // The id of the content control now open. Neighbouring blocks with the same id share one
      // control, so ids a, a, b give two controls.
      std::optional<std::string> group;
      for (const auto& b : c.blocks) {
        if (group && b.sdt != *group) {
          content += kSdtClose;
          group.reset();
        }
        // Only a paragraph opens a control. If its properties are refused, the block is written
        // without one and the next block tries again.
        if (!group && !b.sdt.empty() && b.kind == "p") {
          if (auto cleaned = docx_sdt::clean(b.sdt_pr)) {
            content += sdt_open(*cleaned);
            group = b.sdt;
          }
        }
        content += block_xml(ws, b, rels, inner);
      }
      // Word needs a cell to end in a paragraph, so one follows a nested table or fills an empty
      // cell. It is added before the control is closed and thus lies inside it.
      if (content.empty() || content.ends_with("</w:tbl>")) content += "<w:p/>";
      if (group) content += kSdtClose;
      out += content + "</w:tc>";
    }
    static const std::vector<model::SdtLayer> kEmpty;
    // Passing no layers ends the controls still open around cells, which must happen inside the
    // row.
    out += sdt_layers_xml(ws, cell_layers, cell_used, kEmpty) + "</w:tr>";
  }
  static const std::vector<model::SdtLayer> kEmpty;
  // The controls around rows are ended the same way, before the table closes.
  out += sdt_layers_xml(ws, row_layers, row_used, kEmpty);
  out += "</w:tbl>";
  // Word joins two tables that have nothing between them, so an empty paragraph follows unless the
  // caller has flagged that one comes anyway.
  if (!followed) out += R"(<w:p><w:pPr><w:spacing w:after="0"/></w:pPr></w:p>)";
  return out;
}

}  // namespace orvel_docx::docx_export
