/*
 * Ends a headless conversion at most once, from whichever thread claims it first. The watchdog
 * sleeps out its limit and calls end_failed, which returns at once if the process-wide flag behind
 * claim_end is already set, and otherwise takes the whole process down.
 */
#include "convert/state.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "pdf/process.h"

namespace ruvivudod::convert {
namespace {

std::atomic<bool>& ended() {
  static std::atomic<bool> flag{false};
  return flag;
}

}  // namespace

// A mutex cannot be moved, so the new state gets its own and the source is read without locking:
// move a state only before other threads can reach it.
ConvertState::ConvertState(ConvertState&& other) noexcept
    : job(std::move(other.job)),
      result_path(std::move(other.result_path)),
      watchdog_limit(other.watchdog_limit),
      drop_report(other.drop_report),
      stages_path(std::move(other.stages_path)) {}

std::chrono::seconds watchdog_limit_for(std::uintmax_t input_bytes) {
  // Integer division: 25,000,000 bytes give 2 + 2 = 4 minutes, 9,999,999 give 2.
  return std::chrono::minutes(2) +
         std::chrono::minutes(static_cast<std::int64_t>(input_bytes / 10'000'000));
}

std::string watchdog_sentence(std::chrono::seconds limit) {
  const auto s = limit.count();
  // 120 reads "2 minutes", 90 reads "90 seconds".
  std::string span = s % 60 == 0 ? std::to_string(s / 60) + (s == 60 ? " minute" : " minutes")
                                 : std::to_string(s) + (s == 1 ? " second" : " seconds");
  return "Ruze did not finish the conversion within " + span +
         ", the time allowed for an input of this size";
}

bool claim_end() { return !ended().exchange(true); }

void end_failed(const std::string& result_path, const std::string& sentence) {
  if (!claim_end()) return;
  pdf::end_all_browsers();
  if (auto written =
          orvel_convert::write_outcome(result_path, orvel_convert::failure("failed", sentence));
      !written)
    std::fprintf(stderr, "%s\n", written.error().c_str());
  // _exit flushes no stdio buffers, so this must come first.
  std::fflush(stderr);
  ::_exit(1);
}

void start_watchdog(const std::string& result_path, std::chrono::seconds limit) {
  // Captured by value, because the detached thread outlives the caller's arguments.
  std::thread([result_path, limit] {
    std::this_thread::sleep_for(limit);
    end_failed(result_path, watchdog_sentence(limit));
  }).detach();
}

}  // namespace ruvivudod::convert
