// A stand-in for the reader's main pass over numbered paragraphs, for the
// probe and the corpus tests only: walks the body of word/document.xml in
// order and, for each paragraph outside tables and text boxes, gives its
// style, its list instance and level (its own w:numPr over its style's) and
// the number `Numbering::next` gives it, with the start of its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_package/package.h"
#include "docx_package/parts.h"
#include "docx_styles/styles.h"
#include "docx_text/list_items.h"
#include "docx_text/numbering.h"
#include "docx_text/paragraph_block.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace number_walk {

namespace di = orvel_docx::docx_import;

struct Paragraph {
  std::string style_id;  // w:pStyle
  std::string style;     // the editor style
  // Unset when neither the paragraph nor its style names a list, or when the id is "0", which in
  // WordprocessingML means no list.
  std::optional<std::string> num_id;
  std::uint32_t level = 0;
  // Can be unset while `num_id` is set: an empty paragraph that carries a section break is not
  // counted.
  std::optional<di::Numbered> number;
  std::string text;  // its w:t texts joined
};

// `paragraphs` is in document order and stays empty when the document part cannot be read;
// `numbering` stays at its default without a numbering part.
struct Walk {
  orvel_docx::docx_styles::Styles styles;
  di::Numbering numbering;
  std::vector<Paragraph> paragraphs;
};

// Finds the theme through the document's relationships instead of a fixed part name. The first
// internal relationship whose type contains "theme", in upper or lower case, decides the answer.
inline std::optional<std::string> theme_of(const di::Package& package) {
  const auto rels = di::read_part(package, "word/_rels/document.xml.rels");
  if (!rels) return std::nullopt;
  for (const auto& rel : di::relationship_list(*rels)) {
    std::string type = rel.type;
    orvel_base::ascii_lower_in_place(type);
    if (!rel.external && type.find("theme") != std::string::npos)
      return di::read_part(package, di::part_of(rel.target));
  }
  return std::nullopt;
}

inline Walk walk(const di::Package& package) {
  Walk w{orvel_docx::docx_styles::Styles::read(di::read_part(package, "word/styles.xml"),
                                               theme_of(package)),
         {},
         {}};
  if (const auto part = di::read_part(package, "word/numbering.xml"))
    w.numbering = di::Numbering::read(*part);
  const auto document = di::read_part(package, "word/document.xml");
  if (!document) return w;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(*document, options);
  // Counts and not flags, because tables nest: the end of an inner table must not end the outer
  // one. Only start events raise them, since an empty element has no end event to lower them
  // again.
  int tables = 0, boxes = 0;
  constexpr std::size_t kNone = SIZE_MAX;
  // One paragraph is tracked at a time, the outermost. A text box inside it brings paragraphs of
  // its own, and comparing depths keeps their ends and their w:pPr from being taken for the outer
  // one's.
  std::size_t p_depth = kNone;    // depth of the open w:p
  std::size_t ppr_depth = kNone;  // depth of its own open w:pPr
  orvel_docx::docx_styles::ParaProps own;
  std::string style_id, text;
  bool in_text = false, section_break = false, in_fallback = false;
  std::size_t fallback_depth = 0;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    // Broken markup ends the walk but keeps the paragraphs finished before it.
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    // mc:Fallback is the alternative to an mc:Choice, often with the same content, so reading both
    // could give the same text twice.
    if (in_fallback) {
      if (e.kind == orvel_xml::Kind::end && e.depth == fallback_depth) in_fallback = false;
      continue;
    }
    if (e.kind == orvel_xml::Kind::start && e.name == "mc:Fallback") {
      in_fallback = true;
      fallback_depth = e.depth;
      continue;
    }
    if (e.is_element()) {
      const bool start = e.kind == orvel_xml::Kind::start;
      if (e.name == "w:tbl" && start) ++tables;
      if (e.name == "w:txbxContent" && start) ++boxes;
      if (e.name == "w:p" && start && p_depth == kNone) {
        p_depth = e.depth;
        own = {};
        style_id.clear();
        text.clear();
        section_break = false;
      } else if (p_depth != kNone && e.name == "w:pPr" && start && e.depth == p_depth + 1) {
        ppr_depth = e.depth;
      } else if (ppr_depth != kNone && e.depth > ppr_depth) {
        if (e.name == "w:pStyle") style_id = di::attr(e, "w:val").value_or("");
        if (e.name == "w:sectPr") section_break = true;
        // Tracked changes store the former properties in elements such as w:pPrChange; read like
        // the rest, an old w:numPr could replace the current one.
        if (e.name.ends_with("PrChange") && start) {
          reader.skip();
          continue;
        }
        own.read(e);
      } else if (p_depth != kNone && e.name == "w:t" && start) {
        in_text = true;
      } else if (p_depth != kNone && e.name == "w:tab") {
        // Inside the paragraph's own w:pPr the same name means a tab stop, which the branch above
        // has already taken.
        text += '\t';
      }
      // Has to be recorded here, as no end event will follow. It takes no number.
      if (e.kind == orvel_xml::Kind::empty && e.name == "w:p" && !tables && !boxes) {
        // An empty paragraph element: no properties, no text.
        Paragraph p;
        p.style = w.styles.ours("").value_or("Body");
        w.paragraphs.push_back(std::move(p));
      }
      continue;
    }
    if (e.kind == orvel_xml::Kind::text && in_text) {
      text += di::unescape(e.text);
      continue;
    }
    if (e.kind != orvel_xml::Kind::end) continue;
    if (e.name == "w:t") in_text = false;
    if (e.name == "w:pPr" && ppr_depth != kNone && e.depth == ppr_depth) ppr_depth = kNone;
    if (e.name == "w:tbl") --tables;
    if (e.name == "w:txbxContent") --boxes;
    if (e.name != "w:p" || p_depth == kNone || e.depth != p_depth) continue;
    p_depth = kNone;
    // Paragraphs in tables and text boxes are tracked like the others but dropped here, before
    // they can reach `next`.
    if (tables > 0 || boxes > 0) continue;
    Paragraph p;
    p.style_id = style_id;
    p.style = w.styles.ours(style_id).value_or(di::map_style(style_id));
    // The paragraph's own values win. With numId 0 of its own over a style's 5, the result is "0",
    // and the next line then leaves it out of the list.
    const auto props = own.over(w.styles.para_props(style_id));
    if (props.num_id && *props.num_id != "0") p.num_id = props.num_id;
    p.level = props.level.value_or(0);
    p.text = text;
    const bool has_text = !di::blank(text);
    // Calls must follow document order, since each number depends on those before it. An empty
    // list paragraph still takes a number unless it holds a section break.
    if (p.num_id && (has_text || !section_break)) p.number = w.numbering.next(*p.num_id, p.level);
    w.paragraphs.push_back(std::move(p));
  }
  return w;
}

}  // namespace number_walk
