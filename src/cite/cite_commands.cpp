/*
 * Answers the page's citation requests by opening the library, folding its state, doing the work
 * through orvel_cite and writing the result as JSON text. A typical command goes through
 * open_library and state_of, which turn library errors into plain text, and then through
 * `written`. The list and the work count both rest on live_works, so they agree on what counts as
 * a work. Some commands also read the citations part carried by a document, and they differ in
 * what an unreadable part means: render and embed carry on without it, while document_works and
 * add_from_document fail. No state is shared between calls.
 */
#include "cite/cite_commands.h"

#include <algorithm>
#include <map>
#include <set>

#include "orvel_cite/cited.h"
#include "orvel_cite/document.h"
#include "orvel_cite/hlc.h"
#include "orvel_cite/identity.h"
#include "orvel_cite/import.h"
#include "orvel_cite/library.h"
#include "orvel_cite/read.h"
#include "orvel_cite/style.h"
#include "orvel_cite/text.h"

namespace ruvivudod::cite {

using orvel_base::fail;
using orvel_cite::Json;
using orvel_cite::Library;
using orvel_cite::Object;
using Ordered = nlohmann::ordered_json;
namespace fold = orvel_cite::fold;

namespace {

constexpr const char* kNotIssued =
    "Ruze did not open or choose that file in this window, so it will not read or write it. "
    "Open the file again, or use Save as.";

// Indent -1 gives one compact line, and non-ASCII text is left unescaped. The `replace` handler
// puts U+FFFD in place of invalid UTF-8, where the default handler would throw.
std::string written(const Ordered& value) {
  return value.dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

Result<Library> open_library() {
  auto library = Library::open_default();
  if (!library) return fail(library.error().display());
  return std::move(*library);
}

Result<fold::Fold> state_of(const Library& library) {
  auto state = library.state();
  if (!state) return fail(state.error().display());
  return std::move(*state);
}

struct Row {
  std::string id, title, author, year, inline_label;
};

// Builds the row from CSL fields alone, so library works and works carried by a document are shown
// in the same way. The inline label is made from the author and year already read.
Row work_from(const std::string& id, const Object& csl) {
  Row r;
  r.id = id;
  r.author = orvel_cite::read::authors(csl);
  r.year = orvel_cite::read::year(csl);
  r.title = orvel_cite::read::text(csl, "title");
  r.inline_label = orvel_cite::read::inline_label(r.author, r.year);
  return r;
}

// The object keeps its keys in the order they are assigned, so moving these lines changes the
// reply's bytes.
Ordered row_json(const Row& r) {
  Ordered o = Ordered::object();
  o["id"] = r.id;
  o["title"] = r.title;
  o["author"] = r.author;
  o["year"] = r.year;
  o["inline"] = r.inline_label;
  return o;
}

// Every live work of the fold: its own surviving id, held, not deleted; in
// ascending id order, with its view.
std::vector<fold::Thing> live_works(const fold::Fold& f) {
  std::vector<fold::Thing> out;
  for (const auto& [id, thing] : f.works) {
    // An id that resolves to another one has been superseded; skipping it keeps one work from
    // being listed under two ids.
    if (f.resolve(id) != id) continue;
    auto view = f.work(id);
    if (view && !view->deleted) out.push_back(std::move(*view));
  }
  return out;
}

// Unicode lower case, character by character.
std::string lower(std::string_view s) {
  std::string out;
  // `next` moves `pos` past one whole character, so multi-byte characters are not split.
  std::size_t pos = 0;
  while (pos < s.size()) orvel_cite::text::append_lower(out, orvel_cite::text::next(s, pos));
  return out;
}

}  // namespace

Result<std::string> library_info() {
  auto library = open_library();
  if (!library) return fail(library.error());
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  Ordered o = Ordered::object();
  o["path"] = library->path().string();
  o["id"] = library->marker().id;
  o["works"] = live_works(*state).size();
  return written(o);
}

Result<std::string> list() {
  auto library = open_library();
  if (!library) return fail(library.error());
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  // Holds the lower-cased author and title beside the row, so they are computed once per work and
  // not in every comparison, while the reply keeps the original spelling.
  struct Sorted {
    Row row;
    std::string author, title;
  };
  std::vector<Sorted> rows;
  for (const fold::Thing& w : live_works(*state)) {
    Row r = work_from(w.id, w.values);
    rows.push_back({r, lower(r.author), lower(r.title)});
  }
  // Years compare as text, so a work without a year comes before the same author's dated ones. The
  // sort is stable and live_works gives ascending ids, so full ties stay in id order.
  std::stable_sort(rows.begin(), rows.end(), [](const Sorted& a, const Sorted& b) {
    if (a.author != b.author) return a.author < b.author;
    if (a.row.year != b.row.year) return a.row.year < b.row.year;
    return a.title < b.title;
  });
  Ordered out = Ordered::array();
  for (const Sorted& s : rows) out.push_back(row_json(s.row));
  return written(out);
}

// Opens no library, so it has no failure to report and can be answered before a library exists.
std::string styles() {
  Ordered out = Ordered::array();
  for (const auto& s : orvel_cite::style::kOfferedStyles) {
    Ordered o = Ordered::object();
    o["id"] = std::string(s.id);
    o["name"] = std::string(s.name);
    out.push_back(std::move(o));
  }
  return written(out);
}

Result<std::string> render(const Json& groups, const std::string& style,
                           const std::optional<std::string>& document) {
  auto library = open_library();
  if (!library) return fail(library.error());
  auto split = orvel_cite::cited::read_groups(groups);
  if (!split) return fail(split.error());
  // Works from the document part, by id; if the part repeats an id, the last one wins. The
  // renderer gets a pointer to this map, so it must live until the call returns.
  std::map<std::string, Object, std::less<>> carried;
  bool has_carried = false;
  if (document) {
    // A part that does not parse is passed over without an error, and rendering goes on from the
    // library alone.
    if (auto part = orvel_cite::Citations::parse(*document)) {
      has_carried = true;
      for (auto& w : part->works) carried.insert_or_assign(w.id, std::move(w.csl));
    }
  }
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  auto rendered = orvel_cite::cited::render_groups_located(*state, *split, style,
                                                           has_carried ? &carried : nullptr);
  if (!rendered) return fail(rendered.error());
  // A citation without text becomes null and is not dropped, so each position in the reply still
  // matches its group: [["W1"], []] gives one text and then null.
  auto texts = [](const std::vector<std::optional<std::string>>& list) {
    Ordered a = Ordered::array();
    for (const auto& t : list) a.push_back(t ? Ordered(*t) : Ordered(nullptr));
    return a;
  };
  Ordered o = Ordered::object();
  o["noteStyle"] = rendered->note_style;
  o["citations"] = texts(rendered->citations);
  o["citationsHtml"] = texts(rendered->citations_html);
  o["missing"] = rendered->missing;
  Ordered bib = Ordered::array();
  for (const auto& r : rendered->bibliography) {
    Ordered e = Ordered::object();
    e["id"] = r.id;
    e["text"] = r.text;
    e["html"] = r.html;
    bib.push_back(std::move(e));
  }
  o["bibliography"] = std::move(bib);
  return written(o);
}

Result<std::string> embed(const std::vector<std::string>& ids,
                          const std::optional<std::string>& existing, std::uint64_t now) {
  // Drops empty ids and repeats but keeps first-seen order, which becomes the order of works in
  // the part: "W1", "D1", "W1", "" gives W1, D1.
  std::vector<std::string> wanted;
  for (const std::string& id : ids)
    if (!id.empty() && std::find(wanted.begin(), wanted.end(), id) == wanted.end())
      wanted.push_back(id);
  // Nothing cited: answered before the library is opened, so saving a
  // document without citations never creates one.
  if (wanted.empty()) return std::string("null");
  auto library = open_library();
  if (!library) return fail(library.error());
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  // The document's own copies, used when the library cannot supply a work. If `existing` does not
  // parse, this stays empty, but its text can still be returned at the end.
  std::map<std::string, orvel_cite::DocumentWork, std::less<>> had;
  if (existing) {
    if (auto part = orvel_cite::Citations::parse(*existing))
      for (auto& w : part->works) had.insert_or_assign(w.id, std::move(w));
  }
  orvel_cite::Provenance provenance{library->marker().id, std::nullopt,
                                    orvel_cite::hlc::utc_seconds_text(now)};
  orvel_cite::Citations part;
  part.resolved = provenance;
  for (const std::string& id : wanted) {
    // The document may cite an id that the library has since folded into another, so the work is
    // looked up under the surviving id.
    const std::string resolved = state->resolve(id);
    auto work = state->work(resolved);
    // A work the library holds as deleted that the document carries is kept
    // from the document; one it holds only as deleted and the document does
    // not carry is still carried from the library, so it is never lost.
    const bool carried_before = had.contains(id);
    if (work && (!work->deleted || !carried_before)) {
      auto one = orvel_cite::document::embed(*state, {resolved}, provenance);
      if (one && !one->works.empty()) {
        // The copy was made under the surviving id. It is given back the id that was asked for, or
        // the document's citations would no longer find their work.
        one->works.front().id = id;
        part.works.push_back(std::move(one->works.front()));
        continue;
      }
    }
    // Reached when the library has no usable copy or embedding gave nothing. The document's copy
    // goes in unchanged, and an id found in neither place is left out without an error.
    if (auto it = had.find(id); it != had.end()) part.works.push_back(it->second);
  }
  // With nothing to write, the caller's text goes back as a JSON string even if it was not a
  // readable part, so saving does not replace it.
  if (part.works.empty()) return existing ? Json(*existing).dump() : std::string("null");
  // The part is itself JSON text, here wrapped as a JSON string; the caller decodes the reply once
  // to get the text and again to read the works.
  return Json(part.pretty() + "\n").dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::string> bibliography(const std::vector<std::string>& ids, const std::string& style) {
  if (ids.empty()) return fail("This document has no citations.");
  auto library = open_library();
  if (!library) return fail(library.error());
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  std::vector<orvel_cite::style::WorkItem> records;
  for (const std::string& id : ids) {
    // Looks the id up directly, without resolving it as embed does. The first id that is absent or
    // deleted fails the whole request, so no shortened bibliography is returned.
    auto it = state->works.find(id);
    if (it == state->works.end() || it->second.deleted)
      return fail("The local library has no reference " + id + ".");
    // Records keep the order of `ids`; a numbered style counts from it.
    records.emplace_back(id, it->second.values);
  }
  auto refs = orvel_cite::style::format_records(records, style);
  if (!refs) return fail(refs.error());
  Ordered entries = Ordered::array();
  for (const auto& r : *refs) entries.push_back(r.text);
  Ordered o = Ordered::object();
  o["entries"] = std::move(entries);
  return written(o);
}

Result<std::string> import_bibtex(const std::optional<std::filesystem::path>& path,
                                  std::uint64_t now, const std::optional<std::string>& saver) {
  if (!path) return fail(kNotIssued);
  // The file is read before the library is opened, so a refused or unreadable file ends the
  // command without touching the library.
  auto text = orvel_cite::import::read_bibtex_file(*path);
  if (!text) return fail(text.error().display());
  auto library = open_library();
  if (!library) return fail(library.error());
  auto imported = orvel_cite::import::bibtex(*library, *text, now, saver);
  if (!imported) return fail(imported.error().display());
  Ordered o = Ordered::object();
  o["added"] = imported->added;
  o["problems"] = imported->problems;
  return written(o);
}

Result<std::string> document_works(const std::string& part_text) {
  auto library = open_library();
  if (!library) return fail(library.error());
  auto part = orvel_cite::Citations::parse(part_text);
  if (!part) return fail(part.error().display());
  auto state = state_of(*library);
  if (!state) return fail(state.error());
  // Maps a (kind, value) identity key to the id of the library work that has it, for finding the
  // same work under another id.
  const auto index = state->by_key();
  Ordered out = Ordered::array();
  for (const auto& w : part->works) {
    Ordered o = row_json(work_from(w.id, w.csl));
    // The id is tried first, through resolve, so a superseded id still counts as held. Keys are
    // compared only when this finds nothing.
    auto held = state->work(state->resolve(w.id));
    if (held) {
      o["standing"] = held->deleted ? "deleted" : "library";
    } else {
      std::vector<std::pair<std::string, std::string>> tries;
      for (const auto& k : w.keys) tries.emplace_back(k.kind, k.value);
      for (const auto& k : orvel_cite::identity::keys_for(w.csl))
        tries.emplace_back(k.kind, k.value);
      std::optional<std::string> same;
      for (const auto& t : tries)
        if (auto it = index.find(t); it != index.end()) {
          same = it->second;
          break;
        }
      if (same) {
        o["standing"] = "same";
        o["libraryId"] = *same;
        // `libraryInline` is written only if the matched work can be viewed, so a reader must
        // accept "same" without it.
        if (auto other = state->work(*same))
          o["libraryInline"] = work_from(*same, other->values).inline_label;
      } else {
        o["standing"] = "missing";
      }
    }
    out.push_back(std::move(o));
  }
  return written(out);
}

Result<std::string> add_from_document(const std::string& part_text,
                                      const std::vector<std::string>& ids, std::uint64_t now,
                                      const std::optional<std::string>& saver) {
  auto library = open_library();
  if (!library) return fail(library.error());
  auto part = orvel_cite::Citations::parse(part_text);
  if (!part) return fail(part.error().display());
  // A set, so repeated ids count once. The works keep the part's order, not that of `ids`, and an
  // asked id that the part lacks is passed over without a refusal.
  const std::set<std::string> asked(ids.begin(), ids.end());
  std::vector<orvel_cite::DocumentWork> kept;
  // Moves the chosen works out of the part, so `part->works` must not be read after this loop.
  for (auto& w : part->works)
    if (asked.contains(w.id)) kept.push_back(std::move(w));
  auto added = orvel_cite::import::from_document(*library, std::move(kept), now, saver);
  if (!added) return fail(added.error().display());
  Ordered refused = Ordered::array();
  for (const auto& [id, why] : added->refused) refused.push_back(id + ": " + why);
  Ordered o = Ordered::object();
  // Added and restored works are reported as counts, but refusals as "id: reason" texts, so the
  // page can show why each one failed.
  o["added"] = added->added.size();
  o["restored"] = added->restored.size();
  o["refused"] = std::move(refused);
  return written(o);
}

}  // namespace ruvivudod::cite
