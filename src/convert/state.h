// The conversion state a headless run shares between start-up, the three
// conversion commands and the watchdog, and the one way a conversion ends:
// its outcome written, its browsers ended, the process gone.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "orvel_convert/job.h"
#include "orvel_convert/outcome.h"

namespace ruvivudod::convert {

// The accepted job and the outcome file's path; no job for an ordinary start.
// Registered first among the shared states; its lock is held only to copy.
struct ConvertState {
  ConvertState() = default;
  ConvertState(ConvertState&& other) noexcept;
  ConvertState& operator=(ConvertState&&) = delete;

  mutable std::mutex mutex;
  std::optional<orvel_convert::Job> job;
  std::string result_path;
  // How long the page has to report before the watchdog ends the run.
  std::chrono::seconds watchdog_limit{0};
  // Test only: the page's report is dropped, so the watchdog must end the run.
  bool drop_report = false;
  // Benchmarks only: where the page's stage times go when it reports.
  std::string stages_path;
};

// Two minutes, and one more for each whole 10 MB (10,000,000 bytes) of the
// input; an input that cannot be measured counts as empty.
std::chrono::seconds watchdog_limit_for(std::uintmax_t input_bytes);

// "Ruze did not finish the conversion within {N minutes|N seconds}, the time
// allowed for an input of this size"
std::string watchdog_sentence(std::chrono::seconds limit);

// The conversion ends once. The first caller of claim_end gets true and must
// end the process; every later caller gets false (the end is under way).
bool claim_end();

// Ends an unfinished conversion from any thread, at once: claims the end
// (returning at once when it was already claimed), writes the failed outcome
// {ok: false, code: "failed", error: sentence}, ends every browser's group
// and leaves the process with status 1 without running destructors. A
// failure to write the outcome is one line on standard error.
void end_failed(const std::string& result_path, const std::string& sentence);

// Starts the watchdog for an accepted job: when nothing has claimed the end
// within `limit`, end_failed with watchdog_sentence(limit).
void start_watchdog(const std::string& result_path, std::chrono::seconds limit);

}  // namespace ruvivudod::convert
