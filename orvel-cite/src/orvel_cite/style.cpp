/*
 * Turns CSL-JSON works and groups of cites into citation texts and reference lists by handing an
 * archived style to a citeproc processor. A document render resolves the style to independent XML,
 * then looks in a small process-wide cache; on a miss it converts the works, works out the cite
 * positions and runs the processor twice, for plain text and for HTML. Cites name works by index,
 * so items, positions and note numbers are parallel lists whose order must survive each step. The
 * two answers are joined by place for citations and by work id for references.
 */
#include "orvel_cite/style.h"

#include <algorithm>
#include <list>
#include <map>
#include <mutex>

#include "orvel_base/siphash.h"
#include "orvel_base/text.h"
#include "orvel_cite/archive.h"
#include "orvel_cite/citation_thread.h"
#include "orvel_cite/text.h"
#include "orvel_xml/writer.h"

namespace orvel_cite::style {

using orvel_base::fail;
using orvel_base::Result;

namespace {

// Journals whose house style another archived style renders.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"journal-of-hydrology", "elsevier-harvard"},
    {"environmental-modelling-and-software", "elsevier-harvard"},
};

// CSL variables that hold names and dates: citeproc needs a list of name
// objects and a date object there, and stops on anything else.
constexpr std::string_view kNameVariables[] = {"author",
                                               "chair",
                                               "collection-editor",
                                               "compiler",
                                               "composer",
                                               "container-author",
                                               "contributor",
                                               "curator",
                                               "director",
                                               "editor",
                                               "editorial-director",
                                               "executive-producer",
                                               "guest",
                                               "host",
                                               "illustrator",
                                               "interviewer",
                                               "narrator",
                                               "organizer",
                                               "original-author",
                                               "performer",
                                               "producer",
                                               "recipient",
                                               "reviewed-author",
                                               "script-writer",
                                               "series-creator",
                                               "translator"};
constexpr std::string_view kDateVariables[] = {"accessed", "available-date", "event-date",
                                               "issued",   "original-date",  "submitted"};

// The locator types citeproc knows; any other label counts as a page.
constexpr std::string_view kLocators[] = {"act",       "appendix",      "article-locator",
                                          "book",      "canon",         "chapter",
                                          "column",    "elocation",     "equation",
                                          "figure",    "folio",         "issue",
                                          "line",      "note",          "opus",
                                          "page",      "paragraph",     "part",
                                          "rule",      "scene",         "section",
                                          "sub-verbo", "supplement",    "table",
                                          "timestamp", "title-locator", "verse",
                                          "volume"};

// A limit on what one render hands the processor, so a hostile document
// cannot make it work without end.
constexpr std::size_t kMaxItemBytes = std::size_t{1} << 20;

// Exact, case-sensitive membership in one of the tables above, by linear search.
template <class List>
bool listed(const List& list, std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

// The text of an XML attribute value with the five named entities and
// character references resolved.
std::string attribute_text(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '&') {
      out += raw[i];
      continue;
    }
    const std::size_t semi = raw.find(';', i);
    // An ampersand with no semicolon after it starts no reference, so the rest of the value is
    // taken as it stands.
    if (semi == std::string_view::npos) {
      out += raw.substr(i);
      break;
    }
    const std::string_view name = raw.substr(i + 1, semi - i - 1);
    if (name == "amp")
      out += '&';
    else if (name == "lt")
      out += '<';
    else if (name == "gt")
      out += '>';
    else if (name == "quot")
      out += '"';
    else if (name == "apos")
      out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      // Both forms are read here: "#x41" is hexadecimal 41 and "#65" decimal 65, and each gives
      // "A". A number that does not parse to its end, is zero or lies above 0x10FFFF adds nothing,
      // so the whole reference disappears from the result.
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const std::string digits(name.substr(hex ? 2 : 1));
      char* end = nullptr;
      const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      if (!digits.empty() && end && *end == 0 && code > 0 && code <= 0x10FFFF)
        text::append(out, static_cast<char32_t>(code));
    } else {
      // An unknown entity name stays in the text unchanged, ampersand and semicolon included.
      out += raw.substr(i, semi - i + 1);
    }
    // Continues behind the semicolon once the loop has stepped on, so text just produced from a
    // reference is not decoded a second time: "&amp;lt;" becomes "&lt;" and stays that.
    i = semi;
  }
  return out;
}

// The value of attribute `name` in the start tag `tag`, or none.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = tag.find(name, from);
    if (at == std::string_view::npos) return std::nullopt;
    // Moving past this hit before testing it lets every continue below go on to the next
    // occurrence instead of finding the same one again.
    from = at + name.size();
    // The name must follow white space, or a search for "class" would also match the end of a
    // longer name such as "subclass". The equals sign required below likewise turns down a longer
    // name that only begins with this one.
    const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\n' ||
                                   tag[at - 1] == '\t' || tag[at - 1] == '\r');
    std::size_t p = from;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') continue;
    ++p;
    while (p < tag.size() && tag[p] == ' ') ++p;
    if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\'')) continue;
    const char quote = tag[p];
    // The value ends at the same kind of quote that opened it, so an apostrophe inside double
    // quotes belongs to the value.
    const std::size_t close = tag.find(quote, p + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return attribute_text(tag.substr(p + 1, close - p - 1));
  }
}

// The start tag of the first element `name` at or after `from`.
std::optional<std::pair<std::size_t, std::string_view>> start_tag(std::string_view xml,
                                                                  std::string_view name,
                                                                  std::size_t from = 0) {
  const std::string open = "<" + std::string(name);
  for (std::size_t at = xml.find(open, from); at != std::string_view::npos;
       at = xml.find(open, at + 1)) {
    // The character after the name must end it, so that "<key" does not match "<keys". On a longer
    // name the search goes on one character further.
    const std::size_t after = at + open.size();
    if (after < xml.size() && xml[after] != ' ' && xml[after] != '>' && xml[after] != '/' &&
        xml[after] != '\n' && xml[after] != '\t' && xml[after] != '\r')
      continue;
    const std::size_t end = xml.find('>', after);
    if (end == std::string_view::npos) return std::nullopt;
    return std::make_pair(at, xml.substr(at, end - at + 1));
  }
  return std::nullopt;
}

// APA's citation sort, with the name-list settings taken off its macro keys.
std::string adjusted_apa(std::string xml) {
  auto citation = start_tag(xml, "citation");
  if (!citation) return xml;
  // A citation element without a sort of its own would make this search find a later one, such as
  // the bibliography's. A sort is therefore accepted only if it comes before the first layout
  // after the citation tag; otherwise the XML is returned as it came.
  const std::size_t layout = xml.find("<layout", citation->first);
  const std::size_t sort = xml.find("<sort", citation->first);
  if (sort == std::string::npos || (layout != std::string::npos && sort > layout)) return xml;
  const std::size_t sort_end = xml.find("</sort>", sort);
  if (sort_end == std::string::npos) return xml;
  std::string out = xml.substr(0, sort);
  std::size_t pos = sort;
  while (pos < sort_end) {
    // The search sees the text only up to the end of the sort, so keys further on are not touched.
    // The cut is at the back, which leaves the offsets found valid in the full xml.
    auto key = start_tag(std::string_view(xml).substr(0, sort_end), "key", pos);
    if (!key) break;
    out += xml.substr(pos, key->first - pos);
    std::string tag(key->second);
    if (attribute(tag, "macro")) {
      for (std::string_view drop : {"names-min", "names-use-first", "names-use-last"}) {
        // The leading space is part of what is erased, so a key with macro="author" names-min="3"
        // is left with macro="author" and no stray blank. Keys without a macro are copied
        // unchanged.
        const std::string needle = " " + std::string(drop) + "=\"";
        const std::size_t at = tag.find(needle);
        if (at == std::string::npos) continue;
        const std::size_t close = tag.find('"', at + needle.size());
        if (close != std::string::npos) tag.erase(at, close - at + 1);
      }
    }
    out += tag;
    pos = key->first + key->second.size();
  }
  // Copies the rest from behind the last key handled, or from the start of the sort if it had no
  // keys.
  out += xml.substr(pos);
  return out;
}

// The trimmed view points into the parameter, so it is copied into a new string before the
// parameter goes away.
std::string trimmed(std::string text) {
  const std::string_view t = orvel_base::trim_white_space(text);
  return std::string(t);
}

// Repeats whole passes until no match is left, because a replacement can form a new match: three
// spaces become two in the first pass and one in the second. This ends only if from is not empty
// and to does not contain from, which holds for the rules used below.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (;;) {
    const std::size_t at = s.find(from);
    if (at == std::string::npos) return;
    // One pass over the text per round keeps each rule repeated until gone.
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    for (std::size_t hit = at; hit != std::string::npos; hit = s.find(from, pos)) {
      out.append(s, pos, hit - pos);
      out += to;
      pos = hit + from.size();
    }
    out.append(s, pos);
    s = std::move(out);
  }
}

// The CSL positions of the cites, worked out in one pass as the ordered API
// would: first, subsequent, ibid (same work as the cite just before, same
// locator) and ibid with locator. In-text styles use them too (a repeated
// cite shortened to "et al.").
struct Position {
  int position = 0;                       // 0 first, 1 subsequent, 2 ibid, 3 ibid-with-locator
  std::optional<std::size_t> first_note;  // the note of the work's first cite
};

// The result has the shape of groups, one entry per cite. For the groups [A], [A p. 5], [A p. 5,
// B], where the first A has no details, the cites get 0, then 3 as the locator is new, then 2 as
// it is repeated, and 0 for B.
std::vector<std::vector<Position>> positions(const std::vector<Group>& groups) {
  std::vector<std::vector<Position>> out(groups.size());
  std::map<std::size_t, std::size_t> first_note;
  const Cite* previous = nullptr;
  bool previous_alone = false;  // the previous cite was its group's only one
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    for (std::size_t k = 0; k < group.size(); ++k) {
      const Cite& cite = group[k];
      Position p;
      auto seen = first_note.find(cite.first);
      if (seen == first_note.end()) {
        first_note.emplace(cite.first, g + 1);
      } else {
        p.first_note = seen->second;
        p.position = 1;
        // Inside a group the cite before is the direct neighbour. Across groups, ibid is allowed
        // only if the previous group held a single cite, since otherwise it would be unclear which
        // of its works is meant.
        const bool follows = previous && previous->first == cite.first && (k > 0 || previous_alone);
        if (follows) {
          // Locator and label are compared together, so page 5 and chapter 5 differ. A cite
          // without details compares as empty; if it follows one with a locator, neither case
          // below applies and it stays at 1, a plain subsequent cite.
          auto locator = [](const Cite& c) {
            return c.second ? c.second->locator + '\x01' + c.second->label : std::string();
          };
          const std::string mine = locator(cite), theirs = locator(*previous);
          if (mine == theirs)
            p.position = 2;
          else if (!mine.empty())
            p.position = 3;
        }
      }
      out[g].push_back(p);
      previous = &cite;
    }
    // Set after the whole group, so that its own first cite is still judged by the group before.
    // An empty group leaves the value alone and does not break an ibid chain.
    if (!group.empty()) previous_alone = group.size() == 1;
  }
  return out;
}

struct Run {
  std::vector<std::string> citations;
  std::optional<std::vector<RenderedEntry>> bibliography;
};

// One processor run of `groups` (those with cites) over the items. Each
// cite's own prefix and suffix go to the processor, which puts them by
// that cite.
Result<Run> run(std::string_view key, const Archived& style, const Json& items, bool html,
                const std::vector<const Group*>& groups,
                const std::vector<std::vector<Position>>& cite_positions,
                const std::vector<std::size_t>& note_numbers) {
  Json requests = Json::array();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    Json cites = Json::array();
    for (std::size_t k = 0; k < groups[g]->size(); ++k) {
      const Cite& cite = (*groups[g])[k];
      Json c = {{"id", items[cite.first]["id"]}};
      if (cite.second && !cite.second->locator.empty()) {
        // Label and locator are sent together or not at all. A label missing from the table, say
        // "slide", is sent as "page" with the locator unchanged.
        c["locator"] = cite.second->locator;
        c["label"] = listed(kLocators, cite.second->label) ? cite.second->label : "page";
      }
      // Trimming serves only to test for a blank affix; one with content is sent with its own
      // spaces, since these separate it from the cite.
      if (cite.second && !orvel_base::trim_white_space(cite.second->prefix).empty())
        c["prefix"] = cite.second->prefix;
      if (cite.second && !orvel_base::trim_white_space(cite.second->suffix).empty())
        c["suffix"] = cite.second->suffix;
      const Position& p = cite_positions[g][k];
      c["position"] = p.position;
      if (style.note) {
        c["note-number"] = note_numbers[g];
        if (p.first_note) c["first-reference-note-number"] = *p.first_note;
      }
      cites.push_back(std::move(c));
    }
    requests.push_back(std::move(cites));
  }
  const std::string items_text = compact(items);
  Json args = {{"key", std::string(key)},
               {"xml", style.xml},
               {"html", html},
               {"digest", std::to_string(orvel_base::siphash13(items_text))},
               {"items", items},
               {"groups", std::move(requests)},
               {"bibliography", true}};
  // The failure is a placeholder that the lambda overwrites through its reference. The answer is
  // read right after the call, so this depends on citation_thread::run returning only when the
  // lambda is done.
  Result<Json> answer = fail("");
  citation_thread::run([&] { answer = citation_thread::citeproc_run(args); });
  if (!answer) return fail(answer.error());
  Run out;
  // A citation that is not a string becomes an empty text instead of being skipped, because
  // callers match citations to groups by index.
  for (const Json& c : answer->value("citations", Json::array()))
    out.citations.push_back(c.is_string() ? c.get<std::string>() : std::string());
  // If the member is absent, this lookup yields null, and the bibliography stays unset rather than
  // empty. Callers use that difference to tell a style without a reference list.
  const Json& bib = (*answer)["bibliography"];
  if (bib.is_array()) {
    out.bibliography.emplace();
    for (const Json& row : bib) {
      // A usable row is a pair of id and text; rows of another shape are left out.
      if (!row.is_array() || row.size() != 2 || !row[1].is_string()) continue;
      RenderedEntry e;
      e.id = row[0].is_string() ? row[0].get<std::string>() : compact(row[0]);
      std::string text = row[1].get<std::string>();
      // The bytes 2 and 3 enclose the margin field of an entry. If only white space comes before
      // it, the field is split off: byte 2, "[1]", byte 3, "Smith" gives the first field "[1]" and
      // the content "Smith".
      const std::size_t open = text.find('\x02');
      const std::size_t close = open == std::string::npos ? open : text.find('\x03', open);
      if (close != std::string::npos &&
          orvel_base::trim_white_space(std::string_view(text).substr(0, open)).empty()) {
        e.first = text.substr(open + 1, close - open - 1);
        text.erase(0, close + 1);
      } else {
        // A margin field after a block of the entry stays where the style
        // puts it.
        for (std::size_t at = text.find('\x02'); at != std::string::npos;
             at = text.find('\x02', at))
          text.replace(at, 1, html ? "<span class=\"csl-left-margin\">" : "");
        // The replacements contain neither marker byte, so searching again from the same offset
        // moves on and the loop ends.
        for (std::size_t at = text.find('\x03'); at != std::string::npos;
             at = text.find('\x03', at))
          text.replace(at, 1, html ? "</span> " : " ");
      }
      e.content = std::move(text);
      out.bibliography->push_back(std::move(e));
    }
  }
  return out;
}

// Renders kept by the digest of what they were made from, so asking again
// for citations that have not changed costs nothing.
class RenderCache {
 public:
  // A hit is moved to the front, which makes the list run from most to least recently used. Even a
  // lookup thus changes the list and needs the lock, and the caller gets a copy made while it is
  // held.
  std::optional<RenderedDocument> find(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
      if (it->first != key) continue;
      kept_.splice(kept_.begin(), kept_, it);
      return kept_.front().second;
    }
    return std::nullopt;
  }
  // The oldest use is at the back and is dropped once there are more than kSize renders. The key
  // is not looked up first, so two threads that miss on the same document both store it, which
  // costs a place but gives no wrong answer.
  void keep(std::uint64_t key, const RenderedDocument& r) {
    std::lock_guard lock(mutex_);
    kept_.emplace_front(key, r);
    if (kept_.size() > kSize) kept_.pop_back();
  }

 private:
  static constexpr std::size_t kSize = 8;
  std::mutex mutex_;
  std::list<std::pair<std::uint64_t, RenderedDocument>> kept_;
};

// The cache is created on first use, which the language guards against concurrent callers, and is
// never deleted, so it can still be used while static objects are destroyed at exit.
RenderCache& render_cache() {
  static RenderCache* cache = new RenderCache();
  return *cache;
}

// The key is a hash over the style id, the works and the cites, and the cache compares nothing
// else. Any new input that changes the rendered text must be added here, or an older render would
// be returned for it.
std::uint64_t render_key(const std::vector<WorkItem>& works, const std::vector<Group>& groups,
                         std::string_view style_id) {
  std::string text(style_id);
  text += '\x01';
  for (const auto& [id, csl] : works) {
    text += id;
    text += '\x02';
    text += compact(Json(csl));
  }
  text += '\x01';
  for (const Group& g : groups) {
    for (const Cite& c : g) {
      text += std::to_string(c.first);
      // A cite with details writes four separators even if all its fields are empty, so it hashes
      // differently from one without details. The byte after each group makes empty groups count
      // as well, which matters because they shift the note numbers.
      if (c.second)
        text += '\x03' + c.second->label + '\x03' + c.second->locator + '\x03' + c.second->prefix +
                '\x03' + c.second->suffix;
      text += '\x02';
    }
    text += '\x01';
  }
  return orvel_base::siphash(2, 4, 0x6f7276656c636974ull, 0x72656e6465722121ull, text);
}

}  // namespace

// Gives the name under which the archive holds the style: "journal-of-hydrology" gives
// "elsevier-harvard", an offered id without an alias gives itself. In that second case the view is
// the caller's own, so its text must outlive the result.
std::optional<std::string_view> archive_style_name(std::string_view id) {
  if (!is_offered(id)) return std::nullopt;
  for (const auto& [alias, name] : kAliases)
    if (alias == id) return name;
  return id;
}

// A style that names an independent parent holds no rendering rules of its own, so the parent's
// XML is returned in its place; any other style comes back unchanged. The lookup is passed in as
// find, which returns null for an unknown name.
Result<std::string> independent_xml(
    std::string_view id, const std::string& xml,
    const std::function<const std::string*(std::string_view)>& find) {
  auto link = start_tag(xml, "link");
  std::optional<std::string> parent;
  // A style can have several links, so each is tried until one has the right rel. Starting one
  // character behind the last hit keeps the same tag from being found again.
  for (std::size_t from = 0; link; link = start_tag(xml, "link", from)) {
    from = link->first + 1;
    if (attribute(link->second, "rel") == "independent-parent") {
      parent = attribute(link->second, "href");
      break;
    }
  }
  if (!parent) return xml;
  const std::string needs = "Citation style \"" + std::string(id) + "\" needs a parent style";
  // The parent is named by its URI, whose last segment is its short name.
  const std::size_t slash = parent->find_last_of('/');
  const std::string name = slash == std::string::npos ? *parent : parent->substr(slash + 1);
  const std::string* found = name.empty() ? nullptr : find(name);
  // Only one step is followed: a parent that depends on a further style is refused just like one
  // that is not found.
  if (!found || found->find("independent-parent") != std::string::npos) return fail(needs);
  std::string out = *found;
  // A dependent style may name the locale it renders in; the parent then
  // renders in that one.
  auto root = start_tag(xml, "style");
  auto parent_root = start_tag(out, "style");
  if (root && parent_root) {
    if (auto locale = attribute(root->second, "default-locale")) {
      std::string tag(parent_root->second);
      // The parent's own locale has to go first, because an XML element may not carry the same
      // attribute twice. The pattern is 16 characters long, so the opening quote is at offset 16
      // and the value starts at 17.
      const std::size_t at = tag.find(" default-locale=");
      if (at != std::string::npos) {
        const char quote = tag[at + 16];
        const std::size_t close = tag.find(quote, at + 17);
        if (close != std::string::npos) tag.erase(at, close - at + 1);
      }
      // Offset 6 is just behind "<style". The locale was decoded when it was read, so it is
      // escaped again before it goes back into markup.
      tag.insert(6, " default-locale=\"" + orvel_xml::markup_escaped(*locale) + "\"");
      out.replace(parent_root->first, parent_root->second.size(), tag);
    }
  }
  return out;
}

Result<Archived> archived_style(std::string_view id) {
  const std::string missing = "No citation style \"" + std::string(id) + "\"";
  auto name = archive_style_name(id);
  if (!name) return fail(missing);
  const std::string* xml = archive::style(*name);
  if (!xml) return fail(missing);
  auto independent =
      independent_xml(id, *xml, [](std::string_view n) { return archive::style(n); });
  if (!independent) return fail(independent.error());
  Archived out;
  out.xml = std::move(*independent);
  // Both flags are read from the resolved XML, so a dependent style reports the class and
  // bibliography of its parent.
  if (auto root = start_tag(out.xml, "style"))
    out.note = attribute(root->second, "class") == "note";
  out.bibliography = start_tag(out.xml, "bibliography").has_value();
  return out;
}

// Produces one item per work in the same order, which is what lets a cite's index address either
// list. A single work that cannot be formatted fails the whole call, with its id in the message.
Result<Json> csl_items(const std::vector<WorkItem>& works) {
  Json out = Json::array();
  for (const auto& [id, work] : works) {
    Json item = Json::object();
    for (const auto& [key, value] : work) {
      Json v = value;
      // Text fields given as lists are joined, so ["a", "b"] becomes "a, b". This comes before the
      // checks below, so a list of plain strings as author has become a string by then and is
      // refused as not being names.
      if (value.is_array() && !value.empty() &&
          std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_string(); })) {
        std::string joined;
        for (const Json& e : value) {
          if (!joined.empty()) joined += ", ";
          joined += e.get_ref<const std::string&>();
        }
        // An empty list is left out of the item, except for a name variable, where it is a valid
        // list of no names.
        v = std::move(joined);
      } else if (value.is_array() && value.empty() && !listed(kNameVariables, key)) {
        continue;
      }
      if (listed(kNameVariables, key)) {
        const bool names = v.is_array() && std::all_of(v.begin(), v.end(),
                                                       [](const Json& n) { return n.is_object(); });
        if (!names) return fail("Cannot format " + id + ": " + key + " is not a list of names");
      } else if (listed(kDateVariables, key) && !v.is_object()) {
        return fail("Cannot format " + id + ": " + key + " is not a date");
      }
      item[key] = std::move(v);
    }
    // Set last, so that it replaces any id inside the record: cites and bibliography rows refer to
    // works by this one.
    item["id"] = id;
    if (compact(item).size() > kMaxItemBytes)
      return fail("Cannot format " + id + ": the work is larger than the 1 MiB a work may have");
    out.push_back(std::move(item));
  }
  return out;
}

// With a first field "[1]" and content "Smith", plain text gives "[1] Smith", while HTML wraps the
// two in a margin span and an inline span. Without a first field only the content is used.
std::string render_bibliography_item(const RenderedEntry& entry, bool html) {
  std::string out;
  if (entry.first) {
    if (html) out += "<span class=\"csl-left-margin\">";
    out += *entry.first;
    out += html ? "</span><span class=\"csl-right-inline\">" : " ";
  }
  out += entry.content;
  if (html && entry.first) out += "</span>";
  out = trimmed(std::move(out));
  // Tidies punctuation left behind by empty fields, such as a comma right before a closing bracket
  // or full stop. In HTML the rules run over the markup too.
  replace_all(out, ",)", ")");
  replace_all(out, ",.", ".");
  replace_all(out, "  ", " ");
  return out;
}

Result<RenderedDocument> render_document_located(const std::vector<WorkItem>& works,
                                                 const std::vector<Group>& groups,
                                                 std::string_view style_id) {
  auto archived = archived_style(style_id);
  if (!archived) return fail(archived.error());
  // The style is resolved before the cache is asked, so an unknown style fails here. The key
  // covers the groups as given, before cites are dropped.
  const std::uint64_t key = render_key(works, groups, style_id);
  if (auto hit = render_cache().find(key)) return std::move(*hit);
  Archived style = std::move(*archived);
  if (style_id == "apa") style.xml = adjusted_apa(std::move(style.xml));

  std::vector<const Group*> asked;
  // Sized once and not resized afterwards, because asked holds pointers to its elements.
  std::vector<Group> kept(groups.size());
  std::vector<std::size_t> note_numbers;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Cites whose index lies outside works are dropped, and groups left empty are not sent. With
    // the second of three groups empty, two are asked, with note numbers 1 and 3.
    for (const Cite& c : groups[g])
      if (c.first < works.size()) kept[g].push_back(c);
    if (!kept[g].empty()) {
      asked.push_back(&kept[g]);
      note_numbers.push_back(g + 1);
    }
  }
  std::vector<Group> asked_groups;
  for (const Group* g : asked) asked_groups.push_back(*g);
  const auto cite_positions = positions(asked_groups);

  auto items = csl_items(works);
  if (!items) return fail(items.error());
  // Both entries are overwritten before they are read, and a failure in either run ends the
  // render. Index 0 is plain text and index 1 is HTML.
  Result<Run> runs[2] = {fail(""), fail("")};
  for (int html = 0; html < 2; ++html) {
    runs[html] = run(style_id, style, *items, html == 1, asked, cite_positions, note_numbers);
    if (!runs[html]) return fail(runs[html].error());
  }
  const Run& plain = *runs[0];
  const Run& html = *runs[1];

  RenderedDocument out;
  out.note_style = style.note;
  std::size_t k = 0;
  // Walks the original groups again, with k counting only those that were sent. Groups that were
  // not get empty texts, so the result has one citation per group passed in.
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (kept[g].empty()) {
      out.citations.emplace_back();
      out.citations_html.emplace_back();
      continue;
    }
    if (k >= plain.citations.size() || k >= html.citations.size())
      return fail("The style rendered fewer citations than asked");
    out.citations.push_back(plain.citations[k]);
    out.citations_html.push_back(html.citations[k]);
    ++k;
  }
  if (plain.bibliography) {
    // The plain run decides which references appear and in what order; the HTML is looked up by
    // work id. A reference without an HTML counterpart keeps an empty html.
    std::map<std::string, std::string> filed;
    if (html.bibliography)
      for (const RenderedEntry& e : *html.bibliography)
        filed[e.id] = render_bibliography_item(e, true);
    for (const RenderedEntry& e : *plain.bibliography) {
      StyledReference r{e.id, render_bibliography_item(e, false), ""};
      if (auto it = filed.find(e.id); it != filed.end()) {
        r.html = std::move(it->second);
        filed.erase(it);
      }
      out.bibliography.push_back(std::move(r));
    }
  }
  // Only a complete render gets this far, so failures are not cached and are tried again on the
  // next call.
  render_cache().keep(key, out);
  return out;
}

Result<std::vector<StyledReference>> format_records(const std::vector<WorkItem>& works,
                                                    std::string_view style_id) {
  auto archived = archived_style(style_id);
  if (!archived) return fail(archived.error());
  auto items = csl_items(works);
  if (!items) return fail(items.error());
  std::vector<Group> groups;
  // Each work is cited once, in a group of its own and without details, so that the processor has
  // cause to list it. The citation texts from this run are not used.
  for (std::size_t i = 0; i < works.size(); ++i) groups.push_back({{i, std::nullopt}});
  std::vector<const Group*> asked;
  std::vector<std::size_t> notes;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    asked.push_back(&groups[i]);
    notes.push_back(i + 1);
  }
  auto plain = run(style_id, *archived, *items, false, asked, positions(groups), notes);
  if (!plain) return fail(plain.error());
  // Here the reference list is the whole result, so a style without one is an error, whereas a
  // document render simply returns no references.
  if (!plain->bibliography)
    return fail("Citation style \"" + std::string(style_id) + "\" has no bibliography");
  std::vector<StyledReference> out;
  // The order is that of the style's bibliography, which need not be the order of works, so
  // results are matched by id. The html stays empty, as only the plain run is made.
  for (const RenderedEntry& e : *plain->bibliography)
    out.push_back({e.id, render_bibliography_item(e, false), ""});
  return out;
}

}  // namespace orvel_cite::style
