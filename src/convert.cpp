/*
 * Prepares and supervises a run that converts one document and ends. check_start validates the job
 * without starting anything, and from_args acts on the result: it exits on a refusal, or sets the
 * converting flag and starts the watchdog. Without a job the state stays empty and the later steps
 * do nothing. Once the window exists, watch_web_process makes sure that a page process that dies
 * ends the run with a failure.
 */
#include "convert.h"

#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdlib>

#include "commands/converting.h"
#include "orvel_shell/shell.h"
#include "pdf/browser.h"

namespace ruvivudod::convert {
namespace {

using orvel_base::fail_with;
using orvel_convert::Format;

// The source must be Orvd or Docx and the target a different format, one of those two or Pdf. So
// Docx to Orvd and Orvd to Pdf pass, while Orvd to Orvd and Pdf to Docx do not.
bool converts(Format from, Format to) {
  auto own = [](Format f) { return f == Format::Orvd || f == Format::Docx; };
  return own(from) && to != from && (own(to) || to == Format::Pdf);
}

std::optional<std::chrono::seconds> test_watchdog(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] != "--test-watchdog") continue;
    const std::string& v = args[i + 1];
    // One to four digits, so stoi can neither throw nor overflow: "15" gives 15 seconds, while
    // "-5" and "12345" give nothing.
    if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != v.npos) return {};
    return std::chrono::seconds(std::stoi(v));
  }
  return {};
}

// The benchmark-only "--bench-stages FILE": the page's stage times are
// written to FILE when it reports.
std::string bench_stages(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i)
    if (args[i] == "--bench-stages") return args[i + 1];
  return {};
}

std::string id(Format f) { return std::string(orvel_convert::format_id(f)); }

}  // namespace

// The checks run in order and the first failure decides the code. The result path is known before
// the job is read, so even an unreadable job can be reported there.
orvel_base::Result<ConvertState, Refusal> check_start(const std::vector<std::string>& args) {
  auto named = orvel_convert::convert_args(args);
  if (!named) return ConvertState{};
  auto refuse = [&named](std::string code, std::string error) {
    return fail_with(
        Refusal{named->result, orvel_convert::failure(std::move(code), std::move(error))});
  };

  auto job = orvel_convert::read_job(named->job);
  if (!job) return refuse("job", job.error());
  if (!converts(job->from, job->to))
    return refuse("job", "Ruze does not convert " + id(job->from) + " to " + id(job->to));
  struct stat st {};
  if (!job->overwrite && ::stat(job->output.c_str(), &st) == 0)
    return refuse("exists", job->output + " exists");
  if (job->to == Format::Pdf) {
    // The result is false when there is a problem, and its error then holds the text. A browser
    // named explicitly is judged before one is searched for.
    if (auto problem = pdf::explicit_browser_problem(); !problem)
      return refuse("no-browser", problem.error());
    if (!pdf::find_browser()) return refuse("no-browser", kNoBrowserForJob);
  }

  ConvertState state;
  // An input that is missing or no regular file counts as 0 bytes here and is not refused; the
  // size only sets the time limit.
  std::uintmax_t input_bytes = 0;
  if (::stat(job->input.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    input_bytes = static_cast<std::uintmax_t>(st.st_size);
  state.watchdog_limit = watchdog_limit_for(input_bytes);
  if (auto seconds = test_watchdog(args)) {
    state.watchdog_limit = *seconds;
    state.drop_report = true;
  }
  state.stages_path = bench_stages(args);
  // Moved last, because the checks above still read the job. A set state.job is what marks the run
  // as a conversion.
  state.job = std::move(job).value();
  state.result_path = named->result;
  return state;
}

ConvertState from_args(const std::vector<std::string>& args) {
  auto checked = check_start(args);
  if (!checked) {
    (void)orvel_convert::write_outcome(checked.error().result_path, checked.error().outcome);
    std::exit(1);
  }
  ConvertState state = std::move(checked).value();
  if (state.job) {
    // Set before the application runs, so that commands such as remember_document already see it
    // and record nothing.
    CONVERTING = true;
    start_watchdog(state.result_path, state.watchdog_limit);
  }
  return state;
}

void hide_windows(orvel_shell::Context& context) {
  for (auto& w : context.windows) {
    w.visible = false;
    w.focus = false;
    w.skip_taskbar = true;
  }
}

namespace {

const char* termination_reason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it used more memory than it may";
    default:
      return "it was ended";
  }
}

// The parameters must match WebKit's web-process-terminated signal; data is the state pointer
// given when connecting.
void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* state = static_cast<ConvertState*>(data);
  end_unreported(*state, std::string("the page's web process ended before the conversion "
                                     "finished (") +
                             termination_reason(reason) + ")");
}

}  // namespace

void watch_web_process(orvel_shell::App& app) {
  auto state = app.state<ConvertState>();
  if (!state || !app.shell()) return;
  {
    // The lock covers only the look at the job and is released before the signal is connected.
    std::lock_guard lock(state->mutex);
    if (!state->job) return;
  }
  if (WebKitWebView* view = app.shell()->web_view("main"))
    // The state lives as long as the application, which outlives the view.
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_ended), state.get());
}

void end_unreported(const ConvertState& state, const std::string& sentence) {
  std::string path;
  {
    // The path is copied under the lock and end_failed runs after its release, so the mutex is not
    // held while the run is ended.
    std::lock_guard lock(state.mutex);
    if (!state.job) return;
    path = state.result_path;
  }
  end_failed(path, sentence);
}

}  // namespace ruvivudod::convert
