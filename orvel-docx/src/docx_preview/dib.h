// Bitmaps for previews: device-independent bitmaps of metafiles decoded to
// RGBA and written as PNG, and the image helpers the TIFF preview shares
// (size from the header, decoding under limits, scaling, PNG output).
// Decoding uses libpng, libjpeg and libtiff from memory; every one works
// under a 512 MiB allocation limit and at most 16,384 pixels a side, and
// every failure is an absent result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel_docx::docx_preview {

class Canvas;

inline constexpr std::uint32_t kMaxSide = 16'384;
inline constexpr std::uint64_t kDecodeMemory = 536'870'912;  // bytes
inline constexpr std::uint64_t kMaxBitmapPixels = 16'777'216;

enum class ImageFormat { png, jpeg, tiff };

// 8-bit RGBA, rows top to bottom.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The format from the first bytes, or nothing.
std::optional<ImageFormat> sniff(std::string_view bytes);

// (width, height) from the header alone, when both are at most 16,384;
// the format is guessed from the content unless given.
std::optional<std::pair<std::uint32_t, std::uint32_t>> dimensions(
    std::string_view bytes, std::optional<ImageFormat> format = std::nullopt);

// The whole image (the first TIFF directory), or nothing on any error or
// past the limits.
std::optional<Image> decode_limited(std::string_view bytes,
                                    std::optional<ImageFormat> format = std::nullopt);

// PNG with fast compression and adaptive row filters; nothing for an empty
// or inconsistent image.
std::optional<std::string> png_of(const Image& image);

// The image scaled to `width` pixels with its aspect ratio kept, through a
// linear (triangle) filter; the height is rounded and at least 1.
Image scale_to_width(const Image& image, std::uint32_t width);

// A DIB (info block: header, masks, palette; bits block: the pixel rows) as
// PNG. Charges the canvas's bitmap pixel budget before decoding, a charge
// that stays when a later step fails.
std::optional<std::string> dib_png(Canvas& canvas, std::string_view info, std::string_view bits);

}  // namespace orvel_docx::docx_preview
