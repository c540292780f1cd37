// The document named on the command line.
#include "commands/launch.h"

#include "test_support.h"

namespace ruvivudod::testing {
namespace {

class LaunchTest : public CommandTest {
 protected:
  void TearDown() override {
    set_launch_arguments({});
    CommandTest::TearDown();
  }
  Answer launch(std::vector<std::string> args) {
    args.insert(args.begin(), "ruvivudod");
    set_launch_arguments(args);
    return call("launch_document");
  }
};

TEST(Launch, OpensOnlyFourLetterDocumentExtensions) {
  for (const char* yes : {"a.docx", "a.orvd", "a.zitr", "A.DOCX", "a.OrVd", "/x/y.z/a.docx"}) {
    EXPECT_TRUE(is_launchable(yes)) << yes;
  }
  for (const char* no :
       {"a.doc", "a.docm", "a.docxx", "docx", ".docx", "a.txt", "a", "a.d\xC3\xB6x"}) {
    EXPECT_FALSE(is_launchable(no)) << no;
  }
}

TEST_F(LaunchTest, TheFirstExistingDocumentIsPermitted) {
  auto notes = file("notes.txt", "n");
  auto report = file("Report.ORVD", "r");
  auto r = launch({"-x", notes.string(), report.string()});
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.value["name"], "Report.ORVD");
  EXPECT_EQ(allowed->resolve(r.value["id"].get<std::string>()), report.string());
  // The path start-up reads a launched Word file ahead from is the same one.
  EXPECT_EQ(launch_path(), report.string());
  // The page would not ask here, but the refusal still names the text file.
  EXPECT_EQ(call("launch_refusal").value,
            "notes.txt was not opened: Ruze opens .orvd documents and Word .docx files");
  set_launch_arguments({"ruvivudod", notes.string()});
  EXPECT_EQ(launch_path(), std::nullopt);
}

TEST_F(LaunchTest, Cases) {
  auto docx = file("Letter.docx", "d");
  auto orvd = file("Plan.orvd", "p");
  auto png = file("photo.png", "p");
  fs::create_directories(root / "docs" / "Box.docx");
  auto dash = file("-report.docx", "d");
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> launched;  // the name, or nothing
    std::optional<std::string> refused;   // the refusal sentence, or nothing
  };
  const std::string tail = " was not opened: Ruze opens .orvd documents and Word .docx files";
  const Case cases[] = {
      {{docx.string()}, "Letter.docx", std::nullopt},
      {{orvd.string()}, "Plan.orvd", std::nullopt},
      {{(root / "docs" / "missing.orvd").string(), orvd.string()}, "Plan.orvd", std::nullopt},
      {{(root / "docs" / "missing.orvd").string()},
       std::nullopt,
       "missing.orvd was not opened: there is no such file"},
      {{(root / "docs" / "missing.orvd").string(), png.string()}, std::nullopt, "photo.png" + tail},
      {{(root / "docs" / "Box.docx").string()},
       "Box.docx",
       std::nullopt},  // a folder counts; not refused
      {{png.string()}, std::nullopt, "photo.png" + tail},
      {{"-report.docx"}, std::nullopt, std::nullopt},  // exists, but read as a switch
      {{}, std::nullopt, std::nullopt},
  };
  const auto cwd = fs::current_path();
  fs::current_path(root / "docs");  // so that "-report.docx" names a file
  ASSERT_TRUE(fs::exists(dash.filename()));
  for (const auto& c : cases) {
    auto r = launch(c.args);
    ASSERT_TRUE(r.ok);
    if (c.launched) {
      EXPECT_EQ(r.value["name"], *c.launched);
    } else {
      EXPECT_TRUE(r.value.is_null()) << r.value.dump();
    }
    auto refusal = call("launch_refusal");
    ASSERT_TRUE(refusal.ok);
    if (c.refused) {
      EXPECT_EQ(refusal.value, *c.refused);
    } else {
      EXPECT_TRUE(refusal.value.is_null()) << refusal.value.dump();
    }
  }
  fs::current_path(cwd);
}

}  // namespace
}  // namespace ruvivudod::testing
