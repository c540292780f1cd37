// Opening, saving and exporting through the package component, by id.
#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>

#include "commands/converting.h"
#include "orvel_recent/recent.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

// Builds a full save_document argument set that differs between tests only in id and title. The
// tests take the result and overwrite single keys, so each case departs from a package that saves
// as it stands.
nlohmann::json save_args(const std::string& id, const std::string& title) {
  return {{"id", id},
          {"mime", "application/vnd.vazovoduzed.page"},
          {"manifest",
           {{"format", "vazovoduzed/page"},
            {"title", title},
            {"modified", "2026-12-12T09:05:07+00:00"}}},
          {"parts",
           {{"content/document.html",
             "<html><head><title>T</title></head><body><p>Hi</p></body></html>"},
            {"data/comments.json", "[]"}}},
          {"assets", {{"assets/dot.png", "data:image/png;base64,iVBORw0KGgo="}}}};
}

TEST_F(CommandTest, ASavedPackageOpensAgainWithItsContentAndStamps) {
  auto id = permit(root / "docs" / "Report.orvd");
  // The padded title tells two results apart: the manifest gives it back with its spaces, while
  // the recent list holds it trimmed.
  auto saved = call("save_document", save_args(id, "  Quarterly report  "));
  ASSERT_TRUE(saved.ok) << saved.error;
  EXPECT_EQ(saved.value, (root / "docs" / "Report.orvd").string());

  // A null "large" is accepted just as an absent one is; the other tests leave the key out.
  auto opened = call("open_document", {{"id", id}, {"large", nullptr}});
  ASSERT_TRUE(opened.ok) << opened.error;
  const auto& doc = opened.value;
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.items()) keys.push_back(k);
  // Comparing the whole vector pins the order of the keys as well as the set. A json object that
  // sorts its keys would list "assets" first and fail here.
  EXPECT_EQ(keys, (std::vector<std::string>{"manifest", "parts", "assets", "id",
                                            "name"}));  // no manifest_error
  EXPECT_EQ(doc["id"], id);
  EXPECT_EQ(doc["name"], "Report.orvd");
  EXPECT_EQ(doc["manifest"]["title"], "  Quarterly report  ");
  // rfind with position 0 can match only at the start, so this is a prefix test and the text after
  // the trailing space may vary.
  EXPECT_EQ(doc["manifest"]["generator"].get<std::string>().rfind("VazovOduzed Ruze ", 0), 0u);
  EXPECT_EQ(doc["assets"]["assets/dot.png"], "data:image/png;base64,iVBORw0KGgo=");
  // save_args sends this part without a generator tag, so the tag was added on the way. That is
  // why the HTML is searched here, while the comments part is compared whole.
  EXPECT_NE(
      doc["parts"]["content/document.html"].get<std::string>().find("<meta name=\"generator\""),
      std::string::npos);
  EXPECT_EQ(doc["parts"]["data/comments.json"], "[]");

  // Both recorded in the suite's list under the trimmed title.
  auto suite = orvel_recent::entries("page");
  // The save and the open concern one path, so they must share one entry and not add two.
  ASSERT_EQ(suite.size(), 1u);
  EXPECT_EQ(suite[0].title, "Quarterly report");
}

TEST_F(CommandTest, PartsComeBackExactlyThroughTheReplyText) {
  auto id = permit(root / "docs" / "Escapes.orvd");
  auto args = save_args(id, "Quotes \"and\" back\\slashes");
  // Mixes what JSON must escape (quotes, backslash, tab, line ends) with a two-byte letter, a line
  // separator, a character that needs a surrogate pair in JSON escapes, and a closing script tag.
  // It travels in a plain text part, because the HTML part gains a generator tag and would not
  // compare equal.
  const std::string tricky = "say \"hi\"\\ then\ttab\r\nline caf\u00e9 \u2028 \U0001F600 </script>";
  args["parts"]["data/notes.txt"] = tricky;
  ASSERT_TRUE(call("save_document", args).ok);
  auto opened = call("open_document", {{"id", id}});
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(opened.value["parts"]["data/notes.txt"], tricky);
  EXPECT_EQ(opened.value["manifest"]["title"], "Quotes \"and\" back\\slashes");
}

// The engine holds the reply as one string, in UTF-16 once one character is past
// ASCII: a reply whose characters past ASCII are few is written with them escaped,
// one made mostly of them as UTF-8; either way every value comes back exactly.
TEST_F(CommandTest, TheReplyTextEscapesCharactersPastAsciiWhenThatKeepsItShorter) {
  // 65,536 is a multiple of four, so the run of letters is valid base64 without padding. Its bulk
  // of ASCII makes a few other characters rare in the reply.
  const std::string picture = "data:image/png;base64," + std::string(64 * 1024, 'A');
  // Makes 8,000 characters. Each takes six ASCII characters as a JSON escape but three bytes in
  // UTF-8, so 48,000 against 24,000, and escaping no longer pays.
  const std::string cjk = [] {
    std::string t;
    for (int i = 0; i < 4000; ++i) t += "\u6587\u5b57";
    return t;
  }();
  struct Case {
    const char* name;
    std::string title, text, picture;
    // Whether the raw reply is expected to hold nothing but bytes below 0x80.
    bool ascii;
  };
  const std::vector<Case> cases = {
      {"plain", "Photos", "<p>Plain</p>", picture, true},
      {"a dash beside a picture", "Photos", "<p>One \u2014 dash, caf\u00e9 \U0001F600</p>", picture,
       true},
      {"a title past ASCII", "Caf\u00e9", "<p>Plain</p>", picture, true},
      {"mostly past ASCII", "T", "<p>" + cjk + "</p>", "data:image/png;base64,iVBORw0KGgo=", false},
  };
  for (const auto& c : cases) {
    auto id = permit(root / "docs" / (std::string(c.name) + ".orvd"));
    auto args = save_args(id, c.title);
    args["parts"]["data/notes.txt"] = c.text;
    args["assets"]["assets/big.png"] = c.picture;
    ASSERT_TRUE(call("save_document", args).ok) << c.name;
    auto opened = call("open_document", {{"id", id}});
    ASSERT_TRUE(opened.ok) << c.name << ": " << opened.error;
    // This looks at the reply text before parsing, since the parsed values are the same in either
    // form. The cast matters where char is signed: bytes from 0x80 up would be negative there and
    // would pass as ASCII.
    const bool ascii = std::all_of(opened.json.begin(), opened.json.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    EXPECT_EQ(ascii, c.ascii) << c.name;
    EXPECT_EQ(opened.value["parts"]["data/notes.txt"], c.text) << c.name;
    EXPECT_EQ(opened.value["manifest"]["title"], c.title) << c.name;
    EXPECT_EQ(opened.value["assets"]["assets/big.png"], c.picture) << c.name;
    EXPECT_EQ(opened.value["name"], std::string(c.name) + ".orvd") << c.name;
  }
}

TEST_F(CommandTest, APackageWithoutATitleIsRecordedUnderItsName) {
  auto id = permit(root / "docs" / "Untitled.orvd");
  // First a title of spaces only, then one that is a number and not a string. Both saves succeed,
  // and the one entry left carries the file name.
  auto args = save_args(id, "   ");
  ASSERT_TRUE(call("save_document", args).ok);
  args["manifest"]["title"] = 5;
  ASSERT_TRUE(call("save_document", args).ok);
  auto suite = orvel_recent::entries("page");
  ASSERT_EQ(suite.size(), 1u);
  EXPECT_EQ(suite[0].title, "Untitled.orvd");
}

TEST_F(CommandTest, NothingIsRecordedInTheSuiteListDuringAConversion) {
  auto id = permit(root / "docs" / "Job.orvd");
  // The flag is shared state, so it is cleared before the first assertion: a failing ASSERT
  // returns from the test at once and would leave it set for the tests that follow.
  convert::CONVERTING = true;
  auto saved = call("save_document", save_args(id, "Job"));
  auto opened = call("open_document", {{"id", id}});
  convert::CONVERTING = false;
  ASSERT_TRUE(saved.ok && opened.ok);
  EXPECT_TRUE(orvel_recent::entries("page").empty());
}

TEST_F(CommandTest, RefusalsComeFromTheTableAndThePackage) {
  EXPECT_EQ(call("save_document", save_args("f0", "x")).error, kRefusal);
  EXPECT_EQ(call("open_document", {{"id", "f0"}}).error, kRefusal);
  EXPECT_FALSE(fs::exists(root / "docs" / "Report.orvd"));

  // This id is a real one, so the table lets it through and the error comes from reading the
  // package. Only its prefix is compared.
  auto bad = permit(file("notes.orvd", "this is not a zip archive"));
  auto r = call("open_document", {{"id", bad}});
  EXPECT_EQ(r.error.rfind("not a document: ", 0), 0u) << r.error;

  // A lone E9 byte is not valid UTF-8. The path can be permitted, but opening it fails when the
  // path is needed as text.
  auto odd = permit(root / "caf\xE9" / "a.orvd");
  r = call("open_document", {{"id", odd}});
  EXPECT_NE(r.error.find("has characters in its name that RuvivUdod cannot use"),
            std::string::npos);

  auto args = save_args(permit(root / "docs" / "Broken.orvd"), "B");
  // "@" is outside the base64 alphabet, so the asset cannot be decoded. The whole save must then
  // fail and leave no file behind.
  args["assets"]["assets/x.png"] = "data:image/png;base64,@@@";
  r = call("save_document", args);
  EXPECT_EQ(r.error.rfind("assets/x.png does not decode", 0), 0u) << r.error;
  EXPECT_FALSE(fs::exists(root / "docs" / "Broken.orvd"));
}

TEST_F(CommandTest, SavingAWatchedPackageRaisesNoEvent) {
  auto id = permit(root / "docs" / "Watched.orvd");
  ASSERT_TRUE(call("save_document", save_args(id, "v1")).ok);
  // The watch starts after the first save, so that the file exists; the saves that follow are the
  // ones that must stay silent.
  ASSERT_TRUE(call("file_watch", {{"id", id}}).ok);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(call("save_document", save_args(id, "v" + std::to_string(i + 2))).ok);
  // The export goes to the same watched path, so this write has to be recognised as the program's
  // own too.
  ASSERT_TRUE(call("export_html", {{"id", id}, {"text", "<html><head></head></html>"}}).ok);
  // Silence can only be shown by waiting: a late notice needs time to arrive before the events are
  // read. The explicit check afterwards must find nothing to report either.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ASSERT_TRUE(call("file_check", {{"id", id}}).ok);
  EXPECT_TRUE(emitted->wait(1, 0).empty());
}

TEST_F(CommandTest, HtmlExportsCarryTheGenerator) {
  auto id = permit(root / "docs" / "page.html");
  auto r = call("export_html",
                {{"id", id}, {"text", "<html><head><title>A</title></head><body>x</body></html>"}});
  ASSERT_TRUE(r.ok) << r.error;
  auto html = read_all(root / "docs" / "page.html");
  // The tag goes directly after the opening head tag, ahead of the title that was already there.
  EXPECT_EQ(html.rfind("<html><head><meta name=\"generator\" content=\"VazovOduzed Ruze ", 0), 0u)
      << html;
}

}  // namespace
}  // namespace ruvivudod::testing

namespace ruvivudod::testing {
namespace {

TEST_F(CommandTest, RecoveryCopiesGoThroughTheTable) {
  // The file holds plain text and no package, yet the recovery commands work with its id.
  auto id = permit(file("Draft.orvd", "saved"));
  auto w = call("write_recovery", {{"id", id},
                                   {"manifest", {{"title", "Draft"}}},
                                   {"html", "<p>typed since the save</p>"},
                                   {"furniture", nlohmann::json::object()}});
  ASSERT_TRUE(w.ok) << w.error;
  auto r = call("read_recovery", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["html"], "<p>typed since the save</p>");
  EXPECT_TRUE(call("clear_recovery", {{"id", id}}).ok);
  EXPECT_EQ(call("read_recovery", {{"id", "f0"}}).error, kRefusal);
}

// Copies sent one after another without waiting (the larger first, so work
// run side by side would end out of order) are written in the order sent,
// and a clear sent after them clears the last.
TEST_F(CommandTest, RecoveryCommandsRunInTheOrderSent) {
  auto id = permit(file("Draft.orvd", "saved"));
  constexpr int kCopies = 12;
  std::mutex mutex;
  std::vector<int> answered;
  std::promise<void> all;
  // Hands a command over and returns without its answer. The number n is captured by value,
  // because the answer may come after this call has ended.
  auto send = [&](const std::string& cmd, const nlohmann::json& args, int n) {
    orvel_shell::Responder responder([&, n](orvel_shell::Reply r) {
      std::lock_guard lock(mutex);
      // A failed command is stored as a negative number, so the final comparison catches failures
      // as well as wrong order: a failing third copy would show as -3.
      answered.push_back(r.ok ? n : -n);
      // The count is tested under the lock and reaches 13 once, so the promise is set once;
      // setting it again would throw.
      if (answered.size() == kCopies + 1) all.set_value();
    });
    // Static, so that the reference passed on stays valid after this lambda returns.
    static const ShellCommands none;
    handle_command(app, orvel_shell::Invocation{cmd, args, "main", "ruvivudod://localhost"},
                   std::move(responder), none);
  };
  // The padding is (13 - i) times 256 KiB: copy 1 carries 3 MiB and copy 12 carries 256 KiB.
  for (int i = 1; i <= kCopies; ++i) {
    send("write_recovery",
         {{"id", id},
          {"manifest", {{"title", "Draft"}}},
          {"html", "<p>copy " + std::to_string(i) + "</p>" +
                       std::string(static_cast<size_t>(kCopies + 1 - i) << 18, 'x')},
          {"furniture", nlohmann::json::object()}},
         i);
  }
  send("clear_recovery", {{"id", id}}, kCopies + 1);
  // The future becomes ready only after the last answer is stored, so the list can be read below
  // without the lock.
  ASSERT_EQ(all.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  std::vector<int> in_order(kCopies + 1);
  for (int i = 0; i <= kCopies; ++i) in_order[i] = i + 1;
  EXPECT_EQ(answered, in_order);
  auto r = call("read_recovery", {{"id", id}});
  ASSERT_TRUE(r.ok) << r.error;
  // Having no recovery copy is a successful answer of null, not an error. The dump is cut to 80
  // characters because a leftover copy could run to megabytes.
  EXPECT_TRUE(r.value.is_null()) << r.value.dump().substr(0, 80);
}

}  // namespace
}  // namespace ruvivudod::testing
