// libFuzzer target for the model's reader and writer: any bytes read as a
// Document (and as a Block, through its first byte) give the record or one
// reason; what is written reads back and writes the same text again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "docx_model/json.h"

namespace model = orvel_docx::docx_model;

template <class R>
void check(std::string_view text) {
  auto r = model::read_text<R>(text);
  if (!r) {
    if (r.error().empty() || r.error().find('\n') != std::string::npos) std::abort();
    return;
  }
  const std::string written = model::write(r.value());
  auto back = model::read_text<R>(written);
  if (!back || model::write(back.value()) != written) std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1)
    check<model::Document>(text);
  else
    check<model::Block>(text);
  return 0;
}
