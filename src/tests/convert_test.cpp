// The conversion switch at start: the checks in their order, the outcome a
// refused job leaves, and the program itself refusing before any window,
// with or without a display.
#include "convert.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test owns one such folder. It goes when the test's scope ends, so a failed ASSERT, which
// returns early, cleans up too.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "ruvivudod-convert-XXXXXX").string();
    // mkdtemp creates the folder and fills in the six X characters inside the buffer of pattern,
    // so path has to be taken from the result.
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path write(const std::string& name, const std::string& text) const {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before a caller uses the returned path.
    std::ofstream(path / name, std::ios::binary) << text;
    return path / name;
  }
};

// A file that does not exist reads as empty text, so a run that left no outcome shows up as a
// failed comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets one environment variable for a scope and puts the former state back, whether that was a
// value or no variable at all. A null value unsets the variable, while "" sets it to empty, and
// the checks tell the two apart.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// Writes the job's JSON by hand without escaping, so no argument may hold a quote or a backslash.
// Further members go in extra, which has to begin with a comma. The input is a bare relative name
// such as in.orvd.
std::string job(const std::string& from, const std::string& to, const std::string& output,
                const std::string& extra = "", int version = 1) {
  return "{\"version\":" + std::to_string(version) + ",\"input\":\"in." + from +
         "\",\"output\":\"" + output + "\",\"from\":\"" + from + "\",\"to\":\"" + to + "\"" +
         extra + "}";
}

const char* kNoBrowserSentence =
    "RuvivUdod makes a PDF with Chromium, Google Chrome or Microsoft Edge, and none is installed. "
    "Install one of them (on Linux, the chromium package) and try again";

}  // namespace

TEST(ConvertStart, ChecksRunInOrderAndTheFirstFailureDecides) {
  TempDir dir;
  fs::path browser = dir.write("browser", "");
  fs::path existing = dir.write("existing.pdf", "old");
  const std::string fresh = (dir.path / "fresh.pdf").string();
  const std::string folder_setting = dir.path.string();

  // One refused start: the job, the two variables the browser search depends on, and the expected
  // code with the beginning of the expected sentence. JOB in error stands for the path of the job
  // file, known only inside the loop.
  struct Case {
    std::string job_text;  // empty: no job file at all
    const char* browser;   // RUVIVUDOD_BROWSER; nullptr unset
    const char* path;      // PATH
    std::string code;
    std::string error;
  };
  const Case cases[] = {
      {"", browser.c_str(), "/usr/bin", "job",
       "cannot read the job JOB: No such file or directory"},
      {"{", browser.c_str(), "/usr/bin", "job", "the job JOB is not valid: "},
      {job("orvd", "pdf", fresh, "", 2), browser.c_str(), "/usr/bin", "job",
       "the job is version 2; this app reads up to 1"},
      {job("docx", "docx", fresh), browser.c_str(), "/usr/bin", "job",
       "Ruze does not convert docx to docx"},
      {job("orvd", "xlsx", fresh), browser.c_str(), "/usr/bin", "job",
       "Ruze does not convert orvd to xlsx"},
      {job("csv", "pdf", fresh), browser.c_str(), "/usr/bin", "job",
       "Ruze does not convert csv to pdf"},
      // The pair is checked before the output, the output before the browser.
      {job("csv", "pdf", existing.string()), "", "", "job", "Ruze does not convert csv to pdf"},
      {job("orvd", "pdf", existing.string()), "", "", "exists", existing.string() + " exists"},
      {job("orvd", "pdf", fresh), "", "/usr/bin", "no-browser",
       "RUVIVUDOD_BROWSER is set to \"\", which is not a browser that exists. Unset it to use the "
       "one installed, or give a browser's path."},
      {job("orvd", "pdf", fresh), "/no/such/browser", "/usr/bin", "no-browser",
       "RUVIVUDOD_BROWSER is set to \"/no/such/browser\", which is not a browser that exists. "
       "Unset it to use the one installed, or give a browser's path."},
      {job("orvd", "pdf", fresh), nullptr, dir.path.string().c_str(), "no-browser",
       kNoBrowserSentence},
      // A Word file to PDF needs the browser as any PDF does.
      {job("docx", "pdf", fresh), nullptr, dir.path.string().c_str(), "no-browser",
       kNoBrowserSentence},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Every case gets a file name of its own, so the first one, which writes nothing, really finds
    // no job0.json.
    fs::path job_file = dir.path / ("job" + std::to_string(n++) + ".json");
    if (!c.job_text.empty()) std::ofstream(job_file) << c.job_text;
    // Both variables are restored at the end of each round, so no case sees the settings of the
    // one before.
    ScopedEnv b("RUVIVUDOD_BROWSER", c.browser);
    ScopedEnv p("PATH", c.path);
    auto checked = ruvivudod::convert::check_start(
        {"ruvivudod", "--convert", job_file.string(), "--result", "out.json"});
    SCOPED_TRACE(c.job_text);
    ASSERT_FALSE(checked);
    // The refusal carries the result path even when the job could not be read, since the outcome
    // still has to be written somewhere.
    EXPECT_EQ(checked.error().result_path, "out.json");
    const auto& o = checked.error().outcome;
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.code, c.code);
    std::string error = c.error;
    if (auto at = error.find("JOB"); at != error.npos) error.replace(at, 3, job_file.string());
    // Only the beginning is compared, as rfind from position 0 can match nowhere else. That leaves
    // the parser's own words after "is not valid: " open.
    EXPECT_EQ(o.error->rfind(error, 0), 0u) << *o.error;
  }
}

TEST(ConvertStart, WordFilesConvertBothWaysWithoutABrowser) {
  TempDir dir;
  // With the variable unset and PATH holding no browser, the previous test sees a PDF job refused
  // as no-browser. These pairs pass in the same surroundings only if they skip that check.
  ScopedEnv b("RUVIVUDOD_BROWSER", nullptr);
  ScopedEnv p("PATH", dir.path.string().c_str());
  const std::pair<const char*, const char*> pairs[] = {{"orvd", "docx"}, {"docx", "orvd"}};
  for (auto [from, to] : pairs) {
    fs::path job_file = dir.path / (std::string(from) + "-to-" + to + ".json");
    std::ofstream(job_file) << job(from, to, (dir.path / (std::string("out.") + to)).string());
    auto checked = ruvivudod::convert::check_start(
        {"ruvivudod", "--convert", job_file.string(), "--result", "out.json"});
    // The message is evaluated only when the assertion fails, so error() is not touched on an
    // accepted job.
    ASSERT_TRUE(checked) << from << " to " << to << ": " << *checked.error().outcome.error;
    EXPECT_TRUE(checked->job);
  }
}

TEST(ConvertStart, AnAcceptedJobCarriesItsWatchdogLimit) {
  TempDir dir;
  // An empty file is enough here: the check accepts a browser path that exists and does not run
  // it.
  ScopedEnv b("RUVIVUDOD_BROWSER", dir.write("browser", "").c_str());
  fs::path big = dir.write("big.orvd", "");
  // The limit depends on the input's size alone, so the file is stretched without writing data.
  // The limits tested fit two minutes plus one for each full 10,000,000 bytes: 25,000,000 holds
  // two, which gives four minutes.
  fs::resize_file(big, 25'000'000);
  fs::path existing = dir.write("existing.pdf", "old");
  // Version 0 is accepted, being below the highest version read, and overwrite lets the existing
  // output through, which would otherwise be refused as exists.
  fs::path job_file =
      dir.write("job.json", "{\"version\":0,\"input\":\"" + big.string() + "\",\"output\":\"" +
                                existing.string() +
                                "\",\"from\":\"orvd\",\"to\":\"pdf\",\"overwrite\":true,"
                                "\"hidden_window\":true}");
  // The switches come in the other order here, so their position must not matter.
  auto checked = ruvivudod::convert::check_start(
      {"ruvivudod", "--result", "o.json", "--convert", job_file.string()});
  ASSERT_TRUE(checked) << *checked.error().outcome.error;
  ASSERT_TRUE(checked->job);
  EXPECT_TRUE(checked->job->hidden_window);
  EXPECT_EQ(checked->result_path, "o.json");
  EXPECT_EQ(checked->watchdog_limit, std::chrono::minutes(4));
  EXPECT_FALSE(checked->drop_report);

  // The test switch replaces the four minutes by its own seconds and also has the page's report
  // dropped, so that only the watchdog can end such a run.
  auto testing = ruvivudod::convert::check_start(
      {"ruvivudod", "--convert", job_file.string(), "--result", "o.json", "--test-watchdog", "3"});
  ASSERT_TRUE(testing);
  EXPECT_EQ(testing->watchdog_limit, std::chrono::seconds(3));
  EXPECT_TRUE(testing->drop_report);
  EXPECT_TRUE(testing->stages_path.empty());
  auto bench = ruvivudod::convert::check_start({"ruvivudod", "--convert", job_file.string(),
                                                "--result", "o.json", "--bench-stages", "s.json"});
  ASSERT_TRUE(bench);
  EXPECT_EQ(bench->stages_path, "s.json");
  EXPECT_FALSE(bench->drop_report);

  // Without both switches the program starts as usual.
  for (std::vector<std::string> args :
       {std::vector<std::string>{"ruvivudod", "--convert", job_file.string()},
        std::vector<std::string>{"ruvivudod", "--convert", job_file.string(), "--result"}}) {
    // A start without a conversion is a success with an empty job, not a refusal; a --result with
    // no value after it counts as absent.
    auto plain = ruvivudod::convert::check_start(args);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->job);
  }
  EXPECT_EQ(ruvivudod::convert::watchdog_limit_for(0), std::chrono::minutes(2));
  EXPECT_EQ(ruvivudod::convert::watchdog_limit_for(9'999'999), std::chrono::minutes(2));
  EXPECT_EQ(ruvivudod::convert::watchdog_limit_for(10'000'000), std::chrono::minutes(3));
  EXPECT_EQ(ruvivudod::convert::watchdog_sentence(std::chrono::minutes(3)),
            "Ruze did not finish the conversion within 3 minutes, the time allowed for an input of "
            "this size");
  // 61 seconds is not a whole number of minutes, so the sentence names seconds, where 180 seconds
  // reads as 3 minutes.
  EXPECT_EQ(
      ruvivudod::convert::watchdog_sentence(std::chrono::seconds(61)),
      "Ruze did not finish the conversion within 61 seconds, the time allowed for an input of "
      "this size");
}

// The program itself, with no display at all.
struct Ran {
  int status = -1;
  std::string outcome;
};

// Runs the real program in a child process, so the changes to the environment never reach the test
// itself.
Ran run_program(const fs::path& dir, const std::vector<std::string>& extra,
                const std::vector<std::pair<std::string, std::string>>& env) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    // Set last, so a caller's value wins over the ones above.
    for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    std::vector<std::string> words = {ORVEL_BINARY, "--convert", (dir / "job.json").string(),
                                      "--result", (dir / "outcome.json").string()};
    words.insert(words.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete by now; adding to it
    // later could move them.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(ORVEL_BINARY, argv.data());
    ::_exit(127);
  }
  // This wait has no time limit: the program must end by itself.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The outcome is read only after the process has ended, so it cannot be half written. A status
  // of -1 means a signal ended it, and 127 that it could not be started.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "outcome.json")};
}

TEST(ConvertStart, TheProgramRefusesBeforeAnyWindowAndLeavesItsOutcome) {
  TempDir dir;
  const std::string output = (dir.path / "out.pdf").string();
  dir.write("out.pdf", "old");
  dir.write("job.json", job("orvd", "pdf", output));
  Ran ran = run_program(dir.path, {}, {{"RUVIVUDOD_BROWSER", "/bin/sh"}});
  EXPECT_EQ(ran.status, 1);
  // The whole text is compared, which fixes the order of the members and allows no trailing
  // newline.
  EXPECT_EQ(ran.outcome, "{\"ok\":false,\"pages\":null,\"notes\":[],\"error\":\"" + output +
                             " exists\",\"code\":\"exists\",\"outputs\":[]}");
  EXPECT_FALSE(fs::exists(dir.path / "data"));  // the shell never started
}

TEST(ConvertStart, AnAcceptedJobWithoutADisplayEndsWithAFailedOutcome) {
  TempDir dir;
  dir.write("job.json", job("orvd", "pdf", (dir.path / "out.pdf").string()));
  // /bin/sh exists, so it satisfies the browser check and the run gets as far as opening its
  // window.
  Ran ran = run_program(dir.path, {}, {{"RUVIVUDOD_BROWSER", "/bin/sh"}});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(
      ran.outcome.rfind("{\"ok\":false,\"pages\":null,\"notes\":[],\"error\":\"Ruze could not "
                        "open its window for the conversion: ",
                        0),
      0u)
      << ran.outcome;
  // Looked for separately, because the code comes after the reason for the failure, whose wording
  // is left open.
  EXPECT_NE(ran.outcome.find("\"code\":\"failed\""), std::string::npos);
}
