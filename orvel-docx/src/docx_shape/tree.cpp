/*
 * Turns an XML fragment into a tree of nodes that own their kids, and writes it back. Attribute
 * values and text stay escaped as they were read, and the accessors unescape on each call, so
 * untouched content can be written again without a second escaping. Renumbering changes attributes
 * in place and then serialises the tree. Measuring an element needs no tree, but uses the same
 * reader options and size limit as parsing.
 */
#include "docx_shape/tree.h"

#include <charconv>
#include <cmath>

#include "docx_common/attributes.h"
#include "docx_common/uris.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_shape {

namespace {

// The reader as both the tree and element_len use it: fragments (no
// namespace resolution), references as their own events, bytes that are not
// UTF-8 left for the tree to replace. One level above the tree's own limit,
// so that an empty element inside the 128th open one still reads.
orvel_xml::Options reader_options() {
  orvel_xml::Options options;
  options.namespaces = false;
  options.decode_references = false;
  options.check_encoding = false;
  options.max_depth = kMaxOpen + 2;
  return options;
}

// Names, values and text as UTF-8, with U+FFFD for what is not; ASCII, by
// far the most common, is copied as it stands.
std::string lossy(std::string_view bytes) {
  for (char c : bytes) {
    // The cast matters where char is signed: such a byte would be negative and never reach 0x80.
    if (static_cast<unsigned char>(c) >= 0x80) return orvel_base::utf8::lossy(bytes);
  }
  return std::string(bytes);
}

Node node_of(const orvel_xml::Event& tag) {
  Node node;
  node.name = lossy(tag.name);
  node.attrs.reserve(tag.attributes.size());
  for (const orvel_xml::Attribute& a : tag.attributes) {
    node.attrs.emplace_back(lossy(a.name), lossy(a.value));
  }
  return node;
}

// Depth first in document order, without testing `node` itself. A match deep inside the first kid
// therefore comes before a later direct kid.
const Node* find_in(const Node& node, std::string_view name) {
  for (const Kid& kid : node.kids) {
    const Node* el = kid.element();
    if (!el) continue;
    if (el->name == name) return el;
    if (const Node* hit = find_in(*el, name)) return hit;
  }
  return nullptr;
}

}  // namespace

std::optional<double> decimal(std::string_view text) {
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::string_view body = text;
  if (!body.empty() && body.front() == '-') body.remove_prefix(1);
  // from_chars also reads "inf", "nan" and hexadecimal forms: a number must
  // begin with a digit or a point.
  if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be consumed: ".5" gives 0.5, while "12pt" and the out-of-range "1e400"
  // give nothing.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<Node> parse(std::string_view text) {
  if (text.size() > kMaxTreeBytes) return std::nullopt;
  orvel_xml::Reader reader(text, reader_options());
  std::vector<Node> open;
  // Set when the outermost element closes. Any element after that is refused, so the text must
  // hold a single root.
  std::optional<Node> root;
  std::size_t elements = 0;
  auto append = [&](Kid kid) { open.back().kids.push_back(std::move(kid)); };
  for (;;) {
    const orvel_xml::Event& event = reader.next();
    switch (event.kind) {
      case orvel_xml::Kind::start:
        // The depth limit applies to start tags only; an empty element is never pushed onto
        // `open`.
        if (++elements > kMaxElements || open.size() >= kMaxOpen || root) return std::nullopt;
        open.push_back(node_of(event));
        break;
      case orvel_xml::Kind::empty: {
        if (++elements > kMaxElements || root) return std::nullopt;
        Node node = node_of(event);
        if (open.empty()) {
          root = std::move(node);
        } else {
          append(Kid{std::move(node)});
        }
        break;
      }
      case orvel_xml::Kind::end: {
        if (open.empty()) return std::nullopt;
        // The node is moved out before pop_back destroys its slot, then handed to its parent or
        // made the root.
        Node node = std::move(open.back());
        open.pop_back();
        if (node.name != lossy(event.name)) return std::nullopt;
        if (open.empty()) {
          root = std::move(node);
        } else {
          append(Kid{std::move(node)});
        }
        break;
      }
      case orvel_xml::Kind::text:
        // Text outside the root, such as line breaks around it, is dropped.
        if (!open.empty()) append(Kid{lossy(event.text)});
        break;
      case orvel_xml::Kind::cdata:
      case orvel_xml::Kind::ref:
        // Both kept exactly as written: "<![CDATA[...]]>" and "&name;".
        if (!open.empty()) {
          append(Kid{lossy(text.substr(event.range.begin, event.range.size()))});
        }
        break;
      case orvel_xml::Kind::comment:
      case orvel_xml::Kind::decl:
      case orvel_xml::Kind::pi:
      case orvel_xml::Kind::doctype:
        break;
      case orvel_xml::Kind::eof:
        // Elements still open at the end mean truncated input. Text without any element reaches
        // the next line and also gives nothing.
        if (!open.empty()) return std::nullopt;
        return root;
      case orvel_xml::Kind::error:
        return std::nullopt;
    }
  }
}

void Node::write(std::string& out) const {
  out += '<';
  out += name;
  for (const auto& [key, value] : attrs) {
    out += ' ';
    out += key;
    out += "=\"";
    // Values are still escaped, so only a bare double quote needs care. It can come from a
    // single-quoted attribute: a='x"y' is written as a="x&quot;y".
    std::string_view rest = value;
    for (std::size_t quote = rest.find('"'); quote != std::string_view::npos;
         quote = rest.find('"')) {
      out.append(rest.substr(0, quote));
      out += "&quot;";
      rest.remove_prefix(quote + 1);
    }
    out.append(rest);
    out += '"';
  }
  // An element without kids is always written in the short form, so "<a></a>" comes back as
  // "<a/>".
  if (kids.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const Kid& kid : kids) {
    if (const Node* el = kid.element()) {
      el->write(out);
    } else {
      out += *kid.text();
    }
  }
  out += "</";
  out += name;
  out += '>';
}

// An attribute that is present but empty gives an empty string, which callers can tell from a
// missing one.
std::optional<std::string> Node::get(std::string_view key) const {
  for (const auto& [name_, value] : attrs) {
    if (name_ == key) return docx_import::unescape(value);
  }
  return std::nullopt;
}

std::optional<double> Node::num(std::string_view key) const {
  const std::optional<std::string> value = get(key);
  if (!value) return std::nullopt;
  // White space around the number is allowed, as in " 12 "; anything else that is not a number
  // gives nothing, like a missing attribute.
  return decimal(orvel_base::trim(*value));
}

const Node* Node::find(std::string_view key) const { return find_in(*this, key); }

// Looks at direct kids only, where find searches the whole subtree.
const Node* Node::child(std::string_view key) const {
  for (const Kid& kid : kids) {
    const Node* el = kid.element();
    if (el && el->name == key) return el;
  }
  return nullptr;
}

// The pointers refer into this node's own kids, so they are valid only while the node lives and
// its kids are not changed.
std::vector<const Node*> Node::els() const {
  std::vector<const Node*> out;
  for (const Kid& kid : kids) {
    if (const Node* el = kid.element()) out.push_back(el);
  }
  return out;
}

bool rel_attr(std::string_view name, std::string_view prefix) {
  const std::size_t colon = name.find(':');
  if (colon != std::string_view::npos) {
    const std::string_view before = name.substr(0, colon);
    // Excluding "xml" and "xmlns" keeps namespace declarations from being taken for relationship
    // ids.
    if (before == prefix && before != "xml" && before != "xmlns") return true;
  }
  return name == "o:relid";
}

void visit_mut(Node& node, Renumber& context) {
  for (auto& [key, value] : node.attrs) {
    if (rel_attr(key, context.prefix)) {
      // An empty id refers to nothing, so it stays as it is and does not count as unmapped.
      if (value.empty()) continue;
      // The callback receives the unescaped id, but its answer is stored as given, so it must
      // already be in the escaped form that write expects.
      std::optional<std::string> mapped = context.map(docx_import::unescape(value));
      if (!mapped) {
        // The walk continues after a failed id; renumbered checks the flag once at the end.
        context.all_mapped = false;
      } else {
        value = std::move(*mapped);
      }
    } else if (node.name == "wp:docPr" && key == "id") {
      value = std::to_string(context.next_id());
    }
  }
  for (Kid& kid : node.kids) {
    if (Node* el = kid.element()) visit_mut(*el, context);
  }
}

std::string relationships_prefix(const Node& root) {
  // Only declarations on the root are considered; without a matching one the customary "r" is
  // assumed.
  for (const auto& [key, value] : root.attrs) {
    if (key.starts_with("xmlns:") && docx_import::unescape(value) == docx_common::kRelationshipsNs)
      return key.substr(6);
  }
  return "r";
}

std::optional<std::string> renumbered(
    Node& root, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id) {
  Renumber context;
  context.prefix = relationships_prefix(root);
  context.map = map;
  context.next_id = next_id;
  visit_mut(root, context);
  // When this returns nothing, `root` has still been changed: ids that did map and new wp:docPr
  // ids are already in it.
  if (!context.all_mapped) return std::nullopt;
  std::string out;
  root.write(out);
  return out;
}

std::string own_text(const Node& node) {
  std::string out;
  for (const Kid& kid : node.kids) {
    if (const std::string* text = kid.text()) out += docx_import::unescape(*text);
  }
  return out;
}

std::optional<std::vector<std::pair<double, double>>> points(const Node& node) {
  std::vector<std::pair<double, double>> out;
  for (const Kid& kid : node.kids) {
    const Node* el = kid.element();
    if (!el || el->name != "a:pt") continue;
    const std::optional<double> x = el->num("x");
    const std::optional<double> y = el->num("y");
    // One point without a readable x or y discards the whole list, whereas a node without any a:pt
    // gives an empty list.
    if (!x || !y) return std::nullopt;
    out.emplace_back(*x, *y);
  }
  return out;
}

// Tracks depth until the first element closes and returns the offset just past it. For
// "<a><b/></a><c/>" depth goes to 1, stays there at "<b/>", and returns to 0 at offset 11; "<c/>"
// is not read.
std::optional<std::size_t> element_len(std::string_view text) {
  orvel_xml::Reader reader(text, reader_options());
  std::size_t depth = 0;
  for (;;) {
    const orvel_xml::Event& event = reader.next();
    switch (event.kind) {
      case orvel_xml::Kind::start:
        ++depth;
        break;
      case orvel_xml::Kind::empty:
        if (depth == 0) return reader.offset();
        break;
      case orvel_xml::Kind::end:
        if (depth == 0) return std::nullopt;
        if (--depth == 0) return reader.offset();
        break;
      case orvel_xml::Kind::eof:
      case orvel_xml::Kind::error:
        return std::nullopt;
      default:
        break;
    }
    // Ends the scan of an element that has not closed within the size parse would accept.
    if (reader.offset() > kMaxTreeBytes) return std::nullopt;
  }
}

}  // namespace orvel_docx::docx_shape
