// Before the body: a quick pass over the main part that finds which Word
// style carries the most text under each editor style (so the body's look
// follows use rather than names), and the footnotes and endnotes read into
// notes that the body takes over when it refers to them.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_shape/keep.h"
#include "docx_styles/props.h"
#include "docx_symbols/symbols.h"

namespace orvel_docx::docx_import {

namespace {

using orvel_xml::Event;
using orvel_xml::Kind;

orvel_xml::Options lenient() {
  orvel_xml::Options options;
  options.namespaces = false;
  return options;
}

bool listing_instruction(std::string_view code) {
  std::string upper(code);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  std::string_view trimmed = upper;
  while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t'))
    trimmed.remove_prefix(1);
  return upper.find("ZOTERO_BIBL") != std::string::npos ||
         upper.find("MENDELEY BIBLIOGRAPHY") != std::string::npos ||
         upper.find("EN.REFLIST") != std::string::npos || trimmed.starts_with("TOC");
}

// The paragraph style most paragraphs of a notes part's notes name (the
// default paragraph style for none, or for a style the file lacks) and the
// character style most of their number marks name; on equal counts the
// first id in byte order.
ImportPass::NoteStyles styles_of_notes(const docx_styles::Styles& styles, std::string_view text,
                                       std::string_view element, std::string_view mark) {
  orvel_xml::Reader reader(text, lenient());
  std::map<std::string, std::uint64_t> paragraphs, marks;
  const std::string fallback = styles.default_paragraph.value_or("");
  bool in_note = false, in_ppr = false, in_rpr = false;
  std::string style, run_style;
  for (;;) {
    const Event& e = reader.next();
    if (e.kind == Kind::eof || e.kind == Kind::error) break;
    const std::string_view n = e.name;
    if (e.kind == Kind::end) {
      if (n == element) {
        in_note = false;
      } else if (n == "w:pPr") {
        in_ppr = false;
      } else if (n == "w:rPr") {
        in_rpr = false;
      } else if (n == "w:p" && in_note) {
        ++paragraphs[styles.by_id.contains(style) ? style : fallback];
      }
      continue;
    }
    if (!e.is_element()) continue;
    const bool start = e.kind == Kind::start;
    if (start && n.size() >= 8 && n.ends_with("PrChange")) {
      reader.skip();
      continue;
    }
    if (n == element) {
      const auto type = attr(e, "w:type");
      in_note = start && (!type || *type == "normal");
    } else if (!in_note) {
      continue;
    } else if (n == "w:p") {
      style.clear();
      if (!start) ++paragraphs[fallback];
    } else if (n == "w:pPr") {
      in_ppr = start;
    } else if (n == "w:pStyle" && in_ppr) {
      style = attr(e, "w:val").value_or("");
    } else if (n == "w:r") {
      run_style.clear();
    } else if (n == "w:rPr") {
      in_rpr = start;
    } else if (n == "w:rStyle" && in_rpr && !in_ppr) {
      run_style = attr(e, "w:val").value_or("");
    } else if (n == mark && styles.by_id.contains(run_style)) {
      ++marks[run_style];
    }
  }
  const auto most = [](const std::map<std::string, std::uint64_t>& counts) {
    std::string best;
    std::uint64_t top = 0;
    for (const auto& [id, count] : counts)
      if (!id.empty() && count > top) {
        best = id;
        top = count;
      }
    return best;
  };
  return {most(paragraphs), most(marks)};
}

// A note's drawing that is a picture (DrawingML or VML image data, in line
// or floating: a note stands in the text, so a floating one comes in line)
// as its run, linked by its own a:hlinkClick, else by `link` around it.
// Anything else in it (a text box, whose text the notes' reading takes, a
// shape, a chart) gives nothing; so does a picture whose part cannot be
// had, and `counted` tells that it was counted already (a file outside the
// document, or over the pictures' budget). The scan stops at a drawing or
// a paragraph inside, so no stretch of the part is read again twice.
std::optional<docx_model::Run> note_picture(ImportPass& pass, const RelationshipMap& rels,
                                            std::string_view xml,
                                            const std::optional<std::string>& link, bool& counted) {
  orvel_xml::Reader reader(xml, lenient());
  docx_model::Picture picture;
  std::string blip, svg, own_link;
  for (int depth = 0;;) {
    const Event& e = reader.next();
    if (e.kind == Kind::eof || e.kind == Kind::error) break;
    if (e.kind == Kind::end) {
      if (--depth == 0) break;
      continue;
    }
    if (!e.is_element()) continue;
    const std::string_view n = e.name;
    if (depth > 0 && (n == "w:drawing" || n == "w:pict" || n == "w:txbxContent" || n == "w:p"))
      return std::nullopt;
    if (e.kind == Kind::start) ++depth;
    if (n == "wp:extent") {
      picture.width_px = emu_px(e, "cx");
      picture.height_px = emu_px(e, "cy");
    } else if (n == "wp:docPr") {
      picture.alt = drawing_alt(e);
    } else if (n == "a:hlinkClick") {
      if (const auto id = attr(e, "r:id"); id && own_link.empty())
        if (const auto rel = rels.find(*id); rel != rels.end()) own_link = rel->second;
    } else if (n == "a:graphicData") {
      if (!attr(e, "uri").value_or("").ends_with("/picture")) return std::nullopt;
    } else if (n == "a:blip") {
      if (attr(e, "r:link") && !attr(e, "r:embed")) {
        ++pass.counters.pictures_outside;
        counted = true;
        return std::nullopt;
      }
      blip = attr(e, "r:embed").value_or("");
    } else if (n == "asvg:svgBlip") {
      svg = attr(e, "r:embed").value_or("");
    } else if ((n == "v:shape" || n == "v:rect") && attr(e, "o:hr") == "t") {
      return std::nullopt;
    } else if (n == "v:shape" || n == "v:rect" || n == "v:roundrect" || n == "v:oval") {
      const std::string style = attr(e, "style").value_or("");
      if (const float w = vml_px(style, "width"); w > 0) picture.width_px = w;
      if (const float h = vml_px(style, "height"); h > 0) picture.height_px = h;
    } else if (n == "v:imagedata") {
      blip = attr(e, "r:id").value_or("");
    }
    if (depth == 0) break;  // the drawing was an empty element
  }
  if (blip.empty()) return std::nullopt;
  const std::uint64_t over_budget = pass.counters.pictures_over_budget;
  std::optional<std::pair<std::string, std::string>> part;
  // The SVG where the file has one (the page draws it; Word is given a PNG
  // beside it again), else the blip's own picture.
  if (!svg.empty()) {
    part = picture_part(pass, rels, svg);
    if (part && part->first != "image/svg+xml") part.reset();
  }
  if (!part) part = picture_part(pass, rels, blip);
  if (!part) {
    const auto rel = rels.find(blip);
    if (rel != rels.end() && outside_target(rel->second)) {
      ++pass.counters.pictures_outside;
      counted = true;
    }
    counted = counted || pass.counters.pictures_over_budget != over_budget;
    return std::nullopt;
  }
  picture.mime = std::move(part->first);
  picture.data = std::move(part->second);
  if (!preview_unshowable(picture.mime, picture.data, picture.width_px, picture.height_px,
                          picture.preview))
    ++pass.counters.pictures_unshowable;
  docx_model::Run run;
  run.picture = std::move(picture);
  run.link = !own_link.empty() ? std::move(own_link) : link.value_or("");
  return run;
}

// What a notes part gives the drawings kept from it: its relationships in
// the keeper's form and the namespaces its root declares.
struct NotesPart {
  std::unordered_map<std::string, docx_shape::Rel> rels;
  std::map<std::string, std::string, std::less<>> namespaces;
  RelationshipMap links;
};

// A note's drawing that is no picture (a shape, a group, a canvas, VML),
// kept whole as the body keeps one and shown in the note's line by its
// preview; a SmartArt diagram shown by the shapes Word drew it as, a chart
// by a frame with its title, each kept with its parts: its run, or nothing
// when no keeper takes it (a lone text box, whose text the notes' reading
// takes, or a drawing that fails the keeping rules).
std::optional<docx_model::Run> note_drawing(ImportPass& pass, const NotesPart& part,
                                            std::string_view rest) {
  if (pass.object_count >= kMostKeptObjects || !rest.starts_with('<')) return std::nullopt;
  const auto length = docx_shape::element_len(rest);
  if (!length) return std::nullopt;
  const std::string_view xml = rest.substr(0, *length);
  const bool diagram = xml.find("/diagram\"") != std::string_view::npos;
  if (diagram || xml.find("/drawingml/2006/chart\"") != std::string_view::npos) {
    auto picture = diagram ? keep_part_diagram(pass, xml, part.namespaces, part.links, part.rels)
                           : keep_part_chart(pass, xml, part.links);
    if (!picture) return std::nullopt;
    docx_model::Run run;
    run.picture = std::move(picture);
    return run;
  }
  const docx_shape::Theme& theme = drawing_theme(pass);
  const docx_shape::PartLoader media = [&](std::string_view name) {
    return read_bytes(pass.package, name);
  };
  const std::string id = "drawing" + std::to_string(pass.object_count + 1);
  auto kept = docx_shape::keep_with(
      {xml, id, part.namespaces, part.rels, theme, pass.drawing_budget, media, false});
  constexpr std::string_view kSvg = "data:image/svg+xml;base64,";
  if (!kept || !kept->shape.svg.starts_with(kSvg)) return std::nullopt;
  ++pass.object_count;
  docx_model::Picture picture;
  picture.mime = "image/svg+xml";
  picture.data = kept->shape.svg.substr(kSvg.size());
  picture.width_px = kept->width_px;
  picture.height_px = kept->height_px;
  picture.object = id;
  pass.doc.kept_fragments.push_back(std::move(kept->shape));
  docx_model::Run run;
  run.picture = std::move(picture);
  return run;
}

}  // namespace

void pre_pass(ImportPass& pass) {
  orvel_xml::Reader reader(pass.document_xml, lenient());
  bool in_instr = false, in_text = false, in_ppr = false, numbered = false, listing = false,
       title_seen = false;
  std::vector<bool> stack;
  std::string instruction, style;
  std::uint32_t table_depth = 0;
  std::uint64_t length = 0;
  std::map<std::pair<std::string, std::string>, std::uint64_t> usage;
  std::map<std::string, std::uint64_t> table_styles;
  const std::string default_style = pass.styles.default_paragraph.value_or("");
  auto any_listing = [&] {
    for (bool b : stack)
      if (b) return true;
    return false;
  };
  for (;;) {
    const Event& e = reader.next();
    if (e.kind == Kind::eof || e.kind == Kind::error) break;
    const std::string_view n = e.name;
    const bool start = e.kind == Kind::start;
    // Former properties of a tracked change are not the paragraph's.
    if (start && ((n.size() >= 8 && n.ends_with("PrChange")) || n == "w:numberingChange")) {
      reader.skip();
      continue;
    }
    if (e.is_element()) {
      if (n == "w:t") {
        if (start) in_text = true;
      } else if (n == "w:p") {
        style.clear();
        numbered = false;
        length = 0;
        listing = any_listing();
      } else if (n == "w:tbl") {
        if (start) ++table_depth;
      } else if (n == "w:tblStyle" && table_depth == 1) {
        ++table_styles[attr(e, "w:val").value_or("")];
      } else if (n == "w:pPr") {
        in_ppr = start;
      } else if (n == "w:numPr" && in_ppr) {
        numbered = true;
      } else if (n == "w:numId" && in_ppr && attr(e, "w:val").value_or("") == "0") {
        // Number 0 takes the paragraph out of its style's list: it is not
        // a list item.
        numbered = false;
      } else if (n == "w:pStyle" && in_ppr) {
        style = attr(e, "w:val").value_or("");
      } else if (n == "w:fldChar") {
        const std::string type = attr(e, "w:fldCharType").value_or("");
        if (type == "begin" && stack.size() < 4096) {
          stack.push_back(false);
          instruction.clear();
        } else if (type == "end" && !stack.empty()) {
          stack.pop_back();
        }
      } else if (n == "w:instrText") {
        if (start) in_instr = true;
      }
    } else if (e.kind == Kind::text) {
      if (in_instr) {
        if (instruction.size() < 4096) instruction.append(e.text);
        if (!stack.empty()) {
          stack.back() = listing_instruction(instruction);
          listing = listing || any_listing();
        }
      } else if (in_text) {
        length += e.text.size();
      }
    } else if (e.kind == Kind::end) {
      if (n == "w:t") {
        in_text = false;
      } else if (n == "w:tbl") {
        if (table_depth > 0) --table_depth;
      } else if (n == "w:pPr") {
        in_ppr = false;
      } else if (n == "w:instrText") {
        in_instr = false;
      } else if (n == "w:p") {
        const std::string id = style.empty() ? default_style : style;
        if (listing) continue;
        if (table_depth > 0 || numbered) {
          if (table_depth > 0 && length > 0) usage[{"Table", id}] += length;
        } else if (length > 0) {
          std::string name = pass.styles.ours(id).value_or(map_style(id));
          if (name == "Title") {
            if (title_seen) name = "Subtitle";
            title_seen = true;
          }
          usage[{name, id}] += length;
        }
      }
    }
  }
  // The style with the most text under each name; the first id by bytes on
  // equal counts (the map's order).
  std::map<std::string, std::pair<std::string, std::uint64_t>> best;
  for (const auto& [key, count] : usage) {
    auto& slot = best[key.first];
    if (count > slot.second) slot = {key.second, count};
  }
  for (auto& [name, winner] : best) pass.dominant_styles[name] = winner.first;
  std::uint64_t most_tables = 0;
  for (const auto& [id, count] : table_styles) {
    if (count > most_tables && !id.empty()) {
      pass.dominant_table_style = id;
      most_tables = count;
    }
  }
  // A document of list items alone has no body text to tell its body look:
  // that is the look of its style named "Body Text" (the name the body's
  // style is written under), so a saved list keeps its body look.
  if (!best.contains("Body"))
    if (auto id = pass.styles.id_named("Body Text")) pass.dominant_styles["Body"] = *id;
  pass.style_memo = {};

  const auto [font, size] = pass.styles.body();
  pass.body_look.font = font;
  pass.body_look.size_pt = size;
  if (auto body = pass.dominant_styles.find("Body"); body != pass.dominant_styles.end()) {
    const docx_styles::Look look = pass.styles.look(body->second);
    if (!look.font.empty()) pass.body_look.font = look.font;
    if (look.size_pt) pass.body_look.size_pt = *look.size_pt;
    pass.body_line = look.line;
  }
  // The script families of the body text's style, beside its font.
  const auto body_style = pass.dominant_styles.find("Body");
  const docx_styles::Props& families = pass.styles.run_props(
      body_style != pass.dominant_styles.end() ? std::string_view(body_style->second)
                                               : std::string_view(),
      "");
  pass.body_look.font_cs = families.font_cs.value_or("");
  pass.body_look.font_east_asia = families.font_east_asia.value_or("");
}

void read_notes(ImportPass& pass) {
  static constexpr std::array<std::array<std::string_view, 4>, 2> kKinds = {{
      {"foot", "footnotes", "w:footnote", "w:footnoteRef"},
      {"end", "endnotes", "w:endnote", "w:endnoteRef"},
  }};
  for (const auto& [kind, base, element, mark] : kKinds) {
    const auto text = read_part(pass.package, "word/" + std::string(base) + ".xml");
    if (!text) continue;
    // The runs of a note's paragraph in the notes' own style keep what
    // differs from that style; those of a paragraph in another style keep
    // what that style changes too.
    const ImportPass::NoteStyles& own = pass.note_styles[std::string(kind)] =
        styles_of_notes(pass.styles, *text, element, mark);
    BodyLook note_look = pass.body_look;
    if (!own.text.empty()) {
      const docx_styles::Look look = pass.styles.look(own.text);
      if (!look.font.empty()) note_look.font = look.font;
      if (look.size_pt) note_look.size_pt = *look.size_pt;
    }
    const std::string fallback = pass.styles.default_paragraph.value_or("");
    std::string para_style;
    RelationshipMap rels;
    NotesPart kept_from{{}, docx_shape::root_namespaces(*text), {}};
    if (auto r = read_part(pass.package, "word/_rels/" + std::string(base) + ".xml.rels")) {
      rels = relationships(*r);
      kept_from.rels = docx_shape::relationships(*r);
      kept_from.links = rels;
    }
    orvel_xml::Reader reader(*text, lenient());
    RunState run;
    bool in_run = false, in_ppr = false, in_rpr = false, in_text = false, in_instr = false;
    std::optional<std::string> link;
    std::optional<docx_model::Note> open;
    std::size_t paragraphs = 0;
    std::map<std::string, docx_model::Note> part;
    auto add = [&](std::string content) {
      if (!open) return;
      docx_model::Run r;
      if (own.text.empty()) {
        r = run_in(pass.styles, "", run, link.has_value(), pass.body_look, {});
      } else {
        const std::string& id = pass.styles.by_id.contains(para_style) ? para_style : fallback;
        r = run_in(pass.styles, RunContext{id, id != own.text}, run, link.has_value(), note_look);
      }
      if (docx_symbols::is_symbol_font(r.font)) {
        content = docx_symbols::symbol_text(content, r.font);
        r.font.clear();
      }
      r.text = std::move(content);
      if (link) r.link = *link;
      push_run(open->runs, std::move(r));
    };
    for (;;) {
      const Event& e = reader.next();
      if (e.kind == Kind::eof || e.kind == Kind::error) break;
      const std::string_view n = e.name;
      const bool start = e.kind == Kind::start;
      if (e.is_element()) {
        if (start && ((n.size() >= 8 && n.ends_with("PrChange")) || n == "w:tblGridChange" ||
                      n == "w:numberingChange" || n == "mc:Fallback")) {
          reader.skip();
          continue;
        }
        if (start && (n == "m:oMath" || n == "m:oMathPara")) {
          const std::string name(n);
          const std::size_t inner_begin = e.range.end;
          const auto whole = reader.skip();
          if (!whole || whole->end < inner_begin + name.size() + 3) continue;
          const auto inner =
              reader.input().substr(inner_begin, whole->end - name.size() - 3 - inner_begin);
          docx_math::MathContext math;
          for (auto& [tex, omml] : docx_math::kept_equations(inner, name == "m:oMathPara", math)) {
            if (!open) continue;
            docx_model::Run r;
            r.math = std::move(tex);
            r.omml = std::move(omml);
            open->runs.push_back(std::move(r));
          }
          continue;
        }
        // A note's pictures are read; an embedded object comes in as its
        // picture, kept beside; shapes, charts and diagrams are kept whole,
        // shown by their previews; of its other drawings, only the text in
        // a text box among them is.
        if (start && open && (n == "w:drawing" || n == "w:pict" || n == "w:object")) {
          bool counted = false;
          const std::string_view rest = reader.input().substr(e.range.begin);
          auto picture = note_picture(pass, rels, rest, link, counted);
          if (picture && n == "w:object")
            picture->picture->object =
                keep_object(pass, rest, {}, kept_from.namespaces, kept_from.rels);
          if (!picture && !counted && n != "w:object")
            picture = note_drawing(pass, kept_from, rest);
          if (picture && reader.skip()) {
            open->runs.push_back(std::move(*picture));
            continue;
          }
          if (!counted) ++pass.counters.drawings_in_notes;
        }
        if (n == element) {
          open.reset();
          const auto type = attr(e, "w:type");
          const auto id = attr(e, "w:id");
          if ((!type || *type == "normal") && id) {
            open.emplace();
            open->id = *id;
            open->kind = std::string(kind);
          }
          paragraphs = 0;
          if (!start && open) {
            part[open->id] = std::move(*open);
            open.reset();
          }
        } else if (n == "w:p") {
          para_style.clear();
          if (open && paragraphs > 0 && !open->runs.empty()) {
            docx_model::Run br;
            br.br = true;
            open->runs.push_back(std::move(br));
          }
          ++paragraphs;
        } else if (n == "w:r") {
          if (start) {
            run = RunState{};
            in_run = true;
          }
        } else if (n == "w:pPr") {
          in_ppr = start;
        } else if (n == "w:pStyle" && in_ppr) {
          para_style = attr(e, "w:val").value_or("");
        } else if (n == "w:rPr") {
          in_rpr = start;
        } else if (in_run && in_rpr) {
          pass.counters.long_font_names += docx_styles::long_font_names(e);
          if (n == "w:rStyle")
            run.char_style = attr(e, "w:val").value_or("");
          else
            run.props.read(e);
        } else if (n == "w:t") {
          if (start) in_text = true;
        } else if (n == "w:instrText") {
          if (start) in_instr = true;
        } else if (n == "w:hyperlink") {
          if (!start) continue;
          link.reset();
          if (auto id = attr(e, "r:id")) {
            if (auto found = rels.find(*id); found != rels.end())
              link = link_address(found->second, attr(e, "w:anchor").value_or(""));
          }
        } else if (in_run && open) {
          if (n == "w:tab") {
            add("\t");
          } else if (n == "w:noBreakHyphen") {
            add("\u2011");
          } else if (n == "w:sym") {
            // As in the body: a font's own code that names no character
            // stays that code, in its font.
            const auto code = attr(e, "w:char");
            if (auto sym = code ? docx_symbols::symbol_run(attr(e, "w:font").value_or(""), *code)
                                : std::nullopt) {
              const auto was = run.props.font;
              if (!sym->font.empty()) run.props.font = std::move(sym->font);
              add(std::move(sym->text));
              run.props.font = was;
            }
          } else if (n == "w:br") {
            docx_model::Run br;
            br.br = true;
            open->runs.push_back(std::move(br));
          }
        }
      } else if (e.kind == Kind::text || e.kind == Kind::ref) {
        std::string content = e.kind == Kind::ref ? general_ref(e.name) : std::string(e.text);
        if (in_text && !in_instr && open && !content.empty()) add(std::move(content));
      } else if (e.kind == Kind::end) {
        if (n == "w:r") {
          in_run = false;
        } else if (n == "w:rPr") {
          in_rpr = false;
        } else if (n == "w:pPr") {
          in_ppr = false;
        } else if (n == "w:t") {
          in_text = false;
        } else if (n == "w:instrText") {
          in_instr = false;
        } else if (n == "w:hyperlink") {
          link.reset();
        } else if (n == element && open) {
          while (!open->runs.empty() && open->runs.back().br) open->runs.pop_back();
          part[open->id] = std::move(*open);
          open.reset();
        }
      }
    }
    for (auto& [id, note] : part) pass.notes_by_key[{std::string(kind), id}] = std::move(note);
  }
}

}  // namespace orvel_docx::docx_import
