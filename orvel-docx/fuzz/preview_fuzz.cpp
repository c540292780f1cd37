// libFuzzer target of the picture previews (see preview_one.h for the input
// form); built and run by tools/fuzz-previews.
#include "preview_one.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvel_docx::docx_preview::preview_one(data, size);
  return 0;
}
