// The report of unread parts and the pictures no longer referenced.
#include "docx_package/unread.h"

#include <gtest/gtest.h>

#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "word_package.h"

namespace {

using namespace orvel_docx::docx_import;
using word_package::open;

std::optional<std::string> report(const Package& package, const std::vector<std::string>& read) {
  auto scope = ImportScope::begin(package);
  EXPECT_TRUE(scope);
  for (const std::string& name : read) mark_used(name);
  return unread_parts(package, package.names());
}

TEST(UnreadParts, NamesWhatNobodyReadAndNothingElse) {
  std::vector<craft::Entry> entries = {
      {"[Content_Types].xml", word_package::content_types()},
      {"_rels/.rels", word_package::rels({})},
      {"docProps/app.xml", "<a/>"},
      {"docProps/core.xml", "<a/>"},
      {"docProps/thumbnail.png", "png"},
      {"docProps/thumbnail.jpeg", "jpeg"},
      {"word/settings.xml", "<a/>"},
      {"word/webSettings.xml", "<a/>"},
      {"word/fontTable.xml", "<a/>"},
      {"word/stylesWithEffects.xml", "<a/>"},
      {"word/_rels/header1.xml.rels", word_package::rels({})},
      {"word/vbaProject.bin", "macro"},
      {"word/activeX/activeX1.xml", "<a/>"},
      {"word/", ""},
      {"word/document.xml", word_package::document()},
  };
  Package all_read = open(entries);
  EXPECT_EQ(report(all_read, {"word/document.xml"}), std::nullopt);

  entries.push_back({"word/people.xml", "<a/>"});
  Package one = open(entries);
  EXPECT_EQ(report(one, {"word/document.xml"}),
            "1 part of the file was not read, so it is not in the saved file: word/people.xml");

  entries.push_back({"word/a.xml", "<a/>"});
  Package two = open(entries);
  EXPECT_EQ(report(two, {"word/document.xml"}),
            "2 parts of the file were not read, so they are not in the saved file: word/a.xml, "
            "word/people.xml");

  for (char c = 'b'; c <= 'n'; ++c) entries.push_back({std::string("word/") + c + ".xml", "<a/>"});
  Package fifteen = open(entries);
  EXPECT_EQ(report(fifteen, {"word/document.xml"}),
            "15 parts of the file were not read, so they are not in the saved file: word/a.xml, "
            "word/b.xml, word/c.xml, word/d.xml, word/e.xml, word/f.xml, word/g.xml, word/h.xml, "
            "word/i.xml, word/j.xml, word/k.xml, word/l.xml, and 3 more");
}

const std::string kImage = word_package::type("image");

TEST(UnusedMedia, ADocumentThatNoLongerNamesAPictureLetsItGo) {
  const std::string body =
      "<w:p><mc:AlternateContent><mc:Choice Requires=\"wps\"><a:blip r:embed=\"rId2\"/>"
      "</mc:Choice><mc:Fallback><v:imagedata r:id=\"rId3\"/></mc:Fallback></mc:AlternateContent>"
      "<v:imagedata r:id=\"rId4\"/></w:p>";
  const std::string document = word_package::document(body);
  Package package = open({
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels",
       word_package::rels({{"rId1", kImage, "media/gone.png"},
                           {"rId2", kImage, "media/choice.png"},
                           {"rId3", kImage, "media/fallback.png"},
                           {"rId4", kImage, "/word/media/twice.png"},
                           {"rId5", kImage, "media/twice.png"}})},
      {"word/header1.xml", "<w:hdr r:id=\"rId1\"/>"},
      {"word/_rels/header1.xml.rels", word_package::rels({{"rId1", kImage, "media/header.png"}})},
      {"word/media/gone.png", "png"},
      {"word/media/choice.png", "png"},
      {"word/media/fallback.png", "png"},
      {"word/media/twice.png", "png"},
      {"word/media/header.png", "png"},
      {"word/media/orphan.png", "png"},
  });
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  ASSERT_EQ(read_part(package, "word/document.xml"), document);
  const std::size_t fallback = document.find("<mc:Fallback>");
  const std::size_t fallback_end = document.find("</mc:Fallback>") + 14;
  record_fallback(fallback, fallback_end);
  record_fallback(fallback_end + 5, fallback_end + 2);  // ends before it starts: passed over
  record_fallback(0, document.size() + 1);              // runs past the text: passed over
  mark_used("word/media/choice.png");

  EXPECT_EQ(unused_media(package, package.names()),
            (std::set<std::string>{"word/media/fallback.png", "word/media/gone.png",
                                   "word/media/orphan.png"}));
  // twice.png is still named by rId4, header.png by a header nobody read.
  EXPECT_EQ(unread_parts(package, package.names()),
            "3 parts of the file were not read, so they are not in the saved file: "
            "word/header1.xml, word/media/header.png, word/media/twice.png");
}

TEST(UnusedMedia, AFallbackPictureNamedElsewhereStaysInUse) {
  const std::string document = word_package::document(
      "<mc:Fallback><v:imagedata r:id=\"rId3\"/></mc:Fallback><w:t r:id=\"rId3\"/>");
  Package package = open({{"word/document.xml", document},
                          {"word/_rels/document.xml.rels",
                           word_package::rels({{"rId3", kImage, "media/fallback.png"}})},
                          {"word/media/fallback.png", "png"}});
  auto scope = ImportScope::begin(package);
  ASSERT_TRUE(scope);
  ASSERT_TRUE(read_part(package, "word/document.xml"));
  record_fallback(document.find("<mc:Fallback>"), document.find("</mc:Fallback>") + 14);
  EXPECT_TRUE(unused_media(package, package.names()).empty());
}

TEST(UnusedMedia, AnUnreadableRelationshipsPartMakesEveryPictureCount) {
  std::uint32_t crc = 0;
  std::string packed = craft::deflate_zeros(2 * 1024 * 1024, crc);
  Package package = open(
      {{"word/document.xml", word_package::document()},
       {"word/_rels/document.xml.rels", word_package::rels({{"rId1", kImage, "media/gone.png"}})},
       {"word/_rels/header1.xml.rels", packed, 8, 1000, crc},
       {"word/media/gone.png", "png"}});
  EXPECT_EQ(report(package, {"word/document.xml"}),
            "1 part of the file was not read, so it is not in the saved file: word/media/gone.png");
}

TEST(UnusedMedia, LooksAtTheFirst4000PicturesOnly) {
  std::vector<craft::Entry> entries = {{"word/document.xml", word_package::document()}};
  for (int i = 0; i < 4001; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "word/media/image%04d.png", i);
    entries.push_back({name, ""});
  }
  Package package = open(entries);
  EXPECT_EQ(report(package, {"word/document.xml"}),
            "1 part of the file was not read, so it is not in the saved file: "
            "word/media/image4000.png");
}

// A numbering part with picture bullet 0 (rId7) used by abstract 1 through
// num 5, and picture bullet 1 (rId8) used by abstract 2, which holds a
// style link; `extra` goes inside the numbering root.
std::string numbering(std::string_view extra = "") {
  return "<w:numbering>"
         "<w:numPicBullet w:numPicBulletId=\"0\"><w:pict><v:shape><v:imagedata r:id=\"rId7\"/>"
         "<v:imagedata r:id=\"rId9\"/></v:shape></w:pict></w:numPicBullet>"
         "<w:numPicBullet w:numPicBulletId=\"1\"><w:pict><v:imagedata r:id=\"rId8\"/></w:pict>"
         "</w:numPicBullet>"
         "<w:abstractNum w:abstractNumId=\"1\"><w:lvl><w:lvlPicBulletId w:val=\"0\"/></w:lvl>"
         "</w:abstractNum>"
         "<w:abstractNum w:abstractNumId=\"2\"><w:styleLink w:val=\"Bullets\"/><w:lvl>"
         "<w:lvlPicBulletId w:val=\"1\"/></w:lvl></w:abstractNum>"
         "<w:num w:numId=\"5\"><w:abstractNumId w:val=\"1\"/></w:num>" +
         std::string(extra) + "</w:numbering>";
}

Package bullets_package(std::string_view document_body, std::string_view numbering_extra) {
  return open({{"word/document.xml", word_package::document(document_body)},
               {"word/numbering.xml", numbering(numbering_extra)},
               {"word/_rels/numbering.xml.rels",
                word_package::rels({{"rId7", kImage, "media/bullet0.png"},
                                    {"rId8", kImage, "media/bullet1.png"}})},
               {"word/media/bullet0.png", "png"},
               {"word/media/bullet1.png", "png"}});
}

TEST(ShownPictureBullets, AreTheBulletsOfListsInUse) {
  const std::vector<std::string> read = {"word/document.xml", "word/numbering.xml"};
  Package unused = bullets_package("<w:p/>", "");
  EXPECT_EQ(report(unused, read), std::nullopt);
  EXPECT_TRUE(shown_picture_bullets(unused, unused.names()).empty());

  Package used = bullets_package("<w:p><w:numPr><w:numId w:val=\"5\"/></w:numPr></w:p>", "");
  EXPECT_EQ(shown_picture_bullets(used, used.names()), std::set<std::string>{"rId7"});
  EXPECT_EQ(report(used, read),
            "1 part of the file was not read, so it is not in the saved file: "
            "word/media/bullet0.png");

  // A definition linking to a numbering style shows every style-linked one.
  Package linked =
      bullets_package("<w:p/>",
                      "<w:abstractNum w:abstractNumId=\"3\"><w:numStyleLink w:val=\"Bullets\"/>"
                      "</w:abstractNum>");
  EXPECT_EQ(shown_picture_bullets(linked, linked.names()), std::set<std::string>{"rId8"});
}

}  // namespace
