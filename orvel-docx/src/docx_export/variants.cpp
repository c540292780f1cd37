// List level variants: a list that hides markers on some levels or carries
// its own level settings (alignment, suffix, restart, marker formatting,
// bullet characters, number formats and level texts) gets a copy of its
// base numbering with those changes.
#include "docx_export/state.h"
#include "docx_keep/properties.h"
#include "docx_model/validators.h"

namespace orvel_docx::docx_export {

namespace {

// Empty parts keep their place, since a part's position is its level: "a", "" and "b" give "a||b".
// No parts and one empty part both give an empty string.
std::string joined(std::vector<std::string> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "|" : "") + parts[i];
  return out;
}

// The inverse of joined for a given separator: "a||b" split at "|" gives "a", "" and "b". An empty
// input gives one empty part, so the result has at least one element.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::size_t start = 0;;) {
    const std::size_t at = s.find(sep, start);
    // On the last part `at` is npos and the count is huge; substr cuts it to the end of the text.
    out.emplace_back(s.substr(start, at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return out;
}

// Replaces the value of the first attribute that `open` (the element and
// the attribute up to its opening quote) starts in a level's text.
void replace_value(std::string& level, std::string_view open, std::string_view value) {
  // An attribute that is missing leaves the level as it was. The value goes in as it stands, so
  // the caller must have escaped it for XML.
  const std::size_t at = level.find(open);
  if (at == std::string::npos) return;
  const std::size_t from = at + open.size(), quote = level.find('"', from);
  if (quote != std::string::npos) level.replace(from, quote - from, value);
}

// Walks depth first through lists, table cells and nested blocks, and adds each distinct variant
// once. The order of first sight matters, because a variant's index becomes its numbering id.
void collect(const std::vector<model::Block>& blocks, std::vector<HiddenNum>& out) {
  for (const auto& b : blocks) {
    if (b.kind == "list") {
      std::uint16_t mask = 0;
      for (const auto& item : b.items)
        if (item.marker_hidden)
          mask |= static_cast<std::uint16_t>(1u << std::min<std::uint32_t>(item.level, 8));
      // The mask has one bit per level: hidden items on levels 0 and 2 give 1 + 4 = 5. Items
      // deeper than level 8 count as level 8, the last one Word has. With no bit set and an empty
      // key the list can use the base numbering and needs no entry.
      HiddenNum entry{list_kind(b), mask, level_marks_key(b)};
      if ((mask || !entry.key.empty()) && std::find(out.begin(), out.end(), entry) == out.end())
        out.push_back(std::move(entry));
    }
    for (const auto* rows : {&b.head, &b.rows})
      for (const auto& row : *rows)
        for (const auto& cell : row) collect(cell.blocks, out);
    collect(b.blocks, out);
  }
}

}  // namespace

// The result minus one is the id of the base abstractNum that with_hidden_markers looks for, so
// these numbers and the base numbering must change together. An ordered list with another format,
// or none, falls to 2.
std::uint32_t list_kind(const model::Block& block) {
  if (!block.ordered) return 1;
  if (block.list_format == "lowerLetter") return 3;
  if (block.list_format == "upperLetter") return 4;
  if (block.list_format == "lowerRoman") return 5;
  if (block.list_format == "upperRoman") return 6;
  return 2;
}

// Writes the level settings as text, so that equal settings compare equal and with_hidden_markers
// can read them back. The sections are marks, kept formatting, bullets, numbers and legal levels,
// in that order. An entry that does not parse becomes an empty slot, so later levels keep their
// index, and trailing empty slots are cut so that they make no variant of their own.
std::string level_marks_key(const model::Block& block) {
  std::vector<std::string> marks, kept, bullets, numbers;
  for (std::size_t i = 0; i < block.level_marks.size() && i < 9; ++i)
    marks.push_back(docx_model::level_mark_parts(block.level_marks[i]) ? block.level_marks[i] : "");
  while (!marks.empty() && (marks.back().empty() || marks.back() == "::")) marks.pop_back();
  for (std::size_t i = 0; i < block.level_kept.size() && i < 9; ++i)
    // Only what the marker is written with tells variants apart: two lists
    // apart only in a property the marker leaves out (its complex-script
    // size) share one, as they do once written and read back.
    kept.push_back(docx_keep::marker_kept(docx_keep::clean(block.level_kept[i], 0)));
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  for (std::size_t i = 0; i < block.level_bullets.size() && i < 9; ++i)
    bullets.push_back(
        docx_model::level_bullet_parts(block.level_bullets[i]) ? block.level_bullets[i] : "");
  while (!bullets.empty() && bullets.back().empty()) bullets.pop_back();
  for (std::size_t i = 0; i < block.level_numbers.size() && i < 9; ++i)
    numbers.push_back(
        docx_model::level_number_parts(block.level_numbers[i]) ? block.level_numbers[i] : "");
  while (!numbers.empty() && numbers.back().empty()) numbers.pop_back();
  // Unlike the other sections, this one lists the level numbers themselves and not one slot per
  // level.
  std::vector<std::string> legal;
  if (block.ordered)
    for (const std::uint32_t level : block.level_legal)
      if (level < 9) legal.push_back(std::to_string(level));
  // With marks alone the key has no "#" at all; the reader fills in the sections that are absent.
  if (kept.empty() && bullets.empty() && numbers.empty() && legal.empty()) return joined(marks);
  std::string key = joined(marks) + "#" + joined(kept) + "#" + joined(bullets);
  // The numbers section is written even when empty if legal levels follow, so that these stay the
  // fifth section. Legal levels 0 and 2 alone give "####0|2".
  if (!numbers.empty() || !legal.empty()) key += "#" + joined(numbers);
  if (!legal.empty()) key += "#" + joined(legal);
  return key;
}

// Lists of the body come first, then those of the furniture. build keeps the result in the write
// state and hands the same vector to with_hidden_markers, which takes the ids from the positions.
std::vector<HiddenNum> hidden_variants(const model::Document& document) {
  std::vector<HiddenNum> out;
  collect(document.blocks, out);
  for (const auto& f : document.furniture) collect(f.blocks, out);
  return out;
}

// For each variant, copies the body of its base abstractNum, rewrites the copy level by level and
// adds it with a num that points to it. The base definitions stay as they were, for the lists that
// use them unchanged.
std::string with_hidden_markers(std::string numbering, const std::vector<HiddenNum>& variants,
                                const std::vector<model::Block>&) {
  if (variants.empty()) return numbering;
  std::string abstracts, nums;
  for (std::size_t j = 0; j < variants.size(); ++j) {
    const HiddenNum& v = variants[j];
    const std::string open =
        R"(<w:abstractNum w:abstractNumId=")" + std::to_string(v.kind - 1) + R"(">)";
    const std::size_t at = numbering.find(open);
    // A variant whose base is not found is skipped. The ids of the others do not move, as they
    // come from j.
    if (at == std::string::npos) continue;
    const std::size_t body_at = at + open.size();
    const std::size_t end = numbering.find("</w:abstractNum>", body_at);
    if (end == std::string::npos) continue;
    const std::string body = numbering.substr(body_at, end - body_at);
    std::vector<std::string> parts = split(v.key, '#');
    // A short key leaves sections out; the resize adds them as empty strings so that all five can
    // be indexed.
    parts.resize(5);
    const auto marks = split(parts[0], '|'), kept = split(parts[1], '|'),
               bullets = split(parts[2], '|'), numbers = split(parts[3], '|'),
               legal = split(parts[4], '|');
    std::string rebuilt;
    std::size_t from = 0;
    for (std::uint32_t n = 0;; ++n) {
      // Cuts the body at each closing tag, which is 8 characters long and is put back after the
      // marker formatting. What follows the last level is copied as it is.
      const std::size_t close = body.find("</w:lvl>", from);
      if (close == std::string::npos) {
        rebuilt += body.substr(from);
        break;
      }
      std::string level = body.substr(from, close - from);
      from = close + 8;
      const auto mark = n < marks.size() ? docx_model::level_mark_parts(marks[n]) : std::nullopt;
      // Legal numbering (all numbers of the level in digits) goes between
      // the restart and the suffix, where Word's schema has it.
      const bool is_legal = std::find(legal.begin(), legal.end(), std::to_string(n)) != legal.end();
      std::string head;
      if (mark && mark->restart)
        head += R"(<w:lvlRestart w:val=")" + std::to_string(*mark->restart) + R"("/>)";
      if (is_legal) head += "<w:isLgl/>";
      if (mark && !mark->suffix.empty()) head += R"(<w:suff w:val=")" + mark->suffix + R"("/>)";
      // The new elements must stand before lvlText, where the schema has them, in the order in
      // which head was built.
      if (const std::size_t t = level.find("<w:lvlText"); t != std::string::npos)
        level.insert(t, head);
      const std::string left = R"(<w:lvlJc w:val="left"/>)";
      // Just a left-aligned base level takes the alignment; one that is aligned otherwise is kept.
      if (const std::size_t jc = level.find(left);
          mark && !mark->align.empty() && jc != std::string::npos)
        level.replace(jc, left.size(), R"(<w:lvlJc w:val=")" + mark->align + R"("/>)");
      if (n < numbers.size())
        if (auto number = docx_model::level_number_parts(numbers[n])) {
          replace_value(level, R"(<w:numFmt w:val=")", number->format);
          replace_value(level, R"(<w:lvlText w:val=")", docx_model::xml_escape(number->text));
        }
      std::string font;
      if (n < bullets.size())
        if (auto b = docx_model::level_bullet_parts(bullets[n])) {
          // A bullet level of a numbered list (Word's numbered lists often
          // hold bulleted levels) is a bullet, not the base's letters.
          replace_value(level, R"(<w:numFmt w:val=")", "bullet");
          std::string chars;
          for (std::size_t i = 0; i < b->chars.size();) {
            const auto c = docx_model::chars::at(b->chars, i);
            char hex[16];
            // Characters are written as numeric references, such as "&#x2022;" for U+2022, so a
            // quote or an ampersand cannot break the attribute. The longest, "&#x10FFFF;", takes
            // 11 bytes with its terminator.
            std::snprintf(hex, sizeof hex, "&#x%X;", static_cast<unsigned>(c.code));
            chars += hex;
            i += c.length;
          }
          replace_value(level, R"(<w:lvlText w:val=")", chars);
          font = b->font;
        }
      const bool hidden = n < 16 && ((v.mask >> n) & 1);
      rebuilt +=
          level + docx_keep::marker_rpr(n < kept.size() ? kept[n] : "", hidden, font) + "</w:lvl>";
    }
    // The first variant is 1000 and the third 1002, for the abstractNum and the num alike.
    const std::string id = std::to_string(1000 + j);
    abstracts +=
        R"(<w:abstractNum w:abstractNumId=")" + id + R"(">)" + rebuilt + "</w:abstractNum>";
    nums += R"(<w:num w:numId=")" + id + R"("><w:abstractNumId w:val=")" + id + R"("/></w:num>)";
  }
  // The schema wants every abstractNum before the first num, so the copies go in front of num 1
  // and the new nums at the end. Both anchors must be in the base text: insert throws when given
  // npos.
  numbering.insert(numbering.find(R"(<w:num w:numId="1">)"), abstracts);
  numbering.insert(numbering.rfind("</w:numbering>"), nums);
  return numbering;
}

}  // namespace orvel_docx::docx_export
