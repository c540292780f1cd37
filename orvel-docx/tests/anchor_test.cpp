/*
 * Runs floating-drawing anchors through AnchorReader and anchor_xml, from hand-written XML and
 * from two corpus documents. The anchors helper stands in for the main pass: it feeds the reader
 * tags and text in document order and collects the Wrap handed back when an anchor ends. The
 * reader tests check how a Wrap is filled and what goes into its extra JSON, the writer tests
 * which fallbacks replace missing or unusable values. The last test joins both halves, so a change
 * to one side that the other does not follow shows up there. Offsets and distances in a Wrap are
 * pixels of 9525 EMU.
 */
#include <gtest/gtest.h>

#include "corpus.h"
#include "docx_anchor/reader.h"
#include "docx_anchor/writer.h"
#include "docx_common/attributes.h"
#include "docx_model/json.h"
#include "docx_ns/prefixes.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_anchor;

// Every anchor of a text, fed event by event as the main pass feeds them.
std::vector<Wrap> anchors(std::string_view text, std::vector<Wrap>* snapshots = nullptr) {
  std::vector<Wrap> out;
  AnchorReader reader;
  orvel_xml::Options options;
  // Names keep their prefix as written, which the comparison with "a:graphic" below relies on.
  options.namespaces = false;
  orvel_xml::Reader xml(text, options);
  for (;;) {
    const orvel_xml::Event& e = xml.next();
    // Malformed XML stops the loop just as the end of the text does, so a caller notices it only
    // by the anchors that came back.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return out;
    if (e.is_element()) {
      reader.element(e);
      // The snapshot is dereferenced unchecked: a text read with snapshots must have its a:graphic
      // inside an open anchor, since an idle reader has none to give.
      if (snapshots && e.name == "a:graphic") snapshots->push_back(*reader.snapshot());
    }
    if (e.kind == orvel_xml::Kind::text && reader.active()) {
      reader.text(orvel_docx::docx_import::unescape(e.text));
    }
    // A self-closing tag has no end event of its own, so it passes through element() and end() in
    // the same turn; a bare wp:anchor yields its record this way.
    if (e.kind == orvel_xml::Kind::end || e.kind == orvel_xml::Kind::empty) {
      if (auto wrap = reader.end(e.name)) out.push_back(std::move(*wrap));
    }
  }
}

// Expects exactly one anchor. A wrong count is reported without stopping, because gtest's ASSERT
// macros cannot be used in a function that returns a value; the blank Wrap then keeps front() off
// an empty vector.
Wrap one(std::string_view text) {
  const auto all = anchors(text);
  EXPECT_EQ(all.size(), 1u) << text;
  return all.empty() ? Wrap{} : all.front();
}

TEST(AnchorReader, ReadsPlacementAndKeepsTheRest) {
  EXPECT_EQ(one("<wp:anchor behindDoc=\"1\"></wp:anchor>").mode, "behind");
  // "1" and "true" switch behindDoc on; "on" does not count and leaves the default, front.
  EXPECT_EQ(one("<wp:anchor behindDoc=\"on\"></wp:anchor>").mode, "front");
  EXPECT_EQ(one("<wp:anchor behindDoc=\"true\"><wp:wrapNone/></wp:anchor>").mode, "behind");
  const Wrap square = one("<wp:anchor><wp:wrapSquare wrapText=\"bothSides\"/></wp:anchor>");
  EXPECT_EQ(square.mode, "square");
  EXPECT_EQ(square.side, "both");
  // A missing wrapText reads the same as bothSides.
  EXPECT_EQ(one("<wp:anchor><wp:wrapSquare/></wp:anchor>").side, "both");
  EXPECT_EQ(one("<wp:anchor><wp:wrapTight wrapText=\"largest\"/></wp:anchor>").side, "largest");
  const Wrap tb = one("<wp:anchor><wp:wrapTopAndBottom/></wp:anchor>");
  EXPECT_EQ(tb.mode, "top-bottom");
  EXPECT_EQ(tb.side, "");

  // Blanks around the number are ignored, and 914400 / 9525 gives 96 pixels. An axis placed by
  // wp:align keeps its offset at 0.
  const Wrap column =
      one("<wp:anchor><wp:positionH relativeFrom=\"column\"><wp:posOffset> 914400 </wp:posOffset>"
          "</wp:positionH><wp:positionV relativeFrom=\"page\"><wp:align>center</wp:align>"
          "</wp:positionV></wp:anchor>");
  EXPECT_EQ(column.h.from, "column");
  EXPECT_EQ(column.h.offset, 96.0);
  EXPECT_EQ(column.v.align, "center");
  EXPECT_EQ(column.v.offset, 0.0);
  EXPECT_EQ(one("<wp:anchor><wp:positionH><wp:posOffset>x</wp:posOffset></wp:positionH>"
                "</wp:anchor>")
                .h.offset,
            0.0);
  // Exponent notation is a number too: 9.525e3 is 9525 EMU, one pixel.
  EXPECT_EQ(one("<wp:anchor><wp:positionH><wp:posOffset>9.525e3</wp:posOffset></wp:positionH>"
                "</wp:anchor>")
                .h.offset,
            1.0);
  // Text outside wp:align and wp:posOffset, or after their end, fills nothing.
  EXPECT_EQ(one("<wp:anchor><wp:positionH><wp:align/>left</wp:positionH></wp:anchor>").h.align, "");

  // The array runs top, bottom, left, right. The unreadable top and the absent right both become
  // 0, 19050 becomes 2, and a negative distance is kept as -1.
  const Wrap dist = one("<wp:anchor distT=\"abc\" distB=\"19050\" distL=\"-9525\"/>");
  EXPECT_EQ(dist.dist, (std::array<double, 4>{0, 2, -1, 0}));

  // A point without y gets 0 there, and a leading plus sign is accepted, so "+5" is stored as 5.
  const Wrap poly =
      one("<wp:anchor><wp:wrapTight><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
          "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\"/><wp:lineTo x=\"+5\" y=\"-6\"/>"
          "</wp:wrapPolygon></wp:wrapTight></wp:anchor>");
  EXPECT_EQ(poly.extra, "{\"poly\":[[0,0],[0,21600],[21600,0],[5,-6]],\"polyEdited\":\"0\"}");

  EXPECT_EQ(one("<wp:anchor><wp:extent cx=\"1\" cy=\"1\"/></wp:anchor>").extra, "");
  // What the Wrap has no field for is kept as strings under sorted keys. The effect list runs l,
  // t, r, b, and the absent b is held as null so that the others keep their places. behindDoc is
  // missing from the JSON because mode already carries it.
  const Wrap kept =
      one("<wp:anchor simplePos=\"0\" relativeHeight=\"251659264\" behindDoc=\"0\" locked=\"0\" "
          "layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
          "<wp:effectExtent l=\"19050\" t=\"0\" r=\"0\"/></wp:anchor>");
  EXPECT_EQ(
      kept.extra,
      "{\"allowOverlap\":\"1\",\"effect\":[\"19050\",\"0\",\"0\",null],\"layoutInCell\":\"1\","
      "\"locked\":\"0\",\"relativeHeight\":\"251659264\",\"simplePos\":\"0\","
      "\"simplePosXY\":[\"0\",\"0\"]}");

  const Wrap empty = one("<wp:anchor/>");
  EXPECT_EQ(empty.mode, "front");
  EXPECT_EQ(empty.extra, "");
  // A second anchor restarts the reader.
  EXPECT_EQ(anchors("<x><wp:anchor><wp:wrapSquare/><wp:anchor/></wp:anchor></x>").size(), 1u);
}

TEST(AnchorReader, ASnapshotIsTheRecordAsItWouldEnd) {
  const std::string text =
      "<wp:anchor relativeHeight=\"3\"><wp:wrapThrough><wp:wrapPolygon><wp:start x=\"1\" y=\"2\"/>"
      "</wp:wrapPolygon></wp:wrapThrough><a:graphic/></wp:anchor>";
  // The a:graphic comes after the attributes and the polygon, so by then the snapshot must already
  // hold the height and the point that the finished record has.
  std::vector<Wrap> snapshots;
  const auto ends = anchors(text, &snapshots);
  ASSERT_EQ(ends.size(), 1u);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0], ends[0]);
  AnchorReader idle;
  EXPECT_FALSE(idle.snapshot());
}

// A Wrap with only its mode set, so the other values in the written XML are the writer's own
// defaults.
Wrap mode(std::string m) {
  Wrap w;
  w.mode = std::move(m);
  return w;
}

TEST(AnchorWriter, WritesDefaultsForWhatIsMissing) {
  // The whole string is compared because child order matters: the schema defines wp:anchor as a
  // sequence. The size arguments are pixels, so 96 by 48 becomes 914400 by 457200 EMU.
  EXPECT_EQ(
      anchor_xml(mode("front"), "<wp:docPr id=\"1\"/>", "<a:graphic/>", 96, 48),
      "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
      "relativeHeight=\"251658240\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
      "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\">"
      "<wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\">"
      "<wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx=\"914400\" cy=\"457200\"/>"
      "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"1\"/>"
      "<wp:cNvGraphicFramePr/><a:graphic/></wp:anchor>");
  const std::string behind = anchor_xml(mode("behind"), "", "", 1, 1);
  EXPECT_NE(behind.find("behindDoc=\"1\""), std::string::npos);
  EXPECT_NE(behind.find("<wp:wrapNone/>"), std::string::npos);
  Wrap square = mode("square");
  square.side = "both";
  EXPECT_NE(anchor_xml(square, "", "", 1, 1).find("<wp:wrapSquare wrapText=\"bothSides\"/>"),
            std::string::npos);
  // The fallback outline is the full rectangle, 0 to 21600 on both axes, with the first corner
  // repeated to close it.
  const std::string square_default =
      "<wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
      "<wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"0\" "
      "y=\"0\"/></wp:wrapPolygon>";
  EXPECT_NE(anchor_xml(mode("tight"), "", "", 1, 1)
                .find("<wp:wrapTight wrapText=\"bothSides\">" + square_default + "</wp:wrapTight>"),
            std::string::npos);
  // Two points enclose no area, so the stored outline gives way to the rectangle; three points, as
  // below, are written as they are.
  Wrap two = mode("through");
  two.extra = "{\"poly\":[[1,1],[2,2]]}";
  EXPECT_NE(anchor_xml(two, "", "", 1, 1).find(square_default), std::string::npos);
  Wrap three = mode("through");
  three.extra = "{\"poly\":[[1,1],[2,2],[3,3]],\"polyEdited\":\"1\"}";
  EXPECT_NE(anchor_xml(three, "", "", 1, 1)
                .find("<wp:wrapPolygon edited=\"1\"><wp:start x=\"1\" y=\"1\"/><wp:lineTo x=\"2\" "
                      "y=\"2\"/><wp:lineTo x=\"3\" y=\"3\"/></wp:wrapPolygon>"),
            std::string::npos);
  Wrap not_json = mode("front");
  not_json.extra = "{not json";
  EXPECT_EQ(anchor_xml(not_json, "", "", 1, 1), anchor_xml(mode("front"), "", "", 1, 1));
  // Deep nesting must end as unreadable text as well, with the same output as no extra at all; a
  // parser that recursed once per bracket could run out of stack here.
  Wrap deep = mode("front");
  deep.extra = std::string(100000, '[');
  EXPECT_EQ(anchor_xml(deep, "", "", 1, 1), anchor_xml(mode("front"), "", "", 1, 1));
}

TEST(AnchorWriter, AllowsOnlyWordsValues) {
  // An alignment wins over an offset: the 12 is not written.
  EXPECT_EQ(position_xml("positionH", Pos{"page", "center", 12}, "column"),
            "<wp:positionH relativeFrom=\"page\"><wp:align>center</wp:align></wp:positionH>");
  // 1.5 pixels are 14287.5 EMU, rounded to 14288. The empty reference falls back to the third
  // argument.
  EXPECT_EQ(position_xml("positionV", Pos{"", "", 1.5}, "paragraph"),
            "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>14288</wp:posOffset>"
            "</wp:positionV>");
  EXPECT_EQ(position_xml("positionV", Pos{"column", "left", 1}, "paragraph"),
            "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>9525</wp:posOffset>"
            "</wp:positionV>")
      << "a horizontal word down, and a horizontal alignment";
  // Each value is judged alone, so a bad one falls back without taking its neighbours along:
  // simplePosXY keeps "-5" but turns "1.5" into 0. The JSON number 0 for allowOverlap is not a
  // string, so the default "1" stays.
  Wrap hostile = mode("front");
  hostile.h = Pos{"page\" onload=\"x", "<b>", 0};
  hostile.extra =
      "{\"relativeHeight\":\"1\\\" foo=\\\"\",\"locked\":\"yes\",\"simplePos\":\"1\","
      "\"simplePosXY\":[\"-5\",\"1.5\"],\"effect\":[\"1\",2,\"-\",\"&amp;\"],\"allowOverlap\":0}";
  const std::string xml = anchor_xml(hostile, "", "", 1.5, std::nan(""));
  EXPECT_NE(xml.find("relativeHeight=\"251658240\""), std::string::npos);
  EXPECT_NE(xml.find("locked=\"0\""), std::string::npos);
  EXPECT_NE(xml.find("simplePos=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("allowOverlap=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("<wp:simplePos x=\"-5\" y=\"0\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:effectExtent l=\"1\" t=\"0\" r=\"0\" b=\"0\"/>"), std::string::npos);
  EXPECT_NE(xml.find("relativeFrom=\"column\""), std::string::npos);
  EXPECT_NE(xml.find("<wp:extent cx=\"14288\" cy=\"0\"/>"), std::string::npos);
  EXPECT_EQ(xml.find("foo"), std::string::npos);
  EXPECT_EQ(emu(1.5), 14288);
  // Halves round away from zero on both sides.
  EXPECT_EQ(emu(-1.5), -14288);
  // A finite value beyond the range stops at the largest 64-bit integer, while infinity, like the
  // NaN height above, becomes 0.
  EXPECT_EQ(emu(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(emu(std::numeric_limits<double>::infinity()), 0);
}

// Every anchor of the two corpus documents with floating pictures reads to a
// Wrap that the writer writes and the reader reads back the same.
TEST(Anchors, CorpusAnchorsComeBackTheSame) {
  if (!corpus::present()) GTEST_SKIP() << "no ../shared/corpus here";
  for (const char* file : {"oxsdk__pic-3.docx", "poi__WithGIF.docx"}) {
    std::string text = corpus::part(corpus::kDocx / file, "word/document.xml");
    // The reader is fed names as written, so a part that declares other prefixes has to be
    // rewritten before its anchors can be found.
    if (auto rewritten = orvel_docx::docx_ns::usual_prefixes(text)) text = std::move(*rewritten);
    const auto wraps = anchors(text);
    // Without this check a document that yielded no anchors would pass, as the loop below would
    // have nothing to compare.
    EXPECT_FALSE(wraps.empty()) << file;
    for (const Wrap& wrap : wraps) {
      // The fixed size, docPr and graphic are only filler for the writer and do not come from the
      // Wrap being compared.
      const std::string xml =
          anchor_xml(wrap, "<wp:docPr id=\"1\" name=\"Picture 1\"/>", "<a:graphic/>", 100, 50);
      const auto back = anchors(xml);
      // This has to stop the test on failure, since back[0] is read next.
      ASSERT_EQ(back.size(), 1u) << file;
      EXPECT_EQ(orvel_docx::docx_model::write(back[0]), orvel_docx::docx_model::write(wrap))
          << file;
    }
  }
}

}  // namespace
