// Fields: simple fields, cross-references and their target bookmarks,
// citations, kept field groups and contents lists. Every instruction that
// comes back from the model passes the field check again: a refused one is
// written as its result text.
#include "docx_fields/fields.h"

#include <algorithm>

#include "docx_common/escape.h"
#include "docx_export/state.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

// Any outcome other than known counts as a failure, and then trimmed is left untouched, so a
// caller's empty string stays empty.
bool recognised(std::string_view instruction, std::string* trimmed = nullptr) {
  auto checked = docx_fields::check(instruction);
  if (checked.outcome != docx_fields::FieldCheck::Outcome::known) return false;
  if (trimmed) *trimmed = checked.instruction;
  return true;
}

// Escaped, with the double quotes put back: Word reads the quotes of
// switches literally.
std::string instruction_text(std::string_view instruction) {
  // Escaping comes first, so a literal ampersand is already escaped and cannot be mistaken for a
  // quote here. The search resumes at the same place because the quote put back cannot match
  // again.
  std::string out = xml_escape(instruction);
  for (std::size_t at = 0; (at = out.find("&quot;", at)) != std::string::npos;)
    out.replace(at, 6, "\"");
  return out;
}

// ASCII alone, whatever the locale: the bytes of an accented letter fail, so register_targets
// turns each of them into an underscore.
bool alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Walks in a fixed order: the block, then the blocks in its head cells, its row cells, and last
// its nested blocks. register_targets relies on this order, since the first block to claim an id
// or a name gets it.
void visit(const std::vector<model::Block>& blocks,
           const std::function<void(const model::Block&)>& each) {
  for (const auto& b : blocks) {
    each(b);
    for (const auto* rows : {&b.head, &b.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) visit(cell.blocks, each);
    visit(b.blocks, each);
  }
}

}  // namespace

// Accepts 4 to 40 characters, all ASCII letters, digits or underscores after the prefix.
// contents_xml writes a mark that passed into an attribute without escaping it, so widening this
// set means escaping there.
bool toc_mark_ok(std::string_view name) {
  if (name.size() < 4 || name.size() > 40 || !name.starts_with("_Toc")) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return alnum(c) || c == '_'; });
}

std::set<std::string> referenced_ids(const std::vector<model::Block>& blocks) {
  std::set<std::string> ids;
  auto runs = [&](const std::vector<model::Run>& rs) {
    for (const auto& r : rs) {
      // Ids are gathered without asking whether a paragraph has them; register_targets does that
      // matching. A link "#intro" adds "intro", while a bare "#" is skipped by the size test
      // below.
      if (!r.xref.empty()) ids.insert(r.xref);
      // A link to a paragraph of the document needs its bookmark too.
      if (r.link.size() > 1 && r.link.starts_with('#')) ids.insert(r.link.substr(1));
    }
  };
  // visit hands over whole blocks, so runs held directly by list items and table cells have to be
  // read here.
  visit(blocks, [&](const model::Block& b) {
    runs(b.runs);
    for (const auto& item : b.items) runs(item.runs);
    for (const auto* rows : {&b.head, &b.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) runs(cell.runs);
  });
  return ids;
}

// Gives a bookmark to each referenced paragraph, and to nothing else. With a repeated id the first
// paragraph wins, and past 33000 targets further ones get no entry, which makes xref_instruction
// return nothing for them.
void register_targets(const std::vector<model::Block>& blocks,
                      const std::set<std::string>& referenced,
                      std::unordered_map<std::string, XrefTarget>& targets) {
  std::unordered_set<std::string> names;
  visit(blocks, [&](const model::Block& b) {
    if (b.kind != "p" || b.id.empty() || !referenced.contains(b.id) || targets.contains(b.id) ||
        targets.size() >= 33000)
      return;
    // A target read from Word is named by its bookmark, "_Ref..." already:
    // prefixed again, the name would grow on every save.
    std::string name = b.id.starts_with("_Ref") ? "" : "_Ref";
    // The id "fig-1.a" becomes "_Reffig_1_a".
    for (char c : b.id) name += alnum(c) ? c : '_';
    // Word allows 40 characters in a bookmark name; stopping at 38 leaves room for the "_n" or
    // "_t" that xref_instruction adds for captions.
    name.resize(std::min<std::size_t>(name.size(), 38));
    // Different ids can end in one name: "a-b" and "a.b" both give "_Refa_b", so the second
    // becomes "_Refa_b2". Digits are added to the previous try, so a third becomes "_Refa_b23". A
    // name already 38 long loses its tail to the digits instead of growing.
    for (std::uint32_t n = 2; names.contains(name); ++n) {
      const std::string digits = std::to_string(n);
      name.resize(std::min(name.size(), 38 - digits.size()));
      name += digits;
    }
    names.insert(name);
    const bool caption =
        b.caption_kind == "figure" || b.caption_kind == "table" || b.caption_kind == "equation";
    // Ids step by three (1, 4, 7), keeping two free numbers after each target. The size is read
    // before the insertion, so the first target gets 1 and the last possible one 98998.
    targets.emplace(b.id,
                    XrefTarget{static_cast<std::uint32_t>(3 * targets.size() + 1), name, caption});
  });
}

// Returns nothing when the id has no registered target or when the wanted form does not suit the
// kind of target. For a caption named "_Reffig1", "text" gives REF _Reffig1_t and "label" gives
// REF _Reffig1.
std::optional<std::string> xref_instruction(const WriteState& ws, const model::Run& run) {
  const auto it = ws.xrefs.find(run.xref);
  if (it == ws.xrefs.end()) return std::nullopt;
  const XrefTarget& t = it->second;
  const std::string& show = run.xref_show;
  if (show == "page") return "PAGEREF " + t.name + " \\h";
  if (show == "label") return "REF " + t.name + " \\h";
  if (show == "text") return "REF " + t.name + (t.caption ? "_t" : "") + " \\h";
  // A caption's number has a bookmark name of its own, while a plain paragraph's number is asked
  // for with the \r switch. Either form on the wrong kind of target falls through to no
  // instruction.
  if (show == "number" && t.caption) return "REF " + t.name + "_n \\h";
  if (show == "hnumber" && !t.caption) return "REF " + t.name + " \\r \\h";
  if (show == "position") return "REF " + t.name + " \\p \\h";
  return std::nullopt;
}

// The instruction is escaped here but shown is inserted as it comes, so callers must pass it
// already escaped. Likewise p is finished run-property XML, repeated on all five runs.
std::string run_field(const std::string& p, std::string_view instruction, std::string_view shown) {
  std::string out;
  out += "<w:r>" + p + R"(<w:fldChar w:fldCharType="begin"/></w:r>)";
  out += "<w:r>" + p + R"(<w:instrText xml:space="preserve"> )" + instruction_text(instruction) +
         " </w:instrText></w:r>";
  out += "<w:r>" + p + R"(<w:fldChar w:fldCharType="separate"/></w:r>)";
  out += "<w:r>" + p + R"(<w:t xml:space="preserve">)" + std::string(shown) + "</w:t></w:r>";
  out += "<w:r>" + p + R"(<w:fldChar w:fldCharType="end"/></w:r>)";
  return out;
}

// An unknown field name gives an empty string. The instructions are constants, so they skip the
// field check. Empty text shows "1" as the stored result, whichever field it is.
std::string simple_field(const model::Run& run) {
  static const std::unordered_map<std::string_view, std::string_view> kFields = {
      {"page", "PAGE"},   {"date", "DATE"},     {"pages", "NUMPAGES"},
      {"title", "TITLE"}, {"author", "AUTHOR"}, {"heading", "STYLEREF \"Heading 1\""}};
  const auto it = kFields.find(run.field);
  if (it == kFields.end()) return {};
  return run_field(run_props(run), it->second, xml_escape(run.text.empty() ? "1" : run.text));
}

std::string cite_field(const model::Run& run) {
  // Only a reference manager's instruction is written as a field; anything
  // else is its text.
  std::string out;
  // On refusal the run loses its field wrapping but keeps its text and formatting, so the reader
  // still sees the citation.
  if (!addin_ok(run.cite))
    return "<w:r>" + run_props(run) + R"(<w:t xml:space="preserve">)" + xml_escape(run.text) +
           "</w:t></w:r>";
  out +=
      R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> )" +
      xml_escape(run.cite) + " </w:instrText></w:r>";
  out += R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  out += "<w:r>" + run_props(run) + R"(<w:t xml:space="preserve">)" + xml_escape(run.text) +
         "</w:t></w:r>";
  out += R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  return out;
}

// Writes the field only as far as its separator; the result and the end mark are left to the
// caller. When nothing is returned no field was opened, so no end mark may follow.
std::optional<std::string> open_field_group(const model::Run& run, bool& suppress) {
  std::string instruction;
  if (!recognised(run.fld_code, &instruction)) return std::nullopt;
  std::string begin = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)";
  const std::string form = docx_fields::form_kind(instruction);
  // Cleared after the instruction passes, so a value left from an earlier group cannot hide this
  // one's result. If the check above fails, it is not touched.
  suppress = false;
  if (!form.empty()) {
    // Form data sits inside the begin mark, which is why that element is opened and closed here.
    // Data that cannot be cleaned drops the whole field, not just the form.
    auto data = docx_fields::clean_form(run.fld_form);
    if (!data) return std::nullopt;
    begin = R"(<w:r><w:fldChar w:fldCharType="begin">)" + *data + "</w:fldChar></w:r>";
    // Word draws a check box and a drop-down from their form data and
    // writes no result for them: the text the model shows for one is that
    // data's, and written as a result it would show a second time.
    suppress = form == "check" || form == "drop";
  }
  return begin + R"(<w:r><w:instrText xml:space="preserve"> )" + instruction_text(instruction) +
         R"( </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
}

namespace {

std::string toc_instruction(const model::Block& block, std::uint32_t levels) {
  const std::string range = "\"1-" + std::to_string(levels) + "\"";
  const std::string fallback = "TOC \\o " + range + " \\h \\z \\u";
  const std::string trimmed(orvel_base::trim_white_space(block.toc_instr));
  std::string upper3;
  for (char c : trimmed.substr(0, 3))
    upper3 += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper3 != "TOC") return fallback;
  // A contents instruction that comes back must pass the field check too.
  if (!recognised(trimmed)) return fallback;
  // Read as unsigned so that UTF-8 bytes above 0x7F pass and only real control characters, tabs
  // included, lead to the fallback.
  for (unsigned char c : trimmed)
    if (c < 0x20 || c == 0x7f) return fallback;
  // An instruction that already states the block's depth goes back unchanged, spacing included.
  if (docx_model::toc_levels(trimmed) == block.levels) return trimmed;
  // Rewrites the range after \o and keeps the other switches: TOC \o "1-2" \h with three levels
  // becomes TOC \o "1-3" \h. Without an \o, the switch and its range are added at the end.
  auto words = docx_model::chars::split_white(trimmed);
  std::vector<std::string> out(words.begin(), words.end());
  auto o = std::find(out.begin(), out.end(), "\\o");
  if (o != out.end() && o + 1 != out.end()) {
    *(o + 1) = range;
  } else {
    out.push_back("\\o");
    out.push_back(range);
  }
  std::string joined;
  for (const auto& w : out) joined += (joined.empty() ? "" : " ") + w;
  return joined;
}

}  // namespace

// Writes the contents list in one of two ways: the lines kept from Word if their fingerprint still
// matches the headings, else lines rebuilt from ws.headings. Zero levels means 3, more than 9
// means 9, and a negative width becomes 0.
std::string contents_xml(WriteState& ws, const model::Block& block, std::int64_t text_width) {
  const std::uint32_t levels = block.levels == 0 ? 3 : std::min<std::uint32_t>(block.levels, 9);
  const std::string width = std::to_string(std::max<std::int64_t>(text_width, 0));
  const std::string tabs =
      R"(<w:tabs><w:tab w:val="right" w:leader="dot" w:pos=")" + width + R"("/></w:tabs>)";
  const std::string instruction = toc_instruction(block, levels);
  const std::string instr_runs =
      R"(<w:r><w:instrText xml:space="preserve"> )" + instruction_text(instruction) +
      R"( </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)";
  const std::string end = R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
  std::string out;

  // Lines kept from Word, while they still match the document's headings.
  if (!block.unpopulated && !block.toc_lines.empty() && !block.toc_print.empty() &&
      docx_model::toc_print(ws.headings, block.levels,
                            docx_model::toc_lists_outline_levels(instruction)) == block.toc_print) {
    // Unlike the rebuilt list, this field is not marked dirty, so its kept page numbers stand.
    const std::string begin = R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)" + instr_runs;
    for (std::size_t i = 0; i < block.toc_lines.size(); ++i) {
      const auto& line = block.toc_lines[i];
      const std::uint32_t s = line.level == 0 ? 1 : std::min<std::uint32_t>(line.level, 9);
      std::string pageref;
      const bool has_tab = line.text.find('\t') != std::string::npos;
      // The page number stays a live PAGEREF only if its bookmark is among ws.toc_names; otherwise
      // the same text is written plainly.
      if (has_tab && recognised(line.pageref, &pageref) && pageref.starts_with("PAGEREF ")) {
        auto words = docx_model::chars::split_white(pageref);
        if (words.size() < 2 || !ws.toc_names.contains(std::string(words[1]))) pageref.clear();
      } else {
        pageref.clear();
      }
      std::string runs;
      std::vector<std::string_view> pieces;
      // Splits at tabs and keeps empty pieces: "1\tIntro\t5" gives "1", "Intro" and "5". Without a
      // tab the whole text is one piece.
      for (std::size_t start = 0;;) {
        const std::size_t tab = line.text.find('\t', start);
        pieces.push_back(std::string_view(line.text).substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) runs += "<w:r><w:tab/></w:r>";
        if (k + 1 == pieces.size() && !pageref.empty()) {
          runs +=
              R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> )" +
              xml_escape(pageref) +
              R"( </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t xml:space="preserve">)" +
              xml_escape(pieces[k]) + "</w:t></w:r>" + end;
        } else if (!pieces[k].empty()) {
          runs += R"(<w:r><w:t xml:space="preserve">)" + xml_escape(pieces[k]) + "</w:t></w:r>";
        }
      }
      // A link whose mark is malformed or absent from ws.toc_names is left out, and the runs stand
      // without it.
      if (toc_mark_ok(line.anchor) && ws.toc_names.contains(line.anchor))
        runs = R"(<w:hyperlink w:anchor=")" + line.anchor + R"(" w:history="1">)" + runs +
               "</w:hyperlink>";
      // Two tabs mean number, title and page, so a left stop is needed before the right one: level
      // 2 puts it at 880.
      const std::string line_tabs =
          std::count(line.text.begin(), line.text.end(), '\t') >= 2
              ? R"(<w:tabs><w:tab w:val="left" w:pos=")" + std::to_string(440 * s) +
                    R"("/><w:tab w:val="right" w:leader="dot" w:pos=")" + width + R"("/></w:tabs>)"
              : tabs;
      // Skipped for the first line, where the break paragraph would land ahead of the field's
      // begin mark.
      if (i > 0 && line.break_before) out += R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)";
      const bool last = i + 1 == block.toc_lines.size();
      out += R"(<w:p><w:pPr><w:pStyle w:val="TOC)" + std::to_string(s) + R"("/>)" + line_tabs +
             "</w:pPr>" + (i == 0 ? begin : "") + runs + (last && !block.toc_break_end ? end : "") +
             "</w:p>";
    }
    // The end mark follows the break, which keeps the page break inside the field.
    if (block.toc_break_end)
      out += R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p><w:p>)" + end + "</w:p>";
    return out;
  }

  // The dirty mark asks Word to refresh the field, since the rebuilt lines carry no page numbers.
  const std::string begin =
      R"(<w:r><w:fldChar w:fldCharType="begin" w:dirty="true"/></w:r>)" + instr_runs;
  std::vector<const model::ListedHeading*> lines;
  if (!block.unpopulated)
    for (const auto& h : ws.headings)
      if (h.level <= levels) lines.push_back(&h);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::uint32_t s = std::clamp<std::uint32_t>(lines[i]->level, 1, 9);
    out += R"(<w:p><w:pPr><w:pStyle w:val="TOC)" + std::to_string(s) + R"("/>)" + tabs +
           "</w:pPr>" + (i == 0 ? begin : "") + R"(<w:r><w:t xml:space="preserve">)" +
           xml_escape(lines[i]->text) + "</w:t></w:r>" + (i + 1 == lines.size() ? end : "") +
           "</w:p>";
  }
  // With no line to carry them, the begin and end marks still need a paragraph. The block's own
  // placeholder serves only for an unpopulated list, up to 300 bytes and without control
  // characters.
  if (lines.empty()) {
    std::string placeholder =
        "Right-click and choose Update Field to populate the table of contents.";
    const std::string_view own = orvel_base::trim_white_space(block.toc_placeholder);
    if (block.unpopulated && !own.empty() && own.size() <= 300 &&
        std::none_of(own.begin(), own.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
      placeholder = std::string(own);
    out += R"(<w:p><w:pPr><w:pStyle w:val="TOC1"/>)" + tabs + "</w:pPr>" + begin +
           R"(<w:r><w:t xml:space="preserve">)" + xml_escape(placeholder) + "</w:t></w:r>" + end +
           "</w:p>";
  }
  return out;
}

}  // namespace orvel_docx::docx_export
