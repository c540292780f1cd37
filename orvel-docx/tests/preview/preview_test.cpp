// The entry points: TIFF widths and pixel budgets, the per-import cache and
// its output budget, and the page's picture_preview.
#include "docx_preview/preview.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "docx_preview/dib.h"
#include "orvel_base/base64.h"
#include "pictures.h"

namespace orvel_docx::docx_preview {
namespace {

using testing::Bytes;
using testing::Emf;
using testing::pixels_of;
using testing::tiff_bytes;

std::uint32_t png_width(const std::optional<std::string>& url) {
  const std::string prefix = "data:image/png;base64,";
  if (!url || url->rfind(prefix, 0) != 0) return 0;
  auto png = orvel_base::base64::decode(std::string_view(*url).substr(prefix.size()));
  return png ? pixels_of(*png).width : 0;
}

std::string small_emf(int variant = 0) {
  Emf e;
  e.record(43, Bytes().i32(0).i32(0).i32(10 + variant).i32(10)).eof();
  return e.bytes();
}

TEST(TiffPreview, TargetWidthsFromTheAskedWidth) {
  const struct {
    float asked;
    std::uint32_t target;
  } cases[] = {{400, 800}, {600, 1200},   {0, 600},       {NAN, 600},     {INFINITY, 600},
               {-5, 600},  {299.9f, 600}, {1e9f, 16'384}, {1000.7f, 2001}};
  for (const auto& k : cases) EXPECT_EQ(tiff_target_width(k.asked), k.target) << k.asked;

  const std::string tiff = tiff_bytes(1000, 10);
  const struct {
    float asked;
    std::uint32_t width;
  } widths[] = {{400, 800}, {600, 1000}, {0, 600}, {NAN, 600}};
  for (const auto& k : widths) {
    Budgets b;
    EXPECT_EQ(png_width(preview_within("image/tiff", tiff, b, k.asked)), k.width) << k.asked;
    EXPECT_EQ(b.pixels, Budgets{}.pixels - 10'000);
    EXPECT_EQ(b.records, Budgets{}.records);
  }
  // The colours survive: a picture no wider than its target is not resampled.
  Budgets b;
  auto url = preview_within("image/tiff", tiff_bytes(3, 2), b, 0);
  auto png = orvel_base::base64::decode(url->substr(22));
  EXPECT_EQ(pixels_of(*png).at(2, 1), 0x020107FFu);
}

TEST(TiffPreview, SizesAndBudgetsRefusedBeforeDecoding) {
  Budgets b;
  EXPECT_FALSE(preview_within("image/tiff", tiff_bytes(20'000, 10), b, 0));
  EXPECT_EQ(b.pixels, Budgets{}.pixels);  // too wide: nothing spent
  b.pixels = 1'000;
  EXPECT_FALSE(preview_within("image/tiff", tiff_bytes(40, 40), b, 0));
  EXPECT_EQ(b.pixels, 1'000u);
  EXPECT_TRUE(preview_within("image/tiff", tiff_bytes(20, 50), b, 0));
  EXPECT_EQ(b.pixels, 0u);
  // A header that promises more than the data holds is spent and refused.
  std::string cut = tiff_bytes(64, 64);
  cut.resize(cut.size() / 2);
  Budgets c;
  preview_within("image/tiff", cut, c, 0);
  EXPECT_FALSE(preview_within("image/tiff", "II*\0garbage", c, 0));
  EXPECT_FALSE(preview_within("image/TIFF", tiff_bytes(2, 2), c, 0));
  EXPECT_FALSE(preview_within("image/png", tiff_bytes(2, 2), c, 0));
}

TEST(DocumentPreview, CacheSharesOneBudgetPerImport) {
  reset_document_previews();
  const std::string emf = small_emf();
  auto first = document_preview("image/x-emf", emf, 100);
  ASSERT_TRUE(first);
  const Budgets after_first = document_budgets();
  EXPECT_EQ(after_first.records, Budgets{}.records - 3);
  // The same picture again: the first text, no budget spent, whatever width.
  EXPECT_EQ(document_preview("image/x-emf", emf, 900), first);
  EXPECT_EQ(document_budgets().records, after_first.records);
  // The same TIFF at two widths whose targets differ renders twice.
  const std::string tiff = tiff_bytes(2000, 2);
  auto narrow = document_preview("image/tiff", tiff, 400);
  auto wide = document_preview("image/tiff", tiff, 700);
  EXPECT_EQ(png_width(narrow), 800u);
  EXPECT_EQ(png_width(wide), 1400u);
  EXPECT_EQ(document_budgets().pixels, Budgets{}.pixels - 8'000);
  EXPECT_EQ(document_preview("image/tiff", tiff, 400.4f), narrow);  // same target: cached
  EXPECT_EQ(document_budgets().pixels, Budgets{}.pixels - 8'000);
  // Other types, or the TIFF type in capitals, give nothing and cost nothing.
  EXPECT_FALSE(document_preview("image/TIFF", tiff, 400));
  EXPECT_FALSE(document_preview("image/png", tiff, 400));
  EXPECT_EQ(document_budgets().pixels, Budgets{}.pixels - 8'000);
  // A new import starts full and empty.
  reset_document_previews();
  EXPECT_EQ(document_budgets().pixels, Budgets{}.pixels);
  EXPECT_EQ(document_output_left(), kOutputBudget);
}

TEST(DocumentPreview, AnEmptyRecordBudgetIsCachedAsAbsent) {
  reset_document_previews();
  // Spend the record budget on ten large metafiles of 200,000 records each.
  Emf big;
  for (int i = 0; i < 200'000; ++i) big.record(13, Bytes().i32(0).i32(0));  // ignored records
  std::string base = big.bytes();
  for (int i = 0; i < 10; ++i) {
    std::string variant = base;
    variant[24] = static_cast<char>(i + 1);  // a different bounds byte: another picture
    document_preview("image/x-emf", variant, 0);
  }
  EXPECT_EQ(document_budgets().records, 0u);
  const std::string emf = small_emf();
  EXPECT_FALSE(document_preview("image/x-emf", emf, 0));
  reset_document_previews();
  EXPECT_TRUE(document_preview("image/x-emf", emf, 0));
}

TEST(DocumentPreview, OutputBudgetLimitsWhatOneImportWrites) {
  reset_document_previews();
  // A metafile of many large paths writes several MiB of SVG from a small file.
  Emf e;
  Bytes pts = Bytes().i32(0).i32(0).i32(0).i32(0).u32(10'000);
  for (int i = 0; i < 10'000; ++i) pts.i16(i * 7 % 30'000 + 10'000).i16(i * 13 % 30'000 + 10'000);
  for (int r = 0; r < 150; ++r) e.record(87, pts);
  const std::string base = e.bytes();
  std::uint64_t written = 0;
  int absent = 0;
  for (int i = 0; i < 8; ++i) {
    std::string variant = base;
    variant[24] = static_cast<char>(i + 1);
    auto url = document_preview("image/x-emf", variant, 0);
    if (url)
      written += url->size();
    else
      ++absent;
  }
  EXPECT_LE(written, kOutputBudget);
  EXPECT_GT(written, kOutputBudget / 2);
  EXPECT_GT(absent, 0);
  EXPECT_EQ(document_output_left(), kOutputBudget - written);
  reset_document_previews();
}

TEST(PicturePreview, DataUrlsFromThePage) {
  const std::string emf = small_emf();
  const std::string tiff = tiff_bytes(1000, 4);
  const std::string b64 = orvel_base::base64::encode(emf);
  const std::string tb64 = orvel_base::base64::encode(tiff);
  std::string unpadded = orvel_base::base64::encode(emf + std::string(1, '\0'));
  ASSERT_EQ(unpadded.back(), '=');
  unpadded.erase(unpadded.find('='));
  const struct {
    const char* name;
    std::string url;
    bool preview;
  } cases[] = {
      {"an EMF", "data:image/x-emf;base64," + b64, true},
      {"a TIFF type in capitals", "data:IMAGE/TIFF;base64," + tb64, true},
      {"blanks around the payload", "data:image/x-emf;base64,  " + b64 + "\n ", true},
      {"a line break inside the payload",
       "data:image/x-emf;base64," + b64.substr(0, 8) + "\n" + b64.substr(8), false},
      {"a PNG needs no preview", "data:image/png;base64," + b64, false},
      {"not a data URL", "image/x-emf;base64," + b64, false},
      {"no base64 marker", "data:image/x-emf," + b64, false},
      {"padding missing", "data:image/x-emf;base64," + unpadded, false},
      {"an empty payload", "data:image/x-emf;base64,", false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(bool(orvel_docx::picture_preview(k.url, 0)), k.preview) << k.name;
  EXPECT_EQ(png_width(orvel_docx::picture_preview("data:image/tiff;base64," + tb64, NAN)), 600u);
  EXPECT_EQ(png_width(orvel_docx::picture_preview("data:image/tiff;base64," + tb64, 450)), 900u);
}

}  // namespace
}  // namespace orvel_docx::docx_preview

namespace orvel_docx::docx_preview {
namespace {

std::vector<std::uint8_t> rgba_of(const std::optional<std::string>& url) {
  if (!url) return {};
  auto png = orvel_base::base64::decode(std::string_view(*url).substr(22));
  return png ? testing::pixels_of(*png).rgba : std::vector<std::uint8_t>{};
}

// Variants of one picture: what tiffcp writes (LZW, PackBits, tiles) and
// 16 bits a sample all decode to the same pixels.
TEST(TiffPreview, LayoutsCompressionsAndDepths) {
  Budgets b;
  const std::string plain = tiff_bytes(40, 30);
  const auto expected = rgba_of(preview_within("image/tiff", plain, b, 0));
  ASSERT_EQ(expected.size(), 40u * 30 * 4);
  EXPECT_EQ(rgba_of(preview_within("image/tiff", tiff_bytes(40, 30, 16), b, 0)), expected);

  // Uncompressed tiles of 16 pixels: one whole tile, and a picture whose
  // right and bottom tiles are mostly padding.
  EXPECT_EQ(rgba_of(preview_within("image/tiff", testing::tiled_tiff_bytes(40, 30, 16), b, 0)),
            expected);
  const auto one_tile = rgba_of(preview_within("image/tiff", tiff_bytes(16, 16), b, 0));
  ASSERT_EQ(one_tile.size(), 16u * 16 * 4);
  EXPECT_EQ(rgba_of(preview_within("image/tiff", testing::tiled_tiff_bytes(16, 16, 16), b, 0)),
            one_tile);

  if (std::system("command -v tiffcp >/dev/null 2>&1") != 0) {
    std::puts("tiffcp (libtiff-tools) is absent: its variants were not made");
    return;
  }
  char made[] = "/tmp/preview-variants-XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  const std::string dir = made;
  const std::string source = dir + "/variant-source.tif";
  std::ofstream(source, std::ios::binary) << plain;
  for (const char* options :
       {"-c lzw", "-c packbits", "-t -w 32 -l 32", "-t -w 16 -l 16 -c lzw", "-c zip -p separate"}) {
    const std::string out = dir + "/variant.tif";
    const std::string cmd =
        std::string("tiffcp ") + options + " '" + source + "' '" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << options;
    EXPECT_EQ(rgba_of(preview_within("image/tiff", testing::read_file(out), b, 0)), expected)
        << options;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvel_docx::docx_preview
