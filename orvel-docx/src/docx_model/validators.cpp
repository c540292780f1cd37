/*
 * Checks, cleans, builds and takes apart the short text forms in which the records keep Word's
 * values, such as borders, bullets, level numbers and table positions. An entry with several
 * fields is cut at its separator by split, then its numbers go through unsigned_number and its
 * fixed words through one_of or a table of names. Plain checks answer true or false, the functions
 * that take an entry apart return nullopt for a refused one, and those that build an entry return
 * an empty string. The builders and readers of bullets and level numbers share one form and the
 * same character checks, so a change on one side needs the same change on the other. Nothing is
 * kept between calls, so they can come in any order.
 */
#include "docx_model/validators.h"

#include <algorithm>
#include <array>

#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/writer.h"

namespace orvel_docx::docx_model {

namespace {

// These compare ranges instead of calling the C library's classifiers, so the locale plays no part
// and a byte from 0x80 up, negative where char is signed, is simply false.
bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool ascii_alnum(char c) { return ascii_letter(c) || ascii_digit(c); }
bool hex_digit(char c) {
  return ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps empty pieces, so n separators always give n + 1 pieces: "a::b" gives "a", "" and "b", and
// an empty text gives one empty piece. Callers rely on this when they read pieces[0] without a
// check. The pieces are views into s and must not outlive its text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

// An unsigned decimal number with at most one leading "+" and any count of
// digits (leading zeros allowed), saturating far above every limit used here.
std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Tested after the sign is taken off, so a lone "+" is refused as well as an empty text.
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!ascii_digit(c)) return std::nullopt;
    // Capped at every digit, so the next multiplication stays near ten million million and fits 64
    // bits. A very long number ends at the cap, which the callers' limits of 96, 31 and 9 all
    // refuse.
    v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(c - '0'), 1'000'000'000'000ull);
  }
  return v;
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// Accepts a signed whole number from -31680 to 31680, which is 22 inches either way. The
// six-character limit counts the sign and leading zeros, so "-31680" just fits and "+031680" is
// refused; it also keeps n below a million, well inside a long.
bool twips(std::string_view v) {
  if (v.empty() || v.size() > 6) return false;
  bool negative = false;
  if (v.front() == '+' || v.front() == '-') {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return false;
  long n = 0;
  for (char c : v) {
    if (!ascii_digit(c)) return false;
    n = n * 10 + (c - '0');
  }
  return (negative ? -n : n) >= -31680 && (negative ? -n : n) <= 31680;
}

// The narrow font check, for names inside bullet entries: the colon that ends the codes cannot
// appear in a name. An empty name passes and means that no font is given.
bool font_ok(std::string_view font) {
  if (font.size() > 40) return false;
  for (char c : font) {
    if (!(ascii_alnum(c) || c == ' ' || c == '.' || c == '_' || c == '-')) return false;
  }
  // The empty test must come first, since front and back are undefined on an empty view.
  return font.empty() || (font.front() != ' ' && font.back() != ' ');
}

// Refuses control characters (below U+0020 and U+007F to U+009F) and the noncharacters U+FFFE and
// U+FFFF. Surrogates are not tested here; level_bullet_parts, which reads codes from digits,
// refuses them itself.
bool bullet_char_ok(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c <= 0x9F) && c != 0xFFFE && c != 0xFFFF;
}

// The order here is the order of table_float_clean's output. Each name also needs a branch in
// table_float_ok, or its pairs are dropped.
constexpr std::array<std::string_view, 11> kFloatNames = {
    "leftFromText", "rightFromText", "topFromText", "bottomFromText", "vertAnchor", "horzAnchor",
    "tblpXSpec",    "tblpX",         "tblpYSpec",   "tblpY",          "overlap"};

}  // namespace

std::string xml_escape(std::string_view text) {
  return orvel_xml::markup_escaped(text, {.apostrophe = true, .drop_unfit = true});
}

// Takes one to three pieces parted by hyphens: "en", "en-GB" and "zh-Hant-TW" pass. An empty tag
// or a trailing hyphen leaves an empty piece, which is too short. Only the form is checked, not
// whether the language exists.
bool lang_tag_ok(std::string_view tag) {
  const auto pieces = split(tag, '-');
  if (pieces.size() > 3) return false;
  if (pieces[0].size() < 2 || pieces[0].size() > 3) return false;
  if (!std::all_of(pieces[0].begin(), pieces[0].end(), ascii_letter)) return false;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].size() < 2 || pieces[i].size() > 8) return false;
    if (!std::all_of(pieces[i].begin(), pieces[i].end(), ascii_alnum)) return false;
  }
  return true;
}

// Wider than font_ok: up to 100 bytes and nearly any character, but an empty name is refused.
bool font_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 100) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  // Without the cast, the bytes of non-ASCII letters would be negative where char is signed, fall
  // below 0x20 and be refused, and with them every font name outside ASCII.
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool font_hint_ok(std::string_view hint) {
  return hint == "default" || hint == "eastAsia" || hint == "cs";
}

// The bare prefix "_Toc" is long enough to pass. The characters after it may be ASCII letters,
// digits or underscores, up to 40 in all.
bool toc_name_ok(std::string_view name) {
  if (name.size() < 4 || name.size() > 40 || !name.starts_with("_Toc")) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return ascii_alnum(c) || c == '_'; });
}

// Accepts "nil" or three fields, line, size and colour, as in "single:4:auto" or
// "double:12:FF0000". Size 0 is allowed here, while para_border_ok starts at 2. An empty entry is
// one piece and so is refused.
bool cell_border_ok(std::string_view entry) {
  if (entry == "nil") return true;
  const auto pieces = split(entry, ':');
  if (pieces.size() != 3) return false;
  if (!one_of(pieces[0], {"single", "double", "dashed", "dotted"})) return false;
  const auto size = unsigned_number(pieces[1]);
  if (!size || *size > 96) return false;
  if (pieces[2] == "auto") return true;
  return pieces[2].size() == 6 && std::all_of(pieces[2].begin(), pieces[2].end(), hex_digit);
}

// Both letter cases pass, and a leading "#" fails on length. Colours that differ only in case are
// equal after hex_colour_upper.
bool hex_colour_ok(std::string_view colour) {
  return colour.size() == 6 && std::all_of(colour.begin(), colour.end(), hex_digit);
}

// Raises only the letters a to f and checks nothing, so text that is not a colour comes back with
// just those letters changed.
std::string hex_colour_upper(std::string_view colour) {
  std::string out(colour);
  for (char& c : out)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The form is line, size, space and colour, one field more than a cell border, and "nil" has no
// special meaning here.
bool para_border_ok(std::string_view entry) {
  const auto pieces = split(entry, ':');
  if (pieces.size() != 4) return false;
  // The search starts past the first two entries of kBorderValues, so those two are refused as
  // paragraph lines. Reordering that table changes what passes here.
  if (std::find(kBorderValues.begin() + 2, kBorderValues.end(), pieces[0]) == kBorderValues.end())
    return false;
  const auto size = unsigned_number(pieces[1]);
  const auto space = unsigned_number(pieces[2]);
  if (!size || *size < 2 || *size > 96 || !space || *space > 31) return false;
  return pieces[3] == "auto" || hex_colour_ok(pieces[3]);
}

// The text has six parts between bars: what the borders are measured from, which pages carry them,
// and four sides that may each be empty. "page|allPages|single:4:24:auto|||" passes, with one side
// drawn and three empty.
bool page_borders_ok(std::string_view text) {
  const auto parts = split(text, '|');
  if (parts.size() != 6 || !one_of(parts[0], {"page", "text"}) ||
      !one_of(parts[1], {"allPages", "firstPage", "notFirstPage"}))
    return false;
  bool drawn = false;
  for (std::size_t i = 2; i < 6; ++i) {
    if (parts[i].empty()) continue;
    const auto pieces = split(parts[i], ':');
    // The line name is checked for its form only, 1 to 40 ASCII letters or digits, not against a
    // list as in para_border_ok.
    if (pieces.size() != 4 || pieces[0].empty() || pieces[0].size() > 40 ||
        !std::all_of(pieces[0].begin(), pieces[0].end(), ascii_alnum))
      return false;
    const auto size = unsigned_number(pieces[1]);
    const auto space = unsigned_number(pieces[2]);
    if (!size || *size < 1 || *size > 96 || !space || *space > 31) return false;
    if (pieces[3] != "auto" && !hex_colour_ok(pieces[3])) return false;
    drawn = true;
  }
  // At least one side must be drawn. A text with four empty sides is refused, since a document
  // without page borders keeps an empty string instead.
  return drawn;
}

// The name decides which test the value gets: distances and offsets are twips, the others come
// from fixed words. An unknown name is refused whatever its value.
bool table_float_ok(std::string_view name, std::string_view value) {
  if (one_of(name,
             {"leftFromText", "rightFromText", "topFromText", "bottomFromText", "tblpX", "tblpY"}))
    return twips(value);
  if (name == "vertAnchor" || name == "horzAnchor")
    return one_of(value, {"text", "margin", "page"});
  if (name == "tblpXSpec") return one_of(value, {"left", "center", "right", "inside", "outside"});
  if (name == "tblpYSpec")
    return one_of(value, {"inline", "top", "center", "bottom", "inside", "outside"});
  if (name == "overlap") return one_of(value, {"never", "overlap"});
  return false;
}

// Looping over the names first gives a fixed order and at most one pair for each name, whatever
// the order or repeats of the input.
std::vector<Pair> table_float_clean(const std::vector<Pair>& pairs) {
  std::vector<Pair> out;
  for (std::string_view name : kFloatNames) {
    for (const auto& p : pairs) {
      // The first acceptable value wins, not merely the first: with tblpX given as "abc" and then
      // "120", the bad pair is passed over and "120" is kept.
      if (p.first == name && table_float_ok(p.first, p.second)) {
        out.push_back(p);
        break;
      }
    }
  }
  return out;
}

bool paragraph_id_ok(std::string_view id) {
  if (id.size() != 8 || !std::all_of(id.begin(), id.end(), hex_digit)) return false;
  const char c = id[0];
  // A first digit below 8 keeps the eight-digit value under 0x80000000: "7FFFFFFF" passes,
  // "80000000" does not.
  return ascii_digit(c) && c < '8';
}

bool text_direction_ok(std::string_view value) {
  return one_of(value, {"tbRl", "btLr", "lrTbV", "tbRlV", "tbLrV"});
}

bool protection_attr_ok(std::string_view name, std::string_view value) {
  // The size must match the number of names: with fewer names than the size, the last entries
  // would be empty views and an empty name would pass.
  static constexpr std::array<std::string_view, 17> kNames = {"w:hash",
                                                              "w:salt",
                                                              "w:hashValue",
                                                              "w:saltValue",
                                                              "w:spinCount",
                                                              "w:algIdExt",
                                                              "w:formatting",
                                                              "w:cryptProvider",
                                                              "w:algorithmName",
                                                              "w:cryptSpinCount",
                                                              "w:algIdExtSource",
                                                              "w:cryptProviderType",
                                                              "w:cryptAlgorithmSid",
                                                              "w:cryptAlgorithmType",
                                                              "w:cryptAlgorithmClass",
                                                              "w:cryptProviderTypeExt",
                                                              "w:cryptProviderTypeExtSource"};
  if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) return false;
  if (value.size() > 600) return false;
  // The allowed characters cover base64 and plain words and numbers, and leave out spaces, quotes
  // and markup characters. An empty value passes.
  return std::all_of(value.begin(), value.end(), [](char c) {
    return ascii_alnum(c) || c == '+' || c == '/' || c == '=' || c == '_' || c == '.' || c == '-';
  });
}

// The form is alignment, suffix and restart, each of which may be empty: "left:tab:2" gives all
// three, and "::" is valid with nothing set. The two colons are always required.
std::optional<LevelMark> level_mark_parts(std::string_view mark) {
  const auto pieces = split(mark, ':');
  if (pieces.size() != 3) return std::nullopt;
  if (!one_of(pieces[0], {"", "left", "center", "right"})) return std::nullopt;
  if (!one_of(pieces[1], {"", "tab", "space", "nothing"})) return std::nullopt;
  LevelMark out{std::string(pieces[0]), std::string(pieces[1]), std::nullopt};
  if (!pieces[2].empty()) {
    const auto n = unsigned_number(pieces[2]);
    // Limits the restart to 0 to 9, so the cast below loses nothing. A restart of 0 is a set
    // value, distinct from the nullopt that an empty field leaves.
    if (!n || *n >= 10) return std::nullopt;
    out.restart = static_cast<std::uint32_t>(*n);
  }
  return out;
}

std::string table_text_clean(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  std::size_t count = 0;
  // The limit counts characters kept, not bytes, so a multi-byte character is never cut and
  // removed control characters use up none of the 1000.
  for (std::size_t i = 0; i < text.size() && count < 1000;) {
    const chars::Char c = chars::at(text, i);
    // Tabs and line breaks are control characters too and go without a space in their place: "a",
    // a line break and "b" become "ab".
    const bool control = c.code <= 0x1F || (c.code >= 0x7F && c.code <= 0x9F);
    if (!control) {
      kept.append(text.substr(i, c.length));
      ++count;
    }
    i += c.length;
  }
  // Trimming comes after the cut, so white space at the start or end has already used part of the
  // limit and the result may be shorter.
  return std::string(orvel_base::trim_white_space(kept));
}

// Writes the characters as uppercase hexadecimal codes parted by commas, then a colon and the
// font: U+2022 in Symbol becomes "2022:Symbol". An empty result means the bullet has no
// characters, more than four, or one that bullet_char_ok refuses.
std::string level_bullet_entry(std::string_view bullet, std::string_view font) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<char32_t> codes;
  for (std::size_t i = 0; i < bullet.size();) {
    const chars::Char c = chars::at(bullet, i);
    codes.push_back(c.code);
    i += c.length;
  }
  if (codes.empty() || codes.size() > 4) return {};
  if (!std::all_of(codes.begin(), codes.end(), bullet_char_ok)) return {};
  std::string out;
  for (std::size_t k = 0; k < codes.size(); ++k) {
    if (k) out += ',';
    std::string digits;
    // The lowest digit comes first, so each one is put in front of the last, without leading
    // zeros. A code of zero would give no digits at all, but bullet_char_ok has already refused
    // it.
    for (char32_t c = codes[k]; c; c >>= 4) digits.insert(digits.begin(), kHex[c & 15]);
    out += digits;
  }
  out += ':';
  // A font that fails the check is left out while the bullet is kept, so the entry then ends at
  // its colon.
  if (font_ok(font)) out += font;
  return out;
}

// Reverses level_bullet_entry, turning the codes back into UTF-8, but refuses a bad font outright
// instead of leaving it out. An entry with a second colon fails too, because font_ok allows none.
std::optional<LevelBullet> level_bullet_parts(std::string_view entry) {
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view font = entry.substr(colon + 1);
  if (!font_ok(font)) return std::nullopt;
  const auto codes = split(entry.substr(0, colon), ',');
  if (codes.size() > 4) return std::nullopt;
  LevelBullet out;
  for (std::string_view code : codes) {
    // Six digits keep v within 24 bits. An entry that starts with the colon splits into one empty
    // code and is refused here, so a result always has at least one character.
    if (code.empty() || code.size() > 6) return std::nullopt;
    char32_t v = 0;
    for (char c : code) {
      if (ascii_digit(c))
        v = v * 16 + static_cast<char32_t>(c - '0');
      else if (c >= 'A' && c <= 'F')
        v = v * 16 + static_cast<char32_t>(c - 'A' + 10);
      else
        return std::nullopt;
    }
    // Must come before the append: surrogates and values past 0x10FFFF have no UTF-8 form.
    if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) || !bullet_char_ok(v)) return std::nullopt;
    orvel_base::utf8::append(out.chars, v);
  }
  out.font = std::string(font);
  return out;
}

bool number_format_ok(std::string_view format) {
  // Names match exactly, case included. Keep the size equal to the number of names: a name removed
  // without lowering it leaves an empty view at the end, and an empty format would then pass.
  static constexpr std::array<std::string_view, 60> kFormats = {"decimal",
                                                                "upperRoman",
                                                                "lowerRoman",
                                                                "upperLetter",
                                                                "lowerLetter",
                                                                "ordinal",
                                                                "cardinalText",
                                                                "ordinalText",
                                                                "hex",
                                                                "chicago",
                                                                "ideographDigital",
                                                                "japaneseCounting",
                                                                "aiueo",
                                                                "iroha",
                                                                "decimalFullWidth",
                                                                "decimalHalfWidth",
                                                                "japaneseLegal",
                                                                "japaneseDigitalTenThousand",
                                                                "decimalEnclosedCircle",
                                                                "decimalFullWidth2",
                                                                "aiueoFullWidth",
                                                                "irohaFullWidth",
                                                                "decimalZero",
                                                                "bullet",
                                                                "ganada",
                                                                "chosung",
                                                                "decimalEnclosedFullstop",
                                                                "decimalEnclosedParen",
                                                                "decimalEnclosedCircleChinese",
                                                                "ideographEnclosedCircle",
                                                                "ideographTraditional",
                                                                "ideographZodiac",
                                                                "ideographZodiacTraditional",
                                                                "taiwaneseCounting",
                                                                "ideographLegalTraditional",
                                                                "taiwaneseCountingThousand",
                                                                "taiwaneseDigital",
                                                                "chineseCounting",
                                                                "chineseLegalSimplified",
                                                                "chineseCountingThousand",
                                                                "koreanDigital",
                                                                "koreanCounting",
                                                                "koreanLegal",
                                                                "koreanDigital2",
                                                                "vietnameseCounting",
                                                                "russianLower",
                                                                "russianUpper",
                                                                "none",
                                                                "numberInDash",
                                                                "hebrew1",
                                                                "hebrew2",
                                                                "arabicAlpha",
                                                                "arabicAbjad",
                                                                "hindiVowels",
                                                                "hindiConsonants",
                                                                "hindiNumbers",
                                                                "hindiCounting",
                                                                "thaiLetters",
                                                                "thaiNumbers",
                                                                "thaiCounting"};
  return std::find(kFormats.begin(), kFormats.end(), format) != kFormats.end();
}

namespace {

bool level_text_ok(std::string_view text) {
  std::size_t count = 0;
  // The loop head counts characters while the body moves i by each one's bytes, so the limit of 40
  // holds for any script. Empty text passes.
  for (std::size_t i = 0; i < text.size(); ++count) {
    const chars::Char c = chars::at(text, i);
    if (c.code <= 0x1F || (c.code >= 0x7F && c.code <= 0x9F) || c.code == '|' || c.code == '#' ||
        c.code == 0xFFFD)
      return false;
    i += c.length;
  }
  return count <= 40;
}

}  // namespace

// An accepted pair always holds at least the format and the colon, so an empty result can only
// mean refusal.
std::string level_number_entry(std::string_view format, std::string_view text) {
  if (!number_format_ok(format) || !level_text_ok(text)) return {};
  return std::string(format) + ":" + std::string(text);
}

std::optional<LevelNumber> level_number_parts(std::string_view entry) {
  // Cut at the first colon, since no format name contains one while the text may: "decimal:%1:"
  // gives the text "%1:".
  const std::size_t colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view format = entry.substr(0, colon), text = entry.substr(colon + 1);
  if (!number_format_ok(format) || !level_text_ok(text)) return std::nullopt;
  return LevelNumber{std::string(format), std::string(text)};
}

// Gives the entry a level has by default, in level_number_entry's form. With "upperRoman" as the
// first format, index 0 gives "upperRoman:%1.", index 1 "lowerLetter:%2.", index 2
// "lowerRoman:%3." and index 3 "decimal:%4.".
std::string plain_level_number(bool ordered, std::string_view first_format, std::uint32_t index) {
  if (!ordered) return {};
  static constexpr std::array<std::string_view, 3> kDeeper = {"decimal", "lowerLetter",
                                                              "lowerRoman"};
  std::string_view format = kDeeper[index % 3];
  // Only the first level follows first_format, and only for the four letter and Roman formats;
  // anything else there becomes "decimal".
  if (index == 0)
    format = one_of(first_format, {"lowerLetter", "upperLetter", "lowerRoman", "upperRoman"})
                 ? first_format
                 : "decimal";
  return std::string(format) + ":%" + std::to_string(index + 1) + ".";
}

std::optional<std::int64_t> table_pct(std::string_view width) {
  if (!width.starts_with("pct:")) return std::nullopt;
  std::string_view n = width.substr(4);
  bool negative = false;
  if (!n.empty() && (n.front() == '+' || n.front() == '-')) {
    negative = n.front() == '-';
    n.remove_prefix(1);
  }
  // Refuses a bare "pct:", a lone sign and anything after the digits, such as a "%".
  if (n.empty() || !std::all_of(n.begin(), n.end(), ascii_digit)) return std::nullopt;
  // Beyond 10000 the number is refused whether or not it fits 64 bits.
  std::int64_t v = 0;
  for (char c : n) v = std::min<std::int64_t>(v * 10 + (c - '0'), 100000);
  // Keeps 1 to 10000: "pct:+5000" gives 5000, while "pct:0" and "pct:-5" are refused.
  if (negative || v < 1 || v > 10000) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

// Returns the crop unchanged or not at all; no edge is ever adjusted to fit.
std::optional<Crop> usable_crop(const Crop& crop) {
  const auto [left, top, right, bottom] = crop;
  // A crop of four zeros takes nothing off, so it counts as no crop.
  if (left == 0 && top == 0 && right == 0 && bottom == 0) return std::nullopt;
  if (right < -999999 || left < -999999) return std::nullopt;
  // Edges are in thousandths of a percent, so at least 1001 of 100000, just over one percent of
  // the width, must remain: 50000 with 48999 passes, 50000 with 49000 does not. Widening to 64
  // bits before adding keeps two large edges from overflowing.
  if (std::int64_t{left} + right > 98999) return std::nullopt;
  if (bottom < -999999 || top < -999999) return std::nullopt;
  if (std::int64_t{top} + bottom > 98999) return std::nullopt;
  return crop;
}

}  // namespace orvel_docx::docx_model
