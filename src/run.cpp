#include "run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_context.h"
#include "command_handler.h"
#include "commands/allowed.h"
#include "commands/launch.h"
#include "commands/word_commands.h"
#include "convert.h"
#include "orvel_base/text.h"
#include "orvel_https/client.h"
#include "orvel_platform/platform.h"
#include "orvel_shell/shell.h"
#include "orvel_shell/stages.h"
#include "orvel_signin/account.h"
#include "pdf/process.h"
#include "pdf/session.h"
#include "setup.h"
#include "states.h"

namespace ruvivudod {

namespace {

struct ContextJob {
  bool automation = false;
  std::unique_ptr<orvel_shell::Context> context;
};

void* build_context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = std::make_unique<orvel_shell::Context>(build_context(job->automation));
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack.
std::unique_ptr<orvel_shell::Context> build_context_on_thread(bool automation) {
  ContextJob job{automation, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int err = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(err));
    std::exit(101);
  }
  pthread_setname_np(thread, "generate-ctx");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    std::exit(101);
  }
  return std::move(job.context);
}

// The value of a "--name=value" argument, or nothing.
std::optional<std::string> switch_value(const std::vector<std::string>& args,
                                        const std::string& name) {
  for (const auto& a : args)
    if (a.rfind(name + "=", 0) == 0) return a.substr(name.size() + 1);
  return std::nullopt;
}

// Test-only, and only with --automation: the tests' own account and update
// services on the loopback address, and the one throwaway certificate they
// are trusted by. An ordinary run never reads these switches, and no build
// has them as defaults.
void use_test_services(const std::vector<std::string>& args, orvel_shell::Context& context) {
  if (auto ca = switch_value(args, "--test-trust")) orvel_https::trust_for_tests(*ca);
  if (auto service = switch_value(args, "--test-account-service"))
    orvel_signin::use_service_for_tests(*service);
  auto endpoint = switch_value(args, "--test-update-endpoint");
  auto key = switch_value(args, "--test-update-key");
  if (endpoint && key) {
    context.updater.endpoints = {*endpoint};
    context.updater.pubkey = *key;
  }
}

// The Word file the launch opens (launch_path), when it is one.
std::optional<std::string> launched_word_file() {
  auto path = launch_path();
  if (!path || path->size() < 5) return std::nullopt;
  std::error_code error;
  if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
  if (orvel_base::ascii_lower(path->substr(path->size() - 5)) != ".docx") return std::nullopt;
  return path;
}

}  // namespace

void run(int argc, char** argv) {
  // Test-only: the page's policy, for the tests that serve the page elsewhere.
  if (argc == 2 && std::strcmp(argv[1], "--page-policy") == 0) {
    std::printf("%s\n", page_policy().c_str());
    return;
  }

  // Bench-only: the stages of start on standard error (bench/startup.js).
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--bench-stages") == 0) orvel_shell::stages::enable();
  orvel_shell::stages::mark("main");

  // The argument list.
  std::vector<std::string> args(argv, argv + argc);
  bool automation = false;
  for (size_t i = 1; i < args.size(); ++i)
    if (args[i] == "--automation") automation = true;

  // Display backend, painting, GL and text hinting, before anything else
  // touches GTK or starts a thread.
  orvel_platform::prefer_server_side_decorations();
  orvel_platform::paint_on_cpu();
  if (!orvel_shell::composited(automation)) orvel_platform::leave_gl_unloaded();
  orvel_platform::keep_text_widths();
  orvel_shell::stages::mark("platform ready");

  // The conversion switch (it ends the process itself on a rejected job).
  convert::ConvertState conversion = convert::from_args(args);
  bool hidden = conversion.job && conversion.job->hidden_window;
  // A job to PDF starts its browser now, so that the browser's own start is
  // over by the time the page has read and laid out the document.
  if (conversion.job && conversion.job->to == orvel_convert::Format::Pdf) pdf::start_early();

  // The application and its shared states, in this order.
  orvel_shell::App app;
  auto conversion_state = std::make_shared<convert::ConvertState>(std::move(conversion));
  app.manage(conversion_state);
  // A job from Word reads its input while the window and its page start, and
  // so does a Word file named on the command line: the page opens it as soon
  // as it has loaded, and reading a long one took a third of a second more.
  start_with_arguments(app, args);
  std::optional<std::string> read_ahead;
  if (conversion_state->job) {
    if (conversion_state->job->from == orvel_convert::Format::Docx)
      read_ahead = conversion_state->job->input;
  } else {
    read_ahead = launched_word_file();
  }
  if (read_ahead) {
    if (auto input = exact(*read_ahead)) {
      auto ahead = std::make_shared<WordReadAhead>();
      ahead->start(input.value(), WordIO::built_in());
      app.manage(ahead);
    }
  }
  app.manage(std::make_shared<Allowed>());
  app.manage(std::make_shared<recovery::Held>());
  app.manage(std::make_shared<recovery::Working>());
  auto fonts = std::make_shared<font_embed::FontLibrary>();
  fonts->load_in_background();  // fontconfig is read off the event loop
  app.manage(fonts);
  app.manage(std::make_shared<spelling::Shared>(spelling::Shared::create()));
  app.manage(std::make_shared<PendingSignIn>());

  // The context, on its own thread.
  std::unique_ptr<orvel_shell::Context> context = build_context_on_thread(automation);
  orvel_shell::stages::mark("context built");
  if (automation) use_test_services(args, *context);
  orvel_shell::remember_launch(args);

  // Conversion windows.
  if (hidden) {
    convert::hide_windows(*context);
    context->startup_commands = startup_commands(false);
  }

  // The setup step, the command handler and the run.
  orvel_shell::Shell shell(app, std::move(*context), command_handler(), setup);
  std::string error = shell.run();
  // No browser printing a PDF outlives the window: the conversion's own, if
  // it never printed, goes with its profile folder.
  pdf::take_early().reset();
  pdf::end_all_browsers();
  // A conversion always ends with an outcome, also when the window could not
  // be made or closed before the page reported.
  if (!error.empty())
    convert::end_unreported(*conversion_state,
                            "Ruze could not open its window for the conversion: " + error);
  else
    convert::end_unreported(*conversion_state, "Ruze closed before the conversion finished");
  if (!error.empty()) {
    std::fprintf(stderr, "error while running RuvivUdod: %s\n", error.c_str());
    std::exit(101);
  }
  if (shell.exit_code() != 0) std::exit(shell.exit_code());
}

}  // namespace ruvivudod
