// The Word writer on generated documents: a 300-page model (6,000
// paragraphs, 100 tables, 2,000 links, 1,000 cross-references) and its
// halves and doubles, each built, zipped and checked in memory. Prints the
// time per size (to show it grows linearly), the package size and the peak
// resident memory against it.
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

#include "docx_export/write.h"
#include "docx_import/read.h"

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
}
