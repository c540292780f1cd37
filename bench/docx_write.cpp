// The Word writer on generated documents: a 300-page model (6,000
// paragraphs, 100 tables, 2,000 links, 1,000 cross-references) and its
// halves and doubles, each built, zipped and checked in memory. Prints the
// time per size (to show it grows linearly), the package size and the peak
// resident memory against it. Then pictures and links: 1,000 pictures of
// which 300 are distinct, and 5,000 links, at half, once and twice that,
// first the runs alone (what the body writer does for them: decoding,
// digests, media, relationships), then the whole package.
//
//   build/bench/docx_write_bench [REPEATS]
//
// Given Word files instead, reads each once and writes it again in memory:
// prints per file the read and the write (built, zipped and checked), best
// of three, in milliseconds (bench/docx-write-vs-soffice reads these lines).
//
//   build/bench/docx_write_bench FILE.docx...
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "docx_export/state.h"
#include "docx_export/write.h"
#include "docx_import/read.h"
#include "orvel_base/base64.h"

namespace model = orvel_docx::docx_model;

namespace {

model::Document generated(int scale) {
  model::Document d;
  d.title = "Generated";
  const int paragraphs = 6000 * scale / 4, tables = 100 * scale / 4, links = 2000 * scale / 4,
            xrefs = 1000 * scale / 4;
  for (int i = 0; i < paragraphs; ++i) {
    model::Block p;
    p.kind = "p";
    p.style = i % 60 == 0 ? "Heading1" : "Body";
    p.id = "p" + std::to_string(i);
    model::Run r;
    r.text = "Paragraph " + std::to_string(i) +
             " of a generated report, long enough to fill two lines of an A4 page with body text "
             "set in eleven "
             "point type, as a real document would.";
    p.runs.push_back(r);
    if (i < links) {
      model::Run l;
      l.text = " link";
      l.link = "https://example.org/item/" + std::to_string(i);
      p.runs.push_back(l);
    }
    if (i < xrefs) {
      model::Run x;
      x.text = " see";
      x.xref = "p" + std::to_string((i * 7) % paragraphs);
      x.xref_show = "page";
      p.runs.push_back(x);
    }
    d.blocks.push_back(std::move(p));
    if (i % (paragraphs / tables) == 0) {
      model::Block t;
      t.kind = "table";
      for (int row = 0; row < 8; ++row) {
        std::vector<model::Cell> cells(4);
        for (int c = 0; c < 4; ++c) {
          model::Run r;
          r.text = "cell " + std::to_string(c);
          cells[c].runs.push_back(r);
        }
        (row == 0 ? t.head : t.rows).push_back(std::move(cells));
      }
      d.blocks.push_back(std::move(t));
    }
  }
  return d;
}

// Runs of `pictures` pictures (`distinct` of them different, 4 KiB each)
// and `links` links.
std::vector<model::Run> pictures_and_links(int pictures, int distinct, int links) {
  std::vector<std::string> data;
  for (int i = 0; i < distinct; ++i) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(i);
    while (bytes.size() < 4096) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      bytes += static_cast<char>(x & 0xff);
    }
    data.push_back(orvel_base::base64::encode(bytes));
  }
  std::vector<model::Run> runs;
  for (int i = 0; i < pictures; ++i) {
    model::Run r;
    r.picture = model::Picture{};
    r.picture->mime = "image/png";
    r.picture->data = data[static_cast<std::size_t>(i % distinct)];
    r.picture->width_px = 64;
    r.picture->height_px = 48;
    runs.push_back(std::move(r));
  }
  for (int i = 0; i < links; ++i) {
    model::Run r;
    r.text = "link " + std::to_string(i);
    r.link = "https://example.org/item/" + std::to_string(i);
    runs.push_back(std::move(r));
  }
  return runs;
}

void pictures_and_links_figures(int repeats) {
  std::printf("\npictures (distinct)  links  runs ms  package ms  package KiB\n");
  for (int scale : {1, 2, 4}) {
    const auto runs = pictures_and_links(500 * scale, 150 * scale, 2500 * scale);
    double best_runs = 1e9, best_package = 1e9;
    std::size_t size = 0;
    model::Document d;
    for (std::size_t at = 0; at < runs.size(); at += 50) {
      model::Block p;
      p.kind = "p";
      p.runs.assign(runs.begin() + static_cast<std::ptrdiff_t>(at),
                    runs.begin() + static_cast<std::ptrdiff_t>(std::min(at + 50, runs.size())));
      d.blocks.push_back(std::move(p));
    }
    for (int k = 0; k < repeats; ++k) {
      orvel_docx::docx_export::WriteState ws;
      auto start = std::chrono::steady_clock::now();
      const std::string xml = orvel_docx::docx_export::runs_xml(ws, runs, ws.rels, 9072, false);
      best_runs = std::min(best_runs, std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
      if (ws.media.size() != static_cast<std::size_t>(150 * scale) || xml.empty()) {
        std::printf("the pictures were not stored once each\n");
        std::exit(1);
      }
      start = std::chrono::steady_clock::now();
      auto built = orvel_docx::docx_export::build(d, "2026-12-18T02:00:00Z");
      best_package = std::min(best_package, std::chrono::duration<double, std::milli>(
                                                std::chrono::steady_clock::now() - start)
                                                .count());
      if (!built) {
        std::printf("refused: %s\n", built.error().c_str());
        std::exit(1);
      }
      size = built.value().bytes.size();
    }
    std::printf("%8d (%4d)  %5d  %7.1f  %10.1f  %11zu\n", 500 * scale, 150 * scale, 2500 * scale,
                best_runs, best_package, size / 1024);
  }
}

long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Read and write times of real files, best of three each.
int files(int argc, char** argv) {
  std::printf("file  read ms  write ms  package KiB\n");
  for (int i = 1; i < argc; ++i) {
    double read = 1e9, write = 1e9;
    std::size_t size = 0;
    for (int k = 0; k < 3; ++k) {
      auto start = std::chrono::steady_clock::now();
      auto document = orvel_docx::docx_import::read(argv[i]);
      read = std::min(read, ms_since(start));
      if (!document) {
        std::printf("%s  refused: %s\n", argv[i], document.error().c_str());
        return 1;
      }
      start = std::chrono::steady_clock::now();
      auto built = orvel_docx::docx_export::build(document.value(), "2026-12-18T02:00:00Z");
      write = std::min(write, ms_since(start));
      if (!built) {
        std::printf("%s  not written: %s\n", argv[i], built.error().c_str());
        return 1;
      }
      size = built.value().bytes.size();
    }
    std::printf("%s  %.1f  %.1f  %zu\n", argv[i], read, write, size / 1024);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]).ends_with(".docx")) return files(argc, argv);
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  std::printf("scale  paragraphs  ms (best of %d)  package KiB  peak RSS KiB\n", repeats);
  for (int scale : {2, 4, 8}) {
    const model::Document d = generated(scale);
    double best = 1e9;
    std::size_t size = 0;
    for (int k = 0; k < repeats; ++k) {
      const auto start = std::chrono::steady_clock::now();
      auto built = orvel_docx::docx_export::build(d, "2026-12-18T02:00:00Z");
      const double ms = ms_since(start);
      if (!built) {
        std::printf("refused: %s\n", built.error().c_str());
        return 1;
      }
      size = built.value().bytes.size();
      best = std::min(best, ms);
    }
    std::printf("%5.2f  %10zu  %15.1f  %11zu  %12ld\n", scale / 4.0, d.blocks.size(), best,
                size / 1024, peak_kib());
  }
  pictures_and_links_figures(repeats);
}
