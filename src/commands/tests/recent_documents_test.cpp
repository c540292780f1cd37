// The application's recent list (recent.json) and the suite list it feeds.
#include "commands/recent_documents.h"

#include <sys/stat.h>

#include <fstream>

#include "commands/converting.h"
#include "orvel_base/siphash.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

// The list lives under XDG_DATA_HOME, which the fixture points at root/data, so each test starts
// with no recent.json.
fs::path recent_file(const fs::path& root) {
  return root / "data" / "com.vazovoduzed.ruvivudod" / "recent.json";
}

// Pins the hash to fixed numbers. The keys are computed from the path alone, so a change to the
// rounds, the zero keys or the closing 0xFF would give every listed file a different key.
TEST(SipHash, MatchesTheReferenceAndTheListsKeys) {
  // SipHash-2-4 reference vectors (key 00..0f; messages 00, 00 01, ...).
  std::string key_msg;
  const std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
  EXPECT_EQ(orvel_base::siphash(2, 4, k0, k1, ""), 0x726fdb47dd0e0e31ull);
  // The length is given explicitly because a plain "\0" literal would convert to an empty string.
  EXPECT_EQ(orvel_base::siphash(2, 4, k0, k1, std::string(1, '\0')), 0x74f839c593dc67fdull);
  std::string fifteen;
  // Bytes 00 to 0e. Fifteen bytes make one full eight-byte block and seven left over, the longest
  // tail that still shares its block with the length byte.
  for (int i = 0; i < 15; ++i) fifteen.push_back(static_cast<char>(i));
  EXPECT_EQ(orvel_base::siphash(2, 4, k0, k1, fifteen), 0xa129ca6149be45e5ull);
  // Keys as the list writes them: SipHash-1-3, zero keys, path and 0xFF.
  EXPECT_EQ(recent_key(""), "r30406ea523c53def");
  EXPECT_EQ(recent_key("/home/ana/Notes.orvd"), "r2802c075eb32c85d");
  // A space and a two-byte UTF-8 letter: the path is hashed as raw bytes, without escaping.
  EXPECT_EQ(recent_key("/tmp/a b/\xC3\xBC.docx"), "r904875b5712e0ccc");
  // Twenty characters and the 0xFF make 21 bytes, that is two full blocks and a tail of five.
  EXPECT_EQ(recent_key("0123456789abcdef0123"), "rb74cd1c67a9dd82f");
}

TEST_F(CommandTest, TheListKeepsTwelveNewestFirstWithoutRepeats) {
  std::vector<std::string> ids;
  // Thirteen records for twelve places: row i then holds "Doc " + (12 - i), and Doc 0 has dropped
  // out.
  for (int i = 0; i < 13; ++i) {
    auto id = permit(file("doc" + std::to_string(i) + ".orvd", "x"));
    ids.push_back(id);
    ASSERT_TRUE(call("remember_document", {{"id", id}, {"title", "Doc " + std::to_string(i)}}).ok);
  }
  auto rows = call("recent_documents").value;
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0]["title"], "Doc 12");
  EXPECT_EQ(rows[11]["title"], "Doc 1");  // the oldest was pushed out
  // Pins the order of the fields: key comes first in the row as it is sent.
  EXPECT_EQ(rows[0].dump().substr(0, 8), "{\"key\":\"");
  EXPECT_EQ(rows[0]["name"], "doc12.orvd");

  // Again: moves to the front, under its new title, once.
  ASSERT_TRUE(call("remember_document", {{"id", ids[5]}, {"title", "Renamed"}}).ok);
  rows = call("recent_documents").value;
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0]["title"], "Renamed");
  int fives = 0;
  // Counted by file name, since the title has just changed and a leftover old row would carry the
  // old one.
  for (const auto& row : rows) fives += row["name"] == "doc5.orvd";
  EXPECT_EQ(fives, 1);

  // The file on disk: compact, keys as documented, private to the user's umask.
  auto text = read_all(recent_file(root));
  // rfind with position 0 matches only at the start, so this tests the prefix: each item is a
  // [path, title] pair, newest first.
  EXPECT_EQ(text.rfind(
                "{\"items\":[[\"" + (root / "docs" / "doc5.orvd").string() + "\",\"Renamed\"],", 0),
            0u);
}

TEST_F(CommandTest, RowsOpenWithAFreshIdAndDeletedFilesAreHidden) {
  auto keep = file("keep.orvd", "k");
  auto lose = file("lose.orvd", "l");
  ASSERT_TRUE(call("remember_document", {{"id", permit(keep)}, {"title", "Keep"}}).ok);
  ASSERT_TRUE(call("remember_document", {{"id", permit(lose)}, {"title", "Lose"}}).ok);
  auto rows = call("recent_documents").value;
  ASSERT_EQ(rows.size(), 2u);
  // Row 0 is "Lose", the last one remembered. Its key is kept to try it again once the file is
  // gone.
  std::string stale = rows[0]["key"];
  fs::remove(lose);
  // Taken after the deletion and before the next read, so a read that pruned the list on disk
  // would show as a newer time.
  auto before = fs::last_write_time(recent_file(root));
  rows = call("recent_documents").value;
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["title"], "Keep");
  EXPECT_EQ(fs::last_write_time(recent_file(root)), before);  // not rewritten

  auto r = call("open_recent", {{"key", stale}});
  EXPECT_EQ(r.error, stale + " is not in the recent list");
  r = call("open_recent", {{"key", rows[0]["key"]}});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["name"], "keep.orvd");
  // The row's key is no file id. open_recent issues an id, and the table must resolve it to the
  // path that was remembered.
  EXPECT_EQ(allowed->resolve(r.value["id"].get<std::string>()), keep.string());
}

TEST_F(CommandTest, ADamagedListReadsEmptyAndIsReplacedAtTheNextRecord) {
  // Nothing has been recorded yet, so the folder is missing, and ofstream does not create folders.
  fs::create_directories(recent_file(root).parent_path());
  // In turn: an item without its title, text that is no JSON, an object without items, and a good
  // list with text after it. Each reads as an empty list, not as an error.
  for (const char* damaged :
       {"{\"items\":[[\"/a\"]]}", "not json", "{}", "{\"items\":[]} trailing"}) {
    std::ofstream(recent_file(root), std::ios::trunc) << damaged;
    EXPECT_EQ(call("recent_documents").value, orvel_shell::OJson::array()) << damaged;
  }
  // The last damaged text is still on disk here, so the single row shows that it was replaced.
  auto id = permit(file("a.orvd", "a"));
  ASSERT_TRUE(call("remember_document", {{"id", id}, {"title", "A"}}).ok);
  EXPECT_EQ(call("recent_documents").value.size(), 1u);
}

TEST_F(CommandTest, NothingIsRecordedWhileConverting) {
  auto id = permit(file("job.orvd", "j"));
  convert::CONVERTING = true;
  auto r = call("remember_document", {{"id", id}, {"title", "Job"}});
  // Cleared before any assertion: a failing ASSERT leaves the test at once, and the global flag
  // would stay set for the tests that follow.
  convert::CONVERTING = false;
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(fs::exists(recent_file(root)));
}

TEST_F(CommandTest, TheListIsWrittenWhole) {
  // A crash cannot leave it empty: the file is replaced by rename, so a
  // second name for the old file keeps the old bytes.
  auto a = permit(file("a.orvd", "a"));
  ASSERT_TRUE(call("remember_document", {{"id", a}, {"title", "A"}}).ok);
  // Both names now share one file. A rewrite in place would show b.orvd under both, while a rename
  // gives only recent.json the new file.
  fs::create_hard_link(recent_file(root), root / "old-recent.json");
  ASSERT_TRUE(call("remember_document", {{"id", permit(file("b.orvd", "b"))}, {"title", "B"}}).ok);
  EXPECT_EQ(read_all(root / "old-recent.json").find("b.orvd"), std::string::npos);
  EXPECT_NE(read_all(recent_file(root)).find("b.orvd"), std::string::npos);
}

}  // namespace
}  // namespace ruvivudod::testing
