// Conversions of the whole program under a display: the page receives the job
// in a hidden window and reports, the watchdog ends a run whose report never
// comes, and the page's web process ending ends the run. Each ends with an
// outcome and leaves no process of its own behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "ruvivudod-engine-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

// A file's text, or nothing when it cannot be read: a process may end between
// the opening of its /proc entry and the read, which the stream reports by
// throwing.
std::string slurp(const fs::path& p) {
  try {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

// The processes whose parent is `parent`, with their names.
std::vector<std::pair<pid_t, std::string>> children_of(pid_t parent) {
  std::vector<std::pair<pid_t, std::string>> out;
  for (auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != name.npos) continue;
    std::string stat = slurp(e.path() / "stat");
    auto open = stat.find('('), close = stat.rfind(')');
    if (open == stat.npos || close == stat.npos || close + 4 >= stat.size()) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z')
      out.emplace_back(std::stoi(name), stat.substr(open + 1, close - open - 1));
  }
  return out;
}

// A process's resident memory in KiB, 0 when it cannot be read.
long resident_kib(pid_t pid) {
  std::istringstream status(slurp(fs::path("/proc") / std::to_string(pid) / "status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

bool alive(pid_t pid) {
  std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  return close != stat.npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// One run of the program on a job, watched from here.
class Conversion {
 public:
  Conversion(const TempDir& dir, const nlohmann::json& job, std::vector<std::string> extra)
      : dir_(dir) {
    std::ofstream(dir.path / "job.json") << job.dump();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (dir.path / "cache").c_str(), 1);
      ::setenv("XDG_STATE_HOME", (dir.path / "state").c_str(), 1);
      ::setenv("RUVIVUDOD_BROWSER", "/bin/sh", 1);
      std::vector<std::string> words = {ORVEL_BINARY, "--convert", (dir.path / "job.json").string(),
                                        "--result", (dir.path / "outcome.json").string()};
      words.insert(words.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (auto& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      ::execv(ORVEL_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~Conversion() {
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // Waits for the end; the exit status, or -1 when it did not end in time.
  int wait(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      // Remember the helpers it starts, to see that they end with it.
      for (auto& child : children_of(pid_)) helpers_.insert(child.first);
      std::this_thread::sleep_for(50ms);
    }
    return -1;
  }

  nlohmann::json outcome() const {
    return nlohmann::json::parse(slurp(dir_.path / "outcome.json"), nullptr, false);
  }

  // Every helper process seen while it ran has ended within a few seconds.
  bool helpers_gone() const {
    for (int i = 0; i < 200; ++i) {
      bool any = false;
      for (pid_t p : helpers_) any = any || alive(p);
      if (!any) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

 private:
  const TempDir& dir_;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::set<pid_t> helpers_;
};

nlohmann::json job_of(const TempDir& dir, const std::string& from, const std::string& to,
                      bool hidden) {
  return {{"version", 1},
          {"input", (dir.path / ("missing." + from)).string()},
          {"output", (dir.path / ("out." + to)).string()},
          {"from", from},
          {"to", to},
          {"hidden_window", hidden}};
}

nlohmann::json job_for(const TempDir& dir, bool hidden) {
  return job_of(dir, "orvd", "pdf", hidden);
}

}  // namespace

TEST(ConversionRun, AHiddenWindowPageGetsTheJobAndItsReportEndsTheRun) {
  TempDir dir;
  Conversion run(dir, job_for(dir, true), {});
  int status = run.wait(120s);
  ASSERT_NE(status, -1) << "the conversion did not end";
  nlohmann::json outcome = run.outcome();
  ASSERT_TRUE(outcome.is_object()) << slurp(dir.path / "outcome.json");
  for (const char* key : {"ok", "pages", "notes", "error", "code", "outputs"})
    EXPECT_TRUE(outcome.contains(key)) << key;
  // The input does not exist, so the page cannot succeed; it reports that.
  EXPECT_EQ(outcome["ok"], false);
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(outcome["code"].is_string());
  EXPECT_TRUE(outcome["error"].is_string());
  // The page's own report, not the watchdog's.
  EXPECT_EQ(outcome["error"].get<std::string>().find("Ruze did not finish"), std::string::npos);
  EXPECT_TRUE(run.helpers_gone());
}

// Every kind of job: its page's report is lost, and the watchdog ends it.
TEST(ConversionRun, AReportThatNeverComesEndsByTheWatchdogWhateverTheJob) {
  const std::pair<const char*, const char*> kinds[] = {
      {"orvd", "pdf"}, {"docx", "pdf"}, {"docx", "orvd"}, {"orvd", "docx"}};
  for (const auto& [from, to] : kinds) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    TempDir dir;
    auto start = std::chrono::steady_clock::now();
    Conversion run(dir, job_of(dir, from, to, true), {"--test-watchdog", "6"});
    int status = run.wait(120s);
    ASSERT_NE(status, -1) << "the watchdog did not end the conversion";
    EXPECT_GE(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(run.outcome(),
              nlohmann::json::parse(R"({"ok":false,"pages":null,"notes":[],"error":"Ruze did not )"
                                    R"(finish the conversion within 6 seconds, the time allowed )"
                                    R"(for an input of this size","code":"failed","outputs":[]})"));
    EXPECT_FALSE(fs::exists(dir.path / (std::string("out.") + to)));
    EXPECT_TRUE(run.helpers_gone());
  }
}

TEST(ConversionRun, ThePagesWebProcessEndingEndsTheRun) {
  TempDir dir;
  Conversion run(dir, job_for(dir, false), {"--test-watchdog", "110"});
  pid_t web = 0;
  for (int i = 0; i < 1200 && !web; ++i) {
    for (auto& [pid, name] : children_of(run.pid()))
      if (name.find("WebKitWebProc") != std::string::npos) web = pid;
    if (!web) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(web, 0) << "no web process appeared";
  // Killed only once it has started for good: one killed while the program
  // still reads its first message from it takes the toolkit down with it,
  // which is not the case this test is about. On a loaded machine the start
  // can take seconds; a started web process holds tens of megabytes.
  for (int i = 0; i < 600 && resident_kib(web) < 40 * 1024; ++i) std::this_thread::sleep_for(50ms);
  std::this_thread::sleep_for(500ms);
  ::kill(web, SIGKILL);
  int status = run.wait(60s);
  ASSERT_NE(status, -1);
  EXPECT_EQ(status, 1);
  nlohmann::json outcome = run.outcome();
  EXPECT_EQ(outcome["code"], "failed");
  EXPECT_EQ(outcome["error"],
            "the page's web process ended before the conversion finished (it crashed)");
  EXPECT_TRUE(run.helpers_gone());
}
