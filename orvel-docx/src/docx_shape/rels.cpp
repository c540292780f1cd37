#include "docx_shape/rels.h"

#include "docx_import/attributes.h"
#include "docx_shape/tree.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_shape {

namespace {

bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::unordered_map<std::string, Rel> relationships(std::string_view rels_text) {
  std::unordered_map<std::string, Rel> out;
  const std::optional<Node> root = parse(rels_text);
  if (!root) return out;
  for (const Node* el : root->els()) {
    if (el->name != "Relationship") continue;
    std::optional<std::string> id = el->get("Id");
    std::optional<std::string> target = el->get("Target");
    if (!id || !target) continue;
    Rel rel;
    rel.type = el->get("Type").value_or(std::string());
    rel.target = std::move(*target);
    const std::optional<std::string> mode = el->get("TargetMode");
    rel.external = mode && equal_ascii_case(*mode, "External");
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
        out[std::string(a.name.substr(6))] = docx_import::attr_value(a);
      }
    }
    return out;
  }
}

}  // namespace orvel_docx::docx_shape
