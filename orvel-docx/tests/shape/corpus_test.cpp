// Drawings of real Word documents: each kept or refused as the keeping rules
// say, every kept XML written back equal to its source up to the tree's
// normalisations, every kept shape passing the check, every preview a
// well-formed SVG, and the previews a person looked at beside LibreOffice's
// rendering drawn by librsvg within a pixel tolerance of their goldens.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "drawings.h"
#include "orvel_base/base64.h"

namespace {

namespace shape = orvel_docx::docx_shape;

std::string svg_of(const std::string& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  EXPECT_TRUE(url.starts_with(prefix));
  auto decoded = orvel_base::base64::decode(std::string_view(url).substr(prefix.size()));
  EXPECT_TRUE(decoded);
  return decoded ? *decoded : std::string();
}

// Where previews are written for a person to look at (ORVEL_SHAPE_DUMP).
void dump(const std::string& doc, std::size_t index, const std::string& svg) {
  const char* dir = std::getenv("ORVEL_SHAPE_DUMP");
  if (!dir) return;
  std::ofstream(std::string(dir) + "/" + doc + "-" + std::to_string(index) + ".svg") << svg;
}

std::string written(const shape::Node& node) {
  std::string out;
  node.write(out);
  return out;
}

// The kept XML is its source written back, with only namespace declarations
// added before the root's own attributes; and writing it again changes
// nothing.
void expect_source_kept(const drawings::Cut& cut) {
  const auto source = shape::parse(cut.xml);
  auto kept = shape::parse(cut.kept->shape.xml);
  ASSERT_TRUE(source && kept);
  EXPECT_EQ(written(*kept), cut.kept->shape.xml);
  const std::size_t added = kept->attrs.size() - source->attrs.size();
  for (std::size_t i = 0; i < added; ++i) EXPECT_TRUE(kept->attrs[i].first.starts_with("xmlns:"));
  kept->attrs.erase(kept->attrs.begin(), kept->attrs.begin() + static_cast<long>(added));
  EXPECT_EQ(written(*kept), written(*source));
}

void expect_sound(const std::string& doc, const std::vector<drawings::Cut>& cuts) {
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const auto& cut = cuts[i];
    if (!cut.kept) continue;
    SCOPED_TRACE(doc + " drawing " + std::to_string(i));
    EXPECT_TRUE(shape::check(cut.kept->shape));
    expect_source_kept(cut);
    const std::string svg = svg_of(cut.kept->shape.svg);
    EXPECT_TRUE(shape::parse(svg)) << svg.substr(0, 300);
    dump(doc, i, svg);
  }
}

TEST(CorpusDrawings, EveryDocumentKeepsWhatItMayAndEveryPreviewParses) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  for (const auto& docx : corpus::documents()) {
    expect_sound(docx.stem().string(), drawings::of(docx));
  }
}

// Each outermost drawing of the body, then of the headers and footers in
// part-name order: K kept, - not kept.
TEST(CorpusDrawings, NamedDocumentsKeepAndRefuseAsTheRulesSay) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  struct Case {
    const char* file;
    const char* outcome;
    const char* why;
  } cases[] = {
      {"onlyoffice__sample.docx", "---KK",
       "a numbered text box in a group, a VML text box, a chart; in the header a vector group and "
       "its VML fallback, whose text boxes hold nothing written"},
      {"pandoc__text_in_shape_format.docx", "----", "text boxes of lone shapes in the body"},
      {"docx4j__2010-glow-then-AlternateContent.docx", "KK", "an ellipse and its VML fallback"},
      {"docx4j__textbox.docx", "-", "a VML text box in the body"},
      {"pandoc__textbox_image.docx", "-", "a VML text box in the body"},
      {"pandoc__image_vml.docx", "KK",
       "a v:rect is kept even with a v:imagedata; the footer's box holds only a PAGE field"},
      {"docx2python__libreoffice_conversion.docx", "KKKKKKKKKKKK--------",
       "lines and their VML fallbacks kept; text boxes with tables, and footers whose page "
       "number stands between dashes, not"},
      {"tika__testWORD_tableInRunInsideParagraph.docx", "--", "text boxes holding tables"},
      {"oxsdk__EquityLetter.Dotx", "KKKKKKKKK",
       "the body's letterhead bands (a text box holding only a shaded table), borders and "
       "page-number ovals of the footers kept, the last footer's oval whose text box is "
       "empty, and the footers' company names up the margin (text boxes of plain text)"},
      {"pandoc__diagram.docx", "-", "a diagram"},
      {"tika__testWORD_diagramData.docx", "-", "a diagram"},
      {"docx4j__chart.docx", "-", "a chart"},
  };
  for (const Case& c : cases) {
    const auto path = corpus::kDocx / c.file;
    if (!std::filesystem::exists(path)) continue;
    const auto cuts = drawings::of(path);
    std::string outcome;
    for (const auto& cut : cuts) outcome += cut.kept ? 'K' : '-';
    EXPECT_EQ(outcome, c.outcome) << c.file << ": " << c.why;
    expect_sound(std::filesystem::path(c.file).stem().string(), cuts);
  }
}

// ---- goldens ---------------------------------------------------------------

struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

std::optional<Pixels> read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  Pixels out;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return std::nullopt;
  return out;
}

bool have_rsvg() { return std::system("rsvg-convert --version >/dev/null 2>&1") == 0; }

const std::string kGoldens = std::string(ORVEL_SOURCE_DIR) + "/orvel-docx/tests/shape/golden/";

// Previews reviewed once beside LibreOffice's rendering of the same page:
// (document, drawing index, whether header and footer drawings are read as
// body ones). None comes from the pandoc files, which stay outside.
TEST(CorpusDrawings, PreviewsLookAsReviewed) {
  if (!corpus::present()) GTEST_SKIP() << "the shared corpus is not here";
  if (!have_rsvg()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed";
  struct Case {
    const char* file;
    std::size_t index;
    bool as_body;
    const char* golden;
  } cases[] = {
      {"onlyoffice__sample.docx", 3, true, "onlyoffice-header-group"},
      {"docx4j__2010-glow-then-AlternateContent.docx", 0, false, "docx4j-glow-ellipse"},
      {"docx4j__2010-glow-then-AlternateContent.docx", 1, false, "docx4j-glow-vml-oval"},
      {"oxsdk__EquityLetter.Dotx", 3, false, "equity-footer-page-oval"},
      {"oxsdk__EquityLetter.Dotx", 2, false, "equity-footer-border"},
  };
  const bool update = std::getenv("ORVEL_UPDATE_GOLDENS") != nullptr;
  const std::string work = ::testing::TempDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const auto path = corpus::kDocx / c.file;
    if (!std::filesystem::exists(path)) continue;
    const auto cuts = drawings::of(path, c.as_body);
    ASSERT_LT(c.index, cuts.size());
    ASSERT_TRUE(cuts[c.index].kept);
    const std::string svg_path = work + c.golden + ".svg";
    const std::string png_path = work + c.golden + ".png";
    std::ofstream(svg_path) << svg_of(cuts[c.index].kept->shape.svg);
    const std::string command = "rsvg-convert -w 240 '" + svg_path + "' -o '" + png_path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string golden = kGoldens + c.golden + ".png";
    if (update) {
      std::filesystem::copy_file(png_path, golden,
                                 std::filesystem::copy_options::overwrite_existing);
      continue;
    }
    const auto drawn = read_png(png_path);
    const auto expected = read_png(golden);
    ASSERT_TRUE(drawn && expected) << golden;
    ASSERT_EQ(drawn->width, expected->width);
    ASSERT_EQ(drawn->height, expected->height);
    // Tolerance for librsvg's anti-aliasing across versions: a channel may
    // differ by 48, and at most 1% of the pixels by more.
    std::size_t off = 0;
    for (std::size_t i = 0; i < drawn->rgba.size(); i += 4) {
      for (std::size_t k = 0; k < 4; ++k) {
        if (std::abs(drawn->rgba[i + k] - expected->rgba[i + k]) > 48) {
          ++off;
          break;
        }
      }
    }
    EXPECT_LE(off * 100, drawn->rgba.size() / 4) << off << " pixels differ";
  }
}

}  // namespace
