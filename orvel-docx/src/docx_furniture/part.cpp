/*
 * Loads one header or footer part and counts what its drawings lose on the way. furniture_part
 * reads the text and the relationships beside it, wraps them in callbacks and hands these to
 * docx_furniture::read. The callbacks run during that call and write to the result and the shared
 * counters, so page_field is settled only once read has returned. The path helpers work on names
 * alone, and shapes_in measures a drawing that was not kept.
 */
#include "docx_furniture/part.h"

#include <algorithm>
#include <unordered_map>

#include "docx_common/rels.h"
#include "docx_furniture/read.h"
#include "docx_model/chars.h"
#include "docx_package/parts.h"
#include "docx_shape/keep.h"
#include "docx_shape/rels.h"
#include "docx_text/paragraph_block.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;

std::string_view folder_of(std::string_view part_name) {
  const auto slash = part_name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : part_name.substr(0, slash);
}

// `what` must not be empty, or the search would never move on. Matches do not overlap.
std::uint64_t count(std::string_view text, std::string_view what) {
  std::uint64_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// The text with every mc:Fallback cut out; an unclosed one cuts the rest.
std::string without_fallbacks(std::string_view xml) {
  constexpr std::string_view kOpen = "<mc:Fallback";
  constexpr std::string_view kClose = "</mc:Fallback>";
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const auto open = xml.find(kOpen, from);
    if (open == std::string_view::npos) break;
    out += xml.substr(from, open - from);
    const auto close = xml.find(kClose, open + kOpen.size());
    if (close == std::string_view::npos) return out;
    from = close + kClose.size();
  }
  out += xml.substr(from);
  return out;
}

// Looks through runs, table cells and nested blocks at any depth. "page" is what field_of gives
// for PAGE; a NUMPAGES run holds "pages" and does not count.
bool has_page_field(const std::vector<Block>& blocks) {
  for (const Block& block : blocks) {
    for (const auto& run : block.runs)
      if (run.field == "page") return true;
    for (const auto* rows : {&block.head, &block.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) {
          for (const auto& run : cell.runs)
            if (run.field == "page") return true;
          if (has_page_field(cell.blocks)) return true;
        }
    if (has_page_field(block.blocks)) return true;
  }
  return false;
}

}  // namespace

// "word/header1.xml" gives "word/_rels/header1.xml.rels"; "header1.xml" at the root gives
// "_rels/header1.xml.rels".
std::string rels_part_of(std::string_view part_name) {
  const std::string_view folder = folder_of(part_name);
  const std::string_view name = folder.empty() ? part_name : part_name.substr(folder.size() + 1);
  std::string out;
  if (!folder.empty()) (out += folder) += '/';
  return out + "_rels/" + std::string(name) + ".rels";
}

std::string target_part(std::string_view part_name, std::string_view target) {
  const std::string_view folder = folder_of(part_name);
  if (folder == "word") return part_of(target);
  target = orvel_base::trim_white_space(target);
  if (target.starts_with('/')) return resolve_target("", target);
  return resolve_target(folder, target);
}

ShapeCount shapes_in(std::string_view xml) {
  // A fallback draws the same content again for readers that cannot show the first choice, so
  // counting it would count shapes twice.
  const std::string text = without_fallbacks(xml);
  std::uint64_t shapes = 0;
  for (std::string_view name :
       {"<wps:wsp", "<v:shape ", "<v:rect", "<v:line", "<v:oval", "<v:roundrect", "<v:group"})
    shapes += count(text, name);
  const std::uint64_t pictures = count(text, "<v:imagedata");
  ShapeCount out;
  // A VML picture is a shape around its image data, so two shapes with one picture count as 1. The
  // min keeps the unsigned difference from wrapping when pictures outnumber shapes.
  out.shapes = shapes - std::min(pictures, shapes);
  if (shapes == 0 || text.find("instrText") == std::string::npos) return out;
  constexpr std::string_view kInstr = "<w:instrText";
  for (auto at = text.find(kInstr); at != std::string::npos; at = text.find(kInstr, at + 1)) {
    const std::size_t from = at + kInstr.size();
    const std::size_t to = std::min(text.find('<', from), text.size());
    const std::string_view instr = std::string_view(text).substr(from, to - from);
    // NUMPAGES contains PAGE, so it has to be ruled out by name. The span starts right after the
    // element name and takes in attributes as well as the text.
    if (instr.find("PAGE") != std::string_view::npos &&
        instr.find("NUMPAGES") == std::string_view::npos) {
      out.page_field = true;
      break;
    }
  }
  return out;
}

// `share` is passed by value but holds references, so its counts and budget change for the caller
// and carry over to the next part.
PartFurniture furniture_part(const Package& package, std::string_view part_name,
                             const docx_styles::Styles& styles, ShapeShare share) {
  PartFurniture out;
  const std::optional<std::string> text = read_part(package, part_name);
  if (!text) return out;
  RelationshipMap targets;
  std::unordered_map<std::string, docx_shape::Rel> shape_rels;
  if (const std::optional<std::string> rels = read_part(package, rels_part_of(part_name))) {
    targets = relationships(*rels);
    shape_rels = docx_shape::relationships(*rels);
  }
  // The keeper resolves a target as a part in word/ would; a part elsewhere
  // hands it the part name its own folder gives, written from the root.
  if (folder_of(part_name) != "word") {
    for (auto& [id, rel] : shape_rels)
      if (!rel.external) rel.target = "/" + target_part(part_name, rel.target);
  }
  // The keeper gets a drawing cut out of the part, where prefixes declared on the root element are
  // no longer in view.
  const auto namespaces = docx_shape::root_namespaces(*text);

  const docx_furniture::PictureLoader pictures =
      [&](std::string_view id) -> std::optional<std::pair<std::string, std::string>> {
    const auto found = targets.find(id);
    if (found == targets.end()) return std::nullopt;
    const std::string name = target_part(part_name, found->second);
    std::optional<std::string> bytes = read_bytes(package, name);
    if (!bytes) return std::nullopt;
    return std::pair(std::string(mime_of(name)), orvel_base::base64::encode(*bytes));
  };
  const docx_shape::PartLoader media = [&](std::string_view name) {
    return read_bytes(package, name);
  };
  const docx_furniture::ShapeKeeper shapes = [&](std::string_view xml) -> std::optional<Block> {
    if (share.kept >= kMostFurnitureShapes) {
      // A drawing with no countable shape, such as a lone picture, still adds 1, so that it shows
      // in the report.
      out.over_limit += std::max<std::uint64_t>(shapes_in(xml).shapes, 1);
      return std::nullopt;
    }
    // With the counter at 4 this is "shape5". The counter rises only once the drawing is kept, so
    // a refused one leaves its number to the next.
    const std::string id = "shape" + std::to_string(share.counter + 1);
    std::optional<docx_shape::KeptDrawing> kept = docx_shape::keep_with(
        {xml, id, namespaces, shape_rels, share.theme, share.media_budget, media, true});
    // The reader goes on inside a refused drawing and can still take its pictures, but it skips
    // text box content, which is why shapes and page fields are noted here.
    if (!kept) {
      const ShapeCount found = shapes_in(xml);
      out.text_dropped += found.shapes;
      out.page_field = out.page_field || found.page_field;
      return std::nullopt;
    }
    ++share.counter;
    ++share.kept;
    Block block;
    block.kind = "shape";
    block.shape = std::move(kept->shape);
    block.wrap = std::move(kept->wrap);
    block.page_box = std::move(kept->page_box);
    block.width_px = kept->width_px;
    block.height_px = kept->height_px;
    return block;
  };
  out.blocks =
      docx_furniture::read({*text, targets, styles, pictures, shapes, &out.long_font_names});
  // A page number in a shape left out still numbers the part's pages: a
  // centred paragraph of its own holds it, where the part shows none.
  if (out.page_field && !has_page_field(out.blocks)) {
    docx_model::Run number;
    number.field = "page";
    Block block = body_paragraph({std::move(number)});
    block.align = "center";
    // Added last, so the number stands below the part's own content.
    out.blocks.push_back(std::move(block));
  }
  return out;
}

}  // namespace orvel_docx::docx_import
