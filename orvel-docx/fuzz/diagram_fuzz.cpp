// libFuzzer target of the SmartArt drawing reader; built and run by
// tools/fuzz-shapes (with the argument "diagram"). The first byte of an
// input picks the entry, the rest is the XML:
//   0  diagram_group of a SmartArt w:drawing and the text as its drawing
//      part: a group that comes out parses, is a w:drawing holding one
//      wpg:wgp, and what the keeper keeps of it passes `check` with a
//      well-formed preview
//   1  the same with the text cut at its first NUL byte into the w:drawing
//      and the drawing part
//   2  diagram_drawing_id of the text as a diagram's data part: an id that
//      comes out is never empty
//   3  diagram_blocks of the text as a data part (cut at its first NUL
//      byte, the rest its colours part): a drawing part that comes out
//      parses, holds at most 256 boxes, and goes through case 0 as a
//      drawing part
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "docx_shape/colour.h"
#include "docx_shape/diagram.h"
#include "docx_shape/keep.h"
#include "docx_shape/rels.h"
#include "docx_shape/tree.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;

// A SmartArt diagram as the main part holds it, inline.
constexpr std::string_view kDrawing =
    R"(<w:drawing xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
    R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx="5486400" cy="3200400"/>)"
    R"(<wp:docPr id="1" name="Diagram 1"/><a:graphic><a:graphicData )"
    R"(uri="http://schemas.openxmlformats.org/drawingml/2006/diagram"><dgm:relIds )"
    R"(xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" r:dm="rId1" )"
    R"(r:lo="rId2" r:qs="rId3" r:cs="rId4"/></a:graphicData></a:graphic></wp:inline></w:drawing>)";

void require(bool holds) {
  if (!holds) std::abort();
}

bool svg_ok(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  if (!url.starts_with(prefix)) return false;
  const auto text = orvel_base::base64::decode(std::string_view(url).substr(prefix.size()));
  return text && parse(*text);
}

void group(std::string_view drawing, std::string_view part) {
  static const Theme theme = Theme::standard();
  const auto out = diagram_group(drawing, part, theme);
  if (!out) return;
  const auto root = parse(*out);
  require(root && root->name == "w:drawing");
  unsigned groups = 0;
  root->visit([&](const Node& el) { groups += el.name == "wpg:wgp"; });
  require(groups == 1);

  // Kept as the reader keeps it, with the drawing part's relationships.
  static const std::string kR(kRelationshipsNs);
  static const std::map<std::string, std::string, std::less<>> namespaces{
      {"w", "w"}, {"wp", "wp"}, {"a", "a"}, {"wps", "wps"}, {"wpg", "wpg"}, {"r", kR}};
  static const std::unordered_map<std::string, Rel> rels{
      {"rId5", {std::string(kImageType), "/word/media/image1.png", false}}};
  static const PartLoader loader = [](std::string_view name) -> std::optional<std::string> {
    if (name == "word/media/image1.png") return std::string("\x89PNG\r\n\x1a\n", 8);
    return std::nullopt;
  };
  std::uint64_t budget = 1 << 20;
  const auto kept = keep_with({*out, "shape1", namespaces, rels, theme, budget, loader, false});
  if (!kept) return;
  require(check(kept->shape));
  require(svg_ok(kept->shape.svg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      group(kDrawing, text);
      break;
    case 1: {
      const std::size_t cut = text.find('\0');
      if (cut != std::string_view::npos) group(text.substr(0, cut), text.substr(cut + 1));
      break;
    }
    case 2:
      if (const auto id = diagram_drawing_id(text)) require(!id->empty());
      break;
    case 3: {
      const std::size_t cut = text.find('\0');
      const std::string_view model = text.substr(0, cut);
      const std::optional<std::string_view> colours =
          cut == std::string_view::npos ? std::nullopt
                                        : std::optional<std::string_view>(text.substr(cut + 1));
      const auto part = diagram_blocks(model, colours, colours, 5486400, 3200400);
      if (!part) break;
      const auto root = parse(*part);
      require(root && root->name == "dsp:drawing" && root->child("dsp:spTree") &&
              root->child("dsp:spTree")->els().size() <= 256);
      group(kDrawing, *part);
      break;
    }
  }
  return 0;
}
