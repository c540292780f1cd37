// Keeping a drawing: what is kept and refused, the namespaces made
// self-contained, relationships and pictures under their limits, sizes and
// anchors; renumbering for a new package; and the check of a kept shape that
// came back from outside.
#include "docx_shape/keep.h"

#include <gtest/gtest.h>

#include "docx_shape/tree.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;
namespace model = orvel_docx::docx_model;

const std::string kR(kRelationshipsNs);
const std::string kImage(kImageType);

// One part's setting for keep_with calls, with pictures by part name.
struct Part {
  std::map<std::string, std::string, std::less<>> namespaces{
      {"w", "w-ns"},     {"wp", "wp-ns"}, {"a", "a-ns"},    {"wps", "wps-ns"}, {"wpg", "wpg-ns"},
      {"pic", "pic-ns"}, {"r", kR},       {"v", "v-ns"},    {"o", "o-ns"},     {"mc", "mc-ns"},
      {"wpc", "wpc-ns"}, {"c", "c-ns"},   {"w14", "w14-ns"}};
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
  std::map<std::string, std::string, std::less<>> files{
      {"word/media/image1.png", std::string("\x89PNG\r\n\x1a\nimage", 13)},
  };
  std::uint64_t budget = 1ull << 40;
  Theme theme = Theme::standard();
  PartLoader loader = [this](std::string_view name) -> std::optional<std::string> {
    if (name == "word/media/big.png") return std::string(kMaxDrawingMedia, 'p');
    const auto found = files.find(name);
    if (found == files.end()) return std::nullopt;
    return found->second;
  };

  std::optional<KeptDrawing> keep(const std::string& xml, bool furniture = false) {
    return keep_with({xml, "shape1", namespaces, rels, theme, budget, loader, furniture});
  }
};

std::string drawing(const std::string& graphic, const std::string& extent = "") {
  return "<w:drawing><wp:inline>" + extent + "<a:graphic><a:graphicData uri='g'>" + graphic +
         "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

const std::string kShape = "<wps:wsp><wps:spPr><a:prstGeom prst='rect'/></wps:spPr></wps:wsp>";
const std::string kPlainBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:r><w:t>Hi</w:t></w:r></w:p></w:txbxContent>"
    "</wps:txbx></wps:wsp>";
const std::string kEmptyBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:pPr><w:jc w:val='center'/></w:pPr></w:p><w:p/>"
    "</w:txbxContent></wps:txbx></wps:wsp>";
const std::string kPageBox =
    "<wps:wsp><wps:txbx><w:txbxContent><w:p><w:fldSimple w:instr='PAGE'/></w:p>"
    "</w:txbxContent></wps:txbx><wps:bodyPr anchor='b'/></wps:wsp>";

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
      {"<w:pict><v:shape/></w:pict>", true, true},
      {"<w:pict><v:rect><v:imagedata r:id='rId1'/></v:rect></w:pict>", true, true},
      {"<w:pict><v:rect o:hr='t'/></w:pict>", false, false},
      {"<w:pict><v:rect o:hr='f'/></w:pict>", true, true},
      {"<w:pict><v:rect><v:textbox/></v:rect></w:pict>", true, true},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:p><w:r><w:t>Hi</w:t></w:r></w:p>"
       "</w:txbxContent></v:textbox></v:rect></w:pict>",
       false, false},
      // A text box holding only empty paragraphs is the shape's outline: a
      // cover page's tinted background is one.
      {drawing(kEmptyBox), true, true},
      {"<w:pict><v:rect><v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>"
       "</v:rect></w:pict>",
       true, true},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p><w:pPr><w:rPr><w:ins w:id='1'/>"
               "</w:rPr></w:pPr></w:p></w:txbxContent></wps:txbx></wps:wsp>"),
       false, false},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p/><w:tbl/></w:txbxContent></wps:txbx>"
               "</wps:wsp>"),
       false, false},
      {drawing("<wps:wsp><wps:txbx><w:txbxContent><w:p><w:bookmarkStart w:id='0'/></w:p>"
               "</w:txbxContent></wps:txbx></wps:wsp>"),
       false, false},
      {"<w:pict><w:object><v:rect/></w:object></w:pict>", false, false},
      {"<w:pict><o:lock/></w:pict>", false, false},
      {"<wps:wsp/>", false, false},
      {"<w:drawing><wps:wsp>", false, false},
  };
  for (const Case& c : cases) {
    Part part;
    EXPECT_EQ(part.keep(c.xml).has_value(), c.body) << "body: " << c.xml;
    EXPECT_EQ(part.keep(c.xml, true).has_value(), c.header) << "header: " << c.xml;
  }
  Part part;
  const auto boxed = part.keep(drawing(kPageBox), true);
  ASSERT_TRUE(boxed && boxed->page_box);
  EXPECT_EQ(boxed->page_box->valign, "bottom");
  EXPECT_FALSE(part.keep(drawing(kShape), false)->page_box);
}

TEST(KeepingDrawings, DeclaresEveryUsedPrefixOnTheDrawingsOwnRoot) {
  Part part;
  part.namespaces["a"] = "a&ns";
  const auto kept = part.keep(
      "<w:drawing xmlns:w='own' wp14:editId='1'><wp:inline><a:graphic><a:graphicData>"
      "<wps:wsp xmlns:wp14='inside'/></a:graphicData></a:graphic></wp:inline></w:drawing>");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->shape.xml.starts_with(
      "<w:drawing xmlns:a=\"a&amp;ns\" xmlns:wp=\"wp-ns\" xmlns:wp14=\"inside\" "
      "xmlns:wps=\"wps-ns\" xmlns:w=\"own\" wp14:editId=\"1\">"))
      << kept->shape.xml;
  EXPECT_TRUE(check(kept->shape));

  // A prefix only named in mc:Ignorable and declared nowhere.
  EXPECT_FALSE(part.keep("<w:drawing mc:Ignorable='w14 zz'>" + drawing(kShape).substr(11)));
  EXPECT_FALSE(part.keep(drawing("<wps:wsp><x:y/></wps:wsp>")));
}

std::string with_blips(const std::string& ids) {
  return drawing("<wpg:wgp>" + kShape + ids + "</wpg:wgp>", "<wp:extent cx='952500' cy='476250'/>");
}

TEST(KeepingDrawings, CarriesTheRelationshipsAndPicturesItReferences) {
  Part part;
  const auto kept = part.keep(with_blips(
      "<pic:pic><a:blip r:embed='rId1'/></pic:pic><pic:pic><a:blip r:embed='rId2' r:link=''/>"
      "</pic:pic><a:hlinkClick r:id='rId5'/>"));
  ASSERT_TRUE(kept);
  const auto& rels = kept->shape.rels;
  ASSERT_EQ(rels.size(), 3u);
  EXPECT_EQ(rels[0].id, "rId1");
  EXPECT_EQ(rels[0].target, "image1.png");
  EXPECT_EQ(rels[0].type, kImage);
  EXPECT_EQ(rels[1].id, "rId2");
  EXPECT_EQ(rels[1].target, "image1.png");
  EXPECT_TRUE(rels[2].external);
  EXPECT_EQ(rels[2].target, "https://example.org/");
  ASSERT_EQ(kept->shape.media.size(), 1u);
  EXPECT_EQ(kept->shape.media[0].name, "image1.png");
  EXPECT_EQ(kept->shape.media[0].content_type, "image/png");
  EXPECT_EQ(*orvel_base::base64::decode(kept->shape.media[0].data),
            part.files["word/media/image1.png"]);
  EXPECT_EQ(part.budget, (1ull << 40) - 13);
  EXPECT_EQ(kept->width_px, 100);
  EXPECT_EQ(kept->height_px, 50);
  EXPECT_EQ(kept->shape.id, "shape1");
  EXPECT_TRUE(check(kept->shape));

  for (const char* refused : {"rId404", "rId3", "rId4", "rId6", "rId8", "rId9"}) {
    Part again;
    EXPECT_FALSE(again.keep(with_blips(std::string("<a:blip r:embed='") + refused + "'/>")))
        << refused;
    EXPECT_EQ(again.budget, 1ull << 40);
  }
  // A picture the package does not hold.
  Part missing;
  missing.files.clear();
  EXPECT_FALSE(missing.keep(with_blips("<a:blip r:embed='rId1'/>")));
}

TEST(KeepingDrawings, HoldsPicturesTo32MiBAndTheDocumentsBudget) {
  Part exact;
  EXPECT_TRUE(exact.keep(with_blips("<a:blip r:embed='rId7'/>")));
  EXPECT_EQ(exact.budget, (1ull << 40) - kMaxDrawingMedia);

  Part over;
  const std::uint64_t before = over.budget;
  EXPECT_FALSE(over.keep(with_blips("<a:blip r:embed='rId7'/><a:blip r:embed='rId1'/>")));
  EXPECT_EQ(over.budget, before);

  Part poor;
  poor.budget = 12;
  EXPECT_FALSE(poor.keep(with_blips("<a:blip r:embed='rId1'/>")));
  EXPECT_EQ(poor.budget, 12u);
  poor.budget = 13;
  EXPECT_TRUE(poor.keep(with_blips("<a:blip r:embed='rId1'/>")));
  EXPECT_EQ(poor.budget, 0u);
}

TEST(KeepingDrawings, MeasuresAndAnchorsTheDrawing) {
  Part part;
  const auto none = part.keep(drawing(kShape));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->width_px, 1);
  EXPECT_EQ(none->height_px, 1);
  EXPECT_FALSE(none->wrap);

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

  const auto vml = part.keep("<w:pict><v:rect style='width:72pt;height:36pt'/></w:pict>");
  ASSERT_TRUE(vml);
  EXPECT_EQ(vml->width_px, 96);
  EXPECT_EQ(vml->height_px, 48);
  EXPECT_TRUE(vml->shape.svg.starts_with("data:image/svg+xml;base64,"));
}

TEST(KeepingDrawings, TellsWhereAFloatingTextBoxNotKeptStands) {
  const std::string anchor =
      "<wp:anchor behindDoc='0' relativeHeight='5'><wp:positionH relativeFrom='page'>"
      "<wp:posOffset>3419475</wp:posOffset></wp:positionH><wp:positionV relativeFrom='margin'>"
      "<wp:align>top</wp:align></wp:positionV><wp:extent cx='1905000' cy='952500'/><wp:wrapNone/>"
      "<a:graphic><a:graphicData>";
  const auto wrap = text_box_wrap("<w:drawing>" + anchor + kPlainBox +
                                  "</a:graphicData></a:graphic></wp:anchor></w:drawing>");
  ASSERT_TRUE(wrap);
  EXPECT_EQ(wrap->mode, "front");
  EXPECT_EQ(wrap->h.from, "page");
  EXPECT_NEAR(wrap->h.offset, 359.0, 0.01);
  EXPECT_EQ(wrap->v.from, "margin");
  EXPECT_EQ(wrap->v.align, "top");

  // Inline drawings stand in the text; a group's boxes do not stand alone;
  // VML and broken XML say nothing.
  for (const std::string& xml :
       {drawing(kPlainBox),
        "<w:drawing>" + anchor + "<wpg:wgp>" + kPlainBox +
            "</wpg:wgp></a:graphicData></a:graphic></wp:anchor></w:drawing>",
        std::string("<w:pict><v:rect style='position:absolute'><v:textbox/></v:rect></w:pict>"),
        "<w:drawing>" + anchor}) {
    EXPECT_FALSE(text_box_wrap(xml)) << xml;
  }
}

TEST(RewritingDrawings, RenumbersOnlyThroughTheRootsRelationshipsPrefix) {
  int next = 1;
  auto map = [](std::string_view id) -> std::optional<std::string> {
    if (id == "rId1") return "rId100";
    return std::nullopt;
  };
  auto count = [&] { return static_cast<std::uint64_t>(next++); };
  const auto renamed =
      rewrite("<w:drawing xmlns:q='" + kR +
                  "'><wp:docPr id='9'/><a:blip q:embed='rId1' r:embed='rIdX'/></w:drawing>",
              map, count);
  ASSERT_TRUE(renamed);
  EXPECT_EQ(*renamed, "<w:drawing xmlns:q=\"" + kR +
                          "\"><wp:docPr id=\"1\"/><a:blip q:embed=\"rId100\" "
                          "r:embed=\"rIdX\"/></w:drawing>");
  EXPECT_FALSE(rewrite("<w:drawing><a:blip r:embed='rId2'/></w:drawing>", map, count));
  EXPECT_FALSE(rewrite("<wps:wsp/>", map, count));
  EXPECT_FALSE(rewrite("<w:drawing>", map, count));
  EXPECT_EQ(requires_prefixes("<w:drawing><wpg:wgp><wps:wsp/></wpg:wgp></w:drawing>"),
            (std::vector<std::string>{"wps", "wpg"}));
  EXPECT_TRUE(requires_prefixes("<w:pict><v:rect/></w:pict>").empty());
}

// A kept drawing with one picture and a hyperlink, altered by `change`.
model::Shape altered(const std::function<void(model::Shape&)>& change) {
  Part part;
  auto kept = part.keep(
      with_blips("<pic:pic><a:blip r:embed='rId1'/></pic:pic><a:hlinkClick r:id='rId5'/>"));
  EXPECT_TRUE(kept);
  if (!kept) return {};
  change(kept->shape);
  return kept->shape;
}

TEST(CheckingKeptDrawings, RefusesShapesAlteredOutsideTheReader) {
  EXPECT_TRUE(check(altered([](model::Shape&) {})));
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
         s.rels[0].target = "p.bmp";
         s.media[0].name = "p.bmp";
         s.media[0].content_type = "image/bmp";
       }},
      {"a content type that is not the name's",
       [](model::Shape& s) { s.media[0].content_type = "image/svg+xml"; }},
      {"a relationship id with no media", [](model::Shape& s) { s.media.clear(); }},
      {"a second media entry",
       [](model::Shape& s) {
         s.media.push_back(s.media[0]);
         s.media[1].name = "other.png";
       }},
      {"a referenced id not listed", [](model::Shape& s) { s.rels.pop_back(); }},
      {"an id listed twice", [](model::Shape& s) { s.rels[1] = s.rels[0]; }},
      {"a listed id not referenced",
       [](model::Shape& s) {
         s.rels.push_back({"rId77", kImage, "image1.png", false});
       }},
      {"media that is not base64", [](model::Shape& s) { s.media[0].data = "!!!!"; }},
      {"media over 32 MiB",
       [](model::Shape& s) {
         s.media[0].data = orvel_base::base64::encode(std::string(kMaxDrawingMedia + 1, 'x'));
       }},
      {"XML that does not parse", [](model::Shape& s) { s.xml += "<"; }},
      {"a text box in a lone shape",
       [&](model::Shape& s) {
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
  std::string links;
  for (int i = 0; i < 20000; ++i) {
    const std::string id = "rL" + std::to_string(i);
    linked.rels[id] = {std::string(kHyperlinkType), "https://example.org/" + id, true};
    links += "<a:hlinkClick r:id='" + id + "'/>";
  }
  const auto many = linked.keep(with_blips(links));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->shape.rels.size(), 20000u);
  EXPECT_TRUE(check(many->shape));

  // A header's page-number box passes as it was kept.
  Part header;
  const auto boxed = header.keep(drawing(kPageBox), true);
  ASSERT_TRUE(boxed);
  EXPECT_TRUE(check(boxed->shape));
}

}  // namespace
