// The image helpers: PNG, JPEG and TIFF read from memory under the decode
// limits, the triangle resampler and the PNG encoder.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

#include "docx_preview/dib.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace orvel_docx::docx_preview {
namespace {

// Both tests are needed: two sides of 16,384 pass the side limit but take 1 GiB as RGBA. At full
// width, 8,192 rows reach the memory limit exactly and are still accepted.
bool within_limits(std::uint64_t w, std::uint64_t h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h * 4 <= kDecodeMemory;
}

// ---- TIFF from memory --------------------------------------------------

struct MemFile {
  // A view, not a copy: the bytes and this struct must outlive the TIFF handle that points to it.
  std::string_view data;
  std::uint64_t pos = 0;
};

// Copies what is left when more is asked for, and returns 0 at or beyond the end, which also
// covers a position that mem_seek moved past the data.
tmsize_t mem_read(thandle_t h, void* buf, tmsize_t size) {
  auto* m = static_cast<MemFile*>(h);
  if (size <= 0 || m->pos >= m->data.size()) return 0;
  std::uint64_t n = std::min<std::uint64_t>(size, m->data.size() - m->pos);
  std::memcpy(buf, m->data.data() + m->pos, n);
  m->pos += n;
  return static_cast<tmsize_t>(n);
}
// The handle is opened for reading, so this callback stores nothing and reports zero bytes.
tmsize_t mem_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<MemFile*>(h);
  std::uint64_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data.size() : 0;
  // The offset type is unsigned, so the sum is tested before it is made. On overflow the position
  // stays unchanged and -1 is returned.
  if (off > UINT64_MAX - base) return static_cast<toff_t>(-1);
  m->pos = base + off;
  return m->pos;
}
// Nothing to release, since the caller owns the bytes.
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
// The data is already in memory: "mapping" hands libtiff the bytes, which
// it reads within the size given (its reads of tiles whose byte counts
// overstate the data go this way too, as with a mapped file).
int mem_map(thandle_t h, void** base, toff_t* size) {
  auto* m = static_cast<MemFile*>(h);
  *base = const_cast<char*>(m->data.data());
  *size = m->data.size();
  return 1;
}
void mem_unmap(thandle_t, void*, toff_t) {}
// The nonzero return tells libtiff that the message has been dealt with, so its global handlers do
// not print it.
int silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the handle on every return path of the functions that hold one, early failures included.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The options are needed just for the open call and are freed on return. The handle keeps a
// pointer to mem, so callers declare mem before the handle, which makes the handle close first.
std::unique_ptr<TIFF, TiffCloser> open_tiff(MemFile& mem) {
  std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
  if (!opts) return nullptr;
  // This bounds each single allocation inside libtiff, not their sum.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(kDecodeMemory));
  TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), silent, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), silent, nullptr);
  // Read-only, with the data "mapped" (mem_map): libtiff 4.5 refuses the
  // tiles of an uncompressed tiled picture when it must read them through
  // mem_read, and reads them within the mapped size otherwise.
  return std::unique_ptr<TIFF, TiffCloser>(
      TIFFClientOpenExt("preview", "r", &mem, mem_read, mem_write, mem_seek, mem_close, mem_size,
                        mem_map, mem_unmap, opts.get()));
}

// Returns the stored size without judging it; dimensions applies the side limit afterwards.
std::optional<std::pair<std::uint32_t, std::uint32_t>> tiff_size(std::string_view bytes) {
  MemFile mem{bytes};
  auto t = open_tiff(mem);
  if (!t) return std::nullopt;
  std::uint32_t w = 0, h = 0;
  if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h))
    return std::nullopt;
  return std::pair{w, h};
}

std::optional<Image> tiff_decode(std::string_view bytes) {
  MemFile mem{bytes};
  auto t = open_tiff(mem);
  if (!t) return std::nullopt;
  std::uint32_t w = 0, h = 0;
  // The limits are tested before the raster is allocated, because the size comes from the file and
  // could ask for any amount.
  if (!TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) ||
      !TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h) || !within_limits(w, h))
    return std::nullopt;
  std::vector<std::uint32_t> raster(std::uint64_t(w) * h);
  // The top-left orientation makes libtiff deliver the rows from top to bottom, as Image requires.
  if (!TIFFReadRGBAImageOriented(t.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
    return std::nullopt;
  Image img{w, h, std::vector<std::uint8_t>(raster.size() * 4)};
  for (std::size_t i = 0; i < raster.size(); ++i) {
    // libtiff packs a pixel into one 32-bit integer. Its macros take the channels out by value, so
    // the byte order of the machine does not matter.
    std::uint32_t p = raster[i];
    img.rgba[i * 4] = TIFFGetR(p);
    img.rgba[i * 4 + 1] = TIFFGetG(p);
    img.rgba[i * 4 + 2] = TIFFGetB(p);
    img.rgba[i * 4 + 3] = TIFFGetA(p);
  }
  return img;
}

// ---- PNG ---------------------------------------------------------------

struct PngSource {
  std::string_view data;
  std::size_t pos = 0;
};

void png_read_mem(png_structp png, png_bytep out, png_size_t len) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  // The position stays within the data, so the subtraction cannot wrap. png_error does not return,
  // so the copy below is not reached on short input.
  if (len > s->data.size() - s->pos) png_error(png, "short");
  std::memcpy(out, s->data.data() + s->pos, len);
  s->pos += len;
}
void png_quiet(png_structp, png_const_charp) {}
// An error callback must not return to libpng. This one jumps to the setjmp point of the running
// function without printing a message.
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Decodes to 8-bit RGBA, or with header_only stops once the size is known and leaves the pixels
// empty.
std::optional<Image> png_decode(std::string_view bytes, bool header_only) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return std::nullopt;
  }
  // The source, image and row table are declared before setjmp. A jump back then skips no
  // destructor, and the vectors are freed by the ordinary return.
  PngSource src{bytes};
  Image img;
  std::vector<png_bytep> rows;
  // Reached a second time when any libpng call below fails; both structs are freed here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  // libpng refuses a larger picture while it reads the header, before pixel memory is reserved.
  // The next line limits the memory for one chunk to 8 MiB.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, 8 << 20);
  png_set_read_fn(png, &src, png_read_mem);
  png_read_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  // Both outcomes free the structs first. A header-only call returns the size even if the pixels
  // would exceed the memory limit.
  if (header_only || !within_limits(img.width, img.height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (!header_only) return std::nullopt;
    return img;
  }
  // These transforms bring every PNG colour type to four 8-bit channels: palettes and low bit
  // depths are expanded, 16-bit samples reduced, grey turned into RGB, and opaque alpha added
  // where there is none. They must be set before png_read_update_info, which computes the
  // resulting row size.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The row pointers below are spaced four bytes per pixel, so any other row size would make
  // libpng write outside its row.
  if (png_get_rowbytes(png, info) != std::size_t(img.width) * 4) png_error(png, "layout");
  img.rgba.resize(std::size_t(img.width) * img.height * 4);
  rows.resize(img.height);
  for (std::uint32_t y = 0; y < img.height; ++y)
    rows[y] = img.rgba.data() + std::size_t(y) * img.width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

// ---- JPEG --------------------------------------------------------------

struct JpegError {
  // Must stay the first member: jpeg_fail receives a pointer to it and casts that back to the
  // whole struct.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// The libjpeg default ends the process on an error; this jumps back into jpeg_decode instead.
void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpeg_quiet(j_common_ptr, int) {}

std::optional<Image> jpeg_decode(std::string_view bytes, bool header_only) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_quiet;
  Image img;
  // Set before the first library call that can fail, since error_exit needs a valid place to jump
  // to.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = kDecodeMemory;
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // Fills in the size without decoding pixels, which is all a header-only call needs.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  img.width = cinfo.image_width;
  img.height = cinfo.image_height;
  if (header_only || !within_limits(img.width, img.height)) {
    jpeg_destroy_decompress(&cinfo);
    if (!header_only) return std::nullopt;
    return img;
  }
  // A libjpeg-turbo colour space that writes four bytes per pixel with an opaque alpha, so no
  // conversion pass is needed afterwards.
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  // The rows are about to be written into a buffer sized from the header, so the real output
  // layout must agree with it.
  if (cinfo.output_width != img.width || cinfo.output_height != img.height ||
      cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  img.rgba.resize(std::size_t(img.width) * img.height * 4);
  // libjpeg advances output_scanline itself, so the row pointer is worked out anew on each turn.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = img.rgba.data() + std::size_t(cinfo.output_scanline) * img.width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return img;
}

struct PngSink {
  std::string out;
};
// libpng hands over the file in pieces, and the string grows with each one.
void png_write_mem(png_structp png, png_bytep data, png_size_t len) {
  static_cast<PngSink*>(png_get_io_ptr(png))->out.append(reinterpret_cast<char*>(data), len);
}
// Has to exist although it does nothing: without it libpng would use its default, which treats the
// sink pointer as a FILE.
void png_flush_mem(png_structp) {}

}  // namespace

std::optional<ImageFormat> sniff(std::string_view b) {
  // The length is given explicitly here and for the TIFF marks. Those contain a zero byte, at
  // which a plain literal would end when turned into a view.
  if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
    return ImageFormat::png;
  if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return ImageFormat::jpeg;
  // II and MM are the two byte orders; the star marks classic TIFF and the plus sign BigTIFF.
  if (b.size() >= 4 && (b.substr(0, 4) == std::string_view("II*\0", 4) ||
                        b.substr(0, 4) == std::string_view("MM\0*", 4) ||
                        b.substr(0, 4) == std::string_view("II+\0", 4) ||
                        b.substr(0, 4) == std::string_view("MM\0+", 4)))
    return ImageFormat::tiff;
  return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> dimensions(
    std::string_view bytes, std::optional<ImageFormat> format) {
  // A format given by the caller is taken as it is, without looking at the content.
  if (!format) format = sniff(bytes);
  if (!format) return std::nullopt;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
  if (*format == ImageFormat::tiff) {
    size = tiff_size(bytes);
  } else {
    auto img = *format == ImageFormat::png ? png_decode(bytes, true) : jpeg_decode(bytes, true);
    if (img) size = std::pair{img->width, img->height};
  }
  // The side limit is applied here for all formats, since the JPEG and TIFF header readers return
  // whatever size the file states.
  if (!size || size->first > kMaxSide || size->second > kMaxSide) return std::nullopt;
  return size;
}

std::optional<Image> decode_limited(std::string_view bytes, std::optional<ImageFormat> format) {
  if (!format) format = sniff(bytes);
  if (!format) return std::nullopt;
  switch (*format) {
    case ImageFormat::tiff:
      return tiff_decode(bytes);
    case ImageFormat::png:
      return png_decode(bytes, false);
    case ImageFormat::jpeg:
      return jpeg_decode(bytes, false);
  }
  return std::nullopt;
}

std::optional<std::string> png_of(const Image& image) {
  // The buffer must match the size exactly, because each row is read as width * 4 bytes without a
  // further check. The upper limit is the largest width PNG can store.
  if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFF ||
      image.rgba.size() != std::size_t(image.width) * image.height * 4)
    return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return std::nullopt;
  }
  // Declared before setjmp, so the partly written string is still freed when an error jumps back.
  PngSink sink;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &sink, png_write_mem, png_flush_mem);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.rgba.data() + std::size_t(y) * image.width * 4);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // The explicit move matters: returning a member of a local object would otherwise copy the whole
  // PNG.
  return std::move(sink.out);
}

namespace {

// Weights of a triangle filter from `src` samples to `dst` samples.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `count[i]` weights per output, from `offset[i]`
  std::vector<std::size_t> offset;
};

// Precomputes, for each output position, which input samples count and how much. When shrinking,
// the triangle widens with the scale so that no input is skipped; when enlarging, it stays one
// sample wide, which is linear interpolation. Both sizes must be above zero.
Taps taps(std::uint32_t src, std::uint32_t dst) {
  Taps t;
  double scale = double(src) / dst;
  double support = std::max(1.0, scale);
  for (std::uint32_t i = 0; i < dst; ++i) {
    // Maps pixel centres, not edges. From 2 samples to 4, output 1 has its centre at 1.5 * 0.5 -
    // 0.5 = 0.25 and gets the weights 0.75 and 0.25.
    double centre = (i + 0.5) * scale - 0.5;
    std::int64_t lo = static_cast<std::int64_t>(std::ceil(centre - support));
    std::int64_t hi = static_cast<std::int64_t>(std::floor(centre + support));
    // At the borders the triangle reaches outside the input. The cut part is made up for by the
    // division by the sum below.
    lo = std::max<std::int64_t>(lo, 0);
    hi = std::min<std::int64_t>(hi, src - 1);
    t.first.push_back(static_cast<std::uint32_t>(lo));
    t.offset.push_back(t.weights.size());
    double sum = 0;
    std::size_t start = t.weights.size();
    for (std::int64_t k = lo; k <= hi; ++k) {
      double w = std::max(0.0, 1.0 - std::fabs(k - centre) / support);
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum <= 0) {  // a sample exactly between: take the nearest
      for (std::size_t k = start; k < t.weights.size(); ++k) t.weights[k] = 0;
      if (t.weights.size() > start) t.weights[start] = 1;
      sum = 1;
    }
    // Makes the weights add up to 1, so flat areas keep their brightness. From 4 samples to 2,
    // output 0 has 0.75, 0.75 and 0.25, which become about 0.43, 0.43 and 0.14.
    for (std::size_t k = start; k < t.weights.size(); ++k)
      t.weights[k] = static_cast<float>(t.weights[k] / sum);
    t.count.push_back(static_cast<std::uint32_t>(t.weights.size() - start));
  }
  return t;
}

}  // namespace

Image scale_to_width(const Image& src, std::uint32_t width) {
  // A zero size cannot be scaled, so the input is returned as a copy. Otherwise src.rgba must hold
  // width * height * 4 bytes, which is not checked here.
  if (width == 0 || src.width == 0 || src.height == 0) return src;
  // 300 x 200 scaled to width 100 gives 66.67, so 67 rows; 1000 x 1 would round to 0 and is raised
  // to 1.
  std::uint32_t height = static_cast<std::uint32_t>(
      std::max<double>(1, std::round(double(src.height) * width / src.width)));
  Taps hx = taps(src.width, width), hy = taps(src.height, height);
  // Horizontal pass into floats, then vertical into bytes, with colours
  // weighted by alpha so transparent pixels do not bleed their colour.
  std::vector<float> mid(std::size_t(width) * src.height * 4);
  for (std::uint32_t y = 0; y < src.height; ++y) {
    const std::uint8_t* row = src.rgba.data() + std::size_t(y) * src.width * 4;
    float* out = mid.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const float* w = hx.weights.data() + hx.offset[x];
      for (std::uint32_t k = 0; k < hx.count[x]; ++k) {
        const std::uint8_t* p = row + std::size_t(hx.first[x] + k) * 4;
        // The colour sums carry alpha as a factor, and the vertical pass divides it out again.
        // Opaque red and a transparent pixel at equal weights give 32512.5 for red and 127.5 for
        // alpha.
        float a = p[3] * w[k];
        acc[0] += p[0] * a;
        acc[1] += p[1] * a;
        acc[2] += p[2] * a;
        acc[3] += a;
      }
      std::memcpy(out + std::size_t(x) * 4, acc, sizeof acc);
    }
  }
  Image dst{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  std::vector<float> acc(std::size_t(width) * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // The sums are reused for every output row and must start from zero.
    std::fill(acc.begin(), acc.end(), 0.0f);
    const float* w = hy.weights.data() + hy.offset[y];
    for (std::uint32_t k = 0; k < hy.count[y]; ++k) {
      const float* row = mid.data() + std::size_t(hy.first[y] + k) * width * 4;
      // Adds up whole rows instead of single columns, so mid is read in memory order.
      for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += row[i] * w[k];
    }
    std::uint8_t* out = dst.rgba.data() + std::size_t(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      float a = acc[x * 4 + 3];
      for (int c = 0; c < 3; ++c) {
        // Divides the alpha back out: 32512.5 / 127.5 = 255, so the red stays pure while alpha
        // becomes 128. A fully transparent result has no colour to recover and is set to 0.
        float v = a > 0 ? acc[x * 4 + c] / a : 0;
        // Adding 0.5 before the cast rounds to nearest, and the clamp absorbs small float
        // overshoots beyond 255.
        out[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
      }
      out[x * 4 + 3] = static_cast<std::uint8_t>(std::clamp(a + 0.5f, 0.0f, 255.0f));
    }
  }
  return dst;
}

}  // namespace orvel_docx::docx_preview
