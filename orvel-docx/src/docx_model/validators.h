// Pure functions the Word reader and writer share: fingerprints of text Word
// generated, the walks over a block's runs, and the checks, cleaners and
// splitters of values the model carries into Word XML. None keeps state or
// fails: a refused value gives false, none or empty text.
//
// Text is UTF-8; a "character" is a Unicode scalar value (a byte that begins no
// UTF-8 sequence counts as one U+FFFD), and white space is the Unicode
// White_Space property (25 code points; U+FEFF is not among them).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "docx_model/records.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_model {

// ---- fingerprints: 16 lower-case hexadecimal digits of a 64-bit FNV-1a ------

// The 64-bit FNV-1a hash of the bytes, continuing from `h`.
inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = kFnvOffset);

// FNV-1a over each part's bytes followed by one 0 byte; no parts gives
// "cbf29ce484222325".
std::string fnv_hex(const std::vector<std::string>& parts);

// "cite", the style ("apa" when empty), the run's `cite` as stored, and its
// locators: every entry of `citeLocators` in key order, its locator trimmed and
// cut to 64 characters (an empty one skipped), its label when 1 to 24 of
// "a"-"z" and "-" (else "page"), as key=locator/label joined by ";".
std::string cite_print(std::string_view style, const Run& run);

// "bib", the style ("apa" when empty), the ids joined by single spaces in the
// order given (callers pass cited_ids).
std::string bib_print(std::string_view style, const std::vector<std::string>& ids);

struct ListedHeading {
  std::uint32_t level = 0;
  std::string text;
  bool by_outline = false;  // a heading only by its own outline level
  bool operator==(const ListedHeading&) const = default;
};

// FNV-1a over "level\ttext\n" of each heading of at most the depth (3 when
// `deepest` is 0, else at most 9), with no 0 byte between headings; headings
// only by their outline level are left out unless `outline_levels`.
std::string toc_print(const std::vector<ListedHeading>& headings, std::uint32_t deepest,
                      bool outline_levels = true);

// Whether a TOC instruction lists paragraphs by outline level: with "\o" or
// "\u", or when there is no instruction. Without either Word lists only the
// styles its "\t" names.
bool toc_lists_outline_levels(std::string_view instruction);

// The depth a TOC instruction's "\o" switch asks for ("1-3" gives 3), 1 to 9,
// or 0.
std::uint32_t toc_levels(std::string_view instruction);

// The headings among the top-level blocks and their `blocks` (one level down):
// style "Heading" and a number 0 to 9, text the runs' texts trimmed; empty
// texts left out.
std::vector<ListedHeading> listed_headings(const std::vector<Block>& blocks);

// Every work id cited in the top-level blocks' runs (each_run) and the notes,
// split at white space, sorted bytewise, without repeats.
std::vector<std::string> cited_ids(const Document& document);

// Visits the block's runs, then its items' runs, then each cell of `head` and
// `rows` (runs, then the walk over its blocks), then the walk over `blocks`.
// Runs of `bibItems` and notes are not visited.
void each_run(const Block& block, const std::function<void(const Run&)>& visit);
void each_run_mut(Block& block, const std::function<void(Run&)>& visit);

// An image block's picture as a run holds it: the bytes, size, alt text, crop,
// turn, outline and preview.
Picture picture_of(const Block& block);

// ---- checks ----------------------------------------------------------------

// Escapes " & ' < > as entities; drops characters below U+0020 other than
// tab, line feed and carriage return, and U+FFFE and U+FFFF. A byte that is not
// UTF-8 is written as U+FFFD so the part stays well-formed.
std::string xml_escape(std::string_view text);

bool lang_tag_ok(std::string_view tag);
// A font family name kept for the complex-script or East Asian text of a run:
// 1 to 100 bytes, no control character, no white space at either end.
bool font_name_ok(std::string_view name);
// w:rFonts' hint: "default", "eastAsia" or "cs".
bool font_hint_ok(std::string_view hint);
bool toc_name_ok(std::string_view name);
bool cell_border_ok(std::string_view entry);
// The values of a Word border's w:val that draw a line (after "nil" and
// "none", which draw none).
inline constexpr std::array<std::string_view, 27> kBorderValues = {"nil",
                                                                   "none",
                                                                   "single",
                                                                   "thick",
                                                                   "double",
                                                                   "dotted",
                                                                   "dashed",
                                                                   "dotDash",
                                                                   "dotDotDash",
                                                                   "triple",
                                                                   "thinThickSmallGap",
                                                                   "thickThinSmallGap",
                                                                   "thinThickThinSmallGap",
                                                                   "thinThickMediumGap",
                                                                   "thickThinMediumGap",
                                                                   "thinThickThinMediumGap",
                                                                   "thinThickLargeGap",
                                                                   "thickThinLargeGap",
                                                                   "thinThickThinLargeGap",
                                                                   "wave",
                                                                   "doubleWave",
                                                                   "dashSmallGap",
                                                                   "dashDotStroked",
                                                                   "threeDEmboss",
                                                                   "threeDEngrave",
                                                                   "outset",
                                                                   "inset"};
// One side of a paragraph's Word borders: "style:size:space:colour", the style
// one of Word's line styles (single, double, dotted, thick ...), the size in
// eighths of a point 2 to 96, the space from the text in points 0 to 31 and
// the colour "auto" or six hexadecimal digits.
bool para_border_ok(std::string_view entry);
// A section's page borders: "offsetFrom|display|top|left|bottom|right", the
// edge the lines are measured from ("page" or "text"), the pages they are
// drawn on ("allPages", "firstPage" or "notFirstPage") and four sides, each
// empty or "style:size:space:colour" with Word's style name (a line style or
// one of its pictures), the size 1 to 96, the space in points 0 to 31 and the
// colour "auto" or six hexadecimal digits; at least one side drawn.
bool page_borders_ok(std::string_view text);
// Six hexadecimal digits, in either case; and such a colour in upper case.
bool hex_colour_ok(std::string_view colour);
std::string hex_colour_upper(std::string_view colour);
bool table_float_ok(std::string_view name, std::string_view value);
// The first acceptable pair of each name, in the fixed order leftFromText ...
// overlap.
std::vector<Pair> table_float_clean(const std::vector<Pair>& pairs);
bool paragraph_id_ok(std::string_view id);
bool text_direction_ok(std::string_view value);
bool protection_attr_ok(std::string_view name, std::string_view value);

struct LevelMark {
  std::string align;
  std::string suffix;
  std::optional<std::uint32_t> restart;
  bool operator==(const LevelMark&) const = default;
};
std::optional<LevelMark> level_mark_parts(std::string_view mark);

// Control characters dropped, the first 1000 characters kept, white space
// trimmed at both ends.
std::string table_text_clean(std::string_view text);

// "F0B7:Symbol" for the bullet U+F0B7 in Symbol; empty text for an unusable
// bullet, an empty font part for an unusable font.
std::string level_bullet_entry(std::string_view bullet, std::string_view font);

struct LevelBullet {
  std::string chars;  // UTF-8
  std::string font;
  bool operator==(const LevelBullet&) const = default;
};
std::optional<LevelBullet> level_bullet_parts(std::string_view entry);

// Word's number formats (ST_NumberFormat) that the writer writes; Word
// refuses a file with any other.
bool number_format_ok(std::string_view format);

// "lowerRoman:(%1)" for a level numbered in lower-case Roman numerals in
// parentheses: a number format `number_format_ok` takes, then the level text
// of at most 40 characters, none a control character, "|" or "#" (the
// entries' separators). Empty text for an unusable level.
std::string level_number_entry(std::string_view format, std::string_view text);

struct LevelNumber {
  std::string format;
  std::string text;  // UTF-8, as Word's w:lvlText holds it ("%1" the level's number)
  bool operator==(const LevelNumber&) const = default;
};
std::optional<LevelNumber> level_number_parts(std::string_view entry);

// The entry of level `index` (0 to 8) of the writer's base numbering for a
// list (bulleted, or ordered with `first_format` at its first level): what a
// list whose level is numbered so needs no entry for. Empty for a bulleted
// list's levels, which are bullets.
std::string plain_level_number(bool ordered, std::string_view first_format, std::uint32_t index);

// "pct:N" with N from 1 to 10000 (fiftieths of a percent), else none.
std::optional<std::int64_t> table_pct(std::string_view width);

// A crop read from a Word file, kept when usable: not all zero, every value at
// least -999999, left + right and top + bottom each at most 98999.
std::optional<Crop> usable_crop(const Crop& crop);

}  // namespace orvel_docx::docx_model
