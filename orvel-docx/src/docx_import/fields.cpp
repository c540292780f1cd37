// Fields and content controls of the body. A field's instruction is read
// between its begin and separator characters; its result comes in as the
// text Word showed, a HYPERLINK field's result as a link to its target.
// Fields that would run a program or fetch another file stay as their text
// and are counted. Content controls are read through as their content.
//
// Reference-manager citations and bibliographies are recognised by
// docx_cite::is_citation and is_bibliography (FieldKind::of asks them);
// until those recognise any instruction, such fields keep their text here.
#include "docx_fields/fields.h"

#include <algorithm>
#include <string>

#include "docx_import/attributes.h"
#include "docx_import/contents.h"
#include "docx_import/stages.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

inline constexpr std::size_t kMostCode = 65536;

// The instruction is complete: what the field's result becomes.
void enter_result(ImportPass& pass, OpenField& field) {
  if (field.in_result) return;
  field.in_result = true;
  field.in_code = false;
  const FieldKind kind = FieldKind::of(field.code);
  if (kind.type == FieldKind::Type::toc && !pass.table && pass.text_boxes.empty()) {
    flush_pending_list(pass);
    field.contents = true;
    field.body_start = pass.body.size();
  } else if (kind.type == FieldKind::Type::hyperlink && !kind.target.empty()) {
    field.link_before = pass.link.value_or("");
    field.link = kind.target;
    pass.link = kind.target;
  } else if (kind.type == FieldKind::Type::other) {
    if (docx_fields::check(field.code).outcome == docx_fields::FieldCheck::Outcome::refused &&
        !field.counted) {
      field.counted = true;
      ++pass.counters.fields_left_as_text;
    }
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

void leave(ImportPass& pass, const OpenField& field) {
  if (field.contents) contents_end(pass, field);
  if (!field.link) return;
  if (field.link_before.empty())
    pass.link.reset();
  else
    pass.link = field.link_before;
}

}  // namespace

bool field_takes_text(ImportPass& pass, std::string_view text) {
  if (pass.fields.empty() || pass.fields.back().in_result) return false;
  std::string& code = pass.fields.back().code;
  if (code.size() + text.size() <= kMostCode) code.append(text);
  return true;
}

bool on_field_element(ImportPass& pass, const Event& e) {
  const std::string_view n = e.name;
  const bool start = e.kind == Kind::start;
  if (n == "w:fldChar") {
    if (pass.in_paragraph) pass.para.has_drawing = true;
    const std::string type = attr(e, "w:fldCharType").value_or("");
    if (type == "begin") {
      if (pass.fields.size() >= kMostOpen) {
        ++pass.fields_too_deep;
      } else {
        pass.fields.emplace_back();
      }
    } else if (type == "separate") {
      if (pass.fields_too_deep == 0 && !pass.fields.empty()) enter_result(pass, pass.fields.back());
    } else if (type == "end") {
      if (pass.fields_too_deep > 0) {
        --pass.fields_too_deep;
      } else if (!pass.fields.empty()) {
        if (!pass.fields.back().in_result) enter_result(pass, pass.fields.back());
        leave(pass, pass.fields.back());
        pass.fields.pop_back();
      }
    }
    return true;
  }
  if (n == "w:instrText" || n == "w:delInstrText") {
    pass.in_instr = start && !pass.fields.empty() && !pass.fields.back().in_result;
    return true;
  }
  if (n == "w:fldSimple") {
    if (pass.in_paragraph) pass.para.has_drawing = true;
    if (!start) return true;
    if (pass.fields.size() >= kMostOpen) {
      ++pass.fields_too_deep;
      return true;
    }
    OpenField field;
    field.code = attr(e, "w:instr").value_or("");
    if (field.code.size() > kMostCode) field.code.resize(kMostCode);
    pass.fields.push_back(std::move(field));
    enter_result(pass, pass.fields.back());
    return true;
  }
  if (n == "w:sdt") {
    if (start) ++pass.counters.content_controls_as_content;
    return true;
  }
  if (n == "w:docPartObj") {
    --pass.counters.content_controls_as_content;
    return true;
  }
  if (n == "w:fldData" || n == "w:ffData") return start;
  return false;
}

void on_field_end(ImportPass& pass, std::string_view n) {
  if (n == "w:instrText" || n == "w:delInstrText") {
    pass.in_instr = false;
  } else if (n == "w:fldSimple") {
    if (pass.fields_too_deep > 0) {
      --pass.fields_too_deep;
    } else if (!pass.fields.empty()) {
      leave(pass, pass.fields.back());
      pass.fields.pop_back();
    }
  }
}

}  // namespace orvel_docx::docx_import
