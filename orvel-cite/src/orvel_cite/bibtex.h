// The BibTeX reader: the text of a .bib file to one CSL-JSON item per entry,
// in file order, and the problems met, each with its line. It never fails and
// is linear in time and memory on any input: @string expansions are capped at
// 1 MiB per value and four times the text in all, with a problem where cut.
// Fields it does not map are kept as "bibtex-{name}", so no value is lost.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvel_cite/csl.h"

namespace orvel_cite::bibtex {

struct Problem {
  std::size_t line = 0;  // from 1
  std::string what;

  // "line {line}: {what}", as the person sees it.
  std::string shown() const;
  friend bool operator==(const Problem&, const Problem&) = default;
};

struct Imported {
  std::vector<Object> records;
  std::vector<Problem> problems;
};

// Reads a whole .bib text. Ill-formed UTF-8 is read as U+FFFD.
Imported from_bibtex(std::string_view text);

// Fields of one entry by lower-cased name, values as written.
using Fields = std::map<std::string, std::string>;

// One entry as read, before it becomes an item.
struct Entry {
  std::string type;  // lower-cased
  std::string key;
  Fields fields;
};

// The reading cursor over a whole text.
class Parser {
 public:
  explicit Parser(std::string_view text);
  Parser(std::string&&) = delete;

  // Reads every entry from the start of the text.
  Imported read_all();
  // From just after the entry type: the entry's item, or nothing when it has
  // no body. Leaves the cursor after the entry.
  std::optional<Object> read_entry(const std::string& type);
  // read_entry's reading, giving the entry before it becomes an item.
  std::optional<Entry> read_entry_fields(const std::string& type);
  // One field "name = part # part ..." as (name as written, value), or
  // nothing when none can be read at the cursor.
  std::optional<std::pair<std::string, std::string>> read_field();

 private:
  void skip_white();
  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  std::size_t line_of(std::size_t offset);
  void problem(std::size_t offset, std::string what);
  // A problem that may recur a million times (an expansion cut each time):
  // listed once, where it first happened, with the count added at the end.
  void problem_once(std::size_t offset, const std::string& what);
  // Moves past the closer that brings the depth from 1 to 0, counting both
  // bracket kinds (or only `open`/`close` when given).
  void skip_to_closer(char open = 0, char close = 0);
  void append_expansion(std::string& value, const std::string& stored, std::size_t word_at);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::map<std::string, std::string> strings_;
  std::vector<std::size_t> line_starts_;  // built on the first problem
  std::size_t budget_;                    // bytes @string expansions may still add
  std::vector<Problem> problems_;
  std::map<std::string, std::pair<std::size_t, std::size_t>> repeats_;  // what: (index, count)
};

// The item of one entry: "id" (the key), "type", the mapped fields, "issued".
Object to_record(std::string_view type, const std::string& key, const Fields& fields);
// Fills each entry's missing fields from the entry its crossref names, as
// BibTeX and biblatex do: a chapter or paper takes its book's title as its
// booktitle, and the rest (editors, publisher, date) under their own names.
// Chains are followed to a bounded depth; a cycle ends where it closes.
void inherit_crossrefs(std::vector<Entry>& entries);
// {"date-parts": [[y, m, d]]} from "date" (a "/" range gives two dates), else
// from "year" and "month"; nothing when none reads.
std::optional<Json> issued_from(const Fields& fields);
// LaTeX accents, symbols, text commands, simple maths and braces to plain
// Unicode, white space collapsed; a command it does not know is dropped and
// its argument kept.
std::string decode(std::string_view text);
// As `decode`, with italics, bold, small capitals, superscripts and
// subscripts kept as the rich-text tags CSL processors read (<i>, <b>,
// <span style="font-variant:small-caps;">, <sup>, <sub>).
std::string decode_rich(std::string_view text);
// The name objects of an author or editor field's raw value.
Json parse_names(std::string_view raw);
// One name object from a decoded family part and given part.
Object person(std::string_view family, std::string_view given);

}  // namespace orvel_cite::bibtex
