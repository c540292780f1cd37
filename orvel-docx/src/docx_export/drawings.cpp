// Kept drawings and text boxes. A drawing kept from an opened Word file
// goes back almost as it came: checked again by the keeping rules (the
// model is untrusted), its relationships issued anew in the part being
// written, its pictures stored again, its drawing ids renumbered. A text box
// made in the editor becomes a floating DrawingML text-box shape.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docx_anchor/writer.h"
#include "docx_export/state.h"
#include "docx_shape/keep.h"
#include "docx_shape/object.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_export {

namespace {

constexpr std::string_view kMcNs = "http://schemas.openxmlformats.org/markup-compatibility/2006";
constexpr std::pair<std::string_view, std::string_view> kPrefixes[] = {
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"},
};
constexpr std::string_view kKeptMedia[] = {"image/png",   "image/gif",     "image/jpeg",
                                           "image/webp",  "image/tiff",    "image/x-emf",
                                           "image/x-wmf", "image/svg+xml", "image/vnd.ms-photo"};

const model::Shape* fragment_of(const WriteState& ws, const model::Block& block) {
  if (!block.shape) return nullptr;
  if (!block.shape->xml.empty()) return &*block.shape;
  if (ws.kept_fragments)
    for (const auto& f : *ws.kept_fragments)
      if (f.id == block.shape->id) return &f;
  return nullptr;
}

bool kept_fragment_says(const WriteState& ws, const model::Block& block, std::string_view root,
                        std::string_view mark) {
  auto says = [&](const std::string& xml) {
    return xml.starts_with(root) && xml.find(mark) != std::string::npos;
  };
  if (block.shape && says(block.shape->xml)) return true;
  const std::string id = block.shape ? block.shape->id : std::string();
  if (ws.kept_fragments)
    for (const auto& f : *ws.kept_fragments)
      if (f.id == id && says(f.xml)) return true;
  return false;
}

// The number in `attribute="…"` of the tag that starts at `at`, and where
// its digits stand.
std::optional<std::pair<std::size_t, std::size_t>> attribute_digits(const std::string& xml,
                                                                    std::size_t at,
                                                                    std::string_view attribute) {
  const std::size_t end = xml.find('>', at);
  const std::string key = " " + std::string(attribute) + "=\"";
  const std::size_t found = xml.find(key, at);
  if (end == std::string::npos || found == std::string::npos || found > end) return std::nullopt;
  const std::size_t from = found + key.size();
  std::size_t to = from;
  while (to < end && xml[to] >= '0' && xml[to] <= '9') ++to;
  if (to == from || to - from > 12 || xml[to] != '"') return std::nullopt;
  return std::pair(from, to - from);
}

// A kept DrawingML drawing at a new size in pixels: its extent, and the
// size of its outermost shape, picture or group where that was the
// extent's (a group's children keep their own frame, which the group
// scales). Unchanged when the size is within half a pixel of the drawing's.
std::string drawing_at_size(std::string xml, float width_px, float height_px) {
  if (!(width_px >= 1 && height_px >= 1 && width_px <= 1e5f && height_px <= 1e5f)) return xml;
  const std::size_t extent = xml.find("<wp:extent ");
  if (extent == std::string::npos) return xml;
  const auto cx = attribute_digits(xml, extent, "cx");
  const auto cy = attribute_digits(xml, extent, "cy");
  if (!cx || !cy) return xml;
  const std::string old_cx = xml.substr(cx->first, cx->second);
  const std::string old_cy = xml.substr(cy->first, cy->second);
  const double was_w = std::stod(old_cx) / 9525.0, was_h = std::stod(old_cy) / 9525.0;
  if (std::fabs(was_w - width_px) <= 0.5 && std::fabs(was_h - height_px) <= 0.5) return xml;
  const std::string new_cx = std::to_string(round_i(double{width_px} * 9525.0));
  const std::string new_cy = std::to_string(round_i(double{height_px} * 9525.0));
  // Later digits first, so the earlier places stay where they are.
  const auto set = [&](std::size_t at) {
    const auto x = attribute_digits(xml, at, "cx");
    const auto y = attribute_digits(xml, at, "cy");
    if (!x || !y || xml.compare(x->first, x->second, old_cx) != 0 ||
        xml.compare(y->first, y->second, old_cy) != 0)
      return;
    if (x->first > y->first) {
      xml.replace(x->first, x->second, new_cx);
      xml.replace(y->first, y->second, new_cy);
    } else {
      xml.replace(y->first, y->second, new_cy);
      xml.replace(x->first, x->second, new_cx);
    }
  };
  const std::size_t graphic = xml.find("<a:graphicData", extent);
  if (graphic != std::string::npos) {
    for (std::size_t at = xml.find("<a:ext ", graphic); at != std::string::npos;
         at = xml.find("<a:ext ", at + 1)) {
      if (!attribute_digits(xml, at, "cx")) continue;  // an extension list's entry
      set(at);
      break;
    }
  }
  set(extent);
  return xml;
}

// A kept VML drawing at a new size in pixels: the width and height of the
// style of its first shape with one (a group's children keep their own
// coordinates, which the group scales), where both are given in points.
// Unchanged when the size is within half a pixel of the drawing's.
std::string vml_at_size(std::string xml, float width_px, float height_px) {
  if (!(width_px >= 1 && height_px >= 1 && width_px <= 1e5f && height_px <= 1e5f)) return xml;
  const std::size_t style = xml.find(" style=\"");
  if (style == std::string::npos) return xml;
  const std::size_t from = style + 8, to = xml.find('"', from);
  if (to == std::string::npos) return xml;
  const std::string value = xml.substr(from, to - from);
  const auto points = [](std::string_view item) -> std::optional<double> {
    if (!item.ends_with("pt")) return std::nullopt;
    const std::string number(orvel_base::trim_white_space(item.substr(0, item.size() - 2)));
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(v))
      return std::nullopt;
    return v;
  };
  const auto text = [](double pt) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", pt);
    std::string out = buffer;
    out.erase(out.find_last_not_of('0') + 1);
    if (out.ends_with('.')) out.pop_back();
    return out + "pt";
  };
  const double want[2] = {width_px * 0.75, height_px * 0.75};
  std::string out;
  int found = 0;
  bool differs = false;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t semi = std::min(value.find(';', at), value.size());
    std::string item = value.substr(at, semi - at);
    const std::size_t colon = item.find(':');
    const std::string name(orvel_base::trim_white_space(
        std::string_view(item).substr(0, std::min(colon, item.size()))));
    const int side = name == "width" ? 0 : name == "height" ? 1 : -1;
    if (side >= 0 && colon != std::string::npos) {
      const auto have =
          points(orvel_base::trim_white_space(std::string_view(item).substr(colon + 1)));
      if (!have) return xml;
      ++found;
      differs = differs || std::fabs(*have - want[side]) > 0.375;
      item = name + ":" + text(want[side]);
    }
    if (!out.empty() || at > 0) out += ';';
    out += item;
    at = semi + 1;
  }
  if (found != 2 || !differs) return xml;
  return xml.replace(from, to - from, out);
}

}  // namespace

bool external_target_ok(std::string_view target) {
  if (target.empty() || target.size() > 2048) return false;
  for (char c : target)
    if (c == '"' || c == '<' || c == '>' || c == '\\' || static_cast<unsigned char>(c) <= 0x20 ||
        c == 0x7f)
      return false;
  std::string head;
  for (char c : target.substr(0, 8)) head += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return head.starts_with("http://") || head.starts_with("https://");
}

// A SmartArt diagram kept from the opened file: its drawing with its parts
// under fresh names, the data part naming its drawn copy's new id. Empty
// when the record fails its check.
std::string diagram_run(WriteState& ws, const model::Shape& diagram, Rels& rels) {
  constexpr std::uint64_t kMostObjectBytes = std::uint64_t{128} << 20;
  auto parts = docx_shape::check_diagram(diagram);
  if (!parts) return {};
  std::uint64_t size = 0;
  for (const auto& part : *parts) size += part.bytes.size();
  if (ws.object_bytes + size > kMostObjectBytes) return {};
  // The data part must name its drawn copy once, to be named anew.
  for (const auto& part : *parts)
    if (docx_shape::diagram_stem(part.rel->type) == "data")
      for (const auto& other : *parts)
        if (other.rel->type == docx_shape::kDiagramDrawingRel &&
            !docx_shape::with_drawing_id(part.bytes, other.rel->id, other.rel->id))
          return {};
  const std::string n = std::to_string(++ws.diagrams);
  std::unordered_map<std::string, std::string> ids;
  // The drawn copy keeps its id where it can (named first), so the data part
  // that names it goes back as it came.
  for (const bool copy : {true, false})
    for (const auto& part : *parts) {
      if ((part.rel->type == docx_shape::kDiagramDrawingRel) != copy) continue;
      std::string target =
          "diagrams/" + std::string(docx_shape::diagram_stem(part.rel->type)) + n + ".xml";
      ids[part.rel->id] = copy ? rels.add_as(part.rel->id, part.rel->type, std::move(target))
                               : rels.add(part.rel->type, std::move(target), false);
    }
  for (auto& part : *parts) {
    std::string bytes = std::move(part.bytes);
    if (docx_shape::diagram_stem(part.rel->type) == "data") {
      for (const auto& other : *parts) {
        if (other.rel->type != docx_shape::kDiagramDrawingRel) continue;
        auto named = docx_shape::with_drawing_id(bytes, other.rel->id, ids[other.rel->id]);
        if (!named) return {};
        bytes = std::move(*named);
      }
    }
    ws.object_bytes += bytes.size();
    ws.chart_parts.push_back(
        {"word/diagrams/" + std::string(docx_shape::diagram_stem(part.rel->type)) + n + ".xml",
         std::move(part.content_type), std::move(bytes)});
  }
  auto rewritten = docx_shape::rewrite(
      diagram.xml,
      [&](std::string_view old) -> std::optional<std::string> {
        const auto it = ids.find(std::string(old));
        return it == ids.end() ? std::nullopt : std::optional(it->second);
      },
      [&]() -> std::uint64_t { return 200000 + ++ws.drawing_id; });
  if (!rewritten) return {};
  return "<w:r>" + *rewritten + "</w:r>";
}

std::string shape_run(WriteState& ws, const model::Block& block, Rels& rels) {
  if (!block.shape) return {};
  // A drawing that shows a SmartArt diagram kept beside the blocks (as the
  // shapes Word drew it as) goes back as that diagram.
  if (!block.object.empty() && ws.kept_fragments) {
    for (const auto& f : *ws.kept_fragments) {
      if (f.id != block.object || !docx_shape::is_diagram(f)) continue;
      std::string run = diagram_run(ws, f, rels);
      if (!run.empty()) return run;
      ws.lose("SmartArt diagram");
      break;
    }
  }
  const model::Shape* fragment = fragment_of(ws, block);
  if (fragment && docx_shape::is_diagram(*fragment)) {
    std::string run = diagram_run(ws, *fragment, rels);
    if (run.empty()) ws.lose("SmartArt diagram");
    return run;
  }
  if (!fragment || !docx_shape::check(*fragment)) {
    ws.lose("drawing");
    return {};
  }
  std::unordered_map<std::string, std::string> ids;
  for (const auto& rel : fragment->rels) {
    if (rel.external) {
      // Word fetches an external picture when it opens the file: file: and
      // network paths would hand out the reader's credentials.
      if (external_target_ok(rel.target) &&
          (rel.type == docx_shape::kImageType || rel.type == docx_shape::kHyperlinkType))
        ids[rel.id] = rels.add(rel.type, rel.target, true);
      else
        ids.erase(rel.id);
      continue;
    }
    const model::KeptPart* media = nullptr;
    for (const auto& m : fragment->media)
      if (m.name == rel.target) {
        media = &m;
        break;
      }
    bool listed = false;
    if (media)
      for (auto t : kKeptMedia) listed = listed || media->content_type == t;
    auto bytes = listed ? orvel_base::base64::decode(media->data)
                        : orvel_base::Result<std::string>(orvel_base::fail(std::string()));
    if (!bytes) {
      ids.erase(rel.id);
      continue;
    }
    ids[rel.id] = add_image(ws, rels, media->content_type, std::move(bytes).value()).second;
  }
  auto rewritten = docx_shape::rewrite(
      fragment->xml,
      [&](std::string_view old) -> std::optional<std::string> {
        const auto it = ids.find(std::string(old));
        return it == ids.end() ? std::nullopt : std::optional(it->second);
      },
      [&]() -> std::uint64_t { return 200000 + ++ws.drawing_id; });
  if (!rewritten) {
    ws.lose("drawing");
    return {};
  }
  const std::string& xml = *rewritten;
  const auto used = docx_shape::requires_prefixes(xml);
  if (xml.starts_with("<w:pict") || used.empty()) return "<w:r>" + xml + "</w:r>";
  auto uses = [&](std::string_view p) {
    return std::find(used.begin(), used.end(), p) != used.end();
  };
  const std::string_view required = uses("wpc") ? "wpc" : uses("wpg") ? "wpg" : "wps";
  std::string declarations;
  for (const auto& [prefix, ns] : kPrefixes)
    if (uses(prefix))
      declarations += " xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"";
  return R"(<w:r><mc:AlternateContent xmlns:mc=")" + std::string(kMcNs) +
         R"("><mc:Choice Requires=")" + std::string(required) + "\"" + declarations + ">" + xml +
         "</mc:Choice></mc:AlternateContent></w:r>";
}

const model::Shape* kept_fragment(const WriteState& ws, std::string_view id) {
  if (id.empty() || !ws.kept_fragments) return nullptr;
  for (const auto& f : *ws.kept_fragments)
    if (f.id == id) return &f;
  return nullptr;
}

std::optional<std::string> object_run(WriteState& ws, const model::Picture& picture, Rels& rels) {
  constexpr std::uint64_t kMostObjectBytes = std::uint64_t{128} << 20;
  const model::Shape* object = kept_fragment(ws, picture.object);
  if (!object) return std::nullopt;
  // A kept drawing a note shows by its preview goes back as the drawing,
  // unless the picture is no longer that preview (a record that came
  // through a package, which keeps no preview, is shown by an SVG).
  if (object->xml.starts_with("<w:drawing") || object->xml.starts_with("<w:pict")) {
    constexpr std::string_view kSvg = "data:image/svg+xml;base64,";
    const bool preview = object->svg.empty() ? picture.mime == "image/svg+xml"
                                             : object->svg.starts_with(kSvg) &&
                                                   object->svg.substr(kSvg.size()) == picture.data;
    if (!preview) return std::nullopt;
    model::Block drawing;
    drawing.kind = "shape";
    drawing.shape.emplace();
    drawing.shape->id = object->id;
    // Resized in the editor, it goes back at the size it is shown at.
    {
      std::string sized = object->xml.starts_with("<w:drawing")
                              ? drawing_at_size(object->xml, picture.width_px, picture.height_px)
                              : vml_at_size(object->xml, picture.width_px, picture.height_px);
      if (sized != object->xml) {
        drawing.shape = *object;
        drawing.shape->xml = std::move(sized);
      }
    }
    std::string run = shape_run(ws, drawing, rels);
    if (run.empty()) return std::nullopt;
    return run;
  }
  auto parts = docx_shape::check_object(*object);
  if (!parts) return std::nullopt;
  // A picture changed in the editor is no longer the object's preview: it
  // goes to Word as the picture it is.
  auto shown = orvel_base::base64::decode(picture.data);
  if (!shown) return std::nullopt;
  std::uint64_t size = 0;
  bool own_preview = false;
  for (const auto& part : *parts) {
    size += part.bytes.size();
    own_preview = own_preview || (part.rel->type == docx_shape::kImageType && part.bytes == *shown);
  }
  if (!own_preview || ws.object_bytes + size > kMostObjectBytes) return std::nullopt;
  std::unordered_map<std::string, std::string> ids;
  for (auto& part : *parts) {
    const model::ShapeRel& rel = *part.rel;
    if (rel.type == docx_shape::kImageType) {
      ids[rel.id] = add_image(ws, rels, part.content_type, std::move(part.bytes)).second;
      continue;
    }
    const std::size_t dot = rel.target.rfind('.');
    const std::string extension = dot == std::string::npos ? "bin" : rel.target.substr(dot + 1);
    const std::string target = "embeddings/oleObject" + std::to_string(++ws.objects) + "." +
                               (extension.empty() ? "bin" : extension);
    ids[rel.id] = rels.add(rel.type, target, false);
    ws.object_bytes += part.bytes.size();
    ws.chart_parts.push_back(
        {"word/" + target, std::move(part.content_type), std::move(part.bytes)});
  }
  auto rewritten = docx_shape::rewrite_object(
      object->xml,
      [&](std::string_view old) -> std::optional<std::string> {
        const auto it = ids.find(std::string(old));
        return it == ids.end() ? std::nullopt : std::optional(it->second);
      },
      [&]() -> std::uint64_t { return 200000 + ++ws.drawing_id; },
      std::pair<double, double>(picture.width_px * 0.75, picture.height_px * 0.75));
  if (!rewritten) return std::nullopt;
  return std::move(*rewritten);
}

bool shape_floats(const WriteState& ws, const model::Block& block) {
  if (block.wrap) return true;
  return kept_fragment_says(ws, block, "<w:pict", "position:absolute");
}

bool shape_anchored(const WriteState& ws, const model::Block& block) {
  if (!block.shape) return false;
  return kept_fragment_says(ws, block, "<w:drawing", "<wp:anchor");
}

std::string textbox_runs(WriteState& ws, const model::Block& block, std::int64_t max_width,
                         Rels& rels) {
  static constexpr std::string_view kModes[] = {"tight",  "front",   "square",
                                                "behind", "through", "top-bottom"};
  model::Wrap wrap;
  bool own = false;
  if (block.wrap)
    for (auto m : kModes) own = own || block.wrap->mode == m;
  if (own) {
    wrap = *block.wrap;
  } else {
    wrap.mode = "top-bottom";
    wrap.dist = {6, 6, 0, 0};
    wrap.h = {"column", "center", 0};
    wrap.v = {"paragraph", "", 0};
  }
  std::int64_t cx = block.width_px > 0 ? round_i(block.width_px * 9525.0f) : 2743200;
  const std::int64_t cy = block.height_px > 0 ? round_i(block.height_px * 9525.0f) : 685800;
  if (cx > max_width * 635) cx = max_width * 635;
  std::string content;
  for (const auto& b : block.blocks) {
    if (b.kind == "textbox" || b.kind == "columns") continue;
    content += block_xml(ws, b, rels, cx / 635);
  }
  if (content.empty() || !content.ends_with("</w:p>")) content += "<w:p/>";
  const std::string id = std::to_string(100000 + ++ws.drawing_id);
  const std::string doc_pr = R"(<wp:docPr id=")" + id + R"(" name="Text Box )" + id + R"("/>)";
  const std::string graphic =
      R"(<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx=")" +
      std::to_string(cx) + R"(" cy=")" + std::to_string(cy) +
      R"("/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="FFFFFF"/></a:solidFill><a:ln w="9525"><a:solidFill><a:srgbClr val="D5DBE6"/></a:solidFill></a:ln></wps:spPr><wps:txbx><w:txbxContent>)" +
      content +
      R"(</w:txbxContent></wps:txbx><wps:bodyPr rot="0" vert="horz" wrap="square" lIns="91440" tIns="45720" rIns="91440" bIns="45720" anchor="t"><a:spAutoFit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>)";
  return R"(<w:r><mc:AlternateContent xmlns:mc=")" + std::string(kMcNs) +
         R"("><mc:Choice Requires="wps" xmlns:wps=")" + std::string(kPrefixes[0].second) +
         R"("><w:drawing>)" +
         docx_anchor::anchor_xml(wrap, doc_pr, graphic, static_cast<double>(cx) / 9525.0,
                                 static_cast<double>(cy) / 9525.0) +
         "</w:drawing></mc:Choice></mc:AlternateContent></w:r>";
}

}  // namespace orvel_docx::docx_export
