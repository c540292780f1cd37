// Replays what the preview fuzzer found (orvel-docx/fuzz/preview-found/)
// and its seeds, the corpus pictures through every entry, so a crash once
// found stays fixed.
#include <gtest/gtest.h>

#include <filesystem>

#include "pictures.h"
#include "preview_one.h"

namespace orvel_docx::docx_preview {
namespace {

namespace fs = std::filesystem;

void replay(const std::string& bytes) {
  preview_one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(PreviewFuzzSeeds, FindingsAndCorpusPicturesThroughEveryEntry) {
  const fs::path found = fs::path(ORVEL_SOURCE_DIR) / "orvel-docx/fuzz/preview-found";
  if (fs::is_directory(found))
    for (const auto& f : fs::directory_iterator(found)) replay(testing::read_file(f.path()));
  const fs::path images = fs::path(ORVEL_CORPUS_DIR) / "images";
  if (!fs::is_directory(images)) GTEST_SKIP() << "no shared corpus at " << images;
  for (const auto& f : fs::directory_iterator(images)) {
    const std::string data = testing::read_file(f.path());
    for (char entry = 0; entry < 5; ++entry) replay(std::string(1, entry) + data);
    // The same pictures cut short at a few places.
    for (std::size_t cut : {std::size_t(9), data.size() / 3, data.size() / 2})
      for (char entry = 0; entry < 4; ++entry) replay(std::string(1, entry) + data.substr(0, cut));
  }
}

}  // namespace
}  // namespace orvel_docx::docx_preview
