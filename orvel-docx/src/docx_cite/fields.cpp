/*
 * Sorts field instructions by comparing the text after ADDIN with fixed keyword beginnings. The
 * tests share one helper that finds this text as a view into the caller's string, so the
 * instruction has to outlive the call only; addin alone builds a new string.
 */
#include "docx_cite/fields.h"

#include <initializer_list>
#include <optional>

#include "docx_model/chars.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_cite {

namespace chars = docx_model::chars;

namespace {

std::string_view drop_leading_white(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const chars::Char c = chars::at(s, i);
    if (!orvel_base::white_space(c.code)) break;
    i += c.length;
  }
  return s.substr(i);
}

// ASCII only and independent of the locale; other bytes pass unchanged, so UTF-8 text stays
// intact.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// `s` begins with `head` (upper case) when ASCII letters of `s` are read in
// upper case.
bool begins_folded(std::string_view s, std::string_view head) {
  if (s.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (upper(s[i]) != head[i]) return false;
  }
  return true;
}

// The keyword as written (letter case unchanged), or nothing without ADDIN.
std::optional<std::string_view> keyword_of(std::string_view instruction) {
  const std::string_view s = drop_leading_white(instruction);
  if (!begins_folded(s, "ADDIN")) return std::nullopt;
  // 5 is the length of ADDIN: " addin zotero_item x" leaves "zotero_item x".
  return drop_leading_white(s.substr(5));
}

bool keyword_begins(std::string_view instruction, std::initializer_list<std::string_view> heads) {
  const auto keyword = keyword_of(instruction);
  if (!keyword) return false;
  for (const std::string_view head : heads) {
    // A matching beginning is enough, since the manager's own data follows the keyword.
    if (begins_folded(*keyword, head)) return true;
  }
  return false;
}

}  // namespace

std::string addin(std::string_view instruction) {
  const auto keyword = keyword_of(instruction);
  if (!keyword) return {};
  std::string out(*keyword);
  for (char& c : out) c = upper(c);
  return out;
}

bool is_endnote_citation(std::string_view instruction) {
  // EN.CITE also begins EN.CITE.DATA, so the data field has to be ruled out here.
  return keyword_begins(instruction, {"EN.CITE"}) && !is_endnote_data(instruction);
}

bool is_endnote_data(std::string_view instruction) {
  return keyword_begins(instruction, {"EN.CITE.DATA"});
}

bool is_citation(std::string_view instruction) {
  // EN.CITE is not in this list because it would let the data field through.
  return keyword_begins(instruction, {"ZOTERO_ITEM", "CSL_CITATION", "MENDELEY CITATION"}) ||
         is_endnote_citation(instruction);
}

bool is_bibliography(std::string_view instruction) {
  return keyword_begins(instruction, {"ZOTERO_BIBL", "MENDELEY BIBLIOGRAPHY", "EN.REFLIST"});
}

}  // namespace orvel_docx::docx_cite
