/*
 * Finds which bookmarks a document's fields refer to, and later settles each run that carries a
 * reference. ref_targets works on the raw XML and needs no model, while resolve_xrefs needs
 * finished XrefTargets, since a name absent from them counts as having no target. Both overloads
 * hand their runs to resolve_one, which edits in place and adds to the caller's XrefCounters. One
 * counters object must serve a whole document, or two groups could get the same name.
 */
#include "docx_fields/xrefs.h"

#include <array>
#include <utility>

#include "docx_fields/fields.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace chars = docx_model::chars;

namespace {

constexpr std::array<std::string_view, 13> kLabels = {
    "eq",    "fig",    "tab",    "eq.",     "fig.",     "tab.",     "table",
    "tabla", "figure", "figura", "tabelle", "equation", "abbildung"};

bool starts_with(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// The REF target an instruction names, or nothing.
void add_ref(std::string_view instruction, std::set<std::string>& out) {
  if (out.size() >= kMaxRefTargets) return;
  const auto words = chars::split_white(instruction);
  // REF "_Ref12" \h gives _Ref12: the quotes go, and the switches after the second word are not
  // read. PAGEREF is a different word and adds nothing.
  if (words.size() < 2 || orvel_base::ascii_lower(words[0]) != "ref") return;
  std::string_view t = words[1];
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  out.emplace(t);
}

bool blank(std::string_view s) { return chars::blank(s); }

std::string collapsed(std::string_view s) {
  std::string out;
  for (const std::string_view w : chars::split_white(s)) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

std::set<std::string> ref_targets(std::string_view document_xml) {
  std::set<std::string> out;
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(document_xml, options);
  // One entry per open complex field: its instruction so far, and whether it
  // has been looked at (at its separator, or at its end when it has none).
  struct Open {
    std::string instruction;
    bool done = false;
  };
  // A stack, so that an inner field's pieces go to the inner entry and the outer instruction
  // resumes after the inner end.
  std::vector<Open> fields;
  bool in_instr = false, in_form = false;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (e.kind == orvel_xml::Kind::start || e.kind == orvel_xml::Kind::empty) {
      if (e.name == "w:fldChar") {
        const auto* type = e.attribute("w:fldCharType");
        const std::string_view t = type ? type->value : std::string_view();
        if (t == "begin") {
          fields.push_back({});
        } else if ((t == "separate" || t == "end") && !fields.empty()) {
          // A field with a separator is read there and marked done, so its end does not read it
          // again; one without is read at its end.
          if (!fields.back().done) add_ref(fields.back().instruction, out);
          fields.back().done = true;
          if (t == "end") fields.pop_back();
        }
      } else if (e.name == "w:instrText") {
        in_instr = e.kind == orvel_xml::Kind::start;
      } else if (e.name == "w:fldSimple") {
        if (const auto* instr = e.attribute("w:instr")) add_ref(instr->value, out);
      } else if (e.name == "w:ffData") {
        in_form = e.kind == orvel_xml::Kind::start;
      } else if (e.name == "w:name" && in_form) {
        // A form field's bookmark is its name, by which its value is read.
        if (const auto* name = e.attribute("w:val"); name && !name->value.empty())
          out.emplace(name->value);
      }
    } else if (e.kind == orvel_xml::Kind::end) {
      if (e.name == "w:instrText") in_instr = false;
      if (e.name == "w:ffData") in_form = false;
    } else if (in_instr && !fields.empty()) {
      if (e.kind == orvel_xml::Kind::text)
        fields.back().instruction += e.text;
      else if (e.kind == orvel_xml::Kind::ref)
        fields.back().instruction += "&" + std::string(e.name) + ";";
    }
    // Tested after each event, so form field names, which do not pass through add_ref, keep to the
    // limit too.
    if (out.size() >= kMaxRefTargets) break;
  }
  return out;
}

std::string ref_show(std::string_view shown) {
  const std::string_view t = orvel_base::trim_white_space(shown);
  if (!t.empty()) {
    // Empty text is kept out above because find_first_not_of returns npos for it, which would make
    // it a number. Both "2.1-3" and "xiv" pass.
    const bool number = t.find_first_not_of("0123456789-.") == std::string_view::npos;
    const bool roman = t.find_first_not_of("CDILMVXcdilmvx") == std::string_view::npos;
    if (number || roman) return "number";
  }
  const auto words = chars::split_white(t);
  // Only the first character of the second word must be a digit: "Figure 3a" is a label, while
  // "Figure 3: Results" has three words and is text.
  if (words.size() == 2 && words[1][0] >= '0' && words[1][0] <= '9') {
    const std::string first = orvel_base::ascii_lower(words[0]);
    if (starts_with(first, "fig") || starts_with(first, "tab") || starts_with(first, "eq")) {
      return "label";
    }
  }
  return "text";
}

// Strips numbering from the end, then wants the whole rest to equal a known label: "Table 2-"
// becomes "table" and matches, "see table 2" does not, and "12." leaves nothing and is no label.
bool is_label(std::string_view text) {
  std::string_view t = orvel_base::trim_white_space(text);
  for (;;) {
    if (t.empty()) break;
    const char c = t.back();
    if ((c >= '0' && c <= '9') || c == ' ' || c == '(' || c == '-' || c == '.') {
      t.remove_suffix(1);
      continue;
    }
    // U+2010, U+2011 and U+2013: E2 80 90, E2 80 91, E2 80 93.
    if (t.size() >= 3 && static_cast<unsigned char>(t[t.size() - 3]) == 0xE2 &&
        static_cast<unsigned char>(t[t.size() - 2]) == 0x80) {
      const auto last = static_cast<unsigned char>(t.back());
      if (last == 0x90 || last == 0x91 || last == 0x93) {
        // Each of these dashes is three bytes in UTF-8; removing fewer would leave a broken
        // character at the end.
        t.remove_suffix(3);
        continue;
      }
    }
    break;
  }
  // The loop removes plain spaces only, so "Figure", a tab and "3" still ends in the tab here.
  t = orvel_base::trim_white_space(t);
  if (t.empty()) return false;
  const std::string l = orvel_base::ascii_lower(t);
  for (const std::string_view label : kLabels) {
    if (l == label) return true;
  }
  return false;
}

namespace {

// The first rule that applies decides, so their order matters: Word field, text-numbered
// paragraph, bare caption, partial text, live reference. Clearing xref and xref_show leaves
// run.text behind as ordinary text.
void resolve_one(const XrefTargets& targets, XrefCounters& counters, docx_model::Run& run) {
  if (run.xref.empty()) return;
  const std::string code = std::move(run.fld_code);
  run.fld_code.clear();
  const std::string& show = run.xref_show;
  const bool shows_text = show == "text" || show == "label";
  if (targets.marks.count(run.xref) && shows_text && !blank(run.text)) {
    const docx_fields::FieldCheck c = docx_fields::check(code);
    if (c.outcome == docx_fields::FieldCheck::Outcome::known) {
      ++counters.groups;
      run.fld = "fldref" + std::to_string(counters.groups);
      run.fld_code = c.instruction;
      run.xref.clear();
      run.xref_show.clear();
      return;
    }
  }
  if (targets.text_numbered.count(run.xref) && show != "page" && show != "hnumber" &&
      show != "position") {
    run.xref.clear();
    run.xref_show.clear();
    return;
  }
  const auto found = targets.bookmarks.find(run.xref);
  if (found == targets.bookmarks.end()) return;
  const std::string& id = found->second;
  if (targets.bare_captions.count(id)) {
    if (show == "page" || show == "position") {
      run.xref = id;
    } else {
      run.xref.clear();
      run.xref_show.clear();
    }
    return;
  }
  // A block with no recorded text, or one that is a caption target, skips the comparison and stays
  // live by its id.
  const auto text = targets.paragraph_texts.find(id);
  if (shows_text && !blank(run.text) && text != targets.paragraph_texts.end() &&
      !targets.caption_targets.count(id)) {
    // White space is evened out on both sides first: a paragraph "Test  results" shown as "Test
    // results" stays live, but shown as "Test" it becomes text and is counted.
    if (collapsed(text->second) == collapsed(run.text)) {
      run.xref = id;
    } else {
      run.xref.clear();
      run.xref_show.clear();
      ++counters.partial;
    }
    return;
  }
  run.xref = id;
}

}  // namespace

void resolve_xrefs(const XrefTargets& targets, XrefCounters& counters,
                   std::vector<docx_model::Run>& runs) {
  for (docx_model::Run& run : runs) resolve_one(targets, counters, run);
}

void resolve_xrefs(const XrefTargets& targets, XrefCounters& counters, docx_model::Block& block) {
  docx_model::each_run_mut(block,
                           [&](docx_model::Run& run) { resolve_one(targets, counters, run); });
}

std::string partial_note(std::uint64_t count) {
  if (count == 0) return {};
  const std::string subject =
      count == 1 ? "1 cross-reference" : std::to_string(count) + " cross-references";
  return subject +
         " pointed at part of a paragraph and came in as the text Word showed: a reference here "
         "shows the whole paragraph, and does not change when the paragraph does";
}

// The pointer is into `open` and lasts only until that vector grows or loses entries.
const OpenBookmark* open_bookmark(const std::vector<OpenBookmark>& open, std::string_view id) {
  for (const OpenBookmark& b : open) {
    if (b.id == id) return &b;
  }
  return nullptr;
}

}  // namespace orvel_docx::docx_import
