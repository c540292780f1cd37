// Parts kept from the opened Word file, admitted again on every save before
// they are copied back byte for byte: the model is untrusted, so each part's
// name, content type and content, each relationship, and the groups that
// only make sense whole (embedded fonts, add-ins, the sensitivity label) are
// checked as if they came from a file.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "docx_common/escape.h"
#include "docx_common/rels.h"
#include "docx_common/uris.h"
#include "docx_export/package.h"
#include "docx_fields/fields.h"
#include "docx_metadata/labels.h"
#include "docx_package/keep.h"
#include "docx_package/webext.h"
#include "orvel_base/base64.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_xml/reader.h"

namespace orvel_docx::docx_export {
namespace {

using docx_model::KeptPart;
using docx_model::KeptRel;

using docx_common::kOfficeRel;
constexpr std::string_view kWmlType = docx_common::kWordType;
constexpr std::string_view kOd = docx_common::kOfficeType;
constexpr std::string_view kLabelType = docx_common::kLabelRel;
constexpr std::string_view kStylesWithEffectsType = docx_common::kStylesWithEffectsRel;

std::string cat(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// Allows up to 200 ASCII characters in slash-separated segments. A leading slash or a double one
// makes an empty segment and fails, as do "." and "..", so a name cannot climb out of its folder.
bool part_name_ok(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.back() == '/') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '/' || c == '_';
    if (!ok) return false;
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('/', start);
    const std::string_view seg = name.substr(start, end - start);
    if (seg.empty() || seg == "." || seg == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// Lower-cased, so "A.PNG" gives "png". A last segment without a dot is returned whole:
// "word/people" gives "people".
std::string extension_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  std::string ext(dot == std::string_view::npos ? last : last.substr(dot + 1));
  orvel_base::ascii_lower_in_place(ext);
  return ext;
}

enum class Addin { none, taskpanes, part };

// Sorts names in the add-in folder: the task pane list, a part numbered with one to six digits
// such as webextension12.xml, or none. The 4 taken off is the length of ".xml".
Addin webextension_kind(std::string_view name) {
  if (name == "word/webextensions/taskpanes.xml") return Addin::taskpanes;
  constexpr std::string_view kStem = "word/webextensions/webextension";
  if (!name.starts_with(kStem) || !name.ends_with(".xml")) return Addin::none;
  const std::string_view digits = name.substr(kStem.size(), name.size() - kStem.size() - 4);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return Addin::none;
  return Addin::part;
}

// Expects a lower-case extension without its dot, as extension_of returns it.
bool picture_ext(std::string_view ext) {
  static const std::unordered_set<std::string_view> kExts = {"png", "jpg", "gif",  "emf", "wmf",
                                                             "tif", "bmp", "jpeg", "tiff"};
  return kExts.contains(ext);
}

bool image_type(std::string_view type) { return type.starts_with("image/") && type.size() < 31; }

// An exact, case-sensitive match; a content type with parameters after it does not pass.
bool one_of(std::string_view type, std::initializer_list<std::string> allowed) {
  return std::find(allowed.begin(), allowed.end(), type) != allowed.end();
}

// The relationships of a theme part: the pictures it fills with.
bool theme_rels_part(std::string_view name) {
  // Judges the relationships by the part they belong to: "word/theme/_rels/theme1.xml.rels" is
  // tested as "word/theme/theme1.xml". The 5 is the length of ".rels".
  constexpr std::string_view kFolder = "word/theme/_rels/";
  return name.starts_with(kFolder) && name.ends_with(".rels") &&
         docx_import::theme_part(
             cat("word/theme/", name.substr(kFolder.size(), name.size() - kFolder.size() - 5)));
}

// The name and content-type gates.
bool kept_part_ok(const KeptPart& part) {
  // Works in two steps: the name must belong to a known family, then the content type must be one
  // that family may have. The branches run from special to general and each returns, so a new
  // family has to be placed before the general XML and picture rules at the end.
  const std::string& name = part.name;
  const bool gate = docx_import::keepable_part(name) || theme_rels_part(name) ||
                    name == "word/fontTable.xml" || name == "word/_rels/fontTable.xml.rels" ||
                    (name.starts_with("word/fonts/") && name.find("..") == std::string::npos) ||
                    name.starts_with("word/charts/") || name.starts_with("word/media/") ||
                    docx_import::theme_part(name);
  // These two tests apply to each family, so refused_part overrides a match in the list above.
  if (!gate || !part_name_ok(name) || docx_import::refused_part(name)) return false;
  const std::string& type = part.content_type;
  const std::string ext = extension_of(name);
  if (docx_import::theme_part(name)) return type == cat(kOd, "theme+xml");
  if (name == "docMetadata/LabelInfo.xml")
    return one_of(type, {"application/vnd.ms-office.classificationlabels+xml", "application/xml"});
  // Comes before the add-in folder's own branch, which knows no relationships part and would
  // refuse the one the task pane list needs.
  if (ext == "rels")
    return type == "application/vnd.openxmlformats-package.relationships+xml" &&
           (!name.starts_with("word/webextensions/") ||
            name == "word/webextensions/_rels/taskpanes.xml.rels");
  if (name == "docProps/custom.xml") return type == cat(kOd, "custom-properties+xml");
  if (name.starts_with("word/webextensions/")) {
    switch (webextension_kind(name)) {
      case Addin::taskpanes:
        return type == "application/vnd.ms-office.webextensiontaskpanes+xml";
      case Addin::part:
        return type == "application/vnd.ms-office.webextension+xml";
      default:
        return false;
    }
  }
  for (std::string_view stem : {"people", "commentsIds", "commentsExtensible"})
    if (name == cat("word/", stem) + ".xml") return type == cat(kWmlType, stem) + "+xml";
  if (name == "word/fontTable.xml") return type == cat(kWmlType, "fontTable+xml");
  // The type must agree with the extension: an odttf font has one permitted type, while ttf and
  // otf share a list.
  if (name.starts_with("word/fonts/")) {
    if (ext == "odttf") return type == cat(kOd, "obfuscatedFont");
    if (ext == "ttf" || ext == "otf")
      return one_of(type, {"font/ttf", "font/otf", "font/sfnt", "application/x-font-ttf",
                           "application/x-fontdata", "application/vnd.ms-opentype"});
    return false;
  }
  if (name.starts_with("customXml/"))
    return ext == "xml" &&
           one_of(type, {"text/xml", "application/xml", cat(kOd, "customXmlProperties+xml")});
  if (name.starts_with("word/charts/"))
    return ext == "xml" &&
           one_of(type, {"text/xml", "application/xml", "application/vnd.ms-office.chartstyle+xml",
                         "application/vnd.ms-office.chartcolorstyle+xml",
                         cat(kOd, "drawingml.chart+xml")});
  if (name.starts_with("word/media/")) return picture_ext(ext) && image_type(type);
  // Reached by XML parts that no branch above claimed, such as the glossary's. Each stem is
  // completed to a full type, so "styles" stands for the Word type ending in "styles+xml".
  if (ext == "xml") {
    if (one_of(type, {"text/xml", "application/xml", cat(kOd, "theme+xml")})) return true;
    for (std::string_view stem :
         {"document.glossary", "styles", "settings", "webSettings", "fontTable", "numbering",
          "header", "footer", "footnotes", "endnotes", "comments"})
      if (type == cat(kWmlType, stem) + "+xml") return true;
    // Word 2010's copy of the styles with their effects, beside a glossary's styles.
    return type == "application/vnd.ms-word.stylesWithEffects+xml";
  }
  // Whatever is not XML by now must be a picture, by extension and type both.
  return picture_ext(ext) && image_type(type);
}

// The text of an XML part: UTF-16 with its byte-order mark converted, else
// UTF-8 without leading U+FEFF; nothing when the bytes are not valid.
std::optional<std::string> xml_text(std::string_view bytes) {
  // Read as unsigned, since a negative char would spill its sign bits into the shifts below.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) {
    const bool little = b(0) == 0xFF;
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      char32_t u = little ? (b(i) | b(i + 1) << 8) : (b(i) << 8 | b(i + 1));
      // A low surrogate may only follow a high one; met first, it makes the text invalid.
      if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 3 >= bytes.size()) return std::nullopt;
        const char32_t low = little ? (b(i + 2) | b(i + 3) << 8) : (b(i + 2) << 8 | b(i + 3));
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200, which is 0x1F600.
        // The extra step of 2 skips the low half.
        u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
      orvel_base::utf8::append(out, u);
    }
    return out;
  }
  if (!orvel_base::utf8::valid(bytes)) return std::nullopt;
  while (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return std::string(bytes);
}

// Looser than the test for written fields: only an outright refusal counts, so an instruction that
// is merely not known passes.
bool refused_field(std::string_view instruction) {
  return docx_fields::check(instruction).outcome == docx_fields::FieldCheck::Outcome::refused;
}

// Decodes entities before the check, so that an instruction is judged by what it says and not by
// how it was escaped. Invalid UTF-8 is replaced first.
std::string value_of(std::string_view raw) {
  return docx_fields::unescape_xml(orvel_base::utf8::lossy(raw));
}

// Reads the part once from end to end. Any part must parse without a fault or a document type
// declaration and close all its elements; a glossary part must also be free of active content and
// refused fields.
bool xml_part_ok(std::string_view bytes, bool glossary) {
  const auto text = xml_text(bytes);
  if (!text) return false;
  orvel_xml::Options options;
  // Without namespace handling, element names are compared as written, prefix included.
  options.namespaces = false;
  orvel_xml::Reader reader(*text, options);
  std::size_t depth = 0;
  bool seen = false, in_instr = false;
  std::string instr;
  static const std::unordered_set<std::string_view> kActive = {"w:object", "w:control", "w:binData",
                                                               "w:altChunk", "o:OLEObject"};
  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::error:
      case orvel_xml::Kind::doctype:
        return false;
      case orvel_xml::Kind::eof:
        // A part without a single element fails here, as does one that ends with elements still
        // open.
        return seen && depth == 0;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        seen = true;
        if (e.kind == orvel_xml::Kind::start) ++depth;
        if (!glossary) break;
        if (kActive.contains(e.name)) return false;
        // A missing instruction is checked as an empty one instead of being skipped.
        if (e.name == "w:fldSimple") {
          const auto* a = e.attribute("w:instr");
          if (refused_field(a ? value_of(a->value) : std::string())) return false;
        }
        // Starts collecting; the text arrives in later events and is checked at the end tag. A
        // self-closed element has no text and no end tag, so it must not switch this on.
        if (e.kind == orvel_xml::Kind::start && e.name == "w:instrText") {
          in_instr = true;
          instr.clear();
        }
        break;
      case orvel_xml::Kind::end:
        if (depth == 0) return false;
        --depth;
        if (glossary && e.name == "w:instrText" && in_instr) {
          in_instr = false;
          if (refused_field(instr)) return false;
        }
        break;
      case orvel_xml::Kind::text:
      case orvel_xml::Kind::ref:
        // Text and entity references come as separate events: "A &amp; B" arrives in three pieces.
        // A reference is rebuilt with its ampersand and semicolon so that value_of can decode it.
        if (in_instr)
          instr += e.kind == orvel_xml::Kind::ref ? value_of("&" + std::string(e.name) + ";")
                                                  : value_of(e.text);
        break;
      default:
        break;
    }
  }
}

// Barring the colon keeps out schemes and drive letters, such as "http:" or "C:". Whole characters
// are decoded, because the bytes of ordinary non-ASCII letters can fall between 0x80 and 0x9F.
bool target_chars_ok(std::string_view target) {
  for (std::size_t i = 0; i < target.size();) {
    const auto c = docx_model::chars::at(target, i);
    if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F) || c.code == ':' || c.code == '\\')
      return false;
    i += c.length;
  }
  return true;
}

// "word/glossary/_rels/document.xml.rels" gives "word/glossary/", the folder its targets are
// relative to. A name without the marker gives an empty folder, the package root.
std::string folder_of_rels(std::string_view name) {
  const std::size_t at = name.rfind("/_rels/");
  return at == std::string_view::npos ? std::string() : std::string(name.substr(0, at)) + "/";
}

// A relationships part among the kept parts, read once more.
bool rels_part_ok(const Entry& part, const std::unordered_set<std::string>& names) {
  // Admits a fixed shape: a Relationships root and at most 200 entries with known attributes, each
  // pointing inside the package at a name in names. One bad entry refuses the whole part.
  if (!orvel_base::utf8::valid(part.bytes)) return false;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(part.bytes, options);
  const std::string folder = folder_of_rels(part.name);
  const bool taskpanes = part.name == "word/webextensions/_rels/taskpanes.xml.rels";
  const bool fonts = part.name == "word/_rels/fontTable.xml.rels";
  bool root = false;
  std::size_t count = 0;
  for (;;) {
    const auto& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::eof:
        // An input that held no element at all is refused.
        return root;
      case orvel_xml::Kind::decl:
      case orvel_xml::Kind::end:
        break;
      case orvel_xml::Kind::text:
        if (e.text.find_first_not_of(" \t\r\n") != std::string_view::npos) return false;
        break;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty: {
        // The first element must be the root; every later one has to be an entry, which rules out
        // a second root.
        if (!root) {
          if (e.name != "Relationships") return false;
          root = true;
          break;
        }
        if (e.name != "Relationship" || ++count > 200) return false;
        std::optional<std::string> id, type, target;
        for (const auto& a : e.attributes) {
          std::optional<std::string>* slot = a.name == "Id"       ? &id
                                             : a.name == "Type"   ? &type
                                             : a.name == "Target" ? &target
                                                                  : nullptr;
          if (slot) {
            // A repeated attribute is refused, so there is never a question of which value counts.
            if (*slot) return false;
            *slot = value_of(a.value);
          } else if (a.name == "TargetMode") {
            std::string mode = value_of(a.value);
            orvel_base::ascii_lower_in_place(mode);
            // External targets are refused here; leaving TargetMode out means internal.
            if (mode != "internal") return false;
          } else {
            return false;
          }
        }
        if (!id || !type || !target || id->empty() || id->size() > 40 || !target_chars_ok(*target))
          return false;
        // Resolved to a full part name, since names holds full names while the target is relative
        // to the folder.
        const std::string resolved = docx_import::resolve_target(folder, *target);
        // Task panes may point only at numbered add-in parts. Elsewhere the type must be a
        // standard office relationship, but not one for embedded objects, packages, attached
        // templates or frames.
        if (taskpanes) {
          if (*type != "http://schemas.microsoft.com/office/2011/relationships/webextension" ||
              webextension_kind(resolved) != Addin::part)
            return false;
        } else if (*type == kStylesWithEffectsType) {
          // Word 2010's styles with their effects: a styles part, named by a type of its own.
        } else if (!type->starts_with(kOfficeRel) || type->find("oleObject") != std::string::npos ||
                   type->ends_with("/package") || type->ends_with("/attachedTemplate") ||
                   type->ends_with("/frame")) {
          return false;
        }
        // The font table gets a further limit: its entries must be fonts lying in the fonts
        // folder.
        if (fonts && (*type != cat(kOfficeRel, "font") || !resolved.starts_with("word/fonts/")))
          return false;
        if (!names.contains(resolved)) return false;
        break;
      }
      default:
        return false;  // comments, CDATA, PIs, declarations of types, references, faults
    }
  }
}

// Takes 1 to 20 characters. The cast matters because isalnum is undefined for negative values.
bool id_ok(std::string_view id) {
  return !id.empty() && id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Decides whether a relationship of the package or of the main document may go back. A label is
// judged by its own rule and returns at once; any other source than these two is refused.
bool kept_rel_ok(const KeptRel& rel, const std::unordered_set<std::string>& names) {
  if (rel.type == kLabelType)
    return docx_metadata::label_relationship_ok(rel) && names.contains("docMetadata/LabelInfo.xml");
  std::string resolved;
  if (rel.from == "package") {
    // Package targets are relative to the root, those of the document to "word/"; the wrong base
    // would make a good target miss its name.
    resolved = docx_import::resolve_target("", rel.target);
    if (rel.type ==
        "http://schemas.microsoft.com/office/2011/relationships/webextensiontaskpanes") {
      if (resolved != "word/webextensions/taskpanes.xml") return false;
    } else if (rel.type != cat(kOfficeRel, "custom-properties") ||
               resolved != "docProps/custom.xml") {
      return false;
    }
  } else if (rel.from == "document") {
    resolved = docx_import::resolve_target("word/", rel.target);
    // Type and target are tested together, so a permitted type cannot be used to name some other
    // permitted part.
    const bool pair =
        (rel.type == cat(kOfficeRel, "customXml") && resolved.starts_with("customXml/") &&
         extension_of(resolved) == "xml") ||
        (rel.type == cat(kOfficeRel, "glossaryDocument") &&
         resolved == "word/glossary/document.xml") ||
        (rel.type == "http://schemas.microsoft.com/office/2011/relationships/people" &&
         resolved == "word/people.xml") ||
        (rel.type ==
             "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible" &&
         resolved == "word/commentsExtensible.xml") ||
        (rel.type == "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds" &&
         resolved == "word/commentsIds.xml") ||
        (rel.type == cat(kOfficeRel, "fontTable") && resolved == "word/fontTable.xml") ||
        (rel.type == cat(kOfficeRel, "theme") && docx_import::theme_part(resolved));
    if (!pair) return false;
  } else {
    return false;
  }
  // Even a proper pair is refused if its part was not admitted, which would leave the relationship
  // dangling.
  return names.contains(resolved) && id_ok(rel.id) && target_chars_ok(rel.target);
}

}  // namespace

// Tells which names the export claims for itself. Media depends on the current list, so the answer
// can change as pictures are added.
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
                                                            "word/commentsExtended.xml"};
  if (kOwn.contains(name)) return true;
  if ((name.starts_with("word/header") || name.starts_with("word/footer")) &&
      name.ends_with(".xml"))
    return true;
  if (name.starts_with("word/_rels/")) {
    // Drops "word/", leaving for example "_rels/header1.xml.rels", so relationships of headers and
    // footers count as ours too.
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

// Admits parts one by one, then removes what no longer holds together: relationships parts, fonts,
// add-ins, themes and the label. The order matters, as each later stage judges by the names the
// earlier ones left. parts and types run in parallel and must change together.
KeptPackage kept_package(WriteState& ws, const docx_model::Document& document) {
  std::vector<Entry> parts;
  std::vector<std::string> types;
  std::unordered_set<std::string> names;
  std::uint32_t dropped = 0;

  for (const KeptPart& part : document.kept_parts) {
    // Written afresh, never a loss; custom properties are taken into ours.
    // A kept picture the media list holds under its name is in the package
    // for the kept parts that name it.
    if (written_by_us(part.name, ws.media) && part.name != "docProps/custom.xml") {
      constexpr std::string_view kMedia = "word/media/";
      if (part.name.starts_with(kMedia) && kept_part_ok(part)) {
        // The name is noted only if the bytes are equal too, and no entry is added to parts.
        // Relationships may then point to the picture without its being written twice.
        const auto bytes = orvel_base::base64::decode(part.data);
        const std::string file = part.name.substr(kMedia.size());
        if (bytes && std::any_of(ws.media.begin(), ws.media.end(), [&](const auto& m) {
              return m.first == file && m.second == *bytes;
            }))
          names.insert(part.name);
      }
      continue;
    }
    // Data is decoded only after the name and type pass. A second part of the same name is treated
    // as a failure, so the first admitted one stays and the other counts as dropped.
    auto bytes = kept_part_ok(part) && !names.contains(part.name)
                     ? orvel_base::base64::decode(part.data)
                     : orvel_base::fail(std::string());
    bool ok = static_cast<bool>(bytes);
    if (ok) {
      const std::string& b = bytes.value();
      // Content tests add up by kind: a label part passes its own check and the XML one as well,
      // and an add-in part is likewise tested twice.
      if (part.name == "docMetadata/LabelInfo.xml")
        ok = static_cast<bool>(docx_metadata::label_info_check(b));
      if (ok && extension_of(part.name) == "xml")
        ok = xml_part_ok(b, part.name.starts_with("word/glossary/"));
      if (ok && part.name.starts_with("word/webextensions/"))
        ok = static_cast<bool>(docx_import::webextension_part_check(part.name, b));
      // Fonts must have 12 bytes to 16 MiB.
      if (ok && part.name.starts_with("word/fonts/")) ok = b.size() >= 12 && b.size() <= 16'777'216;
    }
    if (!ok) {
      ++dropped;
      continue;
    }
    names.insert(part.name);
    parts.push_back({part.name, std::move(bytes).value()});
    types.push_back(part.content_type);
  }

  // Keeps parts, types and names in step and counts each loss. It walks backwards so that an
  // erasure does not shift entries still to be visited.
  auto drop_if = [&](auto pred) {
    for (std::size_t i = parts.size(); i-- > 0;) {
      if (!pred(parts[i])) continue;
      names.erase(parts[i].name);
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
      types.erase(types.begin() + static_cast<std::ptrdiff_t>(i));
      ++dropped;
    }
  };
  // A copy, because drop_if erases from names as it goes; judged against the live set, the outcome
  // would depend on the order of the parts.
  const std::unordered_set<std::string> admitted_first = names;
  drop_if([&](const Entry& e) {
    return extension_of(e.name) == "rels" && !rels_part_ok(e, admitted_first);
  });

  // Embedded fonts, all or nothing.
  auto font_group = [](std::string_view n) {
    return n == "word/fontTable.xml" || n == "word/_rels/fontTable.xml.rels" ||
           n.starts_with("word/fonts/");
  };
  if (std::any_of(parts.begin(), parts.end(), [&](const Entry& e) { return font_group(e.name); })) {
    // The group is whole when the font table and its relationships are both present and the fonts
    // named there are exactly the fonts admitted. With two fonts and only one of them named,
    // table, relationships and both fonts go.
    bool whole =
        names.contains("word/fontTable.xml") && names.contains("word/_rels/fontTable.xml.rels");
    std::unordered_set<std::string> targets;
    for (const Entry& e : parts) {
      if (e.name != "word/_rels/fontTable.xml.rels") continue;
      whole = whole && orvel_base::utf8::valid(e.bytes);
      constexpr std::string_view kTarget = "Target=\"";
      for (std::size_t at = 0; (at = e.bytes.find(kTarget, at)) != std::string::npos;) {
        at += kTarget.size();
        const std::size_t end = e.bytes.find('"', at);
        if (end == std::string::npos) break;
        targets.insert(
            docx_import::resolve_target("word/", std::string_view(e.bytes).substr(at, end - at)));
        at = end + 1;
      }
    }
    // A font table whose relationships name nothing is not a complete group either.
    whole = whole && !targets.empty();
    for (const auto& t : targets)
      whole = whole && t.starts_with("word/fonts/") && names.contains(t);
    for (const auto& n : names)
      if (n.starts_with("word/fonts/")) whole = whole && targets.contains(n);
    if (!whole) drop_if([&](const Entry& e) { return font_group(e.name); });
  }

  // Office add-ins, all or nothing.
  const bool addin_lost =
      std::any_of(document.kept_parts.begin(), document.kept_parts.end(), [&](const KeptPart& p) {
        // Compares the document's list with the names still admitted, so an add-in part lost at
        // any earlier stage takes the rest of the folder with it.
        return p.name.starts_with("word/webextensions/") && !names.contains(p.name);
      });
  if (addin_lost) drop_if([](const Entry& e) { return e.name.starts_with("word/webextensions/"); });

  // Filtered after the group removals, so relationships to fonts or add-ins dropped above fall
  // away too.
  std::vector<KeptRel> rels;
  for (const KeptRel& rel : document.kept_rels) {
    if (kept_rel_ok(rel, names)) rels.push_back(rel);
  }
  // One theme, with the relationship that names it.
  std::optional<std::string> theme;
  // The first theme relationship is kept and later ones are removed.
  std::erase_if(rels, [&](const KeptRel& r) {
    if (r.from != "document" || r.type != cat(kOfficeRel, "theme")) return false;
    if (theme) return true;
    theme = docx_import::resolve_target("word/", r.target);
    return false;
  });
  // With no theme relationship, theme is empty and equals no name, so all theme parts go.
  drop_if([&](const Entry& e) { return docx_import::theme_part(e.name) && e.name != theme; });
  const auto labels = std::count_if(rels.begin(), rels.end(),
                                    [](const KeptRel& r) { return r.type == kLabelType; });
  // Exactly one label relationship may stay. With none, the label part would be unreachable; with
  // two, it would be unclear which counts, so part and relationships are both removed.
  if (labels != 1) {
    rels = docx_import::without_label_rels(std::move(rels));
    drop_if([](const Entry& e) { return e.name == "docMetadata/LabelInfo.xml"; });
  }

  KeptPackage out;
  // Reported once, as a total over all the stages above.
  if (dropped) ws.lose("kept part", dropped);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Custom properties leave through this field, and the test that follows keeps them from also
    // being written as a kept part.
    if (parts[i].name == "docProps/custom.xml" && orvel_base::utf8::valid(parts[i].bytes))
      out.custom_properties = parts[i].bytes;
    if (written_by_us(parts[i].name, ws.media)) continue;
    if (extension_of(parts[i].name) != "rels")
      out.overrides.push_back({"/" + parts[i].name, types[i]});
    // Moved last, because the name and the type at the same index are still read above.
    out.parts.push_back(std::move(parts[i]));
  }
  out.rels = std::move(rels);
  out.theme = theme.has_value();
  return out;
}

}  // namespace orvel_docx::docx_export
