// docx-probe's views of the second share of the reader's foundation: the
// parts the prefix normalisation rewrites, the style sheet, the kept
// settings, content-control properties, drawing anchors, label metadata and
// embedded objects.
#include <map>
#include <string>

#include "docx_anchor/reader.h"
#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_metadata/labels.h"
#include "docx_model/json.h"
#include "docx_ns/prefixes.h"
#include "docx_package/limits.h"
#include "docx_package/parts.h"
#include "docx_sdt/sdt.h"
#include "docx_settings/settings.h"
#include "docx_styles/styles.h"
#include "orvel_base/text.h"
#include "orvel_embed/check.h"
#include "orvel_xml/reader.h"
#include "probe.h"
#include "zip_read.hpp"

namespace docx_probe {

namespace {

using namespace orvel_docx;
using docx_import::Package;

// A model record as JSON in its own written form.
template <class R>
Json record(const R& r) {
  // The record goes out as text and is parsed back, so its keys and omissions are those of the
  // model's own writer and need no second list here.
  return Json::parse(docx_model::write(r));
}

// An empty value becomes JSON null, so its key still appears in the report instead of going
// missing.
template <class T>
Json optional(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

// Takes the first internal relationship of the document whose type contains "theme" and reads its
// target. The search ends at that match even if the part cannot be read; without relationships or
// a match the result is empty.
std::optional<std::string> theme_of(const Package& package) {
  const auto rels = docx_import::read_part(package, "word/_rels/document.xml.rels");
  if (!rels) return std::nullopt;
  for (const auto& rel : docx_import::relationship_list(*rels)) {
    std::string type = rel.type;
    // Lower-cased in a copy, so the test below ignores case and the relationship itself stays as
    // read.
    orvel_base::ascii_lower_in_place(type);
    if (!rel.external && type.find("theme") != std::string::npos) {
      return docx_import::read_part(package, docx_import::part_of(rel.target));
    }
  }
  return std::nullopt;
}

// Calls `visit` with every start, empty and end tag and every text of the
// parts the body and its notes live in.
template <class Visit>
void each_body_part(const Package& package, Visit visit) {
  for (const std::string& name : package.names()) {
    // Matched by exact case. "word/header1.xml" passes, while "word/_rels/header1.xml.rels" fails
    // on both its start and its ending.
    const bool body = name == "word/document.xml" || name == "word/footnotes.xml" ||
                      name == "word/endnotes.xml" ||
                      ((name.starts_with("word/header") || name.starts_with("word/footer")) &&
                       name.ends_with(".xml"));
    if (!body) continue;
    // The visitor gets the part's name and whole text once and runs its own XML reader over it. A
    // part that cannot be read is passed over without a word in the report.
    if (const auto text = docx_import::read_part(package, name)) visit(name, *text);
  }
}

// With namespace handling off, names keep the prefix written in the file, which is what lets sdt
// compare against "w:sdtPr" directly.
orvel_xml::Options literal() {
  orvel_xml::Options options;
  options.namespaces = false;
  return options;
}

}  // namespace

Json ns(const Package& package, std::string_view file_name) {
  Json parts = Json::array();
  for (const std::string& name : package.names()) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels") && !name.ends_with(".vml")) continue;
    // Read from the archive under the import limits and not through read_part, because the error
    // is needed here: its sentence goes into the report and the loop carries on with the next
    // part.
    auto text = orvel_container::read_text(package.archive(), name, docx_import::import_limits());
    if (!text) {
      parts.push_back({{"part", name}, {"refused", text.error().sentence()}});
      continue;
    }
    // An empty result gives "rewritten": false and no "rewrittenBytes"; otherwise both sizes are
    // listed so the change in length can be seen.
    const auto rewritten = docx_ns::usual_prefixes(*text);
    Json entry = {{"part", name}, {"bytes", text->size()}, {"rewritten", rewritten.has_value()}};
    if (rewritten) entry["rewrittenBytes"] = rewritten->size();
    parts.push_back(std::move(entry));
  }
  return {{"file", file_name}, {"parts", std::move(parts)}};
}

// Either part may be missing: the sheet is then read with an empty optional in its place. The
// strings behind the two views are locals that last until the report is built.
Json styles(const Package& package, std::string_view file_name) {
  const auto text = docx_import::read_part(package, "word/styles.xml");
  const auto theme = theme_of(package);
  const auto sheet =
      docx_styles::Styles::read(text ? std::optional<std::string_view>(*text) : std::nullopt,
                                theme ? std::optional<std::string_view>(*theme) : std::nullopt);
  // Sorted by id so the output order does not hang on the order of by_id. The pointers lead into
  // the sheet, which must stay unchanged while they are used.
  std::map<std::string, const docx_styles::Style*> ordered;
  for (const auto& [id, style] : sheet.by_id) ordered.emplace(id, &style);
  Json list = Json::array();
  for (const auto& [id, style] : ordered) {
    const docx_styles::Look look = sheet.look(id);
    // Stays null when the look has no line spacing. Otherwise it holds one key naming the unit,
    // such as {"multiple": 1.5}; each kind other than Points is shown as a multiple.
    Json line = nullptr;
    if (look.line) {
      line = {{look.line->kind == docx_styles::Line::Kind::Points ? "points" : "multiple",
               look.line->value}};
    }
    list.push_back({{"id", id},
                    {"name", style->name},
                    {"basedOn", optional(style->based_on)},
                    {"ours", optional(sheet.ours(id))},
                    {"look",
                     {{"font", look.font},
                      {"sizePt", optional(look.size_pt)},
                      {"color", optional(look.color)},
                      {"bold", optional(look.bold)},
                      {"italic", optional(look.italic)},
                      {"align", optional(look.align)},
                      {"beforePt", optional(look.before_pt)},
                      {"afterPt", optional(look.after_pt)},
                      {"firstLinePt", optional(look.first_line_pt)},
                      {"line", line}}}});
  }
  const auto [body_font, body_size] = sheet.body();
  return {{"file", file_name},
          {"defaultParagraph", optional(sheet.default_paragraph)},
          {"themeFonts", {{"major", sheet.major_font}, {"minor", sheet.minor_font}}},
          {"body", {{"font", body_font}, {"sizePt", body_size}}},
          {"styles", std::move(list)}};
}

Json settings(const Package& package, std::string_view file_name) {
  Json out = {{"file", file_name}};
  const auto text = docx_import::read_part(package, "word/settings.xml");
  // A missing part and one that docx_settings::read gives nothing for both show "kept": null, and
  // neither gets an "assembled" key.
  if (!text) {
    out["kept"] = nullptr;
    return out;
  }
  const auto kept = docx_settings::read(*text);
  out["kept"] = kept ? record(*kept) : Json(nullptr);
  if (kept) {
    // Tries to build a settings part from the kept record alone. "assembled" is the size of the
    // result on success and the error otherwise.
    const auto part = docx_settings::assemble(*kept, std::nullopt, false);
    out["assembled"] = part ? Json(part->size()) : Json(part.error());
  }
  return out;
}

Json sdt(const Package& package, std::string_view file_name) {
  Json controls = Json::array();
  each_body_part(package, [&](const std::string& part, const std::string& text) {
    orvel_xml::Reader reader(text, literal());
    for (;;) {
      const orvel_xml::Event& e = reader.next();
      if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
      if (!e.is_element() || e.name != "w:sdtPr") continue;
      // Copied out before the skip below, since the event is held by reference and the skip moves
      // the reader on.
      const std::size_t begin = e.range.begin;
      const auto range = reader.skip();
      // Without a range the element has no known end, so this part's scan stops; controls already
      // found stay in the list.
      if (!range) break;
      // The slice runs from the start tag to the end of the element: begin 100 and end 180 give 80
      // bytes. "bytes" is this length before cleaning, while "kept" holds the cleaned text or
      // null.
      const std::string_view found = std::string_view(text).substr(begin, range->end - begin);
      const auto cleaned = docx_sdt::clean(found);
      controls.push_back({{"part", part}, {"kept", optional(cleaned)}, {"bytes", found.size()}});
    }
  });
  return {{"file", file_name}, {"controls", std::move(controls)}};
}

Json anchor(const Package& package, std::string_view file_name) {
  Json anchors = Json::array();
  each_body_part(package, [&](const std::string& part, const std::string& text) {
    // A new anchor reader for each part, so an anchor left open in one part cannot take in tags
    // from the next.
    docx_anchor::AnchorReader reader;
    orvel_xml::Reader xml(text, literal());
    for (;;) {
      const orvel_xml::Event& e = xml.next();
      if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
      // Must come before the end handling below: an empty tag passes through both calls, and the
      // reader has to see the element before it is told that it ended.
      if (e.is_element()) reader.element(e);
      if (e.kind == orvel_xml::Kind::text && reader.active()) {
        // The event's text still holds its XML escapes, so they are resolved before the anchor
        // reader gets it.
        reader.text(docx_import::unescape(e.text));
      }
      // An empty tag counts as an end too. A wrap is reported at the end tag for which the reader
      // returns one.
      if (e.kind == orvel_xml::Kind::end || e.kind == orvel_xml::Kind::empty) {
        if (auto wrap = reader.end(e.name)) {
          anchors.push_back({{"part", part}, {"wrap", record(*wrap)}});
        }
      }
    }
  });
  return {{"file", file_name}, {"anchors", std::move(anchors)}};
}

// "label" is null when the part is absent, an object with "refused" when it cannot be read, and
// otherwise an object with one verdict on the part and one on its relationship.
Json label(const Package& package, std::string_view file_name) {
  Json out = {{"file", file_name}};
  const std::string part(docx_metadata::kLabelPart);
  if (!package.has(part)) {
    out["label"] = nullptr;
    return out;
  }
  auto bytes = orvel_container::read_part(package.archive(), part, docx_import::import_limits());
  if (!bytes) {
    out["label"] = {{"refused", bytes.error().sentence()}};
    return out;
  }
  const auto checked = docx_metadata::label_info_check(*bytes);
  // The two checks are independent: a part that fails still has its relationship looked at, and
  // the error stands where "kept" or the record would.
  Json label = {{"part", checked ? Json("kept") : Json(checked.error())}};
  if (const auto rels = docx_import::read_part(package, "_rels/.rels")) {
    const auto rel = docx_metadata::label_relationship(*rels);
    label["relationship"] = rel ? record(*rel) : Json(rel.error());
  } else {
    label["relationship"] = nullptr;
  }
  out["label"] = std::move(label);
  return out;
}

// Each file under word/embeddings/ is looked at three ways, by the check, the class id and the
// stream list. The last two keys appear only if the bytes can be read that way.
Json embed(const Package& package, std::string_view file_name) {
  const auto types = docx_import::content_types_of(
      docx_import::read_part(package, "[Content_Types].xml").value_or(""));
  Json objects = Json::array();
  for (const std::string& name : package.names()) {
    // Names ending in a slash are folder entries and hold no object.
    if (!name.starts_with("word/embeddings/") || name.ends_with("/")) continue;
    const std::string type = types.of(name);
    auto bytes = orvel_container::read_part(package.archive(), name, docx_import::import_limits());
    if (!bytes) {
      objects.push_back({{"part", name}, {"refused", bytes.error().sentence()}});
      continue;
    }
    const auto finding = orvel_embed::check(type, *bytes, {});
    // Indexed by the finding's numeric value, so the order must follow the enum's and a new value
    // needs a name here.
    static const char* const kNames[] = {"activeContent", "packager", "unreadable"};
    Json entry = {{"part", name},
                  {"contentType", type},
                  {"bytes", bytes->size()},
                  {"finding", finding ? Json(kNames[static_cast<int>(*finding)]) : Json(nullptr)}};
    if (const auto cls = orvel_embed::class_id(*bytes)) {
      // A class id stores its first three fields low byte first, so those bytes are printed in
      // reverse and the last eight in order: bytes 00 to 0F give
      // {03020100-0504-0706-0809-0A0B0C0D0E0F}. That is 38 characters and the closing NUL, which
      // the buffer holds.
      char text[40];
      const auto& c = *cls;
      std::snprintf(text, sizeof text,
                    "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c[3],
                    c[2], c[1], c[0], c[5], c[4], c[7], c[6], c[8], c[9], c[10], c[11], c[12],
                    c[13], c[14], c[15]);
      entry["classId"] = text;
    }
    if (const auto f = orvel_embed::cfb::Cfb::read(*bytes)) {
      Json streams = Json::array();
      for (const auto& e : f->entries()) {
        // Type 2 marks a stream; storages and the root are left out. The size is the one the entry
        // states, and the stream is not read to confirm it.
        if (e.type == 2) streams.push_back({{"name", e.name}, {"size", e.size}});
      }
      entry["streams"] = std::move(streams);
    }
    objects.push_back(std::move(entry));
  }
  return {{"file", file_name}, {"embeddings", std::move(objects)}};
}

}  // namespace docx_probe
