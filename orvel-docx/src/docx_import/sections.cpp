// Section properties: each w:sectPr read into a Sect, closed after the
// paragraph that carries it (or at the end of the body), and after the body
// the sections laid out: a page break naming each section that starts a new
// page, a section mark for a continuous one that changes the page, columns
// blocks for sections set in columns, and the first section's page as the
// document's.
#include <algorithm>
#include <cmath>
#include <string>

#include "docx_common/attributes.h"
#include "docx_import/stages.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"
#include "docx_styles/para_props.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace {

using docx_model::Block;
using docx_model::Page;
using orvel_xml::Event;
using orvel_xml::Kind;

// In twips, like the attributes they stand in for. mm_of turns them into 210.0 by 297.0 mm.
inline constexpr double kDefaultWidth = 11906, kDefaultHeight = 16838;

// A plain decimal number: sign, digits, one optional fraction. No exponent,
// no "inf" or "nan".
std::optional<double> strict_decimal(std::string_view text) {
  // Checks the whole text by hand before any conversion, because strtod alone would also take
  // exponents, "inf", leading spaces and trailing text.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  // At least one digit must come before the point, so ".5" is refused, and more than 12 such
  // digits are refused too. The sign is not counted.
  if (i == digits || i - digits > 12) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t fraction = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    // A point needs a digit after it: "12.5" passes and "12." does not.
    if (i == fraction) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  return std::strtod(std::string(text).c_str(), nullptr);
}

// There are 1440 twips to an inch and 25.4 mm to an inch; the result is rounded to a tenth. 12240
// twips give 215.9 mm.
double mm_of(double twips) { return std::round(twips * 25.4 / 1440 * 10) / 10; }

// A page side in twips: 1 to 22 inches, else the default.
double side(std::optional<std::string_view> text, double fallback) {
  if (!text) return fallback;
  const auto v = strict_decimal(*text);
  // The bounds are 1440 and 31680 twips, both included. Text that is not a plain number gets the
  // default, just like a missing attribute.
  return v && *v >= 1440 && *v <= 31680 ? *v : fallback;
}

// Sizes and margins are compared with 0.15 mm of slack. Values rounded to a tenth may thus differ
// by one step (0.1) and still match, but not by two (0.2). The header and footer distances take no
// part.
bool same_page(const Page& a, const Page& b) {
  if (std::fabs(a.width_mm - b.width_mm) > 0.15F || std::fabs(a.height_mm - b.height_mm) > 0.15F ||
      a.landscape != b.landscape || a.margins.size() != b.margins.size())
    return false;
  for (std::size_t i = 0; i < a.margins.size(); ++i)
    if (std::fabs(a.margins[i] - b.margins[i]) > 0.15F) return false;
  return true;
}

// A page break that belongs to no section. build_sections removes such a break when a section's
// own break follows directly, and must not remove one that carries a section's id.
bool bare_page_break(const Block& b) { return b.kind == "pagebreak" && b.section.empty(); }

// An attribute's value without the white space around it.
std::string trimmed(std::string_view text) {
  // Also drops one leading plus sign, after the white space: " +5 " becomes "5".
  text = orvel_base::trim(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  return std::string(text);
}

// Whether line_restart is set tells if the section has line numbers at all. It may be set to an
// empty string, which still means numbered lines.
std::optional<docx_model::LineNumbers> line_numbers_of(const Sect& s) {
  if (!s.line_restart) return std::nullopt;
  docx_model::LineNumbers n;
  n.restart = *s.line_restart;
  n.start = s.line_start;
  n.distance = s.line_distance;
  n.count_by = s.line_count_by;
  return n;
}

docx_model::SectionDirection direction_of(const Sect& s) {
  docx_model::SectionDirection d;
  d.text_direction = s.text_direction;
  d.bidi = s.bidi;
  // The kept tokens become one string with ";" between them, so same_direction can compare them as
  // text; the same tokens in another order count as different.
  for (const auto& token : s.kept) {
    if (!d.kept.empty()) d.kept += ';';
    d.kept += token;
  }
  return d;
}

bool same_lines(const std::optional<docx_model::LineNumbers>& a,
                const std::optional<docx_model::LineNumbers>& b) {
  // Two sections without line numbers count as the same, and one with against one without as
  // different. Past these two tests both values exist and can be read.
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return a->count_by == b->count_by && a->start == b->start && a->distance == b->distance &&
         a->restart == b->restart;
}

bool same_direction(const docx_model::SectionDirection& a, const docx_model::SectionDirection& b) {
  return a.bidi == b.bidi && a.text_direction == b.text_direction && a.kept == b.kept;
}

bool plain_direction(const docx_model::SectionDirection& d) {
  return same_direction(d, docx_model::SectionDirection{});
}

// The section's blocks [first, next) of `taken` in columns, with a sidebar
// when two columns of unequal widths are split by a column break.
Block columns_block(const Sect& s, std::vector<Block>& taken, std::size_t first, std::size_t next,
                    const std::vector<std::size_t>& column_breaks) {
  Block columns;
  columns.kind = "columns";
  // The model's block gets at most four columns, even when the section asks for more.
  columns.count = std::min<std::uint32_t>(s.column_count, 4);
  columns.gap_mm = static_cast<float>(s.column_gap_mm);
  columns.rule = s.column_rule;
  const std::size_t n = next - first;
  // Looks for a break strictly inside the section, so that both sides get at least one block. The
  // positions are indexes into the body as it was read, the same numbering as `first` and `next`.
  const auto inside = std::find_if(column_breaks.begin(), column_breaks.end(),
                                   [&](std::size_t p) { return p > first && p < first + n; });
  // Columns of equal width hold the single mark -1 in column_widths, so the size test already
  // rules them out. A width of 0, stored when w:w cannot be read, is ruled out as well.
  if (inside != column_breaks.end() && s.column_count == 2 && s.column_widths.size() == 2 &&
      s.column_widths[0] > 0 && s.column_widths[1] > 0 &&
      s.column_widths[0] != s.column_widths[1]) {
    const auto w0 = static_cast<float>(s.column_widths[0]);
    const auto w1 = static_cast<float>(s.column_widths[1]);
    // The narrower column is the sidebar. With blocks 10 to 17, a break at 13 and widths 3000 and
    // 6000, `before` is 3, so the sidebar is "left" with 3 blocks; with the widths swapped it is
    // "right" with 8 - 3 = 5.
    const std::size_t before = *inside - first;
    columns.sidebar = w0 < w1 ? "left" : "right";
    columns.side_blocks = static_cast<std::uint32_t>(w0 < w1 ? before : n - before);
    const auto space = static_cast<float>(std::max<std::int64_t>(s.column_space_twips, 0));
    // The side's share of both widths and the space between: 3000 * 100 / (3000 + 6000 + 720) is
    // 30.9, rounded to 31. A negative space was raised to 0 above.
    columns.side_width_pct = std::round(std::min(w0, w1) * 100.0F / (w0 + w1 + space));
  }
  columns.blocks.reserve(n);
  // The blocks are moved, so their places in `taken` must not be read again.
  for (std::size_t i = first; i < next; ++i) columns.blocks.push_back(std::move(taken[i]));
  return columns;
}

}  // namespace

// Always gives a page, since a bad or missing side falls back to its default; the caller relies on
// this when it reads the result without a test. Margins and header distances stay as a new Page
// has them.
std::optional<Page> strict_page(std::optional<std::string_view> w,
                                std::optional<std::string_view> h,
                                std::optional<std::string_view> orient) {
  Page page;
  page.width_mm = static_cast<float>(mm_of(side(w, kDefaultWidth)));
  page.height_mm = static_cast<float>(mm_of(side(h, kDefaultHeight)));
  page.landscape = orient ? *orient == "landscape" : page.width_mm > page.height_mm;
  // Any value other than "landscape" leaves the choice to the sides, as a missing one does: 16838
  // by 11906 marked "portrait" still comes out as landscape. The sides are never swapped.
  if (orient && *orient != "landscape") page.landscape = page.width_mm > page.height_mm;
  return page;
}

// Margins top, right, bottom, left: 0 to 2/5 of their side, else 25 mm.
std::vector<float> strict_margins(const Page& page, const Event& e) {
  static constexpr std::string_view kNames[] = {"w:top", "w:right", "w:bottom", "w:left"};
  std::vector<float> out;
  for (std::size_t i = 0; i < 4; ++i) {
    // Even places are top and bottom and go by the height, odd ones by the width. A page of 210 by
    // 297 mm allows 84 mm at the left and right and 118.8 mm at the top and bottom.
    const float limit = (i % 2 == 0 ? page.height_mm : page.width_mm) * 2 / 5;
    float mm = 25;
    if (auto text = attr(e, kNames[i])) {
      if (auto v = strict_decimal(*text)) {
        const double m = mm_of(*v);
        if (m >= 0 && m <= limit) mm = static_cast<float>(m);
      }
    }
    out.push_back(mm);
  }
  return out;
}

bool on_section_element(ImportPass& pass, const Event& e) {
  const std::string_view n = e.name;
  if (n == "w:sectPr") {
    if (e.kind == Kind::start) {
      // Only a start event opens a section, and it opens a fresh one, so nothing from the section
      // before carries over.
      pass.open_section.emplace();
      // Section properties in a table cell or a text box make no section.
      pass.open_section->ignored = pass.table.has_value() || !pass.text_boxes.empty();
      if (pass.in_paragraph && !pass.open_section->ignored) pass.para.has_sect = true;
    }
    return true;
  }
  if (!pass.open_section) return false;
  Sect& s = *pass.open_section;
  if (n == "w:pgSz") {
    const auto w = attr(e, "w:w"), h = attr(e, "w:h"), o = attr(e, "w:orient");
    Page page = *strict_page(w ? std::optional<std::string_view>(*w) : std::nullopt,
                             h ? std::optional<std::string_view>(*h) : std::nullopt,
                             o ? std::optional<std::string_view>(*o) : std::nullopt);
    // The size is read into a new Page, so margins and distances from a w:pgMar that came first
    // have to be carried over or they would be lost.
    if (s.page) {
      page.margins = s.page->margins;
      page.header_mm = s.page->header_mm;
      page.footer_mm = s.page->footer_mm;
    }
    s.page = std::move(page);
  } else if (n == "w:pgMar") {
    // Without a w:pgSz so far, a default page is made, because the margin limits need its sides.
    if (!s.page) s.page.emplace();
    s.page->margins = strict_margins(*s.page, e);
    // The header and footer distances: 0 to 2/5 of the sheet's height, not
    // rounded, so that the twips written back are the twips read.
    const auto distance = [&](std::string_view name) -> std::optional<float> {
      const auto text = attr(e, name);
      const auto v = text ? strict_decimal(*text) : std::nullopt;
      if (!v) return std::nullopt;
      const double mm = *v * 25.4 / 1440;
      // Out of range leaves the distance unset and does not put a default in. In range, 708 twips
      // stay 12.488 mm; rounded to 12.5 they would go back as 709.
      if (!(mm >= 0 && mm <= s.page->height_mm * 2 / 5)) return std::nullopt;
      return static_cast<float>(mm);
    };
    s.page->header_mm = distance("w:header");
    s.page->footer_mm = distance("w:footer");
  } else if (n == "w:cols") {
    s.column_count = attr_u32(attr(e, "w:num").value_or("")).value_or(1);
    if (auto space = attr_f32(attr(e, "w:space").value_or(""));
        space && std::isfinite(*space) && *space >= 0 && *space < 31680)
      s.column_gap_mm = std::round(*space * 25.4 / 1440 * 100) / 100;  // to the twip again
    const std::string sep = attr(e, "w:sep").value_or("");
    s.column_rule = sep == "1" || sep == "on" || sep == "true";
    // Kept in twips beside the gap in millimetres, because the sidebar's share is worked out with
    // column widths, which are in twips. It may be negative here; columns_block raises it to 0.
    s.column_space_twips = attr_i64(attr(e, "w:space").value_or("")).value_or(720);
    const auto equal = attr(e, "w:equalWidth");
    // Unless equal widths are turned off, the list gets the single value -1, which makes the w:col
    // branch below ignore the widths that follow.
    if (!(equal && (*equal == "0" || *equal == "off" || *equal == "false")))
      s.column_widths.assign(1, -1);
  } else if (n == "w:col") {
    // Takes at most 64 widths, so a long run of w:col elements cannot grow the list without end.
    if ((s.column_widths.empty() || s.column_widths.front() != -1) && s.column_widths.size() < 64)
      s.column_widths.push_back(attr_i64(attr(e, "w:w").value_or("")).value_or(0));
  } else if (n == "w:lnNumType") {
    const auto count_by = attr_u32(trimmed(attr(e, "w:countBy").value_or("")));
    // A step of 0 or one that cannot be read counts as 1, so the step is never 0.
    s.line_count_by = count_by && *count_by > 0 ? *count_by : 1;
    s.line_start = attr_u32(trimmed(attr(e, "w:start").value_or("")));
    s.line_distance = attr_u32(trimmed(attr(e, "w:distance").value_or("")));
    const std::string restart = attr(e, "w:restart").value_or("");
    // An unknown value becomes an empty string, not an unset one: the section still has line
    // numbers, and line_numbers_of tells by this field.
    s.line_restart =
        restart == "newPage" || restart == "newSection" || restart == "continuous" ? restart : "";
  } else if (n == "w:textDirection") {
    const std::string v = attr(e, "w:val").value_or("");
    const bool known =
        v == "lrTb" || v == "tbRl" || v == "btLr" || v == "lrTbV" || v == "tbRlV" || v == "tbLrV";
    s.text_direction = known ? v : "";
  } else if (n == "w:bidi") {
    s.bidi = on_off_attr(e);
  } else if (n == "w:pgBorders") {
    const std::string from = attr(e, "w:offsetFrom").value_or("text");
    const std::string display = attr(e, "w:display").value_or("allPages");
    s.border_offset = from == "page" ? "page" : "text";
    s.border_display = display == "firstPage" || display == "notFirstPage" ? display : "allPages";
  } else if (n == "w:top" || n == "w:left" || n == "w:start" || n == "w:bottom" || n == "w:right" ||
             n == "w:end") {
    // Inside section properties only page borders have sides.
    const std::size_t side = n == "w:top"                      ? 0
                             : n == "w:left" || n == "w:start" ? 1
                             : n == "w:bottom"                 ? 2
                                                               : 3;
    const std::string entry = docx_styles::border_entry(e, true);
    // The four places are top, left, bottom, right, which is not the order of the margins. A side
    // set to "nil" is stored as empty, the same as no border.
    s.border_sides[side] = entry == "nil" ? "" : entry;
  } else if (n == "w:docGrid" || n == "w:formProt" || n == "w:paperSrc" || n == "w:noEndnote") {
    docx_keep::read(e, docx_keep::kSectionGroup, s.kept);
  } else if (n == "w:type") {
    // May be empty; build_sections reads an empty type as a section that starts a new page.
    s.break_type = attr(e, "w:val").value_or("");
  } else if (n == "w:titlePg") {
    s.title_page = on_off_attr(e);
  } else if (n == "w:pgNumType") {
    s.restart = attr_i64(attr(e, "w:start").value_or(""));
    const std::string fmt = attr(e, "w:fmt").value_or("");
    // Formats outside this list become empty. build_sections then writes "decimal" for a section
    // on a new page and leaves the field empty for a continuous one.
    s.number_format = fmt == "decimal" || fmt == "upperRoman" || fmt == "lowerRoman" ||
                              fmt == "upperLetter" || fmt == "lowerLetter" ||
                              fmt == "arabicAbjad" || fmt == "arabicAlpha"
                          ? fmt
                          : "";
  } else if (n == "w:headerReference" || n == "w:footerReference") {
    const auto id = attr(e, "r:id");
    // A reference without an id names no part and is dropped, but the event still counts as
    // handled.
    if (!id) return true;
    std::string kind = n == "w:headerReference" ? "header" : "footer";
    const std::string type = attr(e, "w:type").value_or("");
    // A first-page header becomes "headerFirst" and an even-page footer "footerEven"; any other
    // type keeps the plain "header" or "footer".
    if (type == "first") kind += "First";
    if (type == "even") kind += "Even";
    s.refs.emplace_back(std::move(kind), *id);
  }
  return true;  // nothing inside a section's properties is a paragraph's
}

// Properties inside a paragraph wait in pending_section until close_pending_section; those at the
// end of the body are stored at once.
void on_section_end(ImportPass& pass) {
  if (!pass.open_section) return;
  Sect s = std::move(*pass.open_section);
  // The open section is cleared before the test for ignored ones, so that one from a table or text
  // box is closed too and later elements are not taken for section properties.
  pass.open_section.reset();
  if (s.ignored) return;
  if (pass.in_paragraph) {
    pass.pending_section = std::move(s);
    return;
  }
  flush_pending_list(pass);
  // Stands for "to the end of the body", whatever its length turns out to be; build_sections cuts
  // it down to the real count.
  s.end = SIZE_MAX;
  pass.sections.push_back(std::move(s));
}

// Call only when pending_section is set, as it is read without a test, and only after the
// paragraph that carries it is in the body, since a section includes that paragraph.
void close_pending_section(ImportPass& pass) {
  Sect s = std::move(*pass.pending_section);
  pass.pending_section.reset();
  flush_pending_list(pass);
  // Taken after the pending list is flushed, or the list's blocks would fall into the next
  // section. The end is exclusive: with 12 blocks in the body the section stops at block 11 and
  // the next begins at 12.
  s.end = pass.body.size();
  pass.sections.push_back(std::move(s));
}

// A section's page borders as the model keeps them, or empty.
std::string page_borders_of(const Sect& s) {
  // Offset, display and the four sides are joined with "|", and an empty side keeps its place, so
  // the parts can be told apart by position. If the check refuses the result, the section gets no
  // borders at all.
  std::string out = s.border_offset + "|" + s.border_display;
  for (const auto& side : s.border_sides) out += "|" + side;
  return docx_model::page_borders_ok(out) ? out : std::string();
}

// Rebuilds pass.body from the blocks read, section by section. Needs the headers and footers
// already stored in section_furniture, since each section takes its own from there.
void build_sections(ImportPass& pass) {
  if (pass.sections.empty()) return;
  docx_model::Document& doc = pass.doc;
  const Sect& head = pass.sections.front();
  // The first section's settings become the document's. Later sections store line numbers,
  // direction and page only where they differ from these.
  doc.line_numbers = line_numbers_of(head);
  doc.page_borders = page_borders_of(head);
  if (const auto d = direction_of(head); !plain_direction(d)) doc.section_direction = d;
  // One section in one column: the body stays as it is.
  if (pass.sections.size() == 1 && head.column_count <= 1) return;

  const docx_model::SectionDirection doc_direction =
      doc.section_direction.value_or(docx_model::SectionDirection{});
  std::vector<Block> taken = std::move(pass.body);
  pass.body = std::vector<Block>();
  // A section adds at most a mark and a columns block, so the room reserved is enough.
  pass.body.reserve(taken.size() + 2 * pass.sections.size());
  // Two pages are followed: base_page is that of the last section that started a new page, and
  // `current` that of the section just before.
  Page base_page = doc.page;
  Page current = head.page.value_or(doc.page);
  std::size_t next = 0;
  for (std::size_t k = 0; k < pass.sections.size(); ++k) {
    const Sect& s = pass.sections[k];
    const bool last = k + 1 == pass.sections.size();
    // The last section takes all that is left. For the others the end never lies before the start
    // or past the body: ends of 5, 3 and SIZE_MAX over 9 blocks give 0 to 5, an empty section, and
    // 5 to 9.
    const std::size_t end = last ? taken.size() : std::min(std::max(s.end, next), taken.size());
    const std::size_t first = next;
    next = std::max(next, end);
    const std::string& t = s.break_type;
    // Anything else, "continuous" and "nextColumn" included, goes on on the same page.
    const bool new_page = t.empty() || t == "nextPage" || t == "evenPage" || t == "oddPage";
    std::optional<Page> changed;
    if (!new_page && s.page && !same_page(*s.page, current)) changed = s.page;
    // Columns going on on the same page are a section of their own: the
    // columns block, which closes it with its own properties.
    const bool in_columns = !new_page && !changed && s.column_count > 1 && first < next;
    // The first section gets no mark, as its settings are the document's.
    if (k > 0 && !in_columns) {
      const auto lines = line_numbers_of(s);
      const auto direction = direction_of(s);
      // Counts from the first section as 0, so the second is "ws1". The same id is the key in
      // section_furniture and hidden_sections and has to be built alike wherever those are filled.
      const std::string id = "ws" + std::to_string(k);
      docx_model::Section section;
      section.id = id;
      section.restart = s.restart;
      section.different_first_page = s.title_page;
      section.page_borders = page_borders_of(s);
      if (!same_lines(lines, doc.line_numbers)) section.line_numbers = lines;
      // Unset line numbers mean "as in the document", so a section without any in a document that
      // has them needs this flag to say so.
      section.no_line_numbers = !lines && doc.line_numbers.has_value();
      if (!same_direction(direction, doc_direction)) section.direction = direction;
      if (auto own = pass.section_furniture.find(id); own != pass.section_furniture.end()) {
        section.furniture = std::move(own->second);
        pass.section_furniture.erase(own);
      }
      if (new_page) {
        // A page break just before the section's own would leave an empty page, so the plain one
        // gives way.
        if (!pass.body.empty() && bare_page_break(pass.body.back())) pass.body.pop_back();
        Block mark;
        mark.kind = "pagebreak";
        mark.section = id;
        pass.body.push_back(std::move(mark));
        section.section_break = t.empty() ? "nextPage" : t;
        section.format = s.number_format.empty() ? "decimal" : s.number_format;
        // Compared with the document's page, not with the section before, because a section
        // without a page of its own is read as having the document's.
        if (s.page && !same_page(*s.page, doc.page)) section.page = s.page;
        section.hidden = std::find(pass.hidden_sections.begin(), pass.hidden_sections.end(), id) !=
                         pass.hidden_sections.end();
        // Later continuous sections are measured against this page. One that differs from it in
        // size or orientation is counted for the report, and one that changes only its margins is
        // not.
        base_page = s.page.value_or(doc.page);
      } else {
        // A section that goes on on the same page (continuous, or from the
        // next column, which goes back as continuous) is a mark of its own, so that it goes back to
        // Word with its settings and its headers and footers even where it repeats the section
        // before.
        if (changed && (std::fabs(changed->width_mm - base_page.width_mm) > 0.15F ||
                        std::fabs(changed->height_mm - base_page.height_mm) > 0.15F ||
                        changed->landscape != base_page.landscape))
          ++pass.counters.sections_page_size_changes;
        Block mark;
        mark.kind = "sectionmark";
        mark.section = id;
        pass.body.push_back(std::move(mark));
        section.section_break = "continuous";
        section.format = s.number_format;
        // A continuous section that names no page stays on the page of the section before it,
        // unlike one on a new page, which falls back to the document's.
        const Page& page = s.page ? *s.page : current;
        if (!same_page(page, doc.page)) section.page = page;
      }
      doc.sections.push_back(std::move(section));
    }
    // Updated only after the mark is made, since the test for a changed page above needs the page
    // of the section before.
    if (s.page) current = *s.page;
    // Also holds for sections that got a mark, so their columns block stands right after it. An
    // empty section gets no columns block.
    if (s.column_count > 1 && first < next) {
      pass.body.push_back(columns_block(s, taken, first, next, pass.column_breaks));
    } else {
      for (std::size_t i = first; i < next; ++i) pass.body.push_back(std::move(taken[i]));
    }
  }
  for (; next < taken.size(); ++next) pass.body.push_back(std::move(taken[next]));
}

}  // namespace orvel_docx::docx_import
