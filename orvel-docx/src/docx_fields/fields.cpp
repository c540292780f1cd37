/*
 * Sorts Word field instructions in two separate ways, keeping no state between calls.
 * FieldKind::of splits the instruction at white space, lets the docx_cite tests claim it first and
 * then goes by its upper-cased first word and switches. The check function works on the trimmed
 * text as a whole: it turns away bad lengths and control characters, then refused names and
 * markers, and looks for a known name last. Both it and form_kind compare upper-cased words, so
 * the case Word wrote does not matter.
 */
#include "docx_fields/fields.h"

#include <algorithm>
#include <array>

#include "docx_cite/instruction.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"

namespace orvel_docx {

namespace chars = docx_model::chars;

namespace {

// Words are upper-cased before the lookup, so entries must be in upper case. Keep the array size
// equal to the number of names: a larger size would add empty entries, and those would match the
// empty word first_word gives for an instruction that starts with a double quote.
constexpr std::array<std::string_view, 57> kKnown = {
    "PAGE",     "NUMPAGES",     "SECTIONPAGES", "SECTION",      "NUMWORDS",    "NUMCHARS",
    "DATE",     "TIME",         "SAVEDATE",     "PRINTDATE",    "CREATEDATE",  "EDITTIME",
    "FILENAME", "FILESIZE",     "AUTHOR",       "TITLE",        "SUBJECT",     "KEYWORDS",
    "COMMENTS", "LASTSAVEDBY",  "REVNUM",       "TEMPLATE",     "DOCPROPERTY", "DOCVARIABLE",
    "INFO",     "USERNAME",     "USERINITIALS", "USERADDRESS",  "MERGEFIELD",  "IF",
    "COMPARE",  "STYLEREF",     "NOTEREF",      "SEQ",          "SYMBOL",      "QUOTE",
    "LISTNUM",  "AUTONUM",      "AUTONUMLGL",   "AUTONUMOUT",   "BARCODE",     "PAGEREF",
    "REF",      "GOTOBUTTON",   "TA",           "TC",           "XE",          "INDEX",
    "TOA",      "TOC",          "CITATION",     "BIBLIOGRAPHY", "HYPERLINK",   "=",
    "FORMTEXT", "FORMCHECKBOX", "FORMDROPDOWN"};

constexpr std::array<std::string_view, 12> kRefused = {
    "DDE",     "DDEAUTO",     "LINK",           "EMBED",       "PRINT",    "IMPORT",
    "INCLUDE", "INCLUDETEXT", "INCLUDEPICTURE", "MACROBUTTON", "DATABASE", "RD"};

// Searched for in an upper-cased copy, hence the capitals. The first marker is two backslashes in
// a row, so a switch such as \h does not match it.
constexpr std::array<std::string_view, 5> kRefusedMarkers = {"\\\\",
                                                             "HTTP:", "HTTPS:", "FILE:", "FTP:"};

constexpr std::size_t kMaxInstruction = 1000;

// Changes ASCII letters only, whatever the locale; bytes of longer UTF-8 characters pass through
// and the length stays the same.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

template <std::size_t N>
bool in(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

std::string_view unquoted(std::string_view word) {
  while (!word.empty() && word.front() == '"') word.remove_prefix(1);
  while (!word.empty() && word.back() == '"') word.remove_suffix(1);
  return word;
}

bool starts_with(std::string_view s, std::string_view head) {
  return s.substr(0, head.size()) == head;
}

// Takes a decoded character, not a byte: 0x85 as a continuation byte inside a longer UTF-8
// character must not count as a control.
bool control(char32_t c) { return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F); }

}  // namespace

namespace docx_import {

FieldKind FieldKind::of(std::string_view instruction) {
  FieldKind kind;
  const auto words = chars::split_white(instruction);
  const std::string name = words.empty() ? std::string() : upper(words[0]);
  const std::string target = words.size() < 2 ? std::string() : std::string(unquoted(words[1]));
  // Both citation tests see the whole instruction and run before the name is compared, so what
  // they accept is not classed by its first word.
  if (docx_cite::is_citation(instruction)) {
    kind.type = Type::citation;
    return kind;
  }
  if (docx_cite::is_bibliography(instruction)) {
    kind.type = Type::bibliography;
    return kind;
  }
  const auto has_word = [&](std::string_view w) {
    return std::find(words.begin(), words.end(), w) != words.end();
  };
  if (name == "HYPERLINK") {
    // A second word that is a switch, as in HYPERLINK \l "x", is no external address, so the kind
    // stays other.
    if (!target.empty() && target.front() != '\\') {
      kind.type = Type::hyperlink;
      kind.target = target;
    }
  } else if (name == "PAGEREF") {
    if (!target.empty()) {
      kind.type = Type::ref;
      kind.target = target;
      kind.show = "page";
    }
  } else if (name == "TOC") {
    // These switches leave the field as other: TOC \o "1-3" \h becomes a contents list, TOC \c
    // "Figure" does not.
    if (!has_word("\\c") && !has_word("\\f") && !has_word("\\l") && !has_word("\\a")) {
      kind.type = Type::toc;
    }
  } else if (name == "SEQ") {
    const std::string id = orvel_base::ascii_lower(target);
    const char* caption = nullptr;
    // Prefixes cover several spellings: Figure and Abbildung both give "figure", Table and Tabelle
    // both give "table". An identifier with no such prefix leaves the kind as other.
    if (starts_with(id, "fig") || starts_with(id, "abb"))
      caption = "figure";
    else if (starts_with(id, "tab"))
      caption = "table";
    else if (starts_with(id, "eq"))
      caption = "equation";
    if (caption) {
      kind.type = Type::seq;
      kind.caption = caption;
    }
  } else if (name == "REF") {
    if (!target.empty() && target.front() != '\\') {
      kind.type = Type::ref;
      kind.target = target;
      // Position wins when a number switch is present too: REF x \r \p gives "position".
      if (has_word("\\p"))
        kind.show = "position";
      else if (has_word("\\r") || has_word("\\n") || has_word("\\w"))
        kind.show = "hnumber";
    }
  }
  return kind;
}

}  // namespace docx_import

namespace docx_fields {

std::string first_word(std::string_view trimmed) {
  // A formula needs no space after its sign, so =1+2 gives "=" and not the whole text.
  if (!trimmed.empty() && trimmed.front() == '=') return "=";
  std::size_t end = 0;
  while (end < trimmed.size()) {
    const chars::Char c = chars::at(trimmed, end);
    if (c.code == '"' || orvel_base::white_space(c.code)) break;
    end += c.length;
  }
  return upper(trimmed.substr(0, end));
}

FieldCheck check(std::string_view instruction) {
  const std::string_view trimmed = orvel_base::trim_white_space(instruction);
  if (trimmed.empty() || trimmed.size() > kMaxInstruction) return {};
  // Runs before the names are compared, so an instruction with a control character ends as unknown
  // whatever its first word is.
  for (std::size_t i = 0; i < trimmed.size();) {
    const chars::Char c = chars::at(trimmed, i);
    if (control(c.code)) return {};
    i += c.length;
  }
  const std::string word = first_word(trimmed);
  if (in(kRefused, word)) return {FieldCheck::Outcome::refused, {}};
  // A HYPERLINK normally carries an address such as https:, so the markers would refuse ordinary
  // links.
  if (word != "HYPERLINK") {
    const std::string whole = upper(trimmed);
    for (const std::string_view marker : kRefusedMarkers) {
      if (whole.find(marker) != std::string::npos) return {FieldCheck::Outcome::refused, {}};
    }
  }
  if (!in(kKnown, word)) return {};
  return {FieldCheck::Outcome::known, std::string(trimmed)};
}

// The results are the kinds form_shown tests for; "text" is handled by its last branch.
std::string form_kind(std::string_view instruction) {
  const auto words = chars::split_white(instruction);
  if (words.empty()) return {};
  const std::string word = upper(words[0]);
  if (word == "FORMTEXT") return "text";
  if (word == "FORMCHECKBOX") return "check";
  if (word == "FORMDROPDOWN") return "drop";
  return {};
}

}  // namespace docx_fields

}  // namespace orvel_docx
