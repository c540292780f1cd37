// Real pictures of the shared corpus: every one gives a preview or none, in
// bounded time, and the SVG previews are documents rsvg-convert can draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base64.hpp"
#include "docx_preview/preview.h"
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

bool have_rsvg() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

TEST(CorpusPictures, EveryPictureGivesADrawablePreviewOrNone) {
  const fs::path dir = fs::path(ORVEL_CORPUS_DIR) / "images";
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no shared corpus at " << dir;
  const bool rsvg = have_rsvg();
  const fs::path out = fs::temp_directory_path() / "orvel-preview-corpus";
  fs::create_directories(out);
  int previews = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    auto mime = mime_of(entry.path());
    if (!mime) continue;
    const std::string data = testing::read_file(entry.path().string());
    Budgets b;
    auto url = preview_within(*mime, data, b, 400);
    const std::string name = entry.path().filename().string();
    // The pictures the players can draw: all but the EMF+ only file, whose
    // drawing lives in comment records that are not played.
    if (name != "poi__SimpleEMF_mac.emf" && name != "tika__testEMF_zero_coords.emf") {
      EXPECT_TRUE(url) << name;
    }
    if (!url) continue;
    ++previews;
    if (*mime == "image/tiff") {
      EXPECT_EQ(url->rfind("data:image/png;base64,", 0), 0u) << name;
      continue;
    }
    const std::string svg = testing::svg_of(url);
    ASSERT_FALSE(svg.empty()) << name;
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    if (!rsvg) continue;
    const fs::path svg_path = out / (name + ".svg"), png_path = out / (name + ".png");
    std::ofstream(svg_path, std::ios::binary) << svg;
    const std::string cmd = "rsvg-convert -w 400 -o '" + png_path.string() + "' '" +
                            svg_path.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
    auto png = testing::read_file(png_path.string());
    EXPECT_EQ(testing::pixels_of(png).width, 400u) << name;
  }
  if (!rsvg) std::puts("rsvg-convert is absent: the SVG previews were not drawn");
  EXPECT_GT(previews, 0);
}

}  // namespace
}  // namespace orvel_docx::docx_preview
