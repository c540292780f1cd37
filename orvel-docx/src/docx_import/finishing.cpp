// The stages around the body: the document's defaults, paragraph looks,
// settings and protection before it; closing what is still open, the title,
// and at the end the table styles, notes, tracked changes, comments, the
// parts kept for the round trip and the notes on parts refused or unread.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "docx_cite/custom.h"
#include "docx_common/attributes.h"
#include "docx_fields/comments.h"
#include "docx_fields/xrefs.h"
#include "docx_import/selections.h"
#include "docx_import/stages.h"
#include "docx_model/validators.h"
#include "docx_package/keep.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_package/unread.h"
#include "docx_settings/settings.h"
#include "docx_tablestyle/table_styles.h"
#include "orvel_base/text.h"
#include "orvel_cite/style.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::StyleLook;

std::string look_line_height(const std::optional<docx_styles::Line>& line, std::string_view font) {
  return line_height_text(line.value_or(docx_styles::Line{}), font);
}

StyleLook style_look(const ImportPass& pass, const std::string& name, const std::string& id,
                     bool contents, const docx_styles::ParaProps& layer = {}) {
  const docx_styles::Look look = pass.styles.look(id, layer);
  StyleLook out;
  out.style = name;
  out.font = look.font.empty() ? pass.body_look.font : look.font;
  out.size_pt = look.size_pt;
  if (look.color && *look.color != "000000") out.color = *look.color;
  out.bold = look.bold;
  out.italic = look.italic;
  // An explicit "left" reads as the empty text; the look says "left" for both.
  out.align = look.align.value_or("").empty() ? "left" : *look.align;
  out.before_pt = look.before_pt.value_or(0);
  out.after_pt = look.after_pt.value_or(0);
  out.line_height = look_line_height(look.line, out.font);
  // A style's at-least line under its letters' own single line is that
  // line, as a paragraph's own is.
  if (look.line && look.line->kind == docx_styles::Line::Kind::AtLeast && look.size_pt) {
    if (auto text = at_least_single(look.line->value, *look.size_pt, out.font))
      out.line_height = std::move(*text);
  }
  out.first_line_pt = look.first_line_pt;
  if (!contents) out.kept = pass.styles.kept_para(id);
  return out;
}

// A note number's look: what its character style sets of the family, size,
// colour, bold and italic, nothing of the document's defaults.
StyleLook mark_look(const ImportPass& pass, const std::string& name, const std::string& id) {
  const docx_styles::Props props = pass.styles.char_props(id);
  StyleLook out;
  out.style = name;
  if (props.font) out.font = pass.styles.font(*props.font);
  out.size_pt = props.size_pt;
  if (props.color && *props.color != "AUTO" && *props.color != "000000") out.color = *props.color;
  out.bold = props.bold;
  out.italic = props.italic;
  return out;
}

// w:documentProtection read with the XML reader: its edit mode, whether it
// is enforced, and the password attributes the writer puts back.
std::optional<docx_model::Protection> protection_of(std::string_view settings) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(settings, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return std::nullopt;
    if (!e.is_element() || e.name != "w:documentProtection") continue;
    const std::string edit = attr(e, "w:edit").value_or("");
    if (edit != "readOnly" && edit != "comments" && edit != "trackedChanges" && edit != "forms")
      return std::nullopt;
    docx_model::Protection p;
    p.edit = edit;
    const std::string enforcement = attr(e, "w:enforcement").value_or("");
    p.enforced = enforcement == "1" || enforcement == "on" || enforcement == "true";
    for (const auto& a : e.attributes) {
      const std::string value = attr_value(a);
      if (docx_model::protection_attr_ok(a.name, value)) p.kept.emplace_back(a.name, value);
    }
    return p;
  }
}

std::string file_stem(std::string_view path) {
  std::string name = file_name_of(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// What cross-references may point at, once the body is read.
XrefTargets xref_targets(ImportPass& pass) {
  XrefTargets targets;
  auto marks = [&](docx_model::Run& run) {
    if (!run.mark.empty()) targets.marks.insert(run.mark);
  };
  for (Block& b : pass.body) docx_model::each_run_mut(b, marks);
  for (auto& note : pass.notes)
    for (auto& run : note.runs) marks(run);
  targets.text_numbered = pass.text_numbered_marks;
  targets.bookmarks.insert(pass.name_targets.begin(), pass.name_targets.end());
  for (const Block& b : pass.body) {
    if (b.id.empty()) continue;
    if (b.style == "Caption" && b.caption_kind.empty()) targets.bare_captions.insert(b.id);
    if (!b.caption_kind.empty()) targets.caption_targets.insert(b.id);
    if (b.kind == "p") targets.paragraph_texts[b.id] = block_text_shown(b, {});
  }
  return targets;
}

// Every cross-reference run becomes a live reference to a block, a kept
// Word field, or the text Word showed.
void resolve_references(ImportPass& pass) {
  const XrefTargets targets = xref_targets(pass);
  XrefCounters counters;
  for (Block& b : pass.body) resolve_xrefs(targets, counters, b);
  for (auto& note : pass.notes) resolve_xrefs(targets, counters, note.runs);
  pass.counters.cross_references_to_part += counters.partial;
}

// The works the citations cite become the document's citations part, in the
// style the reference manager recorded when the editor has it.
void finish_citations(ImportPass& pass) {
  auto part = pass.works.part(pass.clock_ms, orvel_base::utc_now());
  if (!part) return;
  pass.doc.citations_part = std::move(*part);
  const auto custom = read_part(pass.package, "docProps/custom.xml");
  if (!custom) return;
  const auto style = docx_cite::style_from_custom(*custom);
  if (!style) return;
  if (orvel_cite::style::is_offered(*style)) {
    pass.doc.citation_style = *style;
  } else {
    pass.doc.import_notes.push_back("The citations were in the " + *style +
                                    " style, which DorarAdor does not have: they are drawn in "
                                    "the style chosen in RuvivUdod");
  }
}

// Citations and reference lists kept as Word wrote them carry a print of
// what they were drawn from, so that the writer can tell they are untouched.
void citation_prints(docx_model::Document& doc) {
  const std::string& style = doc.citation_style;
  auto print = [&](docx_model::Run& run) {
    if (!run.cite_original.empty()) run.cite_print = docx_model::cite_print(style, run);
  };
  for (Block& b : doc.blocks) docx_model::each_run_mut(b, print);
  for (auto& note : doc.notes)
    for (auto& run : note.runs) print(run);
  std::optional<std::string> bib;
  for (Block& b : doc.blocks) {
    if (b.kind != "bibliography" || b.bib_original.empty()) continue;
    if (!bib) bib = docx_model::bib_print(style, docx_model::cited_ids(doc));
    b.bib_print = *bib;
  }
}

}  // namespace

void start_document(ImportPass& pass) {
  docx_model::Document& doc = pass.doc;
  pass.clock_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  doc.lang = doc_lang();
  doc.lang_east_asia = doc_lang_east_asia();
  doc.lang_bidi = doc_lang_bidi();
  const auto widow = pass.styles.para_defaults.widow_control;
  doc.widow_default = !widow ? "unset" : *widow ? "on" : "off";
  doc.body_font = pass.body_look.font;
  // The writer gives the body font to complex-script text that has no
  // family of its own, so one equal to the body font is not named.
  doc.body_font_cs = pass.body_look.font_cs;
  if (doc.body_font_cs == doc.body_font) doc.body_font_cs.clear();
  doc.body_font_east_asia = pass.body_look.font_east_asia;
  doc.body_size_pt = pass.body_look.size_pt;

  // Table text is drawn with what the table style used most gives its
  // paragraphs (Word's table style layer, below the paragraph's own style).
  const docx_styles::ParaProps table_layer = table_style_layer(pass, pass.dominant_table_style);
  for (const auto& [name, id] : pass.dominant_styles)
    doc.looks.push_back(style_look(pass, name, id, false,
                                   name == "Table" ? table_layer : docx_styles::ParaProps{}));
  // The notes' own styles stand for the note text and number styles.
  static constexpr std::array<std::array<std::string_view, 3>, 2> kNotes = {{
      {"foot", "FootnoteText", "FootnoteReference"},
      {"end", "EndnoteText", "EndnoteReference"},
  }};
  for (const auto& [kind, text, reference] : kNotes) {
    const auto found = pass.note_styles.find(kind);
    if (found == pass.note_styles.end()) continue;
    if (!found->second.text.empty()) {
      StyleLook look = style_look(pass, std::string(text), found->second.text, false);
      look.rtl = pass.styles.para_props(found->second.text).bidi.value_or(false);
      doc.looks.push_back(std::move(look));
    }
    if (!found->second.reference.empty())
      doc.looks.push_back(mark_look(pass, std::string(reference), found->second.reference));
  }
  for (int n = 1; n <= 9; ++n) {
    if (auto id = pass.styles.id_named("toc " + std::to_string(n)))
      doc.looks.push_back(style_look(pass, "TOC" + std::to_string(n), *id, true));
  }
  std::stable_sort(doc.looks.begin(), doc.looks.end(),
                   [](const StyleLook& a, const StyleLook& b) { return a.style < b.style; });

  const auto settings = read_part(pass.package, "word/settings.xml");
  if (!settings) return;
  doc.different_odd_even =
      settings->find("<w:evenAndOddHeaders/>") != std::string::npos ||
      settings->find("<w:evenAndOddHeaders w:val=\"1\"") != std::string::npos ||
      settings->find("<w:evenAndOddHeaders w:val=\"true\"") != std::string::npos;
  doc.protection = protection_of(*settings);
  doc.settings = docx_settings::read(*settings);
  if (settings->find("<w:writeProtection") != std::string::npos)
    doc.import_notes.push_back("Word's read-only password was not kept");
}

void end_body(ImportPass& pass) {
  if (pass.in_paragraph) paragraph_end(pass);
  flush_pending_list(pass);
  if (pass.pending_section) {
    Sect s = std::move(*pass.pending_section);
    pass.pending_section.reset();
    s.end = SIZE_MAX;
    pass.sections.push_back(std::move(s));
  }
  while (!pass.body.empty() && pass.body.back().kind == "p" && pass.body.back().runs.empty() &&
         pass.body.back().id.empty())
    pass.body.pop_back();
  // Word's last paragraph mark stands after a page break that ends the text,
  // on a page of its own: the page the break begins is kept.
  if (!pass.body.empty() && pass.body.back().kind == "pagebreak" &&
      pass.body.back().section.empty())
    pass.body.push_back(body_paragraph({}));
}

namespace {

// A link to a bookmark points at the paragraph the bookmark names, by its
// id; a link to a bookmark that names none is no link.
void resolve_anchor_links(ImportPass& pass) {
  auto resolve = [&](docx_model::Run& run) {
    if (!run.link.starts_with('#')) return;
    const auto found = pass.name_targets.find(run.link.substr(1));
    if (found != pass.name_targets.end() && !found->second.empty())
      run.link = "#" + found->second;
    else
      run.link.clear();
  };
  for (Block& b : pass.body) docx_model::each_run_mut(b, resolve);
  for (auto& note : pass.notes)
    for (auto& run : note.runs) resolve(run);
}

}  // namespace

void finish_after_body(ImportPass& pass) {
  resolve_references(pass);
  resolve_anchor_links(pass);
  finish_citations(pass);
  std::string title;
  for (const Block& b : pass.body) {
    if (b.kind != "p" || b.runs.empty()) continue;
    title = runs_text(b.runs);
    break;
  }
  if (blank(title)) {
    title = file_stem(pass.path);
    if (title.empty()) title = "Imported document";
  }
  pass.doc.title = std::move(title);
}

void finish_document(ImportPass& pass) {
  docx_model::Document& doc = pass.doc;
  if (pass.math.approximated > 0) {
    const std::uint64_t n = pass.math.approximated;
    doc.import_notes.push_back((n == 1 ? std::string("1 symbol") : std::to_string(n) + " symbols") +
                               " in equations came in drawn the nearest way RuvivUdod can");
  }
  doc.blocks = std::move(pass.body);
  // The table text's space before and after is that of most of the cells'
  // paragraphs, as they came (their style's, the table style's or their own).
  std::uint64_t most_cells = 0;
  for (const auto& [space, count] : pass.cell_spacing) {
    if (count <= most_cells) continue;
    most_cells = count;
    for (StyleLook& look : doc.looks) {
      if (look.style != "Table") continue;
      look.before_pt = space.first;
      look.after_pt = space.second;
    }
  }
  // The fingerprint of the headings Word's contents lines were made from:
  // the writer gives the lines back only while the headings stay the same.
  const auto headings = docx_model::listed_headings(doc.blocks);
  for (Block& b : doc.blocks)
    if (b.kind == "contents" && !b.toc_lines.empty())
      b.toc_print = docx_model::toc_print(headings, b.levels,
                                          docx_model::toc_lists_outline_levels(b.toc_instr));

  std::vector<std::string> used = table_style_ids(doc.blocks);
  for (const Block& b : doc.blocks) {
    if (b.kind != "columns") continue;
    for (auto& id : table_style_ids(b.blocks)) used.push_back(std::move(id));
  }
  if (!used.empty())
    doc.table_styles = docx_tablestyle::clean(docx_tablestyle::select(pass.table_styles, used));

  doc.notes = std::move(pass.notes);
  citation_prints(doc);

  // Only the changes some run still names.
  std::set<std::string> named;
  for (Block& b : doc.blocks)
    docx_model::each_run_mut(b, [&](docx_model::Run& r) {
      if (!r.change.empty()) named.insert(r.change);
    });
  for (const auto& note : doc.notes)
    for (const auto& r : note.runs)
      if (!r.change.empty()) named.insert(r.change);
  doc.changes = changes_in(pass.changes, named);

  if (auto comments = read_part(pass.package, "word/comments.xml")) {
    const auto extended = read_part(pass.package, "word/commentsExtended.xml");
    auto read = read_comments(*comments, extended ? std::string_view(*extended) : "");
    doc.comments = std::move(read.threads);
    const std::string orphans = orphan_note(read.orphans);
    if (!orphans.empty()) doc.import_notes.push_back(orphans);
  }

  for (const auto& refusal : take_refusals())
    doc.import_notes.push_back(refusal.sentence() + " It was left out of the document.");

  const std::vector<std::string> names = entry_names(pass.package);
  auto kept = keep_parts(pass.package, names, pass.main_part);
  doc.kept_parts = std::move(kept.parts);
  doc.kept_rels = std::move(kept.rels);
  if (auto note = left_out_note(kept.left_out)) doc.import_notes.push_back(std::move(*note));
  for (auto& note : kept.notes) doc.import_notes.push_back(std::move(note));
  if (auto note = unread_parts(pass.package, names)) doc.import_notes.push_back(std::move(*note));
}

}  // namespace orvel_docx::docx_import
