// Picture previews: an EMF of many records, a large TIFF decoded and
// scaled, and one import's worth of EMF and TIFF pictures through
// document_preview, each at two sizes to show the growth. Writes the
// pictures to the folder given so that bench/previews-vs-peers can hand
// the same files to LibreOffice and ImageMagick.
//
//   previews_bench OUT_DIR
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "docx_preview/preview.h"

using namespace orvel_docx::docx_preview;

namespace {

// Appends numbers to a string low byte first, the byte order of EMF, whatever the machine's own.
// u32(0x464D4520) gives the bytes 20 45 4D 46. Each call returns the writer, so a record reads as
// one chain.
struct W {
  std::string s;
  W& u16(unsigned v) { return u8(v).u8(v >> 8); }
  W& u8(unsigned v) {
    s += static_cast<char>(v & 0xFF);
    return *this;
  }
  W& u32(unsigned v) { return u16(v & 0xFFFF).u16(v >> 16); }
};

// An EMF of `records` records: polylines of 8 points, fills and pens.
std::string emf(int records, int seed) {
  W r;
  // Starts at 1 for the header and goes up with each record in the body; the end record is added
  // as n + 1 where the header is written.
  int n = 1;
  for (int i = 0; i + 1 < records; ++i, ++n) {
    if (i % 4 == 0) {  // EMR_CREATEPEN at slot 1, then select it
      r.u32(38).u32(28).u32(1).u32(0).u32(1 + i % 3).u32(0).u32(0x00204080 + i);
      r.u32(37).u32(12).u32(1);
      // The pen and its selection are two records, so both counters take an extra step. Every four
      // records are thus a pen, its selection and two polylines.
      ++i, ++n;
      continue;
    }
    // The size is 28 bytes for the seven fields and 4 for each of the 8 points, 60 in all.
    r.u32(87).u32(28 + 8 * 4).u32(0).u32(0).u32(0).u32(0).u32(8);  // EMR_POLYLINE16
    for (int k = 0; k < 8; ++k)
      r.u16((i * 37 + k * 101 + seed) % 4000).u16((i * 53 + k * 71) % 3000);
  }
  r.u32(14).u32(20).u32(0).u32(0).u32(20);
  // Built last because it states the total bytes and the record count. Its fields add up to the 88
  // bytes it declares. The frame is in hundredths of a millimetre: 4000 pixels × 508 mm / 1920
  // pixels is 1058.33 mm, or 105833.
  W h;
  h.u32(1).u32(88).u32(0).u32(0).u32(4000).u32(3000).u32(0).u32(0).u32(105833).u32(79375);
  h.u32(0x464D4520).u32(0x10000).u32(static_cast<unsigned>(88 + r.s.size())).u32(n + 1);
  h.u16(2).u16(0).u32(0).u32(0).u32(0).u32(1920).u32(1080).u32(508).u32(286);
  return h.s + r.s;
}

// Writes an RGB picture to the path and returns the file's bytes; the file itself stays in the
// output folder.
std::string make_tiff(std::uint32_t w, std::uint32_t h, const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  std::vector<std::uint8_t> row(std::size_t(w) * 3);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      row[x * 3] = static_cast<std::uint8_t>(x ^ y);
      row[x * 3 + 1] = static_cast<std::uint8_t>(x / 7 + y / 5);
      row[x * 3 + 2] = static_cast<std::uint8_t>((x * y) >> 8);
    }
    // Rows go in from top to bottom, as the LZW strips are compressed in sequence.
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing writes out the last strip and the directory, so it must come before the file is read
  // back.
  TIFFClose(t);
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// CPU time of the whole process, all threads together; time spent waiting is not counted.
double cpu_ms() { return 1000.0 * std::clock() / CLOCKS_PER_SEC; }

// Keeps the fastest run, since other work on the machine tends to add time.
template <class F>
double best_of(int n, F f) {
  double best = 1e18;
  for (int i = 0; i < n; ++i) {
    double t0 = cpu_ms();
    f();
    best = std::min(best, cpu_ms() - t0);
  }
  return best;
}

// The temporary stream closes at the end of the statement, so the file is complete on return.
void save(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  for (int records : {100'000, 200'000}) {
    const std::string e = emf(records, 0);
    save(out + "/records-" + std::to_string(records) + ".emf", e);
    std::size_t svg = 0;
    double ms = best_of(3, [&] {
      // A new budget for each run, so none begins with what an earlier one used up.
      Budgets b;
      auto url = preview_within("image/x-emf", e, b, 0);
      svg = url ? url->size() : 0;
    });
    std::printf("emf %d records (%zu bytes): %.0f ms CPU, %zu bytes of data URL\n", records,
                e.size(), ms, svg);
  }
  for (std::uint32_t mp : {20, 40}) {
    // 5000 × 4000 is 20 million pixels and 8000 × 5000 is 40 million, so the work doubles.
    const std::uint32_t w = mp == 20 ? 5000 : 8000, h = mp == 20 ? 4000 : 5000;
    const std::string path = out + "/pixels-" + std::to_string(mp) + "mp.tif";
    const std::string t = make_tiff(w, h, path);
    double ms = best_of(3, [&] {
      Budgets b;
      preview_within("image/tiff", t, b, 600);  // scaled to 1200 wide
    });
    std::printf("tiff %u x %u (%u MP) decoded and scaled to 1200 wide: %.0f ms CPU\n", w, h, mp,
                ms);
  }
  for (int scale : {1, 2}) {
    std::vector<std::string> emfs, tiffs;
    // The seed shifts the points sideways, so the 20 pictures differ from each other.
    for (int i = 0; i < 20; ++i) emfs.push_back(emf(5'000 * scale, i + 1));
    // The names do not carry the scale, so the second round replaces the first round's files.
    for (int i = 0; i < 5; ++i)
      tiffs.push_back(make_tiff(1500 * scale, 1000, out + "/import-" + std::to_string(i) + ".tif"));
    // The reset comes first in each run, so the three runs start from the same state.
    double ms = best_of(3, [&] {
      reset_document_previews();
      for (const auto& e : emfs) document_preview("image/x-emf", e, 300);
      for (const auto& t : tiffs) document_preview("image/tiff", t, 300);
    });
    std::printf("one import of 20 EMF (%d records each) and 5 TIFF (%d x 1000): %.0f ms CPU\n",
                5'000 * scale, 1500 * scale, ms);
  }
}
