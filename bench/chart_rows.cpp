// Reading and writing a Word chart part of many rows: the chart part the
// editor writes for a table (docx_chartwrite::chart_xml) and the table read
// back from it (docx_chart::read), at 2,000 and 4,000 rows (the most a
// written chart holds) and at one and four series, to show that both grow
// linearly. No peer does these steps alone, so the figures stand by
// themselves. Times are the median of the runs in the thread's CPU time,
// which a busy machine disturbs less than wall time.
//
//   build/bench/chart_rows [RUNS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "docx_chart/read.h"
#include "docx_chartwrite/chart_xml.h"

namespace {

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

orvel_docx::docx_model::Chart table(std::size_t rows, std::size_t series) {
  orvel_docx::docx_model::Chart c;
  c.type = "line";
  c.title = "Readings";
  c.columns.push_back("Day");
  for (std::size_t j = 0; j < series; ++j) c.columns.push_back("Sensor " + std::to_string(j + 1));
  for (std::size_t i = 0; i < rows; ++i) {
    std::vector<std::string> row = {"Day " + std::to_string(i + 1)};
    for (std::size_t j = 0; j < series; ++j)
      row.push_back(std::to_string((i * 37 + j * 11) % 1000) + ".25");
    c.rows.push_back(std::move(row));
  }
  return c;
}

template <class F>
double median_ms(int runs, F f) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    const double start = cpu_ms();
    f();
    times.push_back(cpu_ms() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::printf("%-8s %-7s %10s %12s %12s\n", "rows", "series", "part KiB", "write ms", "read ms");
  for (const std::size_t series : {1u, 4u}) {
    double last_write = 0, last_read = 0;
    for (const std::size_t rows : {2000u, 4000u}) {
      const auto chart = table(rows, series);
      std::string part;
      const double write =
          median_ms(runs, [&] { part = orvel_docx::docx_chartwrite::chart_xml(chart).value(); });
      std::size_t read_rows = 0;
      const double read =
          median_ms(runs, [&] { read_rows = orvel_docx::docx_chart::read(part)->rows.size(); });
      if (read_rows != rows) {
        std::fprintf(stderr, "chart_rows: %zu rows read back, %zu written\n", read_rows, rows);
        return 1;
      }
      std::printf("%-8zu %-7zu %10.1f %12.3f %12.3f", rows, series, part.size() / 1024.0, write,
                  read);
      if (last_write > 0)
        std::printf("   x%.2f write, x%.2f read for twice the rows", write / last_write,
                    read / last_read);
      std::printf("\n");
      last_write = write;
      last_read = read;
    }
  }
  return 0;
}
