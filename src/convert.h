// The conversion switch: `--convert JOB --result OUTCOME` runs one headless
// conversion. The job is read and checked before anything of the shell
// exists; a job that fails its checks gets its outcome file and the process
// ends with status 1, with no window ever made.
#pragma once

#include <string>
#include <vector>

#include "convert/state.h"
#include "orvel_base/result.h"
#include "orvel_convert/outcome.h"
#include "orvel_shell/app.h"
#include "orvel_shell/context.h"

namespace ruvivudod::convert {

// Said when a PDF is asked for and no browser is installed.
inline constexpr const char* kNoBrowserForJob =
    "RuvivUdod makes a PDF with Chromium, Google Chrome or Microsoft Edge, and none is installed. "
    "Install one of them (on Linux, the chromium package) and try again";

// A job refused at start: where its outcome goes, and the outcome.
struct Refusal {
  std::string result_path;
  orvel_convert::Outcome outcome;
};

// The checks of from_args, in order, the first failure deciding: the job
// read (code "job"), the pair of formats ("job", "Ruze does not convert {} to
// {}"), an existing output without `overwrite` ("exists", "{output}
// exists"), a browser for a PDF ("no-browser"), and, until the Word reader
// and writer land, a job from or to docx ("failed"). No conversion named:
// the empty state. Accepted: the job, the outcome path and the watchdog's
// limit. The test-only "--test-watchdog SECONDS" sets that limit and has the
// page's report dropped; the benchmark-only "--bench-stages FILE" has the
// page's stage times written to FILE with its report.
orvel_base::Result<ConvertState, Refusal> check_start(const std::vector<std::string>& args);

// check_start for the process: a refusal writes its outcome (a failure to
// write it is ignored) and exits with status 1; an accepted job sets
// CONVERTING and starts the watchdog.
ConvertState from_args(const std::vector<std::string>& args);

// Conversion windows: every window created hidden, unfocused and absent from
// the taskbar.
void hide_windows(orvel_shell::Context& context);

// In a conversion, the page's web process ending ends the run with a failed
// outcome. Called by the setup step, on the main thread.
void watch_web_process(orvel_shell::App& app);

// In a conversion, the shell failing to start (no display) or ending before
// the page reported ends the run with a failed outcome and status 1.
void end_unreported(const ConvertState& state, const std::string& sentence);

}  // namespace ruvivudod::convert
