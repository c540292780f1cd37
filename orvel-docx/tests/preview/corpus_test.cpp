// Real pictures of the shared corpus: every one gives a preview or none, in
// bounded time, and the SVG previews are documents rsvg-convert can draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive.hpp"
#include "docx_preview/preview.h"
#include "orvel_base/base64.h"
#include "pictures.h"

namespace orvel_docx::docx_preview {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> mime_of(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".emf") return "image/x-emf";
  if (ext == ".wmf") return "image/x-wmf";
  if (ext == ".tif" || ext == ".tiff") return "image/tiff";
  return std::nullopt;
}

// The corpus pictures whose previews were reviewed and kept as goldens.
// Left out: tika__testWMF_charset.wmf, whose Chinese file name is drawn in
// whatever CJK font the machine has, if any.
// Reviewed differences from LibreOffice: poi__nested_wmf.emf fills its
// circles with the grey that stands for pattern brushes, and
// docx4j__gradient.emf draws its two gradient bitmaps at their logical
// places (blits do not take the world transform), so they overlap.
constexpr const char* kReviewed[] = {"docx4j__gradient.emf",
                                     "poi__SimpleEMF_mac.emf",
                                     "poi__nested_wmf.emf",
                                     "poi__santa.wmf",
                                     "poi__vector_image.emf",
                                     "python-docx__CVS_LOGO.WMF",
                                     "tika__testEMF.emf",
                                     "tika__testEMF_zero_coords.emf",
                                     "python-docx__72-dpi.tiff",
                                     "python-docx__little-endian.tif",
                                     "tika__testTIFF_multipage.tif",
                                     "python-docx__300-dpi.TIF"};

bool have_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

// An SVG preview must be a document rsvg-convert draws at the width asked;
// a TIFF preview is a PNG.
void check_drawable(const std::string& mime, const std::optional<std::string>& url,
                    const std::string& name, bool rsvg) {
  if (!url) return;
  if (mime == "image/tiff") {
    EXPECT_EQ(url->rfind("data:image/png;base64,", 0), 0u) << name;
    return;
  }
  const std::string svg = testing::svg_of(url);
  ASSERT_FALSE(svg.empty()) << name;
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  if (!rsvg) return;
  const fs::path out = fs::temp_directory_path() / "orvel-preview-corpus";
  fs::create_directories(out);
  const fs::path svg_path = out / (name + ".svg"), png_path = out / (name + ".png");
  std::ofstream(svg_path, std::ios::binary) << svg;
  const std::string cmd =
      "rsvg-convert -w 400 -o '" + png_path.string() + "' '" + svg_path.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
  EXPECT_EQ(testing::pixels_of(testing::read_file(png_path.string())).width, 400u) << name;
}

// The EMF, WMF and TIFF entries of a Word document, by name.
std::vector<std::pair<std::string, std::string>> media_of(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  auto opened = orvel_container::open_archive_file(path);
  if (!opened) return out;
  zip_t* zip = opened->archive.get();
  for (std::size_t i = 0; i < opened->names.size(); ++i) {
    if (!mime_of(opened->names[i]) || opened->names[i].find('/') == std::string::npos) continue;
    zip_stat_t st;
    if (zip_stat_index(zip, i, 0, &st) != 0 || st.size > (64u << 20)) continue;
    orvel_container::ZipEntry entry(zip_fopen_index(zip, i, 0));
    if (!entry) continue;
    std::string data(st.size, '\0');
    if (zip_fread(entry.get(), data.data(), st.size) != static_cast<zip_int64_t>(st.size)) continue;
    out.emplace_back(opened->names[i], std::move(data));
  }
  return out;
}

TEST(CorpusPictures, EveryPictureGivesADrawablePreviewOrNone) {
  const fs::path dir = fs::path(ORVEL_CORPUS_DIR) / "images";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared corpus at " << dir;
  const bool rsvg = have_rsvg();
  for (const auto& entry : fs::directory_iterator(dir)) {
    auto mime = mime_of(entry.path());
    if (!mime) continue;
    const std::string data = testing::read_file(entry.path().string());
    Budgets b;
    auto url = preview_within(*mime, data, b, 400);
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(url) << name;
    check_drawable(*mime, url, name, rsvg);
  }
  if (!rsvg) std::puts("rsvg-convert is absent: the SVG previews were not drawn");
}

TEST(CorpusPictures, MetafilesInsideWordDocuments) {
  const fs::path dir = fs::path(ORVEL_CORPUS_DIR) / "docx";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared corpus at " << dir;
  const bool rsvg = have_rsvg();
  for (const char* doc :
       {"docx4j__EMF", "poi__EmbeddedDocument", "oxsdk__equation-1", "oxsdk__complex2005_12rtm"}) {
    auto media = media_of((dir / (std::string(doc) + ".docx")).string());
    EXPECT_FALSE(media.empty()) << doc;
    int drawn = 0;
    for (const auto& [name, data] : media) {
      auto mime = mime_of(name);
      Budgets b;
      auto url = preview_within(*mime, data, b, 400);
      // This one holds only escape records (an equation editor's own data):
      // nothing to draw, so no preview.
      const bool empty =
          name == "word/media/image13.wmf" && std::string(doc) == "oxsdk__complex2005_12rtm";
      EXPECT_EQ(bool(url), !empty) << doc << " " << name;
      // rsvg-convert draws the first few of each document; the rest are
      // checked for a well-formed start only, to keep the test quick.
      check_drawable(*mime, url, std::string(doc) + "-" + fs::path(name).filename().string(),
                     rsvg && ++drawn <= 6);
    }
  }
}

// ---- goldens -----------------------------------------------------------------

const std::string kGoldens = std::string(ORVEL_SOURCE_DIR) + "/orvel-docx/tests/preview/golden/";

// The preview drawn as a PNG 240 pixels wide by rsvg-convert: an SVG as it
// is, a PNG inside an SVG of its own size (so both go through one
// resampler).
std::optional<testing::Pixels> drawn(const std::optional<std::string>& url,
                                     const std::string& name) {
  if (!url) return std::nullopt;
  const fs::path out = fs::temp_directory_path() / "orvel-preview-goldens";
  fs::create_directories(out);
  const fs::path svg = out / (name + ".svg"), png = out / (name + ".png");
  std::string text = testing::svg_of(url);
  if (text.empty()) {
    const auto bytes = orvel_base::base64::decode(std::string_view(*url).substr(22));
    if (!bytes) return std::nullopt;
    const auto pixels = testing::pixels_of(*bytes);
    const std::string w = std::to_string(pixels.width), h = std::to_string(pixels.height);
    text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\"><image width=\"" + w + "\" height=\"" + h + "\" href=\"" + *url + "\"/></svg>";
  }
  std::ofstream(svg, std::ios::binary) << text;
  const std::string cmd =
      "rsvg-convert -w 240 -o '" + png.string() + "' '" + svg.string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  return testing::pixels_of(testing::read_file(png.string()));
}

// Previews reviewed once beside LibreOffice's rendering of the same files
// (regenerated with ORVEL_UPDATE_GOLDENS=1, then looked at again). A
// channel may differ by 48 and at most 1% of the pixels by more, for
// librsvg's anti-aliasing across versions.
TEST(CorpusPictures, PreviewsLookAsReviewed) {
  const fs::path dir = fs::path(ORVEL_CORPUS_DIR) / "images";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared corpus at " << dir;
  if (!have_rsvg()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  const bool update = std::getenv("ORVEL_UPDATE_GOLDENS") != nullptr;
  for (const char* file : kReviewed) {
    SCOPED_TRACE(file);
    const fs::path path = dir / file;
    if (!fs::exists(path)) continue;
    Budgets b;
    const auto url = preview_within(*mime_of(path), testing::read_file(path.string()), b, 240);
    const auto pixels = drawn(url, file);
    ASSERT_TRUE(pixels && pixels->width == 240);
    const std::string golden = kGoldens + path.stem().string() + ".png";
    if (update) {
      fs::copy_file(
          fs::temp_directory_path() / "orvel-preview-goldens" / (std::string(file) + ".png"),
          golden, fs::copy_options::overwrite_existing);
      continue;
    }
    const auto expected = testing::pixels_of(testing::read_file(golden));
    ASSERT_EQ(pixels->width, expected.width) << golden;
    ASSERT_EQ(pixels->height, expected.height) << golden;
    std::size_t off = 0;
    for (std::size_t i = 0; i < pixels->rgba.size(); i += 4) {
      for (std::size_t k = 0; k < 4; ++k) {
        if (std::abs(pixels->rgba[i + k] - expected.rgba[i + k]) > 48) {
          ++off;
          break;
        }
      }
    }
    EXPECT_LE(off * 100, pixels->rgba.size() / 4) << off << " pixels differ";
  }
}

}  // namespace
}  // namespace orvel_docx::docx_preview
