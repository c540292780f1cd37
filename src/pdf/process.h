// Running the browser as a child process that cannot outlive its job: in a
// process group of its own, under a time limit, with its error output capped.
// At most four browsers run at once in this process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ruvivudod::pdf {

inline constexpr std::size_t kErrorCap = 64 * 1024;
inline constexpr int kBrowsersAtOnce = 4;

struct BrowserRun {
  bool started = false;    // false when the program could not be run at all
  bool timed_out = false;  // the limit passed and the group was killed
  std::string errors;      // the last kErrorCap bytes of its standard error
};

// Runs `program` (argv[0] is the program itself) with `args` in `folder`,
// standard input and output on /dev/null, in a new process group. Waits
// until it ends or `limit` passes; either way SIGKILL then goes to the whole
// group, so no helper or grandchild it left behind outlives the run. Blocks
// the calling thread; safe from several threads at once (a fifth caller
// waits for a free place).
BrowserRun run_browser(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, std::chrono::milliseconds limit);

// A browser spoken to over its debugging pipe: it reads commands from its
// descriptor 3 (written here to `to`) and answers on 4 (read here from
// `from`); its error output goes to /dev/null. Started like run_browser (its
// own group, the same socket filter, listed for end_all_browsers) but not
// waited for: the owner ends it with end_piped_browser.
struct PipedBrowser {
  pid_t pid = -1;
  int to = -1;
  int from = -1;
};

// Nothing when the program could not be started.
std::optional<PipedBrowser> start_piped_browser(const std::string& program,
                                                const std::vector<std::string>& args,
                                                const std::filesystem::path& folder);

// SIGKILL to its group, the leader reaped and the pipes closed; safe to call
// again.
void end_piped_browser(PipedBrowser& browser);

// SIGKILL to the group of every browser running now, and no browser starts
// after it. For a process about to end (the conversion watchdog); safe from
// any thread.
void end_all_browsers();

}  // namespace ruvivudod::pdf
