// The checks of a kept chart's pieces: embedded objects and workbooks,
// external links, and the few facts read from its XML parts.
#include <algorithm>
#include <array>
#include <set>

#include "archive.hpp"
#include "docx_chartkeep/keep.h"
#include "docx_common/attributes.h"
#include "orvel_base/text.h"
#include "orvel_base/utf8.h"
#include "orvel_embed/cfb.h"
#include "orvel_embed/check.h"
#include "orvel_xml/chars.h"
#include "orvel_xml/reader.h"
#include "zip_end.hpp"
#include "zip_read.hpp"

namespace orvel_docx::docx_chartkeep {
namespace {

// "c:externalData" gives "externalData", and a name without a colon comes back whole. The result
// is a view into the name passed in.
std::string_view local_of(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// An attribute value as the reading foundation decodes it.
std::string decoded(const orvel_xml::Attribute& a) { return docx_import::attr_value(a); }

orvel_xml::Options plain_options() {
  orvel_xml::Options options;
  options.namespaces = false;  // prefixes are followed here by hand
  return options;
}

// The three class ids of workbook objects: Excel sheet, Excel chart and
// Excel 2007 sheet ({00020820-, {00020821-, {00020830-0000-0000-C000-000000000046}).
constexpr std::array<orvel_embed::ClassId, 3> kWorkbookClasses = {{
    {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x46},
    {0x21, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x46},
    {0x30, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
     0x46},
}};

// The search resumes one byte after each match rather than after its end, so overlapping matches
// count too.
std::size_t count_of(std::string_view bytes, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(needle); at != std::string_view::npos;
       at = bytes.find(needle, at + 1))
    ++n;
  return n;
}

// The name is lowered first, so the needles must be lower case. They match anywhere in the path:
// "xl/vbaProject.bin" meets the first test, "xl/vbaData.bin" the last, while a .bin entry without
// "vba" passes.
bool macro_entry(std::string_view name) {
  const std::string l = orvel_base::ascii_lower(name);
  return l.find("vbaproject") != std::string::npos || l.find("macrosheet") != std::string::npos ||
         (l.ends_with(".bin") && l.find("vba") != std::string::npos);
}

}  // namespace

// Each doubt returns true, so a caller that refuses on true also refuses what could not be read.
// The steps run from cheap to dear: a byte scan and the end record come before the archive is
// opened, and the entry names are tested before anything is inflated.
bool workbook_has_macros(std::string_view bytes) {
  if (count_of(bytes, std::string_view("PK\x05\x06", 4)) > kMaxEndSignatures) return true;
  orvel_container::zip_end::MemorySource source(bytes);
  const auto end = orvel_container::zip_end::checked(source);
  if (!end || end->entries > kMaxEntries) return true;
  // The end check again, the entry-name check (unsafe or repeated names
  // refuse the archive) and libzip over the bytes in memory.
  auto opened = orvel_container::open_archive_bytes(bytes);
  // The limit is applied twice: above to the count the end record gives, here to the names
  // actually listed.
  if (!opened || opened->names.size() > kMaxEntries) return true;
  if (std::any_of(opened->names.begin(), opened->names.end(), macro_entry)) return true;

  zip_t* archive = opened->archive.get();
  // With flags 0 libzip compares the name exactly, case included, and returns -1 when there is no
  // such entry.
  const zip_int64_t index = zip_name_locate(archive, "[Content_Types].xml", 0);
  if (index < 0) return true;
  // Read up to 1 MiB + 1 byte of what the entry really inflates to.
  auto types = orvel_container::read_capped(archive, static_cast<zip_uint64_t>(index),
                                            kMaxContentTypes, 64 * 1024);
  // The one byte past the cap shows an overlong entry: 1,048,576 bytes pass, 1,048,577 do not.
  if (!types || types->size() > kMaxContentTypes || !orvel_base::utf8::valid(*types)) return true;
  const std::string l = orvel_base::ascii_lower(*types);
  // This catches a workbook that declares macro content under entry names that look harmless.
  return l.find("macroenabled") != std::string::npos || l.find("vbaproject") != std::string::npos ||
         l.find("macrosheet") != std::string::npos;
}

bool embedding_ok(std::string_view bytes) {
  if (bytes.size() > kMaxMedia) return false;
  // A truthy result is an objection, so the sense is inverted here: an empty result lets the
  // object through.
  if (orvel_embed::check(kOleObjectType, bytes, orvel_embed::Limits{kMaxEntries})) return false;
  const auto cls = orvel_embed::class_id(bytes);
  if (!cls ||
      std::find(kWorkbookClasses.begin(), kWorkbookClasses.end(), *cls) == kWorkbookClasses.end())
    return false;
  const auto cfb = orvel_embed::cfb::Cfb::read(bytes);
  if (!cfb) return false;
  // An object without a "Package" stream is accepted on its class id. The macro test below reads a
  // zip package and applies only to that stream.
  if (!cfb->find_stream("Package")) return true;
  const auto package = cfb->stream("Package", kMaxMedia);
  // A stream that cannot be read within kMaxMedia leaves `package` empty, which refuses the
  // object.
  return package && !workbook_has_macros(*package);
}

std::optional<std::string> external_data_id(std::string_view chart_text) {
  orvel_xml::Reader reader(chart_text, plain_options());
  // Prefixes are gathered from each element as it is read and stay in the set to the end of the
  // text. With xmlns:r bound on the root, r:id="rId3" on c:externalData gives "rId3".
  std::set<std::string, std::less<>> rel_prefixes;
  std::optional<std::string> found;
  bool met = false;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return std::nullopt;
    if (e.kind == orvel_xml::Kind::eof) break;
    if (!e.is_element()) continue;
    // `met` is set after the first externalData element whether or not it had a usable id, so a
    // later one is never consulted in its place.
    const bool data = !met && local_of(e.name) == "externalData";
    for (const orvel_xml::Attribute& a : e.attributes) {
      if (a.name.starts_with("xmlns:")) {
        if (decoded(a) == kRelationshipsNs) rel_prefixes.insert(std::string(a.name.substr(6)));
      } else if (data && !found && a.local == "id" && !a.prefix.empty() &&
                 rel_prefixes.contains(a.prefix)) {
        found = decoded(a);
      }
    }
    met = met || data;
  }
  // Text that ends with elements still open counts as malformed, even if an id was already found.
  if (!reader.open_elements().empty()) return std::nullopt;
  return found;
}

std::optional<std::string> without_external_data(std::string_view chart_text) {
  orvel_xml::Reader reader(chart_text, plain_options());
  std::vector<orvel_xml::Range> cuts;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return std::nullopt;
    if (e.kind == orvel_xml::Kind::eof) break;
    if (!e.is_element() || local_of(e.name) != "externalData") continue;
    // skip passes over the whole element with its children, so an externalData nested in another
    // adds no range of its own. The cuts are therefore in text order and do not overlap, which the
    // copying below relies on: `r.begin - at` is unsigned and would wrap otherwise.
    const auto range = reader.skip();
    if (!range) return std::nullopt;
    cuts.push_back(*range);
  }
  if (!reader.open_elements().empty()) return std::nullopt;
  std::string out;
  out.reserve(chart_text.size());
  std::size_t at = 0;
  // Copies the text between the cuts. For 500 bytes and one cut from 100 to 160, it appends bytes
  // 0 to 99 here and the rest from 160 after the loop, 440 bytes in all.
  for (const orvel_xml::Range& r : cuts) {
    out.append(chart_text.substr(at, r.begin - at));
    at = r.end;
  }
  out.append(chart_text.substr(at));
  return out;
}

// Callers compare the result straight with an expected name. An empty optional equals no string,
// so a failure of any sort reads as a wrong root.
std::optional<std::string> root_of(std::string_view bytes) {
  if (bytes.size() > kMaxXml) return std::nullopt;
  orvel_xml::Options options = plain_options();
  options.max_depth = kMaxXmlDepth;
  orvel_xml::Reader reader(bytes, options);
  std::optional<std::string> root;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    switch (e.kind) {
      case orvel_xml::Kind::error:
      case orvel_xml::Kind::doctype:
        return std::nullopt;
      case orvel_xml::Kind::eof:
        // For input with no element at all, `root` is still empty here and the result is nothing.
        if (!reader.open_elements().empty()) return std::nullopt;
        return root;
      case orvel_xml::Kind::start:
      case orvel_xml::Kind::empty:
        if (e.depth == 0) {
          // A second element at depth 0 means two roots.
          if (root) return std::nullopt;
          root = std::string(local_of(e.name));
        }
        break;
      case orvel_xml::Kind::text:
        // Only white space may stand outside the root. Character data sections and references are
        // refused there whatever they hold.
        if (e.depth == 0 && e.text.find_first_not_of(" \t\r\n") != std::string_view::npos)
          return std::nullopt;
        break;
      case orvel_xml::Kind::cdata:
      case orvel_xml::Kind::ref:
        if (e.depth == 0) return std::nullopt;
        break;
      default:
        break;
    }
  }
}

// Works in two passes: the first lists all prefixed attributes and the bound prefixes, the second
// filters. An attribute is thus matched even if its prefix is bound further on in the text.
std::vector<std::string> rel_ids_used(std::string_view xml) {
  orvel_xml::Reader reader(xml, plain_options());
  std::set<std::string, std::less<>> rel_prefixes;
  std::vector<std::pair<std::string, std::string>> listed;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error || e.kind == orvel_xml::Kind::eof) break;
    if (!e.is_element()) continue;
    for (const orvel_xml::Attribute& a : e.attributes) {
      if (a.name.starts_with("xmlns:") && decoded(a) == kRelationshipsNs) {
        rel_prefixes.insert(std::string(a.name.substr(6)));
      } else if (!a.prefix.empty()) {
        // Declarations for other namespaces may land in this list too. They are filtered out below
        // unless their prefix is itself bound to the relationships namespace.
        listed.emplace_back(std::string(a.prefix), decoded(a));
      }
    }
  }
  std::vector<std::string> out;
  std::set<std::string, std::less<>> seen;
  for (auto& [prefix, value] : listed) {
    // The prefix is tested first, so that values under other prefixes never enter `seen`. The set
    // takes its own copy before the value is moved out.
    if (rel_prefixes.contains(prefix) && seen.insert(value).second) out.push_back(std::move(value));
  }
  return out;
}

bool link_ok(const docx_model::ShapeRel& rel, std::string_view chart_text) {
  if (rel.type != kPackageRel && rel.type != kOleObjectRel) return false;
  // Ties the link to the chart's text: a relationship that the first externalData does not name
  // has no use in the chart and is refused.
  const auto named = external_data_id(chart_text);
  if (!named || *named != rel.id) return false;
  const std::string_view t = rel.target;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < t.size();) {
    const orvel_base::utf8::Decoded d = orvel_base::utf8::decode(t, i);
    // A length of 0 must end the loop, since `i` would otherwise never advance. The ranges exclude
    // the control characters below space, U+007F to U+009F, and two noncharacters.
    if (d.length == 0 || d.code < 0x20 || (d.code >= 0x7F && d.code <= 0x9F) || d.code == 0xFFFE ||
        d.code == 0xFFFF)
      return false;
    i += d.length;
    ++chars;
  }
  // The limit counts code points, not bytes, so a target in a non-Latin script may take more than
  // 2048 bytes.
  if (chars < 1 || chars > kMaxTarget || t.find("&#") != std::string_view::npos) return false;
  const std::string l = orvel_base::ascii_lower(t);
  if (l.starts_with("http://") || l.starts_with("https://") || l.starts_with("file:")) return true;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (t.size() >= 3 && letter(t[0]) && t[1] == ':' && (t[2] == '/' || t[2] == '\\')) return true;
  if (t.starts_with("\\\\") || t.starts_with('/')) return true;
  // What remains must be relative. A colon before the first slash would make it a scheme:
  // "mailto:x" is refused, "data/a:b.xlsx" is accepted. Without a slash the whole target is
  // examined.
  const std::string_view first = t.substr(0, t.find_first_of("/\\"));
  return first.find(':') == std::string_view::npos;
}

std::optional<std::string> chartex_rel_id(std::string_view fragment) {
  orvel_xml::Reader reader(fragment, plain_options());
  bool chartex = false;
  std::optional<std::string> found;
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return std::nullopt;
    if (e.kind == orvel_xml::Kind::eof) break;
    const std::string_view local = local_of(e.name);
    if (e.kind == orvel_xml::Kind::end) {
      if (local == "graphicData") chartex = false;
      continue;
    }
    if (!e.is_element()) continue;
    if (local == "graphicData") {
      const orvel_xml::Attribute* uri = e.attribute("uri");
      // Only a start tag may set the flag. An empty element has no end event to clear it, so a
      // chart following it would be taken as its content.
      chartex = e.kind == orvel_xml::Kind::start && uri && uri->value == kChartExNs;
      continue;
    }
    if (!chartex || local != "chart") continue;
    // The attribute is found by its ":id" ending alone; its prefix is not followed to a namespace
    // here.
    const auto id =
        std::find_if(e.attributes.begin(), e.attributes.end(),
                     [](const orvel_xml::Attribute& a) { return a.name.ends_with(":id"); });
    // A chart without an id, or a second chart, makes the answer ambiguous and the result empty.
    if (id == e.attributes.end() || found) return std::nullopt;
    found = decoded(*id);
  }
  if (!reader.open_elements().empty()) return std::nullopt;
  return found;
}

bool is_chartex(const docx_model::Shape& chart) {
  orvel_xml::Reader reader(chart.xml, plain_options());
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error || e.kind == orvel_xml::Kind::eof) return false;
    if (!e.is_element()) continue;
    // The first element decides. For a root named cx:chartSpace the declaration sought is
    // "xmlns:cx", for one without a prefix plain "xmlns".
    const std::string declaration = e.prefix.empty() ? "xmlns" : "xmlns:" + std::string(e.prefix);
    const orvel_xml::Attribute* ns = e.attribute(declaration);
    return ns && decoded(*ns) == kChartExNs;
  }
}

}  // namespace orvel_docx::docx_chartkeep
