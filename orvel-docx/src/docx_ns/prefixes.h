// Namespace prefix normalisation: every reader of a Word part matches element
// and attribute names literally with their usual prefixes ("w:p", "wp:anchor",
// "m:oMath"), so a part that binds those namespaces to other prefixes, uses a
// default namespace or the strict schema's URIs is rewritten first.
//
// A quick scan finds the parts whose declarations already use the usual
// prefixes; they are neither parsed nor copied. Names, prefixes and URIs are
// raw bytes of the UTF-8 text: a URI is compared byte for byte as written
// between its quotes, references included. Pure functions: nothing outlives
// a call, and any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvel_xml/event.h"

namespace orvel_docx::docx_ns {

// The text with every namespace of the usual-prefix table under its usual
// prefix and no other namespace under one of those prefixes; nothing when the
// text needs no rewrite, so the caller keeps the text it has. A rewrite that
// cannot be completed (malformed markup, a mismatched end tag, bytes that are
// not UTF-8) also gives nothing: the part's own reader then reports it.
std::optional<std::string> usual_prefixes(std::string_view text);

// The usual prefix of a URI of the table (transitional or strict), or none.
std::optional<std::string_view> usual_for(std::string_view uri);

// True for exactly the 16 usual prefixes; the empty prefix is not one.
bool is_usual_prefix(std::string_view prefix);

// The namespace scopes of one rewrite: a frame per open element listing the
// prefixes it declared, and for each prefix ("" for the default namespace)
// the stack of URIs bound to it, innermost last. Views point into the text
// being rewritten.
class Scopes {
 public:
  // Opens an element's scope with its declarations (prefix, URI) in order.
  void push(const std::vector<std::pair<std::string_view, std::string_view>>& declared);
  // Closes the innermost element's scope; outer bindings of the same
  // prefixes come back into force. Nothing when no scope is open.
  void pop();
  // The innermost URI bound to `prefix`, or none.
  std::optional<std::string_view> lookup(std::string_view prefix) const;
  // The new prefix `prefix` takes where it is used now (see renamed_prefix).
  const std::optional<std::string>* renaming(std::string_view prefix) const;

 private:
  struct Binding {
    std::string_view uri;
    std::optional<std::string> renamed;
  };
  // The prefixes each open element declared, flat, and how many each one
  // declared, innermost last.
  std::vector<std::string_view> declared_;
  std::vector<std::size_t> frames_;
  std::unordered_map<std::string_view, std::vector<Binding>> bound_;
  // The last prefix looked up and its answer, until bindings change: a part
  // names the same one or two prefixes on nearly every tag.
  mutable std::string_view last_prefix_;
  mutable const std::optional<std::string>* last_answer_ = nullptr;
  mutable bool last_valid_ = false;
};

// The prefix rule: an unbound prefix keeps its name (none); one bound to a
// table URI takes that URI's usual prefix (none when it already has it); one
// bound to another URI becomes "other-" + prefix when it is a usual prefix,
// else keeps its name.
std::optional<std::string> renamed_prefix(const Scopes& scopes, std::string_view prefix);

// The name rule: an element name's prefix (the empty one, the default
// namespace, when it has no colon) goes through the prefix rule; an attribute
// without a prefix never changes. A name with two colons keeps the second in
// its local part.
std::string renamed(const Scopes& scopes, std::string_view qname, bool attribute);

// The tag rule, for a start or empty-element tag as the reader (namespaces
// off) gives it: opens the element's scope in `scopes` and returns the tag's
// text between "<" and ">" or "/>": the renamed element name, then each
// attribute in order as a space, the name, "=" and the value in double
// quotes (a double quote in a value written "&quot;"), declarations renamed
// after their URIs (the first of two with one new name wins), and the
// prefixes of "Ignorable" and "Requires" lists renamed.
std::string start(Scopes& scopes, const orvel_xml::Event& tag);

}  // namespace orvel_docx::docx_ns
