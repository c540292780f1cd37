// word/styles.xml: the document defaults, the writer's own paragraph styles
// adjusted by the editor's looks, the table styles kept from the opened file,
// the note and comment styles and the contents-list styles.
#include <cmath>

#include "docx_common/style_rules.h"
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_tablestyle/table_styles.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

struct Own {
  std::string_view id, name;
  int size, before, after;
  bool bold, italic;
  int outline;  // -1: none
};

constexpr Own kOwn[] = {
    {"Title", "Title", 56, 0, 120, false, false, -1},
    {"Subtitle", "Subtitle", 26, 0, 360, false, false, -1},
    {"Heading1", "heading 1", 34, 320, 100, true, false, 0},
    {"Heading2", "heading 2", 28, 280, 90, true, false, 1},
    {"Heading3", "heading 3", 24, 260, 80, true, false, 2},
    {"Heading4", "heading 4", 22, 240, 70, true, false, 3},
    {"Heading5", "heading 5", 22, 220, 60, true, true, 4},
    {"Heading6", "heading 6", 20, 200, 60, true, false, 5},
    {"Body", "Body Text", 22, 0, 120, false, false, -1},
    {"Quote", "Quote", 22, 120, 120, false, true, -1},
    {"Code", "HTML Preformatted", 20, 80, 80, false, false, -1},
    {"Caption", "caption", 18, 60, 200, false, false, -1},
    {"ListParagraph", "List Paragraph", 22, 0, 60, false, false, -1},
};

std::string fonts(std::string_view f) { return fonts_xml(f, "", "", ""); }

std::string size(std::int64_t half_points) {
  const std::string v = std::to_string(half_points);
  return R"(<w:sz w:val=")" + v + R"("/><w:szCs w:val=")" + v + R"("/>)";
}

bool body_size_ok(std::optional<float> s) { return s && *s >= 4 && *s <= 72; }

// The look's colour as "w:color", or nothing when it is not six hex digits.
std::string look_colour(const model::StyleLook& look) {
  std::string_view colour = orvel_base::trim_white_space(look.color);
  while (colour.starts_with('#')) colour.remove_prefix(1);
  if (!docx_model::hex_colour_ok(colour)) return {};
  return R"(<w:color w:val=")" + docx_model::hex_colour_upper(colour) + R"("/>)";
}

std::string look_rpr(const model::StyleLook& look, std::int64_t default_size) {
  std::string out;
  const std::string_view font = orvel_base::trim_white_space(look.font);
  if (!font.empty()) out += fonts(font);
  out += look_colour(look);
  if (body_size_ok(look.size_pt)) {
    const std::int64_t n = round_i(*look.size_pt * 2.0f);
    if (n != default_size) out += size(n);
  }
  return out;
}

std::string look_spacing(const WriteState& ws, const model::StyleLook& look) {
  std::vector<model::Run> runs(1);
  runs[0].font = look.font;
  return spacing_of(ws, look.before_pt, look.after_pt, look.line_height, runs);
}

const model::StyleLook* look_of(const std::vector<model::StyleLook>& looks, std::string_view id) {
  for (const auto& l : looks)
    if (l.style == id) return &l;
  return nullptr;
}

// A look as the reader gives it holds what its style inherits from the
// document's defaults too (the body font, the default line, and for a
// contents-list style no space before); what equals those defaults is left
// to them, so a file written, read and written again keeps the same styles.
model::StyleLook own_look(const WriteState& ws, model::StyleLook look, std::string_view body_font,
                          bool contents) {
  if (contents && look.before_pt && *look.before_pt == 0) look.before_pt.reset();
  if (!look.line_height.empty()) {
    std::vector<model::Run> runs(1);
    runs[0].font = look.font;
    const std::string line = spacing_of(ws, std::nullopt, std::nullopt, look.line_height, runs);
    // The default line, 276 twentieths "auto", read as a multiple of the
    // font's own line and written back, may come back a unit apart.
    for (const char* near : {"275", "276", "277"})
      if (line == R"(<w:spacing w:line=")" + std::string(near) + R"(" w:lineRule="auto"/>)")
        look.line_height.clear();
  }
  if (orvel_base::trim_white_space(look.font) == body_font) look.font.clear();
  return look;
}

// A note text style: the writer's own (9 points, no space after) unless the
// document brings a look for it, as a Word file's notes in a style of their
// own do; the look then gives the style's direction, spacing, indent,
// alignment, kept paragraph properties, font, emphasis, colour and size.
std::string note_text_style(const WriteState& ws, const std::vector<model::StyleLook>& looks,
                            std::string_view id, std::string_view name, std::string_view body_font,
                            std::int64_t default_size) {
  std::string out = R"(<w:style w:type="paragraph" w:styleId=")" + std::string(id) +
                    R"("><w:name w:val=")" + std::string(name) +
                    R"("/><w:basedOn w:val="Normal"/><w:pPr>)";
  const model::StyleLook* given = look_of(looks, id);
  if (!given)
    return out + R"(<w:spacing w:after="0"/></w:pPr><w:rPr>)" + size(18) + "</w:rPr></w:style>";
  // No space before is the default the reader also gives a style without
  // one, as for a contents line: left to it, the writer's own style read
  // back and written again gives the same bytes.
  const model::StyleLook look = own_look(ws, *given, body_font, true);
  out += docx_keep::xml(look.kept, 1, {"framePr"});
  out += docx_keep::xml(look.kept, 1,
                        {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
                         "topLinePunct", "autoSpaceDE", "autoSpaceDN"});
  if (look.rtl) out += "<w:bidi/>";
  out += docx_keep::xml(look.kept, 1, {"adjustRightInd", "snapToGrid"});
  const std::string spacing = look_spacing(ws, look);
  out += !spacing.empty() ? spacing : R"(<w:spacing w:after="0"/>)";
  if (look.first_line_pt && std::isfinite(*look.first_line_pt) && *look.first_line_pt != 0 &&
      std::fabs(*look.first_line_pt) <= 200) {
    const std::string n = std::to_string(round_i(std::fabs(*look.first_line_pt) * 20.0f));
    out += *look.first_line_pt > 0 ? R"(<w:ind w:firstLine=")" + n + R"("/>)"
                                   : R"(<w:ind w:left=")" + n + R"(" w:hanging=")" + n + R"("/>)";
  }
  out += docx_keep::xml(look.kept, 1, {"mirrorIndents"});
  if (look.align != "left") out += align_xml(look.align);
  out += docx_keep::xml(look.kept, 1, {"textAlignment"});
  out += "</w:pPr><w:rPr>";
  const std::string_view font = orvel_base::trim_white_space(look.font);
  if (!font.empty()) out += fonts(font);
  if (look.bold.value_or(false)) out += "<w:b/>";
  if (look.italic.value_or(false)) out += "<w:i/>";
  out += look_colour(look);
  if (body_size_ok(look.size_pt)) {
    if (const std::int64_t n = round_i(*look.size_pt * 2.0f); n != default_size) out += size(n);
  }
  return out + "</w:rPr></w:style>";
}

// A note number style: raised, in the family, emphasis, colour and size
// the document's look for it gives, if any.
std::string note_mark_style(const std::vector<model::StyleLook>& looks, std::string_view id,
                            std::string_view name, std::int64_t default_size) {
  std::string out = R"(<w:style w:type="character" w:styleId=")" + std::string(id) +
                    R"("><w:name w:val=")" + std::string(name) + R"("/><w:rPr>)";
  if (const model::StyleLook* look = look_of(looks, id)) {
    const std::string_view font = orvel_base::trim_white_space(look->font);
    if (!font.empty()) out += fonts(font);
    if (look->bold.value_or(false)) out += "<w:b/>";
    if (look->italic.value_or(false)) out += "<w:i/>";
    out += look_colour(*look);
    if (body_size_ok(look->size_pt)) {
      if (const std::int64_t n = round_i(*look->size_pt * 2.0f); n != default_size) out += size(n);
    }
  }
  return out + R"(<w:vertAlign w:val="superscript"/></w:rPr></w:style>)";
}

}  // namespace

std::vector<model::Pair> kept_table_styles(const model::Document& document) {
  std::vector<model::Pair> out;
  for (auto& pair : docx_tablestyle::clean(document.table_styles)) {
    // The writer's own grid, read back from a file it wrote, is made again.
    if (pair.first == "TableGrid" && pair.second == own_table_grid_xml()) continue;
    // Only ids Word reads back as a plain style id.
    const bool id_ok = !pair.first.empty() && pair.first.size() <= 253 &&
                       std::all_of(pair.first.begin(), pair.first.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
                       });
    if (id_ok && !style_id_reserved(pair.first)) out.push_back(std::move(pair));
  }
  return out;
}

std::string styles_xml_in(const WriteState& ws, const model::Document& d,
                          const std::vector<model::Pair>& table_styles) {
  std::string out(kXmlDecl);
  out.reserve(16384);
  out += "<w:styles";
  out += kMainNs;
  out += "><w:docDefaults><w:rPrDefault><w:rPr>";
  const std::string_view body_font = orvel_base::trim_white_space(d.body_font);
  out += fonts_xml(body_font.empty() ? "Georgia" : body_font, d.body_font_east_asia, d.body_font_cs,
                   "");
  const std::int64_t s = body_size_ok(d.body_size_pt) ? round_i(d.body_size_pt * 2.0f) : 22;
  out += size(s);
  out += lang_xml(d.lang, d.lang_east_asia, d.lang_bidi);
  out += "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>";
  if (d.widow_default.empty() || d.widow_default == "on") out += "<w:widowControl/>";
  if (d.widow_default == "off") out += R"(<w:widowControl w:val="0"/>)";
  out +=
      R"(<w:spacing w:after="120" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)";
  out +=
      R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>)";
  out += own_table_grid_xml();
  for (const auto& [id, xml] : table_styles)
    if (id == "TableGrid") {
      const std::string from = R"(w:styleId="TableGrid"><w:name w:val="Table Grid"/>)";
      out.replace(out.find(from), from.size(),
                  R"x(w:styleId="OrvelTableGrid"><w:name w:val="Table Grid (Ruze)"/>)x");
      break;
    }
  for (const auto& [id, xml] : table_styles) out += xml;

  for (const Own& row : kOwn) {
    const std::string_view font_default = body_font.empty() ? "Georgia" : body_font;
    std::optional<model::StyleLook> trimmed;
    if (const model::StyleLook* given = look_of(d.looks, row.id))
      trimmed =
          own_look(ws, *given,
                   row.id == "Code" || row.outline >= 0 || row.id == "Subtitle" ? std::string_view()
                                                                                : font_default,
                   false);
    const model::StyleLook* own = trimmed ? &*trimmed : nullptr;
    model::StyleLook derived;
    const model::StyleLook* look = own;
    if (!own && row.id == "ListParagraph") {
      std::optional<model::StyleLook> body;
      if (const model::StyleLook* given = look_of(d.looks, "Body"))
        body = own_look(ws, *given, font_default, false);
      if (body && !body->line_height.empty()) {
        derived.style = "ListParagraph";
        derived.font = body->font;
        derived.line_height = body->line_height;
        derived.before_pt = row.before / 20.0f;
        derived.after_pt = row.after / 20.0f;
        look = &derived;
      }
    }
    const bool heading = row.outline >= 0;
    const bool titled = row.id == "Title" || row.id == "Subtitle" || row.id.starts_with("Heading");
    const std::string kept = own ? own->kept : std::string();
    out += R"(<w:style w:type="paragraph" w:styleId=")" + std::string(row.id) +
           R"("><w:name w:val=")" + xml_escape(row.name) +
           R"("/><w:basedOn w:val="Normal"/><w:qFormat/><w:pPr>)";
    if (heading) out += "<w:keepNext/>";
    if (own) out += docx_keep::xml(kept, 1, {"framePr"});
    // The rule beside a quote is the editor's own look; a quote style read
    // from a Word file (one with a look) is drawn as that file drew it.
    if (row.id == "Quote" && !look)
      out += R"(<w:pBdr><w:left w:val="single" w:sz="12" w:space="8" w:color="C23049"/></w:pBdr>)";
    if (own) {
      out += docx_keep::xml(kept, 1,
                            {"suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
                             "topLinePunct", "autoSpaceDE", "autoSpaceDN"});
      out += docx_keep::xml(kept, 1, {"adjustRightInd", "snapToGrid"});
    }
    const std::string spacing = look ? look_spacing(ws, *look) : std::string();
    out += !spacing.empty() ? spacing
                            : R"(<w:spacing w:before=")" + std::to_string(row.before) +
                                  R"(" w:after=")" + std::to_string(row.after) + R"("/>)";
    // A look's first line comes before the quote's own indent: a Word style
    // of hanging lines (a contents line's number before its tab) keeps them.
    if (look && look->first_line_pt && std::isfinite(*look->first_line_pt) &&
        *look->first_line_pt != 0 && std::fabs(*look->first_line_pt) <= 200) {
      const std::string n = std::to_string(round_i(std::fabs(*look->first_line_pt) * 20.0f));
      out += *look->first_line_pt > 0
                 ? R"(<w:ind w:firstLine=")" + n + R"("/>)"
                 : R"(<w:ind w:left=")" + n + R"(" w:hanging=")" + n + R"("/>)";
    } else if (row.id == "Quote" && !look) {
      out += R"(<w:ind w:left="567"/>)";
    }
    if (own) out += docx_keep::xml(kept, 1, {"mirrorIndents"});
    // "left" is the default: a style that has no alignment of its own is
    // not given one because the reader names it.
    const std::string_view own_align = style_default_align(row.id);
    std::string_view align =
        look && !look->align.empty() ? std::string_view(look->align) : own_align;
    if (align == "left" && own_align.empty()) align = {};
    out += align_xml(align);
    if (own) out += docx_keep::xml(kept, 1, {"textAlignment"});
    if (heading) out += R"(<w:outlineLvl w:val=")" + std::to_string(row.outline) + R"("/>)";
    // In the schema's order: fonts, bold, italic, capitals, colour,
    // letter spacing, size.
    out += "</w:pPr><w:rPr>";
    const std::string_view look_font = look ? orvel_base::trim_white_space(look->font) : "";
    if (!look_font.empty())
      out += fonts(look_font);
    else if (row.id == "Code")
      out += fonts("Consolas");
    else if (heading || row.id == "Subtitle")
      out += fonts("Segoe UI");
    bool bold = row.bold, italic = row.italic;
    if (look) {
      // A Word style's look says what it sets: what it leaves unset is off.
      if (titled || row.id == "Quote") bold = italic = false;
      if (look->bold) bold = *look->bold;
      if (look->italic) italic = *look->italic;
    }
    if (bold) out += "<w:b/>";
    if (italic) out += "<w:i/>";
    const bool capitals = row.id == "Heading3" && !(look && titled);
    if (capitals) out += "<w:caps/>";
    const std::string colour = look ? look_colour(*look) : std::string();
    if (!colour.empty())
      out += colour;
    else if (row.id == "Caption" || row.id == "Subtitle")
      out += R"(<w:color w:val="5B6270"/>)";
    if (capitals)
      out += R"(<w:spacing w:val=")" + std::to_string(round_i(0.06f * 24 * 0.5f * 20)) + R"("/>)";
    if (look && body_size_ok(look->size_pt)) {
      if (const std::int64_t n = round_i(*look->size_pt * 2.0f); n != s) out += size(n);
    } else if (row.size != 22) {
      out += size(row.size);
    }
    out += "</w:rPr></w:style>";
  }

  const std::string_view note_font = body_font.empty() ? "Georgia" : body_font;
  out += note_text_style(ws, d.looks, "FootnoteText", "footnote text", note_font, s);
  out += note_mark_style(d.looks, "FootnoteReference", "footnote reference", s);
  out += note_text_style(ws, d.looks, "EndnoteText", "endnote text", note_font, s);
  out += note_mark_style(d.looks, "EndnoteReference", "endnote reference", s);
  out +=
      R"(<w:style w:type="paragraph" w:styleId="CommentText"><w:name w:val="annotation text"/><w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="20"/><w:szCs w:val="20"/></w:rPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="CommentReference"><w:name w:val="annotation reference"/><w:rPr><w:sz w:val="16"/><w:szCs w:val="16"/></w:rPr></w:style>)";

  for (int n = 1; n <= 9; ++n) {
    const std::string id = "TOC" + std::to_string(n);
    const model::StyleLook* given = look_of(d.looks, id);
    const std::optional<model::StyleLook> own =
        given ? std::optional(own_look(ws, *given, body_font.empty() ? "Georgia" : body_font, true))
              : std::nullopt;
    const model::StyleLook* look = own ? &*own : nullptr;
    std::string spacing = look ? look_spacing(ws, *look) : std::string();
    if (spacing.empty()) spacing = R"(<w:spacing w:after="60"/>)";
    const std::string indent =
        n > 1 ? R"(<w:ind w:left=")" + std::to_string(240 * (n - 1)) + R"("/>)" : "";
    std::string rpr = look ? look_rpr(*look, s) : std::string();
    if (!rpr.empty()) rpr = "<w:rPr>" + rpr + "</w:rPr>";
    out += R"(<w:style w:type="paragraph" w:styleId=")" + id + R"("><w:name w:val="toc )" +
           std::to_string(n) + R"("/><w:basedOn w:val="Normal"/><w:pPr>)" + spacing + indent +
           "</w:pPr>" + rpr + "</w:style>";
  }
  out += "</w:styles>";
  return out;
}

std::unordered_map<std::string, std::pair<float, std::string>> style_faces(
    const model::Document& d) {
  const std::string_view body_font = orvel_base::trim_white_space(d.body_font);
  const float body = body_size_ok(d.body_size_pt) ? round_i(d.body_size_pt * 2.0f) / 2.0f : 11;
  std::unordered_map<std::string, std::pair<float, std::string>> out;
  for (const Own& row : kOwn) {
    const model::StyleLook* look = look_of(d.looks, row.id);
    float size = row.size != 22 ? row.size / 2.0f : body;
    if (look) size = body_size_ok(look->size_pt) ? round_i(*look->size_pt * 2.0f) / 2.0f : body;
    std::string_view font = look ? orvel_base::trim_white_space(look->font) : std::string_view();
    if (font.empty())
      font = row.id == "Code"                           ? "Consolas"
             : row.outline >= 0 || row.id == "Subtitle" ? "Segoe UI"
             : body_font.empty()                        ? "Georgia"
                                                        : body_font;
    out.emplace(row.id, std::pair(size, std::string(font)));
  }
  return out;
}

}  // namespace orvel_docx::docx_export
