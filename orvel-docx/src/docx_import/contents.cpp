/*
 * Turns a contents field of the body into one "contents" block and the note that reports it.
 * contents_block takes the blocks the field has already covered and the runs of its still open
 * paragraph, finds each one's level through its paragraph style, and builds lines from them. The
 * instruction, the placeholder and the lines go onto the block only when they pass their checks. A
 * field left with neither lines nor a usable placeholder is marked as counted, and contents_note
 * words such counts for the reader.
 */
#include "docx_import/contents.h"

#include "docx_import/runs.h"
#include "docx_model/chars.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_import {

namespace chars = docx_model::chars;

namespace {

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
    // Tabs and line breaks fall below U+0020, so an instruction or placeholder with one inside it
    // is refused.
    if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F) || c.code == 0xFFFE ||
        c.code == 0xFFFF) {
      return false;
    }
    i += c.length;
  }
  return true;
}

// Counts decoded characters, not bytes, so a two-byte letter uses up one place of the
// placeholder's limit.
std::size_t characters(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += chars::at(s, i).length) ++n;
  return n;
}

}  // namespace

std::optional<std::uint32_t> contents_level(const docx_styles::Styles& styles,
                                            std::string_view style_id) {
  // Looks the styles up by name, since a file may give "toc 1" any id.
  for (std::uint32_t n = 1; n <= 9; ++n) {
    const auto id = styles.id_named("toc " + std::to_string(n));
    if (id && *id == style_id) return n;
  }
  return std::nullopt;
}

std::string page_field(const std::vector<docx_model::Run>& runs) {
  if (runs.empty()) return {};
  // Only the last run can supply the page number: a final run showing the page of _Toc1 gives
  // "PAGEREF _Toc1 \h", while text after it gives an empty field.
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

ContentsBlock contents_block(const docx_styles::Styles& styles, const ContentsField& field) {
  ContentsBlock out;
  for (const docx_model::Block& b : field.taken) out.result_texts.push_back(block_text(b));
  std::string open_text;
  for (const docx_model::Run& r : field.open_runs) open_text += r.text;

  std::vector<docx_model::TocLine> lines;
  bool pending = false;
  bool all_lines = true;
  for (const docx_model::Block& b : field.taken) {
    // A break between lines is held over and set on the next line as break_before. A break before
    // the first line, or a second in a row, goes on to the style check like any other block.
    if (b.kind == "pagebreak" && !lines.empty() && !pending) {
      pending = true;
      continue;
    }
    const auto level = contents_level(styles, b.work.style_id);
    if (!level) {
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
  // With no block taken, "Update this field" is a placeholder, while "Intro", a tab and "5" is a
  // real line because of the tab or digit.
  const bool unpopulated =
      field.taken.empty() && open_text.find_first_of("\t0123456789") == std::string::npos;
  // A break still pending here had no line after it, so it closes the list.
  const bool break_end = pending;

  const std::string_view instr = chars::trim(field.instruction);
  const bool acceptable =
      instr.size() <= kMaxTocInstruction && upper(instr.substr(0, 3)) == "TOC" && clean_text(instr);
  const std::string_view placeholder = chars::trim(open_text);
  const bool usable = characters(placeholder) <= kMaxTocPlaceholder && clean_text(placeholder);

  docx_model::Block& block = out.block;
  block.kind = "contents";
  block.levels = docx_model::toc_levels(instr);
  block.unpopulated = unpopulated;
  if (acceptable) {
    block.toc_instr = std::string(instr);
    if (unpopulated) {
      if (usable) block.toc_placeholder = std::string(placeholder);
    } else if (all_lines && lines.size() <= kMaxTocLines) {
      block.toc_lines = std::move(lines);
    }
    block.toc_break_end = break_end && all_lines && !unpopulated;
  }
  out.result_texts.push_back(open_text);
  // Tests the block's own fields, since lines may have been moved from; a refused instruction also
  // ends up here.
  if (block.toc_lines.empty() &&
      !(unpopulated && !block.toc_placeholder.empty() && !block.toc_instr.empty())) {
    out.counted = true;
    out.lines = field.taken.size();
  }
  return out;
}

std::string contents_note(std::uint64_t lists, std::uint64_t lines) {
  if (lists == 0) return {};
  const std::string subject =
      lists == 1 ? "1 contents list" : std::to_string(lists) + " contents lists";
  const std::string line = lines == 1 ? "line" : std::to_string(lines) + " lines";
  return subject + " was read as a field whose " + line +
         " RuvivUdod draws again from the headings: the lines and page numbers Word had written "
         "in it are replaced, and Word fills the field in again when it opens the saved file";
}

}  // namespace orvel_docx::docx_import
