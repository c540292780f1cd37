// The kept drawing tree: a small owned element tree for fragments of Word
// parts (drawings, themes, relationship parts) that are inspected, renumbered,
// previewed and written back as text. Names are compared as written, prefix
// included; attribute values and text stay in their escaped source form, so
// writing a parsed tree gives the source back (attribute quoting, empty
// elements, white space in tags, comments and processing instructions aside).
// Every failure is an absent result; nothing here reports an error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvel_docx::docx_shape {

// Limits of one parsed tree; they also bound the recursion of every walk.
inline constexpr std::size_t kMaxTreeBytes = 4'194'304;
inline constexpr std::size_t kMaxElements = 100'000;
inline constexpr std::size_t kMaxOpen = 128;

struct Kid;

// One element. `attrs` are (name as written, value as between the quotes).
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<Kid> kids;

  // Appends the element's XML: values double-quoted (a stored '"' written
  // "&quot;"), an element without kids in the empty-element form.
  void write(std::string& out) const;

  // The first attribute named `name`, its references resolved.
  std::optional<std::string> get(std::string_view name) const;
  // `get`, trimmed and read as a finite decimal number.
  std::optional<double> num(std::string_view name) const;
  // The first descendant (never this node) named `name`, in document order.
  const Node* find(std::string_view name) const;
  // The first child element named `name`.
  const Node* child(std::string_view name) const;
  // The child elements in order.
  std::vector<const Node*> els() const;

  // Pre-order over this node and every element below it.
  template <class Visit>
  void visit(Visit&& visit) const;
};

// One item of content: a child element, or one piece of text in source form
// (a run of character data, one reference such as "&amp;", or one whole
// CDATA section with its delimiters).
struct Kid {
  std::variant<Node, std::string> item;

  const Node* element() const { return std::get_if<Node>(&item); }
  Node* element() { return std::get_if<Node>(&item); }
  const std::string* text() const { return std::get_if<std::string>(&item); }
};

template <class Visit>
void Node::visit(Visit&& visit) const {
  visit(*this);
  for (const Kid& kid : kids) {
    if (const Node* el = kid.element()) el->visit(visit);
  }
}

// The root element of one fragment or whole part, or nothing: over 4 MiB,
// malformed, over 100,000 elements, a start tag opened while 128 are open,
// a repeated attribute, two roots, an element left open, or no element.
// Comments, processing instructions, the XML declaration and DOCTYPE are
// dropped (nothing is ever expanded); invalid UTF-8 becomes U+FFFD.
std::optional<Node> parse(std::string_view text);

// What `visit_mut` needs to renumber a kept drawing for a new package.
struct Renumber {
  std::string prefix = "r";  // the relationships prefix
  std::function<std::optional<std::string>(std::string_view)> map;
  bool all_mapped = true;  // cleared when `map` knows an id not
  std::function<std::uint64_t()> next_id;
};

// Pre-order: every non-empty relationship attribute gets `map` of its
// unescaped value (stored as given), every wp:docPr "id" the next number.
void visit_mut(Node& node, Renumber& context);

// The prefix the root binds to the relationships namespace; "r" when it
// binds none.
std::string relationships_prefix(const Node& root);

// The tree written after `visit_mut` with `map` and `next_id` under the
// root's relationships prefix; nothing when `map` knows an id not.
std::optional<std::string> renumbered(
    Node& root, const std::function<std::optional<std::string>(std::string_view)>& map,
    const std::function<std::uint64_t()>& next_id);

// Whether an attribute holds a relationship id: any attribute of `prefix`
// (never "xml" or "xmlns"), or "o:relid".
bool rel_attr(std::string_view name, std::string_view prefix);

// The node's direct text kids, each unescaped, joined.
std::string own_text(const Node& node);

// The node's direct a:pt kids as (x, y); nothing when any lacks a finite x
// or y.
std::optional<std::vector<std::pair<double, double>>> points(const Node& node);

// The length in bytes of the element whose start tag begins `text`: through
// its end tag. Nothing for an end tag first, malformed markup, an element
// not closed, or a scan that passes 4 MiB.
std::optional<std::size_t> element_len(std::string_view text);

// A decimal number (optional sign, digits with an optional fraction and
// exponent, ".5" and "5." included) that is finite; "inf" and "nan" are not
// numbers. No white space is trimmed.
std::optional<double> decimal(std::string_view text);

}  // namespace orvel_docx::docx_shape
