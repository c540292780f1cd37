// Alternate content (mc:AlternateContent): the first mc:Choice that holds
// something this reader reads is read and the rest of the element passed
// over; without one, the mc:Fallback is read instead, and a fallback
// picture standing for a drawing the reader does not understand is
// counted. Skipped fallbacks are booked as covered (stores.h), so the media
// only they name count as unused.
#include <string>

#include "docx_chartkeep/keep.h"
#include "docx_common/attributes.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_shape/tree.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

// Whether an element of a Choice is one this reader reads.
bool readable(const Event& e) {
  const std::string_view n = e.name;
  static constexpr std::string_view kPrefixes[] = {
      "w:t", "v:", "m:oMath", "wps:", "wpg:", "wpc:", "pic:", "dgm:"};
  for (auto prefix : kPrefixes)
    if (n.starts_with(prefix)) return true;
  static constexpr std::string_view kNames[] = {"w:br",     "w:cr",         "w:sym",       "w:pict",
                                                "w:object", "w:fldSimple",  "w:instrText", "a:blip",
                                                "c:chart",  "w:txbxContent"};
  for (auto name : kNames)
    if (n == name) return true;
  if (n != "a:graphicData") return false;
  static constexpr std::string_view kUris[] = {
      "http://schemas.openxmlformats.org/drawingml/2006/chart",
      "http://schemas.openxmlformats.org/drawingml/2006/picture",
      "http://schemas.openxmlformats.org/drawingml/2006/diagram",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup",
      "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas"};
  const std::string uri = attr(e, "uri").value_or("");
  for (auto known : kUris)
    if (uri == known) return true;
  return false;
}

constexpr std::string_view kChartexNs = "http://schemas.microsoft.com/office/drawing/2014/chartex";

// Whether the Choice `source` (the element's whole text) holds something
// this reader reads; one it cannot tell about is read.
bool choice_readable(std::string_view source) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(source, options);
  std::size_t starts = 0;
  for (;;) {
    const Event& e = reader.next();
    if (e.kind == Kind::eof) return false;
    if (e.kind == Kind::error) return true;
    if (e.kind != Kind::start && e.kind != Kind::empty) continue;
    if (readable(e)) return true;
    if (e.kind == Kind::start && ++starts > 512) return true;
  }
}

// The extended chart a Choice shows, kept, for the Fallback's picture.
std::optional<docx_model::Shape> extended_chart(ImportPass& pass, std::string_view choice) {
  const auto id = docx_chartkeep::chartex_rel_id(choice);
  if (!id) return std::nullopt;
  const auto rel = pass.document_rels.find(*id);
  if (rel == pass.document_rels.end()) return std::nullopt;
  const std::string name = part_of(rel->second);
  auto text = read_bytes(pass.package, name);
  if (!text) return std::nullopt;
  auto kept = docx_chartkeep::keep(
      "chartex" + std::to_string(pass.chart_count + 1), name, *text,
      [&](std::string_view part) { return read_bytes(pass.package, part); },
      [&](std::string_view part) { return pass.content_types.of(part); });
  if (!kept) return std::nullopt;
  ++pass.chart_count;
  return std::move(kept).value().chart;
}

}  // namespace

bool on_alternate(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  const std::string_view n = e.name;
  if (n == "mc:AlternateContent") {
    if (e.kind == Kind::start) {
      if (pass.alternates.size() >= kMostOpen)
        ++pass.alternates_too_deep;
      else
        pass.alternates.emplace_back();
    } else if (e.kind == Kind::end) {
      if (pass.alternates_too_deep > 0) {
        --pass.alternates_too_deep;
      } else if (!pass.alternates.empty()) {
        // A chart kept for a picture that never came goes to Word as
        // whatever else stands for it.
        if (pass.alternates.back().chartex) ++pass.counters.charts_parts_not_kept;
        pass.alternates.pop_back();
      }
    }
    return true;
  }
  if (n != "mc:Choice" && n != "mc:Fallback") return false;
  if (e.kind == Kind::end) return true;
  if (pass.alternates.empty() || pass.alternates_too_deep > 0) return true;  // read through
  OpenAlternate& open = pass.alternates.back();
  const std::string_view input = reader.input();
  if (n == "mc:Choice") {
    const std::string requires_list = attr(e, "Requires").value_or("");
    if (e.kind == Kind::empty) {
      if (!open.chosen) open.skipped_chartex |= requires_chartex(requires_list);
      return true;
    }
    if (open.chosen) {
      reader.skip();
      return true;
    }
    // The Choice's own text, from its start tag through its end tag.
    std::optional<std::string_view> source;
    if (e.range.begin < input.size() && input[e.range.begin] == '<') {
      const std::string_view rest = input.substr(e.range.begin);
      if (const auto length = docx_shape::element_len(rest)) source = rest.substr(0, *length);
    }
    if (requires_list != "cx1" && (!source || choice_readable(*source))) {
      open.chosen = true;
      return true;
    }
    const auto range = reader.skip();
    const std::string_view skipped =
        range ? input.substr(range->begin, range->end - range->begin) : std::string_view();
    open.skipped_chartex |= requires_chartex(requires_list) ||
                            (source && source->find(kChartexNs) != std::string_view::npos);
    if (range && !open.chartex && pass.chart_count < kMostKeptCharts)
      open.chartex = extended_chart(pass, skipped);
    return true;
  }
  if (e.kind == Kind::empty) return true;
  if (open.chosen) {
    if (auto range = reader.skip()) record_fallback(range->begin, range->end);
    return true;
  }
  // The fallback stands in for a form this reader does not read; a chart
  // kept from it rides on its picture back to Word.
  const std::size_t begin = e.range.begin;
  const std::string_view rest = input.substr(begin);
  const std::size_t end = rest.find("</mc:Fallback>");
  const std::string_view inner = rest.substr(0, end);
  if (open.chartex) return true;
  if (inner.find("<v:imagedata") != std::string_view::npos ||
      inner.find("<a:blip") != std::string_view::npos) {
    if (open.skipped_chartex)
      ++pass.counters.charts_parts_not_kept;
    else
      ++pass.counters.drawings_as_pictures;
  }
  return true;
}

}  // namespace orvel_docx::docx_import
