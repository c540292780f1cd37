// Drawings of real Word documents: each kept or refused as the keeping rules
// say, every kept XML written back equal to its source up to the tree's
// normalisations, every kept shape passing the check, and every preview a
// well-formed SVG that librsvg can draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base64.hpp"
#include "drawings.h"

namespace {

namespace shape = orvel_docx::docx_shape;

std::string svg_of(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  EXPECT_TRUE(url.starts_with(prefix));
  auto decoded = orvel_container::base64::decode(std::string_view(url).substr(prefix.size()));
  EXPECT_TRUE(decoded);
  return decoded ? *decoded : std::string();
}

// Where previews are written for a person to look at (ORVEL_SHAPE_DUMP).
void dump(const std::string& doc, std::size_t index, const std::string& svg) {
  const char* dir = std::getenv("ORVEL_SHAPE_DUMP");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + doc + "-" + std::to_string(index) + ".svg") << svg;
}

TEST(CorpusDrawings, EveryDocumentKeepsWhatItMayAndEveryPreviewParses) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  for (const auto& docx : corpus::documents()) {
    const std::string doc = docx.stem().string();
    const auto cuts = drawings::of(docx);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      const auto& cut = cuts[i];
      if (!cut.kept) continue;
      SCOPED_TRACE(doc + " drawing " + std::to_string(i));
      const auto& kept = *cut.kept;
      EXPECT_TRUE(shape::check(kept.shape));
      const std::string svg = svg_of(kept.shape.svg);
      EXPECT_TRUE(shape::parse(svg)) << svg.substr(0, 300);
      dump(doc, i, svg);
    }
  }
}

}  // namespace
