/*
 * Turns BibTeX text into JSON items with CSL types and members, plus a list of problems with line
 * numbers. from_bibtex() repairs bad UTF-8 and hands the text to a Parser, whose read_all() moves
 * pos_ from one @ to the next and collects raw entries. Their values are still TeX, with @string
 * names already expanded. Once the text is read, inherit_crossrefs() copies fields from parents,
 * and to_record() then decodes them. That order matters: a crossref may name an entry further
 * down, and inheritance works on BibTeX field names.
 */
#include "orvel_cite/bibtex.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_cite/text.h"

namespace orvel_cite::bibtex {
namespace {

// The size past which @string expansions stop adding to one value. Text written out in the file is
// not cut by it.
constexpr std::size_t kValueCap = std::size_t{1} << 20;

// The scanner's white space: tab, line feed, vertical tab, form feed,
// carriage return and space. Nothing outside ASCII.
bool scanner_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A character of an entry type after its first letter: letters, digits, "_"
// and "-" (@web_page, @FAKE-ENTRY).
bool type_char(char c) { return ascii_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// The CSL type of a BibTeX or biblatex entry type ("web_page" and "webpage"
// alike).
const char* csl_type(std::string_view type) {
  static const std::map<std::string_view, const char*> kTypes = {
      {"article", "article-journal"},
      {"artwork", "graphic"},
      {"audio", "song"},
      {"book", "book"},
      {"bookinbook", "chapter"},
      {"booklet", "pamphlet"},
      {"collection", "book"},
      {"conference", "paper-conference"},
      {"dataset", "dataset"},
      {"electronic", "webpage"},
      {"image", "graphic"},
      {"inbook", "chapter"},
      {"incollection", "chapter"},
      {"inproceedings", "paper-conference"},
      {"inreference", "entry-encyclopedia"},
      {"jurisdiction", "legal_case"},
      {"legislation", "legislation"},
      {"letter", "personal_communication"},
      {"manual", "report"},
      {"mastersthesis", "thesis"},
      {"misc", "document"},
      {"movie", "motion_picture"},
      {"music", "song"},
      {"mvbook", "book"},
      {"mvcollection", "book"},
      {"mvproceedings", "book"},
      {"mvreference", "book"},
      {"online", "webpage"},
      {"patent", "patent"},
      {"periodical", "periodical"},
      {"phdthesis", "thesis"},
      {"proceedings", "book"},
      {"reference", "book"},
      {"report", "report"},
      {"review", "review"},
      {"software", "software"},
      {"standard", "standard"},
      {"suppbook", "chapter"},
      {"suppcollection", "chapter"},
      {"techreport", "report"},
      {"thesis", "thesis"},
      {"unpublished", "manuscript"},
      {"video", "motion_picture"},
      {"webpage", "webpage"},
      {"www", "webpage"},
  };
  // The table's keys have no "_" or "-", so these are dropped before the lookup. Capitals are not
  // handled here: read_all() lowers the type first. A type that is not in the table becomes
  // "document".
  std::string plain;
  for (char c : type)
    if (c != '_' && c != '-') plain += c;
  auto it = kTypes.find(plain);
  return it == kTypes.end() ? "document" : it->second;
}

// The member a field fills when it is decoded text.
const char* text_member(std::string_view field) {
  // Several fields share a member, such as journal, journaltitle and booktitle. to_record()
  // settles the clash, and it also names the fields for which this gives null.
  static const std::map<std::string_view, const char*> kMembers = {
      {"abstract", "abstract"},
      {"address", "publisher-place"},
      {"booktitle", "container-title"},
      {"chapter", "chapter-number"},
      {"doi", "DOI"},
      {"edition", "edition"},
      {"eprint", "number"},
      {"institution", "publisher"},
      {"isbn", "ISBN"},
      {"issn", "ISSN"},
      {"journal", "container-title"},
      {"journaltitle", "container-title"},
      {"language", "language"},
      {"location", "publisher-place"},
      {"note", "note"},
      {"number", "issue"},
      {"organization", "publisher"},
      {"pages", "page"},
      {"publisher", "publisher"},
      {"school", "publisher"},
      {"series", "collection-title"},
      {"title", "title"},
      {"url", "URL"},
      {"volume", "volume"},
  };
  auto it = kMembers.find(field);
  return it == kMembers.end() ? nullptr : it->second;
}

// A whole number with an optional sign, within 64 signed bits.
std::optional<std::int64_t> whole_number(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // A sign with no digits, like an empty text, is not a number.
  if (i == s.size()) return std::nullopt;
  std::uint64_t v = 0;
  // The digits are gathered as an unsigned magnitude. Its limit is one higher for negative
  // numbers, since the signed range reaches -2^63 but only 2^63 - 1.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(s[i] - '0');
    // Tested before multiplying, so v cannot overflow. With v at 922337203685477580 and the
    // positive limit, a digit 7 still fits, but for 8 the bound is 922337203685477579 and the
    // number is refused.
    if (v > (limit - digit) / 10) return std::nullopt;
    v = v * 10 + digit;
  }
  // The negation is done unsigned, where it wraps by rule; negating -2^63's magnitude as a signed
  // value would overflow.
  return negative ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

// The numbers of one date "y-m-d" (at most three pieces, unreadable pieces
// dropped), with a month outside 1 to 12 dropped together with its day.
Json date_parts(std::string_view date) {
  Json parts = Json::array();
  std::size_t start = 0;
  // start may equal the size, which gives an empty last piece for a text that ends in a dash; an
  // empty piece is not a number and is dropped.
  for (int piece = 0; piece < 3 && start <= date.size(); ++piece) {
    const std::size_t dash = date.find('-', start);
    const std::string_view part =
        date.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    if (auto n = whole_number(orvel_base::trim_white_space(part))) parts.push_back(*n);
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  // "2021-13-05" becomes [2021]: a day means nothing without its month. The day itself is not
  // checked for range.
  if (parts.size() >= 2) {
    const std::int64_t month = parts[1].get<std::int64_t>();
    if (month < 1 || month > 12) parts.erase(parts.begin() + 1, parts.end());
  }
  return parts;
}

}  // namespace

std::string Problem::shown() const { return "line " + std::to_string(line) + ": " + what; }

// The parser keeps a view, so the text must outlive it. The budget of four times the text's size
// is shared by all expansions of the read, which stops short definitions that build on each other
// from growing without bound.
Parser::Parser(std::string_view text) : text_(text), budget_(text.size() * 4) {}

void Parser::skip_white() {
  while (pos_ < text_.size() && scanner_white(text_[pos_])) ++pos_;
}

std::size_t Parser::line_of(std::size_t offset) {
  if (line_starts_.empty()) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < text_.size(); ++i)
      if (text_[i] == '\n') line_starts_.push_back(i + 1);
  }
  return static_cast<std::size_t>(
      std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - line_starts_.begin());
}

void Parser::problem(std::size_t offset, std::string what) {
  problems_.push_back({line_of(offset), std::move(what)});
}

// Reports a message at its first place and afterwards only counts it. The index is taken before
// problem() appends, so it is that of the entry about to be added; it stays right because
// problems_ only grows during the read.
void Parser::problem_once(std::size_t offset, const std::string& what) {
  auto [it, fresh] = repeats_.try_emplace(what, problems_.size(), 0);
  if (fresh) problem(offset, what);
  ++it->second.second;
}

// Starts at depth 1, for an opener the caller has already passed, and stops just after the closer
// that matches it. A zero argument makes braces and parentheses count alike. Without a matching
// closer the rest of the text is skipped.
void Parser::skip_to_closer(char open, char close) {
  std::size_t depth = 1;
  for (; pos_ < text_.size(); ++pos_) {
    const char c = text_[pos_];
    const bool opens = open ? c == open : (c == '{' || c == '(');
    const bool closes = close ? c == close : (c == '}' || c == ')');
    if (opens) {
      ++depth;
    } else if (closes && --depth == 0) {
      ++pos_;
      return;
    }
  }
}

// Definitions take effect in file order: an @string is known to what comes after it and not to
// what came before. The problems are moved out at the end, so a parser serves one read.
Imported Parser::read_all() {
  pos_ = 0;
  std::vector<Entry> entries;
  for (;;) {
    // Text between entries is skipped without a report, as the search goes straight to the next @.
    const std::size_t sign = text_.find('@', pos_);
    if (sign == std::string_view::npos) break;
    pos_ = sign + 1;
    const std::size_t type_start = pos_;
    if (pos_ < text_.size() && ascii_letter(text_[pos_]))
      while (pos_ < text_.size() && type_char(text_[pos_])) ++pos_;
    const std::string type = orvel_base::ascii_lower(text_.substr(type_start, pos_ - type_start));
    // Reading goes on after the report: `@{k, title={T}}` still gives an entry, which ends up as a
    // "document".
    if (type.empty()) problem(sign, "an @ with no entry type after it");

    if (type == "comment" || type == "preamble") {
      skip_white();
      if (at('{')) {
        ++pos_;
        // Naming both characters keeps a lone ")" in the comment's text from ending it.
        skip_to_closer('{', '}');
      } else if (at('(')) {
        ++pos_;
        skip_to_closer('(', ')');
      }
    } else if (type == "string") {
      skip_white();
      if (!at('{') && !at('(')) {
        problem(pos_, "an @string with no body");
        continue;
      }
      ++pos_;
      auto field = read_field();
      if (!field) {
        problem(pos_, "an @string that is not a definition");
        continue;
      }
      // The name is lowered here and at the lookup in read_field(), so case does not matter. The
      // value was expanded while it was read, so `a = a # "x"` extends the earlier a and cannot
      // loop. A later definition replaces an earlier one.
      strings_[text::to_lower(field->first)] = std::move(field->second);
      skip_to_closer();
    } else if (auto entry = read_entry_fields(type)) {
      entries.push_back(std::move(*entry));
    }
  }
  // The count includes the first sighting, so three sightings read "(and 2 more times after it)".
  // This has to wait until the scan is over and the counts are final.
  for (const auto& [what, seen] : repeats_)
    if (seen.second > 1)
      problems_[seen.first].what +=
          " (and " + std::to_string(seen.second - 1) + " more times after it)";
  inherit_crossrefs(entries);
  std::vector<Object> records;
  records.reserve(entries.size());
  for (const Entry& e : entries) records.push_back(to_record(e.type, e.key, e.fields));
  return {std::move(records), std::move(problems_)};
}

// Reads one entry by itself. Its crossref is kept as a member, but nothing is inherited, since
// that needs the other entries.
std::optional<Object> Parser::read_entry(const std::string& type) {
  auto entry = read_entry_fields(type);
  if (!entry) return std::nullopt;
  return to_record(entry->type, entry->key, entry->fields);
}

// Expects pos_ just after the entry type. Without a body there is no entry; after that, a bad
// field ends the reading of fields but what was read before it is kept.
std::optional<Entry> Parser::read_entry_fields(const std::string& type) {
  const std::size_t entry_at = pos_;
  skip_white();
  if (!at('{') && !at('(')) {
    problem(entry_at, "@" + type + " with no body");
    return std::nullopt;
  }
  ++pos_;
  skip_white();
  const std::size_t key_start = pos_;
  while (pos_ < text_.size() && text_[pos_] != ')' && text_[pos_] != ',' && text_[pos_] != '}' &&
         text_[pos_] != '=')
    ++pos_;
  std::string key(orvel_base::trim_white_space(text_.substr(key_start, pos_ - key_start)));
  // An entry that opens with a field has no key: its fields are read all the
  // same.
  const bool keyless = at('=');
  // In `@book{title = {T}}` the scan for a key stops at the "=", so what it passed was a field
  // name. Going back to key_start lets read_field() read it again.
  if (keyless) {
    key.clear();
    pos_ = key_start;
  }
  if (key.empty()) problem(entry_at, "@" + type + " with no citation key");
  const std::string entry = "@" + type + "{" + key + "}";

  Fields fields;
  bool first = keyless;
  // Each turn starts on the comma before a field. Only the first field of an entry without a key
  // has none, which is what `first` stands for.
  while (first || at(',')) {
    if (!first) ++pos_;
    first = false;
    skip_white();
    // A comma before the closer is allowed, so `{k, year=1990,}` gives no problem.
    if (at(')') || at('}')) break;
    auto field = read_field();
    if (!field) {
      problem(pos_, "a field in " + entry + " that could not be read");
      break;
    }
    std::string name = text::to_lower(field->first);
    auto [slot, fresh] = fields.try_emplace(name);
    if (!fresh)
      problem(pos_,
              "the field " + name + " is given twice in " + entry + "; the later value is kept");
    slot->second = std::move(field->second);
    // The loop ends by itself here, as there is no comma to go on from; the test is there to
    // report it.
    if (pos_ < text_.size() && !at(',') && !at(')') && !at('}')) {
      problem(pos_,
              "a comma is missing in " + entry + ", so the fields from here on were not read");
    }
  }
  // Run on every way out of the loop, so that the next search for an @ does not start inside this
  // entry. Either kind of closer ends it, whichever one opened it.
  skip_to_closer();
  return Entry{type, std::move(key), std::move(fields)};
}

// Appends a stored @string value as far as two limits allow: the room left in this value and the
// budget left for the whole read. What is appended is charged to the budget.
void Parser::append_expansion(std::string& value, const std::string& stored, std::size_t word_at) {
  std::size_t room = value.size() < kValueCap ? kValueCap - value.size() : 0;
  // Noted before the budget narrows the room, so that the message can tell which limit was met. If
  // both are, the one on the value is named.
  const bool value_cut = stored.size() > room;
  room = std::min(room, budget_);
  if (stored.size() <= room) {
    value += stored;
    budget_ -= stored.size();
    return;
  }
  // The cut moves back to a character boundary, so it may take a little less than the room but
  // does not leave half a character in the value.
  const std::size_t take = text::boundary_at_most(stored, room);
  value.append(stored, 0, take);
  budget_ -= take;
  problem_once(word_at,
               value_cut ? "a value that grows past 1 MiB through @string names, cut there"
                         : "@string names that expand past four times the file's size, cut there");
}

// Reads `name = part # part ...` and leaves pos_ on the first character after the value that is
// not white. On failure pos_ stays where reading stopped, and the callers report the problem
// there.
std::optional<std::pair<std::string, std::string>> Parser::read_field() {
  skip_white();
  const std::size_t name_start = pos_;
  while (pos_ < text_.size() && !scanner_white(text_[pos_]) && text_[pos_] != '=') ++pos_;
  // The loop stops at ASCII white space alone, so a no-break space around the name is still in it
  // and is trimmed here.
  std::string name(orvel_base::trim_white_space(text_.substr(name_start, pos_ - name_start)));
  if (name.empty()) return std::nullopt;
  skip_white();
  if (!at('=')) return std::nullopt;
  ++pos_;

  std::string value;
  for (;;) {
    skip_white();
    // The text ended after "=" or "#", where a part is due.
    if (pos_ >= text_.size()) return std::nullopt;
    const char first = text_[pos_];
    if (first == '"' || first == '{') {
      // Quoted parts end at a quote at brace depth 0, braced parts at their
      // matching brace; a backslash hides the character after it.
      const std::size_t start = ++pos_;
      // A braced part starts at 1, so its own closer brings the depth to 0. A quoted part starts
      // at 0, so a quote inside braces does not end it: `"a {"} b"` is one part.
      std::int64_t depth = first == '{' ? 1 : 0;
      std::size_t end = text_.size();
      for (; pos_ < text_.size(); ++pos_) {
        const char c = text_[pos_];
        if (c == '\\') {
          ++pos_;
        } else if (c == '{') {
          ++depth;
        } else if (c == '}') {
          if (--depth == 0 && first == '{') {
            end = pos_;
            break;
          }
        } else if (c == '"' && first == '"' && depth == 0) {
          end = pos_;
          break;
        }
      }
      // No closer was found, so the rest of the text becomes the value. pos_ is set again because
      // a backslash as the last character takes it one past the end.
      if (end == text_.size()) {
        value.append(text_.substr(start));
        pos_ = text_.size();
      } else {
        value.append(text_.substr(start, end - start));
        pos_ = end + 1;
      }
    } else {
      const std::size_t start = pos_;
      while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (scanner_white(c) || c == '#' || c == ')' || c == ',' || c == '}') break;
        ++pos_;
      }
      const std::string_view word = orvel_base::trim_white_space(text_.substr(start, pos_ - start));
      if (word.empty()) return std::nullopt;
      // A bare word is a number or an @string name. An undefined name stands for itself, so `month
      // = jan` gives "jan", which issued_from() can read.
      auto found = strings_.find(text::to_lower(word));
      if (found == strings_.end()) {
        value.append(word);
      } else {
        append_expansion(value, found->second, start);
      }
    }
    skip_white();
    // A "#" joins another part to the value. What else may follow is left to the caller, which
    // checks for a comma or a closer.
    if (!at('#')) return std::make_pair(std::move(name), std::move(value));
    ++pos_;
  }
}

Imported from_bibtex(std::string_view text) {
  if (orvel_base::utf8::valid(text)) return Parser(text).read_all();
  // The repaired copy is a named local because the parser only views it and must not outlast it.
  const std::string clean = orvel_base::utf8::lossy(text);
  return Parser(clean).read_all();
}

// Gives the "date-parts" of an entry. A date with at least one readable number wins; otherwise
// year and month are tried. With neither there is no value, and to_record() leaves the member out.
std::optional<Json> issued_from(const Fields& fields) {
  if (auto date = fields.find("date"); date != fields.end()) {
    // "start/end" is a range of two dates.
    const std::string_view text = date->second;
    const std::size_t slash = text.find('/');
    // Without a slash, substr() takes the whole text. "2001-05/2003" gives [[2001,5],[2003]], and
    // an open range such as "2001/" gives the start alone.
    Json start = date_parts(text.substr(0, slash));
    if (!start.empty()) {
      Json parts = Json::array({std::move(start)});
      if (slash != std::string_view::npos) {
        std::string_view rest = text.substr(slash + 1);
        // Anything after a second slash is ignored.
        rest = rest.substr(0, rest.find('/'));
        Json end = date_parts(rest);
        if (!end.empty()) parts.push_back(std::move(end));
      }
      return Json{{"date-parts", std::move(parts)}};
    }
  }
  auto year_field = fields.find("year");
  if (year_field == fields.end()) return std::nullopt;
  // The year as it reads ({\noopsort{1973b}}1973 is 1973).
  const std::string year_decoded = decode(year_field->second);
  const std::string_view year_text = orvel_base::trim_white_space(year_decoded);
  const auto year = whole_number(year_text);
  if (!year) {
    // A range of years, "1965--1981", "1965-81" or "1965/1981", gives two
    // dates; one left open ("1987--") gives its start.
    std::size_t digits = 0;
    while (digits < year_text.size() && year_text[digits] >= '0' && year_text[digits] <= '9')
      ++digits;
    // The text has to open with digits: "c. 1990" gives no date.
    if (digits == 0) return std::nullopt;
    std::string_view rest = orvel_base::trim_white_space(year_text.substr(digits));
    bool separated = false;
    // Separators are taken off whole and repeatedly, so "--" counts like "-". The two longer
    // dashes are several bytes each, hence the step by the separator's size.
    for (std::string_view sep : {"-", "/", "–", "—"}) {
      while (rest.starts_with(sep)) {
        rest.remove_prefix(sep.size());
        separated = true;
      }
    }
    // Digits followed by something else, as in "1973b", are not a range and give no date.
    if (!separated) return std::nullopt;
    // The text holds only digits here, so -1 can only mean a number too large for 64 bits.
    const std::int64_t first = whole_number(year_text.substr(0, digits)).value_or(-1);
    if (first < 0) return std::nullopt;
    const std::int64_t last = whole_number(orvel_base::trim_white_space(rest)).value_or(-1);
    if (last < 0) return Json{{"date-parts", Json::array({Json::array({first})})}};
    return Json{{"date-parts", Json::array({Json::array({first}), Json::array({last})})}};
  }
  std::optional<std::int64_t> month;
  if (auto month_field = fields.find("month"); month_field != fields.end()) {
    const std::string m = text::to_lower(orvel_base::trim_white_space(decode(month_field->second)));
    month = whole_number(m);
    // A month that is not a number is known by its first three letters, in lower case: "September"
    // matches "sep" and gives 9.
    if (!month && m.size() >= 3) {
      static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};
      for (std::size_t i = 0; i < 12; ++i)
        if (m.compare(0, 3, kMonths[i]) == 0) month = static_cast<std::int64_t>(i + 1);
    }
  }
  Json date = Json::array({*year});
  // A month that is unknown or outside 1 to 12 is left out and the year is kept.
  if (month && *month >= 1 && *month <= 12) date.push_back(*month);
  return Json{{"date-parts", Json::array({std::move(date)})}};
}

namespace {

// Title fields hold rich text (italics, superscripts) where the TeX says so.
bool rich_member(std::string_view member) {
  return member == "title" || member == "container-title" || member == "collection-title";
}

// The subtitle that goes with a title field, joined to it as "Title: Sub".
const char* subtitle_of(std::string_view field) {
  if (field == "title") return "subtitle";
  if (field == "booktitle") return "booksubtitle";
  if (field == "journaltitle" || field == "journal") return "journalsubtitle";
  return nullptr;
}

// Must name the same fields that subtitle_of() can return. One missing here would be joined to its
// title and also be stored as a member of its own.
bool is_subtitle(std::string_view field) {
  return field == "subtitle" || field == "booksubtitle" || field == "journalsubtitle";
}

std::string with_subtitle(std::string title, const Fields& fields, std::string_view field) {
  const char* sub = subtitle_of(field);
  if (!sub) return title;
  auto it = fields.find(sub);
  if (it == fields.end()) return title;
  // Decoded the same way as the title it joins, so italics in either part survive.
  std::string subtitle = decode_rich(it->second);
  if (subtitle.empty()) return title;
  if (title.empty()) return subtitle;
  const char last = title.back();
  // A title that already ends in a mark gets a space: "Why?" and "A Study" give "Why? A Study",
  // while "Trees" gives "Trees: A Study".
  title += (last == '?' || last == '!' || last == ':' || last == '.') ? " " : ": ";
  return title + subtitle;
}

}  // namespace

// Builds the item from raw fields, so crossrefs must have been resolved before this. The type is
// expected in lower case and the field names as read_entry_fields() stores them.
Object to_record(std::string_view type, const std::string& key, const Fields& fields) {
  Object item;
  item["id"] = key;
  item["type"] = csl_type(type);
  if (type == "article") {
    // biblatex's magazine and newspaper articles.
    if (auto sub = fields.find("entrysubtype"); sub != fields.end()) {
      const std::string kind = text::to_lower(orvel_base::trim_white_space(sub->second));
      if (kind == "magazine") item["type"] = "article-magazine";
      if (kind == "newspaper") item["type"] = "article-newspaper";
    }
  }
  for (const auto& [name, raw] : fields) {
    // These three are read together by issued_from() at the end, since one may stand in for
    // another.
    if (name == "year" || name == "month" || name == "date") continue;
    if (name == "author" || name == "editor" || name == "bookauthor" || name == "translator") {
      Json names = parse_names(raw);
      const std::string member = name == "bookauthor" ? "container-author" : name;
      // A list with no names in it leaves the member out.
      if (!names.empty() && !item.contains(member)) item[member] = std::move(names);
      continue;
    }
    if (name == "crossref") {
      item["crossref"] = decode(raw);
      continue;
    }
    if (name == "keywords") {
      Json words = Json::array();
      std::size_t start = 0;
      for (;;) {
        // The raw text is split before decoding, so a comma or semicolon that comes out of the TeX
        // does not split a word. Empty pieces are dropped: "a,,b; c" gives a, b and c.
        const std::size_t cut = raw.find_first_of(",;", start);
        std::string word = decode(orvel_base::trim_white_space(std::string_view(raw).substr(
            start, cut == std::string::npos ? std::string::npos : cut - start)));
        if (!word.empty()) words.push_back(std::move(word));
        if (cut == std::string::npos) break;
        start = cut + 1;
      }
      if (!words.empty()) item["keyword"] = std::move(words);
      continue;
    }
    // A subtitle is read with its title, when that title is there.
    if (is_subtitle(name)) {
      // A subtitle whose title is absent is not lost: it falls through and is stored with the
      // "bibtex-" prefix.
      const bool joined = name == "subtitle" ? fields.contains("title")
                          : name == "booksubtitle"
                              ? fields.contains("booktitle")
                              : fields.contains("journaltitle") || fields.contains("journal");
      if (joined) continue;
    }
    const char* mapped = text_member(name);
    std::string member = mapped ? mapped : "bibtex-" + name;
    // The first field to reach a shared member keeps it. With both booktitle and journal, one
    // fills "container-title" and the other goes under its own prefixed name. That name is not a
    // rich member, so it is decoded plainly and takes no subtitle.
    if (item.contains(member)) member = "bibtex-" + name;
    if (rich_member(member))
      item[member] = with_subtitle(decode_rich(raw), fields, name);
    else
      item[member] = decode(raw);
  }
  if (auto issued = issued_from(fields)) item["issued"] = std::move(*issued);
  return item;
}

namespace {

// Entry types whose crossref names the book, collection or proceedings that
// holds them, so the parent's title is their booktitle.
bool contained_type(std::string_view type) {
  return type == "inbook" || type == "incollection" || type == "inproceedings" ||
         type == "inreference" || type == "bookinbook" || type == "suppbook" ||
         type == "suppcollection" || type == "conference";
}

// Fields that belong to one entry alone and are never inherited.
bool own_field(std::string_view name) {
  // The key and crossref must stay the child's own, and a sort key or short title describes the
  // parent's work, not the part.
  return name == "crossref" || name == "xref" || name == "ids" || name == "entryset" ||
         name == "key" || name == "label" || name == "shorthand" || name == "sortkey" ||
         name == "options" || name == "presort" || name == "related" || name == "execute" ||
         name == "entrysubtype" || name == "shorttitle" || name == "sorttitle" ||
         name == "indextitle" || name == "indexsorttitle";
}

// The number of crossref links followed from one entry, which also bounds how deep resolve calls
// itself.
constexpr int kCrossrefDepth = 8;

}  // namespace

// Completes the entries in place. Keys are compared trimmed and in lower case, and when two
// entries share a key the first one is the parent.
void inherit_crossrefs(std::vector<Entry>& entries) {
  std::map<std::string, std::size_t> by_key;
  for (std::size_t i = 0; i < entries.size(); ++i)
    by_key.try_emplace(text::to_lower(orvel_base::trim_white_space(entries[i].key)), i);
  // Each entry is resolved once; a parent is resolved before its children.
  std::vector<char> state(entries.size(), 0);  // 0 not yet, 1 resolving, 2 done
  // A lambda cannot name itself, so it is passed in as `self`.
  auto resolve = [&](auto& self, std::size_t i, int depth) -> void {
    if (state[i] != 0) return;
    state[i] = 1;
    auto ref = entries[i].fields.find("crossref");
    if (ref != entries[i].fields.end() && depth < kCrossrefDepth) {
      auto parent = by_key.find(text::to_lower(orvel_base::trim_white_space(decode(ref->second))));
      // A parent still being resolved means a circle. If A names B and B names A, starting at A
      // resolves B first; B finds A at 1 and inherits nothing, then A inherits from B.
      if (parent != by_key.end() && parent->second != i && state[parent->second] != 1) {
        // Coming first, this gives the parent its own inherited fields, so a chapter also receives
        // what its book takes from a further parent.
        self(self, parent->second, depth + 1);
        // The references stay good because the vector is not resized, and the two entries are
        // different, so adding to one does not disturb the loop over the other.
        const Entry& from = entries[parent->second];
        Entry& to = entries[i];
        const bool contained = contained_type(to.type);
        for (const auto& [name, value] : from.fields) {
          if (own_field(name)) continue;
          std::string target = name;
          if (contained) {
            // An @inbook that refers to a @book titled "Trees" gets it as booktitle. Under its own
            // name it would stand as the title of a part that has none.
            if (name == "title") target = "booktitle";
            if (name == "subtitle") target = "booksubtitle";
            if (name == "titleaddon") target = "booktitleaddon";
            // A book's author is also the author of its parts.
            if (name == "author" &&
                (to.type == "inbook" || to.type == "bookinbook" || to.type == "suppbook"))
              to.fields.try_emplace("bookauthor", value);
          }
          if (from.type == "periodical" && to.type == "article") {
            if (name == "title") target = "journaltitle";
            if (name == "subtitle") target = "journalsubtitle";
          }
          // The parent's own booktitle comes first, as BibTeX gives it.
          if (target == "booktitle" && name == "title" && from.fields.contains("booktitle"))
            continue;
          // try_emplace adds only what is absent, so a value the child gives itself is kept.
          to.fields.try_emplace(target, value);
        }
      }
    }
    state[i] = 2;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) resolve(resolve, i, 0);
}

}  // namespace orvel_cite::bibtex
