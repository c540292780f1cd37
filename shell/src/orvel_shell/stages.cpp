#include "orvel_shell/stages.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

namespace orvel_shell::stages {

namespace {

std::atomic<bool> g_on{false};
std::mutex g_print;

// The boot-time clock when the kernel started this process, from the
// process's own stat line (in clock ticks since boot).
double process_start_ms() {
  std::ifstream f("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), {});
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  // Field 22 (starttime) is the 20th after the name.
  for (int i = 0; i < 20 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  rest >> ticks;
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double boot_clock_ms() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double g_start = 0;

}  // namespace

void enable() {
  g_start = process_start_ms();
  g_on = true;
}

bool enabled() { return g_on; }

double now_ms() { return boot_clock_ms() - g_start; }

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
