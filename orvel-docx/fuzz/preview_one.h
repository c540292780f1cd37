// One fuzz input through the picture previews. The first byte picks the
// entry: 0 EMF, 1 WMF, 2 DIB (the next two bytes give the info block's
// length), 3 TIFF, 4 the page's data URL form; the rest is the picture.
// Shared by the libFuzzer target and the test that replays its seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "docx_preview/canvas.h"
#include "docx_preview/dib.h"
#include "docx_preview/preview.h"

namespace orvel_docx::docx_preview {

inline void preview_one(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  Budgets budgets;
  switch (data[0] % 5) {
    case 0:
      preview_within("image/x-emf", rest, budgets, 0);
      break;
    case 1:
      preview_within("image/x-wmf", rest, budgets, 0);
      break;
    case 2: {
      if (rest.size() < 2) return;
      std::size_t split = static_cast<unsigned char>(rest[0]) | static_cast<unsigned char>(rest[1])
                                                                    << 8;
      rest.remove_prefix(2);
      split = split < rest.size() ? split : rest.size();
      Canvas canvas(50'331'648);
      dib_png(canvas, rest.substr(0, split), rest.substr(split));
      break;
    }
    case 3:
      preview_within("image/tiff", rest, budgets, 300);
      break;
    case 4:
      orvel_docx::picture_preview(rest, 100);
      break;
  }
}

}  // namespace orvel_docx::docx_preview
