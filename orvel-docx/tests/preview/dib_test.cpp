// DIBs to PNG: row order, palettes, masks, alpha, embedded PNG, and the
// budget charged before anything is decoded.
#include "docx_preview/dib.h"

#include <gtest/gtest.h>

#include "docx_preview/canvas.h"
#include "pictures.h"

namespace orvel_docx::docx_preview {
namespace {

using testing::Bytes;
using testing::info_header;
using testing::pixels_of;

// A refusal shows as an empty png, and charged then tells whether it came before or after the
// pixels were paid for.
struct Decoded {
  std::optional<std::string> png;
  std::uint64_t charged = 0;
};

// Each call gets its own Canvas, so charged belongs to this picture alone. The default budget is
// above what the cases need: even 4096 × 4097, or 16,781,312 pixels, would fit, so that refusal
// comes from the size limit and not from the budget.
Decoded decode(const Bytes& info, const Bytes& bits, std::uint64_t budget = 100'000'000) {
  Canvas c(budget);
  auto png = dib_png(c, info.s, bits.s);
  return {png, c.pixels_used};
}

// Rows are padded to four bytes and 24-bit pixels are stored blue, green, red. Two such pixels
// take 6 bytes, so a u16(0) follows them.
TEST(Dib, PixelFormats) {
  const struct {
    const char* name;
    Bytes info, bits;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA, left to right, top to bottom
  } cases[] = {
      {"24-bit, bottom-up: the first stored row is drawn last",
       info_header(2, 2, 24),
       Bytes()
           .u8(0)
           .u8(0)
           .u8(255)
           .u8(0)
           .u8(255)
           .u8(0)
           .u16(0)  // red, green
           .u8(255)
           .u8(0)
           .u8(0)
           .u8(255)
           .u8(255)
           .u8(255)
           .u16(0),  // blue, white
       {0x0000FFFF, 0xFFFFFFFF, 0xFF0000FF, 0x00FF00FF}},
      {"24-bit, top-down",
       info_header(1, -2, 24),
       Bytes().u8(0).u8(0).u8(255).u8(0).u8(255).u8(0).u8(0).u8(0),
       {0xFF0000FF, 0x0000FFFF}},
      {"8-bit with two colours used: other indexes are black",
       info_header(3, 1, 8, 0, 2).u32(0x00112233).u32(0x00445566),
       Bytes().u8(1).u8(0).u8(2).u8(0),
       {0x445566FF, 0x112233FF, 0x000000FF}},
      {"1-bit, most significant bit first",
       info_header(3, 1, 1).u32(0).u32(0x00FFFFFF),
       Bytes().u8(0b10100000).u8(0).u16(0),
       {0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF}},
      {"4-bit",
       info_header(2, 1, 4, 0, 3).u32(0).u32(0x000000FF).u32(0x0000FF00),
       Bytes().u8(0x21).u8(0).u16(0),
       {0x00FF00FF, 0x0000FFFF}},
      {"16-bit 5-5-5 without masks: 0x7FFF is white",
       info_header(2, 1, 16),
       Bytes().u16(0x7FFF).u16(0x7C00),
       {0xFFFFFFFF, 0xFF0000FF}},
      {"16-bit 5-6-5 bit fields",
       info_header(2, 1, 16, 3).u32(0xF800).u32(0x07E0).u32(0x001F),
       Bytes().u16(0x07E0).u16(0x001F),
       {0x00FF00FF, 0x0000FFFF}},
      {"32-bit with every alpha 0 is opaque",
       info_header(2, 1, 32),
       Bytes().u32(0x00102030).u32(0x00405060),
       {0x102030FF, 0x405060FF}},
      {"32-bit with one alpha set keeps every alpha",
       info_header(2, 1, 32),
       Bytes().u32(0x80102030).u32(0x00405060),
       {0x10203080, 0x40506000}},
      {"32-bit bit fields with full-width masks",
       info_header(1, 1, 32, 3).u32(0xFFFF0000).u32(0x0000FF00).u32(0x000000FF),
       Bytes().u32(0xFFFF8040),
       {0xFF8040FF}},
  };
  for (const auto& k : cases) {
    auto d = decode(k.info, k.bits);
    ASSERT_TRUE(d.png) << k.name;
    auto px = pixels_of(*d.png);
    // pixels_of gives 0 × 0 for a PNG it cannot decode, which fails here. The match also keeps the
    // loop below inside the image, because Pixels::at checks no bounds.
    ASSERT_EQ(std::uint64_t(px.width) * px.height, k.pixels.size()) << k.name;
    for (std::size_t i = 0; i < k.pixels.size(); ++i)
      EXPECT_EQ(px.at(i % px.width, i / px.width), k.pixels[i]) << k.name << " pixel " << i;
  }
}

// The charge tells how far an input got. The 4 × 4 picture at 24 bits needs four rows of 12 bytes,
// 48 in all, and has 47, yet its 16 pixels are spent. INT32_MIN has no positive counterpart in 32
// bits and costs nothing. Padding the info to 44 bytes leaves room for one mask of the three.
TEST(Dib, RefusalsAndWhatTheyCost) {
  const struct {
    const char* name;
    Bytes info, bits;
    std::uint64_t charged;
  } cases[] = {
      {"run-length compression: no image, budget spent", info_header(4, 4, 8, 1), Bytes().pad(64),
       16},
      {"over 16,777,216 pixels: refused before decoding", info_header(4096, 4097, 1), Bytes(), 0},
      {"the old core header", Bytes().u32(12).u16(2).u16(2).u16(1).u16(24).pad(20), Bytes().pad(16),
       0},
      {"too few bits for the rows", info_header(4, 4, 24), Bytes().pad(47), 16},
      {"an unknown depth", info_header(1, 1, 2), Bytes().pad(4), 1},
      {"a zero width", info_header(0, 4, 24), Bytes().pad(64), 1},
      {"the smallest height", info_header(1, INT32_MIN, 24), Bytes().pad(64), 0},
      {"bit fields without room for the masks", info_header(1, 1, 32, 3).pad(44), Bytes().pad(4),
       1},
      {"a short info block", Bytes().u32(40).i32(3), Bytes(), 1},
      {"an embedded picture that is not one", info_header(1, 1, 0, 5), Bytes().raw("nope"), 0},
  };
  for (const auto& k : cases) {
    auto d = decode(k.info, k.bits);
    EXPECT_FALSE(d.png) << k.name;
    EXPECT_EQ(d.charged, k.charged) << k.name;
  }
  // The estimate is charged, at least 1, and never past the budget.
  Canvas c(20);
  // This takes 16 of the 20. The same picture again needs 16 with 4 left, so it is refused and the
  // count stays at 16.
  EXPECT_TRUE(dib_png(c, info_header(4, 4, 24).s, Bytes().pad(48).s));
  EXPECT_FALSE(dib_png(c, info_header(4, 4, 24).s, Bytes().pad(48).s));
  EXPECT_EQ(c.pixels_used, 16u);
  // One pixel would still fit in the 4 left, so the refusal that follows comes from this flag.
  c.truncated = true;
  EXPECT_FALSE(dib_png(c, info_header(1, 1, 24).s, Bytes().pad(4).s));
}

// Compression 5 marks the bits as a whole PNG, so the header gives a depth of 0. The charge is 2 ×
// 1 pixels.
TEST(Dib, EmbeddedPngIsDecodedAndReencoded) {
  Image img{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
  auto png = png_of(img);
  ASSERT_TRUE(png);
  Canvas c(100);
  auto out = dib_png(c, info_header(2, 1, 0, 5).s, *png);
  ASSERT_TRUE(out);
  EXPECT_EQ(c.pixels_used, 2u);
  auto px = pixels_of(*out);
  // The second pixel's bytes 4, 5, 6, 128 come back in order, so its partial alpha survives both
  // the decoding and the new encoding.
  EXPECT_EQ(px.at(1, 0), 0x04050680u);
}

TEST(ImageHelpers, SizesFormatsAndScaling) {
  EXPECT_FALSE(dimensions("not a picture"));
  Image img{3, 2, std::vector<std::uint8_t>(24, 200)};
  auto png = png_of(img);
  ASSERT_TRUE(png);
  EXPECT_EQ(sniff(*png), ImageFormat::png);
  EXPECT_EQ(dimensions(*png), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));
  EXPECT_FALSE(png_of(Image{2, 2, std::vector<std::uint8_t>(3)}));
  // A truncated PNG decodes to nothing rather than to garbage.
  EXPECT_FALSE(decode_limited(png->substr(0, png->size() - 20)));

  // Scaling keeps the ratio and a flat colour stays flat.
  Image wide{1000, 500, std::vector<std::uint8_t>(1000 * 500 * 4, 90)};
  Image small = scale_to_width(wide, 300);
  EXPECT_EQ(small.width, 300u);
  EXPECT_EQ(small.height, 150u);
  // An assertion, so a wrong result stops at the first bad byte instead of reporting up to 180,000
  // of them.
  for (std::uint8_t v : small.rgba) ASSERT_EQ(v, 90);
  // A two-colour edge keeps both colours at the ends and blends between.
  Image edge{4, 1, {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
  Image half = scale_to_width(edge, 2);
  // Bytes 0 and 4 are the reds of the left and right pixels. Averaging each half alone would give
  // 0 and 255; the loose limits also accept a filter that reaches across the edge.
  EXPECT_LT(half.rgba[0], 80);
  EXPECT_GT(half.rgba[4], 175);
}

}  // namespace
}  // namespace orvel_docx::docx_preview
