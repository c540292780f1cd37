// The write pass: every part built in memory in a fixed order from one
// WriteState, zipped, checked, and only then handed to the atomic
// replacement of the target file.
#include "docx_export/write.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "docx_export/package.h"
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_package/keep.h"
#include "docx_sdt/sdt.h"
#include "docx_settings/settings.h"
#include "docx_text/runs.h"
#include "orvel_base/atomic.h"

namespace orvel_docx::docx_export {

using docx_model::xml_escape;

namespace {

// The block kinds that may stand inside a content control. walk closes an open control at a block
// of another kind.
constexpr std::string_view kGroupKinds[] = {"p", "list", "table", "image", "chart", "equation"};

bool group_kind(std::string_view kind) {
  return std::find(std::begin(kGroupKinds), std::end(kGroupKinds), kind) != std::end(kGroupKinds);
}

// A paragraph that can draw the rule under it as its bottom border, or hold
// the page break before it: not a caption (Word counts it) and not a quote
// (its style draws a border).
// A paragraph that takes a page break before it as its first run, or a rule
// below it as its bottom border. Not an empty one: read back, it would be
// the break or the rule alone, and a paragraph would be lost on each save.
bool rule_carrier(const model::Block& b) {
  // walk asks this about the paragraph above a rule and about the one after a page break. A run
  // that holds nothing but a line break counts as content here.
  return b.kind == "p" && b.caption_kind.empty() && b.style != "Quote" &&
         (docx_import::runs_have_any(b.runs) ||
          std::any_of(b.runs.begin(), b.runs.end(), [](const model::Run& r) { return r.br; }));
}

// Gathers the bookmark names that contents entries point to, from blocks at the top and nested in
// others. A contents block's own toc_marks are passed over, though its nested blocks are still
// walked.
void collect(const std::vector<model::Block>& blocks, std::unordered_set<std::string>& names) {
  for (const auto& b : blocks) {
    if (b.kind != "contents")
      for (const auto& m : b.toc_marks)
        if (toc_mark_ok(m)) names.insert(m);
    collect(b.blocks, names);
  }
}

// No wrap, or a mode outside this list, means that the object stands in the line of text.
bool floats(const std::optional<model::Wrap>& wrap) {
  static constexpr std::string_view kModes[] = {"square",     "tight",  "through",
                                                "top-bottom", "behind", "front"};
  if (!wrap) return false;
  return std::find(std::begin(kModes), std::end(kModes), wrap->mode) != std::end(kModes);
}

// The first section with the id wins. The pointer goes into the document, which must outlive its
// use; an empty or unknown id gives null.
const model::Section* section_named(const model::Document& d, std::string_view id) {
  if (id.empty()) return nullptr;
  for (const auto& s : d.sections)
    if (s.id == id) return &s;
  return nullptr;
}

std::string kept_section(const std::optional<model::SectionDirection>& d,
                         std::initializer_list<std::string_view> n) {
  return d ? docx_keep::xml(d->kept, 3, n) : std::string();
}

// Gathers the text of w:body while walk goes through the blocks. Word stores a section's
// properties at its end, so the properties of the section being filled wait in `section` until a
// mark, columns or the end of the document closes it. The references must outlive the object.
struct Body {
  WriteState& ws;
  const model::Document& d;
  const Furniture& furniture;
  SectProps section;
  std::string text;
  // The offset in `text` where the open section begins; comparing it with the size of `text` tells
  // whether anything has been written in that section.
  std::size_t section_start = 0;
  // Set once columns have been written and cleared by the next mark. It stays set while ordinary
  // blocks follow the columns.
  bool after_columns = false;
  // Floating drawings, pictures and charts waiting for the next paragraph.
  std::string held;

  // Writes a block's text, the held drawings right after the properties of
  // its paragraph (or in a paragraph of their own before it).
  void put(std::string xml) {
    if (!held.empty()) {
      // The comparison takes a plain "<w:p>". Text that starts otherwise, a table for one, gets
      // the held drawings in a paragraph of their own before it.
      if (xml.starts_with("<w:p>")) {
        // 5 is the length of "<w:p>". With "<w:p><w:pPr>…</w:pPr>" the position moves past the
        // closing tag, 8 characters long, because the properties must be the first child of a
        // paragraph.
        std::size_t at = 5;
        if (xml.compare(at, 7, "<w:pPr>") == 0) {
          const std::size_t end = xml.find("</w:pPr>", at);
          if (end != std::string::npos) at = end + 8;
        }
        xml.insert(at, held);
      } else {
        text += "<w:p>" + held + "</w:p>";
      }
      held.clear();
    }
    text += xml;
  }

  // Needed where no later paragraph can take the drawings: before a section ends, before columns
  // and at the end of the blocks. Without it they would move into the next section or be lost.
  void flush_held() {
    if (!held.empty()) text += "<w:p>" + held + "</w:p>";
    held.clear();
  }

  // The one way to change the open section: the write state holds copies of its line numbers and
  // direction, and these must change with it.
  void set_section(SectProps p) {
    section = std::move(p);
    ws.line_numbers_xml = section.line_numbers;
    ws.section_direction_xml = section.kept + section.direction;
  }

  // What a section does not set for itself comes from the document: direction, page and line
  // numbers. no_line_numbers goes before both and gives none.
  SectProps props_of(const model::Section& s) const {
    SectProps p;
    p.restart = s.restart;
    p.brk = s.section_break;
    p.format = s.format;
    if (auto it = furniture.section_refs.find(s.id); it != furniture.section_refs.end())
      p.refs = it->second;
    p.title_page = s.different_first_page;
    p.hidden = s.hidden;
    // Taken as a whole from the section or from the document; the fields of the two are not mixed.
    const auto& direction = s.direction ? s.direction : d.section_direction;
    auto [page, width] = page_props(s.page ? *s.page : d.page);
    p.page = page + kept_section(direction, {"paperSrc"}) + page_borders_xml(s.page_borders);
    p.width = width;
    p.line_numbers = s.no_line_numbers
                         ? std::string()
                         : line_numbers_xml(s.line_numbers ? s.line_numbers : d.line_numbers);
    p.kept = kept_section(direction, {"formProt", "noEndnote"});
    p.direction = section_direction_xml(direction);
    return p;
  }

  void mark(const model::Section& s) {
    // Columns end their section with their own properties: a mark right
    // after them starts the next section without closing another.
    if (!after_columns || text.size() > section_start)
      text += "<w:p><w:pPr>" +
              sect_pr_xml(furniture.hidden_refs, furniture.document_refs, section, after_columns) +
              "</w:pPr></w:p>";
    // This must follow the closing paragraph above, which carries the properties of the section
    // that ends. Set earlier, the new section's properties would be written on the old one's text.
    set_section(props_of(s));
    section_start = text.size();
    after_columns = false;
  }

  // Each block is tried against the special kinds first, and those leave the loop body with
  // continue; the rest reach block_xml at the end. The order of the tests matters, since a page
  // break can be a section mark, the first run of the next paragraph or a block of its own.
  void walk(const std::vector<model::Block>& blocks) {
    // The id of the open content control, or nothing when none is open. Each kSdtClose written
    // goes with a reset or the end of the walk, which keeps the tags paired.
    std::optional<std::string> group;
    std::string refused;  // the control last refused, counted once
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const model::Block& block = blocks[i];
      // Content-control groups around consecutive blocks of one control.
      if (!group || block.sdt != *group) {
        // Another id, or none, ends the open control before the new block is looked at.
        if (group) text += kSdtClose;
        group.reset();
        if (!block.sdt.empty() && group_kind(block.kind)) {
          // When the control's properties cannot be cleaned, its blocks are still written, without
          // the control. `refused` keeps a control of three such blocks in a row from being
          // counted three times.
          if (auto cleaned = docx_sdt::clean(block.sdt_pr)) {
            text += sdt_open(*cleaned);
            group = block.sdt;
          } else if (block.sdt != refused) {
            ws.lose("content control");
            refused = block.sdt;
          }
        }
      } else if (!group_kind(block.kind)) {
        // A block of the same control that cannot stand in it closes it. If a paragraph of the
        // control follows, the control is opened anew, so paragraph, page break, paragraph gives
        // two controls around the paragraphs.
        text += kSdtClose;
        group.reset();
      }

      if (block.kind == "sectionmark" || (block.kind == "pagebreak" && !block.section.empty())) {
        if (const model::Section* s = section_named(d, block.section)) {
          // The waiting drawings belong to the section that ends, so they are written before its
          // mark.
          flush_held();
          mark(*s);
          continue;
        }
        // A section mark without a known section writes nothing. A page break in that case goes on
        // and is written as a break.
        if (block.kind == "sectionmark") continue;
      }
      if (block.kind == "columns") {
        flush_held();
        // The last two arguments tell columns_xml whether text stands in the open section before
        // the columns, and whether that section is the first one or follows other columns.
        text +=
            columns_xml(ws, block, ws.rels, section, furniture.hidden_refs, furniture.document_refs,
                        text.size() > section_start, section_start == 0 || after_columns);
        after_columns = true;
        // The columns have closed their own section, so what comes next counts as a new one, with
        // nothing in it yet.
        section_start = text.size();
        continue;
      }
      if (block.kind == "contents") {
        put(contents_xml(ws, block, section.width));
        continue;
      }
      if (block.kind == "bibliography") {
        put(bibliography_xml(ws, d, block, ws.rels, section.width));
        continue;
      }
      if (block.kind == "shape" && shape_floats(ws, block)) {
        // Nothing goes into the text yet: put places the run in the next paragraph. Several
        // floating objects in a row gather here in document order.
        held += shape_run(ws, block, ws.rels);
        continue;
      }
      // A floating picture or chart, like a floating drawing, stands in the
      // paragraph after it, which keeps the line Word gives it.
      if ((block.kind == "image" || block.kind == "chart") && floats(block.wrap)) {
        held += image_block_run(ws, block, block.wrap, section.width, ws.rels);
        continue;
      }
      // A page break before a paragraph is the paragraph's first run.
      if (block.kind == "pagebreak" && block.section.empty() && block.sdt.empty() &&
          i + 1 < blocks.size() && blocks[i + 1].sdt.empty() && rule_carrier(blocks[i + 1])) {
        // The flag waits for the next round. rule_carrier has made sure that the next block is a
        // paragraph, so no special kind can take that round and block_xml sees the flag.
        ws.break_before = true;
        continue;
      }
      ws.top_level = true;
      // A rule under a paragraph is drawn by the paragraph (outside content
      // controls, which a rule closes).
      const bool ruled = i + 1 < blocks.size() && blocks[i + 1].kind == "rule" &&
                         block.sdt.empty() && blocks[i + 1].sdt.empty() && rule_carrier(block);
      ws.rule_below = ruled;
      // Tells the writer of the table that the document brings its own empty paragraph right after
      // it. A paragraph with runs, or one in a content control, does not count.
      ws.paragraph_after_table = block.kind == "table" && block.sdt.empty() &&
                                 i + 1 < blocks.size() && blocks[i + 1].kind == "p" &&
                                 blocks[i + 1].sdt.empty() && blocks[i + 1].runs.empty();
      put(block_xml(ws, block, ws.rels, section.width));
      // The flags hold for one block. Left set, the next paragraph would get a break or a border
      // that is not its own.
      ws.rule_below = ws.break_before = ws.paragraph_after_table = false;
      ws.top_level = false;
      // The paragraph has drawn the rule, so the rule block is skipped; otherwise the line would
      // appear twice.
      if (ruled) ++i;
    }
    flush_held();
    if (group) text += kSdtClose;
  }
};

}  // namespace

namespace {

// "box" -> "boxes", "bibliography" -> "bibliographies", "part" -> "parts".
std::string plural(std::string_view noun) {
  // The size test keeps the index from going below zero for a noun of one letter. A vowel before
  // the "y" leads to the plain ending: "key" gives "keys".
  if (noun.ends_with("x") || noun.ends_with("s") || noun.ends_with("ch"))
    return std::string(noun) + "es";
  if (noun.ends_with("y") && noun.size() > 1 &&
      std::string_view("aeiou").find(noun[noun.size() - 2]) == std::string_view::npos)
    return std::string(noun.substr(0, noun.size() - 1)) + "ies";
  return std::string(noun) + "s";
}

// "1 text box was left out ...", "3 fields kept from Word were left out ...":
// the noun before " kept from" takes the plural, else the last word.
std::string lost_note(const std::string& what, std::uint32_t n) {
  std::string many;
  if (const std::size_t kept = what.find(" kept from "); kept != std::string::npos) {
    many = plural(std::string_view(what).substr(0, kept)) + what.substr(kept);
  } else {
    // rfind gives npos when there is no space, and adding 1 wraps it to 0. In "content control"
    // the space is at 7, so `last` is 8 and the result is "content controls".
    const std::size_t last = what.rfind(' ') + 1;  // 0 for one word
    many = what.substr(0, last) + plural(std::string_view(what).substr(last));
  }
  return std::to_string(n) + " " + (n == 1 ? what : many) + (n == 1 ? " was" : " were") +
         " left out of the Word file.";
}

}  // namespace

// Works in passes that depend on each other: fill the write state from the document, number notes
// and review marks, register link targets, write furniture and body, then the relationships and
// content types that name what the body used. Writing the body adds to `ws`, so parts that read
// those additions must come after it. On failure an error is returned and no file has been
// touched; on success the notes say what was left out.
orvel_base::Result<Package> build(const model::Document& d, std::string_view now,
                                  std::string_view file_name) {
  WriteState ws;
  ws.body_font = d.body_font;
  // Headings count as numbered just when all six levels have an entry.
  ws.headings_numbered = d.heading_numbers.size() == 6;
  ws.widow_default_off = d.widow_default == "off";
  for (const auto& look : d.looks) {
    if (!look.font.empty()) ws.look_fonts.emplace(look.style, look.font);
    // emplace keeps the first look of a style; a later one for the same style has no effect.
    ws.look_spaces.emplace(look.style, std::pair(look.before_pt, look.after_pt));
  }
  ws.style_faces = style_faces(d);
  const auto table_styles = kept_table_styles(d);
  for (const auto& [id, xml] : table_styles) ws.kept_table_styles.push_back(id);
  const auto lists = heading_lists_of(d);
  // The first heading list is 20, the second 21. The same `lists` go to numbering_xml_for further
  // down, so both must keep one order.
  for (std::size_t i = 0; i < lists.size(); ++i)
    ws.heading_num_now.push_back(static_cast<std::uint32_t>(20 + i));
  ws.hidden_nums = hidden_variants(d);
  const auto restarts = heading_restarts(d);
  ws.heading_restarts_total = static_cast<std::uint32_t>(restarts.size());
  collect_sdt_ids(d, ws.sdt_ids_in_use);

  auto [page, width] = page_props(d.page);
  // These are pointers into `d`, not copies, so `d` must outlive the write state.
  ws.kept_fragments = &d.kept_fragments;
  ws.kept_charts = &d.kept_charts;
  keep_media_names(ws, d.kept_parts);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, which would turn into a huge number as
  // unsigned; it becomes 0.
  ws.now_ms = since.count() < 0
                  ? 0
                  : static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  // The one copy of every run container this write changes: notes
  // renumbered, review marks and citation fields set.
  Work work = work_of(d);
  // The notes are numbered first, because renote puts those numbers into the runs. The changes are
  // made in `work`; `d` stays as it came.
  const Notes notes = number_notes(work.notes);
  renote(work, notes);
  Review review = number_review(ws, d);
  review_marks(work, review);
  cite_marks(ws, work, d.citation_style, works_of(d.citations_part));
  // True when a run carries a citation or a bibliography stands among the top-level blocks. It
  // decides below whether the reference manager's preferences are written.
  bool cited = false;
  each_run_list(work, [&](std::vector<model::Run>& runs, int, Place) {
    for (const auto& r : runs) cited = cited || !r.cite.empty();
  });
  for (const auto& b : work.blocks) cited = cited || b.kind == "bibliography";
  std::vector<model::Block>& blocks = work.blocks;

  // All targets are registered before any text is written, so a reference can point to a block
  // further down.
  register_targets(blocks, referenced_ids(blocks), ws.xrefs);
  std::unordered_set<std::string> toc;
  collect(blocks, toc);
  for (const auto& [id, t] : ws.xrefs) ws.marks.insert(t.name);
  // The names are copied into `marks` here, before `toc` is moved away in the next step.
  ws.marks.insert(toc.begin(), toc.end());
  ws.toc_names = std::move(toc);
  ws.headings = docx_model::listed_headings(blocks);

  // The furniture comes before the body, whose section properties take their header and footer
  // references from it.
  const Furniture furniture = furniture_of(ws, d, work, width);

  // Positional values for section, text, section_start, after_columns and held; a new or moved
  // field in Body must be matched here.
  Body body{ws, d, furniture, {}, {}, 0, false, {}};
  SectProps first;
  // A start of 1 or less sets no restart; 2 or more is written as the first page number.
  if (d.number_from >= 2) first.restart = d.number_from;
  first.format = d.number_format;
  first.title_page = d.different_first_page;
  first.page =
      page + kept_section(d.section_direction, {"paperSrc"}) + page_borders_xml(d.page_borders);
  first.width = width;
  first.line_numbers = line_numbers_xml(d.line_numbers);
  first.kept = kept_section(d.section_direction, {"formProt", "noEndnote"});
  first.direction = section_direction_xml(d.section_direction);
  // Must be done before walk, since the first block may already read the section from the write
  // state.
  body.set_section(first);
  body.text.reserve(64 + 256 * blocks.size());
  body.walk(blocks);
  place_detached(body.text, review.detached);

  std::string document(kXmlDecl);
  document.reserve(body.text.size() + 2048);
  document += "<w:document";
  document += kMainNs;
  document += "><w:body>";
  document += body.text;
  // The last section has no closing paragraph: its properties are the last child of w:body.
  document += sect_pr_xml(furniture.hidden_refs, furniture.document_refs, body.section,
                          !blocks.empty() && body.after_columns);
  document += "</w:body></w:document>";
  // Works on the finished text, where the properties of all sections are in place.
  document = inherit_references(std::move(document), furniture.blank_ids,
                                !d.furniture.empty() && d.different_odd_even);

  // Document relationships.
  std::string rels(kXmlDecl);
  rels += kRelsOpen;
  const std::string type(kRelType);
  // These ids are fixed. Without a plain header or footer, rId3 or rId4 is left unused and the
  // others do not shift.
  append_rel(rels, "rId1", type + "styles", "styles.xml", false);
  append_rel(rels, "rId2", type + "numbering", "numbering.xml", false);
  if (furniture.plain_header) append_rel(rels, "rId3", type + "header", "header1.xml", false);
  if (furniture.plain_footer) append_rel(rels, "rId4", type + "footer", "footer1.xml", false);
  for (const auto& r : furniture.document_rels)
    append_rel(rels, r.id, type + r.kind, r.target, false);

  KeptPackage kept = kept_package(ws, d);
  // Chart parts written afresh take their names from kept copies.
  std::unordered_set<std::string> chart_names;
  for (const auto& part : ws.chart_parts) chart_names.insert(part.name);
  // Two entries of one name must not reach the package, so a kept part gives way to the chart part
  // written afresh.
  std::erase_if(kept.parts, [&](const Entry& e) { return chart_names.contains(e.name); });
  // Override names start with "/", part names do not; substr(1) makes them comparable.
  std::erase_if(kept.overrides,
                [&](const Override& o) { return chart_names.contains(o.name.substr(1)); });

  // Settings: the kept ones, with the form lock and odd-and-even pages.
  std::optional<std::string> protection;
  if (d.protection) {
    const std::string& edit = d.protection->edit;
    // Any other edit value leaves the document without protection. Kept attributes are added if
    // protection_attr_ok takes them, with their values escaped.
    if (edit == "forms" || edit == "trackedChanges" || edit == "readOnly" || edit == "comments") {
      std::string p = R"(<w:documentProtection w:edit=")" + edit + R"(" w:enforcement=")" +
                      (d.protection->enforced ? "1" : "0") + R"(")";
      for (const auto& [name, value] : d.protection->kept)
        if (docx_model::protection_attr_ok(name, value))
          p += " " + name + R"(=")" + xml_escape(value) + R"(")";
      protection = p + "/>";
    }
  }
  const bool even_odd = !d.furniture.empty() && d.different_odd_even;
  std::optional<std::string> settings;
  if (d.settings) {
    // If the kept settings cannot be assembled, the loss is noted and the block below still saves
    // the protection and the odd-and-even switch.
    if (auto assembled = docx_settings::assemble(*d.settings, protection, even_odd))
      settings = std::move(assembled).value();
    else
      ws.lose("kept setting");
  }
  // A minimal part, written when there is something to say and no kept settings carry it. The
  // protection goes before evenAndOddHeaders because the schema orders them so.
  if (!settings && (protection || even_odd)) {
    settings = std::string(kXmlDecl) + "<w:settings" + std::string(kMainNs) + ">" +
               protection.value_or("") + (even_odd ? "<w:evenAndOddHeaders/>" : "") +
               "</w:settings>";
  }

  std::vector<Override> overrides;
  for (const auto& [file, text] : furniture.parts)
    overrides.push_back(
        {"/word/" + file,
         std::string(kWml) + (file.starts_with("header") ? "header+xml" : "footer+xml")});
  // The part and its relationship come as a pair. The text of the part is written further down,
  // under the same test on the list.
  if (!notes.foot.empty()) {
    append_rel(rels, "rIdFn", type + "footnotes", "footnotes.xml", false);
    overrides.push_back({"/word/footnotes.xml", std::string(kWml) + "footnotes+xml"});
  }
  if (!notes.end.empty()) {
    append_rel(rels, "rIdEn", type + "endnotes", "endnotes.xml", false);
    overrides.push_back({"/word/endnotes.xml", std::string(kWml) + "endnotes+xml"});
  }
  std::optional<std::pair<std::string, std::string>> comments;
  if (!review.threads.empty()) {
    comments = comments_parts(review.threads, review.numbers);
    append_rel(rels, "rIdCm", type + "comments", "comments.xml", false);
    append_rel(rels, "rIdCx",
               "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
               "commentsExtended.xml", false);
    overrides.push_back({"/word/comments.xml", std::string(kWml) + "comments+xml"});
    overrides.push_back({"/word/commentsExtended.xml", std::string(kWml) + "commentsExtended+xml"});
  }
  for (const auto& part : ws.chart_parts)
    if (!part.name.ends_with(".rels")) overrides.push_back({"/" + part.name, part.content_type});
  if (settings) {
    append_rel(rels, "rIdSt", type + "settings", "settings.xml", false);
    overrides.push_back({"/word/settings.xml", std::string(kWml) + "settings+xml"});
  }
  // The relationships gathered while the body was written. They must be in `rels` before the scan
  // below, or a kept id could repeat one of them.
  for (const auto& e : ws.rels.entries) append_rel(rels, e.id, e.type, e.target, e.external);
  // Kept relationship ids stay unless taken; a taken one gets "rIdK{n}",
  // the number rising until the id is free.
  std::unordered_set<std::string> taken;
  // Collects the ids from the XML itself, so they are in escaped form; 4 is the length of the text
  // searched for.
  for (std::size_t at = 0; (at = rels.find(R"(Id=")", at)) != std::string::npos;) {
    at += 4;
    taken.insert(rels.substr(at, rels.find('"', at) - at));
  }
  // Returns the id itself when it is free, else the next free number: with "rId1" taken and n = 9
  // it tries "rIdK9", then "rIdK10". It compares and stores the escaped form, as `taken` holds it,
  // and returns the plain one. The id is reserved at once, so two calls cannot give the same.
  auto free_id = [&](std::string id, std::size_t n) {
    if (id.empty() || taken.contains(xml_escape(id)))
      for (id = "rIdK" + std::to_string(n); taken.contains(id);) id = "rIdK" + std::to_string(++n);
    taken.insert(xml_escape(id));
    return id;
  };
  // The theme, kept or Office's (Word files always have one), has its own
  // place in each list, so that a file saved again is written the same.
  Entry theme{"word/theme/theme1.xml", std::string(default_theme())};
  docx_model::KeptRel theme_rel{"document", "rIdTh", type + "theme", "theme/theme1.xml"};
  if (kept.theme) {
    // kept.theme must mean that the relationship and the part are both there, as the results of
    // the two searches are used directly.
    const auto rel =
        std::find_if(kept.rels.begin(), kept.rels.end(), [&](const docx_model::KeptRel& r) {
          return r.from == "document" && r.type == type + "theme";
        });
    const auto part = std::find_if(kept.parts.begin(), kept.parts.end(),
                                   [](const Entry& e) { return docx_import::theme_part(e.name); });
    // Both are taken out before the erasures, which make the iterators invalid. The theme's
    // override goes as well, since one is added for it below in either case.
    theme_rel = *rel;
    theme = std::move(*part);
    kept.rels.erase(rel);
    kept.parts.erase(part);
    std::erase_if(kept.overrides, [&](const Override& o) { return o.name == "/" + theme.name; });
  }
  for (const auto& r : kept.rels) {
    if (r.from != "document") continue;
    std::size_t count = 0;
    // Counts the relationships written so far, as the number a replacement id starts from. The
    // space after the name keeps the enclosing "<Relationships" from being counted.
    for (std::size_t at = 0; (at = rels.find("<Relationship ", at)) != std::string::npos; ++at)
      ++count;
    append_rel(rels, free_id(r.id, count), r.type, r.target, false);
  }
  append_rel(rels, free_id(theme_rel.id, 0), theme_rel.type, theme_rel.target, false);
  overrides.push_back(
      {"/" + theme.name, "application/vnd.openxmlformats-officedocument.theme+xml"});
  rels += "</Relationships>";

  // Package relationships.
  std::string package_rels(kXmlDecl);
  package_rels += kRelsOpen;
  append_rel(package_rels, "rId1", type + "officeDocument", "word/document.xml", false);
  append_rel(
      package_rels, "rId2",
      "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
      "docProps/core.xml", false);
  append_rel(package_rels, "rId3", type + "extended-properties", "docProps/app.xml", false);
  // Custom properties: the reference manager's preferences when the body
  // cites, merged with the kept ones; the kept ones alone otherwise, or when
  // they hold the reference manager's own preferences for the same style.
  std::optional<std::string> custom_text;
  // Three cases: kept preferences for the same style go through unchanged, new ones are merged
  // with other kept properties, and without citations the kept ones stay alone. With neither
  // citations nor kept properties there is no such part.
  if (cited && kept.custom_properties &&
      kept_prefs_for(*kept.custom_properties, d.citation_style)) {
    custom_text = std::move(kept.custom_properties);
  } else if (cited) {
    custom_text = custom_properties(ws, d.citation_style);
    if (kept.custom_properties) custom_text = merge_custom(*custom_text, *kept.custom_properties);
  } else if (kept.custom_properties) {
    custom_text = std::move(kept.custom_properties);
  }
  const bool custom = custom_text.has_value();
  if (custom)
    append_rel(package_rels, "rId4", type + "custom-properties", "docProps/custom.xml", false);
  std::unordered_set<std::string> package_ids = {"rId1", "rId2", "rId3", "rId4"};
  for (const auto& r : kept.rels) {
    // The custom properties already have their relationship as rId4, so a kept one to the same
    // target would be a second.
    if (r.from != "package" || (custom && r.target == "docProps/custom.xml")) continue;
    std::string_view s = r.id;
    while (s.starts_with("rId")) s.remove_prefix(3);
    // A taken id: the number rises until the id is free.
    std::string id = "rIdK" + std::string(s);
    // At most eight digits, so the number fits 32 bits and stoul cannot overflow.
    const bool digits =
        !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string_view::npos;
    std::uint32_t n = digits ? static_cast<std::uint32_t>(std::stoul(std::string(s))) : 0;
    // "rId7" becomes "rIdK7", or "rIdK8" if that is taken. An id that is not a number keeps its
    // text and gets a counter behind it.
    while (package_ids.contains(id))
      id = digits ? "rIdK" + std::to_string(++n) : "rIdK" + std::string(s) + std::to_string(++n);
    package_ids.insert(id);
    append_rel(package_rels, id, r.type, r.target, false);
  }
  package_rels += "</Relationships>";

  std::vector<Override> all = {{"/word/document.xml", std::string(kWml) + "document.main+xml"},
                               {"/word/styles.xml", std::string(kWml) + "styles+xml"},
                               {"/word/numbering.xml", std::string(kWml) + "numbering+xml"}};
  if (furniture.plain_header)
    all.push_back({"/word/header1.xml", std::string(kWml) + "header+xml"});
  if (furniture.plain_footer)
    all.push_back({"/word/footer1.xml", std::string(kWml) + "footer+xml"});
  all.insert(all.end(), overrides.begin(), overrides.end());
  if (custom)
    all.push_back({"/docProps/custom.xml",
                   "application/vnd.openxmlformats-officedocument.custom-properties+xml"});
  all.push_back(
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"});
  all.push_back({"/docProps/app.xml",
                 "application/vnd.openxmlformats-officedocument.extended-properties+xml"});
  all.insert(all.end(), kept.overrides.begin(), kept.overrides.end());

  // The notes' parts, written before the content types, which name the
  // kinds of the media their pictures add and of the parts their objects do.
  const std::size_t parts_before_notes = ws.chart_parts.size();
  std::vector<Entry> note_parts;
  for (const auto& [kind, list] : {std::pair{"foot", &notes.foot}, std::pair{"end", &notes.end}}) {
    if (list->empty()) continue;
    const std::string part = std::string(kind) + "notes.xml";
    // Relationship ids are local to a part, so the footnotes and the endnotes each have their own
    // list and their own .rels file, written when the list has entries.
    Rels note_rels;
    note_parts.push_back({"word/" + part, notes_xml(ws, kind, *list, note_rels, width)});
    if (!note_rels.entries.empty())
      note_parts.push_back({"word/_rels/" + part + ".rels", note_rels.xml()});
  }
  for (std::size_t i = parts_before_notes; i < ws.chart_parts.size(); ++i)
    if (!ws.chart_parts[i].name.ends_with(".rels"))
      all.push_back({"/" + ws.chart_parts[i].name, ws.chart_parts[i].content_type});

  // The entries in their fixed order.
  std::vector<Entry> entries;
  // This has to wait for the notes, which can add media and overrides, though it is the first
  // entry in the archive.
  entries.push_back({"[Content_Types].xml", content_types(ws.media, all)});
  entries.push_back({"_rels/.rels", std::move(package_rels)});
  if (custom) entries.push_back({"docProps/custom.xml", std::move(*custom_text)});
  for (auto& part : kept.parts) entries.push_back(std::move(part));
  entries.push_back({"docProps/core.xml", core_xml(d, now)});
  entries.push_back({"docProps/app.xml", app_xml(d.generator)});
  entries.push_back({"word/document.xml", std::move(document)});
  entries.push_back({"word/_rels/document.xml.rels", std::move(rels)});
  entries.push_back({"word/styles.xml", styles_xml_in(ws, d, table_styles)});
  // The variants are added to the base numbering first; the picture bullets and the list starts
  // then work on a text that already holds them.
  auto [numbering, numbering_rels] = with_picture_bullets(
      with_hidden_markers(numbering_xml_for(lists, restarts), ws.hidden_nums, blocks),
      ws.picture_bullets);
  entries.push_back({"word/numbering.xml", with_list_starts(std::move(numbering), ws.list_starts)});
  if (!numbering_rels.empty())
    entries.push_back({"word/_rels/numbering.xml.rels", std::move(numbering_rels)});
  if (furniture.plain_header) entries.push_back({"word/header1.xml", header_xml(ws, d.header)});
  if (furniture.plain_footer)
    entries.push_back({"word/footer1.xml", footer_xml(ws, d.footer, d.page_numbers)});
  for (const auto& [file, text] : furniture.parts) entries.push_back({"word/" + file, text});
  for (const auto& [file, text] : furniture.rels)
    entries.push_back({"word/_rels/" + file + ".rels", text});
  for (auto& part : note_parts) entries.push_back(std::move(part));
  if (comments) {
    entries.push_back({"word/comments.xml", std::move(comments->first)});
    entries.push_back({"word/commentsExtended.xml", std::move(comments->second)});
  }
  if (settings) entries.push_back({"word/settings.xml", std::move(*settings)});
  entries.push_back(std::move(theme));
  for (auto& part : ws.chart_parts) entries.push_back({part.name, std::move(part.bytes)});
  // The bytes are moved out of the write state, so this must stay after content_types, which reads
  // the same media.
  for (auto& [name, bytes] : ws.media) entries.push_back({"word/media/" + name, std::move(bytes)});

  // The name is that of the failure: the status is false when a limit is passed, and its error is
  // returned.
  if (auto refused = over_limits(entries, file_name); !refused)
    return orvel_base::fail(refused.error());
  auto archive = zip_entries(entries);
  if (!archive) return orvel_base::fail(archive.error());
  if (auto checked = check_package(archive.value()); !checked)
    return orvel_base::fail("the Word file was not written, and the original is untouched: " +
                            checked.error());

  Package out{std::move(archive).value(), {}};
  // One sentence for each kind of loss counted by ws.lose, handed to the caller with the bytes.
  for (const auto& [what, n] : ws.lost) out.notes.push_back(lost_note(what, n));
  return out;
}

// The whole package is built and checked in memory before the file system is touched, so an error
// in build leaves the target as it was. Returns the notes on what was left out; an empty list
// means that no loss was counted.
orvel_base::Result<std::vector<std::string>> write(const model::Document& document,
                                                   const std::filesystem::path& path,
                                                   std::string_view now) {
  auto package = build(document, now, path.filename().string());
  if (!package) return orvel_base::fail(package.error());
  const std::string& bytes = package.value().bytes;
  auto written = orvel_base::replace_atomically_like(path, path, [&](int fd) -> orvel_base::Status {
    std::size_t done = 0;
    // One call may take fewer bytes than asked: of 10000 it may take 4096, and the next call
    // starts there with 5904 left. A call interrupted by a signal is repeated with nothing
    // counted. Another error ends the replacement with a message.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return orvel_base::fail("cannot write " + path.string() + ": " + std::strerror(errno));
      }
      done += static_cast<std::size_t>(n);
    }
    return orvel_base::ok();
  });
  if (!written) return orvel_base::fail(written.error());
  return std::move(package.value().notes);
}

}  // namespace orvel_docx::docx_export
