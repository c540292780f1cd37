// libFuzzer target for Word charts: reading a chart part into the model,
// the keeper's checks of a chart's XML and embedded workbooks, and the
// chart part written for a chart. Built and run by tools/fuzz-chart (clang,
// AddressSanitizer and UBSan), and for a few seconds by make test.
//
// The first byte picks the reader; the rest is the input. Beyond "no
// crash": a chart read from any part is written back as a well-formed part
// (when it can be written at all) that reads as a chart again; a text with
// its externalData cut holds no externalData; the keeper's answers on a
// record built from the text agree with its own checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "docx_chart/read.h"
#include "docx_chartkeep/keep.h"
#include "docx_chartwrite/chart_xml.h"
#include "orvel_xml/reader.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

bool well_formed(std::string_view text) {
  orvel_xml::Reader reader(text);
  for (;;) {
    const orvel_xml::Event& e = reader.next();
    if (e.kind == orvel_xml::Kind::error) return false;
    if (e.kind == orvel_xml::Kind::eof) return reader.open_elements().empty();
  }
}

void chart(std::string_view part) {
  const auto read = orvel_docx::docx_chart::read(part);
  if (!read) return;
  require(read->columns.size() >= 2 && read->columns[0] == "Category");
  for (const auto& row : read->rows) require(row.size() == read->columns.size());
  const auto written = orvel_docx::docx_chartwrite::chart_xml(*read);
  if (!written) return;
  require(written->size() <= orvel_docx::docx_chartwrite::kMaxPart);
  require(well_formed(*written));
  require(orvel_docx::docx_chart::read(*written).has_value());
}

void keeper(std::string_view text) {
  using namespace orvel_docx::docx_chartkeep;
  (void)external_data_id(text);
  (void)rel_ids_used(text);
  (void)root_of(text);
  (void)chartex_rel_id(text);
  if (const auto cut = without_external_data(text)) {
    require(cut->size() <= text.size());
    require(!external_data_id(*cut).has_value());
  }
  orvel_docx::docx_model::Shape shape{"chart1", std::string(text), {}, {}, ""};
  (void)is_chartex(shape);
  const auto checked = check(shape);
  // A record with no relationships passes exactly when its root is a
  // chartSpace that names no relationship.
  require(checked.ok() == (root_of(text) == "chartSpace" && rel_ids_used(text).empty()));
  if (checked) require(package_parts(shape, 1).has_value());
}

void workbook(std::string_view bytes) {
  using namespace orvel_docx::docx_chartkeep;
  (void)workbook_has_macros(bytes);
  (void)embedding_ok(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      chart(input);
      break;
    case 1:
      keeper(input);
      break;
    default:
      workbook(input);
      break;
  }
  return 0;
}
