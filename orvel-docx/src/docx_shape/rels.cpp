/*
 * Builds two lookups from a part's XML. One maps relationship ids through a fully parsed tree; the
 * other maps root prefixes through a reader that stops at the first element.
 */
#include "docx_shape/rels.h"

#include "docx_common/attributes.h"
#include "docx_shape/tree.h"
#include "orvel_base/text.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_shape {

namespace {}  // namespace

std::unordered_map<std::string, Rel> relationships(std::string_view rels_text) {
  std::unordered_map<std::string, Rel> out;
  const std::optional<Node> root = parse(rels_text);
  if (!root) return out;
  for (const Node* el : root->els()) {
    if (el->name != "Relationship") continue;
    std::optional<std::string> id = el->get("Id");
    std::optional<std::string> target = el->get("Target");
    // An entry without Id or Target is dropped, while a missing Type only leaves the type empty.
    if (!id || !target) continue;
    Rel rel;
    rel.type = el->get("Type").value_or(std::string());
    rel.target = std::move(*target);
    const std::optional<std::string> mode = el->get("TargetMode");
    rel.external = mode && orvel_base::ascii_iequals(*mode, "External");
    out[std::move(*id)] = std::move(rel);
  }
  return out;
}

std::map<std::string, std::string, std::less<>> root_namespaces(std::string_view part_text) {
  std::map<std::string, std::string, std::less<>> out;
  orvel_xml::Options options;
  options.namespaces = false;
  options.check_encoding = false;
  orvel_xml::Reader reader(part_text, options);
  for (;;) {
    const orvel_xml::Event& event = reader.next();
    if (event.kind == orvel_xml::Kind::eof || event.kind == orvel_xml::Kind::error) return out;
    if (!event.is_element()) continue;
    for (const orvel_xml::Attribute& a : event.attributes) {
      if (a.name.starts_with("xmlns:")) {
        // Cuts the six characters of "xmlns:", so "xmlns:wp" is stored under "wp".
        out[std::string(a.name.substr(6))] = docx_import::attr_value(a);
      }
    }
    // Leaving after the first element means that malformed text further on has no effect on the
    // result.
    return out;
  }
}

}  // namespace orvel_docx::docx_shape
