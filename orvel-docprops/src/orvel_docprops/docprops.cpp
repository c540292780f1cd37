/*
 * Builds the two property parts as strings and reads the creator and creation time back out of a
 * core part. The writers push elements in a fixed order through an orvel_xml::Writer into a local
 * string. The reader walks the parser's events once, matches the root's children by namespace URI
 * and local name, and hands facts back only after a complete part. Both directions use
 * has_time_shape, so a creation time meets the same rule whether written or read.
 */
#include "orvel_docprops/docprops.h"

#include <cctype>

#include "orvel_base/text.h"
#include "orvel_xml/reader.h"
#include "orvel_xml/unescape.h"
#include "orvel_xml/writer.h"

namespace orvel_docprops {

namespace {

constexpr std::string_view kCoreNs =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
// This URI and kDcterms' one below serve both ways: they are written as declarations and compared
// byte for byte with what a part's root declares.
constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kDctermsNs = "http://purl.org/dc/terms/";
constexpr std::string_view kDcmitypeNs = "http://purl.org/dc/dcmitype/";
constexpr std::string_view kXsiNs = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kExtendedNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
constexpr std::string_view kVtNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";

// Longest creator or creation time kept, in characters.
constexpr std::size_t kMaxFactChars = 255;

// The first `n` characters of UTF-8 text.
std::string_view first_chars(std::string_view s, std::size_t n) {
  std::size_t at = 0;
  // Each round takes one byte and then its continuation bytes (10xxxxxx), so the cut never splits
  // a character. For "aéb" with n = 2, `at` goes 1, then 3, and the result is "aé".
  for (std::size_t count = 0; at < s.size() && count < n; ++count) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  }
  return s.substr(0, at);
}

// Gives false when fewer than n bytes remain, so callers may probe a position before they have
// checked the length.
bool digits(std::string_view s, std::size_t at, std::size_t n) {
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// Whether a time text converts to a PDF date: after trimming, a date
// YYYY-MM-DD alone, or a date, "T", HH:MM:SS, an optional fraction and a zone
// ("Z" or an offset +HH:MM / -HH:MM). Only the shape counts. This is the rule
// of the package's PDF date conversion, which core.xml shares.
bool has_time_shape(std::string_view text) {
  const std::string_view s = orvel_base::trim(text);
  // The order matters: the size test has to come before s[4] and s[7] are read. Values are not
  // checked, so 2025-13-45 passes.
  if (!digits(s, 0, 4) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2) || s[7] != '-' ||
      !digits(s, 8, 2)) {
    return false;
  }
  if (s.size() == 10) return true;
  // More than ten bytes are certain here, so s[10] can be read; the test for 19 guards s[13] and
  // s[16].
  if ((s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2) || s.size() < 19 || s[13] != ':' ||
      !digits(s, 14, 2) || s[16] != ':' || !digits(s, 17, 2)) {
    return false;
  }
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    // A dot needs at least one digit after it: 03:04:05.Z stops here.
    if (at == start) return false;
  }
  // With no zone this is empty and fails both tests below, so a time without a zone is refused. An
  // offset such as +0100 has five characters, not six, and fails too.
  const std::string_view zone = s.substr(at);
  if (zone == "Z" || zone == "z") return true;
  return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2) &&
         zone[3] == ':' && digits(zone, 4, 2);
}

void element(orvel_xml::Writer& w, std::string_view name, std::string_view text) {
  w.start(name);
  w.text(text);
  w.end();
}

}  // namespace

std::string new_core_xml(const CoreProps& props) {
  std::string out;
  orvel_xml::Writer w(out);
  w.declaration();
  w.start("cp:coreProperties");
  w.attribute("xmlns:cp", kCoreNs);
  w.attribute("xmlns:dc", kDcNs);
  w.attribute("xmlns:dcterms", kDctermsNs);
  w.attribute("xmlns:dcmitype", kDcmitypeNs);
  w.attribute("xmlns:xsi", kXsiNs);
  if (props.title) element(w, "dc:title", *props.title);
  if (props.creator) element(w, "dc:creator", *props.creator);
  // Unlike title and creator, this element is written even when no name was given, with empty
  // text.
  element(w, "cp:lastModifiedBy", props.last_modified_by.value_or(""));
  if (props.created) {
    w.start("dcterms:created");
    w.attribute("xsi:type", "dcterms:W3CDTF");
    w.text(has_time_shape(*props.created) ? *props.created : props.modified);
    w.end();
  }
  w.start("dcterms:modified");
  w.attribute("xsi:type", "dcterms:W3CDTF");
  w.text(props.modified);
  w.end();
  w.end();
  return out;
}

std::string new_app_xml(std::string_view application) {
  std::string out;
  orvel_xml::Writer w(out);
  w.declaration();
  w.start("Properties");
  w.attribute("xmlns", kExtendedNs);
  w.attribute("xmlns:vt", kVtNs);
  element(w, "Application", application);
  w.end();
  return out;
}

std::optional<std::map<std::string, std::string>> prefixes(const orvel_xml::Event& tag) {
  std::map<std::string, std::string> bound;
  for (const auto& a : tag.attributes) {
    std::string prefix;
    if (a.name == "xmlns") {
      prefix = "";
    } else if (a.name.starts_with("xmlns:")) {
      // Drops the six characters of "xmlns:", so xmlns:dc gives dc.
      prefix = a.name.substr(6);
    } else {
      continue;
    }
    auto uri = orvel_xml::unescape_strict(a.value);
    // One undecodable value discards the whole map, including the declarations already read.
    if (!uri) return std::nullopt;
    bound[prefix] = std::move(*uri);
  }
  return bound;
}

CoreFacts read_core_xml(std::string_view text) {
  // Prefixes are resolved here from the root's declarations alone, so the
  // reader leaves them as written; references are decoded into the text.
  orvel_xml::Options options;
  options.namespaces = false;
  options.decode_references = true;
  orvel_xml::Reader reader(text, options);

  CoreFacts facts;
  std::map<std::string, std::string> root_ns;
  bool root_seen = false;
  // Names the fact whose element is open, while `collected` gathers its text. One pair is enough
  // because only direct children of the root start a fact, and siblings cannot overlap.
  enum class Fact { none, creator, created } collecting = Fact::none;
  std::string collected;

  auto finish = [&] {
    // Trimming comes before cutting, so leading spaces do not use up the limit. A later creator
    // replaces an earlier one even when empty, whereas a created text without the shape of a time
    // leaves the earlier value standing.
    const std::string value(first_chars(orvel_base::trim(collected), kMaxFactChars));
    if (collecting == Fact::creator) {
      facts.creator = value;
    } else if (collecting == Fact::created && has_time_shape(value)) {
      facts.created = value;
    }
    collecting = Fact::none;
    collected.clear();
  };

  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::error:
      case orvel_xml::Kind::doctype:
        // Facts already gathered are dropped as well, so a doctype or an error after the root
        // still empties the result.
        return {};
      case orvel_xml::Kind::eof:
        // A part cut short is damaged: nothing from it is trusted.
        if (!reader.open_elements().empty() || !root_seen) return {};
        return facts;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (e.depth == 0) {
          if (root_seen) return {};  // a second root: not a well-formed part
          root_seen = true;
          // Undecodable declarations leave the map empty rather than ending the read; no child can
          // then match, and the facts stay empty.
          root_ns = prefixes(e).value_or(std::map<std::string, std::string>());
        } else if (e.depth == 1) {
          // Splits dc:creator into dc and creator. A name without a colon gets the prefix "", the
          // key under which `prefixes` files the default namespace.
          const std::size_t colon = e.name.rfind(':');
          const std::string prefix(colon == std::string_view::npos ? std::string_view()
                                                                   : e.name.substr(0, colon));
          const std::string_view local =
              colon == std::string_view::npos ? e.name : e.name.substr(colon + 1);
          const auto ns = root_ns.find(prefix);
          // An unbound prefix yields an empty URI, which equals neither namespace tested below.
          // The view points into root_ns, which outlives it.
          const std::string_view uri = ns == root_ns.end() ? std::string_view() : ns->second;
          if (local == "creator" && uri == kDcNs) {
            collecting = Fact::creator;
          } else if (local == "created" && uri == kDctermsNs) {
            collecting = Fact::created;
          }
          // An empty tag has no text to wait for, so the fact is closed at once.
          if (e.kind == orvel_xml::Kind::empty && collecting != Fact::none) finish();
        }
        break;
      case orvel_xml::Kind::end:
        if (e.depth == 1 && collecting != Fact::none) finish();
        break;
      case orvel_xml::Kind::text:
        // Text depth counts the open elements: directly inside a child of the root it is 2, and
        // text nested one element further is passed over.
        if (e.depth == 2 && collecting != Fact::none) {
          collected += e.text;
        } else if (e.depth == 0 && !orvel_base::trim(e.text).empty()) {
          return {};  // text outside the root: not a well-formed part
        }
        break;
      default:
        break;  // CDATA is not collected; comments and PIs mean nothing here
    }
  }
}

}  // namespace orvel_docprops
