// A chosen path opens at once whatever it names: a regular file is read, every
// other kind is refused with a phrase, and none of them blocks.
#include "orvel_base/files.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using orvel_base::open_regular;

// A fresh folder for one test, removed with its contents when the test's scope ends, including
// after a failed ASSERT.
struct Folder {
  fs::path path;
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "orvel-files-XXXXXX").string();
    // `mkdtemp` writes the chosen name over the X's, so it needs a modifiable string.
    path = ::mkdtemp(pattern.data());
  }
  ~Folder() { fs::remove_all(path); }
};

TEST(OpenRegular, RefusesWhatIsNoFileWithoutBlocking) {
  Folder dir;
  const fs::path file = dir.path / "notes.txt";
  std::ofstream(file) << "hello";
  const fs::path fifo = dir.path / "pipe.orvd";
  // No process opens the pipe for writing, so an ordinary blocking open for reading would wait
  // here indefinitely.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path loop = dir.path / "loop.orvd";
  // The link names itself, so following it fails with the system's own error instead of reaching a
  // file kind.
  fs::create_symlink(loop, loop);
  const fs::path socket_path = dir.path / "sock.orvd";
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  // Binding is what creates the socket's entry in the folder.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    fs::path path;
    std::string error;  // empty: opens
  };
  const Case cases[] = {
      {file, ""},
      {fifo, "it is a named pipe, not a file"},
      {dir.path, "it is a folder, not a file"},
      {"/dev/zero", "it is a character device, not a file"},
      {socket_path, "it is a socket, not a file"},
      {loop, "Too many levels of symbolic links"},
      {dir.path / "gone.orvd", "No such file or directory"},
  };
  // One time limit covers the whole table, so a single slow open is enough to fail the test.
  const auto start = std::chrono::steady_clock::now();
  for (const Case& c : cases) {
    auto opened = open_regular(c.path);
    if (c.error.empty()) {
      ASSERT_TRUE(opened) << c.path << ": " << opened.error();
      EXPECT_EQ(opened->size, 5u);
      char buffer[8];
      // The buffer has room for eight bytes, so a count of 5 shows that reading starts at the
      // beginning and ends with the file.
      EXPECT_EQ(::read(opened->fd.get(), buffer, sizeof buffer), 5);
    } else {
      ASSERT_FALSE(opened) << c.path;
      EXPECT_EQ(opened.error(), c.error) << c.path;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  ::close(sock);
}

TEST(OpenRegular, ALinkIsRefusedWhenNotFollowedAndReadsStopOneBytePastTheLimit) {
  Folder dir;
  const fs::path file = dir.path / "ten.txt";
  std::ofstream(file) << "0123456789";
  fs::create_symlink(file, dir.path / "link.txt");
  auto followed = open_regular(dir.path / "link.txt");
  ASSERT_TRUE(followed);
  // Passing false refuses the link itself, although the same path opened when followed.
  auto refused = open_regular(dir.path / "link.txt", false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "it is a symbolic link, not a file");

  // The extra byte tells a caller that the file exceeds the limit. Limit 4 yields 5 bytes and
  // limit 9 yields 10, both over; limit 10 also yields 10, which fits.
  for (auto [limit, read] : {std::pair{4u, "01234"}, {9u, "0123456789"}, {10u, "0123456789"}}) {
    // Opening again each round puts the read offset back at zero.
    auto opened = open_regular(file, false);
    ASSERT_TRUE(opened);
    auto bytes = orvel_base::read_up_to(opened->fd.get(), limit);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, read) << limit;
  }
}

}  // namespace
