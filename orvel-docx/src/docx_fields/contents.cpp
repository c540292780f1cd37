/*
 * Rebuilds a Word table of contents as one contents block and works out how its entry styles look.
 * contents_block sorts the paragraphs of the field's result into entry lines by their "toc 1" to
 * "toc 9" styles, and keeps the instruction, lines or placeholder when they pass the checks.
 * Separately, ContentsTallies::paragraph collects fonts and spacing per style, and
 * finish_contents_looks picks the most used ones, so the tallies must be filled before it runs.
 */
#include "docx_fields/contents.h"

#include <cmath>

#include "docx_model/chars.h"
#include "docx_model/validators.h"
#include "docx_text/paragraph_block.h"
#include "docx_text/runs.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_import {

namespace chars = docx_model::chars;

namespace {

// Changes ASCII letters alone, so the result does not depend on the locale and the bytes of other
// UTF-8 characters stay intact.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// No character below U+0020, none from U+007F to U+009F, neither U+FFFE nor
// U+FFFF.
bool clean_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const chars::Char c = chars::at(s, i);
    if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F) || c.code == 0xFFFE ||
        c.code == 0xFFFF) {
      return false;
    }
    i += c.length;
  }
  return true;
}

// Counts decoded characters, not bytes, so a placeholder in a non-Latin script is not cut short by
// its longer encoding.
std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += chars::at(s, i).length) ++n;
  return n;
}

}  // namespace

// Goes by style name, because the id can differ from file to file: a style with id "Verzeichnis1"
// named "toc 1" gives level 1. Any other style gives nullopt.
std::optional<std::uint32_t> contents_level(const docx_styles::Styles& styles,
                                            std::string_view style_id) {
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const auto id = styles.id_named("toc " + std::to_string(n));
    if (id && *id == style_id) return n;
  }
  return std::nullopt;
}

// The page number is expected in the last run. If that run is no page reference or its target name
// is refused, the result is empty; a target "_Toc12" that passes gives "PAGEREF _Toc12 \h".
std::string page_field(const std::vector<docx_model::Run>& runs) {
  if (runs.empty()) return {};
  const docx_model::Run& last = runs.back();
  if (last.xref_show != "page" || !docx_model::toc_name_ok(last.xref)) return {};
  return "PAGEREF " + last.xref + " \\h";
}

docx_model::TocLine contents_line(std::string text, std::string anchor,
                                  const std::vector<docx_model::Run>& runs, bool break_before,
                                  std::uint32_t level) {
  docx_model::TocLine line;
  line.level = level;
  line.text = std::move(text);
  line.anchor = std::move(anchor);
  line.pageref = page_field(runs);
  line.break_before = break_before;
  return line;
}

docx_model::Run page_mark() {
  docx_model::Run r;
  r.text = "\f";
  r.br = true;
  return r;
}

// `taken` holds the blocks completed inside the field, and the open_ members describe a paragraph
// that is handled after them as a possible last line.
ContentsBlock contents_block(const docx_styles::Styles& styles, const ContentsField& field) {
  ContentsBlock out;
  for (const docx_model::Block& b : field.taken) out.result_texts.push_back(block_text(b));
  std::string open_text;
  for (const docx_model::Run& r : field.open_runs) open_text += r.text;

  std::vector<docx_model::TocLine> lines;
  bool pending = false;
  bool all_lines = true;
  for (const docx_model::Block& b : field.taken) {
    // A break after a line is held back and marked on the next line as break_before. A break
    // before the first line, or a second one in a row, falls through to the style test like any
    // other block.
    if (b.kind == "pagebreak" && !lines.empty() && !pending) {
      pending = true;
      continue;
    }
    const auto level = contents_level(styles, b.work.style_id);
    if (!level) {
      // One block that is no contents line is enough to keep the whole list of lines out of the
      // result, though the loop goes on.
      all_lines = false;
      continue;
    }
    lines.push_back(
        contents_line(block_text_shown(b, {}), b.work.bookmark, b.runs, pending, *level));
    pending = false;
  }
  if (!open_text.empty()) {
    if (const auto level = contents_level(styles, field.open_style_id)) {
      lines.push_back(
          contents_line(open_text, field.open_anchor, field.open_runs, pending, *level));
      pending = false;
    } else {
      all_lines = false;
    }
  }
  // A field counts as unfilled when it has no finished blocks and its text has neither tab nor
  // digit: "Update this table" is unfilled, while "Intro", a tab and "3" is a real entry.
  const bool unpopulated =
      field.taken.empty() && open_text.find_first_of("\t0123456789") == std::string::npos;
  // Still pending here means no line followed the last break, so it belongs to the end of the
  // list.
  const bool break_end = pending;

  const std::string_view instr = orvel_base::trim_white_space(field.instruction);
  // The keyword may be in any case, so "toc" passes too. substr(0, 3) is valid on a shorter or
  // empty instruction, which then simply fails the comparison.
  const bool acceptable =
      instr.size() <= kMaxTocInstruction && upper(instr.substr(0, 3)) == "TOC" && clean_text(instr);
  const std::string_view placeholder = orvel_base::trim_white_space(open_text);
  const bool usable = characters(placeholder) <= kMaxTocPlaceholder && clean_text(placeholder);

  docx_model::Block& block = out.block;
  block.kind = "contents";
  block.levels = docx_model::toc_levels(instr);
  block.unpopulated = unpopulated;
  // Without an accepted instruction neither lines nor placeholder are stored, and the block falls
  // into the counted case below.
  if (acceptable) {
    block.toc_instr = std::string(instr);
    if (unpopulated) {
      if (usable) block.toc_placeholder = std::string(placeholder);
    } else if (all_lines && lines.size() <= kMaxTocLines) {
      block.toc_lines = std::move(lines);
    }
    block.toc_break_end = break_end && all_lines && !unpopulated;
  }
  // Added even when empty, so result_texts has one entry more than `taken`, with the open
  // paragraph last.
  out.result_texts.push_back(open_text);
  // Reached when neither lines nor a placeholder could be kept. `lines` counts the finished blocks
  // and leaves out the open paragraph.
  if (block.toc_lines.empty() &&
      !(unpopulated && !block.toc_placeholder.empty() && !block.toc_instr.empty())) {
    out.counted = true;
    out.lines = field.taken.size();
  }
  return out;
}

void ContentsTallies::paragraph(std::string_view style_id, std::optional<float> before,
                                std::optional<float> after, std::optional<docx_styles::Line> line,
                                const std::vector<docx_model::Run>& runs) {
  // One entry per paragraph, with missing distances as 0, so that spacing is weighed by paragraphs
  // while fonts are weighed by characters.
  spacing.push_back({std::string(style_id), before.value_or(0), after.value_or(0),
                     line.value_or(docx_styles::Line{})});
  for (const docx_model::Run& r : runs) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < r.text.size();) {
      const chars::Char c = chars::at(r.text, i);
      // White space is left out, so a run of tabs or blanks in another font has no say in the
      // look.
      if (!orvel_base::white_space(c.code)) ++n;
      i += c.length;
    }
    if (n > 0) text.push_back({std::string(style_id), r.font, r.size_pt, r.b, n});
  }
}

namespace {

// The most used of the keys in first-seen order; among equal counts the key
// first seen latest.
template <class Key>
std::optional<Key> most_used(const std::vector<std::pair<Key, std::uint64_t>>& counts) {
  std::optional<Key> best;
  std::uint64_t top = 0;
  for (const auto& [key, n] : counts) {
    // The >= lets a later key win a tie: counts of 3, 5 and 5 give the third key.
    if (!best || n >= top) {
      best = key;
      top = n;
    }
  }
  return best;
}

// A linear search keeps the first-seen order that most_used relies on for ties, and asks nothing
// of the key but ==.
template <class Key>
void add(std::vector<std::pair<Key, std::uint64_t>>& counts, const Key& key, std::uint64_t n) {
  for (auto& [k, c] : counts) {
    if (k == key) {
      c += n;
      return;
    }
  }
  counts.emplace_back(key, n);
}

// Whole tenths make sizes comparable with ==: 10.5 becomes 105, and 11.0 and 11.04 both become
// 110. Values beyond the int32 range are clamped, because casting them would be undefined.
std::int32_t tenths(float size) {
  const double v = std::round(static_cast<double>(size) * 10.0);
  if (v >= 2147483647.0) return 2147483647;
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no direct
  // int literal.
  if (v <= -2147483648.0) return static_cast<std::int32_t>(-2147483647 - 1);
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Overwrites the looks named "TOC" plus a level with what the document's entries really use. A
// look whose style is missing, or whose style has no visible text in the tallies, keeps its
// values.
void finish_contents_looks(std::vector<docx_model::StyleLook>& looks,
                           const docx_styles::Styles& styles, const ContentsTallies& tallies,
                           std::string_view body_font, float body_size) {
  for (docx_model::StyleLook& look : looks) {
    if (look.style.rfind("TOC", 0) != 0) continue;
    // "TOC1" becomes "toc 1", the name Word gives the style.
    const auto id = styles.id_named("toc " + look.style.substr(3));
    if (!id) continue;
    struct Face {
      std::string font;
      std::int32_t tenths;
      bool bold;
      bool operator==(const Face&) const = default;
    };
    std::vector<std::pair<Face, std::uint64_t>> faces;
    for (const auto& t : tallies.text) {
      if (t.style_id != *id) continue;
      const std::string font = t.font.empty() ? std::string(body_font) : t.font;
      // Weighted by characters: 40 regular ones outweigh 6 bold ones, even if the bold ones are
      // spread over more runs.
      add(faces, Face{font, tenths(t.size > 0 ? t.size : body_size), t.bold}, t.characters);
    }
    const auto face = most_used(faces);
    if (!face) continue;
    struct Space {
      float before, after;
      docx_styles::Line line;
      bool operator==(const Space&) const = default;
    };
    std::vector<std::pair<Space, std::uint64_t>> spaces;
    for (const auto& s : tallies.spacing) {
      if (s.style_id == *id) add(spaces, Space{s.before, s.after, s.line}, 1);
    }
    const Space space = most_used(spaces).value_or(Space{0, 0, docx_styles::Line{}});
    look.font = face->font;
    // Turns the tenths back into points, 105 into 10.5.
    look.size_pt = static_cast<float>(face->tenths) / 10.0f;
    look.bold = face->bold;
    look.before_pt = space.before;
    look.after_pt = space.after;
    look.line_height = line_height_text(space.line, face->font);
  }
}

std::string contents_note(std::uint64_t lists, std::uint64_t lines) {
  if (lists == 0) return {};
  const std::string subject =
      lists == 1 ? "1 contents list" : std::to_string(lists) + " contents lists";
  // A single line drops its number, so the note reads "whose line" for 1 and "whose 5 lines" for
  // 5.
  const std::string line = lines == 1 ? "line" : std::to_string(lines) + " lines";
  return subject + " was read as a field whose " + line +
         " RuvivUdod draws again from the headings: the lines and page numbers Word had written "
         "in it are replaced, and Word fills the field in again when it opens the saved file";
}

}  // namespace orvel_docx::docx_import
