/*
 * Builds CSL items from EndNote XML in one pass over the reader's events. Start tags pick up
 * attributes and, style apart, empty the text buffer; text and references fill it; end tags hand
 * it to the Cite being read. The end tag of a Cite turns what was gathered into an item. Order
 * therefore matters: a value counts for the Cite whose start tag came last.
 */
#include "docx_cite/records.h"

#include <array>
#include <optional>
#include <string>

#include "docx_cite/constants.h"
#include "docx_cite/csl.h"
#include "docx_cite/custom.h"
#include "docx_common/attributes.h"
#include "docx_common/escape.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_cite {

namespace chars = docx_model::chars;
using orvel_cite::Json;

namespace {

struct TypeName {
  std::string_view endnote;
  std::string_view csl;
};

constexpr TypeName kTypes[] = {
    {"Journal Article", "article-journal"},
    {"Electronic Article", "article-journal"},
    {"Magazine Article", "article-magazine"},
    {"Newspaper Article", "article-newspaper"},
    {"Book", "book"},
    {"Edited Book", "book"},
    {"Electronic Book", "book"},
    {"Book Section", "chapter"},
    {"Electronic Book Section", "chapter"},
    {"Conference Paper", "paper-conference"},
    {"Conference Proceedings", "paper-conference"},
    {"Thesis", "thesis"},
    {"Report", "report"},
    {"Government Document", "report"},
    {"Manuscript", "manuscript"},
    {"Unpublished Work", "manuscript"},
    {"Web Page", "webpage"},
    {"Dataset", "dataset"},
    {"Computer Program", "software"},
    {"Patent", "patent"},
    {"Map", "map"},
};

// The match is exact, letter case included. An unknown or empty type becomes "article", not
// "article-journal", which also affects the ISSN choice in Cite::item.
std::string_view csl_type(std::string_view endnote) {
  for (const TypeName& t : kTypes) {
    if (t.endnote == endnote) return t.csl;
  }
  return "article";
}

// The year of the first four characters of a date text: four digits, or a
// sign and three digits.
std::optional<int> year_of(std::string_view text) {
  // "2019-05-01" gives 2019 and "-044" gives -44; what follows the fourth byte is not looked at.
  if (text.size() < 4) return std::nullopt;
  int sign = 1;
  std::size_t i = 0;
  if (text[0] == '+' || text[0] == '-') {
    sign = text[0] == '-' ? -1 : 1;
    i = 1;
  }
  int year = 0;
  for (; i < 4; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    year = year * 10 + (text[i] - '0');
  }
  return sign * year;
}

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += chars::at(s, i).length) ++n;
  return n;
}

// The element texts an item is made of, each known by the element's name
// and its parent's. The first non-empty text of each stays.
enum Field : std::size_t {
  kTitle,
  kSecondaryTitle,
  kFullTitle,
  kYear,
  kCiteYear,
  kPages,
  kVolume,
  kNumber,
  kPublisher,
  kPubLocation,
  kResourceNum,
  kIsbn,
  kRecNumber,
  // Stays last: its value is the size of the array in Cite.
  kFieldCount
};

struct FieldName {
  std::string_view parent;
  std::string_view name;
  Field field;
};

// A text is stored only when both names match. A new row needs its own Field value, unless two
// elements are meant to share one slot, where the first non-empty text wins.
constexpr FieldName kFields[] = {
    {"titles", "title", kTitle},
    {"titles", "secondary-title", kSecondaryTitle},
    {"periodical", "full-title", kFullTitle},
    {"dates", "year", kYear},
    {"Cite", "Year", kCiteYear},
    {"record", "pages", kPages},
    {"record", "volume", kVolume},
    {"record", "number", kNumber},
    {"record", "publisher", kPublisher},
    {"record", "pub-location", kPubLocation},
    {"record", "electronic-resource-num", kResourceNum},
    {"record", "isbn", kIsbn},
    {"record", "rec-number", kRecNumber},
};

std::optional<Field> field_of(std::string_view parent, std::string_view name) {
  for (const FieldName& f : kFields) {
    if (f.name == name && f.parent == parent) return f.field;
  }
  return std::nullopt;
}

// What one Cite has collected by its end tag.
struct Cite {
  std::array<std::optional<std::string>, kFieldCount> fields;
  std::vector<std::string> authors;
  std::vector<std::string> editors;
  std::optional<std::string> url;
  std::string database;
  std::string ref_type;

  const std::string* field(Field f) const { return fields[f] ? &*fields[f] : nullptr; }

  std::optional<Item> item() const {
    const std::string* title = field(kTitle);
    if (!title) return std::nullopt;
    orvel_cite::Object csl;
    const std::string_view type = csl_type(orvel_base::trim_white_space(ref_type));
    csl["type"] = std::string(type);
    csl["title"] = *title;
    if (const std::string* c = field(kSecondaryTitle)) {
      csl["container-title"] = *c;
    } else if (const std::string* p = field(kFullTitle)) {
      csl["container-title"] = *p;
    }
    const auto names = [](const std::vector<std::string>& texts) {
      Json list = Json::array();
      for (const std::string& t : texts) list.push_back(endnote_name(t));
      return list;
    };
    if (!authors.empty()) csl["author"] = names(authors);
    if (!editors.empty()) csl["editor"] = names(editors);
    // A year that does not read is not replaced by the Cite's own.
    const std::string* date = field(kYear);
    if (!date) date = field(kCiteYear);
    if (date) {
      // A year of "2019" is written as [[2019]], a list of dates each made of parts; an unreadable
      // year leaves "issued" out.
      if (const auto year = year_of(*date))
        csl["issued"] = Json{{"date-parts", Json::array({Json::array({*year})})}};
    }
    const std::pair<Field, const char*> plain[] = {{kPages, "page"},
                                                   {kVolume, "volume"},
                                                   {kNumber, "issue"},
                                                   {kPublisher, "publisher"},
                                                   {kPubLocation, "publisher-place"}};
    for (const auto& [from, to] : plain) {
      if (const std::string* v = field(from)) csl[to] = *v;
    }
    if (const std::string* doi = field(kResourceNum)) {
      std::string_view rest = *doi;
      while (rest.starts_with(kDoiResolver)) rest.remove_prefix(kDoiResolver.size());
      csl["DOI"] = std::string(rest);
    }
    if (const std::string* number = field(kIsbn)) {
      // A journal article's number is taken as an ISSN whatever its form. For other types the form
      // decides: "1234-5678" has nine characters with "-" as the fifth, so it is an ISSN; anything
      // else is an ISBN.
      const bool issn = type == "article-journal" ||
                        (char_count(*number) == 9 && chars::first(*number, 5).ends_with('-'));
      csl[issn ? "ISSN" : "ISBN"] = *number;
    }
    if (url) csl["URL"] = *url;
    Item made;
    if (const std::string* rec = field(kRecNumber)) {
      made.work_key = "endnote:" + database + ":" + *rec;
    } else {
      // Reads the finished map, so it has to run before csl is moved into the item.
      made.work_key = identity_key(csl);
    }
    made.csl = std::move(csl);
    return made;
  }
};

// The reading of one EndNote text: the collected text, the Cite being read
// and the items made. The reader's own list of open elements is the path.
class Reading {
 public:
  explicit Reading(std::string_view text) : reader_(text, options()) {}

  std::vector<Item> run() {
    for (;;) {
      const orvel_xml::Event& e = reader_.next();
      switch (e.kind) {
        case orvel_xml::Kind::start:
          start(e);
          break;
        case orvel_xml::Kind::end:
          end(e.name);
          break;
        case orvel_xml::Kind::text:
          // References come as events of their own, so text rarely holds one.
          if (e.text.find('&') == std::string_view::npos) {
            collected_.append(e.text);
          } else {
            collected_ += docx_import::unescape(e.text);
          }
          break;
        case orvel_xml::Kind::ref:
          collected_ += docx_import::general_ref(e.name);
          break;
        case orvel_xml::Kind::eof:
        case orvel_xml::Kind::error:
          // A Cite still open here is dropped, as items are made at its end tag. The list is moved
          // out, so run serves one call per Reading.
          return std::move(items_);
        default:
          break;
      }
    }
  }

 private:
  static orvel_xml::Options options() {
    orvel_xml::Options o;
    o.namespaces = false;  // names are compared as written, prefix and all
    return o;
  }

  void start(const orvel_xml::Event& e) {
    const std::string_view name = e.name;
    if (name == "key") {
      // The first non-empty db-id in a Cite stays; later key elements do not change it.
      if (cite_.database.empty()) cite_.database = attr(e, "db-id").value_or("");
    } else if (name == "Cite") {
      // Drops everything gathered for the Cite before, its database id and type included, so that
      // no value leaks into the next.
      cite_ = Cite{};
    } else if (name == "ref-type") {
      cite_.ref_type = attr(e, "name").value_or("");
    } else if (name == "secondary-authors") {
      ++secondary_open_;
    } else if (name == "contributors") {
      ++contributors_open_;
    }
    // Clearing here keeps the text between elements out of the values. A style tag must not clear:
    // a title made of the styles "On " and "Trees" is to read "On Trees".
    if (name != "style") collected_.clear();
  }

  void end(std::string_view name) {
    // The element being closed is still the last of the open ones.
    const auto open = reader_.open_elements();
    // At the end of a title the open elements end in titles, title, so the last but one is the
    // parent; a root element gets an empty parent.
    const std::string_view parent =
        open.size() < 2 ? std::string_view() : open[open.size() - 2].name;
    if (name == "secondary-authors") --secondary_open_;
    if (name == "contributors") --contributors_open_;
    if (name == "style") return;  // its text stays with the element around it
    // The trimmed text is a view into collected_, so take has to finish before the buffer is
    // cleared.
    take(name, parent, orvel_base::trim_white_space(collected_));
    collected_.clear();
  }

  void take(std::string_view name, std::string_view parent, std::string_view text) {
    if (name == "url") {
      // The parent is not asked, so the first non-empty url anywhere in the Cite is used.
      if (!cite_.url && !text.empty()) cite_.url = std::string(text);
      return;
    }
    if (name == "author" && (parent == "authors" || parent == "secondary-authors")) {
      // Editors are tested first, because secondary-authors normally lies inside contributors and
      // both counts are then above zero.
      if (secondary_open_ > 0) {
        cite_.editors.emplace_back(text);
        return;
      }
      if (contributors_open_ > 0) {
        cite_.authors.emplace_back(text);
        return;
      }
    }
    if (name == "Cite") {
      // Comes before the test for empty text: a Cite usually ends with no text of its own and must
      // still make its item.
      if (auto item = cite_.item()) items_.push_back(std::move(*item));
      return;
    }
    if (text.empty()) return;
    if (const auto f = field_of(parent, name); f && !cite_.fields[*f]) cite_.fields[*f] = text;
  }

  orvel_xml::Reader reader_;
  // Counts of open elements rather than flags, so the end of a nested one does not close the outer
  // one.
  std::size_t secondary_open_ = 0;
  std::size_t contributors_open_ = 0;
  std::string collected_;
  Cite cite_;
  std::vector<Item> items_;
};

}  // namespace

std::vector<Item> endnote_items(std::string_view text) { return Reading(text).run(); }

Json endnote_name(std::string_view author) {
  const std::string_view text = orvel_base::trim_white_space(author);
  const std::size_t comma = text.find(',');
  // "Smith, J., Jr." splits into family "Smith" and given "J., Jr."; "Study Group," has only the
  // family "Study Group", and without its comma it becomes a literal.
  if (comma == std::string_view::npos) return Json{{"literal", std::string(text)}};
  Json name{{"family", std::string(orvel_base::trim_white_space(text.substr(0, comma)))}};
  const std::string_view given = orvel_base::trim_white_space(text.substr(comma + 1));
  if (!given.empty()) name["given"] = std::string(given);
  return name;
}

}  // namespace orvel_docx::docx_cite
