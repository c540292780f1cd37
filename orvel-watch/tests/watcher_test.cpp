/*
 * Runs a real Watcher on files in a temporary folder and checks which findings reach its callback.
 * Each test edits, replaces or removes a file the way another program would, while the callback
 * stores its findings in the fixture's Seen. Tests that expect a report block in Seen::wait; tests
 * that expect silence sleep for kQuiet and then compare the count. The watcher is a local of the
 * test body, so it is destroyed before TearDown removes the folder and before the Seen its
 * callback refers to.
 */
#include "orvel_watch/watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvel_watch::Change;
using orvel_watch::Watcher;

namespace {

// Findings come in on the watcher's own threads, or on the test's thread during check(), so each
// method takes the lock before it touches events. Nothing clears events: counts in the tests are
// totals since the test began.
struct Seen {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::string, Change>> events;

  void add(const std::string& id, Change c) {
    std::lock_guard lock(m);
    events.emplace_back(id, c);
    cv.notify_all();
  }
  // Waits until `count` events arrived or the time is up; gives them all.
  std::vector<std::pair<std::string, Change>> wait(size_t count, std::chrono::milliseconds up_to) {
    std::unique_lock lock(m);
    // The condition is tested before sleeping, so an event that came in earlier is not missed. On
    // a timeout the caller gets the events so far, and its size check fails instead of the test
    // hanging.
    cv.wait_for(lock, up_to, [&] { return events.size() >= count; });
    return events;
  }
  size_t size() {
    std::lock_guard lock(m);
    return events.size();
  }
};

// The stream closes on return, so the whole text has been handed to the system before the test
// goes on.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class WatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side out of each other's folders;
    // remove_all clears what an earlier run with the same id may have left.
    dir = fs::temp_directory_path() /
          ("orvel-watch-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "report.orvd";
    write_file(file, "first version");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Long enough for a notification to settle and the periodic look to pass.
  static constexpr auto kQuiet = 700ms;
  // Settle 50 ms, poll 250 ms. Two poll periods and a settle make 550 ms, so the 700 ms of kQuiet
  // leaves time for an unwanted report to show itself.
  orvel_watch::Timing timing{50ms, 250ms};
  fs::path dir, file;
  Seen seen;
};

TEST_F(WatcherTest, AMissingFileIsRefusedAndNotWatched) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  auto watched = w.watch("f1", (dir / "gone.orvd").string());
  ASSERT_FALSE(watched.ok());
  EXPECT_EQ(watched.error(), "No such file or directory");
  EXPECT_FALSE(w.watched("f1"));
}

TEST_F(WatcherTest, ItsThreadsCarryTheirNamesAndAPipeIsNeverWaitedOn) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  std::multiset<std::string> names;
  // Linux lists one directory here for each thread of the process, and its comm file holds the
  // thread's name.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  EXPECT_EQ(names.count("orvel-watch"), 1u);
  // Linux keeps at most 15 characters of a thread name, and this one fills them exactly.
  EXPECT_EQ(names.count("orvel-watchpoll"), 1u);

  // A named pipe in a watched file's place is stamped by its metadata.
  const fs::path pipe = dir / "pipe.orvd";
  // Opening a pipe for reading normally blocks until a writer opens it, and no writer exists here,
  // so a watch that opened it that way would not return.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(w.watch("f1", pipe.string()).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(WatcherTest, AFailedWatchLeavesTheEarlierWatchOfTheId) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  EXPECT_FALSE(w.watch("f1", (dir / "gone.orvd").string()).ok());
  EXPECT_TRUE(w.watched("f1"));
  // Only the first watch can report this edit, so the event shows that its path and baseline
  // outlived the failed call.
  write_file(file, "changed by another program");
  auto events = seen.wait(1, 6s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, Change::Changed);
}

TEST_F(WatcherTest, AnOutsideChangeIsReportedOnceForEachNewState) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  write_file(file, "second version");
  auto events = seen.wait(1, 6s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(std::string("f1"), Change::Changed));

  // Judged again (periodic look, a check): the same finding raises nothing more.
  w.check("f1");
  std::this_thread::sleep_for(kQuiet);
  EXPECT_EQ(seen.size(), 1u);

  // A further different change is a new state.
  write_file(file, "third version, longer");
  // The total is awaited: one event from the second version and one from the third.
  events = seen.wait(2, 6s);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].second, Change::Changed);
}

TEST_F(WatcherTest, ATouchWithoutAChangeOfContentRaisesNothing) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  // The pause lets the clock move on, so the touch gives the file times other than those in the
  // baseline stamp. Null times mean now for both access and modification.
  std::this_thread::sleep_for(20ms);
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0);
  write_file(file, "first version");  // rewritten with the very same bytes
  std::this_thread::sleep_for(kQuiet);
  w.check("f1");
  EXPECT_EQ(seen.size(), 0u);
}

TEST_F(WatcherTest, RemovalIsReportedOnce) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  fs::remove(file);
  auto events = seen.wait(1, 6s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, Change::Removed);
  std::this_thread::sleep_for(kQuiet);
  // The file is still absent, but that state has been reported already, so the total stays at 1.
  w.check("f1");
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WatcherTest, ReplacementByRenameIsAChange) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  // The text is complete under another name before the rename, so the watched path goes from the
  // old file to a different one without being written itself.
  write_file(dir / "tmp", "saved by another editor");
  fs::rename(dir / "tmp", file);
  auto events = seen.wait(1, 6s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].second, Change::Changed);
}

TEST_F(WatcherTest, WritesUnderTheSavingGuardAreNeverReported) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  // Each round holds the guard for at least 120 ms, longer than the 50 ms settle. Three rounds
  // make at least 360 ms, more than one 250 ms poll period.
  for (int i = 0; i < 3; ++i) {
    auto ok = w.saving(
        "f1",
        [&] {
          write_file(dir / "tmp", "our own save " + std::to_string(i));
          std::this_thread::sleep_for(120ms);  // a slow write: looks fall inside it
          fs::rename(dir / "tmp", file);
          return true;
        },
        [](bool r) { return r; });
    EXPECT_TRUE(ok);
  }
  std::this_thread::sleep_for(kQuiet);
  w.check("f1");
  EXPECT_EQ(seen.size(), 0u);
}

TEST_F(WatcherTest, KeepTakesTheChangedFileAsTheBaseline) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  write_file(file, "changed outside");
  ASSERT_EQ(seen.wait(1, 6s).size(), 1u);
  // The file as changed becomes the baseline, so the looks that follow find it the same and the
  // total stays at 1.
  w.keep("f1");
  std::this_thread::sleep_for(kQuiet);
  w.check("f1");
  EXPECT_EQ(seen.size(), 1u);
  // Judged against the kept version, this is a new change, and it brings the total to 2.
  write_file(file, "changed outside once more");
  auto events = seen.wait(2, 6s);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].second, Change::Changed);
}

TEST_F(WatcherTest, UnwatchedAndUnknownIdsAreNothingToDo) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  w.unwatch("never");
  w.keep("never");
  w.check("never");
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  w.unwatch("f1");
  write_file(file, "changed after unwatch");
  std::this_thread::sleep_for(kQuiet);
  EXPECT_EQ(seen.size(), 0u);
}

TEST_F(WatcherTest, CheckJudgesAtOnceWithoutNotifications) {
  // A poll interval far away and no settle: only check() can find it in time.
  Watcher w(
      [&](const std::string& id, Change c) { seen.add(id, c); },
      orvel_watch::Timing{std::chrono::milliseconds(60000), std::chrono::milliseconds(60000)});
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  write_file(file, "edited");
  // The callback runs on this thread inside check(), so the event is already stored on return and
  // the count can be read without waiting.
  w.check("f1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.wait(1, 0ms)[0].second, Change::Changed);
}

TEST_F(WatcherTest, TwoIdsInOneFolderAreJudgedApart) {
  Watcher w([&](const std::string& id, Change c) { seen.add(id, c); }, timing);
  // Made before either watch begins, so the later edit is the one change the watcher has to
  // report.
  write_file(dir / "other.txt", "other");
  ASSERT_TRUE(w.watch("f1", file.string()).ok());
  ASSERT_TRUE(w.watch("f2", (dir / "other.txt").string()).ok());
  w.unwatch("f1");  // the folder stays watched for f2
  write_file(dir / "other.txt", "other, edited");
  auto events = seen.wait(1, 6s);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "f2");
}

}  // namespace
