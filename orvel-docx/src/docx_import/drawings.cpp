// Drawings and embedded objects of the body: pictures (DrawingML blips and
// VML image data) come in as picture blocks or picture runs; text boxes as
// "textbox" blocks holding their paragraphs; an embedded object as its
// picture, with the object kept for Word beside the document's blocks; a
// SmartArt diagram as the shapes Word last drew it as, with the diagram
// kept for Word beside the blocks (or, where it cannot be drawn, as a
// drawing that keeps its parts, shown by a stand-in); charts and shapes
// without a picture or text are left out and counted. Each picture part is
// read and encoded once per import, and all pictures together are held to
// 512 MiB of bytes, every reference counted.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "docx_anchor/reader.h"
#include "docx_chart/read.h"
#include "docx_chartkeep/keep.h"
#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_furniture/part.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_preview/preview.h"
#include "docx_shape/colour.h"
#include "docx_shape/diagram.h"
#include "docx_shape/keep.h"
#include "docx_shape/object.h"
#include "docx_shape/preview.h"
#include "docx_shape/tree.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

// How the keepers read the package: a part's bytes, and its content type.
std::function<std::optional<std::string>(std::string_view)> part_loader(ImportPass& pass) {
  return [&pass](std::string_view name) { return read_bytes(pass.package, name); };
}
std::function<std::string(std::string_view)> type_reader(ImportPass& pass) {
  return [&pass](std::string_view name) { return pass.content_types.of(name); };
}

using docx_model::Block;
using docx_model::Run;
using orvel_xml::Event;
using orvel_xml::Kind;

bool unshowable(std::string_view mime) {
  return mime == "image/tiff" || mime == "image/x-emf" || mime == "image/x-wmf" ||
         mime == "image/vnd.ms-photo";
}

void place_block(ImportPass& pass, OpenDrawing& drawing, Block block);

// The wrap and place of the wp:anchor starting at `begin` of the part: its
// tags are read again up to the graphic (the wrap, positions and distances
// all come before it), at most a few thousand of them. The reading stops at
// another anchor too, so no stretch of the part is read again twice.
std::optional<docx_anchor::Wrap> anchor_wrap(std::string_view xml, std::size_t begin) {
  if (begin >= xml.size() || xml[begin] != '<') return std::nullopt;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(xml.substr(begin), options);
  docx_anchor::AnchorReader anchor;
  for (int events = 0; events < 4096; ++events) {
    const Event& e = reader.next();
    if (e.kind == Kind::start || e.kind == Kind::empty) {
      if (e.name == "a:graphic" || (events > 0 && e.name == "wp:anchor")) return anchor.snapshot();
      anchor.element(e);
      if (e.kind == Kind::empty) anchor.end(e.name);
    } else if (e.kind == Kind::text) {
      anchor.text(e.text);
    } else if (e.kind == Kind::end) {
      if (auto done = anchor.end(e.name)) return done;
    } else if (e.kind == Kind::eof || e.kind == Kind::error) {
      break;
    }
  }
  return anchor.snapshot();
}

// Whether a relative target of a part in word/ climbs above the package's
// root ("../../photo.png"): it names a file beside the document, not in it.
bool climbs_out(std::string_view target) {
  target = orvel_base::trim_white_space(target);
  if (target.starts_with('/')) return false;
  int depth = 1;  // in word/
  while (!target.empty()) {
    const std::size_t slash = std::min(target.find('/'), target.size());
    const std::string_view piece = target.substr(0, slash);
    if (piece == "..") {
      if (--depth < 0) return true;
    } else if (!piece.empty() && piece != ".") {
      ++depth;
    }
    target.remove_prefix(std::min(slash + 1, target.size()));
  }
  return false;
}

// The outline Word draws round the picture of a w:drawing: its pic:spPr's
// a:ln with a solid fill (a scheme colour taken from the theme), its width
// 0.75 pt when the line names none. None for no line, a:noFill or any other
// fill, a colour that cannot be read, or a drawing that does not parse.
std::optional<docx_model::Line> picture_line(ImportPass& pass, const OpenDrawing& drawing) {
  if (drawing.name != "w:drawing" || drawing.begin >= pass.document_xml.size()) return std::nullopt;
  const std::string_view rest = std::string_view(pass.document_xml).substr(drawing.begin);
  const auto length = docx_shape::element_len(rest);
  if (!length) return std::nullopt;
  const std::string_view whole = rest.substr(0, *length);
  const std::size_t at = whole.find("<pic:spPr");
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view from = whole.substr(at);
  const auto sp_length = docx_shape::element_len(from);
  if (!sp_length) return std::nullopt;
  const std::optional<docx_shape::Node> sp_pr = docx_shape::parse(from.substr(0, *sp_length));
  const docx_shape::Node* ln = sp_pr ? sp_pr->child("a:ln") : nullptr;
  const docx_shape::Node* fill = ln ? ln->child("a:solidFill") : nullptr;
  if (!fill) return std::nullopt;
  drawing_theme(pass);
  const std::optional<docx_shape::Colour> colour = docx_shape::colour_in(fill->kids, *pass.theme);
  // DrawingML's widest line is 1584 pt.
  const double width = std::clamp(ln->num("w").value_or(9525), 0.0, 20116800.0);
  if (!colour || !(width >= 1)) return std::nullopt;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const double channel : {colour->r, colour->g, colour->b}) {
    const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
    hex += kDigits[v / 16];
    hex += kDigits[v % 16];
  }
  return docx_model::Line{static_cast<std::uint32_t>(width), std::move(hex)};
}

void place_picture(ImportPass& pass, OpenDrawing& drawing, std::string_view rel_id) {
  if (drawing.picture_taken) return;
  auto part = picture_part(pass, rel_id);
  if (!part) {
    // A target outside the package names a file beside the document, as a
    // linked picture's does; any other names a part the package lacks.
    const auto rel = pass.document_rels.find(rel_id);
    if (rel != pass.document_rels.end()) {
      if (outside_target(rel->second))
        drawing.outside = true;
      else if (!pass.package.has(part_of(rel->second)))
        drawing.missing = true;
    }
    return;
  }
  drawing.picture_taken = true;
  Block block;
  block.kind = "image";
  block.object = std::move(drawing.object);
  block.mime = std::move(part->first);
  block.data = std::move(part->second);
  block.width_px = drawing.width_px;
  block.height_px = drawing.height_px;
  block.alt = drawing.alt;
  block.line = picture_line(pass, drawing);
  // A picture is a link by its own a:hlinkClick, else by the link around it.
  block.link = !drawing.link.empty() ? drawing.link : pass.link.value_or("");
  // An anchored picture of the body keeps its wrap and place; in a text box
  // or a table it stands in the text, as the editor has no page to place it on.
  if (pass.text_boxes.empty() && !pass.table) block.wrap = drawing.picture_wrap;
  // The fallback picture of an extended chart carries the chart.
  for (auto& open : pass.alternates)
    if (open.chartex) {
      block.chart_part = std::move(open.chartex);
      open.chartex.reset();
    }
  if (!preview_unshowable(block.mime, block.data, block.width_px, block.height_px, block.preview))
    ++pass.counters.pictures_unshowable;
  place_block(pass, drawing, std::move(block));
}

void place_block(ImportPass& pass, OpenDrawing& drawing, Block block) {
  if (in_cell(pass) && pass.in_paragraph) {
    // A cell keeps a picture only: an extended chart it carried goes to Word
    // as that picture.
    if (block.chart_part) ++pass.counters.charts_in_line;
    docx_model::Picture picture;
    picture.mime = block.mime;
    picture.data = std::move(block.data);
    picture.width_px = block.width_px;
    picture.height_px = block.height_px;
    picture.alt = block.alt;
    picture.line = block.line;
    picture.preview = std::move(block.preview);
    picture.object = std::move(block.object);
    Run run;
    run.picture = std::move(picture);
    run.link = std::move(block.link);
    push_plain(pass, std::move(run));
    return;
  }
  if (!pass.in_paragraph) {
    if (!pass.text_boxes.empty()) {
      pass.text_boxes.back().blocks.push_back(std::move(block));
    } else if (!pass.table) {
      flush_pending_list(pass);
      pass.body.push_back(std::move(block));
    }
    return;
  }
  if (!drawing.anchored) {
    pass.inline_slots.push_back(pass.paragraph_blocks.size());
    Run placeholder;
    placeholder.picture = docx_model::Picture{};
    push_plain(pass, std::move(placeholder));
  }
  pass.paragraph_blocks.push_back(std::move(block));
}

// Trades the paragraph being read (its state and run, the blocks and in-line
// slots of its drawings, and where the reader stands in it) for the one in
// `box`: a text box sets the paragraph around it aside when it opens, taking
// the fresh one a new box holds, and gives it back when it closes.
void trade_paragraph(ImportPass& pass, OpenTextBox& box) {
  std::swap(pass.para, box.outer);
  std::swap(pass.run, box.outer_run);
  std::swap(pass.paragraph_blocks, box.outer_blocks);
  std::swap(pass.inline_slots, box.outer_slots);
  std::swap(pass.in_paragraph, box.in_paragraph);
  std::swap(pass.in_run, box.in_run);
  std::swap(pass.in_ppr, box.in_ppr);
  std::swap(pass.in_rpr, box.in_rpr);
  std::swap(pass.in_t, box.in_t);
}

void text_box_start(ImportPass& pass) {
  if (pass.text_boxes.size() >= kMostOpen) {
    ++pass.text_boxes_too_deep;
    return;
  }
  if (!pass.drawings.empty()) pass.drawings.back().text_box = true;
  OpenTextBox box{};
  trade_paragraph(pass, box);
  pass.text_boxes.push_back(std::move(box));
}

void text_box_end(ImportPass& pass) {
  if (pass.text_boxes_too_deep > 0) {
    --pass.text_boxes_too_deep;
    return;
  }
  if (pass.text_boxes.empty()) return;
  if (pass.in_paragraph) paragraph_end(pass);
  OpenTextBox box = std::move(pass.text_boxes.back());
  pass.text_boxes.pop_back();
  trade_paragraph(pass, box);
  if (box.blocks.empty()) return;

  if (!pass.text_boxes.empty()) {
    auto& outer = pass.text_boxes.back().blocks;
    for (auto& b : box.blocks) outer.push_back(std::move(b));
    return;
  }
  if (in_cell(pass)) {
    // A text box in a table cell: its text joins the cell's paragraph.
    for (const auto& b : box.blocks) {
      std::vector<std::string> texts;
      for (const auto& run : b.runs) push_plain(pass, run);
      for (const auto& item : b.items)
        for (const auto& run : item.runs) push_plain(pass, run);
      Run br;
      br.br = true;
      push_plain(pass, std::move(br));
    }
    return;
  }
  Block block;
  block.kind = "textbox";
  block.blocks = std::move(box.blocks);
  if (!pass.drawings.empty()) {
    OpenDrawing& drawing = pass.drawings.back();
    block.width_px = drawing.width_px;
    if (drawing.look) {
      // The box is drawn as Word draws it: its shape under the text, the
      // text inset and anchored as the shape says, at the shape's height.
      block.preview = std::move(drawing.look->svg);
      block.cell_margins = std::move(drawing.look->insets);
      block.align = drawing.look->valign;
      block.height_px = drawing.look->height_px;
      drawing.look.reset();
    }
    if (drawing.wrap) {
      block.wrap = std::move(drawing.wrap);
      block.height_px = drawing.height_px;
      drawing.wrap.reset();
    }
  }
  if (pass.in_paragraph) {
    pass.deferred_blocks.push_back(std::move(block));
  } else {
    flush_pending_list(pass);
    pass.body.push_back(std::move(block));
  }
}

// A SmartArt drawing as a group of the shapes of its drawing part, with
// that part's relationships (their targets made absolute, as the keeper
// reads a target starting with "/"); or, where Word kept no drawing of it,
// of the boxes its default layout makes of its data.
struct DiagramDrawing {
  std::string xml;
  std::unordered_map<std::string, docx_shape::Rel> rels;
  bool laid_out = false;
};

// The text of the diagram part the graphic names by `attribute` among `links`.
std::optional<std::string> diagram_part(ImportPass& pass, const RelationshipMap& links,
                                        const docx_shape::Node& ids, std::string_view attribute) {
  const auto rel = links.find(ids.get(attribute).value_or(""));
  if (rel == links.end()) return std::nullopt;
  return read_part(pass.package, part_of(rel->second));
}

// The drawing part is the one the diagram's data part names: Word draws a
// diagram whose data names none from the data, whatever other drawing
// parts the file holds. `links` and `shape_rels` are the relationships of
// the part that holds the diagram (the body's or a note's).
std::optional<DiagramDrawing> diagram_drawing(
    ImportPass& pass, std::string_view xml, const RelationshipMap& links,
    const std::unordered_map<std::string, docx_shape::Rel>& shape_rels) {
  constexpr std::string_view kDrawingType =
      "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
  const std::optional<docx_shape::Node> tree = docx_shape::parse(xml);
  const docx_shape::Node* ids = tree ? tree->find("dgm:relIds") : nullptr;
  if (!ids) return std::nullopt;
  const std::optional<std::string> data = diagram_part(pass, links, *ids, "r:dm");
  const std::optional<std::string> drawing_id =
      data ? docx_shape::diagram_drawing_id(*data) : std::nullopt;
  if (!drawing_id) {
    const docx_shape::Node* extent = tree->find("wp:extent");
    if (!data || !extent) return std::nullopt;
    const std::optional<std::string> colours = diagram_part(pass, links, *ids, "r:cs");
    const std::optional<std::string> style = diagram_part(pass, links, *ids, "r:qs");
    const auto part = docx_shape::diagram_blocks(
        *data, colours, style, extent->num("cx").value_or(0), extent->num("cy").value_or(0));
    auto group = part ? docx_shape::diagram_group(xml, *part, *pass.theme) : std::nullopt;
    if (!group) return std::nullopt;
    return DiagramDrawing{std::move(*group), {}, true};
  }
  const auto rel = shape_rels.find(*drawing_id);
  if (rel == shape_rels.end() || rel->second.type != kDrawingType || rel->second.external)
    return std::nullopt;
  const std::string part = part_of(rel->second.target);
  const auto text = read_part(pass.package, part);
  if (!text) return std::nullopt;
  auto group = docx_shape::diagram_group(xml, *text, *pass.theme);
  if (!group) return std::nullopt;
  DiagramDrawing out;
  out.xml = std::move(*group);
  if (const auto rels_text = read_part(pass.package, rels_part_of(part))) {
    out.rels = docx_shape::relationships(*rels_text);
    for (auto& [rel_id, r] : out.rels)
      if (!r.external) r.target = "/" + target_part(part, r.target);
  }
  return out;
}

// A drawing of a body paragraph kept whole, with its preview: true when it
// was kept (and skipped in the stream). Each stretch of the main part is
// offered once; a drawing that cannot be cut out stops the offers.
bool keep_whole(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  if (!pass.in_paragraph || pass.table || !pass.text_boxes.empty() || pass.keep_stopped)
    return false;
  const std::size_t begin = e.range.begin;
  if (e.range.end <= pass.last_tried_end) return false;
  const std::string_view rest = std::string_view(pass.document_xml).substr(begin);
  const auto length = rest.starts_with('<') ? docx_shape::element_len(rest) : std::nullopt;
  if (!length) {
    pass.keep_stopped = true;
    return false;
  }
  pass.last_tried_end = begin + *length;
  drawing_theme(pass);
  const docx_shape::PartLoader media = [&](std::string_view name) {
    return read_bytes(pass.package, name);
  };
  const std::string id = "shape" + std::to_string(pass.shape_count + 1);
  const std::string_view whole = rest.substr(0, *length);
  std::string_view xml = whole;
  // A SmartArt diagram comes in as the shapes Word last drew it as.
  std::optional<DiagramDrawing> diagram;
  if (xml.find("/diagram\"") != std::string_view::npos) {
    diagram = diagram_drawing(pass, xml, pass.document_rels, pass.document_shape_rels);
    if (!diagram) return false;
    xml = diagram->xml;
  }
  auto kept = docx_shape::keep_with({xml, id, pass.document_namespaces,
                                     diagram ? diagram->rels : pass.document_shape_rels,
                                     *pass.theme, pass.drawing_budget, media, false});
  std::string object;
  if (diagram) {
    if (!kept) return false;
    // The diagram itself is kept beside the blocks, to go back to Word as
    // it came; where it cannot be, its shapes go instead.
    std::optional<docx_model::Shape> record;
    if (pass.object_count < kMostKeptObjects) {
      const auto load = part_loader(pass);
      const auto type_of = type_reader(pass);
      object = "diagram" + std::to_string(pass.object_count + 1);
      record =
          docx_shape::keep_diagram({whole, object, pass.document_namespaces,
                                    pass.document_shape_rels, load, type_of, pass.object_budget});
    }
    if (record) {
      ++pass.object_count;
      pass.doc.kept_fragments.push_back(std::move(*record));
    } else {
      object.clear();
      ++(diagram->laid_out ? pass.counters.smartart_laid_out : pass.counters.smartart_as_shapes);
    }
  }
  if (!kept) {
    // Read in the stream instead: a text box it holds takes the drawing's
    // anchor, which the paragraph's end keeps when it is in front of or
    // behind the text.
    if (xml.find("txbxContent") != std::string_view::npos) {
      pass.declined_wrap = docx_shape::text_box_wrap(xml);
      pass.declined_look = docx_shape::text_box_look(xml, *pass.theme);
    }
    return false;
  }
  ++pass.shape_count;
  reader.skip();
  pass.para.has_drawing = true;
  Block block;
  block.kind = "shape";
  block.shape = std::move(kept->shape);
  block.object = std::move(object);
  block.wrap = std::move(kept->wrap);
  block.width_px = kept->width_px;
  block.height_px = kept->height_px;
  pass.paragraph_blocks.push_back(std::move(block));
  return true;
}

// A chart that names no colours of its own takes the theme's accents in
// turn, as Word draws it: a series each, or a slice each of a pie.
void theme_colours(ImportPass& pass, docx_model::Chart& chart) {
  drawing_theme(pass);
  const bool round = chart.type == "pie" || chart.type == "donut";
  const std::size_t n = round ? chart.rows.size() : chart.columns.size() - 1;
  std::vector<std::string> accents;
  for (const char* name : {"accent1", "accent2", "accent3", "accent4", "accent5", "accent6"}) {
    const auto found = pass.theme->colours.find(name);
    if (found == pass.theme->colours.end()) return;
    const auto& [r, g, b] = found->second;
    accents.push_back(docx_shape::colour_text({r, g, b, 1}));
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(n, 255); ++i)
    chart.colours.push_back(accents[i % accents.size()]);
}

// A chart's colours as its reader kept them (the XML of an a:solidFill)
// worked out against the document's theme: "#rrggbb", empty for none.
void chart_look_colours(ImportPass& pass, docx_model::Chart& chart) {
  drawing_theme(pass);
  for (std::string* c : {&chart.title_colour, &chart.value_title_colour,
                         &chart.category_title_colour, &chart.fill, &chart.border}) {
    const std::optional<docx_shape::Node> fill = c->empty() ? std::nullopt : docx_shape::parse(*c);
    const std::optional<docx_shape::Colour> colour =
        fill ? docx_shape::colour_in(fill->kids, *pass.theme) : std::nullopt;
    *c = colour && colour->alpha > 0 ? docx_shape::colour_text(*colour) : std::string();
  }
}

// The face a chart's text is set in: the one its part names, a theme
// reference ("+mn-lt", "+mj-lt" and their kin) resolved, else the theme's
// body font, as Word draws it.
std::string chart_font(const ImportPass& pass, std::string_view named) {
  if (named.starts_with("+mj-")) return pass.styles.major_font;
  if (named.empty() || named.starts_with("+")) return pass.styles.minor_font;
  return std::string(named);
}

// A chart part kept whole with the parts it names, within the import's
// limits (256 charts, the chart budget); each refusal counted.
std::optional<docx_model::Shape> keep_chart_parts(ImportPass& pass, const std::string& name,
                                                  std::string_view text) {
  ReportCounters& c = pass.counters;
  if (pass.chart_count >= 256) {
    ++c.charts_parts_not_kept;
    return std::nullopt;
  }
  const std::string id = "chart" + std::to_string(pass.chart_count + 1);
  auto kept = docx_chartkeep::keep(id, name, text, part_loader(pass), type_reader(pass));
  if (!kept) {
    if (kept.error() == docx_chartkeep::Refusal::linked_data)
      ++c.charts_linked_data;
    else if (kept.error() == docx_chartkeep::Refusal::macros)
      ++c.charts_macros;
    else
      ++c.charts_parts_not_kept;
    return std::nullopt;
  }
  std::uint64_t cost = kept->chart.xml.size();
  for (const auto& m : kept->chart.media) cost += m.data.size() / 4 * 3;
  if (cost > pass.chart_budget) {
    ++c.charts_parts_not_kept;
    return std::nullopt;
  }
  pass.chart_budget -= cost;
  if (kept->link_removed) ++c.charts_linked;
  if (kept->object_dropped) ++c.charts_without_data;
  ++pass.chart_count;
  return std::move(kept->chart);
}

// A chart (c:chart): read into the model and, within the limits, kept with
// its Word parts; in a table or a text box it is left out.
void chart(ImportPass& pass, OpenDrawing& drawing, const Event& e) {
  drawing.skipped = true;
  const auto rel = pass.document_rels.find(attr(e, "r:id").value_or(""));
  if (rel == pass.document_rels.end()) {
    ++pass.counters.charts_not_read;
    return;
  }
  const std::string name = part_of(rel->second);
  const auto text = read_part(pass.package, name);
  auto read = text ? docx_chart::read(*text) : std::nullopt;
  if (!read || pass.table || !pass.text_boxes.empty() || !pass.in_paragraph) {
    ++pass.counters.charts_not_read;
    return;
  }
  Block block;
  block.kind = "chart";
  block.chart = std::move(*read);
  if (block.chart->colours.empty()) theme_colours(pass, *block.chart);
  block.chart->font = chart_font(pass, block.chart->font);
  chart_look_colours(pass, *block.chart);
  if (docx_chart::combines_types(*text)) ++pass.counters.charts_combined;
  block.chart_part = keep_chart_parts(pass, name, *text);
  const bool sized = drawing.width_px >= 24 && drawing.width_px <= 4000 &&
                     drawing.height_px >= 24 && drawing.height_px <= 4000;
  block.width_px = sized ? drawing.width_px : 560;
  block.height_px = sized ? drawing.height_px : 300;
  pass.paragraph_blocks.push_back(std::move(block));
}

// The w:rPr of the run whose content begins at `at` of the part, when it
// stands first in that run; empty otherwise.
std::string_view run_properties_before(std::string_view xml, std::size_t at) {
  constexpr std::size_t kReach = 8192;
  const std::size_t floor = at > kReach ? at - kReach : 0;
  std::size_t start = at;
  for (;;) {
    if (start <= floor) return {};
    start = xml.rfind("<w:r", start - 1);
    if (start == std::string_view::npos || start < floor) return {};
    const char next = start + 4 < xml.size() ? xml[start + 4] : '\0';
    if (next == '>' || next == ' ') break;
  }
  const std::size_t open_end = xml.find('>', start);
  if (open_end == std::string_view::npos || open_end >= at || xml[open_end - 1] == '/') return {};
  const std::string_view between = xml.substr(open_end + 1, at - open_end - 1);
  if (!between.starts_with("<w:rPr")) return {};
  const auto length = docx_shape::element_len(between);
  return length ? between.substr(0, *length) : std::string_view();
}

// An embedded object of the main part kept with its parts, for the
// picture that shows it: its id, or empty when it is not kept.
std::string keep_object(ImportPass& pass, const Event& e) {
  const std::size_t begin = e.range.begin;
  if (begin >= pass.document_xml.size()) return {};
  return keep_object(pass, std::string_view(pass.document_xml).substr(begin),
                     run_properties_before(pass.document_xml, begin), pass.document_namespaces,
                     pass.document_shape_rels);
}

// A SmartArt diagram of a body paragraph kept with its parts, standing in
// the paragraph as a drawing the page shows by a stand-in at its size:
// true when it was kept.
bool keep_diagram(ImportPass& pass, const OpenDrawing& drawing) {
  if (!pass.in_paragraph || pass.table || !pass.text_boxes.empty()) return false;
  if (drawing.name != "w:drawing" || pass.object_count >= kMostKeptObjects) return false;
  if (drawing.begin >= pass.document_xml.size()) return false;
  const std::string_view rest = std::string_view(pass.document_xml).substr(drawing.begin);
  if (!rest.starts_with("<w:drawing")) return false;
  const auto length = docx_shape::element_len(rest);
  if (!length) return false;
  const auto load = part_loader(pass);
  const auto type_of = type_reader(pass);
  const std::string id = "diagram" + std::to_string(pass.object_count + 1);
  auto kept =
      docx_shape::keep_diagram({rest.substr(0, *length), id, pass.document_namespaces,
                                pass.document_shape_rels, load, type_of, pass.object_budget});
  if (!kept) return false;
  ++pass.object_count;
  ++pass.counters.smartart_kept;
  Block block;
  block.kind = "shape";
  block.shape = std::move(*kept);
  block.width_px = drawing.width_px > 0 ? drawing.width_px : 480;
  block.height_px = drawing.height_px > 0 ? drawing.height_px : 320;
  pass.paragraph_blocks.push_back(std::move(block));
  return true;
}

// The picture of a blip read to its end: the SVG where the file has one
// (the editor draws it, and the writer gives Word a PNG beside it again),
// else the blip's own.
void place_blip(ImportPass& pass, OpenDrawing& drawing) {
  if (!drawing.svg_id.empty()) {
    const auto rel = pass.document_rels.find(drawing.svg_id);
    const std::string name = rel == pass.document_rels.end() ? "" : part_of(rel->second);
    if (!name.empty() && pass.package.has(name) &&
        (pass.content_types.of(name) == "image/svg+xml" || mime_of(name) == "image/svg+xml"))
      place_picture(pass, drawing, drawing.svg_id);
  }
  if (!drawing.blip_id.empty()) place_picture(pass, drawing, drawing.blip_id);
  drawing.blip_id.clear();
  drawing.svg_id.clear();
}

}  // namespace

std::optional<docx_model::Picture> keep_part_diagram(
    ImportPass& pass, std::string_view whole,
    const std::map<std::string, std::string, std::less<>>& namespaces, const RelationshipMap& links,
    const std::unordered_map<std::string, docx_shape::Rel>& rels) {
  if (pass.object_count >= kMostKeptObjects || !whole.starts_with("<w:drawing")) return {};
  drawing_theme(pass);
  const auto drawn = diagram_drawing(pass, whole, links, rels);
  if (!drawn) return std::nullopt;
  const docx_shape::PartLoader media = [&](std::string_view name) {
    return read_bytes(pass.package, name);
  };
  auto shapes = docx_shape::keep_with({drawn->xml, "drawn", namespaces, drawn->rels,
                                       drawing_theme(pass), pass.drawing_budget, media, false});
  constexpr std::string_view kSvg = "data:image/svg+xml;base64,";
  if (!shapes || !shapes->shape.svg.starts_with(kSvg)) return std::nullopt;
  const auto load = part_loader(pass);
  const auto type_of = type_reader(pass);
  const std::string id = "diagram" + std::to_string(pass.object_count + 1);
  auto record =
      docx_shape::keep_diagram({whole, id, namespaces, rels, load, type_of, pass.object_budget});
  if (!record) return std::nullopt;
  ++pass.object_count;
  ++pass.counters.smartart_kept;
  // Shown by the shapes Word last drew it as.
  record->svg = shapes->shape.svg;
  docx_model::Picture picture;
  picture.mime = "image/svg+xml";
  picture.data = record->svg.substr(kSvg.size());
  picture.width_px = shapes->width_px;
  picture.height_px = shapes->height_px;
  picture.object = id;
  pass.doc.kept_fragments.push_back(std::move(*record));
  return picture;
}

std::optional<docx_model::Picture> keep_part_chart(ImportPass& pass, std::string_view whole,
                                                   const RelationshipMap& links) {
  if (pass.object_count >= kMostKeptObjects || !whole.starts_with("<w:drawing")) return {};
  const std::optional<docx_shape::Node> tree = docx_shape::parse(whole);
  const docx_shape::Node* data = tree ? tree->find("a:graphicData") : nullptr;
  const docx_shape::Node* graphic = data ? data->child("c:chart") : nullptr;
  if (!graphic || !data->get("uri").value_or("").ends_with("/drawingml/2006/chart")) return {};
  const auto rel = links.find(graphic->get("r:id").value_or(""));
  if (rel == links.end()) return std::nullopt;
  const std::string name = part_of(rel->second);
  const auto text = read_part(pass.package, name);
  if (!text) return std::nullopt;
  auto record = keep_chart_parts(pass, name, *text);
  if (!record) return std::nullopt;
  // Its extent, as Word placed it, within the sizes a chart block takes.
  const docx_shape::Node* extent = tree->find("wp:extent");
  auto side = [&](std::string_view key, float fallback) {
    const double px = extent ? extent->num(key).value_or(0) / 9525.0 : 0;
    return px >= 24 && px <= 4000 ? static_cast<float>(px) : fallback;
  };
  docx_model::Picture picture;
  picture.width_px = side("cx", 560);
  picture.height_px = side("cy", 300);
  // Shown in the note by a frame that carries the chart's title; Word is
  // given the chart itself again.
  const auto read = docx_chart::read(*text);
  const std::string title = read && !read->title.empty() ? read->title : "Chart";
  const std::string w = std::to_string(static_cast<int>(picture.width_px));
  const std::string h = std::to_string(static_cast<int>(picture.height_px));
  const std::string svg =
      R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + w + R"(" height=")" + h +
      R"(" viewBox="0 0 )" + w + " " + h + R"("><rect x="0.5" y="0.5" width=")" +
      std::to_string(static_cast<int>(picture.width_px) - 1) + R"(" height=")" +
      std::to_string(static_cast<int>(picture.height_px) - 1) +
      R"(" fill="#ffffff" stroke="#a6a6a6"/><text x="50%" y="50%" text-anchor="middle" dominant-baseline="middle" font-family="sans-serif" font-size="14" fill="#404040">)" +
      docx_fields::escape_attr(title) + "</text></svg>";
  picture.mime = "image/svg+xml";
  picture.data = orvel_base::base64::encode(svg);
  picture.alt = title;
  // Named as the objects a picture shows are, which the editor carries.
  record->id = "object" + std::to_string(pass.object_count + 1);
  picture.object = record->id;
  record->svg = "data:image/svg+xml;base64," + picture.data;
  ++pass.object_count;
  pass.doc.kept_fragments.push_back(std::move(*record));
  return picture;
}

std::string keep_object(ImportPass& pass, std::string_view rest, std::string_view properties,
                        const std::map<std::string, std::string, std::less<>>& namespaces,
                        const std::unordered_map<std::string, docx_shape::Rel>& rels) {
  if (pass.object_count >= kMostKeptObjects || !rest.starts_with("<w:object")) return {};
  const auto length = docx_shape::element_len(rest);
  if (!length) return {};
  const auto load = part_loader(pass);
  const auto type_of = type_reader(pass);
  const std::string id = "object" + std::to_string(pass.object_count + 1);
  auto kept = docx_shape::keep_object({rest.substr(0, *length), properties, id, namespaces, rels,
                                       load, type_of, pass.object_budget});
  if (!kept) return {};
  ++pass.object_count;
  pass.doc.kept_fragments.push_back(std::move(*kept));
  return id;
}

float emu_px(const Event& e, std::string_view name) {
  constexpr double kEmuPerPx = 9525;
  const auto v = attr_f32(attr(e, name).value_or(""));
  if (!v || !std::isfinite(*v) || *v < 0 || *v > 1e10F) return 0;
  return static_cast<float>(*v / kEmuPerPx);
}

float vml_px(std::string_view style, std::string_view property) {
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    std::string_view item = style.substr(0, semi);
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    if (orvel_base::trim(item.substr(0, colon)) != property) continue;
    std::string_view value = orvel_base::trim(item.substr(colon + 1));
    if (!value.ends_with("pt")) return 0;
    const auto pt = attr_f32(value.substr(0, value.size() - 2));
    if (!pt || !std::isfinite(*pt) || *pt < 0 || *pt > 1e6F) return 0;
    return *pt * 96 / 72;
  }
  return 0;
}

std::string drawing_alt(const Event& e) {
  // A blank description is no text; the title stands in only without one.
  const auto descr = attr(e, "descr");
  const std::string alt = descr ? *descr : attr(e, "title").value_or("");
  return orvel_base::trim(alt).empty() ? std::string() : alt;
}

bool outside_target(std::string_view target) {
  const std::size_t colon = target.find(':');
  return (colon != std::string_view::npos && colon < target.find('/')) ||
         target.starts_with("\\\\") || climbs_out(target);
}

bool preview_unshowable(std::string_view mime, const std::string& data, float& width_px,
                        float& height_px, std::string& preview) {
  if (!unshowable(mime)) return true;
  std::optional<std::string> drawn;
  if (mime != "image/vnd.ms-photo") {
    if (auto bytes = orvel_base::base64::decode(data)) {
      if (!(width_px > 0) && !(height_px > 0)) {
        if (const auto size = metafile_size_px(mime, *bytes)) {
          width_px = size->width;
          height_px = size->height;
        }
      }
      drawn = docx_preview::document_preview(mime, *bytes, std::max(1.0F, width_px));
    }
  }
  if (!drawn) return false;
  preview = std::move(*drawn);
  return true;
}

std::optional<std::pair<std::string, std::string>> picture_part(ImportPass& pass,
                                                                std::string_view rel_id) {
  return picture_part(pass, pass.document_rels, rel_id);
}

std::optional<std::pair<std::string, std::string>> picture_part(ImportPass& pass,
                                                                const RelationshipMap& rels,
                                                                std::string_view rel_id) {
  const auto rel = rels.find(rel_id);
  if (rel == rels.end()) return std::nullopt;
  const std::string name = part_of(rel->second);
  if (!pass.package.has(name)) return std::nullopt;
  std::string mime = pass.content_types.of(name);
  if (!mime.starts_with("image/")) mime = std::string(mime_of(name));
  const auto declared = pass.package.declared_size(name).value_or(0);
  if (pass.picture_bytes + declared > kMostPictureBytes) {
    ++pass.counters.pictures_over_budget;
    return std::nullopt;
  }
  auto cached = pass.picture_data.find(name);
  if (cached == pass.picture_data.end()) {
    auto bytes = read_bytes(pass.package, name);
    if (!bytes || bytes->empty()) return std::nullopt;
    if (pass.picture_bytes + bytes->size() > kMostPictureBytes) {
      ++pass.counters.pictures_over_budget;
      return std::nullopt;
    }
    cached = pass.picture_data.emplace(name, orvel_base::base64::encode(*bytes)).first;
  }
  pass.picture_bytes += orvel_base::base64::decoded_estimate(cached->second);
  return std::make_pair(std::move(mime), cached->second);
}

const docx_shape::Theme& drawing_theme(ImportPass& pass) {
  if (pass.theme) return *pass.theme;
  pass.theme = docx_shape::Theme::read(
      pass.theme_text ? std::optional<std::string_view>(*pass.theme_text) : std::nullopt);
  const auto look = [&](const docx_styles::Props& props) {
    docx_shape::TextStyle out;
    if (props.color && *props.color != "AUTO") out.colour = *props.color;
    out.size_pt = props.size_pt.value_or(0);
    if (props.font) out.font = pass.styles.font(*props.font);
    out.bold = props.bold;
    out.italic = props.italic;
    return out;
  };
  pass.theme->paragraph_styles.emplace("", look(pass.styles.run_props("", "")));
  for (const auto& [id, style] : pass.styles.by_id) {
    pass.theme->paragraph_styles.emplace(id, look(pass.styles.run_props(id, "")));
    pass.theme->character_styles.emplace(id, look(pass.styles.char_props(id)));
  }
  return *pass.theme;
}

bool on_drawing_element(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  const std::string_view n = e.name;
  const bool start = e.kind == Kind::start;
  if (start && (n == "w:drawing" || n == "w:pict") && keep_whole(pass, reader, e)) return true;
  if (n == "w:drawing" || n == "w:pict" || n == "w:object") {
    if (n == "w:object") ++pass.counters.objects_as_pictures;
    if (pass.in_paragraph) pass.para.has_drawing = true;
    if (!start) return true;
    OpenDrawing drawing;
    drawing.name = std::string(n);
    drawing.begin = e.range.begin;
    if (n == "w:object") drawing.object = keep_object(pass, e);
    drawing.wrap = std::move(pass.declined_wrap);
    pass.declined_wrap.reset();
    drawing.look = std::move(pass.declined_look);
    pass.declined_look.reset();
    pass.drawings.push_back(std::move(drawing));
    return true;
  }
  if (n == "w:txbxContent") {
    if (start) text_box_start(pass);
    return true;
  }
  if (pass.drawings.empty()) return false;
  OpenDrawing& drawing = pass.drawings.back();
  if (n == "wp:anchor") {
    drawing.anchored = true;
    if (start) drawing.picture_wrap = anchor_wrap(pass.document_xml, e.range.begin);
  } else if (n == "wp:extent") {
    drawing.width_px = emu_px(e, "cx");
    drawing.height_px = emu_px(e, "cy");
  } else if (n == "wp:docPr") {
    drawing.alt = drawing_alt(e);
  } else if (n == "a:hlinkClick") {
    // The picture's link (on wp:docPr, and again on pic:cNvPr): the first
    // one that names an address counts.
    if (const auto id = attr(e, "r:id"); id && drawing.link.empty()) {
      if (const auto rel = pass.document_rels.find(*id); rel != pass.document_rels.end())
        drawing.link = rel->second;
    }
  } else if (n == "a:graphicData") {
    const std::string uri = attr(e, "uri").value_or("");
    if (uri.ends_with("/diagram")) {
      drawing.skipped = true;
      if (!keep_diagram(pass, drawing)) ++pass.counters.smartart_left_out;
    } else if (uri.ends_with("/chartex")) {
      ++pass.counters.charts_not_read;
      drawing.skipped = true;
    }
  } else if (n == "c:chart") {
    chart(pass, drawing, e);
  } else if (n == "a:blip") {
    // A linked picture (r:link) is outside the document.
    auto id = attr(e, "r:embed");
    if (!id) id = attr(e, "r:link");
    if (!id) return true;
    if (start) {
      drawing.blip_id = *id;
      drawing.svg_id.clear();
    } else {
      place_picture(pass, drawing, *id);
    }
  } else if (n == "asvg:svgBlip") {
    if (auto id = attr(e, "r:embed"); id && !drawing.blip_id.empty()) drawing.svg_id = *id;
  } else if ((n == "v:shape" || n == "v:rect") && attr(e, "o:hr") == "t") {
    // Word's horizontal rule is the editor's rule; a table or a text box
    // has none, so there it leaves nothing.
    drawing.skipped = true;
    if (!pass.table && pass.text_boxes.empty()) {
      Block rule;
      rule.kind = "rule";
      if (pass.in_paragraph) {
        pass.paragraph_blocks.push_back(std::move(rule));
      } else {
        flush_pending_list(pass);
        pass.body.push_back(std::move(rule));
      }
    }
  } else if (n == "v:shape" || n == "v:rect" || n == "v:roundrect" || n == "v:oval") {
    const std::string style = attr(e, "style").value_or("");
    if (float w = vml_px(style, "width"); w > 0) drawing.width_px = w;
    if (float h = vml_px(style, "height"); h > 0) drawing.height_px = h;
  } else if (n == "v:imagedata") {
    if (auto id = attr(e, "r:id")) place_picture(pass, drawing, *id);
  } else {
    return false;
  }
  return true;
}

void on_drawing_end(ImportPass& pass, std::string_view n) {
  if (n == "w:txbxContent") {
    text_box_end(pass);
    return;
  }
  if (n == "a:blip") {
    if (!pass.drawings.empty()) place_blip(pass, pass.drawings.back());
    return;
  }
  if (n != "w:drawing" && n != "w:pict" && n != "w:object") return;
  if (pass.drawings.empty()) return;
  place_blip(pass, pass.drawings.back());
  OpenDrawing drawing = std::move(pass.drawings.back());
  pass.drawings.pop_back();
  if (drawing.picture_taken || drawing.text_box || drawing.skipped) return;
  if (drawing.outside) {
    ++pass.counters.pictures_outside;
    return;
  }
  if (drawing.missing) {
    ++pass.counters.pictures_missing;
    return;
  }
  if (drawing.name == "w:object") return;
  if (!pass.text_boxes.empty())
    ++pass.counters.shapes_in_text_box;
  else if (pass.table)
    ++pass.counters.shapes_in_table;
  else
    ++pass.counters.shapes_elsewhere;
}

}  // namespace orvel_docx::docx_import
