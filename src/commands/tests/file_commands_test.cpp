// Text files, data URLs, kept originals and the clock, on real files.
#include "commands/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "test_support.h"

namespace ruvivudod::testing {
namespace {

// The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
// stat follows links, so a link reports the mode of its target.
mode_t mode_of(const fs::path& p) {
  struct stat st;
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Counts the direct entries only, without going into subfolders; the iterator leaves out "." and
// "..".
size_t entries_in(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(CommandTest, TextFilesAreReadAsTheyAre) {
  auto id = permit(file("notes.md", "\xEF\xBB\xBF# Title\r\nline\n"));
  auto r = call("read_text_file", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, "\xEF\xBB\xBF# Title\r\nline\n");  // mark and line ends kept

  // A lone E9 byte is not valid UTF-8. The read is refused outright, so no text with replacement
  // characters reaches the caller, who might save it back.
  auto latin = file("latin1.txt", "caf\xE9");
  r = call("read_text_file", {{"id", permit(latin)}});
  EXPECT_EQ(r.error, "cannot read " + latin.string() + ": stream did not contain valid UTF-8");

  // A path without a file can still be permitted; the failure comes only when it is read.
  auto gone = root / "docs" / "gone.txt";
  r = call("read_text_file", {{"id", permit(gone)}});
  EXPECT_EQ(r.error, "cannot read " + gone.string() + ": No such file or directory");
}

TEST_F(CommandTest, ReadsAboveTheOpeningLimitsAreRefusedBeforeReading) {
  // Sparse files: their size is what counts, nothing is read.
  for (const char* name : {"huge.txt", "huge.png"}) {
    auto p = root / "docs" / name;
    int fd = ::open(p.c_str(), O_CREAT | O_WRONLY, 0644);
    // Extends the empty file to 629,145,600 bytes without writing data. The messages count a MB as
    // 1024 * 1024 bytes, hence exactly 600.
    ASSERT_EQ(::ftruncate(fd, 600ll * 1024 * 1024), 0);
    ::close(fd);
  }
  auto r = call("read_text_file", {{"id", permit(root / "docs" / "huge.txt")}});
  EXPECT_EQ(r.error, "huge.txt is 600 MB, more than the 512 MB that Ruze takes in as a text file.");
  r = call("read_as_data_url", {{"id", permit(root / "docs" / "huge.png")}});
  EXPECT_EQ(r.error,
            "huge.png is 600 MB, more than the 512 MB that Ruze takes in as a picture or file.");
  EXPECT_NE(r.error.rfind("too large: ", 0), 0u);
}

TEST_F(CommandTest, DataUrlsAreTypedByExtension) {
  struct Case {
    std::string name, bytes, url;
  };
  // The type comes from the extension alone, whatever its case, and falls back to octet-stream
  // when there is none or it is not known; ".hidden" counts as having none. The lengths cover each
  // base64 ending: three bytes need no padding, "wO" gets one "=", "a" gets two, and an empty file
  // leaves nothing after the comma.
  const Case cases[] = {
      {"photo.JPG", "\xFF\xD8\xFF", "data:image/jpeg;base64,/9j/"},
      {"notes", "", "data:application/octet-stream;base64,"},
      {"logo.svg", "<svg/>", "data:image/svg+xml;base64,PHN2Zy8+"},
      {"font.woff2", "wO", "data:font/woff2;base64,d08="},
      {".hidden", "a", "data:application/octet-stream;base64,YQ=="},
      {"clip.wav", "a", "data:application/octet-stream;base64,YQ=="},
  };
  for (const auto& c : cases) {
    auto r = call("read_as_data_url", {{"id", permit(file(c.name, c.bytes))}});
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    EXPECT_EQ(r.value, c.url) << c.name;
  }
  auto gone = root / "docs" / "gone.png";
  auto r = call("read_as_data_url", {{"id", permit(gone)}});
  EXPECT_EQ(r.error, "cannot open " + gone.string() + ": No such file or directory");

  // A drawing that declares entities is never handed to the page's renderer.
  auto bomb =
      file("bomb.svg", "<!DOCTYPE svg [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]><svg>&b;</svg>");
  // Here b expands to two copies of a, eight letters in all, and each further level would multiply
  // that. Declaring entities is enough for the refusal, however small the result.
  auto refused = call("read_as_data_url", {{"id", permit(bomb)}});
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "The drawing " + bomb.string() +
                               " declares entities of its own, which can make a small drawing take "
                               "minutes to show, so Ruze does not take it in.");
}

TEST_F(CommandTest, WritingReplacesTheFileWholeKeepingItsPermissionsAndLinks) {
  // The mode set next, 0600, is narrower than the 0644 a new file gets under a umask of 022, so it
  // survives only if the replacement takes over the old mode.
  auto target = file("out.md", "old");
  ::chmod(target.c_str(), 0600);
  auto id = permit(target);
  auto r = call("write_text_file", {{"id", id}, {"text", "new text"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, target.string());
  EXPECT_EQ(read_all(target), "new text");
  EXPECT_EQ(mode_of(target), 0600u);
  EXPECT_EQ(entries_in(root / "docs"), 1u);  // no temporary file left

  // Through a link: the file pointed at is replaced, the link stays.
  fs::create_symlink(target, root / "docs" / "link.md");
  // The link has to be resolved before the file is replaced: renaming a new file onto the link's
  // own path would put a plain file where the link was.
  r = call("write_text_file", {{"id", permit(root / "docs" / "link.md")}, {"text", "via link"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::is_symlink(root / "docs" / "link.md"));
  EXPECT_EQ(read_all(target), "via link");

  // A new file gets 0666 less the umask.
  mode_t old = ::umask(022);
  // The umask belongs to the whole process, so it is put back before any assertion can leave the
  // test. With 022, 0666 becomes 0644.
  r = call("write_text_file", {{"id", permit(root / "docs" / "new.md")}, {"text", ""}});
  ::umask(old);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(mode_of(root / "docs" / "new.md"), 0644u);

  // A folder that is not there: nothing is made, the text says why.
  r = call("write_text_file", {{"id", permit(root / "nowhere" / "a.md")}, {"text", "x"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("cannot write " + (root / "nowhere" / "a.md").string() + ": ", 0), 0u)
      << r.error;
}

TEST_F(CommandTest, KeepingTheOriginalMakesOneCopyOnce) {
  auto report = file("report.docx", "first");
  ::chmod(report.c_str(), 0640);
  auto id = permit(report);
  // The copy is placed beside the file, takes over its mode, and the answer is its bare name
  // without the folder.
  auto r = call("keep_original", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, "report.original.docx");
  EXPECT_EQ(read_all(root / "docs" / "report.original.docx"), "first");
  EXPECT_EQ(mode_of(root / "docs" / "report.original.docx"), 0640u);

  // The temporary stream closes at the end of this statement, so "second" is on disk before the
  // next call. That call must leave the first copy alone and answer null.
  std::ofstream(report, std::ios::trunc) << "second";
  r = call("keep_original", {{"id", id}});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_EQ(read_all(root / "docs" / "report.original.docx"), "first");

  struct Case {
    std::string name, copy;
  };
  // The word goes in before the last extension only, so "a.tar.gz" splits after "a.tar". A leading
  // dot does not start an extension, and a name without one gets the word at its end.
  for (const Case& c : {Case{"README", "README.original"}, Case{".profile", ".profile.original"},
                        Case{"a.tar.gz", "a.tar.original.gz"}}) {
    r = call("keep_original", {{"id", permit(file(c.name, "x"))}});
    EXPECT_EQ(r.value, c.copy);
    EXPECT_TRUE(fs::exists(root / "docs" / c.copy)) << c.copy;
  }
  // With no file at the path there is nothing to keep. That is a success with null, the same
  // answer as when a copy already exists.
  auto gone = permit(root / "docs" / "removed.docx");
  r = call("keep_original", {{"id", gone}});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
}

TEST_F(CommandTest, OurOwnTextWritesToAWatchedFileRaiseNothing) {
  auto target = file("watched.md", "v1");
  auto id = permit(target);
  ASSERT_TRUE(call("file_watch", {{"id", id}}).ok);
  // The first round also creates a copy next to the watched file and later rounds find it there.
  // Neither that nor the three writes may count as a change from outside.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(call("write_text_file", {{"id", id}, {"text", "ours " + std::to_string(i)}}).ok);
    ASSERT_TRUE(call("keep_original", {{"id", id}}).ok);
  }
  // Gives a delayed notice time to arrive, since an immediate look could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_TRUE(call("file_check", {{"id", id}}).ok);
  EXPECT_TRUE(emitted->wait(1, 0).empty());
}

// The second argument is in nanoseconds. The fraction takes three, six or nine digits, the fewest
// of these that lose nothing: 500000000 gives .500, 123456000 gives .123456, and 1 needs all nine.
TEST(NowIso, WritesAFractionOnlyWhenThereIsOne) {
  EXPECT_EQ(iso_time(1797076800, 0), "2026-12-12T12:00:00+00:00");
  EXPECT_EQ(iso_time(1797076800, 500000000), "2026-12-12T12:00:00.500+00:00");
  EXPECT_EQ(iso_time(1797076800, 123456000), "2026-12-12T12:00:00.123456+00:00");
  EXPECT_EQ(iso_time(1797076800, 1), "2026-12-12T12:00:00.000000001+00:00");
  EXPECT_EQ(iso_time(0, 0), "1970-01-01T00:00:00+00:00");
}

}  // namespace
}  // namespace ruvivudod::testing
