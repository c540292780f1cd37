// libFuzzer target for the compound-file reader and the embedded-object
// checks. Built and run by tools/fuzz-docx (clang, AddressSanitizer and
// UBSan), and for a few seconds by make test.
//
// Every stream of a file that reads is read, and never comes back longer
// than its entry says; the CompObj reader runs on each; the checks run on
// the whole input as an OLE object and as a workbook package.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "orvel_embed/check.h"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto f = orvel_embed::cfb::Cfb::read(bytes)) {
    for (const auto& entry : f->entries()) {
      const auto stream = f->read_entry(entry, bytes.size());
      if (stream) {
        require(stream->size() == entry.size);
        (void)orvel_embed::cfb::comp_obj_names(*stream);
      }
      (void)f->stream(entry.name, 1 << 20);
    }
    require(f->root_class() == orvel_embed::class_id(std::string(orvel_embed::cfb::kSignature) +
                                                     std::string(bytes.substr(8)))
                                   .value_or(f->root_class()));
  }
  (void)orvel_embed::check(orvel_embed::kOleObjectType, bytes, {});
  (void)orvel_embed::check("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                           bytes, {100});
  (void)orvel_embed::compound_refusal(bytes);
  return 0;
}
