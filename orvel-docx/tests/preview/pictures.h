// Builders of small metafiles and bitmaps for the preview tests: bytes
// written field by field, so each fixture shows the one fault it is about.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel_docx::docx_preview::testing {

// Little-endian byte writer.
struct Bytes {
  std::string s;
  Bytes& u8(std::uint32_t v);
  Bytes& u16(std::uint32_t v);
  Bytes& i16(std::int32_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Bytes& u32(std::uint32_t v);
  Bytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  Bytes& f32(float v);
  Bytes& raw(std::string_view b) {
    s += b;
    return *this;
  }
  Bytes& pad(std::size_t to) {
    if (s.size() < to) s.resize(to, '\0');
    return *this;
  }
};

// An EMF: a header record with the frame (0.01 mm) and reference sizes
// (pixels and millimetres) and then the records given, each a type and its
// body after the 8-byte type and size; the size is filled in.
struct Emf {
  std::int32_t frame[4] = {0, 0, 2000, 1000};
  std::int32_t px[2] = {400, 400}, mm[2] = {100, 100};
  std::optional<std::pair<std::uint32_t, std::uint32_t>> micrometres;  // header size 108
  std::string records;

  Emf& record(std::uint32_t type, const Bytes& body);
  Emf& eof() { return record(14, Bytes().u32(0).u32(0).u32(20)); }
  std::string bytes() const;
};

// A WMF with an optional placeable header; records are a function and the
// parameter bytes (the size in words is filled in).
struct Wmf {
  std::optional<std::array<std::int16_t, 4>> placeable;  // left, top, right, bottom
  std::string records;

  Wmf& record(std::uint16_t function, const Bytes& params);
  Wmf& window_ext(std::int16_t x, std::int16_t y) { return record(0x020C, Bytes().i16(y).i16(x)); }
  Wmf& window_org(std::int16_t x, std::int16_t y) { return record(0x020B, Bytes().i16(y).i16(x)); }
  Wmf& rectangle(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b) {
    return record(0x041B, Bytes().i16(b).i16(r).i16(t).i16(l));
  }
  std::string bytes() const;
};

// A BITMAPINFOHEADER (40 bytes) with the palette or masks appended by the
// caller.
Bytes info_header(std::int32_t width, std::int32_t height, std::uint16_t bpp,
                  std::uint32_t compression = 0, std::uint32_t colours_used = 0);

// The first SVG element of a data URL's document, decoded; "" when absent.
std::string svg_of(const std::optional<std::string>& data_url);

// RGBA pixels of a PNG; empty when it does not decode.
struct Pixels {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const;  // 0xRRGGBBAA
};
Pixels pixels_of(std::string_view png);

// A TIFF of the given size, written with libtiff (RGB, one strip per row;
// the pixel at (x, y) is (x, y, 7) modulo 256, scaled to 16 bits when asked).
std::string tiff_bytes(std::uint32_t width, std::uint32_t height, int bits = 8);
// The same picture in square tiles of `tile` pixels (a multiple of 16),
// uncompressed; edge tiles are padded as the format asks.
std::string tiled_tiff_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t tile);

std::string read_file(const std::string& path);

}  // namespace orvel_docx::docx_preview::testing
