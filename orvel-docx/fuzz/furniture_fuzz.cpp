// libFuzzer target of the header and footer part reader. Built and run by
// tools/fuzz-furniture (clang, AddressSanitizer and UBSan), and for a few seconds by make test.
//
// The input is the text of a header or footer part. The first byte picks
// the shape keeper: even keeps drawings through the real keeper in header
// mode, odd refuses them all. Every relationship id loads one of a few small
// pictures (PNG, EMF, WMF, a TIFF that does not decode), so the picture
// rules, sizes and previews run. Beyond "no crash": every block is a "p",
// "image" or "shape"; paragraphs are "Body" with at most 64 visible tab
// stops; sizes are finite and within the clamp; a crop passes the model's
// check; a turn lies within one full turn; the odd and even switch of the
// same text gives the same answer twice.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "docx_furniture/read.h"
#include "docx_furniture/sections.h"
#include "docx_model/validators.h"
#include "docx_shape/keep.h"
#include "docx_shape/rels.h"
#include "orvel_base/base64.h"

namespace {

namespace furniture = orvel_docx::docx_furniture;
namespace shape = orvel_docx::docx_shape;
using orvel_docx::docx_model::Block;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

// An EMF header of 88 bytes with a 20 × 10 mm frame, then an end record.
std::string small_emf() {
  std::string s = le32(1) + le32(88);
  for (std::uint32_t v : {0u, 0u, 10u, 10u, 0u, 0u, 2000u, 1000u}) s += le32(v);
  s += le32(0x464D4520) + le32(0x10000) + le32(108) + le32(2) + le32(0) + le32(0) + le32(0) +
       le32(0);
  s += le32(400) + le32(400) + le32(100) + le32(100);
  s += le32(14) + le32(20) + le32(0) + le32(0) + le32(20);
  return s;
}

const orvel_docx::docx_import::RelationshipMap& rels() {
  static const orvel_docx::docx_import::RelationshipMap map = {{"rId1", "media/image1.png"},
                                                               {"rId2", "media/image2.emf"},
                                                               {"rId3", "https://example.org/"},
                                                               {"rId4", "media/image4.tif"}};
  return map;
}

bool clamped(float v) {
  return std::isfinite(v) && v >= 0 && v <= furniture::kMaxExtentEmu / furniture::kEmuPerPx + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep = data[0] % 2 == 0;
  const std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);

  static const auto styles = orvel_docx::docx_styles::Styles::read(std::nullopt, std::nullopt);
  static const auto theme = shape::Theme::standard();
  static const std::unordered_map<std::string, shape::Rel> shape_rels = {
      {"rId1", {std::string(shape::kImageType), "media/image1.png", false}},
      {"rId2", {std::string(shape::kImageType), "media/image2.emf", false}}};
  static const std::map<std::string, std::string, std::less<>> namespaces = {
      {"w", "w"},
      {"wp", "wp"},
      {"a", "a"},
      {"wps", "wps"},
      {"wpg", "wpg"},
      {"pic", "pic"},
      {"r", std::string(shape::kRelationshipsNs)},
      {"v", "v"},
      {"o", "o"},
      {"mc", "mc"}};
  static const std::string png("\x89PNG\r\n\x1a\n", 8);
  static const std::string emf = small_emf();

  const furniture::PictureLoader pictures =
      [](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    if (id == "rId1") return std::pair(std::string("image/png"), orvel_base::base64::encode(png));
    if (id == "rId2") return std::pair(std::string("image/x-emf"), orvel_base::base64::encode(emf));
    if (id == "rId4") return std::pair(std::string("image/tiff"), std::string("SUkqAA=="));
    return std::nullopt;
  };
  std::uint64_t budget = 1 << 20;
  const shape::PartLoader media = [](std::string_view name) -> std::optional<std::string> {
    if (name == "word/media/image1.png") return png;
    if (name == "word/media/image2.emf") return emf;
    return std::nullopt;
  };
  const furniture::ShapeKeeper keeper = [&](std::string_view drawing) -> std::optional<Block> {
    if (!keep) return std::nullopt;
    auto kept =
        shape::keep_with({drawing, "shape1", namespaces, shape_rels, theme, budget, media, true});
    if (!kept) return std::nullopt;
    Block block;
    block.kind = "shape";
    block.shape = std::move(kept->shape);
    return block;
  };

  const auto blocks = furniture::read({xml, rels(), styles, pictures, keeper});
  for (const Block& block : blocks) {
    require(block.kind == "p" || block.kind == "image" || block.kind == "shape");
    if (block.kind == "p") {
      require(block.style == "Body");
      require(block.tabs.size() <= 64);
      for (const auto& run : block.runs) require(!(run.br && !run.text.empty()));
    }
    if (block.kind == "image") {
      require(clamped(block.width_px) && clamped(block.height_px));
      if (block.crop) require(orvel_docx::docx_model::usable_crop(*block.crop) == block.crop);
      if (block.turn) require(block.turn->rot >= 0 && block.turn->rot < 21'600'000);
    }
  }
  const bool odd_even = orvel_docx::docx_import::odd_and_even(xml);
  require(orvel_docx::docx_import::odd_and_even(xml) == odd_even);
  return 0;
}
