/*
 * Rebuilds a w:sdtPr element from the names and attributes it accepts and refuses the whole input
 * on anything else. clean works on its own copy of the text and calls clean_once until a pass
 * finishes; each pass feeds the reader's tags to tag, which checks them and appends to State::out.
 * A repeated attribute is cut from the copy and the pass starts again. Namespace declarations are
 * dropped on the way, and clean writes back those for w14 and w15 if their prefixes were used.
 */
#include "docx_sdt/sdt.h"

#include <array>
#include <string>

#include "docx_common/escape.h"
#include "docx_model/chars.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_sdt {

namespace {

// Names are compared as written, prefix and case included. The list says nothing of which element
// may stand inside which.
constexpr std::array<std::string_view, 37> kAllowed = {
    "w:alias",
    "w:tag",
    "w:id",
    "w:lock",
    "w:placeholder",
    "w:docPart",
    "w:temporary",
    "w:showingPlcHdr",
    "w:dataBinding",
    "w:label",
    "w:tabIndex",
    "w:rPr",
    "w:comboBox",
    "w:listItem",
    "w:date",
    "w:dateFormat",
    "w:lid",
    "w:storeMappedDataAs",
    "w:calendar",
    "w:dropDownList",
    "w:picture",
    "w:richText",
    "w:text",
    "w:citation",
    "w:group",
    "w:bibliography",
    "w:equation",
    "w14:checkbox",
    "w14:checked",
    "w14:checkedState",
    "w14:uncheckedState",
    "w15:appearance",
    "w15:color",
    "w15:repeatingSection",
    "w15:repeatingSectionItem",
    "w15:sectionTitle",
    "w15:doNotAllowInsertDeleteSection",
};

constexpr std::string_view kPlaceholder = "@NS@";
constexpr std::string_view kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr std::string_view kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";

bool allowed(std::string_view name) {
  for (const std::string_view a : kAllowed) {
    if (a == name) return true;
  }
  return false;
}

bool ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool white(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = docx_model::chars::at(text, i);
    if (!orvel_base::white_space(c.code)) return false;
    i += c.length;
  }
  return true;
}

// Tab and line breaks are refused too, being below 0x20; an empty value passes.
bool control_free(std::string_view value) {
  for (std::size_t i = 0; i < value.size();) {
    const auto c = docx_model::chars::at(value, i);
    if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) return false;
    i += c.length;
  }
  return true;
}

struct State {
  std::string out;
  std::size_t depth = 0;
  bool root_seen = false;
  // Counts the open w:rPr elements. While it is above 0, w: names outside the allowed list are let
  // through, since run formatting has many children.
  std::size_t rpr_open = 0;
  bool w14 = false;
  bool w15 = false;
};

// One start or empty-element tag; false refuses the element.
bool tag(const orvel_xml::Event& e, State& s) {
  const std::string name = orvel_base::utf8::lossy(e.name);
  if (s.depth == 0) {
    // Depth is 0 again once the root has closed, so root_seen is what refuses a second root.
    if (s.root_seen || name != "w:sdtPr") return false;
    s.root_seen = true;
  } else if (!allowed(name) && !(s.rpr_open > 0 && name.size() >= 2 && name.size() <= kMaxName &&
                                 name.starts_with("w:"))) {
    return false;
  }
  if (name.starts_with("w14:")) s.w14 = true;
  if (name.starts_with("w15:")) s.w15 = true;

  std::string attrs;
  for (const orvel_xml::Attribute& a : e.attributes) {
    // Dropped whatever address they give, so the output can only carry the addresses set above.
    // xmlns:w is not written back: the result relies on its surroundings for that prefix.
    if (a.name == "xmlns:w" || a.name == "xmlns:w14" || a.name == "xmlns:w15") continue;
    if (a.name.size() < 2 || a.name.size() > kMaxName) return false;
    if (!a.name.starts_with("w:") && !a.name.starts_with("w14:") && !a.name.starts_with("w15:")) {
      return false;
    }
    for (const char c : a.name) {
      if (!ascii_alnum(c) && c != ':') return false;
    }
    if (a.name.starts_with("w14:")) s.w14 = true;
    if (a.name.starts_with("w15:")) s.w15 = true;
    // The length and control checks see the unescaped value, and it is escaped afresh on output,
    // always in double quotes.
    const std::string value = docx_fields::unescape_xml(orvel_base::utf8::lossy(a.value));
    if (value.size() > kMaxValue || !control_free(value)) return false;
    attrs += ' ';
    attrs.append(a.name);
    attrs += "=\"";
    attrs += docx_fields::escape_attr(value);
    attrs += '"';
  }
  s.out += '<';
  s.out += name;
  // Only the root is written at depth 0, so the marker appears once as markup, right after the
  // root's name.
  if (s.depth == 0) s.out += kPlaceholder;
  s.out += attrs;
  // An empty element leaves depth and rpr_open as they are; only a start tag waits for its end.
  if (e.kind == orvel_xml::Kind::empty) {
    s.out += "/>";
  } else {
    s.out += '>';
    ++s.depth;
    if (name == "w:rPr") ++s.rpr_open;
  }
  return true;
}

// The reader refuses a tag that names an attribute twice, where the rule is
// to keep the first: the repeat is cut out of the text (the tag is otherwise
// well formed up to its end) and the text read again.
bool cut_repeat(std::string& text, std::size_t name_at) {
  // In w:val="1" w:val="2", name_at is the start of the second w:val, and everything through its
  // closing quote goes. The closing quote must be the same character as the opening one, so a
  // value may hold the other kind.
  const std::size_t eq = text.find('=', name_at);
  if (eq == std::string::npos) return false;
  std::size_t q = eq + 1;
  while (q < text.size() && text[q] != '"' && text[q] != '\'') ++q;
  if (q >= text.size()) return false;
  const std::size_t close = text.find(text[q], q + 1);
  if (close == std::string::npos) return false;
  text.erase(name_at, close + 1 - name_at);
  return true;
}

enum class Outcome { done, refused, retry };

Outcome clean_once(std::string& text, State& s) {
  orvel_xml::Options options;
  // With namespace handling off, names keep their prefixes as text, which is what the checks
  // compare.
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (!tag(e, s)) return Outcome::refused;
        break;
      case orvel_xml::Kind::end:
        if (s.depth == 0) return Outcome::refused;
        if (e.name == "w:rPr" && s.rpr_open > 0) --s.rpr_open;
        s.out += "</";
        s.out += orvel_base::utf8::lossy(e.name);
        s.out += '>';
        --s.depth;
        break;
      case orvel_xml::Kind::text:
        // White space between elements is accepted but not copied to the output.
        if (!white(e.text)) return Outcome::refused;
        break;
      case orvel_xml::Kind::eof:
        // Input that has no root, or ends with an element still open, is refused.
        return s.root_seen && s.depth == 0 ? Outcome::done : Outcome::refused;
      case orvel_xml::Kind::error:
        if (reader.error().code == orvel_xml::Code::duplicate_attribute &&
            cut_repeat(text, reader.error().offset)) {
          return Outcome::retry;
        }
        return Outcome::refused;
      default:
        return Outcome::refused;
    }
  }
}

}  // namespace

std::optional<std::string> clean(std::string_view input) {
  if (input.size() > kMaxInput) return std::nullopt;
  std::string text(input);
  State s;
  for (;;) {
    // A pass that ended in a retry has left partial output and flags behind, so each starts from
    // an empty State. Every retry has made the text shorter, so the loop ends.
    s = State{};
    const Outcome outcome = clean_once(text, s);
    if (outcome == Outcome::refused) return std::nullopt;
    if (outcome == Outcome::done) break;
  }
  std::string ns;
  if (s.w14) ns += " xmlns:w14=\"" + std::string(kW14) + "\"";
  if (s.w15) ns += " xmlns:w15=\"" + std::string(kW15) + "\"";
  // The first match is the real marker, since the root's name is the first thing written; the same
  // characters in an attribute value come later and stay. With neither prefix used, the marker is
  // replaced by nothing.
  s.out.replace(s.out.find(kPlaceholder), kPlaceholder.size(), ns);
  return std::move(s.out);
}

}  // namespace orvel_docx::docx_sdt
