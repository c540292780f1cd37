// libFuzzer target for the Word writer: any bytes read as an interchange
// document are written as a Word package, which either passes the package
// check or is refused with one sentence. The writer must not crash, hang or
// write a package the check refuses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "docx_export/write.h"
#include "docx_model/json.h"

namespace model = orvel_docx::docx_model;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = model::read_text<model::Document>(text);
  if (!document) return 0;
  auto built = orvel_docx::docx_export::build(document.value(), "2026-12-18T02:00:00Z");
  if (!built) {
    // Only a refusal may stop a write: one sentence, never a half package.
    if (built.error().empty() || built.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (!orvel_docx::docx_export::check_package(built.value().bytes)) std::abort();
  return 0;
}
