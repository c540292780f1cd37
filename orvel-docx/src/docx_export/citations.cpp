// Citations as a reference manager's fields: each citation run written
// with the instruction it was read with when nothing about it changed, else
// a new CSL citation; the bibliography as one field over its entries; the
// manager's document preferences in the custom properties, merged with the
// properties the opened Word file had.
#include <chrono>

#include "docx_cite/constants.h"
#include "docx_export/state.h"
#include "docx_fields/fields.h"
#include "orvel_base/text.h"
#include "orvel_cite/document.h"
#include "orvel_cite/id.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

constexpr std::string_view kHead = "ADDIN ZOTERO_ITEM CSL_CITATION ";
constexpr std::string_view kPropertySet = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
constexpr std::string_view kCustomNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
constexpr std::string_view kVtNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// Clearing bit 0x20 makes the comparison blind to case: "a" (0x61) becomes "A" (0x41). Only five
// letters are looked at, so "ADDINS" passes here and it is the first-word test in addin_ok that
// settles the matter.
bool starts_addin(std::string_view s) {
  if (s.size() < 5) return false;
  for (std::size_t i = 0; i < 5; ++i)
    if ((s[i] & ~0x20) != "ADDIN"[i]) return false;
  return true;
}

// No control character: below U+0020 (but a tab when `tab`), U+007F to U+009F.
bool free_of_controls(std::string_view s, bool tab) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && !(tab && c == '\t')) || c == 0x7F) return false;
    // U+0080 to U+009F are written in UTF-8 as C2 followed by 80 to 9F. A no-break space, C2 A0,
    // passes, and so do other letters beyond ASCII.
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
  }
  return true;
}

// Compact, with UTF-8 left as it is. The replace handler puts U+FFFD in place of invalid bytes,
// where the library's default would throw.
std::string dump(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

bool addin_ok(std::string_view instruction) {
  // The field check refuses any instruction naming an address ("HTTP:"),
  // which every reference manager's citation does (its item addresses), and
  // does not know ADDIN. An ADDIN field is data for an add-in that Word runs
  // nothing for, so what is checked is that the first word is ADDIN (never
  // one of the refused fields) and that no control character is in it.
  const std::string_view trimmed = orvel_base::trim_white_space(instruction);
  return !trimmed.empty() && free_of_controls(trimmed, true) &&
         docx_fields::first_word(trimmed) == "ADDIN";
}

// An empty or unreadable part gives an empty map instead of an error; citations are then written
// with little more than their ids. If two works share an id, the later one wins.
Works works_of(std::string_view citations_part) {
  Works out;
  if (citations_part.empty()) return out;
  auto parsed = orvel_cite::Citations::parse(citations_part);
  if (!parsed) return out;
  for (auto& w : parsed.value().works) out[w.id] = nlohmann::json(std::move(w.csl));
  return out;
}

// Takes the last eight characters of a minted id. Should minting fail, a fixed text stands in, so
// the caller always has an id to write.
std::string short_id(std::uint64_t now_ms) {
  auto id = orvel_cite::id::mint(now_ms);
  if (!id || id.value().size() < 8) return "RuvivUdod";
  return id.value().substr(id.value().size() - 8);
}

// True when the instruction read from the file can go back as it is. The print worked out from the
// present style and run must equal the one stored with the run, so a change that alters the print
// brings a new citation.
bool cite_kept(std::string_view style, const model::Run& run) {
  return !run.cite_original.empty() && starts_addin(run.cite_original) &&
         free_of_controls(run.cite_original, true) && addin_ok(run.cite_original) &&
         docx_model::cite_print(style, run) == run.cite_print;
}

// Turns the ids in run.cite, separated by blanks, into one citation with an item for each, in
// their order. "a1  b2" gives two items; an id that occurs twice gives two items as well.
std::string cite_instruction(WriteState& ws, const model::Run& run, const Works& works) {
  nlohmann::json items = nlohmann::json::array();
  std::string_view rest = run.cite;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!rest.empty()) {
    while (!rest.empty() && blank(rest.front())) rest.remove_prefix(1);
    std::size_t n = 0;
    while (n < rest.size() && !blank(rest[n])) ++n;
    // Reached when blanks trail the last id: they are skipped, nothing is left, and no empty item
    // is added.
    if (n == 0) break;
    const std::string id(rest.substr(0, n));
    rest.remove_prefix(n);
    nlohmann::json item = nlohmann::json::object();
    item["id"] = id;
    item["uris"] = nlohmann::json::array({std::string(docx_cite::kItemPrefix) + id});
    const auto work = works.find(id);
    // An unknown id still gets item data, holding just that id. Setting the id afterwards keeps
    // the data in step with the item even if the stored work carries another one.
    nlohmann::json data =
        work != works.end() && work->second.is_object() ? work->second : nlohmann::json::object();
    data["id"] = id;
    item["itemData"] = std::move(data);
    if (const auto at = run.cite_locators.find(id); at != run.cite_locators.end()) {
      const std::string_view locator = orvel_base::trim_white_space(at->second.locator);
      // A blank locator is left out together with its label. A locator of " 12 " without a label
      // becomes "12" with the label "page".
      if (!locator.empty()) {
        item["locator"] = std::string(locator);
        item["label"] = at->second.label.empty() ? std::string("page") : at->second.label;
      }
    }
    items.push_back(std::move(item));
  }
  nlohmann::json citation = nlohmann::json::object();
  citation["citationID"] = short_id(ws.now_ms);
  // The run's present text serves as both the formatted and the plain form of the citation.
  citation["properties"] = {
      {"formattedCitation", run.text}, {"plainCitation", run.text}, {"noteIndex", 0}};
  citation["citationItems"] = std::move(items);
  citation["schema"] = std::string(docx_cite::kCslCitationSchema);
  return std::string(kHead) + dump(citation);
}

// Replaces the ids in run.cite by a complete field instruction, in place. Code that needs the ids
// must run before this, and a second pass would take the words of an instruction for ids.
void cite_marks(WriteState& ws, Work& work, std::string_view style, const Works& works) {
  each_run_list(work, [&](std::vector<model::Run>& runs, int, Place) {
    for (auto& run : runs) {
      if (run.cite.empty()) continue;
      if (cite_kept(style, run)) {
        // A kept citation also gets back the text it was shown with, so instruction and result
        // stay the pair that was read.
        run.cite = run.cite_original;
        run.text = run.cite_shown;
      } else {
        run.cite = cite_instruction(ws, run, works);
        // The data stays with a kept instruction and is dropped once a new one has been built.
        run.cite_data.clear();
      }
    }
  });
}

// Writes one field that spans several paragraphs: its beginning goes into the first and its end
// into the last, so the two marks must stay balanced however many entries there are.
std::string bibliography_xml(WriteState& ws, const model::Document& d, const model::Block& block,
                             Rels& rels, std::int64_t width) {
  // The old bibliography is reused if the style and the list of cited ids still give the stored
  // print; citing one more work is enough to build it anew. Unlike in a citation, a tab in the
  // instruction is refused here.
  const bool kept =
      !block.bib_original.empty() && !block.bib_items.empty() && starts_addin(block.bib_original) &&
      free_of_controls(block.bib_original, false) && addin_ok(block.bib_original) &&
      docx_model::bib_print(d.citation_style, docx_model::cited_ids(d)) == block.bib_print;
  std::string begin;
  if (kept) {
    std::string instruction = xml_escape(block.bib_original);
    // Quotes need no escaping in element text, so the JSON gets its plain quotes back. A literal
    // "&quot;" in the original was escaped to "&amp;quot;", which this search does not match.
    for (std::size_t at = 0; (at = instruction.find("&quot;", at)) != std::string::npos; ++at)
      instruction.replace(at, 6, "\"");
    begin =
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> )" +
        instruction + R"( </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  } else {
    begin =
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> ADDIN ZOTERO_BIBL {"uncited":[],"omitted":[],"custom":[]} CSL_BIBLIOGRAPHY </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  }
  // With no entries, one empty item provides the paragraph that holds both ends of the field.
  static const std::vector<model::Item> kOneEmpty(1);
  const auto& entries = kept ? block.bib_items : block.items;
  const auto& list = entries.empty() ? kOneEmpty : entries;
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // A hanging indent of half an inch: 720 twentieths of a point, with the first line pulled back
    // by the same amount.
    out += R"(<w:p><w:pPr><w:ind w:left="720" w:hanging="720"/></w:pPr>)";
    if (i == 0) out += begin;
    out += runs_xml(ws, list[i].runs, rels, width, false);
    if (i + 1 == list.size()) out += R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    out += "</w:p>";
  }
  return out;
}

// The preferences are themselves a small XML text stored inside string properties. Their attribute
// values are escaped while the text is built, and the whole is escaped again when it goes into a
// property. An empty style stands for "apa".
std::string custom_properties(WriteState& ws, std::string_view style) {
  const std::string session = short_id(ws.now_ms);
  const std::string prefs =
      R"(<data data-version="3"><session id=")" + xml_escape(session) + R"("/><style id=")" +
      std::string(docx_cite::kStylePrefix) + xml_escape(style.empty() ? "apa" : style) +
      R"(" hasBibliography="1" bibliographyStyleHasBeenSet="0"/><prefs><pref name="fieldType" value="Field"/></prefs></data>)";
  std::string out(kXmlDecl);
  out += R"(<Properties xmlns=")" + std::string(kCustomNs) + R"(" xmlns:vt=")" +
         std::string(kVtNs) + R"(">)";
  // Pieces of 255 characters, never splitting one.
  std::size_t k = 0;
  for (std::size_t at = 0; at < prefs.size();) {
    // Counts characters, not bytes: the inner loop takes in the continuation bytes (10xxxxxx)
    // after a lead byte, so a two-byte letter counts once. Cutting comes before escaping, so no
    // entity is split between two properties.
    std::size_t end = at, chars = 0;
    while (end < prefs.size() && chars < 255) {
      ++end;
      while (end < prefs.size() && (static_cast<unsigned char>(prefs[end]) & 0xC0) == 0x80) ++end;
      ++chars;
    }
    ++k;
    // Names count from 1 and property ids from 2, as ids below 2 are reserved. Preferences of 300
    // characters give ZOTERO_PREF_1 with pid 2 and 255 characters, then ZOTERO_PREF_2 with pid 3
    // and 45.
    out += R"(<property fmtid=")" + std::string(kPropertySet) + R"(" pid=")" +
           std::to_string(k + 1) + R"(" name="ZOTERO_PREF_)" + std::to_string(k) +
           R"("><vt:lpwstr>)" + xml_escape(std::string_view(prefs).substr(at, end - at)) +
           "</vt:lpwstr></property>";
    at = end;
  }
  return out + "</Properties>";
}

// Tells whether the kept properties already hold preferences for this style, by searching the text
// without parsing it.
bool kept_prefs_for(std::string_view kept, std::string_view style) {
  if (kept.find(R"(name="ZOTERO_PREF_1")") == std::string_view::npos) return false;
  const std::string id =
      std::string(docx_cite::kStylePrefix) + std::string(style.empty() ? "apa" : style);
  // The quotes may be plain or escaped, since the preferences sit as text inside another XML part.
  // Including the closing quote keeps "apa" from matching a longer style name that begins the same
  // way.
  for (std::string_view quote : {std::string_view("\""), std::string_view("&quot;")}) {
    const std::string attribute = "style id=" + std::string(quote) + id + std::string(quote);
    if (kept.find(attribute) != std::string_view::npos) return true;
  }
  return false;
}

// Starts from the fresh properties and adds the kept ones that can be copied, under new ids so
// that none collides. Kept properties named ZOTERO_ are left behind, because the fresh part brings
// its own.
std::string merge_custom(const std::string& fresh, std::string_view kept) {
  // The next free id: one above the largest of the fresh properties.
  std::uint64_t next = 2;
  // Skips the 6 characters of the search text and reads the digits after it. Fresh ids 2 and 3
  // make the next one 4.
  for (std::size_t at = 0; (at = fresh.find(R"( pid=")", at)) != std::string::npos;) {
    at += 6;
    std::uint64_t v = 0;
    while (at < fresh.size() && fresh[at] >= '0' && fresh[at] <= '9')
      v = v * 10 + static_cast<std::uint64_t>(fresh[at++] - '0');
    next = std::max(next, v + 1);
  }
  // The kept properties, read as XML: each one whose every element is in the
  // custom-properties or value-types namespace under the usual prefixes, so
  // it reads the same under the fresh root.
  std::string carried;
  // Nesting is limited to 64 levels and the size to 16 MiB. If the reader meets a fault the loop
  // ends, and properties carried up to that point are still merged.
  orvel_xml::Reader reader(kept, {.max_depth = 64, .max_size = 16u << 20});
  std::size_t begin = 0;
  bool fits = false, carrying = false;
  std::string start_tag;
  for (;;) {
    const auto& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (!e.is_element() && e.kind != orvel_xml::Kind::end) continue;
    // Depth 1 means a direct child of the root. The prefix must be empty because the tag is
    // written again without one, under the fresh root's default namespace.
    if (e.depth == 1 && e.is_element() && e.local == "property" && e.ns == kCustomNs &&
        e.prefix.empty()) {
      const auto* name = e.attribute("name");
      carrying = !(name && name->value.starts_with("ZOTERO_"));
      fits = true;
      // Marks where the content begins, right after the start tag, so that it can later be copied
      // byte for byte.
      begin = e.range.end;
      start_tag = "<property";
      for (const auto& a : e.attributes) {
        // The old pid gives way to a new one. Prefixed attributes are dropped, as the fresh root
        // may not declare their prefix, and xmlns is already set there.
        if (a.name == "pid" || !a.prefix.empty() || a.name == "xmlns") continue;
        start_tag += " " + std::string(a.name) + "=" + a.quote + std::string(a.value) + a.quote;
      }
      start_tag += R"( pid=")" + std::to_string(next) + R"(")";
      // An empty property has no end event to wait for, so it is written at once.
      if (e.kind == orvel_xml::Kind::empty) {
        if (carrying) {
          carried += start_tag + "/>";
          ++next;
        }
        carrying = false;
      }
      continue;
    }
    if (e.depth >= 2 && e.is_element()) {
      const bool vt = e.prefix == "vt" && e.ns == kVtNs;
      // The content is copied unparsed, so one element outside the vt prefix, one prefixed
      // attribute or one namespace declaration of its own rules out the whole property.
      if (!vt) fits = false;
      for (const auto& a : e.attributes)
        if (!a.prefix.empty() || a.name == "xmlns") fits = false;
    }
    if (e.depth == 1 && e.kind == orvel_xml::Kind::end && carrying) {
      if (fits) {
        carried += start_tag + ">" + std::string(kept.substr(begin, e.range.begin - begin)) +
                   "</property>";
        // The id moves on only when a property is really written, so skipped ones leave no gaps.
        ++next;
      }
      carrying = false;
    }
  }
  std::string out = fresh;
  // The last closing tag is the root's own, so the carried properties land after the fresh ones
  // and inside the root.
  const std::size_t close = out.rfind("</Properties>");
  if (close != std::string::npos) out.insert(close, carried);
  return out;
}

}  // namespace orvel_docx::docx_export
