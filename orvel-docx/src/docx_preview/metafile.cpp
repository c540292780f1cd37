/*
 * Plays a metafile on a fresh canvas, charges the budgets for what it used and wraps the drawing
 * as a base64 data URL.
 */
#include "docx_preview/metafile.h"

#include <algorithm>

#include "orvel_base/base64.h"

namespace orvel_docx::docx_preview {

std::string data_url(std::string_view media_type, std::string_view bytes) {
  std::string out = "data:";
  // The 8 is the length of ";base64,"; 4 bytes of data need (4 + 2) / 3 * 4 = 8 characters.
  out.reserve(out.size() + media_type.size() + 8 + (bytes.size() + 2) / 3 * 4);
  out += media_type;
  out += ";base64,";
  orvel_base::base64::encode_into(out, bytes);
  return out;
}

std::optional<std::string> metafile_preview(std::string_view mime, std::string_view data,
                                            Budgets& budgets) {
  Canvas canvas(std::min(budgets.pixels, kMaxMetafilePixels));
  const std::uint64_t limit = std::min(budgets.records, kMaxRecords);
  Playback play =
      mime == "image/x-emf" ? emf_draw(data, canvas, limit) : wmf_draw(data, canvas, limit);
  // Settled before the frame is tested, so a failed picture still pays; the min keeps the unsigned
  // budgets from wrapping.
  budgets.records -= std::min(budgets.records, play.records);
  budgets.pixels -= std::min(budgets.pixels, canvas.pixels_used);
  if (!play.frame) return std::nullopt;
  auto svg = canvas.svg(*play.frame);
  if (!svg) return std::nullopt;
  return data_url("image/svg+xml", *svg);
}

}  // namespace orvel_docx::docx_preview
