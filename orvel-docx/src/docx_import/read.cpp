// The import driver: opens and checks the package, loads the parts the body
// needs once each, runs the stages in their fixed order and reads the core
// properties last.
#include "docx_import/read.h"

#include "docx_common/style_rules.h"
#include "docx_import/stages.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_preview/preview.h"
#include "docx_shape/rels.h"
#include "docx_tablestyle/table_styles.h"
#include "orvel_base/result.h"
#include "orvel_docprops/docprops.h"

namespace orvel_docx::docx_import {

namespace {

// The main part's name: word/document.xml, else the office-document target
// of the package relationships when it lies directly under word/ (some
// producers name the main part otherwise).
std::string main_part_of(const Package& package) {
  if (package.has("word/document.xml")) return "word/document.xml";
  const auto rels = read_part(package, "_rels/.rels");
  if (!rels) return "word/document.xml";
  for (const auto& rel : relationship_list(*rels)) {
    if (rel.external || !rel.type.ends_with("/officeDocument")) continue;
    const std::string name = resolve_target("", rel.target);
    if (name.starts_with("word/") && name.find('/', 5) == std::string::npos && name.size() > 5)
      return name;
    break;
  }
  return "word/document.xml";
}

// word/_rels/{base}.rels for a part directly under word/.
std::string rels_of(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  return std::string(part.substr(0, slash + 1)) + "_rels/" + std::string(part.substr(slash + 1)) +
         ".rels";
}

// Stage B: the parts the body needs; fails with an error text when the main
// part gave nothing.
orvel_base::Status load_parts(ImportPass& pass) {
  const Package& package = pass.package;
  pass.main_part = main_part_of(package);
  auto document = read_part(package, pass.main_part);
  if (!document) return orvel_base::fail(document_message(file_name_of(pass.path)));
  pass.document_xml = std::move(*document);

  if (auto rels = read_part(package, rels_of(pass.main_part))) {
    pass.document_rels = relationships(*rels);
    pass.document_shape_rels = docx_shape::relationships(*rels);
  }
  pass.document_namespaces = docx_shape::root_namespaces(pass.document_xml);
  if (auto numbering = read_part(package, "word/numbering.xml"))
    pass.numbering = Numbering::read(*numbering);
  if (!pass.numbering.pictures.empty()) {
    if (auto rels = read_part(package, "word/_rels/numbering.xml.rels"))
      pass.numbering_rels = relationships(*rels);
  }

  // The theme: the first theme relationship in document order.
  std::optional<std::string> theme;
  if (auto rels = read_part(package, rels_of(pass.main_part))) {
    for (const auto& rel : relationship_list(*rels)) {
      if (rel.external || !rel.type.ends_with("/theme")) continue;
      theme = read_part(package, part_of(rel.target));
      break;
    }
  }
  if (auto types = read_part(package, "[Content_Types].xml"))
    pass.content_types = content_types_of(*types);

  const auto styles = read_part(package, "word/styles.xml");
  pass.styles =
      docx_styles::Styles::read(styles ? std::optional<std::string_view>(*styles) : std::nullopt,
                                theme ? std::optional<std::string_view>(*theme) : std::nullopt);
  pass.theme_text = std::move(theme);
  if (styles) {
    for (auto& style : docx_tablestyle::styles_in(*styles))
      if (!docx_export::style_id_reserved(style.id)) pass.table_styles.push_back(std::move(style));
  }
  return orvel_base::ok();
}

// Stage M: the creator and creation time of docProps/core.xml.
void read_core(ImportPass& pass) {
  const auto core = read_part(pass.package, "docProps/core.xml");
  const auto facts = orvel_docprops::read_core_xml(core ? std::string_view(*core) : "");
  pass.doc.author = facts.creator;
  pass.doc.created = facts.created;
}

orvel_base::Result<docx_model::Document> run(const Package& package, const std::string& path) {
  auto scope = ImportScope::begin(package);
  if (!scope) return orvel_base::fail(scope.error());
  docx_preview::reset_document_previews();

  ImportPass pass(package);
  pass.path = path;
  if (auto loaded = load_parts(pass); !loaded) return orvel_base::fail(loaded.error());
  pre_pass(pass);
  read_notes(pass);
  start_document(pass);
  if (auto read = read_body(pass); !read) return orvel_base::fail(read.error());
  end_body(pass);
  finish_after_body(pass);
  report_body(pass);
  assemble_furniture(pass);
  build_sections(pass);
  report_sections(pass);
  finish_document(pass);
  read_core(pass);
  return std::move(pass.doc);
}

}  // namespace

orvel_base::Result<docx_model::Document> read(const std::string& path) {
  auto package = Package::open_file(path);
  if (!package) return orvel_base::fail(package.error());
  return run(*package, path);
}

orvel_base::Result<docx_model::Document> read_bytes_package(std::string bytes,
                                                            const std::string& name) {
  auto package = Package::open_bytes(std::move(bytes), name);
  if (!package) return orvel_base::fail(package.error());
  return run(*package, name);
}

}  // namespace orvel_docx::docx_import
