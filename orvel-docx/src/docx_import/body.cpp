// The body loop: one forward pass of the pull reader over the main part,
// each event handed to the handler of its element. The scopes come first, in
// order: alternate content, equations, the paragraph and the run with their
// property sets and sections, tables; then the content inside paragraphs
// (fields, drawings, what runs hold) by the table of element names below.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_fields/comments.h"
#include "docx_fields/xrefs.h"
#include "docx_import/stages.h"
#include "docx_package/package.h"
#include "orvel_base/result.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

// Former formatting of a tracked change: the current one stands beside it.
bool skipped(std::string_view name) {
  return (name.size() >= 8 && name.ends_with("PrChange")) || name == "w:numberingChange" ||
         name == "w:tblGridChange";
}

// An equation: its whole source is taken and converted, its markup kept for
// the writer; its note references follow it as runs.
void equation(ImportPass& pass, orvel_xml::Reader& reader, const Event& start) {
  const std::string name(start.name);
  const std::size_t inner_begin = start.range.end;
  const auto whole = reader.skip();
  if (!whole) return;
  const std::size_t close = name.size() + 3;
  if (whole->end < inner_begin + close) return;
  const std::string_view source = reader.input().substr(whole->begin, whole->size());
  const std::string_view inner =
      reader.input().substr(inner_begin, whole->end - close - inner_begin);
  const bool display = name == "m:oMathPara";
  auto kept = docx_math::kept_equations(inner, display, pass.math);
  const bool as_blocks = display && (!in_cell(pass) || !pass.text_boxes.empty());
  for (auto& [tex, omml] : kept) {
    if (as_blocks) {
      docx_model::Block block;
      block.kind = "equation";
      block.tex = std::move(tex);
      block.omml = std::move(omml);
      if (pass.in_paragraph)
        pass.paragraph_blocks.push_back(std::move(block));
      else if (!pass.text_boxes.empty())
        pass.text_boxes.back().blocks.push_back(std::move(block));
      else {
        flush_pending_list(pass);
        pass.body.push_back(std::move(block));
      }
    } else {
      docx_model::Run run;
      run.math = std::move(tex);
      run.omml = std::move(omml);
      push_plain(pass, std::move(run));
    }
  }
  for (const auto& [kind, id] : note_refs(source)) {
    auto found = pass.notes_by_key.find({kind, id});
    if (found == pass.notes_by_key.end()) continue;
    docx_model::Note note = std::move(found->second);
    pass.notes_by_key.erase(found);
    note.id = "w" + kind + id;
    docx_model::Run run;
    run.note_id = note.id;
    pass.notes.push_back(std::move(note));
    push_plain(pass, std::move(run));
  }
}

// Scopes and property sets; true when the element was taken here.
bool scope_element(ImportPass& pass, const Event& e) {
  const bool start = e.kind == Kind::start;
  const std::string_view name = e.name;
  if (name == "w:p") {
    if (start) {
      pass.para = ParaState{};
      pass.in_paragraph = true;
    } else {
      empty_paragraph(pass);
    }
    return true;
  }
  if (name == "w:pPr") {
    pass.in_ppr = start;
    return true;
  }
  if (name == "w:rPr") {
    pass.in_rpr = start;
    return true;
  }
  if (pass.in_ppr && name == "w:pStyle") {
    pass.para.style_id = attr(e, "w:val").value_or("");
    return true;
  }
  if (on_section_element(pass, e)) return true;
  if (pass.in_ppr && !pass.in_rpr && pass.para.direct.read(e)) return true;
  if (pass.in_rpr) pass.counters.long_font_names += docx_styles::long_font_names(e);
  if (pass.in_ppr && pass.in_rpr) {
    pass.para.mark.read(e);
    return true;
  }
  if (name == "w:r") {
    pass.run = RunState{};
    pass.in_run = start;
    return true;
  }
  if (pass.in_run && pass.in_rpr) {
    if (name == "w:rStyle")
      pass.run.char_style = attr(e, "w:val").value_or("");
    else
      pass.run.props.read(e);
    return true;
  }
  return false;
}

// The elements of the content inside paragraphs, keyed by name: fields and
// content controls, drawings and text boxes, and what runs hold. What a
// start or empty element does, and what its end does; either may be none.
// An element of any other name (or one inside a scope that took it first:
// the property sets, sections, tables and alternate content) is read no
// further here.
struct ContentElement {
  std::string_view name;
  bool (*start)(ImportPass&, orvel_xml::Reader&, const Event&);
  void (*end)(ImportPass&, std::string_view);
};

bool field_start(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  return on_field_element(pass, reader, e);
}
bool drawing_start(ImportPass& pass, orvel_xml::Reader& reader, const Event& e) {
  return on_drawing_element(pass, reader, e);
}
bool run_start(ImportPass& pass, orvel_xml::Reader&, const Event& e) {
  on_run_element(pass, e);
  return true;
}

constexpr ContentElement kContent[] = {
    // Fields and content controls (fields.cpp).
    {"w:fldChar", field_start, nullptr},
    {"w:instrText", field_start, on_field_end},
    {"w:delInstrText", field_start, on_field_end},
    {"w:fldSimple", field_start, on_field_end},
    {"w:fldData", field_start, on_field_end},
    {"w:ffData", field_start, nullptr},
    {"w:sdt", field_start, on_field_end},
    {"w:sdtPr", field_start, nullptr},
    {"w:docPartObj", field_start, nullptr},
    // Drawings, pictures and text boxes (drawings.cpp).
    {"w:drawing", drawing_start, on_drawing_end},
    {"w:pict", drawing_start, on_drawing_end},
    {"w:object", drawing_start, on_drawing_end},
    {"w:txbxContent", drawing_start, on_drawing_end},
    {"wp:anchor", drawing_start, nullptr},
    {"wp:extent", drawing_start, nullptr},
    {"wp:docPr", drawing_start, nullptr},
    {"a:hlinkClick", drawing_start, nullptr},
    {"a:graphicData", drawing_start, nullptr},
    {"c:chart", drawing_start, nullptr},
    {"a:blip", drawing_start, on_drawing_end},
    {"asvg:svgBlip", drawing_start, nullptr},
    {"v:shape", drawing_start, nullptr},
    {"v:rect", drawing_start, nullptr},
    {"v:roundrect", drawing_start, nullptr},
    {"v:oval", drawing_start, nullptr},
    {"v:imagedata", drawing_start, nullptr},
    // What runs hold: text, tabs, breaks and hyphens, symbols, note and
    // comment references, ruby, links, bookmarks, comment ranges and
    // tracked insertions and deletions (text_runs.cpp).
    {"w:t", run_start, on_run_end},
    {"w:delText", run_start, on_run_end},
    {"w:tab", run_start, nullptr},
    {"w:noBreakHyphen", run_start, nullptr},
    {"w:softHyphen", run_start, nullptr},
    {"w:sym", run_start, nullptr},
    {"w:br", run_start, nullptr},
    {"w:cr", run_start, nullptr},
    {"w:footnoteReference", run_start, nullptr},
    {"w:endnoteReference", run_start, nullptr},
    {"w:ruby", run_start, nullptr},
    {"w:hyperlink", run_start, on_run_end},
    {"w:bookmarkStart", run_start, nullptr},
    {"w:bookmarkEnd", run_start, nullptr},
    {"w:commentRangeStart", run_start, nullptr},
    {"w:commentRangeEnd", run_start, nullptr},
    {"w:commentReference", run_start, nullptr},
    {"w:ins", run_start, on_run_end},
    {"w:moveTo", run_start, on_run_end},
    {"w:del", run_start, on_run_end},
    {"w:moveFrom", run_start, on_run_end},
};

constexpr bool each_name_once() {
  for (std::size_t i = 0; i < std::size(kContent); ++i)
    for (std::size_t j = i + 1; j < std::size(kContent); ++j)
      if (kContent[i].name == kContent[j].name) return false;
  return true;
}
static_assert(each_name_once(), "an element name stands twice in the content table");

const ContentElement* content_element(std::string_view name) {
  static const std::unordered_map<std::string_view, const ContentElement*> by_name = [] {
    std::unordered_map<std::string_view, const ContentElement*> map;
    for (const ContentElement& element : kContent) map.emplace(element.name, &element);
    return map;
  }();
  const auto found = by_name.find(name);
  return found == by_name.end() ? nullptr : found->second;
}

void end_element(ImportPass& pass, std::string_view name) {
  if (name == "w:p") {
    if (pass.in_paragraph) paragraph_end(pass);
  } else if (name == "w:pPr") {
    pass.in_ppr = false;
  } else if (name == "w:rPr") {
    pass.in_rpr = false;
  } else if (name == "w:r") {
    pass.in_run = false;
  } else if (name == "w:sectPr") {
    on_section_end(pass);
  } else {
    on_table_end(pass, name);
    if (const ContentElement* element = content_element(name); element && element->end)
      element->end(pass, name);
  }
}

// The paragraph tags of the part: "<w:p" followed by ">", "/" or white space.
std::size_t paragraph_count(std::string_view xml) {
  std::size_t n = 0;
  for (std::size_t at = xml.find("<w:p"); at != std::string_view::npos;
       at = xml.find("<w:p", at + 4)) {
    const char next = at + 4 < xml.size() ? xml[at + 4] : '\0';
    if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\n' || next == '\r')
      ++n;
  }
  return std::min<std::size_t>(n, std::size_t{1} << 24);
}

}  // namespace

orvel_base::Status read_body(ImportPass& pass) {
  orvel_xml::Options options;
  options.namespaces = false;  // names are matched with their usual prefixes
  orvel_xml::Reader reader(pass.document_xml, options);
  pass.ref_targets = ref_targets(pass.document_xml);
  // Blocks are large records: the body's list is sized once for every
  // paragraph the part could make, so it never moves them while it grows
  // (pages reserved and not written cost no memory).
  pass.body.reserve(paragraph_count(pass.document_xml) + 16);
  for (;;) {
    const Event& e = reader.next();
    switch (e.kind) {
      case Kind::error:
        return orvel_base::fail(file_name_of(pass.path) +
                                " is not readable: " + reader.error().text());
      case Kind::eof:
        return orvel_base::ok();
      case Kind::text:
      case Kind::ref: {
        // A reference the document declared itself is never expanded: it
        // stands for nothing.
        const std::string text = e.kind == Kind::ref ? general_ref(e.name) : std::string(e.text);
        if (text.empty()) break;
        if (pass.in_instr) {
          field_takes_text(pass, text);
        } else if (pass.in_fld_data) {
          field_takes_data(pass, text);
        } else if (pass.in_t) {
          route_content(pass, text);
        }
        break;
      }
      case Kind::start:
      case Kind::empty: {
        if (e.kind == Kind::start && skipped(e.name)) {
          reader.skip();
          break;
        }
        if (on_alternate(pass, reader, e)) break;
        if (e.kind == Kind::start && (e.name == "m:oMath" || e.name == "m:oMathPara")) {
          equation(pass, reader, e);
          break;
        }
        if (scope_element(pass, e)) break;
        if (on_table_element(pass, e)) break;
        if (const ContentElement* element = content_element(e.name))
          element->start(pass, reader, e);
        break;
      }
      case Kind::end:
        if (on_alternate(pass, reader, e)) break;
        end_element(pass, e.name);
        break;
      default:
        break;
    }
  }
}

}  // namespace orvel_docx::docx_import
