// Log entries and their lines; appends under the lock with the repair of a
// torn last line; reading a synced folder that holds what it should not.
#include "orvel_cite/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "orvel_cite/fast_line.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Json;
using orvel_cite::entry::Entity;
using orvel_cite::entry::Entry;
using orvel_cite::hlc::Hlc;
namespace log = orvel_cite::log;

// Twelve lower-case characters, the form Writer::open accepts. The same id ends kStamp and is the
// default device of entry(), file() and writer(), so a default entry always matches the log it is
// appended to.
const std::string kDev = "aaaaaaaaaaaa";
const std::string kStamp = "2024-01-02T03:04:05.006Z-0001-aaaaaaaaaaaa";

// Builds an edit of work W. The last part of the stamp is fixed at 0, so entries of one device are
// ordered by millis alone, and two calls with the same millis and device give equal stamps.
Entry entry(std::uint64_t millis, std::string field = "title", Json value = "T",
            std::string device = kDev) {
  return Entry::make(Hlc{std::move(device), millis, 0}, Entity::Kind::Work, "W", std::move(field),
                     std::move(value));
}

// Binary mode keeps the bytes as they are on disk, which matters when counting line ends. A file
// that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file, so a test that wants to extend a log must pass the earlier text again.
// The temporary stream closes at the end of the statement, and the bytes are there for the next
// read.
void spit(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

TEST(Entries, LinesAreCompactWithKeysInOrderAndOtherKeysKept) {
  // The input has its keys out of order, an unknown key first, and the name "a" twice inside the
  // value. Reading it and writing it again has to put the known keys in their fixed order, move
  // "zz" to the end, sort the value's names and keep the later "a", which is null.
  const std::string line =
      R"({"zz":1,"hlc":")" + kStamp +
      R"(","field":"title","schema":1,"entity":"Work","id":"W","origin":"edit",)"
      R"("value":{"b":[1,-2,3.5],"a":"é\u0001\"","a":null}})";
  auto e = Entry::read_line(line);
  ASSERT_TRUE(e) << e.error();
  // Entity names are matched by case: "work" is the known kind, while "Work" becomes Other and
  // keeps its spelling, so writing the entry back does not change it.
  EXPECT_EQ(e->entity.kind(), Entity::Kind::Other);
  EXPECT_EQ(e->entity.name(), "Work");
  EXPECT_EQ(e->line(), R"({"hlc":")" + kStamp +
                           R"(","entity":"Work","id":"W","field":"title","value":{"a":null,)"
                           R"("b":[1,-2,3.5]},"schema":1,"origin":"edit","zz":1})");
  // The quick road and the shared reader agree.
  auto quick = orvel_cite::entry::read_line_quickly(line);
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->line(), e->line());
  auto again = Entry::read_line(e->line());
  ASSERT_TRUE(again);
  // Written lines are a fixed point: reading one and writing it once more changes nothing.
  EXPECT_EQ(again->line(), e->line());
}

TEST(Entries, MalformedLinesAreRefusedWithThePlace) {
  // This start is 88 characters long, and the columns below follow from it. A closing brace makes
  // 89, and `,"value":1}` makes 99. For a missing, repeated or out-of-range field the column is
  // the end of the record, not the place of the field.
  const std::string ok_start = R"({"hlc":")" + kStamp + R"(","entity":"work","id":"W","field":"f")";
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {"{}", "missing field `hlc` at line 1 column 2"},
      {ok_start + "}", "missing field `value` at line 1 column 89"},
      {ok_start + R"(,"value":1})", "missing field `schema` at line 1 column 99"},
      {ok_start + R"(,"value":1,"schema":1,"id":"X"})",
       "duplicate field `id` at line 1 column 119"},
      {ok_start + R"(,"value":1,"schema":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 111"},
      {ok_start + R"(,"value":1,"schema":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 119"},
      {R"({"hlc":"2024-01-02T03:04:05.006Z-0001-AAAAAAAAAAAA"})",
       "not a clock stamp: 2024-01-02T03:04:05.006Z-0001-AAAAAAAAAAAA at line 1 column 52"},
      {R"({"hlc":")" + kStamp + R"(","entity":7})",
       "data did not match any variant of untagged enum Entity at line 1 column 63"},
      {"[1]", "invalid type: sequence, expected struct Entry at line 1 column 3"},
      {"{\"hlc\":",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 8"},
      {ok_start + R"(,"value":1,"schema":1} x)",
       "syntax error while parsing value - invalid literal; expected end of input at line 1 "
       "column 112"},
      {std::string(200, '['),
       "the record is nested more than 128 levels deep at line 1 column 200"},
  };
  for (const Case& c : cases) {
    auto e = Entry::read_line(c.line);
    ASSERT_FALSE(e) << c.line;
    EXPECT_EQ(e.error(), c.message) << c.line;
    // The quick reader must give no result for each of these lines too, or the two readers would
    // disagree on what an entry is.
    EXPECT_FALSE(orvel_cite::entry::read_line_quickly(c.line)) << c.line;
  }
  // Nested values keep a repeated name's later value; the nesting limit holds.
  std::string deep =
      ok_start + R"(,"schema":1,"value":)" + std::string(127, '[') + std::string(127, ']') + "}";
  // The record's own object counts as one level, so 127 arrays inside it make exactly 128 and
  // pass, while 128 arrays make 129 and are refused.
  EXPECT_TRUE(Entry::read_line(deep));
  deep = ok_start + R"(,"schema":1,"value":)" + std::string(128, '[') + std::string(128, ']') + "}";
  EXPECT_FALSE(Entry::read_line(deep));
}

// GoogleTest builds a new fixture object for each test, so `home` is constructed anew each time.
// The log folder is not made here: tests that place files by hand must create it first.
class Logs : public ::testing::Test {
 protected:
  fs::path folder() const { return home.root / "log"; }
  fs::path file(const std::string& device = kDev) const { return folder() / (device + ".jsonl"); }
  // Each call opens a new Writer, so what one append knows of an earlier one has to come from the
  // file itself.
  log::Writer writer(const std::string& device = kDev) {
    auto w = log::Writer::open(folder(), device);
    EXPECT_TRUE(w);
    return *w;
  }
  // A failed read is recorded as a test failure and gives an empty Read, so the size checks in the
  // callers fail in turn before anything is indexed.
  log::Read read_all() {
    auto r = log::read_all(folder());
    EXPECT_TRUE(r) << r.error().text;
    return r ? *r : log::Read{};
  }
  TempHome home;
};

TEST_F(Logs, AppendsAreWholeLinesAndATornLineIsEndedFirst) {
  ASSERT_TRUE(writer().append({entry(1), entry(2)}));
  std::string text = slurp(file());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  // A write cut off in the middle of an entry.
  spit(file(), text + entry(3).line().substr(0, 30));
  log::Read r = read_all();
  ASSERT_EQ(r.entries.size(), 2u);
  ASSERT_EQ(r.malformed.size(), 1u);
  EXPECT_EQ(r.malformed[0].line, 3u);
  EXPECT_TRUE(r.malformed[0].torn);

  ASSERT_TRUE(writer().append({entry(4)}));
  r = read_all();
  ASSERT_EQ(r.entries.size(), 3u);
  EXPECT_EQ(r.entries.back().hlc.millis, 4u);
  ASSERT_EQ(r.malformed.size(), 1u);
  EXPECT_EQ(r.malformed[0].line, 3u);
  EXPECT_FALSE(r.malformed[0].torn);
}

TEST_F(Logs, WhatAnAppendRefusesOrSkips) {
  // An empty batch succeeds and leaves no file behind.
  ASSERT_TRUE(writer().append({}));
  EXPECT_FALSE(fs::exists(file()));
  // The first entry belongs to this device and the second does not. The whole batch is refused
  // before anything is written, so the log does not exist afterwards, not even with the first
  // entry.
  auto other = writer().append({entry(1), entry(2, "t", "x", "bbbbbbbbbbbb")});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text,
            "entry stamped by bbbbbbbbbbbb cannot go in aaaaaaaaaaaa's log: an import mints new "
            "entries, it does not copy them");
  EXPECT_FALSE(fs::exists(file()));
  auto bad = log::Writer::open(folder(), "ABCDEF012345");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, "ABCDEF012345 is not a device id, and a device id names a file");
  // A link in the device's own name is not written through.
  fs::create_directories(folder());
  // The link's target does not exist, so an open that followed the link could create it. The last
  // check shows that the refused append left nothing there.
  fs::create_symlink(home.root / "elsewhere", file());
  EXPECT_FALSE(writer().append({entry(1)}));
  EXPECT_FALSE(fs::exists(home.root / "elsewhere"));
}

// A device that takes none of the bytes ends the write with what happened,
// not with an error number it never gave.
TEST(LogWrites, ADeviceThatTakesNoBytesEndsTheWrite) {
  static int calls = 0;
  // A static is initialised once per process, so the count must be reset for a repeated run of
  // this test.
  calls = 0;
  // The first call takes 5 of the 10 bytes and the second takes none. Zero is not an error return,
  // so errno says nothing about it. The count of 2 shows that a short write is continued, but a
  // write of nothing is not tried again.
  const log::WriteCall half = [](int, const void*, size_t size) -> ssize_t {
    return ++calls == 1 ? static_cast<ssize_t>(size / 2) : 0;
  };
  const int fd = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const auto written = log::write_all_and_sync(fd, "0123456789", half);
  ::close(fd);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, "failed to write whole buffer");
  EXPECT_EQ(calls, 2);
}

TEST_F(Logs, ReadingSortsByStampAndSkipsBlankLinesAndOtherNames) {
  EXPECT_TRUE(read_all().entries.empty());  // no folder at all
  fs::create_directories(folder());
  spit(folder() / "bbbbbbbbbbbb.jsonl", entry(5, "b", 1, "bbbbbbbbbbbb").line() + "\n\n   \n" +
                                            entry(1, "b", 2, "bbbbbbbbbbbb").line() + "\n{}\n");
  spit(folder() / "aaaaaaaaaaaa.jsonl", entry(5, "a", 1).line() + "\n");
  // The name need not be a device id, nor match the device in the stamp, and the carriage return
  // before the line end does no harm.
  spit(folder() / "not-a-device.jsonl", entry(3, "n", 1).line() + "\r\n");
  // These three names are passed over: the extension is matched by case and in full, and something
  // must stand before it. Reading one of them would add "title2" to the list below.
  spit(folder() / "x.JSONL", entry(2).line() + "\n");
  spit(folder() / "x.json", entry(2).line() + "\n");
  spit(folder() / ".jsonl", entry(2).line() + "\n");
  log::Read r = read_all();
  std::vector<std::string> fields;
  for (const Entry& e : r.entries) fields.push_back(e.field + std::to_string(e.hlc.millis));
  // Equal stamps keep the order of the files' names.
  EXPECT_EQ(fields, (std::vector<std::string>{"b1", "n3", "a5", "b5"}));
  ASSERT_EQ(r.malformed.size(), 1u);
  EXPECT_EQ(r.malformed[0].line, 5u);
  EXPECT_EQ(r.malformed[0].message, "missing field `hlc` at line 1 column 2");
  EXPECT_FALSE(r.malformed[0].torn);
}

TEST_F(Logs, FilesThatAreNotPlainLogsAreSkippedWithoutHanging) {
  fs::create_directories(folder());
  spit(file(), entry(1).line() + "\n");
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so the
  // reader has to tell what a name is before it reads from it.
  ASSERT_EQ(::mkfifo((folder() / "x.jsonl").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder() / "zero.jsonl");
  fs::create_directory(folder() / "folder.jsonl");
  // The bytes FF and FE never occur in UTF-8. They spoil the whole file, so the entry after them
  // is not read either.
  spit(folder() / "conflict.jsonl", "\xFF\xFE" + entry(2).line() + "\n");
  const auto start = std::chrono::steady_clock::now();
  log::Read r = read_all();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(r.entries.size(), 1u);
  std::vector<std::string> why;
  // Each reason starts with the full path; this cuts off the folder and the separator after it.
  // The reasons come in the order of the names.
  for (const auto& s : r.skipped) why.push_back(s.why.substr(folder().string().size() + 1));
  EXPECT_EQ(why, (std::vector<std::string>{"conflict.jsonl is not UTF-8 text, so it was not read",
                                           "folder.jsonl is not a regular file, so it was not read",
                                           "x.jsonl is not a regular file, so it was not read",
                                           "zero.jsonl is a symbolic link, so it was not read"}));
}

TEST_F(Logs, AnOversizedLogIsSkipped) {
  fs::create_directories(folder());
  const fs::path big = folder() / "big.jsonl";
  { std::ofstream out(big); }
  // One byte over the cap is the smallest size that must be refused.
  fs::resize_file(big, log::kLogCap + 1);  // sparse: no disk used
  log::Read r = read_all();
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0].why, big.string() + " is larger than 256 MiB, so it was not read");
}

// Two processes append 1,000 entries each, one call per entry, to the same
// log at once: every line is whole and nothing is lost.
TEST_F(Logs, ConcurrentAppendersLeaveOnlyWholeLines) {
  ASSERT_TRUE(log::Writer::open(folder(), kDev));
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      // Each child opens its own Writer after the fork, so the two appenders share the file and no
      // Writer object.
      auto w = log::Writer::open(folder(), kDev);
      for (int i = 0; i < 1000; ++i) {
        // The children use millis 0 to 999 and 1000 to 1999, so no two stamps are equal. Values
        // run from 100 to 149 characters, which keeps the line lengths changing.
        Entry e = entry(static_cast<std::uint64_t>(c * 1000 + i), "f" + std::to_string(c),
                        std::string(100 + i % 50, 'x'));
        // A child must leave through _exit: returning would run the rest of the test, the
        // fixture's clean-up and the exit handlers a second time, in a copy of the parent.
        if (!w->append({e})) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    // Both children must have ended before the log is read, or the count of 2,000 would depend on
    // timing.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  log::Read r = read_all();
  EXPECT_EQ(r.entries.size(), 2000u);
  EXPECT_TRUE(r.malformed.empty());
}

}  // namespace
