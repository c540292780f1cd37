/*
 * Checks how tables are read: border, margin and span values, column widths, the blocks inside a
 * cell, vertical merges and attribute parsing. Value tests hand one XML element to a reader
 * through with_element(). Structure tests use table_of(), which drives a Table in the order
 * start_cell, set the cell's fields, end_cell, end_row. Finished cells land in the body, where a
 * merged cell's continuations are folded into the cell that began it. Expected values often sit on
 * a limit, such as the cap of 1000 columns, so they record the clamping and fallback rules as
 * well.
 */
#include "docx_text/table.h"

#include <gtest/gtest.h>

#include "docx_common/grid.h"
#include "docx_text/attr_values.h"
#include "docx_text/runs.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_import;
using orvel_docx::docx_model::Block;
using orvel_docx::docx_model::Cell;
using ModelRun = orvel_docx::docx_model::Run;

// Calls `use` with the first element of `xml`.
template <class Use>
void with_element(std::string_view xml, Use use) {
  orvel_xml::Options options;
  // The fragments do not declare their prefixes, and the functions under test look names up with
  // the prefix, as in "w:top".
  options.namespaces = false;
  orvel_xml::Reader reader(xml, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    // Just the first element is handed over, and the event is used during the call, before the
    // reader moves on.
    if (e.is_element()) return use(e);
  }
  // Reached when the text holds no element. Without this failure the checks inside `use` would be
  // skipped and the test would still pass.
  ADD_FAILURE() << "no element in " << xml;
}

std::string border(std::string_view xml) {
  std::string out;
  with_element(xml, [&](const orvel_xml::Event& e) { out = direct_border(e); });
  return out;
}

TEST(ColumnWidths, ComeFromTheGridOrTheFirstRow) {
  using Row = std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>>;
  // A grid without zeros is used as it stands, and the first row is not needed.
  EXPECT_EQ(column_widths({100, 200}, {}), (std::vector<std::uint32_t>{100, 200}));
  // A zero in the grid makes the whole grid unusable, so the row's pairs of span and width take
  // over: 3000 over two columns gives 1500 each, then 1001 for the last.
  EXPECT_EQ(column_widths({100, 0, 200}, Row{{2, 3000}, {1, 1001}}),
            (std::vector<std::uint32_t>{1500, 1500, 1001}));
  // One cell without a width is enough to give up. The result is empty rather than partly guessed.
  EXPECT_TRUE(column_widths({100, 0, 200}, Row{{2, 3000}, {1, std::nullopt}}).empty());
  // The remainder is spread from the left so that the sum is kept: 10 over three columns gives 4,
  // 3 and 3.
  EXPECT_EQ(column_widths({}, Row{{3, 10}}), (std::vector<std::uint32_t>{4, 3, 3}));
  // A span of 0 counts as one column.
  EXPECT_EQ(column_widths({}, Row{{0, 10}}), (std::vector<std::uint32_t>{10}));
  EXPECT_TRUE(column_widths({}, Row{}).empty());
  // A span of 4294967295 counts as the writer's cap of 1000 columns.
  EXPECT_EQ(column_widths({}, Row{{4294967295u, 5000}}).size(), 1000u);
}

TEST(DirectBorder, WritesKindSizeAndColour) {
  // The result is kind:size:colour. Size 200 is capped at 96, and a missing or negative size
  // becomes 4. Colours that are not exactly six hex digits, such as "red" or one with a trailing
  // space, become auto. An unlisted kind like wave turns into single. "nil" says that there is no
  // border, while an empty result says that the element states nothing, so the two must stay
  // distinct.
  const std::pair<const char*, const char*> cases[] = {
      {"<w:top w:val=\"single\" w:sz=\"200\" w:color=\"ff0000\"/>", "single:96:FF0000"},
      {"<w:top w:val=\"dashSmallGap\"/>", "dashed:4:auto"},
      {"<w:top w:val=\"none\" w:sz=\"8\"/>", "nil"},
      {"<w:top w:val=\"nil\"/>", "nil"},
      {"<w:top w:val=\"\" w:sz=\"8\"/>", ""},
      {"<w:top w:sz=\"8\"/>", ""},
      {"<w:top w:val=\"wave\" w:color=\"red\"/>", "single:4:auto"},
      {"<w:top w:val=\"double\" w:sz=\"+12\" w:color=\"auto\"/>", "double:12:auto"},
      {"<w:top w:val=\"dotted\" w:sz=\"-1\" w:color=\"00ff00 \"/>", "dotted:4:auto"},
  };
  for (const auto& [xml, text] : cases) EXPECT_EQ(border(xml), text) << xml;
}

TEST(CellValues, ReadMarginsWidthsSpansAndDirections) {
  // -1 means no margin of its own. A missing type is read as twips, another unit is refused, and
  // 40000 is refused as too large instead of being cut down, while 31680 still passes.
  const std::pair<const char*, std::int32_t> margins[] = {
      {"<w:top w:w=\"40000\" w:type=\"dxa\"/>", -1},
      {"<w:top w:w=\"120\"/>", 120},
      {"<w:top w:w=\"120\" w:type=\"pct\"/>", -1},
      {"<w:top w:w=\"x\"/>", -1},
      {"<w:top w:w=\"31680\"/>", 31680},
  };
  for (const auto& [xml, twips] : margins) {
    with_element(xml, [&](const auto& e) { EXPECT_EQ(cell_margin(e), twips) << xml; });
  }
  // Spans are forced into 1 to 1000, so a huge value in a file cannot demand billions of columns
  // and a zero cannot make a cell vanish.
  with_element("<w:gridSpan w:val=\"4294967295\"/>",
               [](const auto& e) { EXPECT_EQ(grid_span(e), 1000u); });
  with_element("<w:gridSpan w:val=\"0\"/>", [](const auto& e) { EXPECT_EQ(grid_span(e), 1u); });
  // A width of 0 is no width at all, which matters to column_widths: it gives up on a missing
  // width.
  with_element("<w:tcW w:w=\"0\" w:type=\"dxa\"/>",
               [](const auto& e) { EXPECT_EQ(cell_width(e), std::nullopt); });
  with_element("<w:tcW w:w=\"2400\"/>", [](const auto& e) { EXPECT_EQ(cell_width(e), 2400u); });
  EXPECT_EQ(cell_text_direction(std::string("tbLrV")), "tbLrV");
  // The ordinary direction and the ordinary alignment give no value, so only a departure from them
  // is stored on the cell.
  EXPECT_EQ(cell_text_direction(std::string("lrTb")), std::nullopt);
  EXPECT_EQ(cell_align_kept(std::string("left")), std::nullopt);
  EXPECT_EQ(cell_align_kept(std::string("justify")), "justify");
  EXPECT_EQ(cell_border_side("w:end"), kRight);
  // Cells and tables number their sides differently, so the two lookups cannot be swapped: a
  // cell's diagonal w:tr2bl has the slot kUp, while w:tl2br asked of the table lookup gives
  // kTableRight.
  EXPECT_EQ(cell_border_side("w:tr2bl"), kUp);
  EXPECT_EQ(table_border_side("w:insideV"), kInsideV);
  EXPECT_EQ(table_border_side("w:tl2br"), kTableRight);
}

ModelRun run(std::string text) {
  ModelRun r;
  r.text = std::move(text);
  return r;
}

CellParagraph para(std::string text, std::optional<std::string> num_id = std::nullopt,
                   std::uint32_t level = 0) {
  CellParagraph p;
  // An empty text leaves the paragraph with no runs at all, unlike a text of one space, which
  // makes a blank run. Both forms are used below.
  if (!text.empty()) p.runs = {run(std::move(text))};
  p.num_id = std::move(num_id);
  p.level = level;
  return p;
}

// Instance "b" bulleted and "n" numbered, levels 0 to 8; "c" another bullet.
const Numbering& lists() {
  // Built once by the lambda and shared. "b" and "c" are separate instances of the same abstract
  // list, which lets a test change the instance without changing the marker.
  static const Numbering n = [] {
    std::string bullets, numbers;
    for (int i = 0; i < 9; ++i) {
      // Each bullet level has a hanging indent of 720 twips and a hidden marker, two details the
      // numbered levels lack.
      bullets += "<w:lvl w:ilvl=\"" + std::to_string(i) +
                 "\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/>"
                 "<w:pPr><w:ind w:hanging=\"720\"/></w:pPr><w:rPr><w:vanish/></w:rPr></w:lvl>";
      numbers +=
          "<w:lvl w:ilvl=\"" + std::to_string(i) + "\"><w:numFmt w:val=\"decimal\"/></w:lvl>";
    }
    return Numbering::read(
        "<w:numbering><w:abstractNum w:abstractNumId=\"B\">" + bullets +
        "</w:abstractNum><w:abstractNum w:abstractNumId=\"N\">" + numbers +
        "</w:abstractNum><w:num w:numId=\"b\"><w:abstractNumId w:val=\"B\"/></w:num>"
        "<w:num w:numId=\"c\"><w:abstractNumId w:val=\"B\"/></w:num>"
        "<w:num w:numId=\"n\"><w:abstractNumId w:val=\"N\"/></w:num></w:numbering>");
  }();
  return n;
}

// Sums up the blocks in one line, such as "list(2) p ". Every block is followed by a space, so
// expected strings end in one too.
std::string kinds(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& b : blocks) {
    out += b.kind == "list" ? "list(" + std::to_string(b.items.size()) + ")" : b.kind;
    out += " ";
  }
  return out;
}

TEST(CellBlocks, GroupListParagraphsAndDropTrailingBlanks) {
  const std::vector<CellItem> two_plain{para("a"), para("")};
  // With true as the last argument the empty second paragraph stays. With false in the next check,
  // the empty and the space-only paragraph behind the list item are both dropped.
  EXPECT_EQ(kinds(cell_blocks_of(two_plain, lists(), true)), "p p ");
  EXPECT_EQ(kinds(cell_blocks_of({para("a", "b"), para(""), para(" ")}, lists(), false)),
            "list(1) ");
  // Neighbouring bullets share a list even when their instance differs. Going from bullet to
  // number starts a new list.
  EXPECT_EQ(kinds(cell_blocks_of({para("a", "b"), para("b", "c")}, lists(), false)), "list(2) ");
  EXPECT_EQ(kinds(cell_blocks_of({para("a", "b"), para("b", "n")}, lists(), false)),
            "list(1) list(1) ");
  // A plain paragraph between two items ends the list, even though both items name instance "b".
  EXPECT_EQ(kinds(cell_blocks_of({para("a", "b"), para("x"), para("b", "b")}, lists(), false)),
            "list(1) p list(1) ");
  // A nested table is an item beside the paragraphs and keeps its place among them.
  Block nested;
  nested.kind = "table";
  EXPECT_EQ(kinds(cell_blocks_of({para("a"), nested, para("b")}, lists(), false)), "p table p ");

  // Levels run from 0 to 8, so 11 is brought down to 8 before the lookup.
  const auto deep = cell_blocks_of({para("x", "n", 11)}, lists(), false);
  EXPECT_EQ(deep[0].items[0].level, 8u);
  const auto bullet = cell_blocks_of({para("x", "b", 2)}, lists(), false);
  // 720 twips at 20 to the point are 36 pt. The hidden marker comes from the w:vanish in the
  // level's own properties.
  EXPECT_EQ(bullet[0].items[0].hang_pt, 36.0F);
  EXPECT_TRUE(bullet[0].items[0].marker_hidden);
  EXPECT_FALSE(bullet[0].ordered);
  // A level the numbering does not define: no hang, no hidden marker.
  const auto missing = cell_blocks_of({para("x", "z", 11)}, lists(), false);
  EXPECT_EQ(missing[0].items[0].hang_pt, std::nullopt);
  EXPECT_FALSE(missing[0].items[0].marker_hidden);
  const auto plain = cell_blocks_of({para("x")}, lists(), true);
  // The spacing is an explicit zero and not an unset value, which would leave it to the style.
  EXPECT_EQ(plain[0].space_before_pt, 0.0F);
  EXPECT_EQ(plain[0].style, "Body");
}

// A table of rows given as cell texts: "^" restarts a vertical merge, "|"
// continues one, "+" adds a cell of blocks (two paragraphs).
Table table_of(const std::vector<std::vector<std::string>>& rows) {
  Table t;
  for (const auto& row : rows) {
    for (const std::string& text : row) {
      // Opens a fresh current cell. The merge state and items have to be set between this call and
      // end_cell, which files the cell into the row.
      t.start_cell();
      std::string body = text;
      if (body.starts_with('^')) t.cell.vmerge = VMerge::Restart;
      if (body.starts_with('|')) t.cell.vmerge = VMerge::Continue;
      // The merge mark is removed after both tests so that a "+" behind it is seen: "|+more"
      // continues a merge and holds the paragraphs "more 1" and "more 2". Text that is empty by
      // now leaves the cell without items.
      if (!body.empty() && (body[0] == '^' || body[0] == '|')) body.erase(0, 1);
      if (body.starts_with('+')) {
        t.cell.items = {para(body.substr(1) + " 1"), para(body.substr(1) + " 2")};
      } else if (!body.empty()) {
        t.cell.items = {para(body)};
      }
      t.end_cell(lists());
    }
    t.end_row();
  }
  return t;
}

TEST(TableCells, FoldVerticalMergesIntoTheirStartKeepingAllText) {
  // The first column is one merge over three rows. Its continuations leave no cells behind, so the
  // second row holds just "c".
  const Table simple = table_of({{"^a", "b"}, {"|", "c"}, {"|x", "d"}});
  ASSERT_EQ(simple.body.size(), 3u);
  EXPECT_EQ(simple.body[1].size(), 1u);
  const Cell& start = simple.body[0][0];
  EXPECT_EQ(start.rowspan, 3u);
  // The runs are "a", a break and "x". The empty continuation in the second row adds neither text
  // nor a break.
  ASSERT_EQ(start.runs.size(), 3u);
  EXPECT_TRUE(start.runs[1].br);
  EXPECT_EQ(runs_text(start.runs), "ax");

  // A continuing cell holding blocks: the start turns into blocks form.
  const Table blocks = table_of({{"^a", "b"}, {"|+more", "c"}});
  const Cell& s = blocks.body[0][0];
  EXPECT_EQ(s.rowspan, 2u);
  // A cell holds its content either as runs or as blocks. When blocks arrive, the start's own "a"
  // becomes the first of three paragraphs and the runs are emptied.
  EXPECT_TRUE(s.runs.empty());
  ASSERT_EQ(s.blocks.size(), 3u);
  EXPECT_EQ(runs_text(s.blocks[0].runs), "a");
  EXPECT_EQ(runs_text(s.blocks[2].runs), "more 2");
  // ... and runs after that join as a paragraph. Both paragraphs made of
  // runs have no space around them, as a cell's paragraph read as a block,
  // so the cell saved and read again is the same cell.
  const Table later = table_of({{"^+a"}, {"|b"}});
  ASSERT_EQ(later.body[0][0].blocks.size(), 3u);
  for (const Block& b : {s.blocks[0], later.body[0][0].blocks[2]}) {
    EXPECT_EQ(b.space_before_pt, std::optional<float>(0.0F)) << runs_text(b.runs);
    EXPECT_EQ(b.space_after_pt, std::optional<float>(0.0F)) << runs_text(b.runs);
  }

  // A continuation without a recorded start is a cell of its own.
  const Table orphan = table_of({{"a", "b"}, {"c", "|d"}});
  EXPECT_EQ(orphan.body[1].size(), 2u);
  // The cell above "d" did not start a merge, so folding it away would lose its text. It stays in
  // the row with a span of one.
  EXPECT_EQ(orphan.body[1][1].rowspan, 1u);
}

TEST(TableCells, RecordBordersOfCoveredCellsAndTheirOwnFields) {
  Table t;
  t.start_cell();
  t.cell.vmerge = VMerge::Restart;
  t.cell.shade = "FF0000";
  t.end_cell(lists());
  t.end_row();
  // Two rows continue the merge, the first without borders and the second with a top border, so
  // that each covered row can be told apart in the record.
  for (int k = 0; k < 2; ++k) {
    t.start_cell();
    t.cell.vmerge = VMerge::Continue;
    if (k == 1) t.cell.borders[kTop] = "single:4:auto";
    t.end_cell(lists());
    t.end_row();
  }
  const Cell& s = t.body[0][0];
  EXPECT_EQ(s.rowspan, 3u);
  ASSERT_EQ(s.under_borders.size(), 2u);
  // There is one entry per covered row, in row order. A row without borders still gets an empty
  // entry, which keeps the later ones lined up with their rows.
  EXPECT_TRUE(s.under_borders[0].empty());
  EXPECT_EQ(s.under_borders[1], (std::vector<std::string>{"single:4:auto", "", "", ""}));
  EXPECT_EQ(s.shade, "FF0000");

  Table head;
  head.start_cell();
  // The header flag belongs to the row but is copied to the cell by end_cell, so it must be set
  // before that call.
  head.row_is_head = true;
  head.cell.shade = "00FF00";
  head.cell.borders[kDown] = "single:4:auto";
  head.cell.margins = {-1, -1, -1, -1};
  head.cell.span = 4294967295u;
  head.end_cell(lists());
  // end_row is not called, so the finished cell is still in the row being built.
  const Cell& h = head.row[0];
  EXPECT_EQ(h.shade, "00FF00");  // a header row keeps its shading as Word shows it
  EXPECT_TRUE(h.head);
  // A diagonal border stretches the list to six entries, where the covered cell above needed four.
  // Margins that are all -1 leave no list at all.
  EXPECT_EQ(h.borders.size(), 6u);
  EXPECT_TRUE(h.margins.empty());
  EXPECT_EQ(h.colspan, 1000u);
}

TEST(GridCols, CountsColumnsWithSpansLaidOut) {
  auto cell = [](std::uint32_t colspan, std::uint32_t rowspan) {
    Cell c;
    c.colspan = colspan;
    c.rowspan = rowspan;
    return c;
  };
  using orvel_docx::docx_export::grid_cols;
  // A table without rows still counts as one column, so the result can be used as a divisor or
  // grid size.
  EXPECT_EQ(grid_cols({}), 1u);
  // A colspan or rowspan of 0 counts as 1, so this row is 1 + 2 = 3 columns wide.
  EXPECT_EQ(grid_cols({{cell(0, 0), cell(2, 1)}}), 3u);
  // A cell spanning two rows takes its column in the row below.
  EXPECT_EQ(grid_cols({{cell(1, 2), cell(1, 1)}, {cell(1, 1), cell(1, 1)}}), 3u);
  EXPECT_EQ(grid_cols({{cell(4294967295u, 1)}}), 1000u);
  // The second body row holds one cell, because the merge took the other. The width of 2 comes out
  // only if the first cell's rowspan is laid out over that row.
  const Table t = table_of({{"^a", "b"}, {"|", "c"}});
  EXPECT_EQ(grid_cols(rows_as_cells(t.head, t.body)), 2u);
}

TEST(TableFilters, KeepOverlapAndDropReservedStyles) {
  std::vector<orvel_docx::docx_model::Pair> styles{
      {"TableGrid", "<a/>"}, {"normal", "<b/>"}, {"Fancy", "<c/>"}, {"TOC3", "<d/>"}};
  drop_reserved_table_styles(styles);
  // Two of the four styles are reserved and go. Style ids are then looked up by exact case, so
  // "fancy" does not find "Fancy".
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_TRUE(table_style_known(styles, "Fancy"));
  EXPECT_FALSE(table_style_known(styles, "fancy"));
  with_element(
      "<w:tblpPr w:tblpY=\"5\" w:leftFromText=\"180\" w:vertAnchor=\"text\"/>", [](const auto& e) {
        // The pairs come out in a fixed order and not in that of the attributes: tblpY stands
        // first in the element and last of those read. From the earlier pairs only overlap is
        // carried over, and the old tblpX is dropped since the element no longer has it.
        const auto pairs = float_pairs_of(e, {{"overlap", "never"}, {"tblpX", "1"}});
        EXPECT_EQ(pairs, (std::vector<orvel_docx::docx_model::Pair>{{"leftFromText", "180"},
                                                                    {"vertAnchor", "text"},
                                                                    {"tblpY", "5"},
                                                                    {"overlap", "never"}}));
      });
}

TEST(AttributeValues, ReadEachValueByItsOwnRule) {
  EXPECT_EQ(int_value("+12"), 12);
  EXPECT_EQ(int_value("-3"), -3);
  // No surrounding space is allowed here, and 2147483648 is one more than a signed 32-bit value
  // can hold.
  for (const char* bad : {" 12", "", "2147483648", "1.0"}) EXPECT_EQ(int_value(bad), std::nullopt);
  // Hex values may have spaces around them: 04A0 is 4 × 256 + 10 × 16 = 1184. A 0x prefix, a minus
  // sign and anything beyond 32 bits are refused.
  EXPECT_EQ(hex_value(" 04A0 "), 1184u);
  EXPECT_EQ(hex_value("+ff"), 255u);
  for (const char* bad : {"-1", "", "0x10", "100000000"}) EXPECT_EQ(hex_value(bad), std::nullopt);
  EXPECT_EQ(long_value(" -5400000 "), -5400000);
  // One more than the largest signed 64-bit value gives no result instead of wrapping round.
  EXPECT_EQ(long_value("9223372036854775808"), std::nullopt);
  const char* style = "position:absolute; width : 72pt ;height:36.5pt;left:1in";
  // Spaces around the name and the value are ignored, but the name must match in case and the unit
  // must be pt, so 1in is not converted.
  EXPECT_EQ(vml_length_pt(style, "width"), 72.0F);
  EXPECT_EQ(vml_length_pt(style, "height"), 36.5F);
  EXPECT_EQ(vml_length_pt("width:1in", "width"), std::nullopt);
  // "inf" is not accepted as a number, and the search goes on to the next width instead of
  // stopping at the bad one.
  EXPECT_EQ(vml_length_pt("width:infpt;width:5pt", "width"), 5.0F);
  EXPECT_EQ(vml_length_pt("Width:5pt", "width"), std::nullopt);
  with_element(
      "<v:x flipH=\"true\" flipV=\"t\" l=\"25000\" t=\"99999999\" r=\"x\" "
      "w:top=\"1440\" w:left=\"1417\" w:right=\"inf\" w:bottom=\" 720\"/>",
      [](const auto& e) {
        // "true" counts as true, while "t" and a missing attribute do not.
        EXPECT_TRUE(attr_is_true(e, "flipH"));
        EXPECT_FALSE(attr_is_true(e, "flipV"));
        EXPECT_FALSE(attr_is_true(e, "flip"));
        EXPECT_EQ(crop_value(e, "l"), 25000);
        // Crop values are capped at 10000000. Text that is no number and a missing attribute both
        // mean no crop.
        EXPECT_EQ(crop_value(e, "t"), 10000000);
        EXPECT_EQ(crop_value(e, "r"), 0);
        EXPECT_EQ(crop_value(e, "b"), 0);
        EXPECT_EQ(margin_mm(e, "w:top"), 25.4F);
        // 1417 twips are about 24.99 mm and are rounded to 25.0. The same 25.0 below is the
        // fallback for text that is not a finite number, for a leading space (720 would have been
        // 12.7) and for a missing attribute.
        EXPECT_EQ(margin_mm(e, "w:left"), 25.0F);
        EXPECT_EQ(margin_mm(e, "w:right"), 25.0F);
        EXPECT_EQ(margin_mm(e, "w:bottom"), 25.0F);
        EXPECT_EQ(margin_mm(e, "w:gutter"), 25.0F);
      });
  with_element("<a:off x=\"1&amp;2\" y=\"&#x33;\"/>", [](const auto& e) {
    // Values are compared after their entities are decoded, so &#x33; is the character 3, and the
    // pairs keep the order of the attributes.
    EXPECT_EQ(attribute_pairs(e),
              (std::vector<orvel_docx::docx_model::Pair>{{"x", "1&2"}, {"y", "3"}}));
  });
}

}  // namespace
