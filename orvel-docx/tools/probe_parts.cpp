/*
 * Replays the reads of an import over one package and reports what they touched, refused, kept and
 * left unread. The order carries the meaning: a scope is opened first, then the document, its
 * pictures and its related parts are read, and the refusals are taken before the report makes
 * reads of its own. The helpers drop most of what they read, because the record of reads and
 * refusals is what counts. That record is shared state behind take_refusals and used_names, so
 * moving a read changes the report.
 */
#include <map>
#include <set>
#include <string>

#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_package/keep.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_package/unread.h"
#include "orvel_base/base64.h"
#include "probe.h"

namespace docx_probe {

namespace {

using namespace orvel_docx::docx_import;
using orvel_docx::docx_model::ShapeRel;

// The last segment of a relationship type URI ("styles", "image", ...).
std::string_view kind_of(std::string_view type) {
  const std::size_t slash = type.rfind('/');
  // A type without a slash is returned whole.
  return slash == std::string_view::npos ? type : type.substr(slash + 1);
}

// The relationships part of a part: word/x.xml -> word/_rels/x.xml.rels.
std::string rels_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  // The folder keeps its slash, so the pieces join without another. A part at the root has an
  // empty folder: "x.xml" gives "_rels/x.xml.rels".
  const std::string_view folder = slash == std::string_view::npos ? "" : part.substr(0, slash + 1);
  const std::string_view file = slash == std::string_view::npos ? part : part.substr(slash + 1);
  return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// Reads the pictures `part` names by relationship id among the quoted
// values of its text, as the readers of its content would.
void read_pictures(const Package& package, std::string_view part, std::string_view text) {
  const std::optional<std::string> rels = read_part(package, rels_of(part));
  if (!rels) return;
  // The transparent comparison lets find take a string_view without building a string for every
  // quoted value.
  std::map<std::string, std::string, std::less<>> pictures;  // id to part
  for (const ShapeRel& rel : relationship_list(*rels))
    if (!rel.external && kind_of(rel.type) == "image") pictures[rel.id] = part_of(rel.target);
  if (pictures.empty()) return;
  // A set, so a picture named several times, or through several ids, is read once.
  std::set<std::string> named;
  // No XML is parsed: a quoted value equal to a picture's id counts, whichever attribute holds it.
  each_quoted(text, [&](std::string_view value) {
    if (auto at = pictures.find(value); at != pictures.end()) named.insert(at->second);
  });
  // The bytes are dropped; the read is made for the trace it leaves in the refusals and used
  // names.
  for (const std::string& picture : named) (void)read_bytes(package, picture);
}

// What the main pass reads, in its order.
void read_as_main_pass(const Package& package, std::string_view document) {
  read_pictures(package, "word/document.xml", document);
  const std::optional<std::string> rels = read_part(package, "word/_rels/document.xml.rels");
  if (!rels) return;
  static const std::set<std::string_view> kRead = {"styles",   "theme",     "numbering",
                                                   "settings", "footnotes", "endnotes",
                                                   "comments", "header",    "footer"};
  for (const ShapeRel& rel : relationship_list(*rels)) {
    // Image relationships are passed over here, since read_pictures reads only those the text
    // names.
    if (rel.external || !kRead.contains(kind_of(rel.type))) continue;
    const std::string part = part_of(rel.target);
    if (const std::optional<std::string> text = read_part(package, part))
      read_pictures(package, part, *text);
  }
  (void)read_part(package, "docProps/custom.xml");
}

// A missing relationships part gives an empty list, the same as a part without relationships.
// "external" is written only when true.
Json rel_list(const std::optional<std::string>& text) {
  Json list = Json::array();
  if (!text) return list;
  for (const ShapeRel& rel : relationship_list(*text)) {
    Json item = {{"id", rel.id}, {"type", rel.type}, {"target", rel.target}};
    if (rel.external) item["external"] = true;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

Json parts(const Package& package, std::string_view file_name) {
  // Held in a local to the end of the function, so that all the reads below and the calls that
  // collect their results happen inside it.
  auto scope = ImportScope::begin(package);
  if (!scope) return Json{{"file", file_name}, {"error", scope.error()}};
  const std::optional<std::string> document = read_part(package, "word/document.xml");
  if (!document) return Json{{"file", file_name}, {"error", document_message(file_name)}};
  // The document text is passed in, as it has just been read; a failure to read it has already
  // ended the report with a message.
  read_as_main_pass(package, *document);

  Json report = {{"file", file_name}, {"language", doc_lang()}};
  Json refused = Json::array();
  for (const auto& refusal : take_refusals()) refused.push_back(refusal.sentence());
  report["refusals"] = std::move(refused);

  // Read after the refusals are taken, like the keeper's reads: their
  // refusals are not reported.
  report["relationships"] = {
      {"package", rel_list(read_part(package, "_rels/.rels"))},
      {"document", rel_list(read_part(package, "word/_rels/document.xml.rels"))}};
  const std::optional<std::string> types_text = read_part(package, "[Content_Types].xml");
  // Without a readable content types part the report goes on with empty tables.
  const ContentTypes types = types_text ? content_types_of(*types_text) : ContentTypes{};
  report["contentTypes"] = {{"defaults", types.defaults}, {"overrides", types.overrides}};

  const Kept kept = keep_parts(package, package.names());
  Json kept_parts = Json::array();
  // The data is base64 text, so the size is estimated from it without decoding.
  for (const auto& part : kept.parts)
    kept_parts.push_back({{"name", part.name},
                          {"contentType", part.content_type},
                          {"bytes", orvel_base::base64::decoded_estimate(part.data)}});
  report["keptParts"] = std::move(kept_parts);
  Json kept_rels = Json::array();
  for (const auto& rel : kept.rels)
    kept_rels.push_back(
        {{"from", rel.from}, {"id", rel.id}, {"type", rel.type}, {"target", rel.target}});
  report["keptRels"] = std::move(kept_rels);
  report["leftOut"] = kept.left_out;

  // The order is fixed: first the note on what was left out, then the keeper's own, then the one
  // on unread parts.
  Json notes = Json::array();
  if (auto note = left_out_note(kept.left_out)) notes.push_back(*note);
  for (const std::string& note : kept.notes) notes.push_back(note);
  if (auto note = unread_parts(package, package.names())) notes.push_back(*note);
  report["notes"] = std::move(notes);
  // Asked for last, after all the reads above.
  report["read"] = used_names();
  return report;
}

}  // namespace docx_probe
