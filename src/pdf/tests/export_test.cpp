/*
 * Runs export_pdf from request to finished file against a shell script in the browser's place, and
 * checks the target, the error text and what is left on disk. The test class points TMPDIR and
 * RUVIVUDOD_BROWSER into its own folder; a test writes name.pdf there and asks for it with
 * RUN=name in the page. Results are read back with facts_of or compared byte for byte. The last
 * test hands JSON straight to doc_meta_from_json and needs no browser.
 */
#include "pdf/export.h"

#include <gtest/gtest.h>

#include <chrono>

#include "env_guard.h"
#include "pdf_fixtures.h"

namespace ruvivudod::pdf::testing {
namespace {

using namespace std::chrono_literals;

// Exports go through a fake browser that copies the fixture named in the
// page ("RUN=name") to its output, or fails with the page's "FAIL:" text.
class Exporting : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path / "tmp");
    fs::create_directories(dir.path / "out");
    // `dir` was made before TMPDIR changes, so it lies outside this new folder. Starting empty,
    // the folder lets expect_no_leftovers demand that nothing at all remains in it.
    env.set("TMPDIR", (dir.path / "tmp").string());
    // FAIL is looked for before RUN. The sed pattern takes lower-case letters, digits and spaces,
    // so "FAIL:second run</p>" gives "second run"; a message with other characters would be cut at
    // the first of them.
    auto browser = fake_browser(
        dir.path, "browser",
        "if grep -q FAIL \"$PAGE\"; then sed -n 's/.*FAIL:\\([a-z0-9 ]*\\).*/\\1/p' \"$PAGE\" >&2; "
        "exit 1; fi\n"
        "name=$(sed -n 's/.*RUN=\\([a-z0-9]*\\).*/\\1/p' \"$PAGE\")\n"
        "cp \"" +
            dir.path.string() + "/$name.pdf\" \"$OUT\"");
    env.set("RUVIVUDOD_BROWSER", browser.string());
  }

  ExportRequest request(const std::string& html, std::vector<std::string> runs = {}) {
    ExportRequest r;
    r.target = dir.path / "out" / "doc.pdf";
    r.html = html;
    r.runs = std::move(runs);
    r.limit = 20s;
    return r;
  }

  // Nothing of the export is left in the temporary folder.
  void expect_no_leftovers() { EXPECT_TRUE(fs::is_empty(dir.path / "tmp")); }

  // Members are destroyed in reverse order, so `env` restores the variables before the folder they
  // point into is removed.
  TempDir dir;
  EnvGuard env;
  const Stamp stamp{"VazovOduzed Ruze 0.8.1", "A. Person", "2024-05-06T07:08:09Z"};
};

TEST_F(Exporting, OneRunIsStampedAndPutInPlaceWithoutTouchingNamesBesideIt) {
  dir.write("one.pdf", make_pdf({{595, 842, "ONE"}}, Fixture().with_tags().in("en")));
  // Links planted where a writer beside the target would put its files.
  fs::path victim = dir.write("victim", "keep");
  for (const char* name : {"doc.pdf.tmp", "doc.pdf.meta-tmp"})
    fs::create_symlink(victim, dir.path / "out" / name);

  ExportRequest r = request("<p>RUN=one</p>");
  r.meta = {"The title", "The author", "2024-01-02T03:04:05Z"};
  auto done = export_pdf(r, stamp);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(victim), "keep");
  EXPECT_TRUE(fs::is_symlink(dir.path / "out" / "doc.pdf.tmp"));
  // The whole listing is compared, so a further file left beside the target fails the test too.
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir.path / "out")) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"doc.pdf", "doc.pdf.tmp", "doc.pdf.meta-tmp"}));

  PdfFacts f = facts_of(r.target);
  EXPECT_EQ(f.title, "The title");
  EXPECT_EQ(f.producer, "VazovOduzed Ruze 0.8.1");
  // One run keeps the browser's tags and language.
  EXPECT_TRUE(f.struct_tree);
  EXPECT_EQ(f.lang, "en");
  expect_no_leftovers();
}

TEST_F(Exporting, RunsAreJoinedAndAFailingRunLeavesTheTargetAsItWas) {
  dir.write("a.pdf", make_pdf({{595, 842, "A"}}, Fixture().with_tags().in("en")));
  dir.write("b.pdf", make_pdf({{842, 595, "B"}}));
  // The html holds no marker, so a print of it could not give a PDF. Run b is landscape, which
  // makes page index 1 show that the order was kept, and run a may appear twice.
  auto done = export_pdf(request("<p>ignored</p>", {"RUN=a", "RUN=b", "RUN=a"}), stamp);
  ASSERT_TRUE(done) << done.error();
  PdfFacts f = facts_of(dir.path / "out" / "doc.pdf");
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.pages[1].media_box, (std::vector<double>{0, 0, 842, 595}));
  EXPECT_FALSE(f.struct_tree);
  // Run b has no language; the joined file takes "en" from the first run.
  EXPECT_EQ(f.lang, "en");
  expect_no_leftovers();

  fs::path target = dir.write("out/doc.pdf", "the old file");
  // The first run prints well, so this also shows that a partial result does not replace the
  // target. Two later runs fail, and the error is that of the earlier one in the list.
  auto failed = export_pdf(request("", {"RUN=a", "FAIL:second run", "FAIL:third run"}), stamp);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the browser produced no PDF: second run");
  EXPECT_EQ(read_file(target), "the old file");
  expect_no_leftovers();

  // One run in `runs` is not a run of its own: the html is printed.
  ASSERT_TRUE(export_pdf(request("<p>RUN=b</p>", {"RUN=a"}), stamp));
  // The landscape box belongs to b, named in the html; a, named in `runs`, would give 595 by 842.
  EXPECT_EQ(facts_of(target).pages[0].media_box, (std::vector<double>{0, 0, 842, 595}));
}

TEST_F(Exporting, AFileThatCannotBeStampedGoesOutAsPrinted) {
  // 705 bytes with the PDF signature: enough to pass as a printed file, yet without objects that
  // could be read for stamping.
  const std::string junk = "%PDF-" + std::string(700, 'j');
  dir.write("junk.pdf", junk);
  ::testing::internal::CaptureStderr();
  auto done = export_pdf(request("<p>RUN=junk</p>"), stamp);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << done.error();
  // A result of 0 from rfind with start 0 means the text begins with this; the reason inside the
  // parentheses is left open.
  EXPECT_EQ(err.rfind("export_pdf: the file's properties were not set (", 0), 0u) << err;
  EXPECT_NE(err.find("); written as made\n"), std::string::npos) << err;
  EXPECT_EQ(read_file(dir.path / "out" / "doc.pdf"), junk);
}

TEST_F(Exporting, APdfOverTheStampLimitIsWrittenAsMade) {
  // A sparse file: large on paper, cheap on disk.
  fs::path big = dir.path / "big.pdf";
  dir.write("big.pdf", "%PDF-1.4\n");
  // Growing the file fills it with zero bytes that need no disk blocks. One byte over the limit
  // tests the boundary itself.
  fs::resize_file(big, kStampLimit + 1);
  ::testing::internal::CaptureStderr();
  auto done = export_pdf(request("<p>RUN=big</p>"), stamp);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(err, "export_pdf: " + std::to_string(kStampLimit + 1) +
                     " bytes, over the stamp limit; written as made\n");
  EXPECT_EQ(fs::file_size(dir.path / "out" / "doc.pdf"), kStampLimit + 1);
  expect_no_leftovers();
}

TEST_F(Exporting, WithoutABrowserNothingIsWritten) {
  // An empty string is still a value for EnvGuard, so the variable is set to nothing and not
  // unset. The error quotes it as "".
  env.set("RUVIVUDOD_BROWSER", "");
  auto failed = export_pdf(request("<p>x</p>"), stamp);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "RUVIVUDOD_BROWSER is set to \"\", which is not a browser that exists. Unset it to use "
            "the one installed, or give a browser's path.");
  EXPECT_TRUE(fs::is_empty(dir.path / "out"));
  expect_no_leftovers();
}

TEST(ExportMeta, ReadsTheObjectOrTheArrayForm) {
  // Outer spaces are trimmed, the unknown key "extra" is ignored even though it is a number, and
  // the missing "created" becomes an empty string.
  auto object =
      doc_meta_from_json(nlohmann::json::parse(R"({"title":"  T  ","author":"A","extra":5})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->title, "T");
  EXPECT_EQ(object->author, "A");
  EXPECT_EQ(object->created, "");
  // The array form goes by position: title, author, created. A lone space trims down to an empty
  // author.
  auto array = doc_meta_from_json(nlohmann::json::parse(R"(["T", " ", "2024-01-01T00:00:00Z"])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->author, "");
  EXPECT_EQ(array->created, "2024-01-01T00:00:00Z");

  // A missing field is accepted but a null one is refused, and a fourth array element is an error
  // where an unknown object key is not.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"title":5})", "invalid type: integer `5`, expected a string"},
      {R"(["a","b","c","d"])",
       "invalid length 4, expected struct PdfDocMeta with at most 3 elements"},
      {R"("title")", "invalid type: string \"title\", expected struct PdfDocMeta"},
      {R"([null])", "invalid type: null, expected a string"},
  };
  for (const auto& [text, error] : refused) {
    auto r = doc_meta_from_json(nlohmann::json::parse(text));
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), error);
  }
}

}  // namespace
}  // namespace ruvivudod::pdf::testing
