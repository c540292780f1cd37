// The PDF and conversion commands through the command handler: exports
// through a fake browser, the conversion state's three commands, and the end
// of a conversion in a child process.
#include <glib.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "commands/converting.h"
#include "convert/state.h"
#include "pdf/print.h"
#include "pdf/tests/env_guard.h"
#include "pdf/tests/pdf_fixtures.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

using pdf::testing::EnvGuard;
using pdf::testing::fake_browser;
using pdf::testing::make_pdf;

// Tests that never call convert() run without any registered conversion state, and some of them
// depend on that.
class PdfCommands : public CommandTest {
 protected:
  // Feeds a request and runs the main loop until it is answered: export_pdf
  // replies from there.
  Answer call_waiting(const std::string& cmd, const nlohmann::json& args) {
    // Shared with the callback, so a reply that comes after the deadline still writes to live
    // memory although this function has returned.
    auto answer = std::make_shared<std::optional<orvel_shell::Reply>>();
    orvel_shell::Responder responder([answer](orvel_shell::Reply r) { *answer = std::move(r); });
    // An empty table, so only the built-in commands can answer. It is static and thus outlives any
    // reply still pending.
    static const ShellCommands none;
    handle_command(app, orvel_shell::Invocation{cmd, args, "main", "ruvivudod://localhost"},
                   std::move(responder), none);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The iteration does not block, and the 2 ms sleep keeps the loop from spinning. A blocking
    // iteration could sit past the deadline if no event ever came.
    while (!*answer && std::chrono::steady_clock::now() < deadline)
      g_main_context_iteration(nullptr, FALSE), g_usleep(2000);
    Answer a;
    // A timeout is recorded as a failure and a default Answer is returned, so the caller's own
    // checks still run.
    if (!*answer) {
      ADD_FAILURE() << cmd << " was never answered";
      return a;
    }
    a.ok = (*answer)->ok;
    a.value = (*answer)->value;
    a.error = (*answer)->error;
    return a;
  }

  // Makes this a conversion of `job` with its outcome at root/outcome.json.
  void convert(const std::string& job_text, bool drop_report = false) {
    // A job that does not parse ends only this helper; the calling test carries on with the
    // failure recorded.
    auto job = orvel_convert::parse_job(job_text);
    ASSERT_TRUE(job) << job.error();
    // The state is registered with the app once. Later calls change the same object, so a test can
    // run several jobs one after another.
    if (!state) {
      state = std::make_shared<convert::ConvertState>();
      app.manage(state);
    }
    // The command handlers share this object, so job, path and switch are replaced together under
    // its mutex.
    std::lock_guard lock(state->mutex);
    state->job = *job;
    state->result_path = (root / "outcome.json").string();
    state->drop_report = drop_report;
  }

  EnvGuard env;
  // Null until the first convert().
  std::shared_ptr<convert::ConvertState> state;
};

TEST_F(PdfCommands, ExportPrintsToTheChosenFileAndRepliesWithItsPath) {
  // The fake browser ignores the HTML it is given and copies this PDF to its output path. The
  // title checked below is therefore not something the browser took from the page.
  file("one.pdf", make_pdf({{595, 842, "ONE"}}));
  auto browser =
      fake_browser(root, "browser", "cp " + (root / "docs" / "one.pdf").string() + " \"$OUT\"");
  env.set("RUVIVUDOD_BROWSER", browser.string());
  fs::path target = root / "docs" / "out.pdf";
  const std::string id = permit(target);

  auto r = call_waiting("export_pdf", {{"id", id},
                                       {"html", "<p>x</p>"},
                                       {"meta", {"The title", "Someone", "2024-01-01T00:00:00Z"}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, target.string());
  EXPECT_EQ(pdf::testing::facts_of(target).title, "The title");

  EXPECT_EQ(call_waiting("export_pdf", {{"id", "f0"}, {"html", ""}}).error, kRefusal);
  // Here meta is an object and not the list used above, and the wrong type of its title is
  // reported in terms of the argument and the command.
  EXPECT_EQ(call_waiting("export_pdf", {{"id", id}, {"html", ""}, {"meta", {{"title", 1}}}}).error,
            "invalid args `meta` for command `export_pdf`: invalid type: integer `1`, expected a "
            "string");
  // The variable is changed while the app keeps running, and the answers follow it at once.
  // Caching the browser at start-up would break this check and the one after it is set back.
  env.set("RUVIVUDOD_BROWSER", (root / "nothing").string());
  EXPECT_EQ(call("pdf_available").value, false);
  EXPECT_EQ(call_waiting("export_pdf", {{"id", id}, {"html", ""}}).error,
            "RUVIVUDOD_BROWSER is set to \"" + (root / "nothing").string() +
                "\", which is not a browser that exists. Unset it to use the one installed, or "
                "give a browser's path.");
  env.set("RUVIVUDOD_BROWSER", browser.string());
  EXPECT_EQ(call("pdf_available").value, true);
}

TEST_F(PdfCommands, OutsideAConversionThereIsNoJobAndNothingToFinish) {
  // The three commands differ here: asking for the job is a normal question answered with null,
  // while finishing or reporting without a conversion is an error.
  EXPECT_TRUE(call("convert_job").value.is_null());
  EXPECT_EQ(call("convert_finish_pdf").error, "this is not a conversion");
  EXPECT_EQ(call("convert_done", {{"outcome", {{"ok", true}}}}).error, "this is not a conversion");
  // A registered state without a job is no conversion either.
  app.manage(std::make_shared<convert::ConvertState>());
  EXPECT_TRUE(call("convert_job").value.is_null());
  EXPECT_EQ(call("convert_finish_pdf").error, "this is not a conversion");
}

TEST_F(PdfCommands, TheJobIsGivenWithBothFilesPermittedUnderNewIds) {
  // Only the input exists; the output is permitted before anything has been written there.
  fs::path in = file("in.orvd", "x");
  convert(R"({"version":1,"input":")" + in.string() + R"(","output":")" +
          (root / "docs" / "out.pdf").string() + R"(","from":"orvd","to":"pdf"})");
  auto first = call("convert_job");
  ASSERT_TRUE(first.ok) << first.error;
  std::vector<std::string> keys;
  // nlohmann::json keeps object keys sorted, so the expected list is alphabetical whatever order
  // the command adds them in. Comparing the full list also catches an extra key.
  for (auto& [k, v] : first.value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"job", "input", "output"}));
  EXPECT_EQ(first.value["job"]["to"], "pdf");
  EXPECT_EQ(first.value["input"]["name"], "in.orvd");
  EXPECT_EQ(first.value["output"]["name"], "out.pdf");
  const std::string input_id = first.value["input"]["id"];
  EXPECT_EQ(allowed->resolve(input_id), in.string());
  // Asking again does not reuse the earlier permit: the same input comes back under another id.
  auto again = call("convert_job");
  EXPECT_NE(again.value["input"]["id"], first.value["input"]["id"]);
}

TEST_F(PdfCommands, FinishingKeepsTheAskedPagesAndCountsThem) {
  struct Case {
    const char* pages;  // nullptr: no option
    bool ok;
    std::string answer;  // the page count, or the error
  };
  // Every case starts from three pages. No option keeps 3, and "2-3" keeps 2. "9" is a proper
  // range that matches no page, while "3-1" runs backwards and is refused as a range, hence the
  // two different errors.
  const Case cases[] = {
      {nullptr, true, "3"},
      {"2-3", true, "2"},
      {"9", false, "none of the pages asked for is in the document, which has 3 pages"},
      {"3-1", false, "\"3-1\" is not a page range; write it like 1-3,5"},
  };
  // Gives each case a PDF of its own, so pages removed for one case cannot change the count in the
  // next.
  int n = 0;
  for (const Case& c : cases) {
    fs::path out = file("out" + std::to_string(n++) + ".pdf",
                        make_pdf({{595, 842, "A"}, {595, 842, "B"}, {595, 842, "C"}}));
    nlohmann::json job = {{"version", 1},
                          {"input", "in.orvd"},
                          {"output", out.string()},
                          {"from", "orvd"},
                          {"to", "pdf"}};
    // The options key is left out altogether for a null entry, instead of being sent empty.
    if (c.pages) job["options"] = {{"pages", c.pages}};
    convert(job.dump());
    auto r = call("convert_finish_pdf");
    EXPECT_EQ(r.ok, c.ok) << (c.pages ? c.pages : "(all)") << ": " << r.error;
    // dump() turns the number 3 into "3", so one text field can hold either a count or an error. A
    // count sent as a string would dump with quotes and fail.
    EXPECT_EQ(r.ok ? r.value.dump() : r.error, c.answer);
  }
}

TEST_F(PdfCommands, DoneWritesTheOutcomeAndEndsTheProcessWithItsStatus) {
  convert(R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf"})");
  const fs::path outcome = root / "outcome.json";
  // The call ends its process, so it runs in a child and the test goes on in the parent. Status 99
  // would mean that convert_done had returned. The outcome file is how the parent sees what the
  // child did.
  EXPECT_EXIT(
      {
        (void)call("convert_done", {{"outcome", {{"ok", true}, {"pages", 2}}}});
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(0), "");
  // The page sent only ok and pages; the remaining keys are filled with null or empty lists, so a
  // reader of the file finds the same keys each time.
  EXPECT_EQ(read_all(outcome),
            R"({"ok":true,"pages":2,"notes":[],"error":null,"code":null,"outputs":[]})");
  EXPECT_EXIT(
      {
        (void)call("convert_done",
                   {{"outcome", {{"ok", false}, {"code", "export"}, {"error", "no"}}}});
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(1), "");
  // The second outcome replaces the first in the same file, and ok being false turns the exit
  // status into 1.
  EXPECT_EQ(read_all(outcome),
            R"({"ok":false,"pages":null,"notes":[],"error":"no","code":"export","outputs":[]})");
  // An outcome the page got wrong is refused, and the conversion goes on.
  EXPECT_EQ(call("convert_done", {{"outcome", {{"pages", 2}}}}).error,
            "invalid args `outcome` for command `convert_done`: `ok` is missing");
}

TEST_F(PdfCommands, AnOutcomeThatCannotBeWrittenIsOneLineOnStandardErrorAndStatusOne) {
  convert(R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf"})");
  // The folder "missing" is never created, so opening the file for writing fails with the system's
  // own cause.
  state->result_path = (root / "missing" / "outcome.json").string();
  // The page reported success, yet the status is 1, because the outcome could not be delivered.
  // The anchors in the pattern leave no room for other output around that line.
  EXPECT_EXIT(
      {
        (void)call("convert_done", {{"outcome", {{"ok", true}}}});
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(1),
      "^cannot write the result .*/missing/outcome.json: No such file or directory\n$");
}

TEST_F(PdfCommands, WithTheTestSwitchTheReportIsDropped) {
  convert(R"({"version":1,"input":"a","output":"b","from":"orvd","to":"pdf"})", true);
  // Called in the test's own process, without a child: with the switch on, the command answers
  // normally and must not exit. If it did, the whole test program would end here.
  auto r = call("convert_done", {{"outcome", {{"ok", true}}}});
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(fs::exists(root / "outcome.json"));
}

// Gone, or only a zombie waiting for a parent that does not reap.
bool process_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  // No entry under /proc means the process has ended and been reaped.
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The command name stands in parentheses and may itself contain spaces or ")", so the last ")"
  // is the one to search for. In "123 (sleep) Z 1" it is at index 10, and the state letter follows
  // at index 12.
  auto close = text.rfind(')');
  return close != text.npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

TEST_F(PdfCommands, TheWatchdogEndsARunThatNeverReportsWithItsBrowsers) {
  const fs::path pids = root / "pids";
  // The script starts one sleep in the background, notes its pid, and then becomes a second sleep
  // itself. Ending only the process that was started would leave the background one running, which
  // is what the last check looks for.
  auto hang =
      fake_browser(root, "hang", "sleep 300 &\necho $! > " + pids.string() + "\nexec sleep 300");
  const fs::path outcome = root / "outcome.json";
  // Inside the child, the watchdog starts only after the pid file exists, or after about 10
  // seconds of waiting. With its limit of 1 second it could otherwise fire before there was a
  // browser to end.
  EXPECT_EXIT(
      {
        pdf::Workspace workspace = std::move(pdf::Workspace::create()).value();
        std::thread printing([&] {
          (void)pdf::print_html({hang.string(), std::chrono::seconds(300), false}, workspace,
                                "<p>x</p>", 0);
        });
        for (int i = 0; i < 500 && !fs::exists(pids); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        convert::start_watchdog(outcome.string(), std::chrono::seconds(1));
        // The print ends when the watchdog kills the browser; the watchdog
        // then writes the outcome and ends the process.
        printing.join();
        std::this_thread::sleep_for(std::chrono::seconds(30));
        std::_Exit(99);
      },
      ::testing::ExitedWithCode(1), "");
  // The time allowed is written into the sentence, with "second" in the singular for 1.
  EXPECT_EQ(read_all(outcome),
            R"({"ok":false,"pages":null,"notes":[],"error":"Ruze did not finish the conversion )"
            R"(within 1 second, the time allowed for an input of this size","code":"failed",)"
            R"("outputs":[]})");
  const pid_t grandchild = std::stoi(read_all(pids));
  // A killed process does not vanish at once, so this allows up to 100 waits of 20 ms, about 2
  // seconds.
  for (int i = 0; i < 100 && !process_gone(grandchild); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(process_gone(grandchild));
}

}  // namespace
}  // namespace ruvivudod::testing
