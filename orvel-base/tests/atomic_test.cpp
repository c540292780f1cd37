/*
 * Checks atomic file replacement on real files in a temporary folder: permission bits, links,
 * failures and leftover temporary files. Tests first set up files with known contents and modes,
 * then call the writer and compare contents, modes and the folder's listing. The listing matters
 * as much as the contents, because it exposes a temporary file left behind. Some tests change the
 * process-wide umask, which a guard object puts back at the end of the scope.
 */
#include "orvel_base/atomic.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.hpp"

namespace {

using orvel_base::fail;
using orvel_base::ok;
using orvel_base::replace_atomically_like;
using orvel_base::Status;
using orvel_base::write_atomic;

// Sets the umask for one test and restores it.
struct Umask {
  mode_t old;
  // `umask` reports the old mask only by setting a new one, so both happen in this one call.
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
};

TEST(Atomic, KeepsTheReplacedFilesBitsAndGivesNewFilesTheUmasksDefault) {
  TempDir dir;
  // Under 027 a plain new file gets 0666 & ~027 = 0640, which differs from both modes given to the
  // existing files below.
  Umask mask(027);
  const auto kept = dir / "private.txt";
  write_file(kept, "old");
  ::chmod(kept.c_str(), 0600);
  ASSERT_TRUE(write_atomic(kept, "new").ok());
  EXPECT_EQ(read_file(kept), "new");
  EXPECT_EQ(mode_of(kept), 0600u);

  const auto wide = dir / "shared.txt";
  write_file(wide, "old");
  ::chmod(wide.c_str(), 0664);
  ASSERT_TRUE(write_atomic(wide, "new").ok());
  // 0664 has a group write bit that the mask would clear, so this mode can only come from the
  // replaced file.
  EXPECT_EQ(mode_of(wide), 0664u);

  const auto fresh = dir / "fresh.txt";
  ASSERT_TRUE(write_atomic(fresh, "hello").ok());
  EXPECT_EQ(mode_of(fresh), 0640u);
  // Reading the mask must leave it in force.
  EXPECT_EQ(orvel_base::current_umask(), 027u);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"fresh.txt", "private.txt", "shared.txt"}));
}

TEST(Atomic, KeptCopyTakesTheOriginalsBits) {
  TempDir dir;
  const auto original = dir / "report.docx";
  const auto copy = dir / "report (original).docx";
  write_file(original, "original bytes");
  ::chmod(original.c_str(), 0640);
  // The copy exists beforehand with other contents and a tighter mode, so both must be replaced by
  // the original's.
  write_file(copy, "an earlier copy");
  ::chmod(copy.c_str(), 0600);
  ASSERT_TRUE(orvel_base::keep_original_copy(original, copy).ok());
  EXPECT_EQ(read_file(copy), "original bytes");
  EXPECT_EQ(mode_of(copy), 0640u);

  auto missing = orvel_base::keep_original_copy(dir / "gone.docx", dir / "gone copy.docx");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  // A failed copy must not leave an empty destination behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "gone copy.docx"));
}

TEST(Atomic, ASymbolicLinkIsFollowedAndKept) {
  TempDir dir;
  std::filesystem::create_directory(dir / "real");
  const auto real = dir / "real" / "doc.orvd";
  write_file(real, "old");
  ::chmod(real.c_str(), 0600);
  const auto link = dir / "link.orvd";
  // The link's target is relative, so it has to be resolved against the link's own folder and not
  // the working directory.
  std::filesystem::create_symlink("real/doc.orvd", link);

  ASSERT_TRUE(write_atomic(link, "new").ok());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
  EXPECT_EQ(mode_of(real), 0600u);
  EXPECT_EQ(dir.names(), (std::set<std::string>{"link.orvd", "real"}));
}

TEST(Atomic, PrivateWritesAreOwnerOnlyAndReplaceALinkInsteadOfFollowingIt) {
  TempDir dir;
  // With nothing masked, the 0600 expected below must come from `write_private` itself. The old
  // file's 0666 must not carry over either, unlike with `write_atomic`.
  Umask mask(0);
  const auto copy = dir / "doc.orvd.recover";
  write_file(copy, "old");
  ::chmod(copy.c_str(), 0666);
  ASSERT_TRUE(orvel_base::write_private(copy, "new").ok());
  EXPECT_EQ(read_file(copy), "new");
  EXPECT_EQ(mode_of(copy), 0600u);

  // A link planted where the copy goes is replaced; what it named is untouched.
  const auto elsewhere = dir / "elsewhere.txt";
  write_file(elsewhere, "not ours to write");
  const auto planted = dir / "planted.recover";
  std::filesystem::create_symlink(elsewhere, planted);
  ASSERT_TRUE(orvel_base::write_private(planted, "the copy").ok());
  EXPECT_FALSE(std::filesystem::is_symlink(planted));
  EXPECT_EQ(read_file(planted), "the copy");
  EXPECT_EQ(read_file(elsewhere), "not ours to write");
  EXPECT_EQ(dir.names(),
            (std::set<std::string>{"doc.orvd.recover", "elsewhere.txt", "planted.recover"}));
}

TEST(Atomic, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const auto target = dir / "doc.orvd";
  write_file(target, "precious");
  // The writer puts four bytes in the temporary file before failing, so a partial file exists to
  // be cleaned up. Its error text must come back unchanged.
  auto result = replace_atomically_like(target, target, [](int fd) -> Status {
    (void)!::write(fd, "half", 4);
    return fail("the writer gave up");
  });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "the writer gave up");
  EXPECT_EQ(read_file(target), "precious");
  EXPECT_EQ(dir.names(), std::set<std::string>{"doc.orvd"});

  // A missing folder fails when the temporary file is made.
  auto no_folder = write_atomic(dir / "nowhere" / "x.txt", "x");
  ASSERT_FALSE(no_folder.ok());
  EXPECT_EQ(no_folder.error(),
            "cannot write " + (dir / "nowhere" / "x.txt").string() + ": No such file or directory");
}

TEST(Atomic, PathsWithoutAFileNameAreRefusedBeforeAnythingIsCreated) {
  TempDir dir;
  // The three paths end in "..", are the root, or end in a slash, so none has a last component
  // that can name a file.
  for (const std::string& path :
       {(dir.path / "sub" / "..").string(), std::string("/"), (dir.path / "").string()}) {
    auto result = write_atomic(path, "x");
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), path + " is not a file path");
  }
  EXPECT_TRUE(dir.names().empty());
}

TEST(Atomic, LeftoversOfProcessesThatEndedAreRemovedOnTheNextWrite) {
  TempDir dir;
  const pid_t ended = ::fork();
  // `_exit` ends the child without running the exit handlers or flushing the buffers it inherited
  // from the test process.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  // Once `waitpid` has reaped the child, its id stands for a process that has ended, barring reuse
  // of the number.
  const std::string dead = std::to_string(ended), mine = std::to_string(::getpid());
  const auto doc = dir / "doc.orvd";
  write_file(doc, "saved");
  // The last three names each miss one condition: another document's name, a counter that is not a
  // number, and no process id or suffix.
  for (const std::string& name : std::vector<std::string>{
           "doc.orvd." + dead + "-3.tmp",    // a save killed mid-write: goes
           "doc.orvd." + mine + "-9.tmp",    // this process's own: stays
           std::string("doc.orvd.1-1.tmp"),  // a process that still runs: stays
           "other.orvd." + dead + "-1.tmp", "doc.orvd." + dead + "-x.tmp", "doc.orvd.notes"})
    write_file(dir / name, "partial");
  std::filesystem::create_directory(dir / ("doc.orvd." + dead + "-4.tmp"));  // not a file: stays

  ASSERT_TRUE(write_atomic(doc, "saved again").ok());
  // Of the entries made above, just the regular file with the dead process's id and the counter 3
  // is gone.
  EXPECT_EQ(dir.names(),
            (std::set<std::string>{"doc.orvd", "doc.orvd." + mine + "-9.tmp", "doc.orvd.1-1.tmp",
                                   "other.orvd." + dead + "-1.tmp", "doc.orvd." + dead + "-x.tmp",
                                   "doc.orvd.notes", "doc.orvd." + dead + "-4.tmp"}));
}

TEST(Atomic, AStrayTemporaryFileIsSteppedOver) {
  TempDir dir;
  const auto target = dir / "doc.txt";
  // Learn the temporary name in use from the open descriptor.
  std::string used;
  ASSERT_TRUE(replace_atomically_like(target, target, [&](int fd) -> Status {
                char link[4096];
                // `readlink` adds no terminating NUL, so the name's length has to come from `n`.
                const ssize_t n =
                    ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
                used.assign(link, static_cast<std::size_t>(n));
                return ok();
              }).ok());
  // doc.txt.<pid>-<n>.tmp: put a stray file where the next name will be.
  const std::size_t dash = used.rfind('-');
  // `stoull` stops at the dot: a name ending in "-7.tmp" gives 7, and the stray file gets 8. This
  // relies on the counter rising by one for each temporary name.
  const std::uint64_t n = std::stoull(used.substr(dash + 1));
  const std::string stray = used.substr(0, dash + 1) + std::to_string(n + 1) + ".tmp";
  write_file(stray, "stray");
  ASSERT_TRUE(write_atomic(target, "after the stray").ok());
  EXPECT_EQ(read_file(target), "after the stray");
  // The stray file must be neither overwritten nor renamed over the target. It carries this
  // running process's id, so it does not count as a leftover.
  EXPECT_EQ(read_file(stray), "stray");
}

}  // namespace
