// Charts: a chart kept from the opened Word file goes back with its parts
// under fresh names; an extended chart inside alternate content with its
// picture as the fallback; a chart made in the editor from its data. When
// none can be written the block's picture stands for it.
#include "docx_anchor/writer.h"
#include "docx_chartkeep/keep.h"
#include "docx_chartwrite/chart_xml.h"
#include "docx_common/uris.h"
#include "docx_export/state.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

using docx_common::kChartExRel;
using docx_common::kChartExType;
using docx_common::kChartRel;
using docx_common::kChartType;

// Compared with the next part number, so numbers 1 to 256 pass and 257 is refused. Plain and
// extended charts are counted apart, and a chart made from its data is not held to this limit.
constexpr std::uint64_t kMostKept = 256;
// 96 MiB, the sum over the parts of all charts collected so far. A chart that lands exactly on the
// limit still goes in.
constexpr std::uint64_t kMostChartBytes = 100663296;

// A part that carries its own XML wins; one with an id alone is looked up among the kept charts by
// that id. The result is a copy, so callers may use it without touching the block.
std::optional<model::Shape> fragment_of(const WriteState& ws, const model::Block& block) {
  if (!block.chart_part) return std::nullopt;
  if (!block.chart_part->xml.empty()) return *block.chart_part;
  if (ws.kept_charts)
    for (const auto& c : *ws.kept_charts)
      if (c.id == block.chart_part->id) return c;
  return std::nullopt;
}

// The number comes from counting the parts of this type already collected, so it moves on only
// after collect(). With two charts collected the answer is 3, and a chart that was refused leaves
// no gap.
std::uint64_t next_number(const WriteState& ws, std::string_view type) {
  std::uint64_t n = 1;
  for (const auto& p : ws.chart_parts)
    if (p.content_type == type) ++n;
  return n;
}

std::uint64_t size_of(const docx_chartkeep::Packaged& p) {
  std::uint64_t size = 0;
  for (const auto& part : p.parts) size += part.bytes.size();
  return size;
}

// Moves the names and bytes out of the package, so size_of() has to be asked before this call. The
// target string is not touched.
void collect(WriteState& ws, docx_chartkeep::Packaged& p) {
  for (auto& part : p.parts) {
    ws.chart_bytes += part.bytes.size();
    ws.chart_parts.push_back(
        {std::move(part.name), std::move(part.content_type), std::move(part.bytes)});
  }
}

}  // namespace

// Each refusal comes before the parts, the relationship and the drawing id are recorded, so a
// caller that gets nothing back can write a picture instead without a stray part or id being left
// behind.
std::optional<std::string> chart_run(WriteState& ws, const model::Block& block,
                                     const std::optional<model::Wrap>& wrap, std::int64_t max_width,
                                     Rels& rels) {
  const std::uint64_t n = next_number(ws, kChartType);
  std::optional<docx_chartkeep::Packaged> parts;
  // The kept chart is tried before the editor's data. Extended charts are kept out, by content and
  // by id, because the relationship and graphic written below are those of a plain chart;
  // chartex_run handles them.
  if (auto fragment = fragment_of(ws, block); fragment && n <= kMostKept &&
                                              !docx_chartkeep::is_chartex(*fragment) &&
                                              !fragment->id.starts_with("chartex"))
    parts = docx_chartkeep::package_parts(*fragment, n);
  // The generated XML is wrapped as a shape, with an id such as "made3", so that it goes through
  // the same packaging as a kept chart.
  if (!parts && block.chart) {
    if (auto xml = docx_chartwrite::chart_xml(*block.chart)) {
      model::Shape made;
      made.id = "made" + std::to_string(n);
      made.xml = std::move(*xml);
      parts = docx_chartkeep::package_parts(made, n);
    }
  }
  if (!parts) return std::nullopt;
  // Tested before anything is collected. A kept chart that is too large ends here; the block's
  // data is not tried in its place.
  if (ws.chart_bytes + size_of(*parts) > kMostChartBytes) return std::nullopt;
  const std::string target = parts->target;
  collect(ws, *parts);
  const std::string rid = rels.add(std::string(kChartRel), target, false);
  const std::string id = std::to_string(++ws.drawing_id);
  // Sizes are in EMU, 9525 to a pixel. A missing width or height takes its own default, which
  // together make 560 by 300 pixels.
  std::int64_t cx = block.width_px > 0 ? round_i(block.width_px * 9525.0f) : 5334000;
  std::int64_t cy = block.height_px > 0 ? round_i(block.height_px * 9525.0f) : 2857500;
  // max_width counts twentieths of a point, 635 EMU each: 9360 gives 5943600 EMU, or 624 pixels.
  const std::int64_t limit = max_width * 635;
  // An inline chart that is too wide shrinks in proportion; an anchored one keeps its size here.
  // At 800 by 400 pixels against a limit of 5943600, the factor is 0.78 and the height drops from
  // 3810000 to 2971800. The height must be worked out first, while cx still holds the old width.
  if (!wrap && cx > limit && cx > 0) {
    cy = round_i(static_cast<double>(limit) / static_cast<double>(cx) * static_cast<double>(cy));
    cx = limit;
  }
  const std::string doc_pr = R"(<wp:docPr id=")" + id + R"(" name="Chart )" + id + R"(" descr=")" +
                             xml_escape(block.alt) + R"("/>)";
  const std::string graphic =
      R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id=")" +
      rid + R"("/></a:graphicData></a:graphic>)";
  std::string drawing;
  // The anchor writer is given pixels, so the EMU sizes are divided back by 9525.
  if (wrap)
    drawing = docx_anchor::anchor_xml(*wrap, doc_pr, graphic, static_cast<double>(cx) / 9525.0,
                                      static_cast<double>(cy) / 9525.0);
  else
    drawing = R"(<wp:inline distT="0" distB="0" distL="0" distR="0"><wp:extent cx=")" +
              std::to_string(cx) + R"(" cy=")" + std::to_string(cy) +
              R"("/><wp:effectExtent l="0" t="0" r="0" b="0"/>)" + doc_pr +
              "<wp:cNvGraphicFramePr/>" + graphic + "</wp:inline>";
  return "<w:r><w:drawing>" + drawing + "</w:drawing></w:r>";
}

// Writes the chart behind a picture whose object names a kept fragment. An empty result before
// chart_run means that the picture does not stand for a chart; a chart that could not be written
// is also noted as lost.
std::optional<std::string> kept_chart_run(WriteState& ws, const model::Picture& picture,
                                          std::int64_t max_width, Rels& rels) {
  const model::Shape* chart = kept_fragment(ws, picture.object);
  // Drawings and embedded objects are kept as their Word XML; a chart as
  // its part.
  if (!chart || chart->xml.starts_with("<w:")) return std::nullopt;
  constexpr std::string_view kSvg = "data:image/svg+xml;base64,";
  // The picture must still be the one that stood for the chart: an SVG whose data equals the
  // chart's own after the data prefix. A chart with no SVG on record accepts any SVG picture.
  const bool shown = picture.mime == "image/svg+xml" &&
                     (chart->svg.empty() || (chart->svg.starts_with(kSvg) &&
                                             chart->svg.substr(kSvg.size()) == picture.data));
  if (!shown) return std::nullopt;
  model::Block block;
  block.kind = "chart";
  // The block gets the part but no chart data, so chart_run has nothing to rebuild from if the
  // part cannot be packaged.
  block.chart_part = *chart;
  block.width_px = picture.width_px;
  block.height_px = picture.height_px;
  block.alt = picture.alt;
  auto run = chart_run(ws, block, std::nullopt, max_width, rels);
  if (!run) ws.lose("chart");
  return run;
}

// Builds the extended chart by reusing the block's picture XML twice: whole as the fallback, and
// with its graphic swapped as the choice. Both therefore share one size, position and description.
std::optional<std::string> chartex_run(WriteState& ws, const model::Block& block,
                                       const std::optional<model::Wrap>& wrap,
                                       std::int64_t max_width, Rels& rels) {
  if (block.crop || block.turn) return std::nullopt;
  auto fragment = fragment_of(ws, block);
  if (!fragment || !docx_chartkeep::is_chartex(*fragment)) return std::nullopt;
  const std::uint64_t n = next_number(ws, kChartExType);
  if (n > kMostKept) return std::nullopt;
  auto parts = docx_chartkeep::package_parts(*fragment, n);
  // Number and size are settled before the fallback picture is written.
  if (!parts || ws.chart_bytes + size_of(*parts) > kMostChartBytes) return std::nullopt;
  std::string fallback;
  if (wrap) {
    fallback = anchored_picture_xml(ws, block, *wrap, max_width, rels);
  } else {
    model::Picture p;
    p.mime = block.mime;
    p.data = block.data;
    p.alt = block.alt;
    p.width_px = block.width_px;
    p.height_px = block.height_px;
    fallback = picture_xml(ws, p, max_width, rels);
  }
  // An extended chart is not written without a picture for readers that do not know it.
  if (fallback.empty()) return std::nullopt;
  // Cuts the 5 characters of "<w:r>" and the 6 of "</w:r>", so that the drawing can sit inside the
  // alternate content. This depends on the picture being one run that opens with a bare tag.
  const std::string inner = fallback.substr(5, fallback.size() - 5 - 6);
  const std::size_t from = inner.find("<a:graphic>");
  const std::size_t to = inner.rfind("</a:graphic>");
  const std::string target = parts->target;
  collect(ws, *parts);
  const std::string rid = rels.add(std::string(kChartExRel), target, false);
  const std::string graphic =
      R"(<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/drawing/2014/chartex"><cx:chart xmlns:cx="http://schemas.microsoft.com/office/drawing/2014/chartex" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id=")" +
      rid + R"("/></a:graphicData></a:graphic>)";
  // The 12 is the length of "</a:graphic>": everything before the picture's graphic and after its
  // closing tag is carried over as it stands.
  const std::string choice = inner.substr(0, from) + graphic + inner.substr(to + 12);
  // Requires names a namespace prefix, so cx1 has to be declared on the choice itself although no
  // element there uses it. A reader that does not know that namespace takes the fallback.
  return R"(<w:r><mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice xmlns:cx1="http://schemas.microsoft.com/office/drawing/2015/9/8/chartex" Requires="cx1">)" +
         choice + "</mc:Choice><mc:Fallback>" + inner +
         "</mc:Fallback></mc:AlternateContent></w:r>";
}

// Tries the extended chart, then the plain chart, then the picture. A chart that ends up as its
// picture is not reported as lost here.
std::string image_block_run(WriteState& ws, const model::Block& block,
                            const std::optional<model::Wrap>& wrap, std::int64_t max_width,
                            Rels& rels) {
  if (block.chart || block.chart_part) {
    if (auto run = chartex_run(ws, block, wrap, max_width, rels)) return *run;
    if (auto run = chart_run(ws, block, wrap, max_width, rels)) return *run;
  }
  std::string run = wrap ? anchored_picture_xml(ws, block, *wrap, max_width, rels)
                         : picture_xml(ws, model::picture_of(block), max_width, rels, block.link);
  // Empty output counts as a loss only when the block held something: picture data or a chart. A
  // block with neither quietly gives an empty string.
  if (run.empty() && (!block.data.empty() || block.chart || block.chart_part))
    ws.lose(block.chart || block.chart_part ? "chart" : "picture");
  return run;
}

}  // namespace orvel_docx::docx_export
