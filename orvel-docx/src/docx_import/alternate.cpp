// Alternate content (mc:AlternateContent): the first mc:Choice whose
// required namespaces this reader understands is read and the rest of the
// element passed over; without one, the mc:Fallback is read instead, and a
// fallback picture standing for a drawing the reader does not understand is
// counted. Skipped fallbacks are booked as covered (stores.h), so the media
// only they name count as unused.
#include <string>

#include "docx_chartkeep/keep.h"
#include "docx_common/attributes.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

// The prefixes a Choice may require for this reader to read it.
bool understood(std::string_view requires_list) {
  static constexpr std::string_view kKnown[] = {"wps", "wpg", "wpc", "wp14", "w14", "w15",
                                                "w16", "a14", "v",   "m",    "o",   "w"};
  while (!requires_list.empty()) {
    const std::size_t space = requires_list.find(' ');
    const std::string_view prefix = requires_list.substr(0, space);
    requires_list =
        space == std::string_view::npos ? std::string_view() : requires_list.substr(space + 1);
    if (prefix.empty()) continue;
    bool known = false;
    for (auto k : kKnown) known = known || k == prefix;
    if (!known) return false;
  }
  return true;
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
      if (pass.alternates_too_deep > 0)
        --pass.alternates_too_deep;
      else if (!pass.alternates.empty())
        pass.alternates.pop_back();
    }
    return true;
  }
  if (n != "mc:Choice" && n != "mc:Fallback") return false;
  if (e.kind == Kind::end || e.kind == Kind::empty) return true;
  if (pass.alternates.empty() || pass.alternates_too_deep > 0) return true;  // read through
  OpenAlternate& open = pass.alternates.back();
  if (n == "mc:Choice") {
    if (!open.chosen && understood(attr(e, "Requires").value_or(""))) {
      open.chosen = true;
      return true;
    }
    const auto range = reader.skip();
    if (range && !open.chartex && pass.chart_count < kMostKeptCharts)
      open.chartex =
          extended_chart(pass, reader.input().substr(range->begin, range->end - range->begin));
    return true;
  }
  if (open.chosen) {
    if (auto range = reader.skip()) record_fallback(range->begin, range->end);
    return true;
  }
  // The fallback stands in for a form this reader does not read.
  const std::size_t begin = e.range.begin;
  const std::string_view rest = reader.input().substr(begin);
  const std::size_t end = rest.find("</mc:Fallback>");
  const std::string_view inner = rest.substr(0, end);
  if (inner.find("<v:imagedata") != std::string_view::npos ||
      inner.find("<a:blip") != std::string_view::npos)
    ++pass.counters.drawings_as_pictures;
  return true;
}

}  // namespace orvel_docx::docx_import
