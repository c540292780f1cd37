/*
 * Turns TIFF, EMF and WMF bytes into data URLs by two routes that meet in preview_within, which
 * picks the TIFF decoder or the metafile player. document_preview looks in a thread-local Document
 * first, then spends that import's budgets and remembers the outcome. picture_preview decodes a
 * data URL itself and leaves that state alone. The state outlives an import, so
 * reset_document_previews has to run before the next one on the same thread.
 */
#include "docx_preview/preview.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "docx_preview/dib.h"
#include "orvel_base/base64.h"
#include "orvel_base/bounded.h"
#include "orvel_base/siphash.h"
#include "orvel_base/text.h"

namespace orvel_docx::docx_preview {
namespace {

// Equality never looks at the picture bytes: equal hash, length and width count as the same
// picture. The type takes part through the hash.
struct Key {
  std::uint64_t hash = 0, length = 0;
  std::uint32_t width = 0;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const { return k.hash ^ (k.length * 31) ^ k.width; }
};

// The previews of the import running on this thread.
struct Document {
  std::unordered_map<Key, std::optional<std::string>, KeyHash> cache;
  Budgets budgets;
  std::uint64_t output_left = kOutputBudget;
};

Document& document() {
  thread_local Document doc;
  return doc;
}

bool is_preview_type(std::string_view mime) {
  return mime == "image/tiff" || mime == "image/x-emf" || mime == "image/x-wmf";
}

std::optional<std::string> tiff_preview(std::string_view data, Budgets& budgets, float width) {
  auto size = dimensions(data, ImageFormat::tiff);
  if (!size) return std::nullopt;
  const std::uint64_t pixels = std::uint64_t(size->first) * size->second;
  if (budgets.pixels < pixels) return std::nullopt;
  // Charged from the header's dimensions before decoding, so a TIFF that then fails to decode has
  // still spent its pixels.
  budgets.pixels -= pixels;
  auto image = decode_limited(data, ImageFormat::tiff);
  if (!image) return std::nullopt;
  const std::uint32_t target = tiff_target_width(width);
  if (image->width > target) *image = scale_to_width(*image, target);
  auto png = png_of(*image);
  if (!png) return std::nullopt;
  return data_url("image/png", *png);
}

}  // namespace

std::uint32_t tiff_target_width(float width) {
  // NaN would pass through the clamp and make the cast to an integer undefined. Finite widths of
  // 100, 400 and 10,000 give 600, 800 and 16,384.
  if (!std::isfinite(width)) return 600;
  double t = std::clamp(2.0 * width, 600.0, 16'384.0);
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(t));
}

std::uint64_t content_hash(std::string_view mime, std::string_view data) {
  std::string bytes;
  bytes.reserve(mime.size() + 9 + data.size());
  bytes += mime;
  bytes += '\xFF';
  std::uint64_t len = data.size();
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(len >> (8 * i));
  bytes += data;
  return orvel_base::siphash13(bytes);
}

std::optional<std::string> preview_within(std::string_view mime, std::string_view data,
                                          Budgets& budgets, float width) {
  if (mime == "image/x-emf" || mime == "image/x-wmf") return metafile_preview(mime, data, budgets);
  if (mime == "image/tiff") return tiff_preview(data, budgets, width);
  return std::nullopt;
}

std::optional<std::string> document_preview(std::string_view mime, std::string_view data,
                                            float width) {
  if (!is_preview_type(mime)) return std::nullopt;
  // The key holds the target width, not the shown one: a TIFF shown at 100 and at 250 shares one
  // entry, as both give 600. Metafiles use 0, so one entry serves every width.
  Key key{content_hash(mime, data), data.size(),
          mime == "image/tiff" ? tiff_target_width(width) : 0};
  Document& doc = document();
  if (auto it = doc.cache.find(key); it != doc.cache.end()) return it->second;
  std::optional<std::string> result;
  if (doc.output_left > 0) result = preview_within(mime, data, doc.budgets, width);
  if (result) {
    // An oversized result is dropped without lowering output_left, so a smaller picture may still
    // fit; the pixels and records it used stay spent.
    if (result->size() > doc.output_left)
      result.reset();
    else
      doc.output_left -= result->size();
  }
  doc.cache.emplace(key, result);
  return result;
}

void reset_document_previews() {
  Document& doc = document();
  doc.cache.clear();
  doc.budgets = Budgets{};
  doc.output_left = kOutputBudget;
}

Budgets document_budgets() { return document().budgets; }
std::uint64_t document_output_left() { return document().output_left; }

}  // namespace orvel_docx::docx_preview

namespace orvel_docx {

std::optional<std::string> picture_preview(std::string_view original, float width) {
  using namespace docx_preview;
  if (original.substr(0, 5) != "data:") return std::nullopt;
  const auto marker = original.find(";base64,", 5);
  if (marker == std::string_view::npos) return std::nullopt;
  std::string mime(original.substr(5, marker - 5));
  // Only the type is compared without regard to case, and it must match whole: "image/tiff;x=1" is
  // refused further down.
  orvel_base::ascii_lower_in_place(mime);
  std::string_view payload = original.substr(marker + 8);
  const auto first = payload.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return std::nullopt;
  payload = payload.substr(first, payload.find_last_not_of(" \t\r\n\f\v") - first + 1);
  if (!is_preview_type(mime)) return std::nullopt;
  if (orvel_base::base64::decoded_estimate(payload) > orvel_base::Limits::opening().media_limit)
    return std::nullopt;
  auto bytes = orvel_base::base64::decode(payload);
  if (!bytes) return std::nullopt;
  Budgets fresh;
  return preview_within(mime, *bytes, fresh, std::isfinite(width) ? width : 0.0f);
}

}  // namespace orvel_docx
