// Attribute values, references, quoted values, metafile sizes, VML crops,
// chart-extension requirements and cross-reference targets.
#include "docx_common/attributes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "docx_fields/targets.h"
#include "orvel_xml/reader.h"

namespace {

using namespace orvel_docx::docx_import;

// The first start or empty tag of `xml`, read with namespaces off; the
// reader (and so the event) lives as long as the holder.
struct FirstTag {
  // The text must contain a tag, because the loop advances until it stands on one. options() is
  // static, so it can be called while the members are still being built.
  explicit FirstTag(std::string text) : xml(std::move(text)), reader(xml, options()) {
    while (!reader.next().is_element()) {
      if (reader.event().kind == orvel_xml::Kind::error ||
          reader.event().kind == orvel_xml::Kind::eof)
        ADD_FAILURE() << "no tag in " << xml;
      if (reader.event().kind == orvel_xml::Kind::error) break;
    }
  }
  static orvel_xml::Options options() {
    orvel_xml::Options o;
    o.namespaces = false;
    // One test puts the byte FF, which is not valid UTF-8, into a value to see what attr makes of
    // it, so the reader is told not to check the encoding.
    o.check_encoding = false;
    return o;
  }
  const orvel_xml::Event& tag() const { return reader.event(); }
  // Must stay declared before reader: members are built in declaration order, and the reader is
  // constructed from this string.
  std::string xml;
  orvel_xml::Reader reader;
};

TEST(Attr, MatchesTheQualifiedNameAsWrittenAndDecodes) {
  // The stray byte FF is expected back as U+FFFD, and decoding happens once only, so the escaped
  // ampersand in w:raw leaves the text of a reference and not a "less than" sign.
  FirstTag t("<w:x w:val=\"a&amp;b&#x263A;\" x:val=\"other\" w:bad=\"\xff!\" w:raw=\"&amp;lt;\"/>");
  EXPECT_EQ(attr(t.tag(), "w:val"), "a&b\xe2\x98\xba");
  EXPECT_EQ(attr(t.tag(), "x:val"), "other");
  EXPECT_EQ(attr(t.tag(), "val"), std::nullopt);
  EXPECT_EQ(attr(t.tag(), "W:val"), std::nullopt);
  EXPECT_EQ(attr(t.tag(), "w:bad"), "\xef\xbf\xbd!");
  EXPECT_EQ(attr(t.tag(), "w:raw"), "&lt;");
  FirstTag other("<w:x v:val=\"1\"/>");
  EXPECT_EQ(attr(other.tag(), "w:val"), std::nullopt);
}

TEST(Unescape, ResolvesOnlyWhatItShould) {
  // Whatever cannot be resolved stays as written. That covers surrogates, numbers above 10FFFF,
  // names outside XML's five, and control characters except tab, line feed and carriage return. A
  // plus sign before the digits is accepted, a minus is not. In "&&amp;" the first ampersand stays
  // and the second still starts a reference.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"a&amp;b", "a&b"},
      {"&#65;&#x42;", "AB"},
      {"&#x+41;", "A"},
      {"&#+65;", "A"},
      {"&#X41;&#xa9;", "A\xc2\xa9"},
      {"&#-65;", "&#-65;"},
      {"&#+;", "&#+;"},
      {"&#x;", "&#x;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#9;&#10;&#13;", "\t\n\r"},
      {"&#7;", "&#7;"},
      {"&#0;", "&#0;"},
      {"&#127;&#x9F;&#160;", "&#127;&#x9F;\xc2\xa0"},
      {"&nbsp;", "&nbsp;"},
      {"& x;", "& x;"},
      {"&0000000065;", "&0000000065;"},
      {"&#0000065;", "A"},
      {"&#00000065;", "A"},              // the ";" ten bytes after the "&"
      {"&#000000065;", "&#000000065;"},  // eleven
      {"a & b", "a & b"},
      {"&amp", "&amp"},
      {"&amp;lt;", "&lt;"},
      {"&&amp;", "&&"},
      {"&lt;&gt;&quot;&apos;", "<>\"'"},
      {"&;", "&;"},
      {"&#x1F600;", "\xf0\x9f\x98\x80"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unescape(in), out) << in;
}

TEST(QuotedValues, TakesEveryClosedValueUpTo128Bytes) {
  const std::string long_value(129, 'x');
  // Finding rId3 shows that an overlong value is skipped through its closing quote. Were the scan
  // to resume inside it, that closing quote would open a new value and every later pair would be
  // shifted by one. The apostrophe in "it's" opens a value that runs up to the one before "end",
  // swallowing rId4.
  const std::string text =
      "<a b=\"rId1\" c='rId2' d=\"" + long_value + "\" e=\"\" f=\"rId3\"/>it's \"rId4\" the 'end";
  const auto values = quoted_values(text);
  EXPECT_TRUE(values.contains("rId1"));
  EXPECT_TRUE(values.contains("rId2"));
  EXPECT_TRUE(values.contains(""));
  EXPECT_TRUE(values.contains("rId3"));
  EXPECT_FALSE(values.contains(long_value));
  EXPECT_FALSE(values.contains("rId4"));  // inside the apostrophe's "value"
  EXPECT_TRUE(values.contains("s \"rId4\" the "));
  // 128 bytes is still accepted; the 129 above is the first length refused.
  EXPECT_TRUE(quoted_values("'" + std::string(128, 'y') + "'").contains(std::string(128, 'y')));
  EXPECT_EQ(quoted_values("a=\"1\" b=\"2").size(), 1u);  // unclosed: only what came before
}

// Low byte first whatever the host's own order: 0x0102 becomes 02 01 00 00.
std::string le32(std::uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}
// The low half comes first in little-endian order, so the first two bytes are the 16-bit value.
std::string le16(std::uint16_t v) { return le32(v).substr(0, 2); }

// The shortest header the size can be read from, 44 bytes: the frame's left, top, right and bottom
// start at byte 24, and the signature fills bytes 40 to 43.
std::string emf(std::int32_t right, std::int32_t bottom) {
  std::string b = le32(1) + std::string(20, '\0') + le32(0) + le32(0) +
                  le32(static_cast<std::uint32_t>(right)) +
                  le32(static_cast<std::uint32_t>(bottom)) + le32(0x464D4520);
  return b;
}

// A placeable header up to its units per inch: the box starts at byte 6 with left and top 0, and
// the units stand at byte 14.
std::string wmf(std::int16_t right, std::int16_t bottom, std::uint16_t units) {
  return le32(0x9AC6CDD7) + le16(0) + le16(0) + le16(0) + le16(static_cast<std::uint16_t>(right)) +
         le16(static_cast<std::uint16_t>(bottom)) + le16(units);
}

TEST(MetafileSize, ReadsEmfFramesAndPlaceableWmfBoxes) {
  // The EMF frame is in hundredths of a millimetre: 21000 is 210 mm, and 210 / 25.4 * 96 gives
  // about 793.7 pixels.
  const auto a4 = metafile_size_px("image/x-emf", emf(21000, 29700));
  ASSERT_TRUE(a4);
  EXPECT_NEAR(a4->width, 793.7, 0.05);
  EXPECT_NEAR(a4->height, 1122.5, 0.05);
  // 1440 units at 1440 to the inch are one inch, 96 pixels; 720 are half of that.
  const auto inch = metafile_size_px("image/x-wmf", wmf(1440, 720, 1440));
  ASSERT_TRUE(inch);
  EXPECT_FLOAT_EQ(inch->width, 96);
  EXPECT_FLOAT_EQ(inch->height, 48);

  // Units per inch are the divisor, so 0 can give no size.
  EXPECT_FALSE(metafile_size_px("image/x-wmf", wmf(1440, 720, 0)));
  // 20 metres would be about 75,590 pixels wide, which is refused as too large.
  EXPECT_FALSE(metafile_size_px("image/x-emf", emf(2'000'000, 29700)));
  EXPECT_FALSE(metafile_size_px("image/x-emf", emf(10, 29700)));  // under one pixel wide
  // One byte short, so the signature is incomplete.
  EXPECT_FALSE(metafile_size_px("image/x-emf", emf(21000, 29700).substr(0, 43)));
  EXPECT_FALSE(metafile_size_px("image/png", emf(21000, 29700)));
  std::string unsigned_emf = emf(21000, 29700);
  unsigned_emf[40] = 'X';
  EXPECT_FALSE(metafile_size_px("image/x-emf", unsigned_emf));
  // With left and top at 0 these edges give a negative extent, which is no size.
  EXPECT_FALSE(metafile_size_px("image/x-emf", emf(INT32_MIN, INT32_MIN)));
}

TEST(VmlCrop, ReadsFractionsAndFixedPoint) {
  using Crop = orvel_docx::docx_model::Crop;
  // Crop lists left, top, right, bottom in thousandths of a percent. A trailing "f" means
  // 65536ths: 32768f is one half, 50000, and 6553f comes to 9999. Two halves from opposite sides
  // leave nothing to show, so there is no crop; unreadable or non-finite values count as no crop
  // either.
  const std::pair<std::string, std::optional<Crop>> cases[] = {
      {"<v:imagedata cropleft=\"32768f\"/>", Crop{50000, 0, 0, 0}},
      {"<v:imagedata croptop=\" 0.25 \" cropbottom=\"-0.1\"/>", Crop{0, 25000, 0, -10000}},
      {"<v:imagedata cropright=\"6553f\" cropleft=\"+0.00001\"/>", Crop{1, 0, 9999, 0}},
      {"<v:imagedata cropleft=\"0.5\" cropright=\"0.5\"/>", std::nullopt},
      {"<v:imagedata cropleft=\"abc\" croptop=\"inf\" cropright=\"nan\"/>", std::nullopt},
      {"<v:imagedata cropleft=\"-1e9\"/>", std::nullopt},  // clamped, then below -999999
      {"<v:imagedata/>", std::nullopt},
  };
  for (const auto& [xml, crop] : cases) {
    FirstTag t(xml);
    EXPECT_EQ(vml_crop(t.tag()), crop) << xml;
  }
}

TEST(RequiresChartex, WantsCxAndDigits) {
  // One matching word among several is enough, and a tab separates words as a space does. The
  // digits must follow "cx" and run to the word's end, so "cx1a" fails.
  EXPECT_TRUE(requires_chartex("cx1 a14"));
  EXPECT_TRUE(requires_chartex("a14\tcx14"));
  EXPECT_FALSE(requires_chartex("cx"));
  EXPECT_FALSE(requires_chartex("cxa"));
  EXPECT_FALSE(requires_chartex("cx1a"));
  EXPECT_FALSE(requires_chartex(""));
}

TEST(CrossReferenceTargets, ComeFromTopLevelBlocks) {
  using orvel_docx::docx_model::Block;
  using orvel_docx::docx_model::Run;
  std::vector<Block> blocks(5);
  // The second run has no mark and must not add an empty name to the bookmarks.
  blocks[0].runs = {Run{}, Run{}};
  blocks[0].runs[0].mark = "_Ref1";
  // A caption without a kind is listed apart from one that has it, as blocks 1 and 2 show.
  blocks[1].style = "Caption", blocks[1].id = "fig1";
  blocks[2].style = "Caption", blocks[2].caption_kind = "Table", blocks[2].id = "tab1";
  blocks[3].style = "Heading2", blocks[3].id = "h1";
  // A heading whose number is switched off is no target, and the heading nested inside this block
  // is left out too, so h1 alone remains.
  blocks[4].style = "Heading1", blocks[4].id = "h2", blocks[4].number_off = true;
  Block nested;
  nested.style = "Heading1", nested.id = "inner";
  blocks[4].blocks.push_back(nested);
  const Targets t = cross_reference_targets(blocks);
  EXPECT_EQ(t.bookmarks, std::set<std::string>{"_Ref1"});
  EXPECT_EQ(t.untyped_captions, std::set<std::string>{"fig1"});
  EXPECT_EQ(t.typed_captions, std::set<std::string>{"tab1"});
  EXPECT_EQ(t.headings, std::set<std::string>{"h1"});
}

}  // namespace
