// The Word commands with a fake reader and writer: the arguments are read
// whole before anything is touched, the save identity replaces what the page
// sent, and a refused or failed export leaves the file as it was.
#include "commands/word_commands.h"

#include <regex>

#include "docx_model/json.h"
#include "orvel_signin/identity.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

namespace model = orvel_docx::docx_model;

// Replaces the Word reader and writer with fakes that log their calls. The fakes read the members
// through this at each call, so a test can change the outcome between two requests.
class WordCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    // The base comes first, since it prepares the folder and the states. The WordIO registered
    // below is what the commands then find instead of the built-in one.
    CommandTest::SetUp();
    auto io = std::make_shared<WordIO>();
    io->read = [this](const std::string& path) -> orvel_base::Result<model::Document> {
      // Logged before the error check, so failed attempts count as well.
      read_paths.push_back(path);
      if (!reader_error.empty()) return orvel_base::fail(reader_error);
      return imported;
    };
    io->write = [this](const model::Document& doc, const std::string& time,
                       const std::string&) -> orvel_base::Result<orvel_docx::docx_export::Package> {
      // The document as the command hands it over, after stamping, which is what the identity test
      // inspects.
      written.push_back(doc);
      times.push_back(time);
      if (!writer_error.empty()) return orvel_base::fail(writer_error);
      return orvel_docx::docx_export::Package{"PK word bytes",
                                              {"1 picture was left out of the Word file."}};
    };
    app.manage(io);
  }

  model::Document imported;
  // Empty means success; any other text is returned as the fake's error.
  std::string reader_error, writer_error;
  std::vector<std::string> read_paths, times;
  std::vector<model::Document> written;
};

TEST_F(WordCommandsTest, ImportAnswersTheDocumentInItsHandoverForm) {
  // The quotes need escaping in JSON, so the comparisons below also cover that.
  imported.title = "Report \"Q3\"";
  imported.blocks.push_back(model::Block{});
  imported.blocks.back().kind = "p";
  imported.blocks.back().runs.push_back(model::Run{});
  imported.blocks.back().runs.back().text = "Hello";
  const auto id = permit(file("in.docx", "docx bytes"));
  auto r = call("import_docx", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  // The reply must be the handover text byte for byte; the parsed value is looked at only
  // afterwards.
  EXPECT_EQ(r.json, model::write_handover(imported));
  EXPECT_EQ(r.value["root"], "Document");
  EXPECT_EQ(r.value["model"]["title"], "Report \"Q3\"");
  EXPECT_EQ(r.value["model"]["blocks"][0]["runs"][0]["text"], "Hello");
  EXPECT_EQ(read_paths, std::vector<std::string>{(root / "docs" / "in.docx").string()});

  reader_error = "in.docx is not a Word document: it is not a ZIP archive.";
  r = call("import_docx", {{"id", id}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, reader_error);
  // reader_error is still set, yet the answer is the refusal: an id that does not resolve is
  // turned away before the reader is asked.
  EXPECT_EQ(call("import_docx", {{"id", "f0"}}).error, kRefusal);
}

// A job's input read ahead is read once: the page's import_docx of it takes
// that reading, a second import (or one of another file) reads the file.
TEST_F(WordCommandsTest, ImportTakesTheReadingDoneAheadOnceForItsFile) {
  imported.title = "Ahead";
  const auto path = file("in.docx", "docx bytes");
  const auto other = file("other.docx", "docx bytes");
  const auto id = permit(path);
  auto ahead = std::make_shared<WordReadAhead>();
  // Uses the registered fake, so the early reading is logged in read_paths like any other.
  ahead->start(path.string(), *app.state<WordIO>());
  app.manage(ahead);
  auto r = call("import_docx", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.json, model::write_handover(imported));
  // One entry, from the reading ahead: the import itself did not call the reader.
  EXPECT_EQ(read_paths, std::vector<std::string>{path.string()});
  // This path differs from the one read ahead, so the reader runs. The next import has the right
  // path, but its reading was already taken, so it runs again. That makes three entries: in,
  // other, in.
  EXPECT_TRUE(call("import_docx", {{"id", permit(other)}}).ok);
  EXPECT_TRUE(call("import_docx", {{"id", id}}).ok);
  EXPECT_EQ(read_paths, (std::vector<std::string>{path.string(), other.string(), path.string()}));

  // The reader's refusal, read ahead, is the import's answer.
  reader_error = "in.docx is not a Word document: it is not a ZIP archive.";
  read_paths.clear();
  ahead->start(path.string(), *app.state<WordIO>());
  EXPECT_EQ(call("import_docx", {{"id", id}}).error, reader_error);
  // An error read ahead is final: the import does not try the file a second time.
  EXPECT_EQ(read_paths.size(), 1u);
}

TEST_F(WordCommandsTest, ExportStampsTheSaveIdentityOverWhatThePageSent) {
  const auto path = file("out.docx", "old");
  const auto id = permit(path);
  auto r = call("export_docx", {{"id", id},
                                {"doc",
                                 {{"title", "T"},
                                  {"author", "Page Author"},
                                  {"generator", "Forged 1.0"},
                                  {"lastSavedBy", "Someone Else"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["path"], path.string());
  EXPECT_EQ(r.value["notes"], nlohmann::json::array({"1 picture was left out of the Word file."}));
  ASSERT_EQ(written.size(), 1u);
  // The expected values are computed by the same call the command makes, with the same application
  // name, so the test does not depend on who is signed in.
  const auto who = orvel_signin::identity::for_save("Ruze");
  EXPECT_EQ(written[0].generator, who.producer);
  EXPECT_EQ(written[0].last_saved_by, who.author.value_or(""));
  EXPECT_EQ(written[0].author, "Page Author");  // the document's own Author field
  EXPECT_EQ(written[0].title, "T");
  // Only the shape is checked, since the command takes the current time.
  EXPECT_TRUE(std::regex_match(times[0], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
      << times[0];
  EXPECT_EQ(read_all(path), "PK word bytes");
}

// Bad documents must be refused before the writer runs, with an error that names the argument and
// the reason.
TEST_F(WordCommandsTest, ARefusedDocumentTouchesNothing) {
  const auto path = file("keep.docx", "original bytes");
  const auto id = permit(path);
  struct Case {
    nlohmann::json doc;
    std::string reason;
  };
  // Blocks inside blocks, two levels each: 600 levels below the document.
  std::string deep = "[]";
  for (int i = 0; i < 300; ++i) deep = "[{\"kind\":\"columns\",\"blocks\":" + deep + "}]";
  // Two faults in one document give one reason, the one for blocks. An explicit null is not the
  // same as a missing field. A record may also come as an array with its fields in order, and
  // there the sixth element is the page size, which lacks its height.
  const Case cases[] = {
      {{{"blocks", 5}, {"title", 5}}, "invalid type: integer `5`, expected a sequence"},
      {5, "invalid type: integer `5`, expected struct Document"},
      {{{"blocks", {{{"style", "Body"}}}}}, "missing field `kind`"},
      {{{"pageNumbers", nullptr}}, "invalid type: null, expected a boolean"},
      {nlohmann::json::array({"t", "a", "", "", "", {{"widthMm", 1}}}), "missing field `heightMm`"},
      {{{"blocks", nlohmann::json::parse(deep)}},
       "the document is nested more than 512 levels deep"},
  };
  for (const auto& c : cases) {
    auto r = call("export_docx", {{"id", id}, {"doc", c.doc}});
    EXPECT_EQ(r.error, "invalid args `doc` for command `export_docx`: " + c.reason);
  }
  EXPECT_EQ(call("export_docx", {{"id", id}}).error,
            "invalid args `doc` for command `export_docx`: command export_docx missing required "
            "key doc");
  // The writer logs each call before anything else, so an empty log proves it was never reached.
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(read_all(path), "original bytes");
}

TEST_F(WordCommandsTest, AFailedWriteLeavesTheFileAsItWas) {
  const auto path = file("keep.docx", "original bytes");
  // The command returns the writer's error before it opens the target, so the old bytes stay.
  writer_error = "The picture 3 could not be written.";
  auto r = call("export_docx", {{"id", permit(path)}, {"doc", nlohmann::json::object()}});
  EXPECT_EQ(r.error, writer_error);
  EXPECT_EQ(read_all(path), "original bytes");
  // The writer would still fail here, but the unknown id is refused first.
  EXPECT_EQ(call("export_docx", {{"id", "f1"}, {"doc", nlohmann::json::object()}}).error, kRefusal);
}

// Runs on the plain fixture, which registers no WordIO, so word_io falls back to the built-in
// reader and writer.
TEST_F(CommandTest, TheBuiltInReaderRefusesWhatIsNoWordFileAndReadsWhatTheWriterWrote) {
  const auto path = file("a.docx", "x");
  const auto id = permit(path);
  const auto refused = call("import_docx", {{"id", id}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "not a .docx: the file is too short");
  // Exports over the same one-byte file through the same id, which stays valid although the file
  // was replaced.
  auto r =
      call("export_docx",
           {{"id", id}, {"doc", {{"blocks", {{{"kind", "p"}, {"runs", {{{"text", "Saved"}}}}}}}}}});
  ASSERT_TRUE(r.ok) << r.error;
  // Nothing was left out, and that must arrive as an empty array and not as null.
  EXPECT_EQ(r.value["notes"], nlohmann::json::array());
  const std::string bytes = read_all(path);
  EXPECT_TRUE(bytes.starts_with("PK"));
  EXPECT_TRUE(orvel_docx::docx_export::check_package(bytes));
  // Reads the written file back through the real reader, so the text has to survive the whole
  // round trip.
  const auto back = call("import_docx", {{"id", id}});
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_NE(back.value.dump().find("Saved"), std::string::npos);
  EXPECT_EQ(call("export_docx", {{"id", id}, {"doc", {{"blocks", 5}, {"title", 5}}}}).error,
            "invalid args `doc` for command `export_docx`: invalid type: integer `5`, expected a "
            "sequence");
}

}  // namespace
}  // namespace ruvivudod::testing
