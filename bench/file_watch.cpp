// What watching a file costs: the time to take a stamp (what file_watch and
// file_keep spend on the main thread), the delay from another program's write
// to the "changed" finding, and the rate of appends to the suite's recent list.
//
//   file_watch [folder]     (default: a fresh folder under /tmp)

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "orvel_recent/recent.h"
#include "orvel_watch/stamp.h"
#include "orvel_watch/watcher.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Truncates and rewrites the file in place, 1 MiB at a time, with the last chunk cut to what is
// left. The stream closes on return, so a caller's timing takes in the whole write.
void write_file(const fs::path& p, std::size_t bytes, char fill) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  std::string chunk(1 << 20, fill);
  for (std::size_t done = 0; done < bytes; done += chunk.size()) {
    out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), bytes - done)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The default name carries the process id, so two runs at once do not share a folder.
  fs::path dir = argc > 1
                     ? fs::path(argv[1])
                     : fs::temp_directory_path() / ("bench-watch-" + std::to_string(::getpid()));
  fs::create_directories(dir);

  std::printf("stamp (stat + SHA-256 of the content), warm cache:\n");
  for (std::size_t mib : {1, 50, 256}) {
    fs::path p = dir / ("doc-" + std::to_string(mib) + ".orvd");
    write_file(p, mib << 20, 'a');
    int err = 0;
    (void)orvel_watch::take_stamp(p.string(), &err);  // warm the page cache
    // The clock starts after the warming call, so the first read from disk is not in the average.
    auto t = Clock::now();
    // Hashing grows with the size, so 256 MiB gets 2 runs and the smaller files 10.
    const int runs = mib > 50 ? 2 : 10;
    for (int i = 0; i < runs; ++i) (void)orvel_watch::take_stamp(p.string(), &err);
    std::printf("  %4zu MiB: %8.2f ms\n", mib, ms_since(t) / runs);
  }

  std::mutex m;
  std::condition_variable cv;
  // Written by the callback and read by the wait below, both under m. All three are declared
  // before the watcher, so they outlive the callback that refers to them.
  int seen = 0;
  orvel_watch::Watcher w([&](const std::string&, orvel_watch::Change) {
    std::lock_guard lock(m);
    ++seen;
    cv.notify_all();
  });
  fs::path doc = dir / "watched.orvd";
  // Written before the watch begins, so creating the file is not one of the timed rounds.
  write_file(doc, 1 << 20, 'a');
  if (auto watched = w.watch("f1", doc.string()); !watched) {
    std::fprintf(stderr, "cannot watch %s: %s\n", doc.c_str(), watched.error().c_str());
    return 1;
  }
  double total = 0;
  const int rounds = 10;
  for (int i = 0; i < rounds; ++i) {
    auto t = Clock::now();
    // Each round has its own fill, 'b' to 'k', at an unchanged size: only the content tells one
    // round from the next.
    write_file(doc, 1 << 20, static_cast<char>('b' + i));
    std::unique_lock lock(m);
    // The count is tested under the lock, so a finding that arrives before the wait starts still
    // ends it. Round 0 needs one finding, round 9 needs ten.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return seen > i; });
    total += ms_since(t);
  }
  std::printf(
      "outside write of 1 MiB to \"changed\" finding: %.1f ms on average (%d rounds, %d "
      "findings)\n",
      total / rounds, rounds, seen);

  ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
  auto t = Clock::now();
  const int records = 2000;
  // The paths repeat after 80, so 2,000 records name each document 25 times.
  for (int i = 0; i < records; ++i) {
    (void)orvel_recent::record("page", (dir / ("d" + std::to_string(i % 80) + ".orvd")).string(),
                               "A title");
  }
  double ms = ms_since(t);
  std::printf(
      "suite recent list: %d records in %.1f ms (%.1f us each, trims included), list %ju bytes\n",
      records, ms, ms * 1000 / records,
      static_cast<std::uintmax_t>(fs::file_size(*orvel_recent::list_path("page"))));
  // Only the folder made here is removed; one named by the caller stays with its files.
  if (argc <= 1) fs::remove_all(dir);
  return 0;
}
