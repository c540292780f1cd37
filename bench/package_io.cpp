// Opens and saves a 200 MB package holding 100 pictures and prints the time
// and peak memory of each step. Each step runs in a process of its own, so
// its peak is its own.
//
//   package_io [folder]     (default: a fresh folder under /tmp)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "orvel_base/base64.h"
#include "package.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPictures = 100;
// A multiple of 8, so make() fills it with whole 64-bit values and leaves no tail.
constexpr std::size_t kPictureBytes = 2 * 1024 * 1024;  // 100 × 2 MiB = 200 MiB

// Linux reports ru_maxrss in KiB, hence the single division. It is a high-water mark that never
// falls, so a reading covers everything the process did before it.
double peak_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU seconds (user and system) this process has used so far; less swayed
// than wall time by other work on a busy machine.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The pictures are named by their index as 64 hex digits, so 10 becomes 63 zeros and an "a". The
// names must match the asset keys in make(). Each takes 78 characters and a terminator, which fits
// the 80 bytes.
std::string document_html() {
  std::string html =
      "<!doctype html><html><head><title>Bench</title></head><body><article class=\"flow\">";
  for (int i = 0; i < kPictures; ++i) {
    char name[80];
    std::snprintf(name, sizeof name, "../assets/%064x.png", i);
    html += "<p>Paragraph " + std::to_string(i) +
            " with some text.</p><p class=\"s-figure\"><img src=\"" + name + "\"></p>";
  }
  return html + "</article></body></html>";
}

// Step "make": builds the document with random (incompressible) pictures and saves it.
int make(const fs::path& path) {
  // The fixed seed gives the same pictures on every run, so packages from different runs can be
  // compared.
  std::mt19937_64 gen(42);
  std::map<std::string, std::string> assets;
  std::string bytes(kPictureBytes, '\0');
  for (int i = 0; i < kPictures; ++i) {
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) {
      const std::uint64_t v = gen();
      std::memcpy(bytes.data() + k, &v, 8);
    }
    char name[80];
    // The key counts from the package root, while the page in content/ reaches the same picture
    // through "../assets/".
    std::snprintf(name, sizeof name, "assets/%064x.png", i);
    // Base64 turns 3 bytes into 4, so each 2 MiB picture is held as about 2.7 MiB of text, and all
    // 100 stay in memory during the save.
    assets[name] = "data:image/png;base64," + orvel_base::base64::encode(bytes);
  }
  const nlohmann::json manifest = {{"format", "orvd"}, {"title", "Bench"}};
  // Starts once the inputs are ready, so generating and encoding the pictures is not in the save
  // time.
  const auto start = Clock::now();
  auto saved = orvel_container::save(path.string(), "application/vnd.vazovoduzed.page", manifest,
                                     {{"content/document.html", document_html()}}, assets);
  if (!saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
    return 1;
  }
  std::printf("make:  save of the fresh document %.2f s, peak memory %.0f MiB (inputs included)\n",
              since(start), peak_mib());
  return 0;
}

// Step "open": opens the package, then saves what it read to a second file.
int open_and_save(const fs::path& path) {
  // The divisor for both memory ratios: a peak of 300 MiB on a 200 MiB package prints as 1.50.
  const double package_mib = static_cast<double>(fs::file_size(path)) / (1024.0 * 1024.0);
  auto start = Clock::now();
  double cpu = cpu_seconds();
  auto doc = orvel_container::open_with(path.string(), false);
  if (!doc) {
    std::fprintf(stderr, "open failed: %s\n", doc.error().c_str());
    return 1;
  }
  // Read before the save begins, because the peak can only rise and would then no longer be that
  // of the open alone.
  const double open_s = since(start);
  const double open_cpu = cpu_seconds() - cpu;
  const double open_peak = peak_mib();
  std::printf(
      "open:  %.2f s (%.2f s of CPU), peak memory %.0f MiB = %.2f x the package (%.0f MiB, %zu "
      "assets)\n",
      open_s, open_cpu, open_peak, open_peak / package_mib, package_mib, doc->assets.size());
  // Time and CPU start afresh here, but the peak cannot be reset, so the line below gives it for
  // both steps together.
  start = Clock::now();
  cpu = cpu_seconds();
  // A second name in the same folder keeps the package just read from being overwritten.
  const fs::path again = path.parent_path() / "again.orvd";
  auto saved = orvel_container::save(again.string(), "application/vnd.vazovoduzed.page",
                                     doc->manifest, doc->parts, doc->assets);
  if (!saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.error().c_str());
    return 1;
  }
  std::printf(
      "save:  %.2f s (%.2f s of CPU), peak memory of open and save together %.0f MiB = %.2f x the "
      "package\n",
      since(start), cpu_seconds() - cpu, peak_mib(), peak_mib() / package_mib);
  return 0;
}

// Starts this program again with the step's name and path, which main() sends to make() or
// open_and_save(), and waits for it to end. Answers the child's exit status, 127 when the program
// could not be started, or 1 when a signal ended it.
int run_step(const char* self, const char* step, const fs::path& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(self, self, step, path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The form run_step() uses. It is tested first, so a child does its one step and never starts
  // further processes.
  if (argc == 3 && std::string(argv[1]) == "make") return make(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "open") return open_and_save(argv[2]);

  // mkdtemp writes the chosen name over the X's, so the pattern has to be a string that can be
  // changed.
  std::string pattern = (fs::temp_directory_path() / "package-io-XXXXXX").string();
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::path(::mkdtemp(pattern.data()));
  const fs::path path = folder / "bench.orvd";
  std::printf("package_io: %d pictures of %zu KiB in %s\n", kPictures, kPictureBytes / 1024,
              path.c_str());
  // Without the flush, output sent to a file or pipe could show this line after those of the
  // children.
  std::fflush(stdout);
  int status = run_step("/proc/self/exe", "make", path);
  // Opening needs the package that "make" wrote, so a failed first step ends the run with its
  // status.
  if (status == 0) status = run_step("/proc/self/exe", "open", path);
  if (argc <= 1) {
    // With an error code a failed removal does not throw, and the status of the steps is still
    // returned.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return status;
}
