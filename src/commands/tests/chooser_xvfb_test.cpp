// The native choosers, run for real on an X display (Xvfb in the test run)
// and driven by xdotool as a person would: the dialog opens on the main loop,
// the command is answered from its response.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "commands/allowed.h"
#include "commands/choosers.h"
#include "commands/command_table.h"
#include "commands/platform.h"
#include "orvel_shell/app.h"

namespace ruvivudod {
namespace {

namespace fs = std::filesystem;

// Gives each test its own App with an Allowed table and a folder holding notes.txt. The tests keep
// their own pointer to the table so they can check which path an answered id stands for.
class ChooserOnDisplay : public ::testing::Test {
 protected:
  // The variables must be set before GTK is initialised, because the display backend is chosen
  // then.
  static void SetUpTestSuite() {
    ::setenv("GTK_USE_PORTAL", "0", 1);  // the dialog in this process
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // gtk_init_check reports a missing display instead of ending the process, which lets SetUp
    // skip the tests.
    have_display = gtk_init_check(nullptr, nullptr);
  }
  void SetUp() override {
    if (!have_display) GTEST_SKIP() << "no display";
    // The process id keeps test processes that run side by side out of each other's folder, and
    // the removal clears what an earlier run may have left.
    dir = fs::temp_directory_path() / ("ruvivudod-chooser-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "notes.txt") << "hello";
    // This makes the dialogs start in dir. The save test depends on it, since it types a bare name
    // and expects the file there.
    remember_folder((dir / "notes.txt").string());
    allowed = std::make_shared<Allowed>();
    app.manage(allowed);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Sends the command, then has xdotool find the dialog, focus it and play
  // the steps (each one xdotool run: "key ..." or "type ..."); runs the main
  // loop until the answer comes (or 30 s pass).
  using Steps = std::vector<std::vector<std::string>>;
  orvel_shell::Reply run(const std::string& cmd, nlohmann::json args, Steps steps) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The reply starts as a failure, so a timeout is not mistaken for an answer.
    orvel_shell::Reply got{false, nullptr, "no answer", {}};
    bool answered = false;
    orvel_shell::Responder responder([&](orvel_shell::Reply r) {
      got = std::move(r);
      answered = true;
      g_main_loop_quit(loop);
    });
    handle_command(app,
                   orvel_shell::Invocation{cmd, std::move(args), "main", "ruvivudod://localhost"},
                   std::move(responder), ShellCommands{});
    // The window is found by its exact title, so a changed dialog title breaks the search. --sync
    // waits for the window to appear, and %1 is the first match.
    std::vector<std::string> find = {
        "xdotool",       "search", "--sync",
        "--onlyvisible", "--name", cmd == "pick_save" ? "^Save$" : "^Open$",
        "windowfocus",   "--sync", "%1"};
    // xdotool has to run on another thread, because run_program blocks while the dialog needs the
    // main loop to draw and take keys.
    std::thread driver([find, steps] {
      platform::run_program(find, 20);
      for (const auto& step : steps) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), step.begin(), step.end());
        // The pause gives the dialog time to act on the previous step before more keys arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        platform::run_program(argv, 10);
      }
    });
    guint timeout = g_timeout_add_seconds(
        30,
        [](gpointer l) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(l));
          return G_SOURCE_REMOVE;
        },
        loop);
    // A command can answer before the loop starts, and its quit would then have no effect. Running
    // the loop anyway would wait for the timeout.
    if (!answered) g_main_loop_run(loop);
    g_source_remove(timeout);
    // Joining keeps leftover keystrokes from reaching the dialog of the next run.
    driver.join();
    // Let the dialog finish closing.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_loop_unref(loop);
    EXPECT_TRUE(answered) << cmd << " was never answered";
    return got;
  }

  static inline bool have_display = false;
  orvel_shell::App app;
  std::shared_ptr<Allowed> allowed;
  fs::path dir;
};

TEST_F(ChooserOnDisplay, AChosenFileComesBackAsAnIdForItsPath) {
  // Ctrl+L opens the GTK dialog's location entry, so the full path can be typed.
  auto r = run("pick_file", {{"name", "Text"}, {"extensions", {"txt"}}},
               {{"key", "--clearmodifiers", "ctrl+l"},
                {"type", "--delay", "20", (dir / "notes.txt").string()},
                {"key", "Return"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["name"], "notes.txt");
  EXPECT_EQ(allowed->resolve(r.value["id"].get<std::string>()), (dir / "notes.txt").string());
  // SetUp had already remembered dir, so this checks that choosing a file in it leaves the
  // starting folder there.
  EXPECT_EQ(fs::path(starting_folder()), dir);
}

TEST_F(ChooserOnDisplay, ASaveAnswerGetsTheOfferedExtension) {
  // Ctrl+A selects the offered name, and typing "Report" replaces it, extension included. The
  // ".orvd" in the answer was therefore added after the dialog closed.
  auto r = run("pick_save",
               {{"name", "Ruze document"},
                {"extensions", {"orvd"}},
                {"defaultName", "Report.orvd"},
                {"filters", {{{"name", "Ruze document"}, {"extensions", {"orvd"}}}}}},
               {{"key", "--clearmodifiers", "ctrl+a"},
                {"type", "--delay", "20", "Report"},
                {"key", "Return"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["name"], "Report.orvd");
  EXPECT_EQ(allowed->resolve(r.value["id"].get<std::string>()), (dir / "Report.orvd").string());
}

TEST_F(ChooserOnDisplay, CancellingAnswersNullOrAnEmptyList) {
  // Cancelling is a successful answer, not an error: null for one file, an empty list for several.
  auto r = run("pick_file", {{"name", "Text"}, {"extensions", {"txt"}}}, {{"key", "Escape"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  r = run("pick_files", {{"name", "Text"}, {"extensions", {"txt"}}}, {{"key", "Escape"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, orvel_shell::OJson::array());
}

}  // namespace
}  // namespace ruvivudod
