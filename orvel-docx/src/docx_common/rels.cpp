/*
 * Reads the relationship and content-type parts of a package, and works out which part a target
 * names and which media type a part has. The XML side pulls events from a reader one at a time,
 * decodes the wanted attributes with attr and stores an entry only when both required attributes
 * are present. The path side splits a target at its slashes into pieces, applies the dot rules to
 * that stack and joins what is left. The pieces are views, so the folder and target texts must
 * live until joined has run.
 */
#include "docx_common/rels.h"

#include <optional>

#include "docx_common/attributes.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_import {

namespace {

// Calls `visit` with every start or empty element named `name` exactly,
// until the end or the first XML error. Names are matched as written.
template <class Visit>
void each_element(std::string_view text, std::string_view name, Visit visit) {
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    // The event is a reference into the reader, so a visitor copies out what it keeps; attr helps
    // by returning new strings.
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return;
    if (e.is_element() && e.name == name) visit(e);
  }
}

// "image1.JPG" gives "jpg". Lower case here is what lets ContentTypes::of and mime_of compare
// without regard to case.
std::string extension_of(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return orvel_base::ascii_lower(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

// Appends the pieces of `path` to `segments` by the segment rule.
void walk(std::vector<std::string_view>& segments, std::string_view path) {
  std::size_t at = 0;
  // "<=" lets the piece after the last slash be read even when it is empty. Once no slash is left,
  // slash is the size and at moves past it, which ends the loop.
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view piece = path.substr(at, slash - at);
    if (piece == "..") {
      // A ".." with nothing left to drop is ignored: from "word", "../../media/a.png" gives
      // "media/a.png".
      if (!segments.empty()) segments.pop_back();
    } else if (!piece.empty() && piece != ".") {
      segments.push_back(piece);
    }
    at = slash + 1;
  }
}

std::string joined(const std::vector<std::string_view>& segments) {
  std::string out;
  for (std::string_view piece : segments) {
    // No piece is ever empty, so out is empty only before the first one and no leading slash is
    // written.
    if (!out.empty()) out += '/';
    out += piece;
  }
  return out;
}

}  // namespace

RelationshipMap relationships(std::string_view rels) {
  RelationshipMap map;
  each_element(rels, "Relationship", [&](const orvel_xml::Event& e) {
    auto id = attr(e, "Id");
    auto target = attr(e, "Target");
    if (id && target) map.insert_or_assign(std::move(*id), std::move(*target));
  });
  return map;
}

std::vector<docx_model::ShapeRel> relationship_list(std::string_view rels) {
  std::vector<docx_model::ShapeRel> list;
  each_element(rels, "Relationship", [&](const orvel_xml::Event& e) {
    auto id = attr(e, "Id");
    auto target = attr(e, "Target");
    if (!id || !target) return;
    docx_model::ShapeRel rel;
    rel.id = std::move(*id);
    rel.type = attr(e, "Type").value_or("");
    rel.target = std::move(*target);
    const auto mode = attr(e, "TargetMode");
    rel.external = mode && orvel_base::ascii_iequals(*mode, "external");
    list.push_back(std::move(rel));
  });
  return list;
}

std::string ContentTypes::of(std::string_view part_name) const {
  // Overrides are keyed without a leading slash and compared with their case, so part_name must
  // come in that form; only the extension lookup folds case.
  if (auto found = overrides.find(part_name); found != overrides.end()) return found->second;
  if (auto found = defaults.find(extension_of(part_name)); found != defaults.end())
    return found->second;
  return {};
}

ContentTypes content_types_of(std::string_view text) {
  ContentTypes types;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(text, options);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (!e.is_element()) continue;
    if (e.name == "Default") {
      auto extension = attr(e, "Extension");
      auto type = attr(e, "ContentType");
      // The key is lowered to match extension_of, so Extension="PNG" serves "a.png" too.
      if (extension && type)
        types.defaults.insert_or_assign(orvel_base::ascii_lower(*extension), std::move(*type));
    } else if (e.name == "Override") {
      auto name = attr(e, "PartName");
      auto type = attr(e, "ContentType");
      if (name && type) {
        // A view into name, hence the copy made for the key: "/word/document.xml" is stored as
        // "word/document.xml".
        std::string_view bare = *name;
        while (bare.starts_with('/')) bare.remove_prefix(1);
        types.overrides.insert_or_assign(std::string(bare), std::move(*type));
      }
    }
  }
  return types;
}

std::string resolve_target(std::string_view folder, std::string_view target) {
  std::vector<std::string_view> segments;
  if (!target.starts_with('/')) {
    std::size_t at = 0;
    while (at <= folder.size()) {
      std::size_t slash = folder.find('/', at);
      if (slash == std::string_view::npos) slash = folder.size();
      // Doubled and trailing slashes of the folder add nothing, but a "." or ".." in it stays as a
      // piece, unlike one in the target.
      if (slash > at) segments.push_back(folder.substr(at, slash - at));
      at = slash + 1;
    }
  }
  while (target.starts_with('/')) target.remove_prefix(1);
  walk(segments, target);
  return joined(segments);
}

std::string part_of(std::string_view target) {
  target = orvel_base::trim_white_space(target);
  if (target.starts_with('/')) return std::string(target.substr(1));
  // "media/a.png" gives "word/media/a.png", and "../customXml/item1.xml" gives
  // "customXml/item1.xml".
  std::vector<std::string_view> segments{"word"};
  walk(segments, target);
  return joined(segments);
}

std::string_view mime_of(std::string_view part_name) {
  const std::string ext = extension_of(part_name);
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "webp") return "image/webp";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "bmp") return "image/bmp";
  if (ext == "emf") return "image/x-emf";
  if (ext == "wmf") return "image/x-wmf";
  if (ext == "wdp" || ext == "hdp" || ext == "jxr") return "image/vnd.ms-photo";
  return "image/png";
}

}  // namespace orvel_docx::docx_import
