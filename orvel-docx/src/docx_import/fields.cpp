// Fields and content controls of the body. A field's instruction is read
// between its begin and separator characters; its result comes in as the
// text Word showed, a HYPERLINK field's result as a link to its target.
// Fields that would run a program or fetch another file stay as their text
// and are counted. Content controls are read through as their content.
//
// Fields the editor keeps live of its own: a caption number (SEQ) becomes its
// paragraph's caption, a cross-reference (REF, PAGEREF) one run pointing at
// its bookmark, a reference manager's citation one run naming the works it
// cites, and its bibliography the editor's reference list. Citations and
// bibliographies keep Word's field when it can be written back unchanged.
#include "docx_fields/fields.h"

#include <algorithm>
#include <map>
#include <string>

#include "docx_cite/csl.h"
#include "docx_cite/data.h"
#include "docx_cite/fields.h"
#include "docx_common/attributes.h"
#include "docx_fields/contents.h"
#include "docx_fields/xrefs.h"
#include "docx_import/stages.h"
#include "docx_model/chars.h"
#include "docx_sdt/sdt.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;
using Type = FieldKind::Type;

inline constexpr std::size_t kMostCode = 65536;
// What a citation or a bibliography may keep of Word's field.
inline constexpr std::size_t kMostCitationCode = 65536;
inline constexpr std::uint64_t kMostCitationData = 8000000;
inline constexpr std::size_t kMostBibliographyCode = 4096;
inline constexpr std::size_t kMostBibliographyItems = 2000;

// A code point below U+0020 (other than a tab when `tab_ok`) or from U+007F
// to U+009F, in UTF-8.
bool has_control(std::string_view s, bool tab_ok) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 && !(tab_ok && c == '\t')) return true;
    if (c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      const auto next = static_cast<unsigned char>(s[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Whether a SEQ instruction restarts its count at each heading of a level
// (the \s switch, as Word writes it for captions numbered by chapter, such
// as "Figure 1-1"). The editor counts captions through the whole document,
// so such a number stays Word's field.
bool restarts_by_heading(std::string_view code) {
  for (const auto word : docx_model::chars::split_white(code))
    if (word == "\\s" || word == "\\S") return true;
  return false;
}

// A SEQ field may number its paragraph's caption: a body paragraph whose
// text so far is a caption label, or blank in the Caption style, and which
// holds no equation, note reference, cross-reference, kept field (such as
// the STYLEREF giving a chapter number) or earlier caption.
bool caption_allowed(const ImportPass& pass, std::string_view code) {
  if (!pass.in_paragraph || pass.table || !pass.text_boxes.empty()) return false;
  if (restarts_by_heading(code)) return false;
  const ParaState& para = pass.para;
  if (para.para.caption) return false;
  const auto& runs = para.para.runs;
  if (std::any_of(runs.begin(), runs.end(), [](const docx_model::Run& r) {
        return !r.math.empty() || !r.note_id.empty() || !r.xref.empty() || !r.fld.empty();
      }))
    return false;
  const std::string text = runs_text(runs);
  if (is_label(text)) return true;
  return pass.styles.ours(para.style_id).value_or("") == "Caption" && blank(text);
}

// A field of no special kind: refused ones stay as their text and are
// counted; fields the writer can carry are kept on their result's runs,
// where nothing in the way (a text box, a nested table, another kept field)
// stops it; the rest stay as their text.
void keep_field(ImportPass& pass, OpenField& field) {
  field.counted = true;
  const auto check = docx_fields::check(field.code);
  using Outcome = docx_fields::FieldCheck::Outcome;
  if (check.outcome == Outcome::refused) {
    ++pass.counters.fields_left_as_text;
    return;
  }
  if (check.outcome == Outcome::unknown) {
    if (!orvel_base::trim_white_space(field.code).empty()) ++pass.counters.fields_unknown;
    return;
  }
  const bool allowed =
      pass.in_paragraph && pass.text_boxes.empty() && (!pass.table || pass.table_depth < 2) &&
      std::none_of(pass.fields.begin(), pass.fields.end(),
                   [&](const OpenField& f) { return &f != &field && f.marks_runs; });
  if (!allowed) return;
  if (!docx_fields::form_kind(check.instruction).empty() && field.form_xml.empty()) return;
  ++pass.field_ids;
  field.marks_runs = true;
  field.clean_code = check.instruction;
  field.id = "fld" + std::to_string(pass.field_ids);
}

// The instruction is complete: what the field's result becomes.
void enter_result(ImportPass& pass, OpenField& field) {
  if (field.in_result) return;
  field.in_result = true;
  field.in_code = false;
  FieldKind kind = FieldKind::of(field.code);
  if (kind.type == Type::seq && !caption_allowed(pass, field.code)) kind.type = Type::other;
  field.kind = kind;
  if (kind.type == Type::toc && !pass.table && pass.text_boxes.empty()) {
    flush_pending_list(pass);
    field.contents = true;
    field.body_start = pass.body.size();
  } else if (kind.type == Type::bibliography) {
    if (!pass.table && pass.text_boxes.empty()) flush_pending_list(pass);
    field.body_start = pass.body.size();
  } else if (kind.type == Type::seq) {
    field.caption = true;
  } else if (kind.type == Type::hyperlink && !kind.target.empty()) {
    field.link_before = pass.link.value_or("");
    field.link = kind.target;
    pass.link = kind.target;
  } else if (kind.type == Type::other && !field.has_inner && !field.counted) {
    keep_field(pass, field);
  }
}

// A contents list ends: the paragraphs of its result become one contents
// block; anything else that stood inside it (a table, a picture, a body
// paragraph) stays, after that block.
void contents_end(ImportPass& pass, const OpenField& field) {
  flush_pending_list(pass);
  ContentsField contents;
  contents.instruction = field.code;
  std::vector<docx_model::Block> rest;
  const std::size_t start = std::min(field.body_start, pass.body.size());
  for (std::size_t i = start; i < pass.body.size(); ++i) {
    docx_model::Block& b = pass.body[i];
    const bool own =
        b.kind == "pagebreak" || (b.kind == "p" && contents_level(pass.styles, b.work.style_id));
    (own ? contents.taken : rest).push_back(std::move(b));
  }
  pass.body.resize(start);
  if (pass.in_paragraph) {
    contents.open_runs = std::move(pass.para.para.runs);
    pass.para.para.runs.clear();
    contents.open_style_id = pass.para.style_id;
    contents.open_anchor = pass.para.toc_anchor;
  }
  ContentsBlock made = contents_block(pass.styles, contents);
  if (made.counted) {
    ++pass.counters.contents_lists;
    pass.counters.contents_lines += made.lines;
  }
  pass.body.push_back(std::move(made.block));
  for (auto& b : rest) pass.body.push_back(std::move(b));
}

// A cross-reference ends: one run of its own showing the text Word showed,
// pointing at the bookmark (resolved to a block after the body).
void reference_end(ImportPass& pass, const OpenField& field) {
  if (!pass.in_paragraph) return;
  docx_model::Run run;
  run.text = field.result_text;
  run.xref = field.kind.target;
  run.xref_show = field.kind.show.empty()
                      ? ref_show(orvel_base::trim_white_space(field.result_text))
                      : field.kind.show;
  run.fld_code = std::string(orvel_base::trim_white_space(field.code));
  current_runs(pass).push_back(std::move(run));
}

// A caption number ends: the paragraph's caption is the label before it;
// the number Word showed was swallowed.
void caption_end(ImportPass& pass, const OpenField& field) {
  if (!pass.in_paragraph || pass.para.para.caption) return;
  const auto& runs = pass.para.para.runs;
  pass.para.para.caption =
      PendingCaption{field.kind.caption, runs.size(), runs.empty() ? 0 : runs.back().text.size()};
}

// A citation ends: its works are registered, and it becomes one citation
// run, keeping Word's field when it can be written back as it was. A
// citation inside another's result hands its text and items to that one.
void citation_end(ImportPass& pass, OpenField& field) {
  std::vector<docx_cite::Item> items =
      docx_cite::items(field.code, field.data).value_or(std::vector<docx_cite::Item>{});
  for (auto& item : field.cite_items) items.push_back(std::move(item));
  for (auto it = pass.fields.rbegin(); it != pass.fields.rend(); ++it) {
    if (it->kind.type != Type::citation || !it->in_result) continue;
    it->result_text += field.result_text;
    for (auto& item : items) it->cite_items.push_back(std::move(item));
    return;
  }
  std::map<std::string, docx_model::Locator> locators;
  std::vector<std::pair<std::string, docx_cite::Locator>> located;
  for (const auto& item : items)
    if (item.locator) located.emplace_back(item.work_key, *item.locator);
  const std::vector<std::string> ids = pass.works.cite(std::move(items), pass.clock_ms);
  for (const auto& [key, locator] : located) {
    const auto id = pass.works.ids().find(key);
    if (id == pass.works.ids().end()) continue;
    locators.try_emplace(id->second, docx_model::Locator{locator.locator, locator.label});
  }
  if (ids.empty()) ++pass.counters.citations_unreadable;

  const std::string code(orvel_base::trim_white_space(field.code));
  bool keep = !ids.empty() && code.size() <= kMostCitationCode && !has_control(code, true);
  std::string data;
  if (keep && docx_cite::is_endnote_citation(code)) {
    if (!blank(field.data)) {
      auto clean = docx_cite::clean_data(field.data);
      keep = clean && pass.citation_data_total + clean->size() <= kMostCitationData;
      if (keep) data = std::move(*clean);
    }
  } else if (keep) {
    keep = upper_ascii(code).find("EN.CITE") == std::string::npos;
  }
  if (!keep && !ids.empty()) ++pass.counters.citations_redrawn;
  if (keep) pass.citation_data_total += data.size();

  if (!pass.in_paragraph) return;
  docx_model::Run run;
  run.text = field.result_text;
  for (const auto& id : ids) {
    if (!run.cite.empty()) run.cite += ' ';
    run.cite += id;
  }
  run.cite_locators = std::move(locators);
  if (keep) {
    run.cite_original = code;
    run.cite_shown = field.result_text;
    run.cite_data = std::move(data);
  }
  current_runs(pass).push_back(std::move(run));
}

// A bibliography ends: its paragraphs become the editor's reference list,
// keeping Word's entries when they are plain paragraphs. Anything else that
// stood inside it (a table, a picture) stays, after the list.
void bibliography_end(ImportPass& pass, const OpenField& field) {
  flush_pending_list(pass);
  std::vector<std::string> deleted;
  for (const auto& change : pass.changes)
    if (change.kind == "del") deleted.push_back(change.id);
  std::vector<docx_model::Block> taken, rest;
  const std::size_t start = std::min(field.body_start, pass.body.size());
  for (std::size_t i = start; i < pass.body.size(); ++i) {
    docx_model::Block& b = pass.body[i];
    (b.kind == "p" ? taken : rest).push_back(std::move(b));
  }
  pass.body.resize(start);

  std::vector<docx_model::Item> items;
  std::uint64_t entries = 0;
  for (const auto& b : taken) {
    if (blank(block_text_shown(b, deleted))) continue;
    ++entries;
    docx_model::Item item;
    item.runs = b.runs;
    items.push_back(std::move(item));
  }
  for (const auto& b : rest)
    if (!blank(block_text_shown(b, deleted))) ++entries;
  std::vector<docx_model::Run>& open = pass.para.para.runs;
  if (pass.in_paragraph && !blank(runs_text_shown(open, deleted))) {
    ++entries;
    docx_model::Item item;
    item.runs = open;
    items.push_back(std::move(item));
  }
  const std::string code(orvel_base::trim_white_space(field.code));
  const bool keep = rest.empty() && !items.empty() && items.size() <= kMostBibliographyItems &&
                    code.size() <= kMostBibliographyCode && !has_control(code, false);
  if (!keep) pass.counters.reference_list_entries += entries;
  if (pass.in_paragraph) {
    open.clear();
    pass.paragraph_blocks.clear();
    pass.inline_slots.clear();
  }
  docx_model::Block block;
  block.kind = "bibliography";
  if (keep) {
    block.bib_original = code;
    block.bib_items = std::move(items);
  }
  pass.body.push_back(std::move(block));
  for (auto& b : rest) pass.body.push_back(std::move(b));
}

// The field has been taken off the stack: what it leaves behind.
void leave(ImportPass& pass, OpenField& field) {
  switch (field.kind.type) {
    case Type::toc:
      if (field.contents) contents_end(pass, field);
      break;
    case Type::seq:
      if (field.caption) caption_end(pass, field);
      break;
    case Type::ref:
      reference_end(pass, field);
      break;
    case Type::citation:
      citation_end(pass, field);
      break;
    case Type::bibliography:
      if (!pass.table && pass.text_boxes.empty()) bibliography_end(pass, field);
      break;
    case Type::hyperlink:
      break;
    case Type::other:
      // A kept form field whose result gave no run (a check box) shows
      // what its form data says.
      if (field.marks_runs && !field.gave_code && !field.form_xml.empty() && pass.in_paragraph) {
        const std::string form = docx_fields::form_kind(field.clean_code);
        if (!form.empty()) {
          docx_model::Run run;
          run.text = docx_fields::form_shown(form, field.form_xml);
          run.fld = field.id;
          run.fld_code = field.clean_code;
          run.fld_form = field.form_xml;
          push_run(current_runs(pass), std::move(run));
        }
      }
      // EndNote's data field hands its records to the citation around it.
      if (!pass.fields.empty() &&
          docx_cite::is_endnote_data(orvel_base::trim_white_space(field.code)) &&
          pass.fields.back().data.size() + field.data.size() <= 2 * docx_cite::kMaxFieldData)
        pass.fields.back().data += field.data;
      break;
  }
  if (!field.link) return;
  if (field.link_before.empty())
    pass.link.reset();
  else
    pass.link = field.link_before;
}

// ---- content controls

using Place = OpenSdt::Place;

void less_content(ImportPass& pass) {
  if (pass.counters.content_controls_as_content > 0) --pass.counters.content_controls_as_content;
}

std::size_t finished_rows(const Table& table) { return table.head.size() + table.body.size(); }

void control_start(ImportPass& pass) {
  ++pass.counters.content_controls_as_content;
  if (pass.controls.size() >= kMostOpen) {
    ++pass.controls_too_deep;
    return;
  }
  OpenSdt c;
  if (pass.in_paragraph) {
    c.place = Place::body;
    c.inline_ = true;
  } else if (!pass.table) {
    c.place = Place::body;
  } else if (pass.table_depth == 1 && pass.text_boxes.empty()) {
    c.place = pass.cell_open  ? Place::in_cell
              : pass.row_open ? Place::around_cells
                              : Place::around_rows;
  }
  const auto kept_at = [&](auto test) {
    return std::any_of(pass.controls.begin(), pass.controls.end(),
                       [&](const OpenSdt& o) { return o.kept && test(o); });
  };
  const bool blocked = c.place == Place::around_rows
                           ? kept_at([](const OpenSdt& o) { return o.place != Place::around_rows; })
                           : kept_at([](const OpenSdt& o) {
                               return o.place == Place::body || o.place == Place::in_cell;
                             });
  if (!blocked) {
    if (c.inline_) {
      c.kept = true;
    } else if (c.place == Place::body) {
      c.kept = pass.text_boxes.empty();
      if (c.kept) flush_pending_list(pass);
    } else if (c.place != Place::elsewhere) {
      const auto same =
          std::count_if(pass.controls.begin(), pass.controls.end(),
                        [&](const OpenSdt& o) { return o.kept && o.place == c.place; });
      c.kept = same < 4;
    }
  }
  ++pass.control_ids;
  c.id = "sdt" + std::to_string(pass.control_ids);
  if (c.inline_) {
    c.start = pass.para.para.runs.size();
  } else if (c.place == Place::body) {
    c.start = pass.body.size();
  } else if (c.place == Place::in_cell) {
    c.start = pass.table->cell.items.size();
  } else if (c.place == Place::around_rows) {
    c.start = finished_rows(*pass.table);
  } else if (c.place == Place::around_cells) {
    c.start = pass.table->row.size();
  }
  pass.controls.push_back(std::move(c));
}

// The properties of a kept control are read whole and cleaned; a gallery
// of document parts (a cover page, a contents block) is not counted.
bool control_properties(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  if (pass.controls_too_deep > 0 || pass.controls.empty()) return false;
  OpenSdt& c = pass.controls.back();
  if (!c.kept || !c.pr.empty()) return false;
  const std::size_t inner_begin = e.range.end;
  const auto whole = reader.skip();
  if (!whole) return true;
  const std::size_t close = e.name.size() + 3;
  if (whole->end < inner_begin + close) return true;
  const std::string_view inner =
      reader.input().substr(inner_begin, whole->end - close - inner_begin);
  if (inner.find("<w:docPartObj") != std::string_view::npos) less_content(pass);
  if (auto clean = docx_sdt::clean("<w:sdtPr>" + std::string(inner) + "</w:sdtPr>"))
    c.pr = std::move(*clean);
  return true;
}

void control_end(ImportPass& pass) {
  if (pass.controls_too_deep > 0) {
    --pass.controls_too_deep;
    return;
  }
  if (pass.controls.empty()) return;
  OpenSdt c = std::move(pass.controls.back());
  pass.controls.pop_back();
  if (!c.kept || c.pr.empty()) return;
  switch (c.place) {
    case Place::body: {
      if (c.inline_) {
        if (c.gave_pr) less_content(pass);
        return;
      }
      flush_pending_list(pass);
      auto& body = pass.body;
      if (c.start >= body.size()) return;
      if (std::any_of(body.begin() + static_cast<std::ptrdiff_t>(c.start), body.end(),
                      [](const docx_model::Block& b) { return !b.sdt.empty(); }))
        return;
      body[c.start].sdt_pr = c.pr;
      for (std::size_t i = c.start; i < body.size(); ++i) body[i].sdt = c.id;
      less_content(pass);
      return;
    }
    case Place::in_cell: {
      if (!pass.table) return;
      auto& items = pass.table->cell.items;
      if (c.start >= items.size()) return;
      for (std::size_t i = c.start; i < items.size(); ++i) {
        const auto* p = std::get_if<CellParagraph>(&items[i]);
        if (!p || p->num_id || !p->sdt.empty()) return;
      }
      std::get<CellParagraph>(items[c.start]).sdt_pr = c.pr;
      for (std::size_t i = c.start; i < items.size(); ++i)
        std::get<CellParagraph>(items[i]).sdt = c.id;
      less_content(pass);
      return;
    }
    case Place::around_rows: {
      if (!pass.table) return;
      const std::size_t n = finished_rows(*pass.table);
      if (c.start >= n) return;
      auto& layers = pass.table->level.row_sdt;
      if (layers.size() < n) layers.resize(n);
      for (std::size_t i = c.start; i < n; ++i)
        layers[i].insert(layers[i].begin(), docx_model::SdtLayer{c.id, c.pr});
      less_content(pass);
      return;
    }
    case Place::around_cells: {
      if (!pass.table) return;
      auto& row = pass.table->row;
      if (c.start >= row.size()) return;
      for (std::size_t i = c.start; i < row.size(); ++i)
        row[i].sdt_wrap.insert(row[i].sdt_wrap.begin(), docx_model::SdtLayer{c.id, c.pr});
      less_content(pass);
      return;
    }
    case Place::elsewhere:
      return;
  }
}

// Ends the innermost open field.
void end_field(ImportPass& pass) {
  // A field without a separator has no result to keep or to count.
  if (!pass.fields.back().in_result) {
    pass.fields.back().counted = true;
    enter_result(pass, pass.fields.back());
  }
  OpenField field = std::move(pass.fields.back());
  pass.fields.pop_back();
  leave(pass, field);
}

}  // namespace

bool field_takes_text(ImportPass& pass, std::string_view text) {
  if (pass.fields.empty() || pass.fields.back().in_result) return false;
  std::string& code = pass.fields.back().code;
  if (code.size() + text.size() <= kMostCode) code.append(text);
  return true;
}

bool field_takes_data(ImportPass& pass, std::string_view text) {
  if (pass.fields.empty()) return false;
  std::string& data = pass.fields.back().data;
  if (data.size() + text.size() <= 2 * docx_cite::kMaxFieldData) data.append(text);
  return true;
}

bool on_field_element(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  const std::string_view n = e.name;
  const bool start = e.kind == Kind::start;
  if (n == "w:fldChar") {
    if (pass.in_paragraph) pass.para.has_drawing = true;
    const std::string type = attr(e, "w:fldCharType").value_or("");
    if (type == "begin") {
      if (pass.fields.size() >= kMostOpen) {
        ++pass.fields_too_deep;
      } else {
        if (!pass.fields.empty() && !pass.fields.back().in_result)
          pass.fields.back().has_inner = true;
        pass.fields.emplace_back();
        pass.fields.back().field_start = pass.body.size();
      }
    } else if (type == "separate") {
      if (pass.fields_too_deep == 0 && !pass.fields.empty()) enter_result(pass, pass.fields.back());
    } else if (type == "end") {
      if (pass.fields_too_deep > 0) {
        --pass.fields_too_deep;
      } else if (!pass.fields.empty()) {
        end_field(pass);
      }
    }
    return true;
  }
  if (n == "w:instrText" || n == "w:delInstrText") {
    pass.in_instr = start && !pass.fields.empty() && !pass.fields.back().in_result;
    return true;
  }
  if (n == "w:fldSimple") {
    if (pass.in_paragraph && start) pass.para.has_drawing = true;
    if (pass.fields.size() >= kMostOpen) {
      if (start) ++pass.fields_too_deep;
      return true;
    }
    OpenField field;
    field.code = attr(e, "w:instr").value_or("");
    if (field.code.size() > kMostCode) field.code.resize(kMostCode);
    field.field_start = pass.body.size();
    // An empty one ends at once with an empty result, neither kept nor
    // counted as refused.
    field.counted = !start || !docx_fields::form_kind(field.code).empty();
    pass.fields.push_back(std::move(field));
    enter_result(pass, pass.fields.back());
    if (!start) end_field(pass);
    return true;
  }
  if (n == "w:sdt") {
    if (start) {
      control_start(pass);
    } else {
      // An empty control is counted and numbered, and opens nothing.
      ++pass.counters.content_controls_as_content;
      ++pass.control_ids;
    }
    return true;
  }
  if (n == "w:sdtPr" && start) return control_properties(pass, reader, e);
  if (n == "w:docPartObj") {
    less_content(pass);
    return true;
  }
  if (n == "w:fldData") {
    pass.in_fld_data = start && !pass.fields.empty();
    return true;
  }
  if (n == "w:ffData") {
    if (!start || pass.fields.empty() || pass.fields.back().in_result) return start;
    const std::size_t inner_begin = e.range.end;
    const auto whole = reader.skip();
    if (!whole || whole->end < inner_begin + e.name.size() + 3) return true;
    const std::string_view inner =
        reader.input().substr(inner_begin, whole->end - e.name.size() - 3 - inner_begin);
    if (auto clean = docx_fields::clean_form("<w:ffData>" + std::string(inner) + "</w:ffData>"))
      pass.fields.back().form_xml = std::move(*clean);
    return true;
  }
  return false;
}

void mark_field_run(ImportPass& pass, docx_model::Run& run) {
  for (auto it = pass.fields.rbegin(); it != pass.fields.rend(); ++it) {
    if (!it->in_result || !it->marks_runs) continue;
    run.fld = it->id;
    if (!it->gave_code) {
      run.fld_code = it->clean_code;
      run.fld_form = it->form_xml;
      it->gave_code = true;
    }
    return;
  }
}

void mark_control_run(ImportPass& pass, docx_model::Run& run) {
  for (auto it = pass.controls.rbegin(); it != pass.controls.rend(); ++it) {
    if (!it->kept || !it->inline_ || it->pr.empty()) continue;
    run.sdt = it->id;
    if (!it->gave_pr) {
      run.sdt_pr = it->pr;
      it->gave_pr = true;
    }
    return;
  }
}

void on_field_end(ImportPass& pass, std::string_view n) {
  if (n == "w:sdt") {
    control_end(pass);
    return;
  }
  if (n == "w:instrText" || n == "w:delInstrText") {
    pass.in_instr = false;
  } else if (n == "w:fldData") {
    pass.in_fld_data = false;
  } else if (n == "w:fldSimple") {
    if (pass.fields_too_deep > 0) {
      --pass.fields_too_deep;
    } else if (!pass.fields.empty()) {
      end_field(pass);
    }
  }
}

}  // namespace orvel_docx::docx_import
