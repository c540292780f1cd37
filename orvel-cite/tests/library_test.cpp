// The library folder: default places, the marker, creation, the device-id
// store, state and the author entry.
#include "orvel_cite/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "orvel_base/atomic.h"
#include "orvel_cite/log.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Library;
using orvel_cite::Marker;

// Follows a library from its place on disk to its first log line, comparing files byte for byte
// and errors word for word. A library is a folder with a marker, a log and a cache, while the
// device id that names this device's log file is kept outside it, in a per-account store under the
// library's id. Paths come from environment variables, so most tests set these within a temporary
// home before the first call. Small helpers read files whole and write them along with their
// parent folders.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the text is on file before the caller goes on.
void spit(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Puts the values in unescaped, so they must not contain quotes or backslashes. Schema 7 differs
// from the 1 that creation writes, which shows that opening does not insist on a known schema.
std::string marker(const std::string& id, const std::string& format = "dorarador-library") {
  return "{\"format\": \"" + format + "\", \"id\": \"" + id + "\", \"schema\": 7}";
}

// Three layers are set one after another, each overriding the one before: HOME, then the XDG
// folders, then the program's own variables. With HOME or XDG the path gets a "dorarador" folder
// of its own; the program's variables name the folder directly, so it is left out.
TEST(Library, DefaultPlacesFollowTheEnvironment) {
  TempHome home;
  const fs::path r = home.root;
  EXPECT_EQ(*Library::default_path(), r / "home/.local/share/dorarador/Default.ovct");
  EXPECT_EQ(*orvel_cite::account_store(), r / "home/.local/state/dorarador");
  TempHome::set("XDG_DATA_HOME", (r / "xdg-data").string());
  TempHome::set("XDG_STATE_HOME", (r / "xdg-state").string());
  EXPECT_EQ(*Library::default_path(), r / "xdg-data/dorarador/Default.ovct");
  EXPECT_EQ(*orvel_cite::account_store(), r / "xdg-state/dorarador");
  TempHome::set("DORARADOR_DATA", (r / "data").string());
  TempHome::set("DORARADOR_STORE", (r / "store").string());
  EXPECT_EQ(*Library::default_path(), r / "data/Default.ovct");
  EXPECT_EQ(*orvel_cite::account_store(), r / "store");
  // Only valid Unicode counts for the program's own variables.
  TempHome::set("DORARADOR_DATA", "\xFF");
  // A value that is not valid Unicode is passed over as if unset, so the XDG folder, still set
  // from above, applies again.
  EXPECT_EQ(*Library::default_path(), r / "xdg-data/dorarador/Default.ovct");
  TempHome::unset("DORARADOR_DATA");
  TempHome::unset("DORARADOR_STORE");
  TempHome::unset("XDG_DATA_HOME");
  TempHome::unset("XDG_STATE_HOME");
  TempHome::unset("HOME");
  // With every source gone, both lookups report an error instead of falling back to the current
  // folder.
  EXPECT_EQ(Library::default_path().error().text,
            "no HOME, XDG_DATA_HOME or LOCALAPPDATA, so there is nowhere to keep a library");
  EXPECT_EQ(orvel_cite::account_store().error().text,
            "no HOME, XDG_STATE_HOME or LOCALAPPDATA, so this account has nowhere to keep its "
            "device id");
}

// The first call creates the library and the second has to find the same one, with the same id and
// device. A new device id on each opening would start a new log file each time.
TEST(Library, OpeningTheDefaultCreatesItOnceAndKeepsTheDevice) {
  TempHome home;
  TempHome::set("DORARADOR_DATA", (home.root / "data").string());
  auto first = Library::open_default();
  ASSERT_TRUE(first) << first.error().text;
  const fs::path path = home.root / "data/Default.ovct";
  EXPECT_EQ(first->path(), path);
  EXPECT_TRUE(fs::is_directory(path / "log"));
  EXPECT_TRUE(fs::is_directory(path / "cache"));
  const std::string text = slurp(path / "library.json");
  // The whole file is compared, so indentation, the order of members and the missing final line
  // break are all part of what is checked.
  EXPECT_EQ(text, "{\n  \"format\": \"dorarador-library\",\n  \"id\": \"" + first->marker().id +
                      "\",\n  \"schema\": 1\n}");
  EXPECT_EQ(first->marker().id.size(), 26u);
  const fs::path device = home.root / "home/.local/state/dorarador/devices" / first->marker().id;
  // The store file is named after the library's id and holds the bare device id with no line
  // break.
  EXPECT_EQ(slurp(device), first->device());
  // Nothing but the library is left beside it.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home.root / "data")) ++entries;
  // Creation must not leave any working files or folders next to the library.
  EXPECT_EQ(entries, 1u);

  auto second = Library::open_default();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->device(), first->device());
  EXPECT_EQ(second->marker().id, first->marker().id);
}

// Even an empty folder counts as something already there, and the refusal leaves it empty.
TEST(Library, CreateNeverWritesOverAnything) {
  TempHome home;
  fs::create_directories(home.root / "empty");
  auto refused = Library::create(home.root / "empty");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text,
            (home.root / "empty").string() +
                " is already there. Creating a library never writes over anything.");
  EXPECT_TRUE(fs::is_empty(home.root / "empty"));
}

// The rows go through the checks in turn: a folder, a marker in it, readable JSON, the needed
// fields, the right format name and an id of the right shape. Ten characters are enough for an id,
// nine are not, and a hyphen is refused. The columns follow from the marker text: the valid marker
// is 64 characters long, so in "trailing" the space is column 65 and the stray x column 66.
TEST(Library, OpenRefusesWhatIsNoLibrary) {
  TempHome home;
  const fs::path r = home.root;
  spit(r / "file", "x");
  fs::create_directories(r / "bare");
  struct Case {
    std::string name;
    std::string marker;  // empty: none written
    std::string message;
  } cases[] = {
      {"file", "", (r / "file").string() + " is not a folder, and a library is one"},
      {"missing", "", (r / "missing").string() + " is not a folder, and a library is one"},
      {"bare", "",
       (r / "bare").string() + " has no library.json, so it is a folder and not a library"},
      {"garbled", "{\"format\": ",
       (r / "garbled/library.json").string() +
           " is not readable as a library marker: syntax error while parsing value - unexpected "
           "end of input; expected '[', '{', or a literal at line 1 column 12"},
      {"no-schema", R"({"format": "dorarador-library", "id": "0123456789"})",
       (r / "no-schema/library.json").string() +
           " is not readable as a library marker: missing field `schema` at line 1 column 51"},
      {"twice", R"({"format": "a", "format": "b", "id": "x", "schema": 1})",
       (r / "twice/library.json").string() +
           " is not readable as a library marker: duplicate field `format` at line 1 column 54"},
      {"trailing", marker("0123456789") + " x",
       (r / "trailing/library.json").string() +
           " is not readable as a library marker: syntax error while parsing value - invalid "
           "literal; expected end of input at line 1 column 66"},
      {"other-format", marker("0123456789", "zotero"),
       (r / "other-format/library.json").string() + " says it is zotero, which is not a library"},
      {"short-id", marker("012345678"),
       (r / "short-id/library.json").string() +
           " has an id that is not a library id (\"012345678\"), so it is not opened"},
      {"hyphen-id", marker("01234-56789"),
       (r / "hyphen-id/library.json").string() +
           " has an id that is not a library id (\"01234-56789\"), so it is not opened"},
  };
  for (const Case& c : cases) {
    // Rows without a marker use what was set up above, or for "missing" nothing at all.
    if (!c.marker.empty()) spit(r / c.name / "library.json", c.marker);
    auto opened = Library::open(r / c.name);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().text, c.message) << c.name;
  }
  // A long id, any schema and unknown keys are fine.
  spit(r / "long/library.json", marker(std::string(40, 'Z')));
  auto opened = Library::open(r / "long");
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(opened->marker().schema, 7u);
}

TEST(DeviceIds, TheStoreKeepsOneIdPerLibrary) {
  TempHome home;
  TempHome::set("DORARADOR_STORE", (home.root / "store").string());
  const fs::path file = home.root / "store/devices/0123456789";
  spit(file, "0123456789ab\n");
  // A line break after the id is accepted when reading.
  EXPECT_EQ(*orvel_cite::device_id("0123456789"), "0123456789ab");
  spit(file, "0123456789AB");
  // Upper case makes the id invalid. It is reported and left alone, because minting another would
  // cut this device off from the log it has already written.
  EXPECT_EQ(orvel_cite::device_id("0123456789").error().text,
            file.string() +
                " does not hold a device id. Removing it mints a new one and orphans this device's "
                "log.");
  EXPECT_EQ(slurp(file), "0123456789AB");  // never repaired
  EXPECT_EQ(orvel_cite::device_id("a\"b").error().text, "\"a\\\"b\" is not a library id");
  auto fresh = orvel_cite::device_id("ABCDEFGHIJ");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(slurp(home.root / "store/devices/ABCDEFGHIJ"), *fresh);
  struct stat st;
  ASSERT_EQ(::stat((home.root / "store/devices/ABCDEFGHIJ").c_str(), &st), 0);
  // The file gets the ordinary permissions of a new file: with a umask of 022 that is 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~orvel_base::current_umask());
}

// Processes racing to mint the device id of one library all end with the id
// that won, and the file never holds less than a whole id.
TEST(DeviceIds, RacingMintersAgree) {
  TempHome home;
  TempHome::set("DORARADOR_STORE", (home.root / "store").string());
  // One pipe per child. The parent closes its write end before the next fork, so later children do
  // not inherit it and a read ends if its child dies without writing.
  int pipes[8][2];
  pid_t children[8];
  for (int c = 0; c < 8; ++c) {
    ASSERT_EQ(::pipe(pipes[c]), 0);
    children[c] = ::fork();
    if (children[c] == 0) {
      auto id = orvel_cite::device_id("RACE000000");
      // An error is sent in place of the id, so a failing child shows its reason in the test
      // output.
      const std::string out = id ? *id : "error: " + id.error().text;
      (void)!::write(pipes[c][1], out.data(), out.size());
      ::_exit(0);
    }
    ::close(pipes[c][1]);
  }
  std::set<std::string> ids;
  for (int c = 0; c < 8; ++c) {
    char buf[256];
    // Waits until the child has written or exited. An id is 12 bytes sent in one write, so a
    // single read gets it whole.
    const ssize_t n = ::read(pipes[c][0], buf, sizeof buf);
    ::close(pipes[c][0]);
    ::waitpid(children[c], nullptr, 0);
    // A child that sent nothing adds an empty string, which fails one of the checks below: as a
    // second member beside a real id, or as a device id if all are empty.
    ids.insert(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  ASSERT_EQ(ids.size(), 1u) << *ids.begin();
  EXPECT_TRUE(orvel_cite::hlc::is_device_id(*ids.begin())) << *ids.begin();
  // The id they agree on must also be the one on file, or the next start would use another.
  EXPECT_EQ(slurp(home.root / "store/devices/RACE000000"), *ids.begin());
}

// With no earlier entries to follow, the first stamp takes the given time unchanged, with counter
// 0.
TEST(Library, SetAuthorOnAnEmptyLibraryStampsTheWallClock) {
  TempHome home;
  auto library = Library::create(home.root / "lib");
  ASSERT_TRUE(library) << library.error().text;
  ASSERT_TRUE(library->set_author("Ann", 1700000000000));
  const std::string text = slurp(library->log_folder() / (library->device() + ".jsonl"));
  // The author entry describes the log itself: its entity is "log" and its id is the device. The
  // closing line break matters, since the next entry is appended straight after it.
  EXPECT_EQ(text, "{\"hlc\":\"2023-11-14T22:13:20.000Z-0000-" + library->device() +
                      "\",\"entity\":\"log\",\"id\":\"" + library->device() +
                      "\",\"field\":\"author\",\"value\":\"Ann\",\"schema\":1}\n");
  auto state = library->state();
  ASSERT_TRUE(state);
  // The stamp asked about equals the author entry's own, so the author already holds at that very
  // stamp and not only after it.
  EXPECT_EQ(state->author_of({library->device(), 1700000000000, 0}), "Ann");
}

}  // namespace
