// Run content of the body: text, tabs, symbols, breaks and note references
// become model runs of the paragraph being read; hyperlinks, tracked
// changes, comment ranges and bookmarks mark the runs made while they are
// open.
#include <algorithm>
#include <string>

#include "docx_common/attributes.h"
#include "docx_common/marks.h"
#include "docx_fields/contents.h"
#include "docx_fields/xrefs.h"
#include "docx_import/stages.h"
#include "docx_symbols/symbols.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

// Column breaks remembered for sidebars; only the first inside each section
// is ever looked at.
inline constexpr std::size_t kMostColumnBreaks = 100000;

// True while the paragraph being read stands in the body itself, not in a table or a text box.
// Bookmark starts and ends both ask this, because their positions count the text of that
// paragraph's own runs.
bool body_paragraph_context(const ImportPass& pass) {
  return pass.in_paragraph && !pass.table && pass.text_boxes.empty();
}

// Counts the bytes of the runs' text, the unit bookmark positions are kept in: runs "ab" and "c"
// give 3. A break or note run pushed without text adds nothing, and a character of several bytes
// counts as several.
std::size_t text_length(const std::vector<docx_model::Run>& runs) {
  std::size_t n = 0;
  for (const auto& r : runs) n += r.text.size();
  return n;
}

// Moves the note out of the lookup and into the pass's list, so notes end up in the order of their
// first reference. Kind "foot" and id "2" give the note id "wfoot2". A reference with no id or no
// matching note leaves no run.
void note_reference(ImportPass& pass, const Event& e, const std::string& kind) {
  if (!pass.in_run) return;
  const auto id = attr(e, "w:id");
  if (!id) return;
  auto found = pass.notes_by_key.find({kind, *id});
  if (found == pass.notes_by_key.end()) return;
  docx_model::Note note = std::move(found->second);
  // The entry has just been moved from, so it must go: a second reference to the same id then
  // finds nothing instead of an emptied note.
  pass.notes_by_key.erase(found);
  note.id = "w" + kind + *id;
  docx_model::Run run;
  // The id is copied to the run here because the note itself is moved away on the next line.
  run.note_id = note.id;
  pass.notes.push_back(std::move(note));
  push_plain(pass, std::move(run));
}

// Opens a change that push_text_run copies onto each run until on_run_end closes it. The details
// are recorded once per id; a later element with the same id adds no second entry.
void tracked_change(ImportPass& pass, const Event& e, bool deletion) {
  if (e.kind != Kind::start) return;
  const std::string id = "wt" + attr(e, "w:id").value_or("");
  if (pass.change_ids.insert(id).second) {
    docx_model::Change change;
    change.id = id;
    change.kind = deletion ? "del" : "ins";
    change.author = attr(e, "w:author").value_or("");
    change.at = attr(e, "w:date").value_or("");
    pass.changes.push_back(std::move(change));
  }
  // Set outside the test above, so an element that repeats a known id still marks its runs.
  pass.change = id;
  pass.in_deletion = deletion;
}

void line_break(ImportPass& pass, const Event& e) {
  const std::string type = attr(e, "w:type").value_or("");
  const bool cell_or_box = pass.table || !pass.text_boxes.empty();
  // A page break in a table cell or text box fails this test and the column test, and ends up as a
  // plain line break below.
  if (type == "page" && !cell_or_box) {
    if (pass.in_paragraph) {
      pass.para.para.runs.push_back(page_mark());
    } else {
      // The gathering list has to reach the body first, or the page break would land ahead of
      // items that were read before it.
      flush_pending_list(pass);
      docx_model::Block block;
      block.kind = "pagebreak";
      pass.body.push_back(std::move(block));
    }
    return;
  }
  if (type == "column") {
    if (cell_or_box) return;
    // The next body block's index: the paragraph's text so far and a list
    // still gathering each make one more block first.
    std::size_t at = pass.body.size();
    // With 4 blocks in the body, text already in the paragraph and a list still gathering, the
    // break is noted at 4 + 1 + 1 = 6.
    if (pass.in_paragraph && runs_have_text(pass.para.para.runs)) ++at;
    if (pass.pending_list) ++at;
    if (pass.column_breaks.size() < kMostColumnBreaks) pass.column_breaks.push_back(at);
    if (pass.in_paragraph) pass.para.has_drawing = true;
    return;
  }
  if (!pass.in_paragraph) return;
  docx_model::Run run;
  run.br = true;
  pass.para.para.runs.push_back(std::move(run));
}

// Gives a comment that has marked no run yet to the nearest earlier run of the paragraph with
// visible text. If push_text_run already used the id for a range, nothing is added; if all runs
// are blank, the id stays unused.
void comment_reference(ImportPass& pass, const std::string& id) {
  if (pass.used_comments.count(id)) return;
  auto& runs = current_runs(pass);
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (blank(it->text)) continue;
    it->comments.push_back(id);
    pass.used_comments.insert(id);
    return;
  }
}

// Accepts "_Toc" followed by ASCII letters, digits or underscores, at most 40 bytes in all:
// "_Toc12345" passes, "_Toc 1" does not.
bool toc_anchor_name(std::string_view name) {
  if (!name.starts_with("_Toc") || name.size() < 4 || name.size() > 40) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::vector<docx_model::Run>& current_runs(ImportPass& pass) { return pass.para.para.runs; }

// Remembers the result for one style, so runs in a row with the same style skip the lookups. The
// reference points into the pass and its content changes at the next call with another style id.
const ImportPass::StyleMemo& style_memo(ImportPass& pass, const std::string& style_id) {
  ImportPass::StyleMemo& memo = pass.style_memo;
  // The flag is tested too, because an empty style id would otherwise match a memo that was never
  // filled.
  if (memo.set && memo.style_id == style_id) return memo;
  memo.set = true;
  memo.style_id = style_id;
  memo.editor = pass.styles.ours(style_id).value_or(map_style(style_id));
  std::optional<std::string_view> dominant;
  if (auto found = pass.dominant_styles.find(memo.editor); found != pass.dominant_styles.end())
    dominant = found->second;
  memo.context = run_context(pass.styles, style_id, dominant);
  return memo;
}

void push_plain(ImportPass& pass, docx_model::Run run) {
  current_runs(pass).push_back(std::move(run));
}

void push_text_run(ImportPass& pass, std::string text) {
  const ImportPass::StyleMemo& memo = style_memo(pass, pass.para.style_id);
  docx_model::Run run =
      run_in(pass.styles, memo.context, pass.run, pass.link.has_value(), pass.body_look);
  // Once the text is turned into ordinary characters, the symbol font must be dropped, or those
  // characters would be drawn with its glyphs.
  if (docx_symbols::is_symbol_font(run.font)) {
    text = docx_symbols::symbol_text(text, run.font);
    run.font.clear();
  }
  run.text = std::move(text);
  if (pass.change) run.change = *pass.change;
  run.comments = pass.open_comments;
  // Marking the ids as used here is what makes a later comment_reference for the same range do
  // nothing.
  for (const auto& id : pass.open_comments) pass.used_comments.insert(id);
  if (pass.link) run.link = *pass.link;
  mark_field_run(pass, run);
  mark_control_run(pass, run);
  push_run(current_runs(pass), std::move(run));
}

void route_content(ImportPass& pass, std::string text) {
  // The innermost field in its result that decides: a caption number
  // swallows the content (the editor draws the number), a cross-reference
  // or a citation collects it as the text it showed.
  for (auto it = pass.fields.rbegin(); it != pass.fields.rend(); ++it) {
    // A field not yet in its result is passed over, so an outer field can still decide. Fields of
    // other kinds are passed over too, and with none deciding the text becomes a run.
    if (!it->in_result) continue;
    if (it->caption) return;
    if (it->kind.type == FieldKind::Type::ref || it->kind.type == FieldKind::Type::citation) {
      // Deleted text inside such a field is dropped: it joins neither the result nor the
      // paragraph's runs.
      if (!pass.in_deletion) it->result_text += text;
      return;
    }
  }
  push_text_run(pass, std::move(text));
}

std::string link_address(std::string target, std::string_view anchor) {
  if (!anchor.empty()) target += "#" + std::string(anchor);
  return target;
}

void on_run_element(ImportPass& pass, const Event& e) {
  const std::string_view name = e.name;
  const bool start = e.kind == Kind::start;
  if (name == "w:t" || name == "w:delText") {
    pass.in_t = start;
  } else if (name == "w:tab") {
    if (pass.in_run) route_content(pass, "\t");
  } else if (name == "w:noBreakHyphen") {
    if (pass.in_run) route_content(pass, "\u2011");
  } else if (name == "w:softHyphen") {
    if (pass.in_run) route_content(pass, "\u00AD");
  } else if (name == "w:sym") {
    if (!pass.in_run) return;
    const auto code = attr(e, "w:char");
    if (!code) return;
    const std::string font = attr(e, "w:font").value_or("");
    // A symbol whose code names no character here is kept as its font's
    // own code, in its font, which Word draws as it drew the symbol.
    if (auto kept = docx_symbols::kept_symbol(font, *code); kept && font.size() <= 100) {
      // The run is built from the pass's current properties, so the symbol's font is lent to them
      // for this one call and then put back; otherwise the rest of the run would take it.
      const auto was = pass.run.props.font;
      pass.run.props.font = font;
      route_content(pass, std::move(*kept));
      pass.run.props.font = was;
      return;
    }
    if (auto text = docx_symbols::symbol(font, *code)) route_content(pass, std::move(*text));
  } else if (name == "w:br" || name == "w:cr") {
    if (name == "w:cr" || pass.in_run) line_break(pass, e);
  } else if (name == "w:footnoteReference") {
    note_reference(pass, e, "foot");
  } else if (name == "w:endnoteReference") {
    note_reference(pass, e, "end");
  } else if (name == "w:ruby") {
    ++pass.counters.ruby_count;
  } else if (name == "w:hyperlink") {
    if (!start) return;
    // Cleared first, so a link whose relationship is not found does not inherit the address of an
    // earlier one.
    pass.link.reset();
    const std::string anchor = attr(e, "w:anchor").value_or("");
    if (auto id = attr(e, "r:id")) {
      if (auto found = pass.document_rels.find(*id); found != pass.document_rels.end())
        pass.link = link_address(found->second, anchor);
    }
    if (pass.in_paragraph && pass.para.toc_anchor.empty() && toc_anchor_name(anchor))
      pass.para.toc_anchor = anchor;
    // A link to a bookmark of the document (not a contents list's entry):
    // "#" and the bookmark's name, which the body's end turns into its
    // paragraph's.
    if (!pass.link && !anchor.empty() && !anchor.starts_with("_Toc") && anchor.size() <= 255)
      pass.link = "#" + anchor;
  } else if (name == "w:bookmarkStart") {
    const std::string mark = attr(e, "w:name").value_or("");
    // Word writes "_GoBack" by itself to remember the last place edited, so it is no bookmark of
    // the text.
    if (mark.empty() || mark == "_GoBack") return;
    if (body_paragraph_context(pass)) {
      ParaState& para = pass.para;
      para.names.push_back(mark);
      // A range is opened just for names that something refers to, and outside fields, whose text
      // may never reach the runs. The limit counts open and finished ranges of the paragraph
      // together.
      if (pass.fields.empty() && para.open_marks.size() + para.para.bookmarks.size() < kMostOpen &&
          pass.ref_targets.count(mark) && docx_export::mark_name_ok(mark))
        para.open_marks.push_back(
            {attr(e, "w:id").value_or(""), mark, text_length(para.para.runs)});
    } else if (!pass.table) {
      pass.pending_bookmarks.push_back(mark);
    }
  } else if (name == "w:bookmarkEnd") {
    if (!body_paragraph_context(pass) || !pass.fields.empty()) return;
    ParaState& para = pass.para;
    const std::string id = attr(e, "w:id").value_or("");
    for (auto it = para.open_marks.begin(); it != para.open_marks.end(); ++it) {
      if (it->id != id) continue;
      const std::size_t end = text_length(para.para.runs);
      // A bookmark around no text gets no range; its name is still in the paragraph's names.
      if (it->start < end) para.para.bookmarks.push_back(Bookmark{it->name, it->start, end});
      para.open_marks.erase(it);
      break;
    }
  } else if (name == "w:commentRangeStart") {
    if (auto id = attr(e, "w:id"); id && pass.open_comments.size() < kMostOpen)
      pass.open_comments.push_back("wc" + *id);
  } else if (name == "w:commentRangeEnd") {
    if (auto id = attr(e, "w:id")) std::erase(pass.open_comments, "wc" + *id);
  } else if (name == "w:commentReference") {
    if (auto id = attr(e, "w:id")) comment_reference(pass, "wc" + *id);
  } else if (name == "w:ins" || name == "w:moveTo") {
    tracked_change(pass, e, false);
  } else if (name == "w:del" || name == "w:moveFrom") {
    tracked_change(pass, e, true);
  }
}

void on_run_end(ImportPass& pass, std::string_view name) {
  if (name == "w:t" || name == "w:delText") {
    pass.in_t = false;
  } else if (name == "w:hyperlink") {
    pass.link.reset();
  } else if (name == "w:ins" || name == "w:moveTo" || name == "w:del" || name == "w:moveFrom") {
    // An end tag inside run or paragraph properties belongs to those properties and must not close
    // the change around the text.
    if (pass.in_rpr || pass.in_ppr) return;
    pass.change.reset();
    pass.in_deletion = false;
  }
}

}  // namespace orvel_docx::docx_import
