// docx-probe's view of reference managers' citations: every citation and
// bibliography field of the body, its notes, headers and footers with its
// instruction, its items and the ids they are given, then the citations
// part of the works met and the style the custom properties name.
#include <chrono>
#include <string>
#include <vector>

#include "docx_cite/csl.h"
#include "docx_cite/custom.h"
#include "docx_cite/fields.h"
#include "docx_cite/works.h"
#include "docx_common/attributes.h"
#include "docx_package/parts.h"
#include "orvel_cite/hlc.h"
#include "orvel_xml/reader.h"
#include "probe.h"

namespace docx_probe {

namespace {

using namespace orvel_docx;
using docx_import::Package;

// A complex field that has begun but not ended, filled piece by piece as its text arrives.
struct Field {
  std::string instruction;
  std::string data;  // w:fldData text
  // True until the "separate" mark, after which the field's shown result follows and instruction
  // text is no longer added.
  bool in_code = true;
};

// Headers and footers are numbered, as in word/header1.xml, so they are matched by prefix and
// ending; the other stories have fixed names.
bool story_part(const std::string& name) {
  return name == "word/document.xml" || name == "word/footnotes.xml" ||
         name == "word/endnotes.xml" ||
         ((name.starts_with("word/header") || name.starts_with("word/footer")) &&
          name.ends_with(".xml"));
}

// Calls `visit(instruction, data)` for every field of a story part, complex
// ones at their end (inner fields first), simple ones at their start.
template <class Visit>
void each_field(std::string_view xml, Visit visit) {
  orvel_xml::Options options;
  options.namespaces = false;
  // Quotes in an instruction may be written as entity references; decoded here, they reach the
  // citation parsers as plain characters.
  options.decode_references = true;
  orvel_xml::Reader reader(xml, options);
  // A stack, because fields nest: the last entry is the innermost open field and the one that
  // receives text.
  std::vector<Field> open;
  enum class Into { none, code, data } into = Into::none;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // A complex field still open at this point is never visited.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return;
    if (e.is_element() && e.name == "w:fldChar") {
      const std::string type = docx_import::attr(e, "w:fldCharType").value_or("");
      if (type == "begin") {
        open.emplace_back();
      } else if (type == "separate" && !open.empty()) {
        open.back().in_code = false;
      } else if (type == "end" && !open.empty()) {
        // Taken off the stack before the test below, so that `open.back()` is then the enclosing
        // field. That field ends later, so the data handed up is in place when it is visited
        // itself.
        Field done = std::move(open.back());
        open.pop_back();
        // EndNote nests its data field in the citation's instruction; the
        // citation takes that field's data when it has none of its own.
        if (!open.empty() && open.back().data.empty() &&
            docx_cite::is_endnote_data(done.instruction))
          open.back().data = done.data;
        visit(done.instruction, done.data);
      }
    } else if (e.is_element() && e.name == "w:fldSimple") {
      // A simple field holds its whole instruction in one attribute and never goes on the stack,
      // so it has no data to pass.
      visit(docx_import::attr(e, "w:instr").value_or(""), std::string());
    } else if (e.kind == orvel_xml::Kind::start && e.name == "w:instrText") {
      into = Into::code;
    } else if (e.kind == orvel_xml::Kind::start && e.name == "w:fldData") {
      into = Into::data;
    } else if (e.kind == orvel_xml::Kind::end &&
               (e.name == "w:instrText" || e.name == "w:fldData")) {
      into = Into::none;
    } else if (e.kind == orvel_xml::Kind::text && !open.empty()) {
      // Appending joins an instruction that Word split over several runs.
      if (into == Into::code && open.back().in_code) open.back().instruction += e.text;
      if (into == Into::data) open.back().data += e.text;
    }
  }
}

// Missing values are written as null, so every item in the report has the same four keys.
Json item_json(const docx_cite::Item& item) {
  Json out;
  out["work_key"] = item.work_key;
  out["library_id"] = item.library_id ? Json(*item.library_id) : Json(nullptr);
  out["locator"] = item.locator
                       ? Json{{"locator", item.locator->locator}, {"label", item.locator->label}}
                       : Json(nullptr);
  // Goes through text: `compact` prints the CSL value and `parse` builds the report's own JSON
  // type from it.
  out["csl"] = Json::parse(orvel_cite::compact(item.csl));
  return out;
}

}  // namespace

Json cite(const Package& package, std::string_view file_name) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // A clock set before 1970 gives a negative count, which the cast would turn into a huge one: -1
  // would become 18446744073709551615. Zero is used instead.
  const std::uint64_t millis = ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
  // Shared by all the parts read below, so works from the body, notes, headers and footers end up
  // in one citations part.
  docx_cite::Works works;
  Json fields = Json::array();
  for (const std::string& name : package.names()) {
    if (!story_part(name)) continue;
    const auto xml = docx_import::read_part(package, name);
    if (!xml) continue;
    each_field(*xml, [&](const std::string& instruction, const std::string& data) {
      const bool citation = docx_cite::is_citation(instruction);
      const bool bibliography = docx_cite::is_bibliography(instruction);
      if (!citation && !bibliography) return;
      Json field;
      field["part"] = name;
      field["instruction"] = instruction;
      // An instruction that passes both tests is reported as a citation.
      field["kind"] = citation ? "citation" : "bibliography";
      if (citation) {
        auto items = docx_cite::items(instruction, data);
        Json listed = Json::array();
        // A citation whose items cannot be read is still listed, with empty `items` and `ids`.
        if (items) {
          for (const auto& item : *items) listed.push_back(item_json(item));
        }
        field["items"] = listed;
        // The items are moved into `works` here, so they must have been copied into the report
        // first.
        field["ids"] = items ? Json(works.cite(std::move(*items), millis)) : Json::array();
      }
      fields.push_back(std::move(field));
    });
  }
  // Comes after the loop, once every citation has been added to `works`. It uses the same time as
  // the `cite` calls, so one report carries a single moment.
  const auto part = works.part(millis, orvel_cite::hlc::utc_seconds_text(millis));
  const auto custom = docx_import::read_part(package, "docProps/custom.xml");
  const auto style = custom ? docx_cite::style_from_custom(*custom) : std::nullopt;
  Json out;
  out["file"] = file_name;
  out["fields"] = std::move(fields);
  out["part"] = part ? Json::parse(*part) : Json(nullptr);
  out["style"] = style ? Json(*style) : Json(nullptr);
  return out;
}

}  // namespace docx_probe
