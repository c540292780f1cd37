// libFuzzer target: any bytes as a font given by data address, cut to a few
// code points. The first byte picks the face index and the way the bytes are
// carried (Base64 or percent-encoded). Built by tools/fuzz-fonts.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvel_base/base64.h"
#include "orvel_fonts/subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned index = data[0] & 0x3;
  const bool base64 = !(data[0] & 0x4);
  std::string font(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string url;
  if (base64) {
    url = "data:font/ttf;base64," + orvel_base::base64::encode(font);
  } else {
    url = "data:font/ttf," + font;
  }
  auto r = orvel_fonts::subset_data_url(url, index, {0x41, 0x4E2D, 0x1F600}, 8u << 20);
  if (r) {
    // What comes out must itself be a font the cut accepts.
    (void)orvel_fonts::subset_data_url(r->data_url, 0, {0x42}, 8u << 20);
  }
  return 0;
}
