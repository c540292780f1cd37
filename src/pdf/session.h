// One headless browser kept running for every print of a conversion and
// spoken to over its debugging pipe (descriptors 3 and 4, never a socket).
// A conversion to PDF starts it while the document is still being read, so
// that the browser's own start is over before the page hands over its HTML;
// each run of pages is then one tab of the same browser. The browser makes
// the same file as a print of its own (print.h): the page's paper size, the
// pages' backgrounds, no header or footer, tagged.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "orvel_base/result.h"
#include "pdf/print.h"
#include "pdf/process.h"

namespace ruvivudod::pdf {

class Session {
 public:
  // Starts the browser in a profile folder of `workspace`; the browser is
  // ready once it has answered its first question, which `print` waits for.
  // Nothing when it could not be started at all.
  static std::unique_ptr<Session> start(const PrintSettings& settings,
                                        std::shared_ptr<Workspace> workspace);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Prints `html` to "run{index}.pdf" in `workspace` (staged there as
  // "run{index}.html") within `limit`, and gives its path. Safe from several
  // threads at once: each print is a tab of its own. Failures say what the
  // browser did not do; the caller may then print on its own (print.h).
  orvel_base::Result<std::filesystem::path> print(const Workspace& workspace, std::string_view html,
                                                  std::size_t index, std::chrono::seconds limit);

  // Ends the browser; prints under way fail.
  void end();

 private:
  using Json = nlohmann::json;
  using Clock = std::chrono::steady_clock;
  Session(PipedBrowser browser, std::shared_ptr<Workspace> workspace);
  void read_answers();
  orvel_base::Result<Json> call(const std::string& method, Json params, const std::string& tab,
                                Clock::time_point deadline);
  // Waits for the tab's next event `method`; the tab's events before it are
  // dropped.
  orvel_base::Status wait_event(const std::string& method, const std::string& tab,
                                Clock::time_point deadline);

  PipedBrowser browser_;
  std::shared_ptr<Workspace> workspace_;  // holds the profile while the browser runs
  std::mutex write_mutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long next_id_ = 1;
  std::map<long, Json> answers_;
  std::map<std::string, std::vector<std::string>> events_;  // by tab: methods not yet waited for
  bool closed_ = false;
  std::thread reader_;
};

// The session of this process's conversion to PDF, started at the job's
// start (`start_early`) and taken by its export (`take_early`, which leaves
// nothing behind: the conversion prints once).
void start_early();
std::unique_ptr<Session> take_early();

}  // namespace ruvivudod::pdf
