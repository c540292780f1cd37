// Relationships, content types and part targets.
#include "docx_common/rels.h"

#include <gtest/gtest.h>

namespace {

using namespace orvel_docx::docx_import;

// The fixture has five Relationship elements, each with its own twist: rId1 occurs twice, rId2 has
// no Type, an escaped ampersand and its TargetMode in capitals, rId3 has no Target, and rId4 sits
// inside another element.
constexpr std::string_view kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"t/image\" Target=\"media/a.png\"/>"
    "<Relationship Id=\"rId1\" Type=\"t/image\" Target=\"media/b.png\"/>"
    "<Relationship Id=\"rId2\" Target=\"http://x.test/?a=1&amp;b=2\" TargetMode=\"EXTERNAL\"/>"
    "<Relationship Id=\"rId3\"/>"
    "<Other><Relationship Id=\"rId4\" Target=\"deep.xml\"></Relationship></Other>"
    "</Relationships>";

TEST(Relationships, MapKeepsTheLaterTargetAndTheListKeepsBoth) {
  const RelationshipMap map = relationships(kRels);
  EXPECT_EQ(
      map, (RelationshipMap{
               {"rId1", "media/b.png"}, {"rId2", "http://x.test/?a=1&b=2"}, {"rId4", "deep.xml"}}));
  const auto list = relationship_list(kRels);
  // Four of the five elements count. rId3 is left out because it names no target, while rId4 is
  // found although it is nested in Other.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].target, "media/a.png");
  EXPECT_EQ(list[1].target, "media/b.png");
  EXPECT_EQ(list[1].type, "t/image");
  EXPECT_FALSE(list[1].external);
  // A missing Type gives an empty string and does not cost the entry its place.
  EXPECT_EQ(list[2].type, "");
  // The fixture writes EXTERNAL in capitals, so the mode must be recognised whatever its case.
  EXPECT_TRUE(list[2].external);
  EXPECT_EQ(list[3].id, "rId4");
}

TEST(Relationships, StopAtTheFirstFaultAndMatchNamesAsWritten) {
  // The text ends inside the third element's Target attribute name.
  const std::string broken =
      "<Relationships><Relationship Id=\"a\" Target=\"1\"/><Relationship Id=\"b\" "
      "Target=\"2\"/><Relationship Id=\"c\" Tar";
  // What was read before the fault stays: a and b are returned and only the unfinished c is lost.
  EXPECT_EQ(relationships(broken), (RelationshipMap{{"a", "1"}, {"b", "2"}}));
  // The r: prefix is part of the compared name, so neither element is recognised and the map is
  // empty.
  EXPECT_TRUE(relationships("<r:Relationships xmlns:r=\"u\"><r:Relationship Id=\"a\" "
                            "Target=\"1\"/></r:Relationships>")
                  .empty());
  EXPECT_TRUE(relationships("").empty());
  // A DOCTYPE is never processed: the entity stays a reference nobody expands.
  const std::string doctype =
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Relationships><Relationship "
      "Id=\"a\" Target=\"&e;\"/></Relationships>";
  EXPECT_EQ(relationships(doctype), (RelationshipMap{{"a", "&e;"}}));
}

TEST(ContentTypes, OverridesByExactNameAndDefaultsByLowerCaseExtension) {
  const ContentTypes types = content_types_of(
      "<Types><Default Extension=\"PNG\" ContentType=\"image/png\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"text/xml\"/>"
      "<Override PartName=\"//word/document.xml\" ContentType=\"main\"/>"
      "<Override PartName=\"/Word/Other.xml\"/></Types>");
  // A name without a matching Override falls back to its extension. Word/document.xml differs from
  // the override only in case, so it gets the xml default, and of the two xml defaults the later
  // one, text/xml, wins. The double slash in the first PartName does not stop word/document.xml
  // from matching. With no extension or an undeclared one the type is empty.
  const std::pair<std::string, std::string> cases[] = {
      {"word/document.xml", "main"},
      {"Word/document.xml", "text/xml"},
      {"image1.png", "image/png"},
      {"word/media/image2.PNG", "image/png"},
      {"word/Other.xml", "text/xml"},
      {"noextension", ""},
      {"a.gif", ""},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(types.of(name), type) << name;
  const ContentTypes none = content_types_of("");
  EXPECT_TRUE(none.defaults.empty() && none.overrides.empty());
}

TEST(Targets, ResolveAgainstAFolderOrFromWord) {
  // A target with a leading slash ignores the folder. Each ".." removes one piece and stops at the
  // package root, so word plus ../../x.png gives x.png. Empty and "." pieces vanish, but a leading
  // space is kept.
  const std::tuple<std::string, std::string, std::string> resolved[] = {
      {"word", "media/image1.png", "word/media/image1.png"},
      {"word/charts", "../embeddings/Book1.xlsx", "word/embeddings/Book1.xlsx"},
      {"word", "/customXml/item1.xml", "customXml/item1.xml"},
      {"word", "../../x.png", "x.png"},
      {"word", "//a//b", "a/b"},
      {"word/", "./media/./a.png", "word/media/a.png"},
      {"", "_rels/.rels", "_rels/.rels"},
      {"word/../x", "a", "word/../x/a"},  // the folder's pieces are taken as they are
      {"word", " media/a.png", "word/ media/a.png"},
  };
  for (const auto& [folder, target, part] : resolved)
    EXPECT_EQ(resolve_target(folder, target), part) << folder << " " << target;

  // part_of has no folder argument and starts from word. Unlike resolve_target it trims white
  // space at both ends, and after a leading slash it removes that one slash and leaves the rest
  // alone, so ".." survives there and //x.xml becomes /x.xml.
  const std::pair<std::string, std::string> parts[] = {
      {"media/image1.png", "word/media/image1.png"},
      {"/word/media/../x.png", "word/media/../x.png"},
      {"media/a.png \t", "word/media/a.png"},
      {"\xc2\xa0media/a.png\xe3\x80\x80", "word/media/a.png"},  // Unicode white space
      {"../customXml/item1.xml", "customXml/item1.xml"},
      {"../../../x.xml", "x.xml"},
      {"//x.xml", "/x.xml"},
  };
  for (const auto& [target, part] : parts) EXPECT_EQ(part_of(target), part) << target;
}

TEST(MimeOf, PicksThePictureTypeByExtension) {
  // Case is ignored, and an extension outside the picture types, a missing one or an empty one
  // after a final dot gives image/png.
  const std::pair<std::string, std::string> cases[] = {
      {"photo.JPG", "image/jpeg"},     {"a.jpeg", "image/jpeg"},
      {"a.gif", "image/gif"},          {"a.webp", "image/webp"},
      {"a.TIF", "image/tiff"},         {"a.tiff", "image/tiff"},
      {"a.svg", "image/svg+xml"},      {"a.bmp", "image/bmp"},
      {"a.emf", "image/x-emf"},        {"a.wmf", "image/x-wmf"},
      {"a.wdp", "image/vnd.ms-photo"}, {"a.hdp", "image/vnd.ms-photo"},
      {"a.jxr", "image/vnd.ms-photo"}, {"drawing.xml", "image/png"},
      {"nodot", "image/png"},          {"trailing.", "image/png"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(mime_of(name), type) << name;
}

}  // namespace
