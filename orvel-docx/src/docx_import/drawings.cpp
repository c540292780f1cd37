// Drawings and embedded objects of the body: pictures (DrawingML blips and
// VML image data) come in as picture blocks or picture runs; text boxes as
// "textbox" blocks holding their paragraphs; charts, SmartArt and shapes
// without a picture or text are left out and counted. Each picture part is
// read and encoded once per import, and all pictures together are held to
// 512 MiB of bytes, every reference counted.
#include <cmath>
#include <string>

#include "base64.hpp"
#include "docx_chart/read.h"
#include "docx_chartkeep/keep.h"
#include "docx_import/attributes.h"
#include "docx_import/parts.h"
#include "docx_import/stages.h"
#include "docx_preview/preview.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Run;
using orvel_xml::Event;
using orvel_xml::Kind;

inline constexpr double kEmuPerPx = 9525;

// A DrawingML length in EMU as CSS pixels: finite, 0 to 10^10 EMU, else 0.
float emu_px(const Event& e, std::string_view name) {
  const auto v = attr_f32(attr(e, name).value_or(""));
  if (!v || !std::isfinite(*v) || *v < 0 || *v > 1e10F) return 0;
  return static_cast<float>(*v / kEmuPerPx);
}

// A VML style's length in points as pixels ("width:120pt").
float vml_px(std::string_view style, std::string_view property) {
  while (!style.empty()) {
    const std::size_t semi = style.find(';');
    std::string_view item = style.substr(0, semi);
    style = semi == std::string_view::npos ? std::string_view() : style.substr(semi + 1);
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    auto trim = [](std::string_view t) {
      while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
      return t;
    };
    if (trim(item.substr(0, colon)) != property) continue;
    std::string_view value = trim(item.substr(colon + 1));
    if (!value.ends_with("pt")) return 0;
    const auto pt = attr_f32(value.substr(0, value.size() - 2));
    if (!pt || !std::isfinite(*pt) || *pt < 0 || *pt > 1e6F) return 0;
    return *pt * 96 / 72;
  }
  return 0;
}

bool unshowable(std::string_view mime) {
  return mime == "image/tiff" || mime == "image/x-emf" || mime == "image/x-wmf" ||
         mime == "image/vnd.ms-photo";
}

void place_block(ImportPass& pass, OpenDrawing& drawing, Block block);

void place_picture(ImportPass& pass, OpenDrawing& drawing, std::string_view rel_id) {
  if (drawing.picture_taken) return;
  auto part = picture_part(pass, rel_id);
  if (!part) return;
  drawing.picture_taken = true;
  Block block;
  block.kind = "image";
  block.mime = std::move(part->first);
  block.data = std::move(part->second);
  block.width_px = drawing.width_px;
  block.height_px = drawing.height_px;
  block.alt = drawing.alt;
  // The fallback picture of an extended chart carries the chart.
  for (auto& open : pass.alternates)
    if (open.chartex) {
      block.chart_part = std::move(open.chartex);
      open.chartex.reset();
    }
  if (unshowable(block.mime)) {
    std::optional<std::string> preview;
    if (block.mime != "image/vnd.ms-photo") {
      if (auto bytes = orvel_container::base64::decode(block.data))
        preview =
            docx_preview::document_preview(block.mime, *bytes, std::max(1.0F, block.width_px));
    }
    if (preview)
      block.preview = std::move(*preview);
    else
      ++pass.counters.pictures_unshowable;
  }
  place_block(pass, drawing, std::move(block));
}

// A chart frame's chart, kept with its parts and read for the editor; the
// frame is counted as not read when the chart cannot be kept.
void place_chart(ImportPass& pass, OpenDrawing& drawing, std::string_view rel_id) {
  drawing.picture_taken = true;
  const auto rel = pass.document_rels.find(rel_id);
  std::optional<docx_chartkeep::KeptChart> kept;
  std::optional<std::string> text;
  if (rel != pass.document_rels.end() && pass.charts_kept < kMostKeptCharts && !in_cell(pass)) {
    const std::string name = part_of(rel->second);
    text = read_bytes(pass.package, name);
    if (text) {
      auto result = docx_chartkeep::keep(
          "chart" + std::to_string(pass.charts_kept + 1), name, *text,
          [&](std::string_view part) { return read_bytes(pass.package, part); },
          [&](std::string_view part) { return pass.content_types.of(part); });
      if (result) kept = std::move(result).value();
    }
  }
  if (!kept) {
    ++pass.counters.charts_not_read;
    drawing.skipped = true;
    return;
  }
  ++pass.charts_kept;
  Block block;
  block.kind = "image";
  block.width_px = drawing.width_px;
  block.height_px = drawing.height_px;
  block.alt = drawing.alt;
  block.chart = docx_chart::read(*text);
  block.chart_part = std::move(kept->chart);
  place_block(pass, drawing, std::move(block));
}

void place_block(ImportPass& pass, OpenDrawing& drawing, Block block) {
  if (in_cell(pass) && pass.in_paragraph) {
    docx_model::Picture picture;
    picture.mime = block.mime;
    picture.data = std::move(block.data);
    picture.width_px = block.width_px;
    picture.height_px = block.height_px;
    picture.alt = block.alt;
    picture.preview = std::move(block.preview);
    Run run;
    run.picture = std::move(picture);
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

void text_box_start(ImportPass& pass) {
  if (pass.text_boxes.size() >= kMostOpen) {
    ++pass.text_boxes_too_deep;
    return;
  }
  if (!pass.drawings.empty()) pass.drawings.back().text_box = true;
  OpenTextBox box;
  box.outer = std::move(pass.para);
  box.outer_run = std::move(pass.run);
  box.outer_blocks = std::move(pass.paragraph_blocks);
  box.outer_slots = std::move(pass.inline_slots);
  box.in_paragraph = pass.in_paragraph;
  box.in_run = pass.in_run;
  box.in_ppr = pass.in_ppr;
  box.in_rpr = pass.in_rpr;
  box.in_t = pass.in_t;
  pass.para = ParaState{};
  pass.run = RunState{};
  pass.paragraph_blocks.clear();
  pass.inline_slots.clear();
  pass.in_paragraph = pass.in_run = pass.in_ppr = pass.in_rpr = pass.in_t = false;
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
  pass.para = std::move(box.outer);
  pass.run = std::move(box.outer_run);
  pass.paragraph_blocks = std::move(box.outer_blocks);
  pass.inline_slots = std::move(box.outer_slots);
  pass.in_paragraph = box.in_paragraph;
  pass.in_run = box.in_run;
  pass.in_ppr = box.in_ppr;
  pass.in_rpr = box.in_rpr;
  pass.in_t = box.in_t;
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
  if (!pass.drawings.empty()) block.width_px = pass.drawings.back().width_px;
  if (pass.in_paragraph) {
    pass.deferred_blocks.push_back(std::move(block));
  } else {
    flush_pending_list(pass);
    pass.body.push_back(std::move(block));
  }
}

}  // namespace

std::optional<std::pair<std::string, std::string>> picture_part(ImportPass& pass,
                                                                std::string_view rel_id) {
  const auto rel = pass.document_rels.find(rel_id);
  if (rel == pass.document_rels.end()) return std::nullopt;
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
    cached = pass.picture_data.emplace(name, orvel_container::base64::encode(*bytes)).first;
  }
  pass.picture_bytes += orvel_container::base64::decoded_estimate(cached->second);
  return std::make_pair(std::move(mime), cached->second);
}

bool on_drawing_element(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  (void)reader;
  const std::string_view n = e.name;
  const bool start = e.kind == Kind::start;
  if (n == "w:drawing" || n == "w:pict" || n == "w:object") {
    if (n == "w:object") ++pass.counters.objects_as_pictures;
    if (pass.in_paragraph) pass.para.has_drawing = true;
    if (!start) return true;
    OpenDrawing drawing;
    drawing.name = std::string(n);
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
  } else if (n == "wp:extent") {
    drawing.width_px = emu_px(e, "cx");
    drawing.height_px = emu_px(e, "cy");
  } else if (n == "wp:docPr") {
    drawing.alt = attr(e, "descr").value_or(attr(e, "title").value_or(""));
  } else if (n == "a:graphicData") {
    const std::string uri = attr(e, "uri").value_or("");
    if (uri.ends_with("/diagram")) {
      ++pass.counters.smartart_left_out;
      drawing.skipped = true;
    } else if (uri.ends_with("/chart")) {
      drawing.chart = true;
    } else if (uri.ends_with("/chartex")) {
      ++pass.counters.charts_not_read;
      drawing.skipped = true;
    }
  } else if (n == "c:chart" && drawing.chart && !drawing.picture_taken) {
    if (auto id = attr(e, "r:id")) place_chart(pass, drawing, *id);
  } else if (n == "a:blip") {
    if (auto id = attr(e, "r:embed")) place_picture(pass, drawing, *id);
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
  if (n != "w:drawing" && n != "w:pict" && n != "w:object") return;
  if (pass.drawings.empty()) return;
  OpenDrawing drawing = std::move(pass.drawings.back());
  pass.drawings.pop_back();
  if (drawing.picture_taken || drawing.text_box || drawing.skipped) return;
  if (drawing.name == "w:object") return;
  if (!pass.text_boxes.empty())
    ++pass.counters.shapes_in_text_box;
  else if (pass.table)
    ++pass.counters.shapes_in_table;
  else
    ++pass.counters.shapes_elsewhere;
}

}  // namespace orvel_docx::docx_import
