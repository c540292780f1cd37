// What the drawing keeper needs to know of the part a drawing comes from:
// its relationships and the namespace declarations on its root element.
// Callers read both once per part and hand them to every keep_with call.
// Neither fails: text that cannot be read gives an empty map.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvel_docx::docx_shape {

struct Rel {
  std::string type;    // unescaped; empty when missing
  std::string target;  // unescaped
  bool external = false;
};

// Id to Rel from a relationship part's direct "Relationship" kids with both
// Id and Target; a repeated Id replaces the earlier one.
std::unordered_map<std::string, Rel> relationships(std::string_view rels_text);

// Prefix to namespace URI (unescaped) of the "xmlns:" declarations on the
// first element of `part_text`; the default namespace is not included.
std::map<std::string, std::string, std::less<>> root_namespaces(std::string_view part_text);

}  // namespace orvel_docx::docx_shape
