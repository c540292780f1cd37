// Parts kept from the opened Word file, admitted again before they are
// copied back: the model is untrusted, so each part's name, content type,
// bytes and relationships are checked as if they came from a file.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base64.hpp"
#include "docx_export/package.h"
#include "docx_fields/fields.h"
#include "docx_import/keep.h"
#include "docx_import/rels.h"
#include "docx_import/webext.h"
#include "docx_metadata/labels.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::KeptPart;
using docx_model::KeptRel;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view ext_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1);
}

bool text_ok(std::string_view s, std::size_t most) {
  if (s.empty() || s.size() > most) return false;
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// A part name as a package holds it: relative, no empty, "." or ".." segments.
bool name_ok(std::string_view name) {
  if (!text_ok(name, 512) || name.front() == '/' || name.back() == '/') return false;
  if (name.find("//") != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view seg = name.substr(start, end - start);
    if (seg == "." || seg == "..") return false;
    start = end + 1;
  }
  return !docx_import::refused_part(name) && lower(name) != "[content_types].xml";
}

// Well-formed UTF-8 XML with no document type declaration, and for a
// relationships part no comment and at most 200 relationships.
bool xml_ok(std::string_view bytes, bool rels) {
  orvel_xml::Reader reader(bytes);
  std::size_t relationships = 0, depth = 0;
  bool root = false;
  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::error:
      case orvel_xml::Kind::doctype:
        return false;
      case orvel_xml::Kind::comment:
        if (rels) return false;
        break;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (depth == 0 && root) return false;  // a second root
        root = true;
        if (rels && e.local == "Relationship" && ++relationships > 200) return false;
        if (e.kind == orvel_xml::Kind::start) ++depth;
        break;
      case orvel_xml::Kind::end:
        --depth;
        break;
      case orvel_xml::Kind::eof:
        return root && depth == 0;
      default:
        break;
    }
  }
}

// A glossary part must hold no field the field check refuses.
bool glossary_ok(std::string_view bytes) {
  orvel_xml::Reader reader(bytes, {.decode_references = true});
  bool in_instr = false;
  std::string instr;
  for (;;) {
    const auto& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof) return true;
    if (e.kind == orvel_xml::Kind::error) return false;
    if (e.is_element() && e.name == "w:fldSimple") {
      if (const auto* a = e.attribute("w:instr")) {
        if (docx_fields::check(a->value).outcome == docx_fields::FieldCheck::Outcome::refused)
          return false;
      }
    } else if (e.kind == orvel_xml::Kind::start && e.name == "w:instrText") {
      in_instr = true;
      instr.clear();
    } else if (in_instr && e.kind == orvel_xml::Kind::text) {
      instr += e.text;
    } else if (e.kind == orvel_xml::Kind::end && e.name == "w:instrText") {
      in_instr = false;
      if (docx_fields::check(instr).outcome == docx_fields::FieldCheck::Outcome::refused)
        return false;
    }
  }
}

// The part a relationships part belongs to: "word/_rels/x.xml.rels" -> "word/x.xml".
std::optional<std::string> source_of_rels(std::string_view name) {
  const std::size_t at = name.rfind("_rels/");
  if (at == std::string_view::npos || !name.ends_with(".rels")) return std::nullopt;
  std::string source(name.substr(0, at));
  source += name.substr(at + 6, name.size() - at - 6 - 5);
  return source;
}

}  // namespace

bool written_by_us(std::string_view name, const Media& media) {
  static const std::unordered_set<std::string_view> kOwn = {"[Content_Types].xml",
                                                            "_rels/.rels",
                                                            "docProps/app.xml",
                                                            "docProps/core.xml",
                                                            "docProps/custom.xml",
                                                            "word/document.xml",
                                                            "word/_rels/document.xml.rels",
                                                            "word/styles.xml",
                                                            "word/numbering.xml",
                                                            "word/settings.xml",
                                                            "word/footnotes.xml",
                                                            "word/endnotes.xml",
                                                            "word/comments.xml",
                                                            "word/commentsExtended.xml",
                                                            "word/_rels/numbering.xml.rels"};
  if (kOwn.contains(name)) return true;
  if ((name.starts_with("word/header") || name.starts_with("word/footer")) &&
      name.ends_with(".xml"))
    return true;
  if (name.starts_with("word/_rels/")) {
    const std::string_view rest = name.substr(5);
    if (rest.find("header") != std::string_view::npos ||
        rest.find("footer") != std::string_view::npos)
      return true;
  }
  if (name.starts_with("word/media/")) {
    const std::string_view file = name.substr(11);
    for (const auto& [m, bytes] : media)
      if (m == file) return true;
  }
  return false;
}

KeptPackage kept_package(WriteState& ws, const docx_model::Document& document) {
  KeptPackage out;
  std::vector<Entry> parts;
  std::vector<std::string> types;
  std::unordered_set<std::string> names;
  std::uint32_t dropped = 0;

  // Each record on its own.
  for (const KeptPart& part : document.kept_parts) {
    const bool label = part.name == "docMetadata/LabelInfo.xml";
    if (!name_ok(part.name) || !text_ok(part.content_type, 256) || names.contains(part.name)) {
      ++dropped;
      continue;
    }
    auto bytes = orvel_container::base64::decode(part.data);
    if (!bytes) {
      ++dropped;
      continue;
    }
    const std::string ext = lower(ext_of(part.name));
    bool ok = true;
    if (label)
      ok = static_cast<bool>(docx_metadata::label_info_check(bytes.value()));
    else if (ext == "xml" || ext == "rels")
      ok = xml_ok(bytes.value(), ext == "rels");
    if (ok && part.name.starts_with("word/glossary/") && ext == "xml")
      ok = glossary_ok(bytes.value());
    if (!ok) {
      ++dropped;
      continue;
    }
    names.insert(part.name);
    parts.push_back({part.name, std::move(bytes).value()});
    types.push_back(part.content_type);
  }

  // Groups: the add-ins stand or fall together; a font table needs every
  // font its relationships name; a relationships part needs its source.
  auto drop_if = [&](auto pred) {
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (!pred(parts[i])) continue;
      names.erase(parts[i].name);
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
      types.erase(types.begin() + static_cast<std::ptrdiff_t>(i));
      ++dropped;
    }
  };
  const bool addins_ok = std::all_of(parts.begin(), parts.end(), [](const Entry& e) {
    return !e.name.starts_with("word/webextensions/") ||
           static_cast<bool>(docx_import::webextension_part_check(e.name, e.bytes));
  });
  if (!addins_ok) drop_if([](const Entry& e) { return e.name.starts_with("word/webextensions/"); });
  for (const Entry& e : parts) {
    if (e.name != "word/_rels/fontTable.xml.rels") continue;
    bool complete = true;
    for (const auto& rel : docx_import::relationship_list(e.bytes))
      if (!rel.external && !names.contains(docx_import::resolve_target("word/", rel.target)))
        complete = false;
    if (!complete) {
      drop_if([](const Entry& p) {
        return p.name.starts_with("word/fonts/") || p.name == "word/fontTable.xml" ||
               p.name == "word/_rels/fontTable.xml.rels";
      });
    }
    break;
  }
  drop_if([&](const Entry& e) {
    auto source = source_of_rels(e.name);
    return source && !source->empty() && !names.contains(*source);
  });

  // Relationships: to an admitted part, of a type and id that read back,
  // from the package or the document part; the label ones only in their
  // single valid form.
  std::vector<KeptRel> rels;
  for (const KeptRel& rel : document.kept_rels) {
    const std::string folder = rel.from == "package" ? "" : "word/";
    if ((rel.from != "package" && rel.from != "document") || !text_ok(rel.id, 128) ||
        !text_ok(rel.type, 512) || !text_ok(rel.target, 1024) ||
        !names.contains(docx_import::resolve_target(folder, rel.target))) {
      ++dropped;
      continue;
    }
    rels.push_back(rel);
  }
  const auto label_count = std::count_if(rels.begin(), rels.end(), [](const KeptRel& r) {
    return r.type.ends_with("/classificationlabels");
  });
  const bool labels_ok =
      label_count == 0 || (label_count == 1 && names.contains("docMetadata/LabelInfo.xml") &&
                           std::all_of(rels.begin(), rels.end(), [](const KeptRel& r) {
                             return !r.type.ends_with("/classificationlabels") ||
                                    docx_metadata::label_relationship_ok(r);
                           }));
  if (!labels_ok) {
    rels = docx_import::without_label_rels(std::move(rels));
    drop_if([](const Entry& e) { return e.name == "docMetadata/LabelInfo.xml"; });
  }

  if (dropped) ws.lose("kept part", dropped);
  out.custom_properties = names.contains("docProps/custom.xml");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (written_by_us(parts[i].name, ws.media)) continue;
    if (lower(ext_of(parts[i].name)) != "rels")
      out.overrides.push_back({"/" + parts[i].name, types[i]});
    out.parts.push_back(std::move(parts[i]));
  }
  out.rels = std::move(rels);
  return out;
}

}  // namespace orvel_docx::docx_export
