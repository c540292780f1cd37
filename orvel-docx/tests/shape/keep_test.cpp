// Keeping a drawing: what is kept and refused, the namespaces made
// self-contained, relationships and pictures under their limits, sizes and
// anchors; renumbering for a new package; and the check of a kept shape that
// came back from outside.
#include "docx_shape/keep.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docx_shape/tree.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;
namespace model = orvel_docx::docx_model;

// Serves two uses below: it is bound to the prefix r in each part, and relationship types are
// built from it by adding a suffix such as "/chart" or "/oleObject".
const std::string kR(kRelationshipsNs);
const std::string kImage(kImageType);

// One part's setting for keep_with calls, with pictures by part name.
struct Part {
  std::map<std::string, std::string, std::less<>> namespaces{
      {"w", "w-ns"},     {"wp", "wp-ns"}, {"a", "a-ns"},     {"wps", "wps-ns"}, {"wpg", "wpg-ns"},
      {"pic", "pic-ns"}, {"r", kR},       {"v", "v-ns"},     {"o", "o-ns"},     {"mc", "mc-ns"},
      {"wpc", "wpc-ns"}, {"c", "c-ns"},   {"w14", "w14-ns"}, {"w10", "w10-ns"}};
  // rId1 and rId2 share one target, so a test can tell relationships from the pictures behind
  // them. A target is relative to the word folder: "media/image1.png" is the part
  // "word/media/image1.png" in files. The last field of an entry marks a target outside the
  // package.
  std::unordered_map<std::string, Rel> rels{
      {"rId1", {kImage, "media/image1.png", false}},
      {"rId2", {kImage, "media/image1.png", false}},
      {"rId3", {kImage, "media/photo one.png", false}},
      {"rId4", {kImage, "media/pic.bmp", false}},
      {"rId5", {std::string(kHyperlinkType), "https://example.org/", true}},
      {"rId6", {kR + "/oleObject", "https://example.org/x.bin", true}},
      {"rId7", {kImage, "media/big.png", false}},
      {"rId8", {kImage, "../..hidden.png", false}},
      {"rId9", {kR + "/chart", "charts/chart1.xml", false}},
  };
  // The picture is 13 bytes: the 8 of the PNG signature and the 5 of "image". The budget tests
  // count on that number.
  std::map<std::string, std::string, std::less<>> files{
      {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\nimage", 13)},
  };
  // One TiB, far more than a test spends. Keeping a drawing takes its pictures' bytes off this
  // very member, so a test reads the budget back after a call, and two calls on the same Part draw
  // on one sum.
  std::uint64_t budget = 1ull << 40;
  Theme theme = Theme::standard();
  // The lambda holds this Part's address, so a copy of a Part would go on reading the files of the
  // one it was copied from. Each test makes its own Part and uses it in place.
  PartLoader loader = [this](std::string_view name) -> std::optional<std::string> {
    // Made when asked for, exactly as large as the limit, so that not each Part has to hold so
    // many bytes.
    if (name == "word/media/big.png") return std::string(kMaxDrawingMedia, 'p');
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };

  // With furniture true the drawing is judged as one from a header or footer, otherwise as one
  // from the body. Several drawings below are kept in one of the two places and refused in the
  // other.
  std::optional<KeptDrawing> keep(const std::string& xml, bool furniture = false) {
    return keep_with({xml, "shape1", namespaces, rels, theme, budget, loader, furniture});
  }
};

// Wraps the graphic in an inline drawing, which has no anchor and so no wrap. The extent goes in
// ahead of the graphic; left empty, the drawing gives no size. The result begins with the 11
// characters of "<w:drawing>", which one test cuts off to put its own start tag there.
std::string drawing(const std::string& graphic, const std::string& extent = "") {
  return "<w:drawing><wp:inline>" + extent + "<a:graphic><a:graphicData uri='g'>" + graphic +
         "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// No text box and no picture, so it is kept in the body and in a header alike. Tests add things to
// it to see what turns a kept drawing into a refused one.
const std::string kShape = "<wps:wsp><wps:spPr><a:prstGeom prst='rect'/></wps:spPr></wps:wsp>";
// Written text belongs to the model: alone, this box is refused in both places. Inside a group it
// is kept in the body, where the group is one drawing.
const std::string kPlainBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:txbxContent>"
    "</wps:txbx></wps:wsp>";
// A paragraph with nothing but its alignment, and one with nothing at all: formatting does not
// count as text.
const std::string kEmptyBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:pPr><w:jc w:val='center'/></w:pPr></w:p><w:p/>"
    "</w:txbxContent></wps:txbx></wps:wsp>";
// A page number field instead of written words. A header keeps such a box and reports it in
// page_box, with the anchor 'b' read as its vertical alignment; the body refuses it.
const std::string kPageBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:fldSimple w:instr='PAGE'/></w:p>"
    "</w:txbxContent></wps:txbx><wps:bodyPr anchor='b'/></wps:wsp>";

// Each row gives one drawing and whether it is kept, first from the body and then from a header or
// footer. Neighbouring rows differ in one detail, such as o:hr being 't' or 'f', or a paragraph
// holding an empty run or a tab, so a row that fails points to the rule that moved.
TEST(KeepingDrawings, KeepsShapesGroupsCanvasesAndVmlButNotWhatTheModelHas) {
  struct Case {
    std::string xml;
    bool body;
    bool header;
  } cases[] = {
      {drawing(kShape), true, true},
      {drawing("<pic:pic/>"), false, false},
      {drawing("<wpc:wpc/>"), true, true},
      {drawing("<wpg:wgp>" + kShape + "</wpg:wgp>"), true, true},
      {"<w:drawing><wp:inline><a:graphic><a:graphicData uri='http://x/drawingml/2006/chart'>" +
           kShape + "</a:graphicData></a:graphic></wp:inline></w:drawing>",
       false, false},
      {drawing(kShape + "<c:chart/>"), false, false},
      {drawing(kShape + "<wpg:graphicFrame/>"), false, false},
      {drawing(kShape + "<a:videoFile/>"), false, false},
      {drawing(kShape + "<w14:contentPart/>"), false, false},
      {drawing(kPlainBox), false, false},
      {drawing("<wpg:wgp>" + kPlainBox + "</wpg:wgp>"), true, false},
      {drawing(kPageBox), false, true},
      {"<w:pict><v:shape><v:imagedata r:id=''/></v:shape></w:pict>", false, false},
      // A picture is the model's own, unless a header or footer places it on
      // the page (a picture watermark): then it is a drawing.
      {"<w:pict><v:shape style='width:10pt;height:10pt'><v:imagedata r:id='rId1'/></v:shape>"
       "</w:pict>",
       false, false},
      {"<w:pict><v:shape style='position:absolute;width:300pt;height:150pt;z-index:-2'>"
       "<v:imagedata r:id='rId1' gain='19661f' blacklevel='22938f'/></v:shape></w:pict>",
       false, true},
      {drawing("<pic:pic><pic:blipFill><a:blip r:embed='rId1'/></pic:blipFill></pic:pic>"), false,
       false},
      {"<w:drawing><wp:anchor behindDoc='1'><wp:extent cx='9525' cy='9525'/><wp:wrapNone/>"
       "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed='rId1'/>"
       "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing>",
       false, true},
      // So is a picture Word turns in space through an isometric camera; a
      // front view is the model's.
      {drawing("<pic:pic><pic:blipFill><a:blip r:embed='rId1'/></pic:blipFill><pic:spPr>"
               "<a:scene3d><a:camera prst='isometricRightUp'/></a:scene3d></pic:spPr></pic:pic>"),
       true, true},
      {drawing("<pic:pic><pic:spPr><a:scene3d><a:camera prst='orthographicFront'/></a:scene3d>"
               "</pic:spPr></pic:pic>"),
       false, false},
      {"<w:pict><v:shape/></w:pict>", true, true},
      {"<w:pict><v:rect><v:imagedata r:id='rId1'/></v:rect></w:pict>", true, true},
      {"<w:pict><v:rect o:hr='t'/></w:pict>", false, false},
      {"<w:pict><v:rect o:hr='f'/></w:pict>", true, true},
      {"<w:pict><v:rect><v:textbox/></v:rect></w:pict>", true, true},
      // A VML text box of plain text is kept in a header or footer, its text
      // printed by its preview; one holding a table of text or a picture is
      // not.
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:p><w:r><w:t>Hi</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:rect></w:pict>",
       false, true},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:p><w:r><w:drawing/></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:rect></w:pict>",
       false, false},
      // A text box holding only empty paragraphs is the shape's outline: a
      // cover page's tinted background is one.
      {drawing(kEmptyBox), true, true},
      // So is one whose runs hold only their formatting (a header's group
      // of WordArt shapes with nothing written in them).
      {drawing("<wpg:wgp><wps:wsp><wps:txbx><w:txbxContent><w:p><w:r></w:r><w:r><w:rPr><w:b/>"
               "</w:rPr></w:r></w:p></w:txbxContent></wps:txbx></wps:wsp></wpg:wgp>"),
       true, true},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:tab/></w:r></w:p></w:txbxContent>"
               "</wps:txbx></wps:wsp>"),
       false, false},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>"
       "</v:rect></w:pict>",
       true, true},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p><w:pPr><w:rPr><w:ins w:id='1'/>"
               "</w:rPr></w:pPr></w:p></w:txbxContent></wps:txbx></wps:wsp>"),
       false, false},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p/><w:tbl/></w:txbxContent></wps:txbx>"
               "</wps:wsp>"),
       false, false},
      // A VML text box whose table holds only empty paragraphs is shaded
      // bands its preview draws; one whose table holds text is text.
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:tbl><w:tr><w:tc><w:tcPr><w:shd "
       "w:fill='D34817'/></w:tcPr><w:p><w:pPr><w:rPr><w:sz w:val='16'/></w:rPr></w:pPr></w:p>"
       "</w:tc></w:tr></w:tbl><w:p/></w:txbxContent></v:textbox></v:rect></w:pict>",
       true, true},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t>"
       "</w:r></w:p></w:tc></w:tr></w:tbl></w:txbxContent></v:textbox></v:rect></w:pict>",
       false, false},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:tbl/></w:txbxContent></v:textbox>"
       "</v:rect></w:pict>",
       false, false},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p><w:bookmarkStart w:id='0'/></w:p>"
               "</w:txbxContent></wps:txbx></wps:wsp>"),
       false, false},
      {"<w:pict><w:object><v:rect/></w:object></w:pict>", false, false},
      {"<w:pict><o:lock/></w:pict>", false, false},
      {"<wps:wsp/>", false, false},
      {"<w:drawing><wps:wsp>", false, false},
  };
  // A new Part for each row, so that what one row spends or changes cannot reach the next. The two
  // calls within a row share the budget, which has ample room for the 13 byte picture twice.
  for (const Case& c : cases) {
    Part part;
    EXPECT_EQ(part.keep(c.xml).has_value(), c.body) << "body: " << c.xml;
    EXPECT_EQ(part.keep(c.xml, true).has_value(), c.header) << "header: " << c.xml;
  }
  // Being kept is half of it: the caller also needs to know that the box holds a page number and
  // where its text sits. A plain shape leaves page_box empty, so its presence tells the two apart.
  Part part;
  const auto boxed = part.keep(drawing(kPageBox), true);
  ASSERT_TRUE(boxed && boxed->page_box);
  EXPECT_EQ(boxed->page_box->valign, "bottom");
  EXPECT_FALSE(part.keep(drawing(kShape), false)->page_box);
}

TEST(KeepingDrawings, DeclaresEveryUsedPrefixOnTheDrawingsOwnRoot) {
  Part part;
  // The ampersand shows that a namespace is escaped again when it is written into the new
  // attribute: "a&ns" has to come out as "a&amp;ns", or the kept XML would not parse.
  part.namespaces["a"] = "a&ns";
  // The root binds w itself, which must win over the part's "w-ns". It also uses wp14, which the
  // part does not know and which is declared on an inner element alone.
  const auto kept = part.keep(
      "<w:drawing xmlns:w='own' wp14:editId='1'><wp:inline><a:graphic><a:graphicData>"
      "<wps:wsp xmlns:wp14='inside'/></a:graphicData></a:graphic></wp:inline></w:drawing>");
  ASSERT_TRUE(kept);
  // The added declarations come first, in the order of their prefixes, then the root's own
  // attributes as they stood, now in double quotes. wp14 has been lifted to the root with the
  // value found inside, and w is not declared a second time, which XML forbids.
  EXPECT_TRUE(kept->shape.xml.starts_with(
      "<w:drawing xmlns:a=\"a&amp;ns\" xmlns:wp=\"wp-ns\" xmlns:wp14=\"inside\" "
      "xmlns:wps=\"wps-ns\" xmlns:w=\"own\" wp14:editId=\"1\">"))
      << kept->shape.xml;
  // What keep makes must pass check, or a drawing would be refused on its way back without having
  // been altered. Other tests end on the same pair of calls.
  EXPECT_TRUE(check(kept->shape));

  // A prefix only named in mc:Ignorable and declared nowhere.
  EXPECT_FALSE(part.keep("<w:drawing mc:Ignorable='w14 zz'>" + drawing(kShape).substr(11)));
  // x is declared neither in the drawing nor in the part, so the kept XML could not stand on its
  // own and the whole drawing is refused.
  EXPECT_FALSE(part.keep(drawing("<wps:wsp><x:y/></wps:wsp>")));
}

// The group and its shape make this a drawing that is kept whatever pictures stand beside it,
// since a picture alone would be the model's. The extent of 952500 by 476250 EMU is 100 by 50
// pixels at 9525 EMU to the pixel.
std::string with_blips(const std::string& ids) {
  return drawing("<wpg:wgp>" + kShape + ids + "</wpg:wgp>", "<wp:extent cx='952500' cy='476250'/>");
}

TEST(KeepingDrawings, CarriesTheRelationshipsAndPicturesItReferences) {
  Part part;
  // Two pictures behind one target, an empty r:link and a hyperlink. The empty attribute refers to
  // nothing and adds no relationship, so three are expected and not four.
  const auto kept = part.keep(with_blips(
      "<pic:pic><a:blip r:embed='rId1'/></pic:pic><pic:pic><a:blip r:embed='rId2' r:link=''/>"
      "</pic:pic><a:hlinkClick r:id='rId5'/>"));
  ASSERT_TRUE(kept);
  const auto& rels = kept->shape.rels;
  ASSERT_EQ(rels.size(), 3u);
  EXPECT_EQ(rels[0].id, "rId1");
  // The folder is dropped: "media/image1.png" becomes "image1.png", the name by which the
  // relationship finds its entry in media.
  EXPECT_EQ(rels[0].target, "image1.png");
  EXPECT_EQ(rels[0].type, kImage);
  EXPECT_EQ(rels[1].id, "rId2");
  // The second relationship keeps its own id, since the XML still refers to rId2, but names the
  // same picture.
  EXPECT_EQ(rels[1].target, "image1.png");
  EXPECT_TRUE(rels[2].external);
  EXPECT_EQ(rels[2].target, "https://example.org/");
  // Two relationships, one picture: media is held by name and not by reference, so shared bytes
  // are stored a single time.
  ASSERT_EQ(kept->shape.media.size(), 1u);
  EXPECT_EQ(kept->shape.media[0].name, "image1.png");
  EXPECT_EQ(kept->shape.media[0].content_type, "image/png");
  // The data is base64 of the part's own bytes, unchanged.
  EXPECT_EQ(*orvel_base::base64::decode(kept->shape.media[0].data),
            part.files["word/media/image1.png"]);
  // The shared picture is charged once, by its 13 raw bytes and not by the longer base64 text.
  EXPECT_EQ(part.budget, (1ull << 40) - 13);
  EXPECT_EQ(kept->width_px, 100);
  EXPECT_EQ(kept->height_px, 50);
  EXPECT_EQ(kept->shape.id, "shape1");
  EXPECT_TRUE(check(kept->shape));

  // rId404 is not listed at all. The others are listed, but with a name or picture type that is
  // not taken, an outside target that is no hyperlink, or a chart, which is another part and not a
  // picture. One such reference refuses the drawing as a whole.
  for (const char* refused : {"rId404", "rId3", "rId4", "rId6", "rId8", "rId9"}) {
    Part again;
    EXPECT_FALSE(again.keep(with_blips(std::string("<a:blip r:embed='") + refused + "'/>")))
        << refused;
    // A refusal costs nothing, so a document full of refused drawings still has its budget for
    // those that can be kept.
    EXPECT_EQ(again.budget, 1ull << 40);
  }
  // A picture the package does not hold.
  Part missing;
  // The relationship is still there, but the loader now has no bytes for it. The drawing is
  // refused instead of being kept with a picture that cannot be shown.
  missing.files.clear();
  EXPECT_FALSE(missing.keep(with_blips("<a:blip r:embed='rId1'/>")));
}

TEST(KeepingDrawings, HoldsPicturesTo32MiBAndTheDocumentsBudget) {
  // The picture is exactly kMaxDrawingMedia bytes, so the limit itself is still allowed.
  Part exact;
  EXPECT_TRUE(exact.keep(with_blips("<a:blip r:embed='rId7'/>")));
  EXPECT_EQ(exact.budget, (1ull << 40) - kMaxDrawingMedia);

  Part over;
  const std::uint64_t before = over.budget;
  // The big picture fills the limit alone and the 13 bytes of rId1 go past it: the limit holds for
  // the pictures of a drawing together, not for each. The budget must come back whole even though
  // the first picture fitted.
  EXPECT_FALSE(over.keep(with_blips("<a:blip r:embed='rId7'/><a:blip r:embed='rId1'/>")));
  EXPECT_EQ(over.budget, before);

  Part poor;
  // One byte short of the picture's 13. As the refusal leaves the budget alone, the same Part can
  // be given 13 next, and that is used up to exactly zero.
  poor.budget = 12;
  EXPECT_FALSE(poor.keep(with_blips("<a:blip r:embed='rId1'/>")));
  EXPECT_EQ(poor.budget, 12u);
  poor.budget = 13;
  EXPECT_TRUE(poor.keep(with_blips("<a:blip r:embed='rId1'/>")));
  EXPECT_EQ(poor.budget, 0u);
}

TEST(KeepingDrawings, MeasuresAndAnchorsTheDrawing) {
  Part part;
  // A drawing without an extent measures one pixel each way and not zero, so its picture still has
  // a size. Being inline, it has no wrap.
  const auto none = part.keep(drawing(kShape));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->width_px, 1);
  EXPECT_EQ(none->height_px, 1);
  EXPECT_FALSE(none->wrap);

  // A width of 1905000 EMU is 200 pixels. The height of -5 is raised to one pixel, and the rest of
  // the drawing is kept as usual.
  const auto floating = part.keep(
      "<w:drawing><wp:anchor distT='0' distB='0' distL='114300' distR='114300' "
      "simplePos='0' relativeHeight='5' behindDoc='0' locked='0' layoutInCell='1' "
      "allowOverlap='1'><wp:simplePos x='0' y='0'/><wp:positionH relativeFrom='column'>"
      "<wp:posOffset>952500</wp:posOffset></wp:positionH><wp:positionV relativeFrom='paragraph'>"
      "<wp:align>top</wp:align></wp:positionV><wp:extent cx='1905000' cy='-5'/><wp:wrapSquare "
      "wrapText='bothSides'/><a:graphic><a:graphicData>" +
      kShape + "</a:graphicData></a:graphic></wp:anchor></w:drawing>");
  ASSERT_TRUE(floating);
  EXPECT_EQ(floating->width_px, 200);
  EXPECT_EQ(floating->height_px, 1);
  ASSERT_TRUE(floating->wrap);

  // A floating shape's picture takes in its outline's outer half (a line of
  // 1.5 pt: a pixel), its place moved out by as much.
  const auto lined = part.keep(
      "<w:drawing><wp:anchor><wp:positionH relativeFrom='column'><wp:posOffset>952500"
      "</wp:posOffset></wp:positionH><wp:positionV relativeFrom='paragraph'><wp:posOffset>0"
      "</wp:posOffset></wp:positionV><wp:extent cx='1905000' cy='952500'/><wp:wrapNone/>"
      "<a:graphic><a:graphicData><wps:wsp><wps:spPr><a:prstGeom prst='rect'/><a:ln "
      "w='19050'/></wps:spPr></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>");
  // The line of 19050 EMU is 2 pixels wide, so one pixel lies outside the box on each side: 200 by
  // 100 becomes 202 by 102. The offsets of 952500 and 0 EMU, 100 and 0 pixels, become 99 and -1,
  // which leaves the shape itself where it was.
  ASSERT_TRUE(lined && lined->wrap);
  EXPECT_NEAR(lined->width_px, 202, 0.01);
  EXPECT_NEAR(lined->height_px, 102, 0.01);
  EXPECT_NEAR(lined->wrap->h.offset, 99, 0.01);
  EXPECT_NEAR(lined->wrap->v.offset, -1, 0.01);

  // VML gives points, and a point is 4/3 of a pixel: 72 by 36 points are 96 by 48 pixels.
  const auto vml = part.keep("<w:pict><v:rect style='width:72pt;height:36pt'/></w:pict>");
  ASSERT_TRUE(vml);
  EXPECT_EQ(vml->width_px, 96);
  EXPECT_EQ(vml->height_px, 48);
  // The preview is a data URL and not bare markup, which is why later tests unpack it with svg_of
  // before they search it.
  EXPECT_TRUE(vml->shape.svg.starts_with("data:image/svg+xml;base64,"));
}

TEST(KeepingDrawings, TellsWhereAFloatingTextBoxNotKeptStands) {
  // Left open after a:graphicData. Whoever uses it adds the content and the four closing tags; the
  // last of the refused strings leaves them out to be broken XML.
  const std::string anchor =
      "<wp:anchor behindDoc='0' relativeHeight='5'><wp:positionH relativeFrom='page'>"
      "<wp:posOffset>3419475</wp:posOffset></wp:positionH><wp:positionV relativeFrom='margin'>"
      "<wp:align>top</wp:align></wp:positionV><wp:extent cx='1905000' cy='952500'/><wp:wrapNone/>"
      "<a:graphic><a:graphicData>";
  const auto wrap = text_box_wrap("<w:drawing>" + anchor + kPlainBox +
                                  "</a:graphicData></a:graphic></wp:anchor></w:drawing>");
  ASSERT_TRUE(wrap);
  // wp:wrapNone lets the text run on as if nothing were there, and behindDoc='0' then puts the box
  // in front of it.
  EXPECT_EQ(wrap->mode, "front");
  EXPECT_EQ(wrap->h.from, "page");
  // 3419475 EMU at 9525 to the pixel are 359 pixels. The vertical place is given by an alignment,
  // so there the word is passed on instead of a distance.
  EXPECT_NEAR(wrap->h.offset, 359.0, 0.01);
  EXPECT_EQ(wrap->v.from, "margin");
  EXPECT_EQ(wrap->v.align, "top");

  // A VML text box stands where its style places it.
  const auto vml = text_box_wrap(
      "<w:pict><v:shapetype/><v:shape style='position:absolute;margin-left:51.6pt;"
      "margin-top:2.35pt;width:281pt;height:30pt;z-index:2'><v:textbox/></v:shape></w:pict>");
  // The v:shapetype ahead of the shape has no style and is passed over. No frame of reference is
  // named for the horizontal place, so it counts from the column, and 51.6 points make 68.8
  // pixels.
  ASSERT_TRUE(vml);
  EXPECT_EQ(vml->mode, "front");
  EXPECT_EQ(vml->h.from, "column");
  EXPECT_NEAR(vml->h.offset, 68.8, 0.01);

  // A group's one text box stands where the group does.
  const auto grouped =
      text_box_wrap("<w:drawing>" + anchor + "<wpg:wgp>" + kShape + kPlainBox +
                    "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing>");
  // The plain shape beside the box does not count, as it has no text. With a single text box in
  // the group, the group's anchor is the only place to report.
  ASSERT_TRUE(grouped);
  EXPECT_EQ(grouped->h.from, "page");

  // Inline drawings stand in the text; a group's several boxes do not stand alone;
  // VML in line and broken XML say nothing.
  for (const std::string& xml :
       {drawing(kPlainBox),
        "<w:drawing>" + anchor + "<wpg:wgp>" + kPlainBox + kPlainBox +
            "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing>",
        std::string("<w:pict><v:rect style='width:9pt'><v:textbox/></v:rect></w:pict>"),
        "<w:drawing>" + anchor}) {
    // The VML literal in the list is made a std::string by hand, because a braced list in a
    // range-for needs entries of one type.
    EXPECT_FALSE(text_box_wrap(xml)) << xml;
  }
}

// Gives back the SVG markup inside a data URL. A wrong prefix or bad base64 yields an empty
// string, so a search for expected markup fails in the test instead of throwing here.
std::string svg_of(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  if (!url.starts_with(prefix)) return std::string();
  const auto decoded = orvel_base::base64::decode(std::string_view(url).substr(prefix.size()));
  return decoded ? *decoded : std::string();
}

TEST(KeepingDrawings, GivesATextBoxNotKeptTheShapeWordDrawsUnderItsText) {
  const Theme theme = Theme::standard();
  // A diamond of 100 by 50 pixels with a line of one point. The single inset that is not zero, at
  // the top, shows which place in the list belongs to which side.
  const std::string box =
      "<wps:wsp><wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='952500' cy='476250'/></a:xfrm>"
      "<a:prstGeom prst='diamond'/><a:solidFill><a:srgbClr val='4472C4'/></a:solidFill>"
      "<a:ln w='12700'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln></wps:spPr>"
      "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Diamond</w:t></w:r></w:p></w:txbxContent>"
      "</wps:txbx><wps:bodyPr anchor='ctr' lIns='0' tIns='12700' rIns='0' bIns='0'/></wps:wsp>";
  const auto look = text_box_look(drawing(box, "<wp:extent cx='952500' cy='476250'/>"), theme);
  ASSERT_TRUE(look);
  const std::string svg = svg_of(look->svg);
  EXPECT_NE(svg.find("fill=\"#4472c4\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("stroke=\"#000000\""), std::string::npos) << svg;
  // The path is in EMU: it starts in the middle of the top edge, at half of 952500, and runs to
  // the middle of the right edge, at half of 476250.
  EXPECT_NE(svg.find("M476250 0L952500 238125"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("Diamond"), std::string::npos) << "the page sets the text itself";
  // Insets come out in twips, in the order top, right, bottom, left. At 635 EMU to the twip, 12700
  // EMU are 20.
  EXPECT_EQ(look->insets, (std::vector<std::int32_t>{20, 0, 0, 0}));
  EXPECT_EQ(look->valign, "middle");
  EXPECT_EQ(look->height_px, 50);
  // Its outline is drawn within the box, which cuts what lies outside it.
  EXPECT_NE(svg.find("width=\"100\" height=\"50\" viewBox=\"-6350 -6350 965200 488950\""),
            std::string::npos)
      << svg;

  // Without a bodyPr the insets are Word's defaults and the text sits at the
  // top; a group keeps its boxes in its own drawing; a shape without a text
  // box and VML have none.
  const std::string bare = "<wps:wsp><wps:spPr/><wps:txbx><w:txbxContent/></wps:txbx></wps:wsp>";
  // The defaults are 72 twips, or 0.05 inch, above and below, and 144 twips, or 0.1 inch, at the
  // sides. They have to be filled in here because the file says nothing about them.
  const auto plain = text_box_look(drawing(bare), theme);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->insets, (std::vector<std::int32_t>{72, 144, 72, 144}));
  EXPECT_EQ(plain->valign, "top");
  // Two text boxes would need two sets of insets, and a look holds one, so there is none for this
  // group.
  EXPECT_FALSE(text_box_look(drawing("<wpg:wgp>" + bare + bare + "</wpg:wgp>"), theme));

  // A group with one text box: the whole group drawn under the text (its
  // icon too), the text inset from the group's edges to its shape's.
  const std::string group =
      "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='952500' cy='476250'/>"
      "<a:chOff x='0' y='0'/><a:chExt cx='200' cy='100'/></a:xfrm></wpg:grpSpPr>"
      "<wps:wsp><wps:spPr><a:xfrm><a:off x='10' y='10'/><a:ext cx='30' cy='30'/></a:xfrm>"
      "<a:prstGeom prst='ellipse'/><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></wps:spPr>"
      "</wps:wsp><wps:wsp><wps:spPr><a:xfrm><a:off x='50' y='0'/><a:ext cx='150' cy='100'/>"
      "</a:xfrm></wps:spPr><wps:txbx><w:txbxContent><w:p><w:pPr><w:numPr/></w:pPr><w:r><w:t>Note"
      "</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr lIns='0' tIns='0' rIns='0' "
      "bIns='0'/></wps:wsp></wpg:wgp>";
  // The group maps its inner 200 by 100 units onto 100 by 50 pixels, half a pixel to the unit. The
  // text box begins at 50 and is 150 wide, so it ends on the group's right edge at 200 and its
  // right inset is zero.
  const auto grouped = text_box_look(drawing(group, "<wp:extent cx='952500' cy='476250'/>"), theme);
  ASSERT_TRUE(grouped);
  EXPECT_NE(svg_of(grouped->svg).find("fill=\"#ff0000\""), std::string::npos)
      << svg_of(grouped->svg);
  // The ellipse is drawn but the text is not, because the page lays the text over this picture and
  // would otherwise show it twice.
  EXPECT_EQ(svg_of(grouped->svg).find("Note"), std::string::npos);
  // The text box's shape starts a quarter of the way across (25 px, 375 twips).
  EXPECT_EQ(grouped->insets, (std::vector<std::int32_t>{0, 0, 0, 375}));
  // A group's pictures come in on their own, so such a group has no look.
  EXPECT_FALSE(text_box_look(drawing("<wpg:wgp><pic:pic/>" + bare + "</wpg:wgp>"), theme));
  EXPECT_FALSE(text_box_look(drawing(kShape), theme));

  // A VML text box: its rectangle in its colours, its v:textbox insets
  // (left, top, right, bottom) and its anchor; without insets Word's own.
  const auto vml = text_box_look(
      "<w:pict><v:rect style='width:100pt;height:50pt;v-text-anchor:bottom' fillcolor='red' "
      "stroked='f'><v:textbox inset='1pt,2pt,3pt,4pt'/></v:rect></w:pict>",
      theme);
  // This drawing is in points and not in EMU, so the rectangle's path runs to 100 and 50, just as
  // its style says.
  ASSERT_TRUE(vml);
  EXPECT_NE(svg_of(vml->svg).find("<path d=\"M0 0H100V50H0Z\" fill=\"#ff0000\" stroke=\"none\""),
            std::string::npos)
      << svg_of(vml->svg);
  // VML lists left, top, right, bottom, while the result goes top, right, bottom, left. With 20
  // twips to the point, 1, 2, 3 and 4 points turn into 40, 60, 80, 20.
  EXPECT_EQ(vml->insets, (std::vector<std::int32_t>{40, 60, 80, 20}));
  EXPECT_EQ(vml->valign, "bottom");
  // The box's text is the page's to set: the look draws none of it (it was
  // printed twice, the second over the first).
  const auto worded = text_box_look(
      "<w:pict><v:shape style='width:200pt;height:30pt' filled='f' stroked='f'><v:textbox>"
      "<w:txbxContent><w:p><w:r><w:t>Words</w:t></w:r></w:p></w:txbxContent></v:textbox>"
      "</v:shape></w:pict>",
      theme);
  ASSERT_TRUE(worded);
  EXPECT_EQ(svg_of(worded->svg).find("Words"), std::string::npos) << svg_of(worded->svg);
  const auto defaults = text_box_look(
      "<w:pict><v:shape style='width:9pt;height:9pt'><v:textbox/></v:shape></w:pict>", theme);
  ASSERT_TRUE(defaults);
  // The same defaults as for a DrawingML box, so both kinds of text box sit alike when the file
  // gives no insets.
  EXPECT_EQ(defaults->insets, (std::vector<std::int32_t>{72, 144, 72, 144}));
  EXPECT_EQ(defaults->valign, "top");
  // The rectangle has no v:textbox, so there is no text for a look to lie under.
  EXPECT_FALSE(text_box_look("<w:pict><v:rect style='width:9pt'/></w:pict>", theme));
}

TEST(KeepingDrawings, PrintsTheTextOfAFootersVmlTextBoxTurnedWithItsFlow) {
  // A footer's company name set up the left margin (a letter template's):
  // its text comes from inside a content control, bottom to top.
  const std::string box =
      "<w:pict><v:rect style='position:absolute;width:40pt;height:600pt;"
      "v-text-anchor:middle' filled='f' stroked='f'><v:textbox style='layout-flow:vertical;"
      "mso-layout-flow-alt:bottom-to-top' inset=',,8.64pt,10.8pt'><w:txbxContent><w:p><w:sdt>"
      "<w:sdtPr><w:showingPlcHdr/></w:sdtPr><w:sdtContent><w:r><w:rPr><w:sz w:val='20'/>"
      "<w:color w:val='7F7F7F'/></w:rPr><w:t>[Type the company name]</w:t></w:r></w:sdtContent>"
      "</w:sdt></w:p></w:txbxContent></v:textbox></v:rect></w:pict>";
  // In the body the text is the model's to set, so the same box is refused there. A header or
  // footer keeps it, and its preview has to print the words.
  Part part;
  EXPECT_FALSE(part.keep(box));
  const auto kept = part.keep(box, true);
  ASSERT_TRUE(kept);
  const std::string svg = svg_of(kept->shape.svg);
  EXPECT_NE(svg.find(">[Type the company name]</text>"), std::string::npos) << svg;
  // Moving the origin down by the box's 600 points and turning it by -90 degrees puts the start of
  // the line at the bottom left, running upwards. The box's bottom inset thus becomes the line's
  // indent.
  EXPECT_NE(svg.find("translate(0 600) rotate(-90)"), std::string::npos) << svg;
  // w:sz counts half points, so 20 stands for 10 points.
  EXPECT_NE(svg.find("font-size=\"10\""), std::string::npos) << svg;
  EXPECT_NE(svg.find("fill=\"#7F7F7F\""), std::string::npos) << svg;
  // The line starts past the box's bottom inset.
  EXPECT_NE(svg.find("x=\"10.8\""), std::string::npos) << svg;
  // The drawing goes back to Word with its text box, and passes the check
  // of a kept shape.
  EXPECT_NE(kept->shape.xml.find("[Type the company name]"), std::string::npos);
  EXPECT_TRUE(check(kept->shape));
}

TEST(KeepingDrawings, AFootersVmlTextBoxPrintsInTheLookOfItsStyles) {
  // The same company name with nothing of its own: its paragraph style
  // makes it grey, 10 points, in the heading face.
  const auto box = [](const std::string& ppr, const std::string& rpr) {
    // The paragraph's properties go first in the paragraph and the run's first in the run, as the
    // format demands. Either may be empty, which gives a box with no formatting of its own.
    return "<w:pict><v:rect style='position:absolute;width:40pt;height:600pt' filled='f' "
           "stroked='f'><v:textbox><w:txbxContent><w:p>" +
           ppr + "<w:r>" + rpr +
           "<w:t>Company</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict>";
  };
  Part part;
  // Style entries give the colour, the size in points and the typeface. Sizes here are whole
  // points, unlike w:sz in the XML, which counts halves.
  part.theme.paragraph_styles["GrayText"] = {"7F7F7F", 10, "Cambria", std::nullopt, std::nullopt};
  // The typeface is empty, which means the style does not name one. A run in this style takes the
  // size and colour from here but keeps the paragraph style's Cambria, as the third row expects.
  part.theme.character_styles["Loud"] = {"D34817", 14, "", true, std::nullopt};
  struct Case {
    const char* what;
    std::string ppr, rpr;
    std::string size, fill, face;
  } cases[] = {
      {"nothing of its own or its styles'", "", "", "10", "#000000", "sans-serif"},
      {"its paragraph style's", "<w:pPr><w:pStyle w:val='GrayText'/></w:pPr>", "", "10", "#7F7F7F",
       "&apos;Cambria&apos;, sans-serif"},
      {"its character style's over the paragraph's", "<w:pPr><w:pStyle w:val='GrayText'/></w:pPr>",
       "<w:rPr><w:rStyle w:val='Loud'/></w:rPr>", "14", "#D34817",
       "&apos;Cambria&apos;, sans-serif"},
      {"its own over both", "<w:pPr><w:pStyle w:val='GrayText'/></w:pPr>",
       "<w:rPr><w:rStyle w:val='Loud'/><w:sz w:val='16'/><w:color w:val='auto'/>"
       "<w:rFonts w:ascii='Arial'/></w:rPr>",
       "8", "#000000", "&apos;Arial&apos;, sans-serif"},
  };
  // Each row adds a layer over the one before: nothing, paragraph style, character style, the
  // run's own properties. In the last, w:sz 16 gives 8 points and the colour 'auto' is printed as
  // black, not passed through to the grey or the style below.
  for (const Case& c : cases) {
    const auto kept = part.keep(box(c.ppr, c.rpr), true);
    ASSERT_TRUE(kept) << c.what;
    const std::string svg = svg_of(kept->shape.svg);
    // The typeface is quoted within an attribute, so its quotes appear as &apos; in the markup.
    // The generic sans-serif follows as a fallback for a reader without that typeface.
    EXPECT_NE(svg.find("font-size=\"" + c.size + "\" font-family=\"" + c.face + "\""),
              std::string::npos)
        << c.what << "\n"
        << svg;
    EXPECT_NE(svg.find("fill=\"" + c.fill + "\""), std::string::npos) << c.what << "\n" << svg;
  }
}

TEST(KeepingDrawings, APictureThroughAnIsometricCameraIsDrawnAsItsView) {
  // A picture set in front of the text and turned "isometric, right up", as
  // a gallery of logos is: drawn foreshortened about its centre, its
  // outline with it, and its room and place widened to the height its view
  // reaches (Word's own effect extent says 1.68 inches above and below).
  const std::string xml =
      "<w:drawing><wp:anchor behindDoc='0'><wp:positionH relativeFrom='column'><wp:posOffset>0"
      "</wp:posOffset></wp:positionH><wp:positionV relativeFrom='paragraph'><wp:posOffset>"
      "160020</wp:posOffset></wp:positionV><wp:extent cx='8675819' cy='1548000'/><wp:wrapNone/>"
      "<a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed='rId1'/></pic:blipFill>"
      "<pic:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='8675819' cy='1548000'/></a:xfrm>"
      "<a:ln w='76200'><a:solidFill><a:schemeClr val='tx1'/></a:solidFill></a:ln><a:scene3d>"
      "<a:camera prst='isometricRightUp'/></a:scene3d></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:anchor></w:drawing>";
  Part part;
  const auto kept = part.keep(xml);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->wrap);
  EXPECT_EQ(kept->wrap->mode, "front");
  // The untouched box in pixels, about 910.8 by 162.5.
  const double w = 8675819.0 / 9525, h = 1548000.0 / 9525;
  // The view maps y to -0.408 x + 0.816 y, so a box w wide and h high reaches over 0.408 w + 0.816
  // h, which is the square root of 2/3 times (w / 2 + h). Here that is about 504.5 pixels.
  const double seen = std::sqrt(2.0 / 3.0) * (0.5 * w + h);
  // The view is narrower than the box, 0.707 of its width, and the room does not shrink to it.
  EXPECT_NEAR(kept->width_px, w, 0.01);
  EXPECT_NEAR(kept->height_px, seen, 0.01);
  // The view turns about the centre, so the extra height is shared: about 171 pixels go above the
  // box, and the offset moves from 16.8 to about -154.2.
  EXPECT_NEAR(kept->wrap->v.offset, 160020.0 / 9525 - (seen - h) / 2, 0.01);
  // The same reach in EMU, set against a number taken from Word. The tolerance of 80000 EMU is a
  // little over 8 pixels, as the two need to agree roughly and not exactly.
  EXPECT_NEAR((160020.0 / 9525 - kept->wrap->v.offset) * 9525, 1676400, 80000)
      << "the view's reach above its box, against Word's own extent";
  const std::string svg = svg_of(kept->shape.svg);
  // The first pair is where a step to the right goes: shortened and tilted upwards. The second
  // shows that a step down stays vertical and is shortened to 0.816.
  EXPECT_NE(svg.find("matrix(0.707107 -0.408248 0.000000 0.816497 0 0)"), std::string::npos) << svg;
  EXPECT_NE(svg.find("<image "), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#000000\" stroke-width=\"76200\""), std::string::npos) << svg;
}

TEST(KeepingDrawings, PlacesAnAbsolutelyPlacedVmlShapeByItsStyle) {
  Part part;
  // A footer's page-high frame: centred on the page, in front of the text.
  const auto frame = part.keep(
      "<w:pict><v:roundrect style='position:absolute;margin-left:0;margin-top:0;width:562pt;"
      "height:743pt;z-index:251680768;mso-position-horizontal:center;"
      "mso-position-horizontal-relative:page;mso-position-vertical:center;"
      "mso-position-vertical-relative:page' filled='f'/></w:pict>",
      true);
  // Centring is passed on as a word for each axis, not worked out as a distance, since the size of
  // the page is not known here. The positive z-index puts the frame in front.
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->wrap);
  EXPECT_EQ(frame->wrap->mode, "front");
  EXPECT_EQ(frame->wrap->h.from, "page");
  EXPECT_EQ(frame->wrap->h.align, "center");
  EXPECT_EQ(frame->wrap->v.from, "page");
  EXPECT_EQ(frame->wrap->v.align, "center");

  // A watermark lies behind the text; offsets come from the margins, and a
  // w10:wrap type decides the wrap.
  const auto mark = part.keep(
      "<w:pict><v:shape style='position:absolute;margin-left:36pt;margin-top:18pt;width:400pt;"
      "height:100pt;z-index:-251657216;mso-position-horizontal-relative:margin'/></w:pict>");
  // The negative z-index is what puts the mark behind the text. The horizontal place is said to
  // count from the margin; the vertical names nothing and falls back to the paragraph. 36 and 18
  // points are 48 and 24 pixels.
  ASSERT_TRUE(mark && mark->wrap);
  EXPECT_EQ(mark->wrap->mode, "behind");
  EXPECT_EQ(mark->wrap->h.from, "margin");
  EXPECT_NEAR(mark->wrap->h.offset, 48, 0.01);
  EXPECT_EQ(mark->wrap->v.from, "paragraph");
  EXPECT_NEAR(mark->wrap->v.offset, 24, 0.01);
  // The style gives neither a z-index nor a place; the type on the w10:wrap child settles the
  // mode.
  const auto square = part.keep(
      "<w:pict><v:rect style='position:absolute;width:10pt;height:10pt'><w10:wrap type='square'/>"
      "</v:rect></w:pict>");
  ASSERT_TRUE(square && square->wrap);
  EXPECT_EQ(square->wrap->mode, "square");

  // A shape in line with the text has no wrap.
  const auto inline_shape = part.keep("<w:pict><v:rect style='width:72pt;height:36pt'/></w:pict>");
  // Without position:absolute the shape sits in the line like a letter, so there is no place to
  // report.
  ASSERT_TRUE(inline_shape);
  EXPECT_FALSE(inline_shape->wrap);
}

TEST(KeepingDrawings, DrawsATurnedShapeWholeRoundItsOwnCentre) {
  Part part;
  struct Case {
    std::string xml;
    double width, height;  // the room, grown to hold the turned box, in pixels
    double h_offset, v_offset;
    std::string why;
  };
  // The room is, on each axis, the larger of the box and its turned outline. The watermark's
  // outline is 353.55 both ways, so the width stays 400 and the height grows from 100. The
  // rectangle turned by 90 degrees, 200 by 100, needs 200 by 200: its top moves up by 50, from 200
  // to 150. In DrawingML 5400000 is 90 degrees, at 60000 to the degree.
  const std::vector<Case> cases = {
      // Word's diagonal watermark: 400 by 100 px turned 315 degrees.
      {"<w:pict><v:shape style='position:absolute;margin-left:0;margin-top:0;width:300pt;"
       "height:75pt;rotation:315;z-index:-2;mso-position-horizontal:center;"
       "mso-position-vertical:center'><v:textpath string='DRAFT'/></v:shape></w:pict>",
       400, 353.55, 0, 0, "a centred watermark stays centred"},
      {"<w:pict><v:rect style='position:absolute;margin-left:75pt;margin-top:150pt;width:150pt;"
       "height:75pt;rotation:90'/></w:pict>",
       200, 200, 100, 150, "an offset shape keeps its centre"},
      {"<w:pict><v:rect style='position:absolute;width:150pt;height:75pt;rotation:180'/></w:pict>",
       200, 100, 0, 0, "a half turn needs no more room"},
      {"<w:drawing><wp:anchor><wp:positionH relativeFrom='page'><wp:posOffset>952500"
       "</wp:posOffset></wp:positionH><wp:positionV relativeFrom='page'><wp:posOffset>952500"
       "</wp:posOffset></wp:positionV><wp:extent cx='1905000' cy='952500'/><wp:wrapNone/>"
       "<a:graphic><a:graphicData><wps:wsp><wps:spPr><a:xfrm rot='5400000'><a:off x='0' y='0'/>"
       "<a:ext cx='1905000' cy='952500'/></a:xfrm><a:prstGeom prst='rect'/></wps:spPr>"
       "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing>",
       200, 200, 100, 50, "a DrawingML shape turned a quarter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto kept = part.keep(c.xml);
    ASSERT_TRUE(kept && kept->wrap);
    EXPECT_NEAR(kept->width_px, c.width, 0.05);
    EXPECT_NEAR(kept->height_px, c.height, 0.05);
    // A shape placed by alignment has no offset to compare. The watermark is centred on both axes,
    // so looking at the horizontal one is enough to skip both.
    if (kept->wrap->h.align.empty()) {
      EXPECT_NEAR(kept->wrap->h.offset, c.h_offset, 0.05);
      EXPECT_NEAR(kept->wrap->v.offset, c.v_offset, 0.05);
    }
    // The picture is as large as its room, its view reaching past the box.
    const std::string svg = svg_of(kept->shape.svg);
    // Skips the 7 characters of width=" and reads up to the closing quote. The first match is
    // wanted, that of the svg element itself, because a stroke-width further on would match too.
    const double w = std::stod(svg.substr(svg.find("width=\"") + 7));
    const double h = std::stod(svg.substr(svg.find("height=\"") + 8));
    EXPECT_NEAR(w, c.width, 0.05) << svg;
    EXPECT_NEAR(h, c.height, 0.05) << svg;
  }
}

TEST(RewritingDrawings, RenumbersOnlyThroughTheRootsRelationshipsPrefix) {
  int next = 1;
  // Stands in for a new package that knows a single relationship: rId1 gets a new id, and the
  // empty answer says that there is none for the id asked.
  auto map = [](std::string_view id) -> std::optional<std::string> {
    if (id == "rId1") return "rId100";
    return std::nullopt;
  };
  // Each call hands out the next number, so drawing ids in the new package do not repeat. The
  // first docPr, whatever its old id, gets 1.
  auto count = [&] { return static_cast<std::uint64_t>(next++); };
  // The root binds q, not r, to the relationships namespace. So q:embed is renumbered, while
  // r:embed, which looks like the usual name but is bound to nothing here, must come through
  // untouched.
  const auto renamed =
      rewrite("<w:drawing xmlns:q='" + kR +
                  "'><wp:docPr id='9'/><a:blip q:embed='rId1' r:embed='rIdX'/></w:drawing>",
              map, count);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, "<w:drawing xmlns:q=\"" + kR +
                          "\"><wp:docPr id=\"1\"/><a:blip q:embed=\"rId100\" "
                          "r:embed=\"rIdX\"/></w:drawing>");
  EXPECT_FALSE(rewrite("<w:drawing><a:blip r:embed='rId2'/></w:drawing>", map, count));
  // The root has to be a drawing's, and the XML has to be complete; a bare shape and an unclosed
  // root give no result rather than a half rewritten one.
  EXPECT_FALSE(rewrite("<wps:wsp/>", map, count));
  EXPECT_FALSE(rewrite("<w:drawing>", map, count));
  // wps is listed ahead of wpg although the group opens first, so the list does not follow the
  // order in the drawing. w is not in it.
  EXPECT_EQ(requires_prefixes("<w:drawing><wpg:wgp><wps:wsp/></wpg:wgp></w:drawing>"),
            (std::vector<std::string>{"wps", "wpg"}));
  // VML uses none of the newer prefixes, so there is nothing to require.
  EXPECT_TRUE(requires_prefixes("<w:pict><v:rect/></w:pict>").empty());
}

// A kept drawing with one picture and a hyperlink, altered by `change`.
model::Shape altered(const std::function<void(model::Shape&)>& change) {
  // The picture comes first in the XML and the hyperlink second, so rels[0] is the picture's and
  // rels[1] the link's. The changes below rely on that order.
  Part part;
  auto kept = part.keep(
      with_blips("<pic:pic><a:blip r:embed='rId1'/></pic:pic><a:hlinkClick r:id='rId5'/>"));
  // ASSERT_TRUE cannot be used here, since it returns without a value and this function has to
  // give back a shape. The failure is recorded and the empty optional is then handled by the next
  // line.
  EXPECT_TRUE(kept);
  if (!kept) return {};
  change(kept->shape);
  return kept->shape;
}

TEST(CheckingKeptDrawings, RefusesShapesAlteredOutsideTheReader) {
  // The unaltered shape passes, so each refusal below is owed to the change made and not to the
  // shape it started from.
  EXPECT_TRUE(check(altered([](model::Shape&) {})));
  // Placing the addition just before the last closing tag keeps it inside the root and the XML
  // well formed, so the shape is not refused for broken markup instead.
  auto insert_before_end = [](model::Shape& s, const std::string& xml) {
    s.xml.insert(s.xml.rfind("</w:drawing>"), xml);
  };
  struct Case {
    const char* what;
    std::function<void(model::Shape&)> change;
  } cases[] = {
      {"an added OLE object",
       [&](model::Shape& s) { insert_before_end(s, "<o:OLEObject xmlns:o='o-ns'/>"); }},
      {"a prefix declared nowhere", [&](model::Shape& s) { insert_before_end(s, "<z:x/>"); }},
      {"an external relationship of another type",
       [](model::Shape& s) { s.rels[1].type = kR + "/oleObject"; }},
      {"an internal relationship of another type",
       [](model::Shape& s) { s.rels[0].type = kR + "/package"; }},
      {"a media name \"..\"",
       [](model::Shape& s) {
         // The target and the media name are changed together here and in the next cases. If they
         // differed, the shape would be refused for a missing picture and the rule about names
         // would go untested.
         s.rels[0].target = "..";
         s.media[0].name = "..";
       }},
      {"a name beginning with \".\"",
       [](model::Shape& s) {
         s.rels[0].target = ".x.png";
         s.media[0].name = ".x.png";
       }},
      {"a picture of type image/bmp",
       [](model::Shape& s) {
         // Name, target and content type agree with each other, which leaves the type of picture
         // itself as the reason to refuse.
         s.rels[0].target = "p.bmp";
         s.media[0].name = "p.bmp";
         s.media[0].content_type = "image/bmp";
       }},
      {"a content type that is not the name's",
       [](model::Shape& s) { s.media[0].content_type = "image/svg+xml"; }},
      {"a relationship id with no media", [](model::Shape& s) { s.media.clear(); }},
      {"a second media entry",
       [](model::Shape& s) {
         // The copy is renamed, so it does not clash with the first entry; it is refused because
         // no relationship leads to it.
         s.media.push_back(s.media[0]);
         s.media[1].name = "other.png";
       }},
      {"a referenced id not listed", [](model::Shape& s) { s.rels.pop_back(); }},
      {"an id listed twice", [](model::Shape& s) { s.rels[1] = s.rels[0]; }},
      {"a listed id not referenced",
       [](model::Shape& s) {
         // The target exists in media, so the one thing wrong is that nothing in the XML uses this
         // id.
         s.rels.push_back({"rId77", kImage, "image1.png", false});
       }},
      {"media that is not base64", [](model::Shape& s) { s.media[0].data = "!!!!"; }},
      {"media over 32 MiB",
       [](model::Shape& s) {
         // One byte over the limit, counted before encoding. The limit applies again on the way
         // back, since the data may have been replaced outside.
         s.media[0].data = orvel_base::base64::encode(std::string(kMaxDrawingMedia + 1, 'x'));
       }},
      {"XML that does not parse", [](model::Shape& s) { s.xml += "<"; }},
      {"a text box in a lone shape",
       [&](model::Shape& s) {
         // A text box within a group is allowed in the body, so adding one is not enough. The
         // group's tags, 9 and 10 characters long, are then cut out, which leaves the shape with
         // its text standing alone.
         const std::size_t at = s.xml.find("</wps:wsp>");
         s.xml.insert(at,
                      "<wps:txbx><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p>"
                      "</w:txbxContent></wps:txbx>");
         s.xml.replace(s.xml.find("<wpg:wgp>"), 9, "");
         s.xml.replace(s.xml.find("</wpg:wgp>"), 10, "");
       }},
  };
  for (const Case& c : cases) EXPECT_FALSE(check(altered(c.change))) << c.what;

  // Many links: every one is looked up, none twice over.
  Part linked;
  // The ids begin with rL and not rId, so they do not overwrite the relationships a Part starts
  // with.
  std::string links;
  for (int i = 0; i < 20000; ++i) {
    const std::string id = "rL" + std::to_string(i);
    linked.rels[id] = {std::string(kHyperlinkType), "https://example.org/" + id, true};
    links += "<a:hlinkClick r:id='" + id + "'/>";
  }
  const auto many = linked.keep(with_blips(links));
  ASSERT_TRUE(many);
  // One relationship for each link. The group holds no picture here, so the count is exactly that
  // of the loop.
  EXPECT_EQ(many->shape.rels.size(), 20000u);
  EXPECT_TRUE(check(many->shape));

  // A header's page-number box passes as it was kept.
  Part header;
  const auto boxed = header.keep(drawing(kPageBox), true);
  ASSERT_TRUE(boxed);
  // check takes just the shape and is not told where it came from, so it has to accept a page
  // number box although keep refuses one in the body. The lone box with written text above is
  // still refused.
  EXPECT_TRUE(check(boxed->shape));
}

}  // namespace
