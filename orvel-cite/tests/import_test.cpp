// BibTeX imports: the entries each item becomes, their stamps, the author
// entry, the file checks, and what a failed append leaves behind.
#include "orvel_cite/import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "orvel_cite/log.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using orvel_cite::Json;
using orvel_cite::Library;
using orvel_cite::entry::Entry;
namespace import = orvel_cite::import;
namespace log = orvel_cite::log;

// Runs BibTeX texts through the importer against a real library folder and reads the log back from
// disk to see what was written. The time is passed in, so each stamp can be predicted from this
// value and from what the library already holds. The fixture makes a new library for each test,
// and later imports in a test build on the entries of earlier ones. The last test needs no library
// and checks only which files are accepted for reading.
constexpr std::uint64_t kNow = 1700000000000;

class Imports : public ::testing::Test {
 protected:
  // Creation refuses a path that already exists, so the library goes into a subfolder that is not
  // there yet. If this assertion fails, GoogleTest does not run the test body.
  void SetUp() override {
    auto made = Library::create(home.root / "lib");
    ASSERT_TRUE(made) << made.error().text;
    library = std::move(*made);
  }
  std::vector<Entry> entries() {
    auto read = log::read_all(library.log_folder());
    EXPECT_TRUE(read);
    return read ? std::move(read->entries) : std::vector<Entry>{};
  }
  // Declared before the library so that it is built first and destroyed last, since the library's
  // folder lies inside it.
  TempHome home;
  Library library;
};

TEST_F(Imports, AnItemBecomesItsMembersThenDateAddedThenKeys) {
  auto result =
      import::bibtex(library, "@misc{k1, title = {T}, doi = {10.1000/X}}", kNow, std::nullopt);
  ASSERT_TRUE(result) << result.error().text;
  EXPECT_EQ(result->added, 1u);
  const auto written = entries();
  std::vector<std::string> fields;
  for (const Entry& e : written) fields.push_back(e.field);
  // The item's own members come in byte order, which puts the upper-case DOI before id. The two
  // fields the import adds follow them.
  EXPECT_EQ(fields, (std::vector<std::string>{"DOI", "id", "title", "type", "date-added", "keys"}));
  for (std::size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i].hlc.millis, kNow);
    // All six entries share one millisecond, so the counter, running from 0 to 5, is what keeps
    // them in order.
    EXPECT_EQ(written[i].hlc.counter, i);
    EXPECT_EQ(written[i].hlc.device, library.device());
    EXPECT_EQ(written[i].id, written[0].id);
  }
  EXPECT_EQ(written[0].id.size(), 26u);
  // The citation key is stored as an ordinary field; the work itself is named by the 26-character
  // id checked above.
  EXPECT_EQ(written[1].value, "k1");
  EXPECT_EQ(written[4].value, "2023-11-14T22:13:20Z");
  EXPECT_EQ(written[5].value,
            Json::parse(R"([{"keying": 2, "kind": "doi", "value": "10.1000/x"}])"));
  // Checks the written text as well, since comparing parsed values would not show the order of
  // members or the spacing.
  EXPECT_EQ(written[5].line().find(R"("value":[{"keying":2,"kind":"doi","value":"10.1000/x"}])") !=
                std::string::npos,
            true);
}

TEST_F(Imports, StampsFollowEverythingAlreadyInTheLibraryAndRiseWithinAMillisecond) {
  ASSERT_TRUE(import::bibtex(library, "@misc{a} @misc{b}", kNow, std::nullopt));
  // A clock behind the library's newest stamp still stamps later.
  ASSERT_TRUE(import::bibtex(library, "@misc{c}", kNow - 5000, std::nullopt));
  const auto written = entries();
  // Each bare item gives three entries: id, type and date-added.
  ASSERT_EQ(written.size(), 9u);  // no keys without title or DOI
  for (std::size_t i = 1; i < written.size(); ++i) {
    // The second import's wall time is five seconds behind, yet its entries keep the first
    // import's millisecond and go on counting from there.
    EXPECT_EQ(written[i].hlc.millis, kNow);
    EXPECT_GT(written[i].hlc, written[i - 1].hlc);
    // Within one import the counter rises by one per entry.
    if (i < 6) {
      EXPECT_EQ(written[i].hlc.counter, written[i - 1].hlc.counter + 1);
    }
  }
  auto state = library.state();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->live_works().size(), 3u);
}

TEST_F(Imports, NothingToImportWritesNothingButTheAuthor) {
  auto result = import::bibtex(library, "no entries here", kNow, std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->added, 0u);
  // An import that adds nothing does not even create this device's log file.
  EXPECT_FALSE(fs::exists(library.log_folder() / (library.device() + ".jsonl")));

  ASSERT_TRUE(import::bibtex(library, "", kNow, "Ann"));
  ASSERT_TRUE(import::bibtex(library, "", kNow + 1, "Bob"));
  ASSERT_TRUE(import::bibtex(library, "", kNow + 2, "   "));
  const auto written = entries();
  // Ann is recorded although the import is empty. Bob does not replace an author already set, and
  // a name of blanks is not written.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].field, "author");
  EXPECT_EQ(written[0].value, "Ann");
}

TEST_F(Imports, ProblemsComeBackAsLinesForThePerson) {
  auto result = import::bibtex(library, "@misc{ok}\n@string\n", kNow, std::nullopt);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->added, 1u);
  EXPECT_EQ(result->problems, (std::vector<std::string>{"line 3: an @string with no body"}));
}

// A write that fails part-way (the file size limit here) leaves the log as
// the append found it, so trying again adds each work once.
TEST_F(Imports, AFailedAppendLeavesTheLogAsItWas) {
  ASSERT_TRUE(import::bibtex(library, "@misc{first, title = {T}}", kNow, std::nullopt));
  const fs::path file = library.log_folder() / (library.device() + ".jsonl");
  const auto before = fs::file_size(file);
  std::string big;
  for (int i = 0; i < 200; ++i)
    big += "@misc{k" + std::to_string(i) + ", note = {" + std::string(200, 'n') + "}}\n";
  // The size limit holds for a whole process and, once lowered, its hard part cannot be raised
  // again without privilege, so it is set in a child. The parent keeps its own limit for the
  // second try.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Leaves room for 4096 more bytes, while the notes alone need 40000, so the write starts and
    // then fails. With SIGXFSZ ignored, the failure comes back as an error instead of killing the
    // child.
    const rlimit limit{static_cast<rlim_t>(before + 4096), static_cast<rlim_t>(before + 4096)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto result = import::bibtex(library, big, kNow + 10, std::nullopt);
    ::_exit(result ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The child's exit code is turned round: 0 means the import was refused, as wanted.
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the append should have failed";
  EXPECT_EQ(fs::file_size(file), before);
  auto retried = import::bibtex(library, big, kNow + 10, std::nullopt);
  ASSERT_TRUE(retried);
  auto state = library.state();
  // One work from the first import and 200 from the retry. A part left behind by the failed append
  // would show up as extra works.
  EXPECT_EQ(state->live_works().size(), 201u);
}

TEST(BibtexFiles, OnlyRegularUtf8FilesUpToTheCapAreRead) {
  TempHome home;
  const fs::path r = home.root;
  std::ofstream(r / "ok.bib") << "@misc{k}";
  std::ofstream(r / "latin1.bib") << "@misc{k, title = {caf\xE9}}";
  // Opening a FIFO that has no writer can block a reader, so a missing type check could hang this
  // test rather than fail it.
  ASSERT_EQ(::mkfifo((r / "fifo.bib").c_str(), 0600), 0);
  { std::ofstream(r / "huge.bib"); }
  // Sets the length to one byte over the cap without writing 64 MiB of data.
  fs::resize_file(r / "huge.bib", import::kBibtexCap + 1);
  EXPECT_EQ(*import::read_bibtex_file(r / "ok.bib"), "@misc{k}");
  EXPECT_EQ(import::read_bibtex_file(r / "latin1.bib").error().text,
            "cannot read latin1.bib: the file is not UTF-8 text. Save it as UTF-8 and import it "
            "again.");
  EXPECT_EQ(import::read_bibtex_file(r / "fifo.bib").error().text,
            "cannot read fifo.bib: it is not a regular file");
  EXPECT_EQ(import::read_bibtex_file(r / "huge.bib").error().text,
            "cannot read huge.bib: it is larger than the 64 MiB a BibTeX file may have");
  EXPECT_FALSE(import::read_bibtex_file(r / "missing.bib"));
}

}  // namespace
