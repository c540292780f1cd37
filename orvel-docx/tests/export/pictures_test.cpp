// Pictures as the Word writer writes them: one media file per distinct
// picture, named by what its bytes are, sizes fitted to the column, crops
// and turns, and SVG drawn as PNG with the SVG kept beside it.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>

#include "docx_export/state.h"
#include "orvel_base/base64.h"
#include "written.h"

namespace orvel_docx::docx_export {
namespace {

using written::count;
using written::has;
using written::kPng;

// Base64 that must be recognised as a JPEG by its bytes alone: labelled image/png it still has to
// come out as image1.jpeg.
const std::string kJpeg = "/9j/4AAQSkZJRgABAQ==";
// Base64 whose bytes match no picture format the writer recognises, so the mime label alone
// decides the extension: image/bmp gives .bmp, image/gif gives .gif.
const std::string kOther = "AAECAwQFBgcICQ==";

// Builds the JSON of one run by plain joining, with nothing escaped. `extra` holds further members
// of the picture object, such as "crop":[0,0,0,0], without a leading comma or braces; the comma is
// added here, and only when there is something to add.
std::string picture_run(const std::string& mime, const std::string& data,
                        const std::string& extra = "") {
  return R"({"picture":{"mime":")" + mime + R"(","data":")" + data + "\"" +
         (extra.empty() ? "" : "," + extra) + "}}";
}
// Runs, like the blocks of doc_of, are passed as one string already separated by commas, so that a
// test can put several side by side.
std::string para(const std::string& runs) { return R"({"kind":"p","runs":[)" + runs + "]}"; }
std::string doc_of(const std::string& blocks) { return R"({"blocks":[)" + blocks + "]}"; }

// Names come in the order w.parts is walked, and the tests compare whole lists, so an extra,
// missing or differently numbered file fails as well as a wrong extension.
std::vector<std::string> media_names(const written::Written& w) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : w.parts)
    if (name.starts_with("word/media/")) out.push_back(name.substr(11));
  // The 11 above is the length of "word/media/", which leaves "image1.png" of the full part name.
  return out;
}

TEST(WordPictures, EachDistinctPictureIsStoredOnceUnderTheNameItsBytesGive) {
  struct Case {
    const char* what;
    std::string runs;
    std::vector<std::string> media;
    // Image relationships expected in the body's .rels part. The same PNG twice needs just one,
    // which both runs then share.
    std::size_t relationships;
  };
  const Case cases[] = {
      {"the same PNG twice",
       picture_run("image/png", kPng) + "," + picture_run("image/png", kPng),
       {"image1.png"},
       1},
      {"PNG bytes labelled JPEG are a PNG",
       picture_run("image/jpeg", kPng) + "," + picture_run("image/png", kPng),
       {"image1.png"},
       1},
      {"JPEG bytes labelled PNG are a JPEG", picture_run("image/png", kJpeg), {"image1.jpeg"}, 1},
      {"image/jpg is a JPEG", picture_run("image/jpg", kOther), {"image1.jpeg"}, 1},
      {"image/bmp is a bitmap", picture_run("image/bmp", kOther), {"image1.bmp"}, 1},
      {"unknown bytes keep their label", picture_run("image/gif", kOther), {"image1.gif"}, 1},
      {"two pictures",
       picture_run("image/png", kPng) + "," + picture_run("image/jpeg", kJpeg),
       {"image1.png", "image2.jpeg"},
       2},
  };
  for (const auto& c : cases) {
    auto w = written::write(doc_of(para(c.runs)));
    EXPECT_EQ(media_names(w), c.media) << c.what;
    // The closing quote is part of the search, so only relationship types that end in /image are
    // counted.
    EXPECT_EQ(count(w["word/_rels/document.xml.rels"], "/relationships/image\""), c.relationships)
        << c.what;
    const std::string types = w["[Content_Types].xml"];
    for (const auto& m : c.media) {
      // "image1.png" has its dot at 6, so this gives "png". The content types part must declare
      // that extension, or Word cannot tell what the media file is.
      const std::string ext = m.substr(m.find('.') + 1);
      EXPECT_TRUE(has(types, R"(<Default Extension=")" + ext + "\"")) << c.what << "\n" << types;
    }
  }
  // A header's picture and the body's share the media file, each part with
  // its own relationship.
  auto w = written::write(R"({"furniture":[{"role":"header","blocks":[)" +
                          para(picture_run("image/png", kPng)) + R"(]}],"blocks":[)" +
                          para(picture_run("image/png", kPng)) + "]}");
  // The bytes appear in two parts of the package, yet there is still one file.
  EXPECT_EQ(media_names(w), std::vector<std::string>{"image1.png"});
  EXPECT_TRUE(has(w["word/_rels/header1.xml.rels"], "media/image1.png"));
  // Relationship ids belong to the part that uses them, so the header's rId10 is looked up in
  // header1.xml.rels and not in the body's.
  EXPECT_TRUE(has(w["word/header1.xml"], "<a:blip r:embed=\"rId10\"/>")) << w["word/header1.xml"];
}

// A photo or a PNG is stored in the package as it is; the parts and a bitmap
// are deflated.
TEST(WordPictures, PicturesThatCompressThemselvesAreStoredAndTheRestDeflated) {
  // Calls build directly because the test needs the raw archive: the compression method of an
  // entry can't be seen once the parts are unpacked.
  auto built = build(written::doc(doc_of(para(picture_run("image/png", kPng) + "," +
                                              picture_run("image/jpeg", kJpeg) + "," +
                                              picture_run("image/bmp", kOther)))),
                     "2026-12-18T02:00:00Z");
  ASSERT_TRUE(built) << built.error();
  const std::string& bytes = built.value().bytes;
  zip_error_t error;
  // The 0 leaves the buffer with the caller. `bytes` refers into `built`, which therefore has to
  // outlive the archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  std::map<std::string, int> methods;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // st.name points into memory the archive owns. The map key is a copy of it, so the map can
    // still be read after the archive is gone.
    methods[st.name] = st.comp_method;
  }
  // Closes without writing anything back and releases the source too, which the archive took over
  // when it opened.
  zip_discard(z);
  EXPECT_EQ(methods["word/media/image1.png"], ZIP_CM_STORE);
  EXPECT_EQ(methods["word/media/image2.jpeg"], ZIP_CM_STORE);
  EXPECT_EQ(methods["word/media/image3.bmp"], ZIP_CM_DEFLATE);
  EXPECT_EQ(methods["word/document.xml"], ZIP_CM_DEFLATE);
  EXPECT_EQ(methods["[Content_Types].xml"], ZIP_CM_DEFLATE);
}

// Lengths in the output are EMU: 9525 to a pixel and 635 to a twip. The column is 9072 x 635 =
// 5760720, and 1000 px would be 9525000, so the width is cut to the column and the height follows
// in proportion, to 2880360. Without sizes, 480 x 9525 = 4572000 and 320 x 9525 = 3048000. A width
// alone leaves the height at that default and keeps no ratio.
TEST(WordPictures, SizesCropsAndTurns) {
  struct Case {
    const char* what;
    // Members added to the picture's JSON; empty for a picture with nothing but its bytes and
    // label.
    std::string extra;
    // Strings the document part must hold, and strings it must not hold anywhere.
    std::vector<std::string> present, absent;
  };
  // Angles count 60000 to the degree and are brought into one turn: -5400000 + 21600000 =
  // 16200000, while 21600000 becomes 0 and writes no rot. A 100 x 50 px picture is 952500 x
  // 476250; on its side it is 476250 taller than its frame, so 238125 is added above and below.
  // Crops are in 100000ths, left edge first: 50000 + 49000 leaves one percent, which counts as
  // nothing and drops the crop, while a negative edge is kept.
  const Case cases[] = {
      {"a picture wider than the 9072-twip column of an A4 page is fitted",
       R"("widthPx":1000,"heightPx":500)",
       {R"(<wp:extent cx="5760720" cy="2880360"/>)"},
       {}},
      {"an unknown size is 480 x 320", "", {R"(<wp:extent cx="4572000" cy="3048000"/>)"}, {}},
      {"only a width gives the default height",
       R"("widthPx":100)",
       {R"(<wp:extent cx="952500" cy="3048000"/>)"},
       {}},
      {"a turn backwards is normalised",
       R"("turn":{"rot":-5400000})",
       {R"(<a:xfrm rot="16200000">)"},
       {}},
      {"a whole turn is none",
       R"("turn":{"rot":21600000})",
       {R"(<wp:effectExtent l="0" t="0" r="0" b="0"/>)", "<a:xfrm>"},
       {"rot="}},
      {"a flip alone",
       R"("turn":{"rot":0,"flipH":true})",
       {R"(<a:xfrm flipH="1">)", R"(<wp:effectExtent l="0" t="0" r="0" b="0"/>)"},
       {"flipV"}},
      {"a quarter turn widens the effect extent",
       R"("widthPx":100,"heightPx":50,"turn":{"rot":5400000})",
       {R"(<wp:effectExtent l="0" t="238125" r="0" b="238125"/>)"},
       {}},
      {"a crop of nothing", R"("crop":[0,0,0,0])", {}, {"srcRect"}},
      {"a crop leaving nothing", R"("crop":[50000,0,49000,0])", {}, {"srcRect"}},
      {"a crop adding room",
       R"("crop":[-1000,0,0,0])",
       {R"(<a:srcRect l="-1000" t="0" r="0" b="0"/>)"},
       {}},
      {"alt text is escaped",
       R"("alt":"a<b&c")",
       {R"(descr="a&lt;b&amp;c"/><a:graphic>)", R"(name="image1.png" descr="a&lt;b&amp;c")"},
       {}},
  };
  for (const auto& c : cases) {
    // One picture to a document, so a string found, or found absent, can only concern the case at
    // hand.
    auto w = written::write(doc_of(para(picture_run("image/png", kPng, c.extra))));
    const std::string& body = w["word/document.xml"];
    for (const auto& p : c.present)
      EXPECT_TRUE(has(body, p)) << c.what << ": " << p << "\n" << body;
    for (const auto& a : c.absent) EXPECT_FALSE(has(body, a)) << c.what << ": " << a;
  }
}

// The drawing id must be taken only once the bytes have decoded. The first picture fails, so the
// second is still number 1, and the loss is reported in the notes instead of failing the export.
TEST(WordPictures, BadBytesWriteNothingAndUseNoDrawingId) {
  auto w = written::write(
      doc_of(para(picture_run("image/png", "not base64!") + "," + picture_run("image/png", kPng))));
  const std::string& body = w["word/document.xml"];
  EXPECT_EQ(count(body, "<w:drawing>"), 1u);
  EXPECT_TRUE(has(body, R"(<wp:docPr id="1" name="Picture 1")")) << body;
  EXPECT_EQ(w.notes, std::vector<std::string>{"1 picture was left out of the Word file."});
}

// A block image with a wrap is written as wp:anchor inside a paragraph of its own. Without alt
// text, descr is still written, but empty.
TEST(WordPictures, AFloatingImageIsAnchored) {
  auto w = written::write(doc_of(
      R"({"kind":"image","mime":"image/png","data":")" + kPng +
      R"(","widthPx":50,"heightPx":40,"wrap":{"mode":"square","dist":[0,0,0,0],"h":{"from":"column","offset":0},"v":{"from":"paragraph","offset":0}}})"));
  const std::string& body = w["word/document.xml"];
  EXPECT_TRUE(has(body, "<w:p><w:r><w:drawing><wp:anchor ")) << body;
  EXPECT_TRUE(has(body, "<wp:wrapSquare")) << body;
  EXPECT_TRUE(has(
      body, R"(<wp:docPr id="1" name="Picture 1" descr=""/><wp:cNvGraphicFramePr/><a:graphic>)"))
      << body;
}

// The width and height a PNG's header gives.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::string& png) {
  // Reads four bytes, highest first. Each goes through unsigned char, since a plain char may be
  // signed and a byte of 0x80 or more would then fill the upper bits with ones.
  auto be = [&](std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(png[at + 3]));
  };
  // Eight bytes of signature, four of length and four of chunk type put the width at 16 and the
  // height at 20. Anything too short gives 0 x 0, which no expectation here matches.
  return png.size() > 24 ? std::pair(be(16), be(20)) : std::pair(0u, 0u);
}

TEST(WordPictures, AnSvgIsDrawnAsPngWithTheSvgBesideIt) {
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#c00"/></svg>)";
  auto w = written::write(doc_of(para(picture_run("image/svg+xml", orvel_base::base64::encode(svg),
                                                  R"("widthPx":40,"heightPx":20)"))));
  // One picture run makes two media files, the PNG numbered before the SVG.
  EXPECT_EQ(media_names(w), (std::vector<std::string>{"image1.png", "image2.svg"}));
  const std::string& body = w["word/document.xml"];
  // The blip itself embeds the PNG, rId10, and the extension names the SVG, rId11. A reader that
  // doesn't know the extension ignores it and still shows the PNG.
  EXPECT_TRUE(has(
      body,
      R"(<a:blip r:embed="rId10"><a:extLst><a:ext uri="{96DAC541-7B7A-43D3-8B79-37D633B846F1}"><asvg:svgBlip xmlns:asvg="http://schemas.microsoft.com/office/drawing/2016/SVG/main" r:embed="rId11"/>)"))
      << body;
  // Drawn at twice the 40 x 20 the document gives, for sharpness.
  EXPECT_EQ(png_size(w["word/media/image1.png"]), std::pair(80u, 40u));

  // Never past 4096 pixels a side.
  auto huge = svg_to_png(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"><rect width="10" height="10"/></svg>)",
      0, 0);
  ASSERT_TRUE(huge);
  EXPECT_EQ(png_size(*huge).first, 4096u);

  // Nothing outside the SVG is loaded: a picture it names on disk draws as
  // if it were not named.
  const auto dir = std::filesystem::temp_directory_path();
  // The process id keeps test runs going on at the same time from sharing the file.
  const auto outside = dir / ("svg-outside-" + std::to_string(getpid()) + ".png");
  {
    // The inner scope closes the stream, so the picture is complete on disk before the SVG that
    // names it is drawn.
    std::ofstream f(outside, std::ios::binary);
    f << orvel_base::base64::decode(kPng).value();
  }
  const std::string plain =
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8">)";
  auto with = svg_to_png(plain + R"(<image width="8" height="8" xlink:href="file://)" +
                             outside.string() + R"("/></svg>)",
                         0, 0);
  auto without = svg_to_png(plain + "</svg>", 0, 0);
  // Removed ahead of the assertions, because a failing ASSERT leaves the test at once and would
  // leave the file behind.
  std::filesystem::remove(outside);
  ASSERT_TRUE(with && without);
  // Equal bytes mean that the named picture changed no pixel.
  EXPECT_EQ(*with, *without);
  // Markup that doesn't parse gives an empty result.
  EXPECT_FALSE(svg_to_png("<svg", 0, 0));
}

// Made here, small: nested entities, and a text far too long to lay out.
std::string entity_svg(int levels) {
  // Entity e0 is ten letters and every further level repeats the one before it ten times, so level
  // n stands for 10^(n+1) letters. Four levels turn a few hundred bytes of source into 100,000
  // letters.
  std::string dtd = "<!DOCTYPE svg [<!ENTITY e0 \"aaaaaaaaaa\">";
  for (int i = 1; i <= levels; ++i) {
    dtd += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&e" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return dtd +
         "]><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><text "
         "y=\"10\">&e" +
         std::to_string(levels) + ";</text></svg>";
}

// Such an SVG is turned away before drawing, yet the document keeps it: the SVG is written alone,
// as image1.svg, with no PNG before it.
TEST(WordPictures, SvgsThatWouldHoldTheRendererAreWrittenWithoutTheirPng) {
  const auto text_of = [](std::size_t n) {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="400" height="20"><text y="10">)" +
           std::string(n, 'a') + "</text></svg>";
  };
  // The second case expands nothing: declaring an entity is enough to be refused. The last is one
  // letter over the limit, with 2,000 still accepted below.
  const struct {
    const char* what;
    std::string svg;
  } held[] = {
      {"nested entities", entity_svg(4)},
      {"one entity",
       "<!DOCTYPE svg [<!ENTITY a \"b\">]><svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
      {"100,000 letters of text", text_of(100000)},
      {"2,001 letters of text", text_of(2001)},
  };
  for (const auto& c : held) {
    // The clock covers both the check and the whole export, so an export that drew the SVG anyway
    // and took long over it would fail here too.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(svg_drawable(c.svg)) << c.what;
    auto w = written::write(doc_of(para(picture_run(
        "image/svg+xml", orvel_base::base64::encode(c.svg), R"("widthPx":40,"heightPx":20)"))));
    EXPECT_EQ(media_names(w), (std::vector<std::string>{"image1.svg"})) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.what;
  }
  // 2,000 letters are still drawn, in well under a second.
  EXPECT_TRUE(svg_drawable(text_of(2000)));
  EXPECT_TRUE(svg_to_png(text_of(2000), 0, 0));
}

}  // namespace
}  // namespace orvel_docx::docx_export
