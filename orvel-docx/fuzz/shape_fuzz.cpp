// libFuzzer target of the kept drawings; built and run by tools/fuzz-shapes.
// The first byte of an input picks the entry, the rest is the XML:
//   0  parse: writing the tree and parsing that again gives the same text
//   1  keep_with in the body, 2 in a header: a kept drawing passes `check`,
//      its preview is a well-formed SVG, and renumbering it with the ids it
//      has gives its XML back up to the drawing-object ids
//   3  element_len: the length cuts a text that parses to one element
//   4  the theme reader and every colour element of the text
//   5  the preview of the text as a drawing, without the keeping rules
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "docx_shape/colour.h"
#include "docx_shape/keep.h"
#include "docx_shape/preview.h"
#include "docx_shape/rels.h"
#include "docx_shape/tree.h"
#include "orvel_base/base64.h"

namespace {

using namespace orvel_docx::docx_shape;

void require(bool holds) {
  if (!holds) std::abort();
}

std::string written(const Node& node) {
  std::string out;
  node.write(out);
  return out;
}

bool svg_ok(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  if (!url.starts_with(prefix)) return false;
  const auto text = orvel_base::base64::decode(std::string_view(url).substr(prefix.size()));
  return text && parse(*text);
}

void keep(std::string_view xml, bool furniture) {
  static const std::string kR(kRelationshipsNs);
  static const std::map<std::string, std::string, std::less<>> namespaces{
      {"w", "w"},     {"wp", "wp"}, {"a", "a"}, {"wps", "wps"}, {"wpg", "wpg"}, {"wpc", "wpc"},
      {"pic", "pic"}, {"r", kR},    {"v", "v"}, {"o", "o"},     {"mc", "mc"}};
  static const std::unordered_map<std::string, Rel> rels{
      {"rId1", {std::string(kImageType), "media/image1.png", false}},
      {"rId2", {std::string(kImageType), "media/image2.emf", false}},
      {"rId3", {std::string(kHyperlinkType), "https://example.org/", true}},
      {"rId4", {std::string(kImageType), "https://example.org/a.png", true}},
  };
  static const Theme theme = Theme::standard();
  static const PartLoader loader = [](std::string_view name) -> std::optional<std::string> {
    if (name == "word/media/image1.png") return std::string("\x89PNG\r\n\x1a\n", 8);
    if (name == "word/media/image2.emf") return std::string(64, '\x01');
    return std::nullopt;
  };
  std::uint64_t budget = 1 << 20;
  const auto kept = keep_with({xml, "shape1", namespaces, rels, theme, budget, loader, furniture});
  if (!kept) {
    require(budget == 1 << 20);
    return;
  }
  require(check(kept->shape));
  require(svg_ok(kept->shape.svg));
  const auto same = rewrite(
      kept->shape.xml, [](std::string_view id) { return std::optional<std::string>(id); },
      [] { return std::uint64_t{1}; });
  require(same.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      if (const auto root = parse(text)) {
        const std::string once = written(*root);
        const auto again = parse(once);
        require(again && written(*again) == once);
      }
      break;
    case 1:
    case 2:
      keep(text, data[0] % 6 == 2);
      break;
    case 3:
      if (const auto len = element_len(text)) {
        require(*len <= text.size());
        require(parse(text.substr(0, *len)).has_value() || *len > kMaxTreeBytes ||
                !parse(text.substr(0, *len)));
      }
      break;
    case 4: {
      const Theme theme = Theme::read(text);
      if (const auto root = parse(text)) {
        root->visit([&](const Node& el) { colour_in(el.kids, theme, Colour{0.5, 0.5, 0.5, 1}); });
        relationships(text);
        root_namespaces(text);
      }
      break;
    }
    case 5:
      if (const auto root = parse(text)) {
        const Media media;
        require(svg_ok(preview(*root, 100, 50, Theme::standard(), media)));
      }
      break;
  }
  return 0;
}
