// Loading a header or footer part from a package: its relationships by the
// package's rule (also outside word/), pictures, kept drawings with their
// shared counters, and what is counted for the report.
#include "docx_furniture/part.h"

#include <gtest/gtest.h>

#include "docx_package/stores.h"
#include "orvel_base/base64.h"
#include "word_package.h"

namespace {

using orvel_docx::docx_import::furniture_part;
using orvel_docx::docx_import::PartFurniture;
using orvel_docx::docx_import::shapes_in;
using orvel_docx::docx_import::ShapeShare;
using orvel_docx::docx_model::Block;
namespace import = orvel_docx::docx_import;

// The PNG signature is 8 bytes and "header logo" 11, which makes the 19 given here. The count is
// set by hand, so a change to the text has to change it too: a larger number would read past the
// literal.
const std::string kPngBytes("\x89PNG\r\n\x1a\nheader logo", 19);

// Declares the prefixes the helpers below write. The body goes in as markup, so text in it must
// already be escaped.
std::string header(std::string_view body) {
  return "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
         "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
         "xmlns:v=\"urn:schemas-microsoft-com:vml\" "
         "xmlns:o=\"urn:schemas-microsoft-com:office:office\">" +
         std::string(body) + "</w:hdr>";
}

std::string para(std::string_view inside) { return "<w:p>" + std::string(inside) + "</w:p>"; }

// The id must be one of the part's relationship ids for the picture to load. At 9525 EMU to the
// pixel the extent of 95250 is 10 px, which a test below checks.
std::string picture(std::string_view id) {
  return "<w:r><w:drawing><wp:inline><wp:extent cx=\"95250\" cy=\"95250\"/>"
         "<wp:docPr id=\"1\" name=\"Logo\"/><a:graphic><a:graphicData "
         "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
         "<a:blip r:embed=\"" +
         std::string(id) +
         "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// A drawing of one shape, as a wps:wsp with the text box given.
std::string shape(std::string_view box = "") {
  // The text box goes between the shape's properties and its wps:bodyPr. With the default empty
  // box the drawing has no text, so nothing in it is lost when the shape is kept.
  return "<w:r><w:drawing><wp:anchor><wp:extent cx=\"952500\" cy=\"95250\"/>"
         "<wp:docPr id=\"2\" name=\"Box\"/><a:graphic><a:graphicData "
         "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>"
         "<wps:spPr><a:prstGeom prst=\"rect\"/></wps:spPr>" +
         std::string(box) +
         "<wps:bodyPr anchor=\"b\"/></wps:wsp></a:graphicData></a:graphic></wp:anchor>"
         "</w:drawing></w:r>";
}

// The content must be whole paragraphs, since w:txbxContent holds blocks and not bare runs.
std::string text_box(std::string_view content) {
  return "<wps:txbx><w:txbxContent>" + std::string(content) + "</w:txbxContent></wps:txbx>";
}

// The state a document's headers and footers share. Loading changes budget, counter and kept in
// place, so one Load called for several parts plays one document, and a new Load starts from fresh
// counts.
struct Load {
  orvel_docx::docx_shape::Theme theme = orvel_docx::docx_shape::Theme::standard();
  orvel_docx::docx_styles::Styles styles =
      orvel_docx::docx_styles::Styles::read(std::nullopt, std::nullopt);
  // 256 MiB, from which the media bytes of kept drawings are taken.
  std::uint64_t budget = 268'435'456;
  std::uint64_t counter = 0;
  std::uint64_t kept = 0;

  PartFurniture operator()(const import::Package& package, std::string_view name) {
    return furniture_part(package, name, styles, ShapeShare{theme, budget, counter, kept});
  }
};

// The blocks' kinds in order, apart by spaces: a picture and then a paragraph give "image p", and
// no blocks give an empty string.
std::string kinds(const std::vector<Block>& blocks) {
  std::string out;
  for (const Block& b : blocks) out += (out.empty() ? "" : " ") + b.kind;
  return out;
}

const std::string kImage = word_package::type("image");

// The same header is loaded from several places. A target is resolved from the folder of the part,
// not from the _rels folder beside it: "../media/logo.png" in parts/head/top.xml leads to
// parts/media/logo.png.
TEST(FurniturePart, ReadsPicturesThroughTheRelationshipsBesideThePart) {
  struct Case {
    const char* name;
    std::string part;
    std::string rels_part;
    // The target as the relationship writes it, while media is the package entry it has to lead
    // to.
    std::string target;
    std::string media;
  };
  const std::vector<Case> cases = {
      {"a header in word/", "word/header1.xml", "word/_rels/header1.xml.rels", "media/logo.png",
       "word/media/logo.png"},
      {"a header in a folder of its own", "parts/head/top.xml", "parts/head/_rels/top.xml.rels",
       "../media/logo.png", "parts/media/logo.png"},
      {"a header at the root", "top.xml", "_rels/top.xml.rels", "logo.png", "logo.png"},
      {"an absolute target", "parts/top.xml", "parts/_rels/top.xml.rels", "/pics/logo.png",
       "pics/logo.png"},
  };
  for (const Case& c : cases) {
    std::vector<craft::Entry> entries = {
        {"[Content_Types].xml", word_package::content_types()},
        {c.part, header(para("<w:r><w:t>Head</w:t></w:r>" + picture("rLogo")))},
        {c.rels_part, word_package::rels({{"rLogo", kImage, c.target}})},
        {c.media, kPngBytes}};
    // Decoys where a rule of word/ would look for a part elsewhere.
    for (std::string decoy : {"word/media/logo.png", "word/_rels/top.xml.rels"})
      if (decoy != c.media && decoy != c.rels_part) entries.push_back({decoy, "decoy"});
    const auto package = word_package::open(entries);
    // Held in a named local so that it lasts to the end of the case; a temporary would be gone
    // before the part is loaded.
    auto scope = import::ImportScope::begin(package);
    ASSERT_TRUE(scope);
    Load load;
    const PartFurniture part = load(package, c.part);
    // An ASSERT because the checks after it index the first block; it leaves the whole test, so
    // later cases do not run. The picture stands after the word in the run order, yet its block
    // comes first.
    ASSERT_EQ(kinds(part.blocks), "image p") << c.name;
    // The data is the base64 text of the entry's exact bytes, so a picture taken from a decoy
    // would differ here.
    EXPECT_EQ(part.blocks[0].data, orvel_base::base64::encode(kPngBytes)) << c.name;
    EXPECT_EQ(part.blocks[0].mime, "image/png") << c.name;
    EXPECT_EQ(part.blocks[0].width_px, 10) << c.name;
  }
}

// The header has no relationships part at all. Its picture is left out without taking the
// paragraph's text along, and the hyperlink's text stays with an empty target.
TEST(FurniturePart, MissingPartsAndRelationshipsGiveWhatCanBeRead) {
  const auto package = word_package::open(
      {{"[Content_Types].xml", word_package::content_types()},
       {"word/header1.xml",
        header(para("<w:r><w:t>Text stays</w:t></w:r>" + picture("rLogo")) +
               para("<w:hyperlink r:id=\"rLink\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"))}});
  Load load;
  const PartFurniture part = load(package, "word/header1.xml");
  ASSERT_EQ(kinds(part.blocks), "p p");
  EXPECT_EQ(part.blocks[0].runs[0].text, "Text stays");
  EXPECT_TRUE(part.blocks[1].runs[0].link.empty());

  // A part name the package does not hold is no error: the result is empty and nothing is counted
  // as lost.
  const PartFurniture none = load(package, "word/header9.xml");
  EXPECT_TRUE(none.blocks.empty());
  EXPECT_EQ(none.text_dropped + none.over_limit, 0u);
}

TEST(FurniturePart, KeepsShapesWithIdsAfterTheBodysAndCountsWhatItDrops) {
  // Three boxes tell the rules apart: one with only a PAGE field, one with only a word, and one
  // with both. The first is kept as a drawing, the second is dropped, and of the third only the
  // number survives.
  const std::string page_box = shape(text_box(para("<w:fldSimple w:instr=\"PAGE\"/>")));
  const std::string worded = shape(text_box(para("<w:r><w:t>Draft</w:t></w:r>")));
  const std::string page_worded = shape(
      text_box(para("<w:r><w:t>Page </w:t></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>")));
  const auto package = word_package::open(
      {{"[Content_Types].xml", word_package::content_types()},
       {"word/header1.xml", header(para(shape()) + para(page_box) + para(worded))},
       {"word/header2.xml", header(para(page_worded))},
       {"word/footer1.xml", header(para(shape() + "<w:r><w:t>after</w:t></w:r>"))}});
  Load load;
  load.counter = 3;  // the body kept shape1..shape3
  const PartFurniture first = load(package, "word/header1.xml");
  ASSERT_EQ(kinds(first.blocks), "shape shape");
  // Ids run on from the counter, so 3 gives shape4 and shape5. The dropped box uses up no id,
  // which is why the counter ends at 5 and kept at 2.
  EXPECT_EQ(first.blocks[0].shape->id, "shape4");
  EXPECT_EQ(first.blocks[1].shape->id, "shape5");
  ASSERT_TRUE(first.blocks[1].page_box) << "a box holding only a page number is kept as one";
  EXPECT_FALSE(first.blocks[0].page_box);
  EXPECT_GT(first.blocks[0].width_px, 99);
  EXPECT_EQ(first.text_dropped, 1u) << "the box with a word in it";
  // The PAGE field here lives in a drawing that was kept, so it is not reported for the part. The
  // next header, whose box is dropped, does set the flag.
  EXPECT_FALSE(first.page_field);
  EXPECT_EQ(load.counter, 5u);
  EXPECT_EQ(load.kept, 2u);

  // The text box's text is not read, but its page number numbers the
  // part's pages from a centred paragraph of its own.
  const PartFurniture second = load(package, "word/header2.xml");
  ASSERT_EQ(kinds(second.blocks), "p");
  ASSERT_EQ(second.blocks[0].runs.size(), 1u);
  EXPECT_EQ(second.blocks[0].runs[0].field, "page");
  EXPECT_EQ(second.blocks[0].runs[0].text, "");
  EXPECT_EQ(second.blocks[0].align, "center");
  // The box counts as dropped text even though its page number was saved.
  EXPECT_EQ(second.text_dropped, 1u);
  EXPECT_TRUE(second.page_field);

  // The 51st drawing of the document's headers and footers is not kept.
  load.kept = 50;
  // Only the drawing is refused: the text beside it stays a paragraph, and the counter remains at
  // 5 because a refused drawing takes no id.
  const PartFurniture full = load(package, "word/footer1.xml");
  EXPECT_EQ(kinds(full.blocks), "p");
  EXPECT_EQ(full.over_limit, 1u);
  EXPECT_EQ(load.counter, 5u);
}

// The limit also holds within one part. Starting from a counter of 7, the fifty kept shapes are
// shape8 to shape57, and the last one adds to over_limit instead of kept.
TEST(FurniturePart, TheFiftyFirstShapeOfTheHeadersIsLeftOut) {
  std::string body;
  for (int i = 0; i < 51; ++i) body += para(shape());
  const auto package = word_package::open(
      {{"[Content_Types].xml", word_package::content_types()}, {"word/header1.xml", header(body)}});
  Load load;
  load.counter = 7;
  const PartFurniture part = load(package, "word/header1.xml");
  ASSERT_EQ(part.blocks.size(), 50u);
  EXPECT_EQ(part.blocks.front().shape->id, "shape8");
  EXPECT_EQ(part.blocks.back().shape->id, "shape57");
  EXPECT_EQ(part.over_limit, 1u);
  EXPECT_EQ(load.kept, 50u);
  EXPECT_EQ(load.counter, 57u);
}

TEST(FurniturePart, OverTheLimitCountsAtLeastOneEvenWithoutShapeNames) {
  const auto package = word_package::open(
      {{"[Content_Types].xml", word_package::content_types()},
       {"word/header1.xml",
        header(para("<w:r><w:pict><o:lock/></w:pict></w:r><w:r><w:pict><v:group><v:rect/>"
                    "<v:rect/></v:group></w:pict></w:r>"))}});
  Load load;
  load.kept = 50;
  // The first w:pict holds no element that counts as a shape but still adds 1. The second adds 3,
  // for the group and its two rectangles.
  EXPECT_EQ(load(package, "word/header1.xml").over_limit, 1u + 3u);
}

TEST(FurniturePart, ShapesInCountsShapesOutsideFallbacksLessPictures) {
  struct Case {
    const char* xml;
    std::uint64_t shapes;
    bool page;
  };
  // A v:imagedata takes one off the count, so a picture in a v:shape gives 0. A group counts along
  // with its members, which makes 3 of a group of two, while v:shapetype counts nothing. Text
  // after an mc:Fallback that never closes is skipped to the end. The page flag needs a PAGE
  // instruction together with a shape: alone it gives false, and NUMPAGES does not pass for it.
  const std::vector<Case> cases = {
      {"<w:pict><v:shape id=\"p\"><v:imagedata r:id=\"r\"/></v:shape></w:pict>", 0, false},
      {"<w:pict><v:group><v:rect/><v:rect/></v:group></w:pict>", 3, false},
      {"<mc:AlternateContent><mc:Choice><wps:wsp/></mc:Choice><mc:Fallback><v:rect/>"
       "</mc:Fallback></mc:AlternateContent>",
       1, false},
      {"<wps:wsp/><mc:Fallback><v:rect/><v:oval/>", 1, false},
      {"<v:shapetype/><v:line/><v:oval/><v:roundrect/>", 3, false},
      {"<wps:wsp><w:instrText> NUMPAGES </w:instrText></wps:wsp>", 1, false},
      {"<wps:wsp><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></wps:wsp>", 1, true},
      {"<w:instrText>PAGE</w:instrText>", 0, false},
      {"<v:shape ><w:instrText>NUMPAGES</w:instrText><w:instrText>PAGE \\* Arabic</w:instrText>", 1,
       true},
  };
  for (const Case& c : cases) {
    // The argument is raw markup with undeclared prefixes and, in some cases, elements left open,
    // so the count cannot rely on a well-formed part.
    const auto found = shapes_in(c.xml);
    EXPECT_EQ(found.shapes, c.shapes) << c.xml;
    EXPECT_EQ(found.page_field, c.page) << c.xml;
  }
}

TEST(FurniturePart, KeptDrawingsOfAPartElsewhereTakeTheirPicturesFromItsFolder) {
  // A v:rect filled with a picture. It is kept as a shape that carries its own media, not turned
  // into an image block.
  const std::string pict =
      "<w:r><w:pict><v:rect style=\"width:20pt;height:20pt\"><v:imagedata r:id=\"rImg\"/>"
      "</v:rect></w:pict></w:r>";
  const auto package = word_package::open(
      {{"[Content_Types].xml", word_package::content_types()},
       {"extra/header1.xml", header(para(pict))},
       {"extra/_rels/header1.xml.rels", word_package::rels({{"rImg", kImage, "img/a.png"}})},
       {"extra/img/a.png", kPngBytes}});
  Load load;
  const PartFurniture part = load(package, "extra/header1.xml");
  ASSERT_EQ(kinds(part.blocks), "shape");
  ASSERT_EQ(part.blocks[0].shape->media.size(), 1u);
  EXPECT_EQ(part.blocks[0].shape->media[0].data, orvel_base::base64::encode(kPngBytes));
  // The budget falls by the picture's raw size of 19 bytes, not by the 28 characters of its base64
  // text.
  EXPECT_EQ(load.budget, 268'435'456u - kPngBytes.size());
}

TEST(FurniturePart, RelationshipPartAndTargetNames) {
  EXPECT_EQ(import::rels_part_of("word/header1.xml"), "word/_rels/header1.xml.rels");
  EXPECT_EQ(import::rels_part_of("a/b/footer.xml"), "a/b/_rels/footer.xml.rels");
  EXPECT_EQ(import::rels_part_of("top.xml"), "_rels/top.xml.rels");
  // Spaces around a target are trimmed. A leading slash, as in the next line, starts from the
  // package root instead of the part's folder.
  EXPECT_EQ(import::target_part("word/header1.xml", " media/x.png "), "word/media/x.png");
  EXPECT_EQ(import::target_part("word/header1.xml", "/media/x.png"), "media/x.png");
  EXPECT_EQ(import::target_part("a/b/h.xml", "../../x.png"), "x.png");
  // One ".." more than there are folders stops at the root, so the name cannot climb out of the
  // package.
  EXPECT_EQ(import::target_part("a/b/h.xml", "../../../x.png"), "x.png");
  EXPECT_EQ(import::target_part("a/h.xml", "./m/x.png"), "a/m/x.png");
}

}  // namespace
