/*
 * Writes metafiles, bitmap headers and TIFFs for the preview tests, and turns previews back into
 * SVG text or pixels. Integers are split into bytes, lowest first, so they come out the same on
 * any host. The metafile builders collect records as they are added and put the header in front
 * when bytes() is called, so a test may still change header fields after adding records. TIFFs are
 * written by libtiff to a temporary file, which is read back and removed.
 */
#include "pictures.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "docx_preview/dib.h"
#include "orvel_base/base64.h"

namespace orvel_docx::docx_preview::testing {

// Keeps the low 8 bits, which u16 relies on when it passes its value unmasked: 0x1234 gives 0x34,
// then 0x12.
Bytes& Bytes::u8(std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  return *this;
}
Bytes& Bytes::u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
Bytes& Bytes::u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
// Copies the bit pattern, so a NaN reaches the record as it is.
Bytes& Bytes::f32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}

// The size counts its own 8 bytes of type and size: a rectangle's 16-byte body gives 24.
Emf& Emf::record(std::uint32_t type, const Bytes& body) {
  Bytes r;
  r.u32(type).u32(static_cast<std::uint32_t>(8 + body.s.size())).raw(body.s);
  records += r.s;
  return *this;
}

std::string Emf::bytes() const {
  const std::uint32_t header = micrometres ? 108 : 88;
  Bytes h;
  h.u32(1).u32(header).i32(0).i32(0).i32(0).i32(0);  // bounds
  for (auto v : frame) h.i32(v);
  h.u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(0).u16(0).u32(0).u32(0).u32(0);
  h.i32(px[0]).i32(px[1]).i32(mm[0]).i32(mm[1]);
  // These five fields are the 20 bytes between a header of 88 and one of 108, so they must be
  // present exactly when the larger size was written.
  if (micrometres) h.u32(0).u32(0).u32(0).u32(micrometres->first).u32(micrometres->second);
  std::string out = h.s;
  out += records;
  return out;
}

// WMF sizes count 16-bit words, including three for the size and function, so an odd body gets a
// zero byte. Four parameters of two bytes give 3 + 4 = 7.
Wmf& Wmf::record(std::uint16_t function, const Bytes& params) {
  Bytes r;
  std::string p = params.s;
  if (p.size() % 2) p += '\0';
  r.u32(static_cast<std::uint32_t>(3 + p.size() / 2)).u16(function).raw(p);
  records += r.s;
  return *this;
}

std::string Wmf::bytes() const {
  Bytes b;
  if (placeable) {
    b.u32(0x9AC6CDD7).u16(0);
    for (auto v : *placeable) b.i16(v);
    b.u16(1440).u32(0).u16(0);
  }
  b.u16(1).u16(9).u16(0x300).u32(0).u16(0).u32(0).u16(0);
  b.raw(records);
  // Added on each call, so callers do not end the records themselves, as they do with Emf::eof.
  b.u32(3).u16(0);  // META_EOF
  return b.s;
}

Bytes info_header(std::int32_t width, std::int32_t height, std::uint16_t bpp,
                  std::uint32_t compression, std::uint32_t colours_used) {
  Bytes b;
  b.u32(40).i32(width).i32(height).u16(1).u16(bpp).u32(compression).u32(0).i32(0).i32(0);
  b.u32(colours_used).u32(0);
  return b;
}

// rfind from position 0 tests only the start of the URL. A different type or a payload that does
// not decode also gives "".
std::string svg_of(const std::optional<std::string>& url) {
  const std::string prefix = "data:image/svg+xml;base64,";
  if (!url || url->rfind(prefix, 0) != 0) return "";
  auto d = orvel_base::base64::decode(std::string_view(*url).substr(prefix.size()));
  return d ? *d : "";
}

// The caller must stay inside the image, as nothing is checked here.
std::uint32_t Pixels::at(std::uint32_t x, std::uint32_t y) const {
  const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

Pixels pixels_of(std::string_view png) {
  auto img = decode_limited(png, ImageFormat::png);
  if (!img) return {};
  return Pixels{img->width, img->height, img->rgba};
}

std::string tiff_bytes(std::uint32_t width, std::uint32_t height, int bits) {
  char path[] = "/tmp/preview-test-XXXXXX";
  int fd = mkstemp(path);
  // mkstemp has created the file and filled in its name; libtiff opens it by that name, so the
  // descriptor is not needed.
  close(fd);
  TIFF* t = TIFFOpen(path, "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
  std::vector<std::uint8_t> row(std::size_t(width) * 3 * (bits / 8));
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
      for (int c = 0; c < 3; ++c) {
        if (bits == 16) {
          row[(x * 3 + c) * 2] = rgb[c];  // little-endian v * 257: both bytes v
          row[(x * 3 + c) * 2 + 1] = rgb[c];
        } else {
          row[x * 3 + c] = rgb[c];
        }
      }
    }
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing writes the TIFF directory, so the file must not be read before this.
  TIFFClose(t);
  std::string out = read_file(path);
  unlink(path);
  return out;
}

std::string tiled_tiff_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t tile) {
  char path[] = "/tmp/preview-test-XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  TIFF* t = TIFFOpen(path, "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_TILEWIDTH, tile);
  TIFFSetField(t, TIFFTAG_TILELENGTH, tile);
  std::vector<std::uint8_t> buf(std::size_t(tile) * tile * 3);
  for (std::uint32_t ty = 0; ty < height; ty += tile) {
    for (std::uint32_t tx = 0; tx < width; tx += tile) {
      // The buffer is reused, so without this fill an edge tile's padding would hold the previous
      // tile's plausible colours.
      std::fill(buf.begin(), buf.end(), 0xEE);  // padding no pixel may show
      for (std::uint32_t y = ty; y < std::min(height, ty + tile); ++y) {
        for (std::uint32_t x = tx; x < std::min(width, tx + tile); ++x) {
          // Rows are tile pixels apart, not width. With tiles of 16, pixel (33, 17) lies at (1, 1)
          // of its tile, byte 51.
          std::uint8_t* at = &buf[((y - ty) * tile + (x - tx)) * 3];
          at[0] = static_cast<std::uint8_t>(x);
          at[1] = static_cast<std::uint8_t>(y);
          at[2] = 7;
        }
      }
      TIFFWriteTile(t, buf.data(), tx, ty, 0, 0);
    }
  }
  TIFFClose(t);
  std::string out = read_file(path);
  unlink(path);
  return out;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace orvel_docx::docx_preview::testing
