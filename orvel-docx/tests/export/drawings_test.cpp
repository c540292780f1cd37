// Kept drawings, text boxes and charts as the Word writer writes them: a
// kept drawing checked again, its relationships issued anew (external ones
// only to web addresses), its pictures stored once and its ids renumbered;
// text boxes as floating shapes; charts kept, made from the editor's data,
// or their picture.
#include <gtest/gtest.h>

#include "docx_export/state.h"
#include "docx_shape/keep.h"
#include "orvel_base/base64.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::count;
using written::has;
using written::kPng;
using written::kR;

// A kept DrawingML shape in line, filled with picture rId7, its group or
// canvas element being `prefix`'s, kept by the reader's own rules.
model::Shape shape(const std::string& prefix = "wps") {
  // The fragment below declares no prefixes itself, so the ones in scope are handed over
  // separately.
  const std::map<std::string, std::string, std::less<>> namespaces{
      {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
      {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
      {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
      {"r", kR},
      {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
      {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
      {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"}};
  // Resolves the rId7 used in the fragment; false marks the target as a part inside the package.
  const std::unordered_map<std::string, docx_shape::Rel> rels{
      {"rId7", {kR + "/image", "media/image3.png", false}}};
  const docx_shape::Theme theme = docx_shape::Theme::standard();
  std::uint64_t budget = 1u << 20;
  // Gives the same picture for whatever part name is asked, so no package is needed.
  const docx_shape::PartLoader loader = [](std::string_view) -> std::optional<std::string> {
    return orvel_base::base64::decode(kPng).value();
  };
  std::string inner =
      R"(<wps:wsp><wps:spPr><a:blipFill><a:blip r:embed="rId7"/></a:blipFill><a:prstGeom prst="rect"/></wps:spPr></wps:wsp>)";
  // The shape itself stays the same; only a group or canvas element goes around it.
  if (prefix == "wpg") inner = "<wpg:wgp>" + inner + "</wpg:wgp>";
  if (prefix == "wpc") inner = "<wpc:wpc>" + inner + "</wpc:wpc>";
  const std::string xml =
      R"(<w:drawing><wp:inline><wp:extent cx="100" cy="100"/><wp:docPr id="5" name="s"/><a:graphic><a:graphicData uri="g">)" +
      inner + "</a:graphicData></a:graphic></wp:inline></w:drawing>";
  auto kept = docx_shape::keep_with({xml, "shape1", namespaces, rels, theme, budget, loader});
  // A failure is reported here and an empty shape returned, since a helper that returns a value
  // cannot use ASSERT. Callers check the shape where it matters.
  EXPECT_TRUE(kept) << prefix;
  return kept ? kept->shape : model::Shape{};
}

// Turns the shape into the model's JSON text, so these tests also cover writing and reading a
// shape as JSON.
std::string shape_block(const model::Shape& s) {
  model::Block b;
  b.kind = "shape";
  b.shape = s;
  model::Document d;
  d.blocks.push_back(b);
  return docx_model::write(d);
}

// Both blocks hold the same drawing with the same rId7 and the same docPr id 5, so the writer has
// to share the picture but tell the drawings apart.
TEST(WordDrawings, KeptDrawingsTakeNewIdsAndStoreTheirPicturesOnce) {
  ASSERT_TRUE(docx_shape::check(shape()));
  model::Document d;
  for (int i = 0; i < 2; ++i) {
    model::Block b;
    b.kind = "shape";
    b.shape = shape();
    d.blocks.push_back(b);
  }
  auto w = written::write(d);
  const std::string& body = w["word/document.xml"];
  // One new relationship serves both drawings, as their picture bytes are equal.
  EXPECT_EQ(count(body, R"(<a:blip r:embed="rId10"/>)"), 2u) << body;
  // Drawing ids must be unique within a document, so the two copies of id 5 become two numbers.
  EXPECT_TRUE(has(body, R"(<wp:docPr id="200001" name="s"/>)")) << body;
  EXPECT_TRUE(has(body, R"(<wp:docPr id="200002" name="s"/>)")) << body;
  EXPECT_TRUE(has(
      body,
      R"(<w:r><mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice Requires="wps" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><w:drawing)"))
      << body;
  EXPECT_TRUE(w.parts.contains("word/media/image1.png"));
  EXPECT_EQ(count(w["word/_rels/document.xml.rels"], "media/image1.png"), 1u);
}

// Requires names the prefix of the outer element, but wps is declared as well because the shape
// inside still uses it.
TEST(WordDrawings, GroupsAndCanvasesRequireTheirPrefix) {
  struct Case {
    const char* prefix;
    std::string choice;
  };
  const Case cases[] = {
      {"wpg",
       R"(<mc:Choice Requires="wpg" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:wpg="http://schemas.microsoft.com/office/word/2010/wordprocessingGroup">)"},
      {"wpc",
       R"(<mc:Choice Requires="wpc" xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" xmlns:wpc="http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas">)"},
  };
  for (const auto& c : cases) {
    const model::Shape s = shape(c.prefix);
    ASSERT_TRUE(docx_shape::check(s)) << c.prefix;
    auto w = written::write(shape_block(s));
    EXPECT_TRUE(has(w["word/document.xml"], c.choice)) << c.prefix << "\n"
                                                       << w["word/document.xml"];
  }
}

// Each case changes one thing in a drawing that is otherwise accepted, so that change alone
// explains why it is left out.
TEST(WordDrawings, ADrawingThatFailsItsChecksIsLeftOutAndCounted) {
  struct Case {
    const char* what;
    std::function<void(model::Shape&)> change;
  };
  // The link cases also clear the media list, since an external picture has no stored bytes. The
  // address is then all that is left to decide on.
  const Case cases[] = {
      {"a relationship its list lacks",
       [](model::Shape& s) { s.xml.replace(s.xml.find("rId7"), 4, "rId9"); }},
      {"a picture link to a file",
       [](model::Shape& s) {
         s.rels[0] = {"rId7", kR + "/image", "file:///etc/passwd", true};
         s.media.clear();
       }},
      {"a picture link to a network share",
       [](model::Shape& s) {
         s.rels[0] = {"rId7", kR + "/image", "\\\\host\\share\\a.png", true};
         s.media.clear();
       }},
      {"an added OLE object",
       [](model::Shape& s) {
         s.xml.insert(s.xml.rfind("</w:drawing>"), "<o:OLEObject xmlns:o='urn:o'/>");
       }},
      {"undecodable picture bytes", [](model::Shape& s) { s.media[0].data = "@@"; }},
  };
  for (const auto& c : cases) {
    model::Shape s = shape();
    c.change(s);
    auto w = written::write(shape_block(s));
    EXPECT_FALSE(has(w["word/document.xml"], "<w:drawing")) << c.what;
    // The drawing goes, but the file is still written and the user is told how many are missing.
    EXPECT_EQ(w.notes, std::vector<std::string>{"1 drawing was left out of the Word file."})
        << c.what;
  }
  // A web address stays, external.
  model::Shape s = shape();
  // Takes the same steps as the refused links above and differs only in its address.
  s.rels[0] = {"rId7", kR + "/image", "https://example.org/a.png", true};
  s.media.clear();
  auto w = written::write(shape_block(s));
  EXPECT_TRUE(has(w["word/document.xml"], R"(<a:blip r:embed="rId10"/>)"));
  EXPECT_TRUE(has(w["word/_rels/document.xml.rels"],
                  R"(Target="https://example.org/a.png" TargetMode="External")"));
}

// An absolutely positioned shape takes up no line of its own, so it must not leave an empty
// paragraph behind.
TEST(WordDrawings, FloatingVmlWaitsForTheNextParagraph) {
  model::Shape s;
  s.id = "v1";
  s.xml =
      R"(<w:pict xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:v="urn:schemas-microsoft-com:vml"><v:rect style="position:absolute;width:10pt;height:10pt"/></w:pict>)";
  if (!docx_shape::check(s)) GTEST_SKIP() << "this VML is not kept by the reader's rules";
  model::Document d;
  model::Block b;
  b.kind = "shape";
  b.shape = s;
  d.blocks.push_back(b);
  model::Block p;
  p.kind = "p";
  p.runs.push_back({});
  p.runs.back().text = "after";
  d.blocks.push_back(p);
  auto w = written::write(d);
  // The picture run comes straight after the properties of the next paragraph, ahead of its text.
  EXPECT_TRUE(
      has(w["word/document.xml"], R"(<w:p><w:pPr><w:pStyle w:val="Body"/></w:pPr><w:r><w:pict )"))
      << w["word/document.xml"];
}

TEST(WordTextBoxes, ATextBoxIsAFloatingShapeOfItsBlocks) {
  WriteState ws;
  Rels rels;
  model::Block box;
  box.kind = "textbox";
  // Word needs at least one paragraph in a text box, so an empty box gets a bare one. With no
  // width given it falls back to 2743200 EMU, which is 4320 twips and fits in the 9000 offered.
  const std::string empty = textbox_runs(ws, box, 9000, rels);
  EXPECT_TRUE(has(empty, "<w:txbxContent><w:p/></w:txbxContent>")) << empty;
  EXPECT_TRUE(has(empty, "<wp:wrapTopAndBottom")) << empty;
  EXPECT_TRUE(has(empty, R"(<wp:docPr id="100001" name="Text Box 100001"/>)")) << empty;
  EXPECT_TRUE(has(empty, R"(<a:ext cx="2743200" cy="685800"/>)")) << empty;

  box.width_px = 800;
  model::Block inner;
  inner.kind = "textbox";
  model::Block cols;
  cols.kind = "columns";
  model::Block text;
  text.kind = "p";
  text.runs.push_back({});
  text.runs.back().text = "inside";
  // A text box cannot hold another one in Word, so the inner box must not add a second
  // txbxContent, while the paragraph after it is still written.
  box.blocks = {inner, cols, text};
  const std::string full = textbox_runs(ws, box, 6000, rels);
  // 800 px would be 7620000 EMU, but 6000 twips of room are 3810000 EMU (635 to the twip), so the
  // width is cut to that.
  EXPECT_TRUE(has(full, R"(<a:ext cx="3810000" cy="685800"/>)")) << full;
  EXPECT_EQ(count(full, "<w:txbxContent>"), 1u);
  EXPECT_TRUE(has(full, ">inside<"));
}

// Cells are text, as in the editor's table, and the numbers have to be read from them.
model::Chart table_chart() {
  model::Chart c;
  c.type = "column";
  c.title = "Sales";
  c.columns = {"Month", "Sold"};
  c.rows = {{"Jan", "3"}, {"Feb", "4"}};
  return c;
}

TEST(WordCharts, ChartsAreMadeFromTheEditorsDataAndSizedLikePictures) {
  model::Block b;
  b.kind = "image";
  b.chart = table_chart();
  b.width_px = 600;
  b.alt = "Sales < plan";
  model::Document d;
  d.blocks.push_back(b);
  auto w = written::write(d);
  EXPECT_TRUE(w.parts.contains("word/charts/chart1.xml"));
  EXPECT_TRUE(has(
      w["word/_rels/document.xml.rels"],
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" Target="charts/chart1.xml")"))
      << w["word/_rels/document.xml.rels"];
  EXPECT_TRUE(has(w["[Content_Types].xml"], "drawingml.chart+xml"));
  EXPECT_TRUE(has(w["word/document.xml"], R"(descr="Sales &lt; plan")"));

  WriteState ws;
  Rels rels;
  const auto inline_run = chart_run(ws, b, std::nullopt, 7200, rels);
  ASSERT_TRUE(inline_run);
  // 600 px are 5715000 EMU, more than the 7200 twips of room, so the chart in line shrinks to
  // 4572000. The height is half the width in both cases.
  EXPECT_TRUE(has(*inline_run, R"(<wp:extent cx="4572000" cy="2286000"/>)")) << *inline_run;
  model::Wrap wrap;
  wrap.mode = "square";
  const auto floating = chart_run(ws, b, wrap, 7200, rels);
  ASSERT_TRUE(floating);
  // A floating chart is not held to the text width and keeps its full 600 px.
  EXPECT_TRUE(has(*floating, R"(<wp:extent cx="5715000" cy="2857500"/>)")) << *floating;
  // Numbering goes on within one WriteState, so the second chart must not reuse the name of the
  // first.
  EXPECT_TRUE(has(*floating, "charts/chart2.xml") || has(rels.xml(), "charts/chart2.xml"));
}

TEST(WordCharts, PastTheLimitsAChartIsItsPicture) {
  model::Block b;
  b.kind = "image";
  b.chart = table_chart();
  b.mime = "image/png";
  b.data = kPng;
  // 96 MiB of chart parts already.
  WriteState ws;
  // Leaves ten bytes of room, too few for a chart part, so the block falls back to its stored
  // picture.
  ws.chart_bytes = 100663296 - 10;
  Rels rels;
  const std::string run = image_block_run(ws, b, std::nullopt, 9000, rels);
  EXPECT_TRUE(has(run, "<pic:pic>")) << run;
  // A kept chart past number 256 is made from the block's data.
  WriteState full;
  for (int i = 0; i < 256; ++i)
    full.chart_parts.push_back({"word/charts/chart" + std::to_string(i + 1) + ".xml",
                                "application/vnd.openxmlformats-officedocument.drawingml.chart+xml",
                                "x"});
  // The block now has both a kept chart and its own table, so there is something to fall back on
  // once the kept one is refused.
  b.chart_part = model::Shape{};
  b.chart_part->id = "chart9";
  b.chart_part->xml = "<c:chartSpace/>";
  const auto made = chart_run(full, b, std::nullopt, 9000, rels);
  ASSERT_TRUE(made);
  // Index 256 is the 257th part: the chart is added after the others and its name follows its
  // position.
  EXPECT_EQ(full.chart_parts[256].name, "word/charts/chart257.xml");
  // A turned extended chart is only its picture.
  b.turn = model::Turn{5400000, false, false};
  EXPECT_FALSE(chartex_run(ws, b, std::nullopt, 9000, rels));
}

}  // namespace
}  // namespace orvel_docx::docx_export
