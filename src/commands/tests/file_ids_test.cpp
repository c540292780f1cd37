// File ids, the table that issues them, path texts and the save-name rule.
#include <regex>
#include <set>

#include "commands/choosers.h"
#include "commands/path_text.h"
#include "orvel_base/utf8.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

TEST(FileIds, AreAnFAndThirtyTwoLowerCaseHexDigitsAndNeverRepeat) {
  const std::regex form("^f[0-9a-f]{32}$");
  std::set<std::string> seen;
  for (int i = 0; i < 2000; ++i) {
    // Making an id can fail, so the result is checked before its value is taken.
    auto id = new_id();
    ASSERT_TRUE(id.ok());
    EXPECT_TRUE(std::regex_match(id.value(), form)) << id.value();
    // insert reports false in second when the value is already in the set, which is how a repeat
    // would show.
    EXPECT_TRUE(seen.insert(id.value()).second);
  }
}

TEST(FileIds, ResolveOnlyTheExactIdIssued) {
  Allowed allowed;
  auto a = allowed.permit("/home/ana/Report.orvd");
  auto b = allowed.permit("/home/ana/Report.orvd");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(a.value().id, b.value().id);  // choosing again issues a new id
  // resolve gives an optional, and an empty one never equals a string, so this also checks that
  // the id was found. Issuing the second id must not cancel the first.
  EXPECT_EQ(allowed.resolve(a.value().id), "/home/ana/Report.orvd");
  EXPECT_EQ(allowed.resolve(b.value().id), "/home/ana/Report.orvd");
  EXPECT_EQ(a.value().name, "Report.orvd");

  std::string id = a.value().id;
  std::string upper = id;
  // toupper is undefined for negative values, hence the cast. The result always differs from the
  // id, because the leading "f" becomes "F".
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // An id has 33 characters, so the first 32 are one digit short. With the changed case, added
  // spaces, extra digit and empty text, this shows that the lookup neither trims, folds case nor
  // matches a prefix.
  for (const std::string& other :
       {upper, " " + id, id + " ", id.substr(0, 32), id + "0", std::string()}) {
    EXPECT_FALSE(allowed.resolve(other).has_value()) << other;
  }
}

TEST_F(CommandTest, AnIdFromAnotherTableIsRefusedByEveryFileCommand) {
  file("notes.txt", "hello");
  // An id of the same form that this table never recorded, such as one the
  // system-font library issues for a font face.
  auto font_id = new_id();
  ASSERT_TRUE(font_id.ok());
  const std::string refusal = kRefusal;
  // The commands below are compared with this same constant, so they would not notice an edit to
  // it; the fixed length does in most cases.
  EXPECT_EQ(refusal.size(), 123u);
  const std::vector<std::pair<std::string, nlohmann::json>> commands = {
      {"read_text_file", {}},
      {"write_text_file", {{"text", "x"}}},
      {"read_as_data_url", {}},
      {"keep_original", {}},
      {"reveal_in_folder", {}},
      {"file_watch", {}},
      {"remember_document", {{"title", "T"}}},
  };
  for (const auto& [cmd, extra] : commands) {
    // An entry without extra arguments is a null value here, which becomes an object when the id
    // is assigned. The others bring the arguments their command needs, so the id is what gets
    // refused.
    nlohmann::json a = extra;
    a["id"] = font_id.value();
    auto r = call(cmd, a);
    EXPECT_FALSE(r.ok) << cmd;
    EXPECT_EQ(r.error, refusal) << cmd;
  }
}

TEST(PathText, NamesAndExtensions) {
  struct Case {
    std::string path;
    std::optional<std::string> last, ext;
  };
  // An absent extension and an empty one are different answers: "README" and ".profile" have none,
  // while "notes." has an empty one. Trailing slashes and "." are skipped to find the last
  // component, but ".." and the root have no name at all.
  const Case cases[] = {
      {"/a/b/report.orvd", "report.orvd", "orvd"},
      {"/a/b/.profile", ".profile", std::nullopt},
      {"/a/b/archive.tar.gz", "archive.tar.gz", "gz"},
      {"/a/b/README", "README", std::nullopt},
      {"/a/b/dir/", "dir", std::nullopt},
      {"/a/b/..", std::nullopt, std::nullopt},
      {"/", std::nullopt, std::nullopt},
      {"notes.", "notes.", ""},
      {"/a/./", "a", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(last_component(c.path), c.last) << c.path;
    EXPECT_EQ(extension_of(c.path), c.ext) << c.path;
  }
}

TEST(PathText, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_TRUE(orvel_base::utf8::valid("Pr\xC3\xA9sentation"));
  EXPECT_FALSE(orvel_base::utf8::valid("caf\xE9"));
  // These three bytes would decode to U+D800, which UTF-8 does not allow.
  EXPECT_FALSE(orvel_base::utf8::valid("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(orvel_base::utf8::valid("\xF4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_EQ(orvel_base::utf8::lossy("caf\xE9.txt"), "caf\xEF\xBF\xBD.txt");
  EXPECT_EQ(orvel_base::utf8::lossy("\xE2\x82"),
            "\xEF\xBF\xBD");  // one truncated sequence, one mark
  EXPECT_EQ(display_name("/tmp/caf\xE9.orvd"), "caf\xEF\xBF\xBD.orvd");
  // The root has no last component, so the whole path is shown instead.
  EXPECT_EQ(display_name("/"), "/");
}

TEST(FileIds, PathsThatAreNotUtf8ArePermittedButNotUsedAsText) {
  Allowed allowed;
  auto chosen = allowed.permit("/tmp/caf\xE9/notes.txt");
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen.value().name, "notes.txt");
  // The table keeps the path's raw bytes, and the check for valid UTF-8 is made when the path is
  // wanted as text. The message itself has to be valid, so it shows the bad byte as a replacement
  // character.
  auto text = exact(*allowed.resolve(chosen.value().id));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(),
            "/tmp/caf\xEF\xBF\xBD/notes.txt has characters in its name that RuvivUdod cannot use. "
            "Rename the file "
            "and try again.");
}

TEST(FileIds, ChosenIsWrittenIdThenName) {
  Chosen c{"f1", "a \"b\".orvd"};
  EXPECT_EQ(c.to_json().dump(), R"({"id":"f1","name":"a \"b\".orvd"})");
}

TEST(SaveChooser, CompletesTheNameWithTheFirstOfferedExtension) {
  struct Case {
    std::string answered;
    std::vector<std::string> offered;
    std::string entered;
  };
  // An extension is kept if it is among those offered, compared without regard to case. Any other
  // is treated as part of the name, so "notes.txt" becomes "notes.txt.orvd". With nothing offered,
  // the answer stays as it is.
  const Case cases[] = {
      {"/d/Report", {"orvd", "docx"}, "/d/Report.orvd"},
      {"/d/Report.Docx", {"orvd", "docx"}, "/d/Report.Docx"},
      {"/d/Report.pdf", {"orvd", "docx", "pdf"}, "/d/Report.pdf"},
      {"/d/notes.txt", {"orvd", "docx"}, "/d/notes.txt.orvd"},
      {"/d/Report.DOCX", {"docx"}, "/d/Report.DOCX"},
      {"/d/.hidden", {"orvd"}, "/d/.hidden.orvd"},
      {"/d/anything", {}, "/d/anything"},
      {"/d/anything.xyz", {}, "/d/anything.xyz"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(completed_save_path(c.answered, c.offered), c.entered) << c.answered;

  Allowed allowed;
  // The name is completed before the path is permitted, so the id stands for the path with its
  // extension and not for the one typed.
  auto chosen = accept_save(allowed, "/d/Report", {"orvd"});
  ASSERT_TRUE(chosen.ok());
  EXPECT_EQ(chosen.value().name, "Report.orvd");
  EXPECT_EQ(allowed.resolve(chosen.value().id), "/d/Report.orvd");
}

TEST(SaveChooser, RemembersTheFolderOfTheLastChoice) {
  auto dir = fs::temp_directory_path();
  // The argument is the path of a file and its folder is what gets remembered; the file itself
  // need not exist.
  remember_folder((dir / "chosen.orvd").string());
  EXPECT_EQ(fs::path(starting_folder()), dir);
  remember_folder("/no/such/folder/file.orvd");  // gone: the next one is used
  EXPECT_NE(starting_folder(), "/no/such/folder");
}

}  // namespace
}  // namespace ruvivudod::testing
