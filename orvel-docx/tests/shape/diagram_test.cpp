// SmartArt laid out from its data when the file keeps no drawing of it:
// the boxes of Word's default layout in their rows, their text, colours
// and size, and the bounds on data that loops or runs long.
#include "docx_shape/diagram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "docx_shape/tree.h"

namespace {

using namespace orvel_docx::docx_shape;

const std::string kDgm = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";

// The text goes into the XML as it stands, so a caller must escape it, as "Build &amp; ship" does.
// An empty type leaves the attribute out, which makes an ordinary point.
std::string node(const std::string& id, const std::string& text, const std::string& type = "") {
  std::string out = "<dgm:pt modelId=\"" + id + "\"" +
                    (type.empty() ? "" : " type=\"" + type + "\"") +
                    "><dgm:prSet/><dgm:spPr/><dgm:t><a:bodyPr/><a:p>";
  // Without text the paragraph stays but holds no run, the form of a point nobody has typed into.
  if (!text.empty()) out += "<a:r><a:rPr lang=\"en-US\"/><a:t>" + text + "</a:t></a:r>";
  return out + "</a:p></dgm:t></dgm:pt>";
}

// The order becomes srcOrd, the place of dest among the children of src. Without a type the
// connection is a plain parent-to-child link; a type such as presOf makes it something else.
std::string cxn(const std::string& src, const std::string& dest, int order,
                const std::string& type = "") {
  return "<dgm:cxn modelId=\"c" + src + dest + "\" srcId=\"" + src + "\" destId=\"" + dest +
         "\" srcOrd=\"" + std::to_string(order) + "\" destOrd=\"0\"" +
         (type.empty() ? "" : " type=\"" + type + "\"") + "/>";
}

// Both namespaces are declared on the root, so the points and connections can use the dgm and a
// prefixes without declaring them.
std::string data(const std::string& points, const std::string& cxns) {
  return "<dgm:dataModel xmlns:dgm=\"" + kDgm + "\" xmlns:a=\"" + kA + "\"><dgm:ptLst>" + points +
         "</dgm:ptLst><dgm:cxnLst>" + cxns + "</dgm:cxnLst><dgm:bg/><dgm:whole/></dgm:dataModel>";
}

// One box as read back from the written drawing, with positions and sizes in EMU.
struct Drawn {
  double x, y, w, h;
  std::string text;        // every a:t of the box, joined
  std::string fill, line;  // the style references' colours as written
  std::string size;        // the first run's sz
};

// Reads the result by parsing it again, so the tests also notice output that is not well formed:
// that, or a missing shape tree, gives an empty list and fails their counts.
std::vector<Drawn> boxes_of(const std::string& part) {
  std::vector<Drawn> out;
  const auto root = parse(part);
  if (!root) return out;
  const Node* tree = root->child("dsp:spTree");
  if (!tree) return out;
  // Whatever element stands in the tree is counted as a box and must carry an a:xfrm with its
  // offset and extent, which are read without a check.
  for (const Node* sp : tree->els()) {
    Drawn d{};
    const Node* xfrm = sp->find("a:xfrm");
    // A missing number becomes -1, a value that none of the expected positions or sizes comes
    // near.
    d.x = xfrm->child("a:off")->num("x").value_or(-1);
    d.y = xfrm->child("a:off")->num("y").value_or(-1);
    d.w = xfrm->child("a:ext")->num("cx").value_or(-1);
    d.h = xfrm->child("a:ext")->num("cy").value_or(-1);
    // Writes the reference's first child back as XML, so a scheme colour is compared by its name
    // and not by the colour a theme would give it.
    const auto colour = [&](const char* ref) {
      const Node* r = sp->find(ref);
      std::string s;
      if (r && !r->els().empty()) r->els()[0]->write(s);
      return s;
    };
    d.fill = colour("a:fillRef");
    d.line = colour("a:lnRef");
    // The visit joins the texts with a bar between them, so a box "Plan" with one bullet reads
    // "Plan|• Draft". Only the first size found is kept, that of the box's own text.
    sp->visit([&](const Node& el) {
      if (el.name == "a:t") d.text += (d.text.empty() ? "" : "|") + own_text(el);
      if (el.name == "a:rPr" && d.size.empty()) d.size = el.get("sz").value_or("");
    });
    out.push_back(d);
  }
  return out;
}

// The frame of the corpus's case: 6.5 by 2.8 inches.
constexpr double kCx = 5943600;
// In EMU, 914400 to the inch: 6.5 × 914400 = 5943600 and 2.8 × 914400 = 2560320.
constexpr double kCy = 2560320;

TEST(DiagramBlocks, AnEmptyDiagramIsWordsFiveSampleBoxesInRowsOfThreeAndTwo) {
  const auto part =
      diagram_blocks(data(node("0", "", "doc"), ""), std::nullopt, std::nullopt, kCx, kCy);
  // The document point has no children at all, which is what brings up the five sample boxes.
  ASSERT_TRUE(part);
  const auto boxes = boxes_of(*part);
  ASSERT_EQ(boxes.size(), 5u);
  // The frame's width holds three boxes and two gaps of a tenth of a box;
  // the two rows stand centred in its height, the short row in its width.
  const double w = kCx / 3.2;
  // With w = 1857375 the height is 1114425. Two rows and the gap between them take 0.6 + 0.6 + 0.1
  // = 1.3 w, which leaves 72866.25 above and below.
  const double h = 0.6 * w;
  const double top = (kCy - 1.3 * w) / 2;
  // A step to the right is a box and a gap, 1.1 w; a step down is 0.6 w + 0.1 w = 0.7 w. The short
  // row is 2.1 w wide, so it starts at 1021556.25.
  const double expect[5][2] = {{0, top},
                               {1.1 * w, top},
                               {2.2 * w, top},
                               {(kCx - 2.1 * w) / 2, top + 0.7 * w},
                               {(kCx - 2.1 * w) / 2 + 1.1 * w, top + 0.7 * w}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // One EMU of tolerance leaves room for coordinates rounded to whole units.
    EXPECT_NEAR(boxes[i].x, expect[i][0], 1);
    EXPECT_NEAR(boxes[i].y, expect[i][1], 1);
    EXPECT_NEAR(boxes[i].w, w, 1);
    EXPECT_NEAR(boxes[i].h, h, 1);
    EXPECT_EQ(boxes[i].text, "");
  }
}

TEST(DiagramBlocks, EachPointUnderTheDocumentIsABoxWithThePointsBelowAsBullets) {
  // Points 4 and 5 must not become boxes although the document point links to them: 4 is a
  // transition, and 5 is a presentation point reached by a presOf connection.
  const std::string points = node("0", "", "doc") + node("1", "Plan") +
                             node("2", "Build &amp; ship") + node("3", "Draft") +
                             node("4", "", "parTrans") + node("5", "Note", "pres");
  // Out of order in the list: the connections' order decides.
  const std::string cxns = cxn("0", "2", 1) + cxn("0", "1", 0) + cxn("1", "3", 0) +
                           cxn("0", "4", 2) + cxn("0", "5", 3, "presOf");
  const auto part = diagram_blocks(data(points, cxns), std::nullopt, std::nullopt, kCx, kCy);
  ASSERT_TRUE(part);
  const auto boxes = boxes_of(*part);
  ASSERT_EQ(boxes.size(), 2u);
  // Draft hangs under Plan and not under the document, so it is a bullet inside Plan's box.
  EXPECT_EQ(boxes[0].text, "Plan|\u2022 Draft");
  EXPECT_EQ(boxes[1].text, "Build & ship");
  // One row, side by side; every box's text at the one size that fits all.
  EXPECT_EQ(boxes[0].y, boxes[1].y);
  EXPECT_NEAR(boxes[1].x - boxes[0].x, 1.1 * boxes[0].w, 1);
  EXPECT_FALSE(boxes[0].size.empty());
  EXPECT_EQ(boxes[0].size, boxes[1].size);
  // The bullet is set from the left, the box's own text centred.
  const auto root = parse(*part);
  std::vector<std::string> aligns;
  // Paragraph properties come in document order: Plan, its bullet, then the second box.
  root->visit([&](const Node& el) {
    if (el.name == "a:pPr") aligns.push_back(el.get("algn").value_or(""));
  });
  EXPECT_EQ(aligns, (std::vector<std::string>{"ctr", "l", "ctr"}));
}

TEST(DiagramBlocks, LongerTextIsSetSmallerToFitItsBox) {
  // Sizes are written in hundredths of a point, hence the division. A missing part, box or size
  // throws here and so fails the test.
  const auto size_of = [](const std::string& text) {
    const auto part = diagram_blocks(data(node("0", "", "doc") + node("1", text), cxn("0", "1", 0)),
                                     std::nullopt, std::nullopt, kCx, kCy);
    const auto boxes = boxes_of(part.value());
    return std::stod(boxes.at(0).size) / 100;
  };
  const double short_pt = size_of("Go");
  const double long_pt =
      size_of("a great many words that cannot all stand on one line of a box at a large size");
  // The sizes are held between 5 and 65 points: short text does not grow past the upper bound, and
  // long text does not shrink below the lower one.
  EXPECT_LE(short_pt, 65);
  EXPECT_LT(long_pt, short_pt);
  EXPECT_GE(long_pt, 5);
}

TEST(DiagramBlocks, ColoursComeFromTheColoursAndStylePartsOrAreBlack) {
  const std::string one = data(node("0", "", "doc") + node("1", "A"), cxn("0", "1", 0));
  // The text colour list is left empty on purpose, so the font colour has to come from the style
  // part's fontRef.
  const std::string colours =
      "<dgm:colorsDef xmlns:dgm=\"" + kDgm + "\" xmlns:a=\"" + kA +
      "\"><dgm:styleLbl name=\"node0\"><dgm:fillClrLst><a:schemeClr val=\"accent2\"/>"
      "</dgm:fillClrLst><dgm:linClrLst><a:srgbClr val=\"112233\"/></dgm:linClrLst>"
      "<dgm:txFillClrLst/></dgm:styleLbl></dgm:colorsDef>";
  const std::string style =
      "<dgm:styleDef xmlns:dgm=\"" + kDgm + "\" xmlns:a=\"" + kA +
      "\"><dgm:styleLbl name=\"node0\"><dgm:style><a:lnRef idx=\"1\"/><a:fillRef idx=\"1\"/>"
      "<a:fontRef idx=\"minor\"><a:schemeClr val=\"lt1\"/></a:fontRef></dgm:style>"
      "</dgm:styleLbl></dgm:styleDef>";
  // These parts exist but hold no style label. That is a different case from a part that is
  // absent.
  const std::string empty_colours = "<dgm:colorsDef xmlns:dgm=\"" + kDgm + "\"/>";
  const std::string empty_style = "<dgm:styleDef xmlns:dgm=\"" + kDgm + "\"/>";
  struct Case {
    const char* what;
    // Optional, because nullopt (no part) and a part without labels lead to different colours.
    std::optional<std::string> colours, style;
    std::string fill, line, font;
  };
  // With both parts, fill and line come from the colours part and the font from the style part.
  // Parts without labels give black, and absent parts give the accent1 fill with lt1 for line and
  // font.
  const Case cases[] = {
      {"both parts", colours, style, "<a:schemeClr val=\"accent2\"/>",
       "<a:srgbClr val=\"112233\"/>", "<a:schemeClr val=\"lt1\"/>"},
      {"both parts empty", empty_colours, empty_style, "<a:srgbClr val=\"000000\"/>",
       "<a:srgbClr val=\"000000\"/>", "<a:srgbClr val=\"000000\"/>"},
      {"neither part", std::nullopt, std::nullopt, "<a:schemeClr val=\"accent1\"/>",
       "<a:schemeClr val=\"lt1\"/>", "<a:schemeClr val=\"lt1\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto part = diagram_blocks(one, c.colours, c.style, kCx, kCy);
    ASSERT_TRUE(part);
    const auto boxes = boxes_of(*part);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].fill, c.fill);
    EXPECT_EQ(boxes[0].line, c.line);
    const auto root = parse(*part);
    std::string font;
    // Takes the first fontRef of the drawing, which is the box's own since there is just one box.
    root->find("a:fontRef")->els()[0]->write(font);
    EXPECT_EQ(font, c.font);
  }
  // The style part's line reference is the one drawn.
  const auto part = diagram_blocks(one, colours, style, kCx, kCy);
  EXPECT_EQ(parse(*part)->find("a:lnRef")->get("idx"), "1");
}

TEST(DiagramBlocks, LoopsAndLongDataStayBounded) {
  // Points that are each other's children, and one its own: each is drawn
  // once, under the first box that reaches it.
  const std::string looped = node("0", "", "doc") + node("1", "A") + node("2", "B");
  const auto part =
      diagram_blocks(data(looped, cxn("0", "1", 0) + cxn("1", "2", 0) + cxn("2", "1", 0) +
                                      cxn("2", "2", 0) + cxn("0", "2", 1)),
                     std::nullopt, std::nullopt, kCx, kCy);
  ASSERT_TRUE(part);
  const auto boxes = boxes_of(*part);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "A|\u2022 B");

  // A chain deeper than the bullets go: cut, not followed.
  std::string chain = node("0", "", "doc");
  std::string links;
  // Each point is the only child of the one before it, so the chain is 40 levels deep under a
  // single box.
  for (int i = 1; i <= 40; ++i) {
    chain += node(std::to_string(i), "n" + std::to_string(i));
    links += cxn(std::to_string(i - 1), std::to_string(i), 0);
  }
  const auto deep = diagram_blocks(data(chain, links), std::nullopt, std::nullopt, kCx, kCy);
  ASSERT_TRUE(deep);
  // A bullet adds a bar, three bytes for the sign, a space and its name. Nine points thus take 2 +
  // 8 × 7 = 58 bytes and twelve take 82, so staying below 80 means at most eleven of the 40 were
  // followed.
  EXPECT_LT(boxes_of(*deep).at(0).text.size(), 80u);

  // More boxes than are drawn: the first 256.
  std::string many = node("0", "", "doc");
  std::string many_links;
  // All 300 hang directly under the document, so the limit met here is that on boxes and not that
  // on depth.
  for (int i = 1; i <= 300; ++i) {
    many += node(std::to_string(i), "x");
    many_links += cxn("0", std::to_string(i), i);
  }
  const auto crowded = diagram_blocks(data(many, many_links), std::nullopt, std::nullopt, kCx, kCy);
  ASSERT_TRUE(crowded);
  EXPECT_EQ(boxes_of(*crowded).size(), 256u);
}

TEST(DiagramBlocks, NothingWithoutADocumentPointOrAFrame) {
  // This data is drawable, so the two last calls can fail only because of their frame, one with no
  // width and one with a negative height.
  const std::string one = data(node("0", "", "doc") + node("1", "A"), cxn("0", "1", 0));
  // There is a point here, but none of type doc to start from.
  EXPECT_FALSE(diagram_blocks(data(node("1", "A"), ""), std::nullopt, std::nullopt, kCx, kCy));
  EXPECT_FALSE(diagram_blocks("<dgm:layoutDef xmlns:dgm=\"" + kDgm + "\"/>", std::nullopt,
                              std::nullopt, kCx, kCy));
  EXPECT_FALSE(diagram_blocks("<not xml", std::nullopt, std::nullopt, kCx, kCy));
  EXPECT_FALSE(diagram_blocks(one, std::nullopt, std::nullopt, 0, kCy));
  EXPECT_FALSE(diagram_blocks(one, std::nullopt, std::nullopt, kCx, -5));
}

}  // namespace
