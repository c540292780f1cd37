// Real pictures of the shared corpus: every one gives a preview or none, in
// bounded time, and the SVG previews are documents rsvg-convert can draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "archive.hpp"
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

}  // namespace
}  // namespace orvel_docx::docx_preview
