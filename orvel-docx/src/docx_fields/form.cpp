// Legacy form fields: the w:ffData kept for the round trip, and the text a
// field shows in its place.
#include <array>
#include <cstdint>
#include <vector>

#include "docx_common/escape.h"
#include "docx_fields/fields.h"
#include "docx_model/chars.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_fields {

namespace chars = docx_model::chars;

namespace {

constexpr std::size_t kMaxData = 16000;
constexpr std::size_t kMaxValue = 300;
constexpr std::size_t kMaxEntries = 25;

struct Allowed {
  std::string_view element;
  std::array<std::string_view, 2> attributes;
};

// The settings kept, each with the attributes it may carry.
constexpr std::array<Allowed, 19> kAllowed = {{
    {"w:name", {"w:val", ""}},
    {"w:label", {"w:val", ""}},
    {"w:tabIndex", {"w:val", ""}},
    {"w:enabled", {"w:val", ""}},
    {"w:calcOnExit", {"w:val", ""}},
    {"w:helpText", {"w:type", "w:val"}},
    {"w:statusText", {"w:type", "w:val"}},
    {"w:checkBox", {"", ""}},
    {"w:size", {"w:val", ""}},
    {"w:sizeAuto", {"w:val", ""}},
    {"w:default", {"w:val", ""}},
    {"w:checked", {"w:val", ""}},
    {"w:ddList", {"", ""}},
    {"w:result", {"w:val", ""}},
    {"w:listEntry", {"w:val", ""}},
    {"w:textInput", {"", ""}},
    {"w:type", {"w:val", ""}},
    {"w:maxLength", {"w:val", ""}},
    {"w:format", {"w:val", ""}},
}};

// Exact match with the w: prefix included. The pointer leads into the constant table, so it stays
// valid.
const Allowed* allowed(std::string_view name) {
  for (const Allowed& a : kAllowed) {
    if (a.element == name) return &a;
  }
  return nullptr;
}

// Only the four XML white space characters count; a no-break space is text and makes clean_form
// refuse the data.
bool white_only(std::string_view s) {
  for (const char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// A value as text: invalid UTF-8 replaced, references resolved; nothing when
// it is too long or holds a control character.
std::optional<std::string> value_of(std::string_view raw) {
  std::string text;
  for (std::size_t i = 0; i < raw.size();) {
    const chars::Char c = chars::at(raw, i);
    // Length 1 tells a byte that could not be decoded from a real U+FFFD, which takes three bytes
    // in UTF-8 and is copied as it stands.
    if (c.code == 0xFFFD && c.length == 1)
      orvel_base::utf8::append(text, 0xFFFD);
    else
      text.append(raw.substr(i, c.length));
    i += c.length;
  }
  // References are resolved before the checks, so a tab written as &#9; is refused like a plain
  // one, and &amp; counts as one character towards the limit of 300.
  const std::string v = unescape_xml(text);
  std::size_t count = 0;
  for (std::size_t i = 0; i < v.size();) {
    const chars::Char c = chars::at(v, i);
    if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) return std::nullopt;
    if (++count > kMaxValue) return std::nullopt;
    i += c.length;
  }
  return v;
}

std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The value of a setting found by text: the first tag that begins with "<"
// and the name, up to its ">", and the characters after its first w:val="
// up to the next double quote (or the tag's end). `found` tells whether the
// tag was there with an end.
std::optional<std::string> setting(std::string_view data, std::string_view name, bool* found,
                                   std::size_t from = 0, std::size_t* next = nullptr) {
  // Searches the raw text without parsing it. In <w:result w:val="2"/> the key is found at 10, the
  // value starts at 17 and the quote is at 18, which gives "2". An empty result with `found` true
  // means the tag is there but has no w:val.
  if (found) *found = false;
  const std::string open = "<" + std::string(name);
  const std::size_t at = data.find(open, from);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t close = data.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  if (found) *found = true;
  // Left unset when no tag is found, so callers must look at `found` first.
  if (next) *next = close;
  const std::string_view tag = data.substr(at, close - at);
  constexpr std::string_view key = "w:val=\"";
  const std::size_t v = tag.find(key);
  if (v == std::string_view::npos) return std::nullopt;
  const std::size_t start = v + key.size();
  const std::size_t quote = tag.find('"', start);
  return unescape_xml(
      tag.substr(start, quote == std::string_view::npos ? std::string_view::npos : quote - start));
}

// On, off, or absent (not found).
std::optional<bool> checked_state(std::string_view data, std::string_view name) {
  bool found = false;
  const auto v = setting(data, name, &found);
  if (!found) return std::nullopt;
  // A tag without w:val, such as <w:checked/>, means on.
  if (!v) return true;
  return !(*v == "false" || *v == "off" || *v == "0");
}

// Anything but digits after an optional "+" gives 0, which form_shown takes as the first entry:
// "+2" is 2, "-1" and an empty text are 0.
std::uint64_t index_of(std::string_view v) {
  std::string_view s = v;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return 0;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return 0;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned arithmetic would wrap round silently; UINT64_MAX
    // itself still passes.
    if (n > (UINT64_MAX - d) / 10) return 0;
    n = n * 10 + d;
  }
  return n;
}

}  // namespace

// Builds new text from the reader's events instead of copying the input, so only what a branch
// below writes can reach the result. One disallowed item refuses the whole data.
std::optional<std::string> clean_form(std::string_view data) {
  if (data.size() > kMaxData) return std::nullopt;
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(data, options);
  std::string out;
  // Serves as a depth count: only its emptiness is read, and closing names come from the end
  // events.
  std::vector<std::string_view> open;  // kept elements, w:ffData first
  bool seen = false;
  bool closed = false;
  std::size_t skipping = 0;  // depth inside a macro element
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty: {
        const bool start = e.kind == orvel_xml::Kind::start;
        // A macro's start sets the count to 1, a nested start makes it 2, and the matching ends
        // bring it back to 0, where output resumes. Empty elements have no end event and must not
        // be counted.
        if (skipping) {
          if (start) ++skipping;
          break;
        }
        if (closed) return std::nullopt;
        // The first element must be w:ffData. It is written bare, without looking at its
        // attributes, and anything that starts after it has closed is refused.
        if (!seen) {
          if (e.name != "w:ffData") return std::nullopt;
          seen = true;
          out += "<w:ffData>";
          if (start)
            open.push_back(e.name);
          else {
            out += "</w:ffData>";
            closed = true;
          }
          break;
        }
        if (e.name == "w:entryMacro" || e.name == "w:exitMacro") {
          if (start) skipping = 1;
          break;
        }
        const Allowed* a = allowed(e.name);
        if (!a) return std::nullopt;
        out += "<";
        out += e.name;
        for (const orvel_xml::Attribute& attr : e.attributes) {
          if (attr.name.empty() ||
              (attr.name != a->attributes[0] && attr.name != a->attributes[1])) {
            return std::nullopt;
          }
          // Decoding and escaping again gives one uniform spelling: &#65;&amp; becomes A&amp;.
          const auto v = value_of(attr.value);
          if (!v) return std::nullopt;
          out += " ";
          out += attr.name;
          out += "=\"" + escape_attr(*v) + "\"";
        }
        out += start ? ">" : "/>";
        if (start) open.push_back(e.name);
        break;
      }
      case orvel_xml::Kind::end:
        if (skipping) {
          --skipping;
          break;
        }
        if (open.empty()) return std::nullopt;
        out += "</";
        out += e.name;
        out += ">";
        open.pop_back();
        if (open.empty()) closed = true;
        break;
      case orvel_xml::Kind::text:
        // Holds inside a skipped macro element as well, so text there refuses the data too.
        if (!white_only(e.text)) return std::nullopt;
        break;
      case orvel_xml::Kind::eof:
        // Counting in the output leaves out entries inside macros, and a "<" within a value is
        // already &lt;, so only real tags match. 25 entries pass, 26 do not.
        if (!seen || !closed || count_of(out, "<w:listEntry") > kMaxEntries) return std::nullopt;
        return out;
      default:
        // CDATA, comments, declarations, processing instructions, a document
        // type, references and reading errors.
        return std::nullopt;
    }
  }
}

std::string form_shown(std::string_view kind, std::string_view data) {
  if (kind == "drop") {
    // The user's choice comes first, then the default, then entry 0. A w:result without w:val also
    // falls through to the default.
    auto v = setting(data, "w:result", nullptr);
    if (!v) v = setting(data, "w:default", nullptr);
    const std::uint64_t index = v ? index_of(*v) : 0;
    std::uint64_t k = 0;
    std::size_t from = 0;
    for (;;) {
      bool there = false;
      std::size_t next = 0;
      const auto entry = setting(data, "w:listEntry", &there, from, &next);
      // The entries ran out before the index was reached, so nothing is shown.
      if (!there) return {};
      if (k == index) return entry.value_or("");
      ++k;
      // Continues from the ">" of the entry just read, so each round finds a later tag and the
      // loop ends.
      from = next;
    }
  }
  if (kind == "check") {
    // An explicit off counts as a state: w:checked with "0" shows an empty box even when w:default
    // is on.
    auto state = checked_state(data, "w:checked");
    if (!state) state = checked_state(data, "w:default");
    return state.value_or(false) ? "\u2612" : "\u2610";
  }
  const auto v = setting(data, "w:default", nullptr);
  if (v && !v->empty()) return *v;
  return "\u2002\u2002\u2002\u2002\u2002";
}

}  // namespace orvel_docx::docx_fields
