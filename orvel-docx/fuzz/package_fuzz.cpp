// libFuzzer target for the Word reader's foundation, from bytes to the
// report of unread parts. Built and run by tools/fuzz-docx (clang,
// AddressSanitizer and UBSan), and for a few seconds by make test.
//
// The first input byte picks the form of the rest:
//   even: a ZIP archive as it is (the end record, the entry names, the
//         package check and every read under the limits);
//   odd:  parts written NAME \x01 DATA \x02 ..., packed here into a stored
//         archive with correct checksums, so mutations reach the XML.
// Each run opens the package, runs the import road of docx-probe parts
// (document, relationships, content types, keeper, unread report), then
// hands every part to every reader of the foundation. Beyond "no crash",
// it checks that a refusal is one line naming the file, that the stores
// hold nothing an import did not put there, and that the report is JSON.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "craft.hpp"
#include "docx_anchor/poly.h"
#include "docx_common/attributes.h"
#include "docx_common/rels.h"
#include "docx_package/keep.h"
#include "docx_package/parts.h"
#include "docx_package/stores.h"
#include "docx_package/unread.h"
#include "docx_package/webext.h"
#include "docx_styles/props.h"
#include "orvel_xml/reader.h"
#include "probe.h"

namespace {

using namespace orvel_docx::docx_import;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

std::string packed_parts(std::string_view spec) {
  std::vector<craft::Entry> entries;
  while (!spec.empty() && entries.size() < 64) {
    std::size_t end = spec.find('\x02');
    const std::string_view record = spec.substr(0, end);
    spec = end == std::string_view::npos ? std::string_view() : spec.substr(end + 1);
    const std::size_t split = record.find('\x01');
    if (split == std::string_view::npos) continue;
    entries.push_back(
        {std::string(record.substr(0, split)), std::string(record.substr(split + 1))});
  }
  return craft::build(entries).bytes;
}

// Every reader of one part's text or bytes.
void read_everything(const Package& package, const std::string& name) {
  if (!name.ends_with(".xml") && !name.ends_with(".rels")) {
    if (read_bytes(package, name)) require(is_used(name));
    return;
  }
  const std::optional<std::string> text = read_part(package, name);
  if (text) require(is_used(name));
  if (!text) return;
  (void)webextension_part_check(name, *text);
  (void)relationships(*text);
  (void)relationship_list(*text);
  const ContentTypes types = content_types_of(*text);
  (void)types.of(name);
  (void)language_of(*text);
  (void)quoted_values(*text);
  (void)unescape(*text);
  (void)orvel_docx::docx_anchor::poly_points(*text);
  (void)resolve_target("word", *text);
  (void)part_of(*text);
  (void)requires_chartex(*text);
  orvel_xml::Options options;
  options.namespaces = false;
  orvel_xml::Reader reader(*text, options);
  orvel_docx::docx_styles::Props props;
  for (int i = 0; i < 100'000; ++i) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::eof || e.kind == orvel_xml::Kind::error) break;
    if (!e.is_element()) continue;
    (void)props.read(e);
    (void)vml_crop(e);
    (void)attr(e, "r:id");
  }
  (void)props.over(orvel_docx::docx_styles::Props{});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string bytes = data[0] & 1 ? packed_parts(rest) : std::string(rest);

  auto package = Package::open_bytes(std::move(bytes), "fuzz.docx");
  if (!package) {
    require(package.error().starts_with("fuzz.docx was not opened: ") ||
            package.error().starts_with("not a .docx: "));
    require(package.error().find('\n') == std::string::npos);
    return 0;
  }
  const docx_probe::Json report = docx_probe::parts(*package, "fuzz.docx");
  (void)report.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  if (report.contains("error")) {
    const std::string error = report["error"];
    require(error.find('\n') == std::string::npos);
  }
  for (const std::string& name : package->names()) read_everything(*package, name);
  (void)shown_picture_bullets(*package, package->names());
  (void)unused_media(*package, package->names());
  return 0;
}
