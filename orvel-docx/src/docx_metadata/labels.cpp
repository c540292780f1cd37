/*
 * Decides whether a label part and its package relationship can be kept, by walking each with the
 * pull reader and stopping at the first thing that does not fit. The part's bytes are first turned
 * into UTF-8 and scanned for control characters, and only then parsed, so encoding and character
 * failures are told before structural ones. The relationships text goes to the reader as it
 * stands, and the one label relationship built from it must also pass the field test that callers
 * can apply on their own. Reader errors are turned into messages by error code and, where the code
 * is ambiguous, by the error's offset in the parsed text. No state outlives a call.
 */
#include "docx_metadata/labels.h"

#include <string>
#include <vector>

#include "orvel_base/result.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/chars.h"
#include "orvel_xml/reader.h"
#include "orvel_xml/unescape.h"

namespace orvel_docx::docx_metadata {

namespace {

using orvel_base::fail;
using orvel_xml::Code;
using orvel_xml::Kind;

// Only the four white-space characters of XML count, so a no-break space is content; empty text is
// white.
bool white(std::string_view text) {
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// Stricter than XML 1.0, which permits U+007F to U+009F: those are refused here along with the
// controls below U+0020 other than tab, line feed and carriage return.
constexpr bool forbidden_control(char32_t c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F);
}

// Whether `offset` lies inside a tag: after a "<" with no ">" since.
bool inside_tag(std::string_view text, std::size_t offset) {
  // In `<a b="&x;">` offset 6 finds "<" at 0 and ">" at 10, so it is inside; in `<a>&x;` offset 3
  // finds ">" at 2, so it is not. With no ">" at all, find gives npos, which also counts as
  // inside.
  const std::size_t lt = text.rfind('<', offset);
  if (lt == std::string_view::npos) return false;
  return text.find('>', lt) >= offset;
}

// The label part's text as UTF-8, or the encoding failure's message.
orvel_base::Result<std::string> decoded(std::string_view bytes) {
  // Only a byte-order mark selects UTF-16; bytes without one are read as UTF-8.
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    // `unit` reads two bytes at a time, so an even size is what keeps its second read within the
    // buffer.
    if (bytes.size() % 2 != 0) return fail("label metadata contains incomplete UTF-16");
    std::string out;
    const auto unit = [&](std::size_t i) {
      const auto a = static_cast<unsigned char>(bytes[i]);
      const auto b = static_cast<unsigned char>(bytes[i + 1]);
      return static_cast<char32_t>(le ? (b << 8 | a) : (a << 8 | b));
    };
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
      char32_t u = unit(i);
      // A high surrogate must be followed by a low one. D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600. The extra step of 2 passes over the low half, which would otherwise be
      // refused as a lone surrogate on the next turn.
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 2 >= bytes.size()) return fail("label metadata is not valid UTF-16");
        const char32_t low = unit(i + 2);
        if (low < 0xDC00 || low > 0xDFFF) return fail("label metadata is not valid UTF-16");
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return fail("label metadata is not valid UTF-16");
      }
      orvel_base::utf8::append(out, u);
    }
    return out;
  }
  std::size_t at = 0;
  while (bytes.substr(at).starts_with("\xEF\xBB\xBF")) at += 3;
  // This loop only validates; the text returned is the input after its leading marks, otherwise
  // unchanged.
  for (std::size_t i = at; i < bytes.size();) {
    const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(bytes, i);
    if (d.length == 0) return fail("label metadata is not valid UTF-8");
    i += d.length;
  }
  return std::string(bytes.substr(at));
}

// A character reference or predefined entity of the label part's text:
// succeeds when it decodes to an allowed character, else fails with the
// message.
orvel_base::Status reference_failure(std::string_view name) {
  // A named entity has no number to examine, so the XML library alone decides whether it is known.
  if (!name.starts_with('#')) {
    if (orvel_xml::decode_reference(name)) return orvel_base::ok();
    return orvel_base::fail("label metadata contains an undeclared entity");
  }
  // Only a lower-case "x" marks hexadecimal: "#X41" is read as decimal and fails at the "X".
  const bool hex = name.starts_with("#x");
  const std::string_view digits = name.substr(hex ? 2 : 1);
  std::uint64_t v = 0;
  bool ok = !digits.empty();
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    // The bound is tested before each multiplication, so `v` stays far below overflow however many
    // digits follow. The last digit can still carry it past the bound, as in "#x110000", which is
    // why the range is tested again after the loop.
    if (d < 0 || v > 0x10FFFF) {
      ok = false;
      break;
    }
    v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
  }
  if (!ok || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    return orvel_base::fail("label metadata contains an undeclared entity");
  }
  // The scan of the raw text cannot see a control character written as a reference, such as
  // "&#x1;", so it is refused here.
  if (forbidden_control(static_cast<char32_t>(v))) {
    return orvel_base::fail("label metadata contains an invalid XML character reference");
  }
  if (!orvel_xml::decode_reference(name))
    return orvel_base::fail("label metadata contains an undeclared entity");
  return orvel_base::ok();
}

// `text` must be the very string the reader was given, because the error's offset is used as an
// index into it.
std::string label_reader_failure(const orvel_xml::Reader& reader, std::string_view text) {
  const orvel_xml::Error& error = reader.error();
  switch (error.code) {
    case Code::duplicate_attribute:
    case Code::bad_attribute:
    case Code::lt_in_attribute:
      return "label metadata has malformed or duplicate attributes";
    case Code::bad_reference:
      // The same code covers references in attribute values and in content; only the first gets
      // its own message, the other falls through to the general one.
      if (inside_tag(text, error.offset)) return "label metadata has an invalid attribute value";
      break;
    case Code::undeclared_prefix:
      // A "<" just before the offset means the prefix belongs to an element name; otherwise it is
      // taken as an attribute's. The test for a positive offset keeps the look back inside the
      // text.
      if (error.offset > 0 && text[error.offset - 1] == '<') {
        return "label metadata uses an undeclared namespace";
      }
      return "label metadata uses an undeclared attribute namespace";
    case Code::unmatched_end_tag:
      return "label metadata has an unmatched closing element";
    default:
      break;
  }
  return "label metadata is not well-formed XML";
}

}  // namespace

orvel_base::Status label_info_check(std::string_view bytes) {
  // The limit applies to the raw bytes, before any decoding; exactly 262144 bytes still pass.
  if (bytes.size() > kMaxLabelPart) {
    return fail("label metadata exceeds the 256 KB preservation limit");
  }
  const auto decoding = decoded(bytes);
  if (!decoding) return fail(decoding.error());
  const std::string& text = *decoding;
  // Stepping by the decoded length relies on `decoded` having returned valid UTF-8, since a length
  // of zero would never advance.
  for (std::size_t i = 0; i < text.size();) {
    const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(text, i);
    if (forbidden_control(d.code)) {
      return fail("label metadata contains invalid XML control characters");
    }
    i += d.length;
  }

  orvel_xml::Reader reader(text);
  std::size_t elements = 0;
  std::vector<std::string_view> open;
  bool root_seen = false;
  // Holds while the root's extLst child is open, at whatever depth below it. There the checks on
  // text, references, CDATA and element names are relaxed.
  const auto in_ext = [&] { return open.size() >= 2 && open[1] == "extLst"; };
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case Kind::error:
        return fail(label_reader_failure(reader, text));
      case Kind::start:
      case Kind::empty: {
        // Depth is tested before the element is pushed, so level 64 is accepted and level 65
        // refused, even for an empty element.
        if (++elements > kMaxLabelElements || open.size() >= kMaxLabelDepth) {
          return fail("label metadata XML exceeds the preservation limits");
        }
        const bool labelled = e.ns == kLabelNamespace;
        if (open.empty()) {
          // `open` is empty again once the root has closed, so `root_seen` is what tells a second
          // root from the first.
          if (!labelled || e.local != "labelList" || root_seen) {
            return fail(
                "label metadata must have one labelList root in the Office label namespace");
          }
          root_seen = true;
        } else if (open.size() == 1) {
          if (!labelled || (e.local != "label" && e.local != "extLst")) {
            return fail("label metadata has an unsupported child of labelList");
          }
        } else if (open.size() == 2 && open[1] == "label") {
          // A label entry may hold white space and comments but no elements; its data is in its
          // attributes.
          return fail("label metadata has content inside a label entry");
        }
        for (const orvel_xml::Attribute& a : e.attributes) {
          // The unescaped value is discarded; only whether it can be unescaped matters.
          if (!orvel_xml::unescape_strict(a.value)) {
            return fail("label metadata has an invalid attribute value");
          }
        }
        // An empty element brings no end event, so pushing it would leave it open to the end of
        // the text.
        if (e.kind == Kind::start) open.push_back(e.local);
        break;
      }
      case Kind::end:
        if (open.empty()) return fail("label metadata has an unmatched closing element");
        open.pop_back();
        break;
      case Kind::text:
        if (!in_ext() && !white(e.text)) return fail("label metadata contains unexpected text");
        break;
      case Kind::ref:
        // Outside extLst even a reference to a blank, such as "&#32;", is refused.
        if (!in_ext()) return fail("label metadata contains unsupported XML content");
        if (auto failure = reference_failure(e.name); !failure) return fail(failure.error());
        break;
      case Kind::cdata:
        if (!in_ext()) return fail("label metadata contains unsupported XML content");
        break;
      case Kind::comment:
        break;
      case Kind::decl:
        if (root_seen) return fail("label metadata has an XML declaration after its root");
        break;
      case Kind::pi:
      case Kind::doctype:
        return fail("label metadata contains unsupported XML content");
      case Kind::eof:
        // Text with no elements, or one that stops inside an open element, ends here.
        if (!root_seen || !open.empty()) return fail("label metadata has an incomplete XML root");
        return orvel_base::ok();
    }
  }
}

orvel_base::Result<docx_model::KeptRel> label_relationship(std::string_view rels) {
  if (rels.size() > kMaxRelationships) {
    return fail("package relationships exceed the label preservation limit");
  }
  constexpr std::string_view kIncomplete =
      "package relationships contain unsupported or incomplete XML";
  orvel_xml::Reader reader(rels);
  // A counter is enough in place of a stack of names, because just two levels are allowed:
  // Relationships and its Relationship children.
  std::size_t depth = 0;
  bool root_seen = false;
  std::optional<docx_model::KeptRel> found;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case Kind::error: {
        const orvel_xml::Error& error = reader.error();
        switch (error.code) {
          case Code::duplicate_attribute:
          case Code::bad_attribute:
          case Code::lt_in_attribute:
            return fail("package relationships have malformed attributes");
          case Code::bad_reference:
            if (inside_tag(rels, error.offset)) {
              return fail("package relationships have an invalid attribute value");
            }
            break;
          case Code::undeclared_prefix:
            if (error.offset > 0 && rels[error.offset - 1] == '<') {
              return fail("package relationships have an unsupported namespace");
            }
            break;
          case Code::unmatched_end_tag:
            return fail("package relationships have an unmatched closing element");
          default:
            break;
        }
        return fail("package relationships are not well-formed XML");
      }
      case Kind::start:
      case Kind::empty: {
        if (e.ns != kRelationshipsNamespace) {
          return fail("package relationships have an unsupported namespace");
        }
        if (depth == 0) {
          if (e.local != "Relationships" || root_seen) {
            return fail("package relationships must have one Relationships root");
          }
          root_seen = true;
        } else if (depth == 1 && e.local == "Relationship") {
          // Optionals keep an absent attribute apart from an empty one: no TargetMode means
          // internal, while an empty TargetMode is refused on the label relationship.
          std::optional<std::string> id, type, target, mode;
          bool foreign = false;
          for (const orvel_xml::Attribute& a : e.attributes) {
            // Comparing unescaped values lets a type written with character references still match
            // the label type.
            auto value = orvel_xml::unescape_strict(a.value);
            if (!value) return fail("package relationships have an invalid attribute value");
            if (a.name == "Id") {
              id = std::move(*value);
            } else if (a.name == "Type") {
              type = std::move(*value);
            } else if (a.name == "Target") {
              target = std::move(*value);
            } else if (a.name == "TargetMode") {
              mode = std::move(*value);
            } else if (a.name != "xmlns" && !a.name.starts_with("xmlns:")) {
              // Namespace declarations are harmless here; any other unexpected attribute counts
              // only if this turns out to be the label relationship, so it is noted and judged
              // after the loop.
              foreign = true;
            }
          }
          if (type && *type == kLabelRelationshipType) {
            if (found) return fail("the package has more than one sensitivity-label relationship");
            if (foreign || (mode && *mode != "Internal")) {
              return fail(
                  "the sensitivity-label relationship is not an ordinary internal relationship");
            }
            // A missing id or target becomes an empty string, which the test below refuses, so
            // absence needs no check of its own.
            docx_model::KeptRel rel{"package", id.value_or(""), std::string(kLabelRelationshipType),
                                    target.value_or("")};
            if (!label_relationship_ok(rel)) {
              return fail("the sensitivity-label relationship has an unsupported id or target");
            }
            found = std::move(rel);
          }
        } else {
          // Reached by any other element name below the root and by every element inside a
          // Relationship.
          return fail("package relationships contain an unsupported element");
        }
        if (e.kind == Kind::start) ++depth;
        break;
      }
      case Kind::end:
        if (depth == 0) return fail("package relationships have an unmatched closing element");
        --depth;
        break;
      case Kind::text:
        if (!white(e.text)) return fail(std::string(kIncomplete));
        break;
      case Kind::comment:
        break;
      case Kind::decl:
        if (root_seen) return fail(std::string(kIncomplete));
        break;
      case Kind::cdata:
      case Kind::ref:
      case Kind::pi:
      case Kind::doctype:
        return fail(std::string(kIncomplete));
      case Kind::eof:
        if (!root_seen || depth != 0) return fail(std::string(kIncomplete));
        // A well-formed list without a label relationship is a failure too, not an empty result.
        if (!found) return fail("the metadata has no package sensitivity-label relationship");
        return std::move(*found);
    }
  }
}

bool label_relationship_ok(const docx_model::KeptRel& rel) {
  if (rel.from != "package" || rel.type != kLabelRelationshipType) return false;
  // The comparison is exact, case included: "docMetadata/LabelInfo.xml" and
  // "/docMetadata/LabelInfo.xml" pass, "./docMetadata/LabelInfo.xml" does not.
  if (rel.target != kLabelPart && rel.target != "/" + std::string(kLabelPart)) return false;
  const std::string_view id = rel.id;
  if (id.empty() || id.size() > 128) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Reading the first byte depends on the empty test above. "rId5" and "_1" pass, "5r" fails here.
  if (!letter(id[0]) && id[0] != '_') return false;
  for (const char c : id) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

}  // namespace orvel_docx::docx_metadata
