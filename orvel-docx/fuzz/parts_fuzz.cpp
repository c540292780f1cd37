// libFuzzer target for the second share of the Word reader's foundation.
// Built and run by tools/fuzz-docx (clang, AddressSanitizer and UBSan), and for
// a few seconds by make test.
//
// The first byte picks the reader; the rest is the part. Beyond "no crash":
// a rewrite of usual_prefixes keeps every name of a part that resolves in
// its namespace; cleaning content-control properties twice gives the same
// text; kept settings assemble into a part that reads; an anchor the
// writer writes reads back; and list numbers come for every known instance.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "docx_anchor/reader.h"
#include "docx_anchor/writer.h"
#include "docx_common/attributes.h"
#include "docx_metadata/labels.h"
#include "docx_ns/prefixes.h"
#include "docx_sdt/sdt.h"
#include "docx_settings/settings.h"
#include "docx_styles/styles.h"
#include "docx_text/heading_numbers.h"
#include "docx_text/list_items.h"
#include "docx_text/numbering.h"
#include "orvel_xml/reader.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Elements and attributes by namespace and local name, text as read; or
// nothing when the text does not read to its end with namespaces resolved.
std::optional<std::vector<std::string>> resolved(std::string_view text) {
  std::vector<std::string> out;
  orvel_xml::Reader reader(text);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return std::nullopt;
    if (e.kind == orvel_xml::Kind::eof) return out;
    std::string line = std::to_string(static_cast<int>(e.kind));
    if (e.is_element() || e.kind == orvel_xml::Kind::end) {
      line += std::string(e.ns) + "|" + std::string(e.local);
      for (const auto& a : e.attributes) {
        if (a.name == "xmlns" || a.name.starts_with("xmlns:")) continue;
        line += " " + std::string(a.ns) + "|" + std::string(a.local);
        if (a.local != "Ignorable" && a.local != "Requires") line += "=" + std::string(a.value);
      }
    } else if (e.kind == orvel_xml::Kind::text) {
      line += std::string(e.text);
    }
    out.push_back(std::move(line));
  }
}

void prefixes(std::string_view text) {
  const auto out = orvel_docx::docx_ns::usual_prefixes(text);
  if (!out) return;
  const auto before = resolved(text);
  if (!before) return;
  const auto after = resolved(*out);
  require(after.has_value());
  require(*before == *after);
}

void styles(std::string_view text) {
  const std::size_t cut = text.find('\0');
  const auto sheet = orvel_docx::docx_styles::Styles::read(
      text.substr(0, cut),
      cut == std::string_view::npos ? std::nullopt : std::optional(text.substr(cut + 1)));
  for (const auto& [id, style] : sheet.by_id) {
    (void)style;
    (void)sheet.look(id);
    (void)sheet.ours(id);
    (void)sheet.kept_para(id);
    (void)sheet.run_props(id, id);
    (void)sheet.id_named(style.name);
  }
  (void)sheet.body();
}

void settings(std::string_view text) {
  namespace s = orvel_docx::docx_settings;
  const auto kept = s::read(text);
  if (!kept) return;
  const auto part =
      s::assemble(*kept, std::string("<w:documentProtection w:edit=\"forms\"/>"), true);
  // What was kept assembles, unless nothing was left to write.
  if (part) {
    const auto again = s::read(*part);
    require(again.has_value());
  }
}

void content_control(std::string_view text) {
  const auto once = orvel_docx::docx_sdt::clean(text);
  if (!once) return;
  require(orvel_docx::docx_sdt::clean(*once) == once);
}

void labels(std::string_view text) {
  (void)orvel_docx::docx_metadata::label_info_check(text);
  (void)orvel_docx::docx_metadata::label_relationship(text);
}

std::vector<orvel_docx::docx_anchor::Wrap> anchors(std::string_view text) {
  std::vector<orvel_docx::docx_anchor::Wrap> out;
  orvel_docx::docx_anchor::AnchorReader reader;
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader xml(text, options);
  for (;;) {
    const orvel_xml::Event& e = xml.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) return out;
    if (e.is_element()) {
      reader.element(e);
      (void)reader.snapshot();
    }
    if (e.kind == orvel_xml::Kind::text && reader.active()) {
      reader.text(orvel_docx::docx_import::unescape(e.text));
    }
    if (e.kind == orvel_xml::Kind::end || e.kind == orvel_xml::Kind::empty) {
      if (auto wrap = reader.end(e.name)) out.push_back(std::move(*wrap));
    }
  }
}

void anchor(std::string_view text) {
  for (const auto& wrap : anchors(text)) {
    const std::string xml =
        orvel_docx::docx_anchor::anchor_xml(wrap, "<wp:docPr id=\"1\"/>", "<a:graphic/>", 10, 10);
    require(anchors(xml).size() == 1);
    // The anchor is a fragment: its prefixes are declared by the part it
    // goes into, so it is read with namespaces off, to its end.
    orvel_xml::Options options;
    options.namespaces = false;
    orvel_xml::Reader reader(xml, options);
    for (orvel_xml::Kind kind = reader.next().kind; kind != orvel_xml::Kind::eof;
         kind = reader.next().kind) {
      require(kind != orvel_xml::Kind::error);
    }
  }
}

}  // namespace

// A numbering part: every instance counted at every level (in bounded
// time whatever its start values), its per-level texts, and its headings
// handed to the heading numbering.
void numbering(std::string_view text) {
  using namespace orvel_docx::docx_import;
  Numbering n = Numbering::read(text);
  std::vector<orvel_docx::docx_model::Block> blocks;
  std::vector<std::string> ids;
  for (const auto& [id, instance] : n.nums) ids.push_back(id);
  for (const std::string& id : ids) {
    (void)n.level_marks(id);
    (void)n.level_kept(id);
    (void)n.level_bullets(id);
    const auto levels = n.heading_levels(id);
    for (std::uint32_t level = 0; level < 11; ++level) {
      const auto number = n.next(id, level);
      require(number.has_value() == (n.abstracts.count(n.nums.at(id).abstract_id) > 0));
      if (!number || !levels || blocks.size() >= 200) continue;
      orvel_docx::docx_model::Block b;
      b.kind = "p";
      b.style = "Heading" + std::to_string(level % 7);
      b.work.numbering = number_info_of(id, level, number->text, *levels);
      blocks.push_back(std::move(b));
    }
  }
  require(!n.next("\x01unknown", 0).has_value());
  (void)headings_numbered_by_lists(blocks, {});
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      prefixes(text);
      break;
    case 1:
      styles(text);
      break;
    case 2:
      settings(text);
      break;
    case 3:
      content_control(text);
      break;
    case 4:
      labels(text);
      break;
    case 6:
      numbering(text);
      break;
    default:
      anchor(text);
      break;
  }
  return 0;
}
