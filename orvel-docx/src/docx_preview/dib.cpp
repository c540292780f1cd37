/*
 * Turns a device-independent bitmap, given as an info block and a bits block, into PNG bytes. The
 * size is estimated from the header and charged to the canvas first, so the later checks and the
 * decoding run on pixels already paid for. An embedded image file then goes through the shared
 * decoder, while plain rows are unpacked here with a palette, channel masks or direct bytes. Both
 * ways end in png_of, and a refused input gives an absent result.
 */
#include "docx_preview/dib.h"

#include <algorithm>
#include <bit>

#include "docx_preview/bytes.h"
#include "docx_preview/canvas.h"

namespace orvel_docx::docx_preview {
namespace {

// One colour channel of a packed pixel. A zero mask gets max 0, which also avoids shifting a
// 32-bit value by 32.
struct Mask {
  std::uint32_t mask = 0;
  int shift = 32;
  std::uint64_t max = 0;
  explicit Mask(std::uint32_t m) : mask(m), shift(m == 0 ? 32 : std::countr_zero(m)) {
    max = m == 0 ? 0 : m >> shift;
  }
  // Scales the masked field to 0..255. With mask 0x7C00 the shift is 10 and max is 31, so a field
  // of 16 gives 16 * 255 / 31 = 131.
  std::uint8_t channel(std::uint32_t v) const {
    if (max == 0) return 0;
    return static_cast<std::uint8_t>((std::uint64_t(v & mask) >> shift) * 255 / max);
  }
};

}  // namespace

std::optional<std::string> dib_png(Canvas& canvas, std::string_view info, std::string_view bits) {
  const std::uint64_t L = info.size(), B = bits.size();
  std::uint32_t header = u32_at(info, 0).value_or(0);
  std::int32_t width = i32_at(info, 4).value_or(0);
  std::int32_t height = L >= 12 ? i32_at(info, 8).value_or(0) : 0;
  std::uint16_t bpp = u16_at(info, 14).value_or(0);
  std::uint32_t compression = u32_at(info, 16).value_or(0);
  const bool embedded = L >= 20 && (compression == 4 || compression == 5);

  // 1-2: estimate and charge the budget before anything is decoded.
  std::uint64_t estimate = 0;
  if (L < 8) {
    estimate = 0;
  } else if (embedded) {
    // The embedded file's own header gives the size, and its format is found from the content, not
    // from the compression value.
    auto size = dimensions(bits);
    if (!size) return std::nullopt;
    estimate = std::uint64_t(size->first) * size->second;
  } else {
    // Widened to 64 bits before abs, because INT32_MIN has no positive 32-bit counterpart.
    estimate = std::uint64_t(std::abs(std::int64_t(width))) *
               std::uint64_t(std::abs(std::int64_t(height)));
  }
  // Even an empty or unreadable bitmap costs one pixel, so a long run of them still uses up the
  // budget.
  const std::uint64_t charge = std::max<std::uint64_t>(estimate, 1);
  // Testing pixels_used against pixel_budget first keeps the unsigned subtraction from wrapping.
  if (estimate > kMaxBitmapPixels || canvas.truncated || canvas.pixels_used > canvas.pixel_budget ||
      charge > canvas.pixel_budget - canvas.pixels_used)
    return std::nullopt;
  canvas.pixels_used += charge;

  // 3-4.
  if (L < 20 || header == 12) return std::nullopt;
  if (embedded) {
    auto size = dimensions(bits);
    if (!size || std::uint64_t(size->first) * size->second > kMaxBitmapPixels) return std::nullopt;
    auto img = decode_limited(bits);
    if (!img || std::uint64_t(img->width) * img->height > kMaxBitmapPixels) return std::nullopt;
    return png_of(*img);
  }

  // 5.
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  if (compression != 0 && compression != 3) return std::nullopt;
  const std::uint64_t w = std::uint64_t(width);
  const std::uint64_t h = std::uint64_t(std::abs(std::int64_t(height)));
  if (w * h > kMaxBitmapPixels) return std::nullopt;

  // 6: palette.
  std::vector<Rgb> palette;
  if (bpp >= 1 && bpp <= 8) {
    std::uint64_t entries = std::uint64_t(1) << bpp;
    if (L >= 36) {
      std::uint32_t used = u32_at(info, 32).value_or(0);
      if (used != 0 && used <= entries) entries = used;
    }
    // With a 40-byte header and compression 3, three 4-byte masks lie between the header and the
    // palette.
    const std::uint64_t start = std::uint64_t(header) + (compression == 3 && header == 40 ? 12 : 0);
    palette.resize(entries);
    for (std::uint64_t i = 0; i < entries; ++i) {
      std::uint64_t at = start + 4 * i;
      // Entries beyond the info block keep their default colour instead of failing the bitmap.
      // Stored order is blue, green, red.
      if (holds(info, at, 3))
        palette[i] =
            Rgb{static_cast<std::uint8_t>(info[at + 2]), static_cast<std::uint8_t>(info[at + 1]),
                static_cast<std::uint8_t>(info[at])};
    }
  }

  // 7: masks.
  std::uint32_t rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
  if (compression == 3) {
    std::uint64_t at = header >= 52 ? 40 : header;
    // This length check is what makes the three dereferences below valid.
    if (!(header >= 52 ? L >= 52 : L >= std::uint64_t(header) + 12)) return std::nullopt;
    rm = *u32_at(info, at);
    gm = *u32_at(info, at + 4);
    bm = *u32_at(info, at + 8);
  }
  const Mask mr(rm), mg(gm), mb(bm);

  // 8: rows.
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return std::nullopt;
  // Rows are padded to 4 bytes: 5 pixels of 24 bits give 151 / 8 = 18, then 16 bytes for 15 used.
  const std::uint64_t row_len = ((w * bpp + 31) / 8) / 4 * 4;
  // Every row read below relies on this check.
  if (row_len * h > B) return std::nullopt;  // w and h are at most 2^24: no overflow

  // 9.
  Image img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
            std::vector<std::uint8_t>(w * h * 4)};
  bool any_alpha = false;
  for (std::uint64_t r = 0; r < h; ++r) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(bits.data()) + r * row_len;
    // A positive height means the rows are stored bottom first, so they are flipped here.
    const std::uint64_t y = height < 0 ? r : h - 1 - r;
    std::uint8_t* out = img.rgba.data() + y * w * 4;
    for (std::uint64_t x = 0; x < w; ++x) {
      std::uint8_t* p = out + x * 4;
      p[3] = 255;
      if (bpp <= 8) {
        std::uint64_t bit = x * bpp;
        std::uint32_t byte = src[bit / 8];
        // Leftmost pixels sit in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        std::uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        Rgb c = index < palette.size() ? palette[index] : Rgb{};
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      } else if (bpp == 16) {
        std::uint32_t v = src[x * 2] | std::uint32_t(src[x * 2 + 1]) << 8;
        p[0] = mr.channel(v), p[1] = mg.channel(v), p[2] = mb.channel(v);
      } else if (bpp == 24) {
        p[0] = src[x * 3 + 2], p[1] = src[x * 3 + 1], p[2] = src[x * 3];
      } else {
        const std::uint8_t* q = src + x * 4;
        if (compression == 3) {
          std::uint32_t v = q[0] | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 |
                            std::uint32_t(q[3]) << 24;
          p[0] = mr.channel(v), p[1] = mg.channel(v), p[2] = mb.channel(v);
        } else {
          p[0] = q[2], p[1] = q[1], p[2] = q[0];
        }
        p[3] = q[3];
        any_alpha = any_alpha || q[3] != 0;
      }
    }
  }
  // 10: 32-bit pixels that leave every alpha 0 mean "no alpha".
  if (bpp == 32 && !any_alpha)
    for (std::uint64_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return png_of(img);
}

}  // namespace orvel_docx::docx_preview
