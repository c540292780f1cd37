/*
 * Pins an Outcome's JSON form from both sides: the exact text outcome_json dumps, what
 * outcome_from_json accepts and refuses, and the file write_outcome leaves behind. The first two
 * tests stay in memory. The last works inside a temporary directory of its own and reads files
 * back with slurp.
 */
#include "orvel_convert/outcome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using orvel_convert::Outcome;

namespace {

// Binary mode leaves the bytes unconverted. A file that cannot be opened reads as an empty string,
// so it shows up as a failed comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvel-outcome-XXXXXX").string();
    // mkdtemp rewrites the X's inside pattern, so it needs a writable buffer, and its result
    // points into that buffer; path copies the text before pattern goes away.
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// The comparison is on text, not on parsed JSON, so key order and spacing count, and an unset
// value must appear as null rather than be left out.
TEST(Outcome, IsWrittenCompactlyWithItsSixKeysInOrder) {
  Outcome failed = orvel_convert::failure("exists", "out.pdf exists");
  EXPECT_EQ(
      orvel_convert::outcome_json(failed).dump(),
      R"({"ok":false,"pages":null,"notes":[],"error":"out.pdf exists","code":"exists","outputs":[]})");
  Outcome done;
  done.ok = true;
  done.pages = 2;
  done.notes = {{"lost", "Comments are not kept"}};
  EXPECT_EQ(
      orvel_convert::outcome_json(done).dump(),
      R"({"ok":true,"pages":2,"notes":[{"kind":"lost","what":"Comments are not kept"}],"error":null,"code":null,"outputs":[]})");
}

TEST(Outcome, FromThePageOnlyOkIsRequired) {
  auto bare = orvel_convert::outcome_from_json(nlohmann::json::parse(R"({"ok":true})"));
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_TRUE(bare->ok);
  EXPECT_FALSE(bare->pages || bare->error || bare->code);
  EXPECT_TRUE(bare->notes.empty() && bare->outputs.empty());

  // The unknown key extra is ignored, and outputs may be missing.
  auto full = orvel_convert::outcome_from_json(nlohmann::json::parse(
      R"({"ok":false,"pages":null,"notes":[{"kind":"changed","what":"x"}],"error":"e","code":"export","extra":1})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->notes.size(), 1u);
  EXPECT_EQ(*full->code, "export");

  const char* refused[] = {
      R"([])",
      R"({})",
      R"({"ok":1})",
      R"({"ok":true,"pages":-1})",
      R"({"ok":true,"pages":4294967296})",
      R"({"ok":true,"pages":1.5})",
      R"({"ok":true,"notes":[{"kind":"lost"}]})",
      R"({"ok":true,"notes":{}})",
      R"({"ok":true,"error":3})",
      R"({"ok":true,"outputs":[1]})",
  };
  for (const char* text : refused)
    EXPECT_FALSE(orvel_convert::outcome_from_json(nlohmann::json::parse(text))) << text;
}

TEST(Outcome, ReplacesTheFileWholeAndSaysWhenItCannot) {
  TempDir dir;
  // The old content is far longer than the new JSON, so a writer that failed to truncate would
  // leave x's for the comparison to catch.
  fs::path out = dir.path / "outcome.json";
  { std::ofstream(out) << std::string(4096, 'x'); }
  // A link planted where a careless writer would put its temporary file.
  fs::path victim = dir.path / "victim";
  std::ofstream(victim) << "keep";
  fs::create_symlink(victim, dir.path / "outcome.json.tmp");

  ASSERT_TRUE(orvel_convert::write_outcome(out, orvel_convert::failure("job", "bad")));
  EXPECT_EQ(slurp(out),
            R"({"ok":false,"pages":null,"notes":[],"error":"bad","code":"job","outputs":[]})");
  EXPECT_EQ(slurp(victim), "keep");

  fs::path nowhere = dir.path / "missing" / "outcome.json";
  auto r = orvel_convert::write_outcome(nowhere, Outcome{});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "cannot write the result " + nowhere.string() + ": No such file or directory");
}
