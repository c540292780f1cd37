// libFuzzer target for reference managers' citations in Word files. Built
// and run by tools/fuzz-docx (clang, AddressSanitizer and UBSan), and for a few seconds
// by make test.
//
// The first byte picks the reader; the rest is its input:
//   0: items of an instruction and field data, split at the first NUL
//   1: EndNote records
//   2: the style in custom properties
//   3: items of the input as field data under an EndNote instruction
// Beyond "no crash": every item has a work key, a library id only under the
// item prefix, a locator only when not empty, and a CSL map that writes as
// JSON; the field tests agree with each other.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "docx_cite/constants.h"
#include "docx_cite/csl.h"
#include "docx_cite/custom.h"
#include "docx_cite/data.h"
#include "docx_cite/fields.h"
#include "docx_cite/records.h"

namespace {

using namespace orvel_docx::docx_cite;

void require(bool ok) {
  if (!ok) __builtin_trap();
}

void check(const Item& item) {
  require(!item.work_key.empty());
  if (item.library_id) require(item.work_key == std::string(kLibraryKeyHead) + *item.library_id);
  if (item.locator) require(!item.locator->locator.empty() && !item.locator->label.empty());
  // Throws (and so fails) on text JSON cannot carry.
  (void)nlohmann::json(item.csl).dump();
}

void check_all(const std::optional<std::vector<Item>>& found) {
  if (!found) return;
  require(!found->empty());
  for (const Item& i : *found) check(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      const std::size_t nul = in.find('\0');
      const std::string_view instruction = in.substr(0, nul);
      const std::string_view field_data =
          nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
      check_all(items(instruction, field_data));
      require(!(is_endnote_citation(instruction) && is_endnote_data(instruction)));
      require(!is_endnote_citation(instruction) || is_citation(instruction));
      require(!(is_citation(instruction) && is_bibliography(instruction)));
      if (const auto kept = clean_data(field_data)) require(kept->size() <= kMaxFieldData);
      break;
    }
    case 1:
      for (const Item& i : endnote_items(in)) {
        check(i);
        require(!i.library_id && !i.locator);
      }
      break;
    case 2:
      if (const auto style = style_from_custom(in)) require(!style->empty());
      break;
    case 3:
      check_all(items("ADDIN EN.CITE", in));
      break;
  }
  return 0;
}
