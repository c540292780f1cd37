/*
 * Exercises the recent lists on real files under a temporary state folder, calling record and
 * entries and also looking at the raw text of the list. Raw access lets the tests check the line
 * format and plant a damaged line. One test forks several writers to put the locking and trimming
 * under load.
 */
#include "orvel_recent/recent.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test starts from an empty folder named after the process id, so test processes running at
// once do not share lists. XDG_STATE_HOME must point there before the first call, since list_path
// builds on it.
class SuiteRecent : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("orvel-recent-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "docs");
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path doc(const std::string& name) {
    fs::path p = root / "docs" / name;
    std::ofstream(p) << "x";
    return p;
  }
  std::string list_text() {
    std::ifstream in(*orvel_recent::list_path("page"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
};

TEST_F(SuiteRecent, AppendsOneWholeLinePerRecordWithTheCanonicalPath) {
  fs::path a = doc("Notes.orvd");
  fs::create_symlink(a, root / "docs" / "link.orvd");
  ASSERT_TRUE(orvel_recent::record("page", (root / "docs" / "link.orvd").string(), "Notes").ok());
  ASSERT_TRUE(orvel_recent::record("page", a.string(), "Notes, line\nbreak").ok());
  std::string text = list_text();
  // The second title holds a line break, but it is escaped in the JSON, so two records still mean
  // two newlines.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // A match at position 0 makes this a prefix test. The first record went through the link, yet
  // the line must name the file it points to.
  EXPECT_EQ(
      text.rfind("{\"path\":\"" + a.string() + "\",\"app\":\"page\",\"title\":\"Notes\",\"at\":\"",
                 0),
      0u);
  auto list = orvel_recent::entries("page");
  ASSERT_EQ(list.size(), 1u);  // one per path, the newest
  EXPECT_EQ(list[0].title, "Notes, line\nbreak");
  // The list may be readable and writable by its owner only, mode 0600.
  EXPECT_EQ(fs::status(*orvel_recent::list_path("page")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SuiteRecent, RefusesKeysThatCouldLeaveTheFolder) {
  for (const char* key : {"", "../page", "Page", "a/b", "page.jsonl"}) {
    EXPECT_FALSE(orvel_recent::record(key, doc("a.orvd").string(), "A").ok()) << key;
  }
}

TEST_F(SuiteRecent, TrimsToTheNewestPathsOnceTheListGrowsLong) {
  // With 200 bytes of title in each line, 400 records make over 80,000 bytes, past the 65,536 of
  // kTrimAbove, so at least one trim must happen.
  std::string title(200, 't');
  for (int i = 0; i < 400; ++i) {
    fs::path p = doc("d" + std::to_string(i % 120) + ".orvd");
    ASSERT_TRUE(orvel_recent::record("page", p.string(), title).ok());
  }
  EXPECT_LE(fs::file_size(*orvel_recent::list_path("page")), orvel_recent::kTrimAbove + 1024);
  auto list = orvel_recent::entries("page");
  // A trim leaves 50 paths and later records add to them, while the names repeat after 120, which
  // gives both bounds.
  ASSERT_GE(list.size(), orvel_recent::kKeepPaths);
  ASSERT_LE(list.size(), 120u);
  // The newest record (i = 399 → d39) comes first, the one before it next.
  EXPECT_EQ(fs::path(list[0].path).filename(), "d39.orvd");
  EXPECT_EQ(fs::path(list[1].path).filename(), "d38.orvd");
}

TEST_F(SuiteRecent, DamagedLinesAreSkippedNotFatal) {
  ASSERT_TRUE(orvel_recent::record("page", doc("a.orvd").string(), "A").ok());
  {
    std::ofstream out(*orvel_recent::list_path("page"), std::ios::app);
    // No newline ends this text, so the next record lands on the same line. The joined line is not
    // valid JSON and is skipped, taking entry "b" with it.
    out << "{\"path\":\"/half";  // a line cut short
  }
  ASSERT_TRUE(orvel_recent::record("page", doc("b.orvd").string(), "B").ok());
  auto list = orvel_recent::entries("page");
  // The cut line swallowed the start of the next one; "a" survives.
  ASSERT_GE(list.size(), 1u);
  EXPECT_EQ(list.back().title, "A");
}

TEST_F(SuiteRecent, ConcurrentWritersNeverInterleaveLines) {
  fs::path p = doc("shared.orvd");
  std::vector<pid_t> kids;
  // The 800 records together outgrow kTrimAbove, so trims replace the file while other writers
  // wait for its lock. That is the case the inode check in record handles.
  for (int k = 0; k < 4; ++k) {
    pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0; i < 200; ++i) {
        if (!orvel_recent::record("page", p.string(), "writer " + std::to_string(k)).ok())
          std::_Exit(1);
      }
      // _Exit ends the child on the spot; returning would run the rest of the test and TearDown,
      // deleting the folder the other writers use.
      std::_Exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(list_text());
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line.rfind("{\"path\":", 0), 0u) << line;
    EXPECT_EQ(line.back(), '}') << line;
  }
  // The exact count is not fixed: all records share one path, so a trim reduces the list to a
  // single line.
  EXPECT_GT(lines, 0);
}

}  // namespace
