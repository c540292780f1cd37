/*
 * Rewrites the namespace prefixes of an XML text so that a URI in the table is bound to its one
 * usual prefix, and a usual prefix bound to some other URI gets "other-" in front. A quick search
 * of the raw text comes first, and only when it finds a declaration to change is the text read and
 * built anew, tags rewritten and the rest copied. Scopes keeps a stack of bindings for each
 * prefix; a start tag pushes a frame before its names are written, and its end pops it. The new
 * name of a declaration and the new prefix of the names that use it come from the same table rules
 * and must agree.
 */
#include "docx_ns/prefixes.h"

#include <string.h>

#include <array>

#include "orvel_xml/reader.h"

namespace orvel_docx::docx_ns {

namespace {

struct Row {
  std::string_view prefix;
  std::string_view uri;
};

// The usual-prefix table: the first 16 rows give the usual prefixes, the
// last 7 give the strict schema's URIs the prefixes of their transitional
// twins.
constexpr std::array<Row, 23> kTable = {{
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
    {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006"},
    {"v", "urn:schemas-microsoft-com:vml"},
    {"o", "urn:schemas-microsoft-com:office:office"},
    {"w10", "urn:schemas-microsoft-com:office:word"},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml"},
    {"w15", "http://schemas.microsoft.com/office/word/2012/wordml"},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing"},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape"},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup"},
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships"},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main"},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture"},
    {"c", "http://purl.oclc.org/ooxml/drawingml/chart"},
    {"m", "http://purl.oclc.org/ooxml/officeDocument/math"},
}};

// Put before a usual prefix that is bound to a foreign URI, which frees the usual one for its own
// URI: xmlns:w="urn:x" becomes xmlns:other-w="urn:x", and w:p under it other-w:p.
constexpr std::string_view kOther = "other-";

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Form feed counts as space around "=" and in prefix lists, but does not end a prefix in
// needs_rewrite.
bool ascii_space(char c) { return space(c) || c == '\f'; }

// Whether the declaration at `at` (just after "xmlns") needs a rewrite; a
// text that does not have a declaration's shape there does not.
bool needs_rewrite(std::string_view text, std::size_t at) {
  std::string_view prefix;
  if (at >= text.size()) return false;
  if (text[at] == ':') {
    const std::size_t begin = at + 1;
    std::size_t end = begin;
    while (end < text.size() && !space(text[end]) && text[end] != '/' && text[end] != '=' &&
           text[end] != '>') {
      ++end;
    }
    prefix = text.substr(begin, end - begin);
    at = end;
  } else if (!space(text[at]) && text[at] != '=') {
    // A longer word such as "xmlnsfoo" is no declaration.
    return false;
  }
  while (at < text.size() && ascii_space(text[at])) ++at;
  if (at >= text.size() || text[at] != '=') return false;
  ++at;
  while (at < text.size() && ascii_space(text[at])) ++at;
  if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return false;
  // The value ends at the same kind of quote that opened it, so the other kind may stand inside.
  const std::size_t close = text.find(text[at], at + 1);
  if (close == std::string_view::npos) return false;
  const std::string_view uri = text.substr(at + 1, close - at - 1);
  // For a known URI any prefix but the usual one needs the rewrite, and so does a default
  // declaration, whose prefix is empty here. For an unknown URI only a clash with a usual prefix
  // does.
  if (const auto usual = usual_for(uri)) return prefix != *usual;
  return is_usual_prefix(prefix);
}

// A plain byte search, so "xmlns" in character data or a comment is tested too. A false hit costs
// only a full pass over the text.
bool any_declaration_needs_rewrite(std::string_view text) {
  constexpr std::string_view kXmlns = "xmlns";
  const char* base = text.data();
  std::size_t from = 0;
  while (from < text.size()) {
    const void* hit = memmem(base + from, text.size() - from, kXmlns.data(), kXmlns.size());
    if (!hit) return false;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    if (needs_rewrite(text, at + kXmlns.size())) return true;
    from = at + kXmlns.size();
  }
  return false;
}

// The new prefix of a declaration of `prefix` bound to `uri`.
std::string_view declared_prefix(std::string_view prefix, std::string_view uri,
                                 std::string& scratch) {
  // The result may point into the table, `scratch` or the caller's `prefix`, so it must be used
  // before `scratch` is filled again.
  if (const auto usual = usual_for(uri)) return *usual;
  if (is_usual_prefix(prefix)) {
    scratch.assign(kOther);
    scratch.append(prefix);
    return scratch;
  }
  return prefix;
}

// The same decision as declared_prefix, kept with the binding for the names that use it; none
// means the prefix stays. If the two differed, names would carry a prefix that no declaration
// binds.
std::optional<std::string> rule(std::string_view prefix, std::string_view uri) {
  if (const auto usual = usual_for(uri)) {
    if (prefix == *usual) return std::nullopt;
    return std::string(*usual);
  }
  if (is_usual_prefix(prefix)) return std::string(kOther) + std::string(prefix);
  return std::nullopt;
}

void append_renamed(const Scopes& scopes, std::string_view qname, bool attribute,
                    std::string& out) {
  const std::size_t colon = qname.find(':');
  // An attribute without a prefix is in no namespace, so the renaming of the default namespace
  // must not touch it. An element without one does follow it: under a default declaration of the
  // "w" URI, "p" becomes "w:p".
  if (attribute && (colon == std::string_view::npos || colon == 0)) {
    out.append(qname);
    return;
  }
  const std::string_view prefix =
      colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
  const std::string_view local = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  const std::optional<std::string>* renamed = scopes.renaming(prefix);
  // Null means the prefix is not bound, an empty optional that it is bound and stays; both leave
  // the name as it was.
  if (!renamed || !*renamed) {
    out.append(qname);
    return;
  }
  out.append(**renamed);
  out += ':';
  out.append(local);
}

// Values are always written between double quotes, so a double quote from a value that stood in
// single quotes has to be escaped. Everything else is copied as given.
void append_value(std::string_view value, std::string& out) {
  for (std::size_t from = 0;;) {
    const std::size_t quote = value.find('"', from);
    if (quote == std::string_view::npos) {
      out.append(value.substr(from));
      return;
    }
    out.append(value.substr(from, quote - from));
    out.append("&quot;");
    from = quote + 1;
  }
}

// An "Ignorable" or "Requires" list with each prefix renamed, single-spaced.
void append_prefix_list(const Scopes& scopes, std::string_view value, std::string& out) {
  bool first = true;
  std::size_t at = 0;
  while (at < value.size()) {
    while (at < value.size() && ascii_space(value[at])) ++at;
    std::size_t end = at;
    while (end < value.size() && !ascii_space(value[end])) ++end;
    if (end == at) break;
    const std::string_view item = value.substr(at, end - at);
    if (!first) out += ' ';
    first = false;
    const std::optional<std::string>* renamed = scopes.renaming(item);
    if (renamed && *renamed) {
      append_value(**renamed, out);
    } else {
      append_value(item, out);
    }
    at = end;
  }
}

// Writes the name and attributes without the angle brackets. It leaves the tag's frame on
// `scopes`, and the caller must pop it.
void append_tag(Scopes& scopes, const orvel_xml::Event& tag, std::string& out) {
  thread_local std::vector<std::pair<std::string_view, std::string_view>> declared;
  declared.clear();
  // Declarations are gathered before anything is written, because they hold for the tag's own name
  // and for attributes that stand before them.
  for (const orvel_xml::Attribute& a : tag.attributes) {
    if (a.name == "xmlns") {
      declared.emplace_back(std::string_view(), a.value);
    } else if (a.name.starts_with("xmlns:")) {
      declared.emplace_back(a.name.substr(6), a.value);
    }
  }
  scopes.push(declared);
  append_renamed(scopes, tag.name, false, out);

  thread_local std::vector<std::string> written;  // new declaration names of this tag
  written.clear();
  std::string scratch;
  for (const orvel_xml::Attribute& a : tag.attributes) {
    const bool declaration = a.name == "xmlns" || a.name.starts_with("xmlns:");
    if (declaration) {
      const std::string_view prefix = a.name.size() == 5 ? std::string_view() : a.name.substr(6);
      const std::string_view fresh = declared_prefix(prefix, a.value, scratch);
      std::string name = fresh.empty() ? std::string("xmlns") : "xmlns:" + std::string(fresh);
      bool seen = false;
      // Two prefixes of one tag can end up the same: the "w" URI declared both as default and as
      // xmlns:w gives xmlns:w twice. A repeated attribute is not well-formed XML, so only the
      // first is written.
      for (const std::string& w : written) seen = seen || w == name;
      if (seen) continue;
      out += ' ';
      out.append(name);
      written.push_back(std::move(name));
      out.append("=\"");
      append_value(a.value, out);
      out += '"';
      continue;
    }
    out += ' ';
    const std::size_t name_at = out.size();
    append_renamed(scopes, a.name, true, out);
    const std::string_view name = std::string_view(out).substr(name_at);
    const std::size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    // The values of these attributes are themselves prefixes, so they must follow the renaming.
    // The test looks at the local name alone, which covers both mc:Ignorable and a bare Requires.
    // It is settled before the next append, since `local` points into `out`, which may move as it
    // grows.
    const bool list = local == "Ignorable" || local == "Requires";
    out.append("=\"");
    if (list) {
      append_prefix_list(scopes, a.value, out);
    } else {
      append_value(a.value, out);
    }
    out += '"';
  }
}

}  // namespace

// Compares the URI byte for byte. The view points into the constant table and stays valid.
std::optional<std::string_view> usual_for(std::string_view uri) {
  for (const Row& row : kTable) {
    if (row.uri == uri) return row.prefix;
  }
  return std::nullopt;
}

bool is_usual_prefix(std::string_view prefix) {
  // The 16 is the count of rows before the strict ones, whose prefixes only repeat earlier ones. A
  // usual row added there needs this bound and the array size raised.
  for (std::size_t i = 0; i < 16; ++i) {
    if (kTable[i].prefix == prefix) return true;
  }
  return false;
}

void Scopes::push(const std::vector<std::pair<std::string_view, std::string_view>>& declared) {
  // The count is stored even when it is 0, so that each push has its own pop.
  frames_.push_back(declared.size());
  if (declared.empty()) return;
  // The remembered answer points into the stacks changed below, and a new binding may also hide
  // the one it was taken from.
  last_valid_ = false;
  for (const auto& [prefix, uri] : declared) {
    bound_[prefix].push_back({uri, rule(prefix, uri)});
    declared_.push_back(prefix);
  }
}

void Scopes::pop() {
  if (frames_.empty()) return;
  const std::size_t count = frames_.back();
  frames_.pop_back();
  if (count == 0) return;
  last_valid_ = false;
  // Takes the frame's prefixes off in reverse order. Removing the top binding brings an outer one
  // of the same prefix back into force, and a prefix with none left is erased and counts as
  // unbound.
  for (std::size_t i = 0; i < count; ++i) {
    const auto found = bound_.find(declared_.back());
    declared_.pop_back();
    if (found == bound_.end()) continue;
    found->second.pop_back();
    if (found->second.empty()) bound_.erase(found);
  }
}

std::optional<std::string_view> Scopes::lookup(std::string_view prefix) const {
  const auto found = bound_.find(prefix);
  if (found == bound_.end() || found->second.empty()) return std::nullopt;
  return found->second.back().uri;
}

// Remembers the last prefix asked for, as neighbouring names often share one. The pointer holds
// only until a push or pop that changes bindings. The call writes members though it is const, so
// threads must not share one Scopes without a lock.
const std::optional<std::string>* Scopes::renaming(std::string_view prefix) const {
  if (last_valid_ && prefix == last_prefix_) return last_answer_;
  const std::optional<std::string>* answer = nullptr;
  if (const auto found = bound_.find(prefix); found != bound_.end() && !found->second.empty()) {
    answer = &found->second.back().renamed;
  }
  last_prefix_ = prefix;
  last_answer_ = answer;
  last_valid_ = true;
  return answer;
}

// Returns a copy that outlives changes to the scopes, but no longer tells an unbound prefix from
// one that stays.
std::optional<std::string> renamed_prefix(const Scopes& scopes, std::string_view prefix) {
  const std::optional<std::string>* r = scopes.renaming(prefix);
  return r ? *r : std::nullopt;
}

std::string renamed(const Scopes& scopes, std::string_view qname, bool attribute) {
  std::string out;
  append_renamed(scopes, qname, attribute, out);
  return out;
}

// Opens a scope for the tag, so the caller owes one pop when the element ends.
std::string start(Scopes& scopes, const orvel_xml::Event& tag) {
  std::string out;
  append_tag(scopes, tag, out);
  return out;
}

// None means either that nothing needs a change or that the text could not be read through; the
// caller cannot tell which.
std::optional<std::string> usual_prefixes(std::string_view text) {
  if (!any_declaration_needs_rewrite(text)) return std::nullopt;

  orvel_xml::Options options;
  // The loop needs the declarations among the attributes and the names as written, since Scopes
  // does the resolving.
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  Scopes scopes;
  std::string out;
  // Room for the prefixes a default namespace adds to every name.
  out.reserve(text.size() + text.size() / 4 + 64);
  // The rewritten names of the open elements, reused as they are popped.
  std::vector<std::string> names;
  std::size_t open = 0;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start: {
        out += '<';
        const std::size_t at = out.size();
        append_tag(scopes, e, out);
        if (open == names.size()) names.emplace_back();
        const std::string_view tag = std::string_view(out).substr(at);
        // The name ends at the first space, which append_tag writes before an attribute; without
        // attributes the whole tag is taken. It is copied because `out` may move, and the end tag
        // then repeats it exactly.
        names[open++].assign(tag.substr(0, tag.find(' ')));
        out += '>';
        break;
      }
      case orvel_xml::Kind::empty:
        out += '<';
        append_tag(scopes, e, out);
        // An empty element gets no entry in `names`, so its scope closes here.
        scopes.pop();
        out.append("/>");
        break;
      case orvel_xml::Kind::end:
        // An end tag with no open element gives up the rewrite, and it keeps `--open` from
        // wrapping below 0.
        if (open == 0) return std::nullopt;
        scopes.pop();
        out.append("</");
        out.append(names[--open]);
        out += '>';
        break;
      case orvel_xml::Kind::eof:
        return out;
      case orvel_xml::Kind::error:
        return std::nullopt;
      default:
        // Text, CDATA, comments, declarations, processing instructions,
        // document types and references: exactly as read.
        out.append(text.substr(e.range.begin, e.range.size()));
        break;
    }
  }
}

}  // namespace orvel_docx::docx_ns
