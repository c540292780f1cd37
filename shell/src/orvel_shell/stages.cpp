#include "orvel_shell/stages.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

namespace orvel_shell::stages {

namespace {

std::atomic<bool> g_on{false};
std::mutex g_print;

double epoch_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// When the process was launched, in epoch milliseconds: what the launcher
// wrote into ORVEL_BENCH_LAUNCH_MS, else the process's start from its stat
// line (clock ticks since boot, taken against the boot-time clock). In a
// time namespace the two boot clocks can disagree; then the first stage is
// the start.
double launch_epoch_ms() {
  if (const char* given = std::getenv("ORVEL_BENCH_LAUNCH_MS")) {
    double at = std::strtod(given, nullptr);
    if (at > 0) return at;
  }
  std::ifstream f("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  size_t close = stat.rfind(')');
  double now = epoch_ms();
  if (close == std::string::npos) return now;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  // Field 22 (starttime) is the 20th after the name.
  for (int i = 0; i < 20 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  rest >> ticks;
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  double since_start =
      static_cast<double>(boot.tv_sec) * 1000.0 + static_cast<double>(boot.tv_nsec) / 1e6 -
      static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  return since_start >= 0 && since_start < 60000 ? now - since_start : now;
}

double g_start = 0;

}  // namespace

void enable() {
  g_start = launch_epoch_ms();
  g_on = true;
}

bool enabled() { return g_on; }

double now_ms() { return epoch_ms() - g_start; }

void mark_at(double at_ms, std::string_view name, std::string_view detail) {
  if (!g_on) return;
  std::lock_guard lock(g_print);
  std::fprintf(stderr, "stage\t%.1f\t%.*s\t%.*s\n", at_ms, static_cast<int>(name.size()),
               name.data(), static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

void mark(std::string_view name, std::string_view detail) {
  if (g_on) mark_at(now_ms(), name, detail);
}

}  // namespace orvel_shell::stages
