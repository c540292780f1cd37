/*
 * Turns a chart part and the parts its relationships name into one self-contained record, and such
 * a record back into package parts. On reading, each related part is loaded and stored as base64
 * under a unique key, outside links and embedded objects are kept or cut, and the finished record
 * must pass the same check that is run at save. On saving, the parts are written from the decoded
 * bytes that check hands back. One table, looked up by relationship type, gives both the expected
 * content and the name to write. Relationship ids stay as they were because the chart's XML refers
 * to them; only targets change.
 */
#include "docx_chartkeep/keep.h"

#include <algorithm>
#include <array>

#include "docx_common/escape.h"
#include "docx_common/rels.h"
#include "docx_common/uris.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"

namespace orvel_docx::docx_chartkeep {
namespace {

using docx_model::KeptPart;
using docx_model::Shape;
using docx_model::ShapeRel;
using orvel_base::fail_with;

// A part kind a chart may name, and how it is written at save.
struct PartKind {
  std::string_view rel_type;
  std::string_view content_type;  // empty: the picture types, by content type
  std::string_view root;          // empty: bytes, not XML
  std::string_view folder;        // relative to word/charts
  std::string_view stem;
};

// The first three kinds have branches of their own in checked_part. The rows with a root share its
// last branch, which compares content type and root with the values here.
constexpr std::array<PartKind, 7> kKinds = {{
    {kImageRel, "", "", "../media/", "chartImage"},
    {kPackageRel, kWorkbookType, "", "../embeddings/", "Microsoft_Excel_Worksheet"},
    {kOleObjectRel, kOleObjectType, "", "../embeddings/", "oleObject"},
    {kChartStyleRel, "application/vnd.ms-office.chartstyle+xml", "chartStyle", "", "style"},
    {kChartColorsRel, "application/vnd.ms-office.chartcolorstyle+xml", "colorStyle", "", "colors"},
    {kThemeOverrideRel, "application/vnd.openxmlformats-officedocument.themeOverride+xml",
     "themeOverride", "../theme/", "themeOverride"},
    {kUserShapesRel, "application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml",
     "userShapes", "../drawings/", "drawing"},
}};

// The picture content types a chart may carry, with the extension each is
// written under.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kPictures = {{
    {"image/png", "png"},
    {"image/gif", "gif"},
    {"image/jpeg", "jpeg"},
    {"image/tiff", "tiff"},
    {"image/x-emf", "emf"},
    {"image/x-wmf", "wmf"},
}};

// The pointer is into the constant table and stays valid. An unlisted type gives null, which
// checked_part turns into a refusal.
const PartKind* kind_of(std::string_view rel_type) {
  for (const PartKind& k : kKinds) {
    if (k.rel_type == rel_type) return &k;
  }
  return nullptr;
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool record_id_ok(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return ascii_alnum(c) || c == '_' || c == '-';
  });
}

// Stricter than a record id, with no "_" or "-". The letters and digits left need no escaping when
// package_parts writes the id into XML.
bool rel_id_ok(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), ascii_alnum);
}

// A key is a bare file name: no slash, no leading dot, at most 100 bytes. Spaces and non-ASCII
// characters are refused as well.
bool key_ok(std::string_view key) {
  return !key.empty() && key.size() <= 100 && !key.starts_with('.') &&
         std::all_of(key.begin(), key.end(),
                     [](char c) { return ascii_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Only `s` is lowered, so the needle must be given in lower case.
bool lower_contains(std::string_view s, std::string_view needle) {
  return orvel_base::ascii_lower(s).find(needle) != std::string::npos;
}

// The relationships part of a part: "{folder}/_rels/{file}.rels".
std::string rels_name_of(std::string_view part) {
  // "word/charts/chart1.xml" gives "word/charts/_rels/chart1.xml.rels".
  const std::size_t slash = part.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash);
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "/_rels/" + std::string(file) + ".rels";
}

std::string folder_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash));
}

}  // namespace

orvel_base::Result<CheckedPart, Refusal> checked_part(const ShapeRel& rel,
                                                      const std::vector<KeptPart>& media) {
  const auto part = std::find_if(media.begin(), media.end(),
                                 [&](const KeptPart& p) { return p.name == rel.target; });
  // For an internal relationship the target is the key of a media entry, not a path. The key is
  // tested again because the record may have changed since it was built.
  if (part == media.end() || !key_ok(part->name)) return fail_with(Refusal::parts_not_kept);
  // Nothing over the whole chart's limit is worth decoding.
  if (orvel_base::base64::decoded_estimate(part->data) > kMaxTotal)
    return fail_with(Refusal::parts_not_kept);
  auto bytes = orvel_base::base64::decode(part->data);
  if (!bytes) return fail_with(Refusal::parts_not_kept);

  const PartKind* kind = kind_of(rel.type);
  if (!kind) return fail_with(Refusal::parts_not_kept);
  // The extension is left empty here and set by whichever branch accepts the part.
  CheckedPart out{rel, "", part->content_type, std::move(*bytes)};
  if (kind->rel_type == kImageRel) {
    const auto picture = std::find_if(kPictures.begin(), kPictures.end(),
                                      [&](const auto& p) { return p.first == part->content_type; });
    if (picture == kPictures.end() || out.bytes.size() > kMaxMedia)
      return fail_with(Refusal::parts_not_kept);
    out.extension = picture->second;
  } else if (kind->rel_type == kPackageRel) {
    if (part->content_type != kWorkbookType) {
      // A macro-enabled workbook type is told apart from other wrong types, so that the caller
      // learns the real reason.
      return fail_with(lower_contains(part->content_type, "macroenabled")
                           ? Refusal::macros
                           : Refusal::parts_not_kept);
    }
    if (out.bytes.size() > kMaxMedia) return fail_with(Refusal::parts_not_kept);
    if (workbook_has_macros(out.bytes)) return fail_with(Refusal::macros);
    out.extension = "xlsx";
  } else if (kind->rel_type == kOleObjectRel) {
    if (part->content_type != kOleObjectType || !embedding_ok(out.bytes))
      return fail_with(Refusal::parts_not_kept);
    out.extension = "bin";
  } else {
    // The declared type and the root element must both fit the kind, so a part cannot pass as a
    // style while holding something else.
    if (part->content_type != kind->content_type || root_of(out.bytes) != kind->root)
      return fail_with(Refusal::parts_not_kept);
    // An overlay drawing that uses relationship ids would need a relationships part of its own,
    // and the record has no place for one.
    if (kind->rel_type == kUserShapesRel && !rel_ids_used(out.bytes).empty())
      return fail_with(Refusal::parts_not_kept);
    out.extension = "xml";
  }
  return out;
}

orvel_base::Result<std::vector<CheckedPart>, Refusal> check(const Shape& chart) {
  // The count is limited before the loops below, which search the id list linearly for each
  // relationship.
  if (!record_id_ok(chart.id) || root_of(chart.xml) != "chartSpace" || chart.rels.size() > kMaxRels)
    return fail_with(Refusal::parts_not_kept);
  const auto externals = std::count_if(chart.rels.begin(), chart.rels.end(),
                                       [](const ShapeRel& r) { return r.external; });
  // The link tests come before the parts are looked at, so a chart with both a bad link and a
  // macro workbook reports linked_data.
  if (externals > 1) return fail_with(Refusal::linked_data);
  for (const ShapeRel& r : chart.rels) {
    if (r.external && !link_ok(r, chart.xml)) return fail_with(Refusal::linked_data);
  }
  std::vector<std::string_view> ids;
  for (const ShapeRel& r : chart.rels) {
    // Ids must be unique: with two alike, a reference in the chart's XML would have two possible
    // targets. The views in `ids` point into `chart.rels`, which does not change here.
    if (!rel_id_ok(r.id) || std::find(ids.begin(), ids.end(), r.id) != ids.end())
      return fail_with(Refusal::parts_not_kept);
    ids.push_back(r.id);
  }
  // Each id the XML uses must have a relationship, or the saved chart would point at nothing. The
  // reverse is not required: a relationship the text never uses is accepted.
  for (const std::string& used : rel_ids_used(chart.xml)) {
    if (std::find(ids.begin(), ids.end(), used) == ids.end())
      return fail_with(Refusal::parts_not_kept);
  }
  std::vector<CheckedPart> parts;
  // The budget counts the chart's text and the decoded bytes, not the longer base64 form.
  std::uint64_t total = chart.xml.size();
  for (const ShapeRel& r : chart.rels) {
    if (r.external) continue;
    auto part = checked_part(r, chart.media);
    if (!part) return fail_with(part.error());
    total += part->bytes.size();
    if (total > kMaxTotal) return fail_with(Refusal::parts_not_kept);
    parts.push_back(std::move(part).value());
  }
  return parts;
}

orvel_base::Result<KeptChart, Refusal> keep(std::string_view id, std::string_view part_name,
                                            std::string_view text, const Loader& load,
                                            const ContentTypeOf& content_type_of) {
  const std::string folder = folder_of(part_name);
  std::vector<ShapeRel> rels;
  // A chart without a relationships part is fine: the list stays empty and the text is kept alone.
  if (const auto rels_text = load(rels_name_of(part_name))) {
    if (!orvel_base::utf8::valid(*rels_text)) return fail_with(Refusal::parts_not_kept);
    rels = docx_import::relationship_list(*rels_text);
  }

  KeptChart kept;
  Shape& chart = kept.chart;
  chart.id = std::string(id);
  std::vector<ShapeRel> links;
  std::vector<std::string> dropped;
  std::uint64_t loaded = text.size();
  for (ShapeRel& rel : rels) {
    if (rel.external) {
      // Only links to data can be cut from the chart later. Any other external relationship, such
      // as a linked picture, refuses the chart at once.
      if (rel.type != kPackageRel && rel.type != kOleObjectRel)
        return fail_with(Refusal::parts_not_kept);
      // Links are set aside and judged after the loop, because whether one may stay depends on how
      // many there are.
      if (links.size() == kMaxLinks) return fail_with(Refusal::parts_not_kept);
      links.push_back(std::move(rel));
      continue;
    }
    const std::string resolved = docx_import::resolve_target(folder, rel.target);
    // When the resolved name has no slash, rfind gives npos, and adding one wraps to 0, so the
    // whole name becomes the key.
    std::string key = resolved.substr(resolved.rfind('/') + 1);
    if (!key_ok(key)) return fail_with(Refusal::parts_not_kept);
    const auto taken = [&](std::string_view k) {
      return std::any_of(chart.media.begin(), chart.media.end(),
                         [&](const KeptPart& p) { return p.name == k; });
    };
    if (taken(key)) {
      // "{n}-{name}", n rising from the parts kept so far plus one until the
      // key is free: a taken key would point the relationship at another
      // part's bytes.
      std::size_t n = chart.media.size() + 1;
      while (taken(std::to_string(n) + "-" + key)) ++n;
      key = std::to_string(n) + "-" + key;
      // The number in front may push a key of nearly 100 bytes over the limit, so the new key is
      // tested again.
      if (!key_ok(key)) return fail_with(Refusal::parts_not_kept);
    }
    // A kind the table does not name is kept here and refused by the check.
    const PartKind* kind = kind_of(rel.type);
    const std::string_view rel_type = kind ? kind->rel_type : std::string_view();
    auto bytes = load(resolved);
    if (!bytes) return fail_with(Refusal::parts_not_kept);
    // The whole chart may not pass its limit; stop loading once it would.
    loaded += bytes->size();
    if (loaded > kMaxTotal) return fail_with(Refusal::parts_not_kept);
    const std::string content_type =
        rel_type == kImageRel ? std::string(docx_import::mime_of(key)) : content_type_of(resolved);
    // An overlay drawing with relationships of its own is refused, since they would be lost.
    if (rel_type == kUserShapesRel && load(rels_name_of(resolved)))
      return fail_with(Refusal::parts_not_kept);
    // An unsuitable object is left out and its id noted, while a workbook with macros stays in and
    // makes the final check refuse the whole chart.
    if (rel_type == kOleObjectRel && (content_type != kOleObjectType || !embedding_ok(*bytes))) {
      dropped.push_back(rel.id);
      continue;
    }
    chart.media.push_back({key, content_type, orvel_base::base64::encode(*bytes)});
    // The relationship now points at the key instead of the package path. This is how checked_part
    // finds the bytes again.
    chart.rels.push_back({rel.id, rel.type, key, false});
    // More relationships than a kept chart may have: the check would refuse
    // it for that first, so a part with thousands of them stops here.
    if (chart.rels.size() > kMaxRels) return fail_with(Refusal::parts_not_kept);
  }

  chart.xml = std::string(text);
  // Exactly one good link stays. With two or more all are discarded, even if one would pass, and
  // every externalData element is cut so that no id in the text is left without its relationship.
  if (links.size() == 1 && link_ok(links.front(), chart.xml)) {
    chart.rels.push_back(std::move(links.front()));
  } else if (!links.empty()) {
    auto cut = without_external_data(chart.xml);
    if (!cut) return fail_with(Refusal::parts_not_kept);
    chart.xml = std::move(*cut);
    kept.link_removed = true;
  }
  if (!dropped.empty()) {
    kept.object_dropped = true;
    // Read from the text as it now stands: if the link step has already cut externalData, nothing
    // is named and no second cut is needed. A dropped id used elsewhere in the chart is not cut,
    // and the check below then refuses the chart.
    const auto named = external_data_id(chart.xml);
    if (named && std::find(dropped.begin(), dropped.end(), *named) != dropped.end()) {
      auto cut = without_external_data(chart.xml);
      if (!cut) return fail_with(Refusal::parts_not_kept);
      chart.xml = std::move(*cut);
    }
  }
  // Only the verdict is used here; the decoded parts are discarded. The record leaves this
  // function only if it would also pass at save.
  auto checked = check(chart);
  if (!checked) return fail_with(checked.error());
  return kept;
}

std::optional<Packaged> package_parts(const Shape& chart, std::uint64_t n) {
  auto checked = check(chart);
  if (!checked) return std::nullopt;
  const bool ex = is_chartex(chart);
  const std::string stem = ex ? "chartEx" : "chart";
  // The "ex" keeps the parts of chartEx3 apart from those of chart3, which may have the same
  // number.
  const std::string tag = ex ? "ex" + std::to_string(n) : std::to_string(n);
  const std::string_view content_type = ex ? docx_common::kChartExType : docx_common::kChartType;
  Packaged out;
  out.target = "charts/" + stem + std::to_string(n) + ".xml";
  std::string rels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<PackagePart> parts;
  std::size_t i = 0;
  for (CheckedPart& part : checked.value()) {
    // Never null here: check has passed each of these parts through checked_part, which refuses
    // unknown types.
    const PartKind* kind = kind_of(part.rel.type);
    // For chart 3 a workbook as first part becomes
    // "../embeddings/Microsoft_Excel_Worksheet3_1.xlsx". The counter runs over all kinds, so a
    // style part after it is "style3_2.xml".
    const std::string target = std::string(kind->folder) + std::string(kind->stem) + tag + "_" +
                               std::to_string(++i) + "." + part.extension;
    // Nothing needs escaping: the id is letters and digits, the type equals a table entry, and the
    // target is built from fixed pieces and numbers.
    rels += "<Relationship Id=\"" + part.rel.id + "\" Type=\"" + part.rel.type + "\" Target=\"" +
            target + "\"/>";
    // The relationship holds the path as seen from the chart's folder, while the package needs the
    // full part name, so the same target is resolved against "word/charts".
    parts.push_back({docx_import::resolve_target("word/charts", target),
                     std::move(part.content_type), std::move(part.bytes)});
  }
  // The external link has no part to write, and check does not return it, so it is taken from the
  // record. Its target is free text and must be escaped.
  for (const ShapeRel& r : chart.rels) {
    if (!r.external) continue;
    rels += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" +
            docx_fields::escape_attr(r.target) + "\" TargetMode=\"External\"/>";
  }
  rels += "</Relationships>";
  out.parts.push_back({"word/" + out.target, std::string(content_type), chart.xml});
  out.parts.push_back({"word/charts/_rels/" + stem + std::to_string(n) + ".xml.rels",
                       "application/vnd.openxmlformats-package.relationships+xml",
                       std::move(rels)});
  for (PackagePart& p : parts) out.parts.push_back(std::move(p));
  return out;
}

}  // namespace orvel_docx::docx_chartkeep
