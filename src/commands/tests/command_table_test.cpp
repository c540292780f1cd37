// The command table fed straight to the handler: every name, every required
// key, wrong types, optional nulls, exact-name misses and how each runs.
#include "commands/command_table.h"

#include <set>

#include "orvel_base/base64.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

using args::Kind;

// A value of the argument's type that the reader accepts.
nlohmann::json sample(const args::Type& t) {
  // The switch has no default, so a compiler can warn when a new Kind has no sample. The return
  // after it covers a value outside the enumeration.
  switch (t.kind) {
    case Kind::Text:
      return "f00000000000000000000000000000000";
    case Kind::Bool:
      return false;
    case Kind::Number:
      return 1.5;
    case Kind::Integer:
      return 7;
    case Kind::List:
      // One element, not an empty list, makes the reader check the item type as well. Lists of
      // lists are handled by the recursion.
      return nlohmann::json::array({sample(*t.item)});
    case Kind::TextMap:
      // nlohmann reads a braced list of pairs that start with a text as an object, so this is
      // {"a": "b"} and not a nested array.
      return {{"a", "b"}};
    case Kind::Any:
      return nullptr;
    case Kind::Record:
    case Kind::Document:
      return nlohmann::json::object();
    case Kind::SaveFilter:
      return {{"name", "Word document"}, {"extensions", {"docx"}}};
  }
  return nullptr;
}

// A value no argument type but `any` accepts.
nlohmann::json wrong(const args::Type& t) {
  // Text is the one type tested here that would accept "text", so it gets a number instead.
  return t.kind == Kind::Text ? nlohmann::json(5) : nlohmann::json("text");
}

// Optional arguments are filled in too, so a test can remove, spoil or null exactly one and know
// that the others are acceptable.
nlohmann::json valid_args(const Command& c) {
  nlohmann::json a = nlohmann::json::object();
  for (const auto& arg : c.args) a[arg.key] = sample(arg.type);
  return a;
}

bool starts_with(const std::string& s, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the start, so a prefix found later in
  // the text does not count.
  return s.rfind(prefix, 0) == 0;
}

// Commands that would open a dialog or run a desktop program when given valid
// arguments; the table runs them in tests of their own.
const std::set<std::string> kSideEffects = {"pick_file", "pick_files", "pick_save"};

TEST(CommandTable, HoldsEachOfTheSeventySevenNamesOnce) {
  std::set<std::string> names;
  for (const auto& c : command_table()) {
    // insert reports false for a name already in the set, so a duplicate is named in the failure
    // and not only missed by the total below.
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
    // Names run from 7 to 25 characters, and none has 8 or 24. A new command whose name breaks
    // this fails here.
    EXPECT_GE(c.name.size(), 7u) << c.name;
    EXPECT_LE(c.name.size(), 25u) << c.name;
    EXPECT_NE(c.name.size(), 8u) << c.name;
    EXPECT_NE(c.name.size(), 24u) << c.name;
  }
  EXPECT_EQ(names.size(), 77u);
}

// Commands that leave the main loop are listed by name, and whatever is not listed must be
// RunClass::Main. A new command therefore fails until someone has decided where it runs.
TEST(CommandTable, RunsEachCommandInItsClass) {
  const std::set<std::string> pool = {"open_document",        "import_docx",      "picture_preview",
                                      "await_sign_in",        "account_exchange", "account_whoami",
                                      "account_destinations", "account_sign_out", "spell_languages",
                                      "spell_check_words",    "spell_suggest",    "spell_add",
                                      "spell_remove",         "spell_download",   "export_docx"};
  const std::set<std::string> choosers = {"pick_file", "pick_files", "pick_save"};
  int main = 0;
  for (const auto& c : command_table()) {
    if (pool.count(c.name)) {
      EXPECT_EQ(c.run, RunClass::Pool) << c.name;
    } else if (choosers.count(c.name)) {
      EXPECT_EQ(c.run, RunClass::Chooser) << c.name;
    } else if (c.name == "write_recovery" || c.name == "read_recovery" ||
               c.name == "clear_recovery" || c.name == "claim_document" ||
               c.name == "save_document") {
      EXPECT_EQ(c.run, RunClass::InOrder) << c.name;
    } else if (c.name == "begin_sign_in" || c.name == "export_pdf" ||
               (c.name.rfind("cite_", 0) == 0 && c.name != "cite_styles" &&
                c.name != "cite_import_bibtex")) {
      // The prefix covers the citation commands except cite_styles and cite_import_bibtex, which
      // fall through to the last branch and count as main-loop commands.
      EXPECT_EQ(c.run, RunClass::Task) << c.name;
    } else {
      EXPECT_EQ(c.run, RunClass::Main) << c.name;
      ++main;
    }
  }
  // With 77 names in the table, 45 on the main loop leave 32 in the other classes. Adding a
  // main-loop command means raising both this number and the total in the test above.
  EXPECT_EQ(main, 45);
}

TEST_F(CommandTest, EveryMissingRequiredKeyIsRefusedNamingIt) {
  for (const auto& c : command_table()) {
    for (const auto& arg : c.args) {
      if (arg.optional) continue;
      auto a = valid_args(c);
      // Only one key is removed at a time, so the refusal can have just one cause and must name
      // that key.
      a.erase(arg.key);
      auto r = call(c.name, a);
      EXPECT_FALSE(r.ok) << c.name;
      // The refusal has to come inline even for commands that run on the pool or as a task:
      // arguments are checked before the work is handed over.
      EXPECT_TRUE(r.inline_answer) << c.name;
      EXPECT_EQ(r.error, "invalid args `" + arg.key + "` for command `" + c.name + "`: command " +
                             c.name + " missing required key " + arg.key);
    }
  }
}

TEST_F(CommandTest, EveryWrongTypeIsRefusedWithTheReadersWords) {
  for (const auto& c : command_table()) {
    for (const auto& arg : c.args) {
      // A value of kind Any has no wrong type to try. Optional arguments are not skipped, since
      // leaving one out is allowed but giving it the wrong type is not.
      if (arg.type.kind == Kind::Any) continue;
      auto a = valid_args(c);
      a[arg.key] = wrong(arg.type);
      auto r = call(c.name, a);
      EXPECT_FALSE(r.ok) << c.name << " " << arg.key;
      // Only the beginning is compared, because the rest depends on the type.
      // TypeMismatchesAreDescribed checks complete messages.
      EXPECT_TRUE(starts_with(
          r.error, "invalid args `" + arg.key + "` for command `" + c.name + "`: invalid "))
          << r.error;
    }
  }
}

TEST_F(CommandTest, EveryCommandRunsWithValidArgumentsAndOptionalNulls) {
  for (const auto& c : command_table()) {
    // The three choosers are left out here. Their arguments and their answer without a display
    // have tests below, and the real dialogs are driven in chooser_xvfb_test.cpp.
    if (kSideEffects.count(c.name)) continue;
    auto a = valid_args(c);
    for (const auto& arg : c.args) {
      // A null in an optional place must be taken as if the key were absent, not refused as a
      // wrong type.
      if (arg.optional) a[arg.key] = nullptr;
    }
    auto r = call(c.name, a);
    // A command may still fail for its own reasons, for example because the sample text is no
    // issued file id. Only an argument error or an unknown name counts against it, and a
    // successful reply has no such text.
    EXPECT_FALSE(starts_with(r.error, "invalid args")) << c.name << ": " << r.error;
    // "Command " begins the answer for an unknown name, so this shows that each name tried from
    // the table also reaches a handler.
    EXPECT_FALSE(starts_with(r.error, "Command ")) << c.name;
    // The BibTeX import reads its file id on the loop, then imports on the
    // citation thread, so it answers later.
    if (c.run == RunClass::Main && c.name != "cite_import_bibtex") {
      EXPECT_TRUE(r.inline_answer) << c.name;
    }
    // The phrase searched for is the one export_pdf_command puts before the text of a caught
    // exception, so finding it means a command threw instead of refusing.
    if (!r.ok) {
      // Failures are sentences or short phrases, never a fault report.
      EXPECT_EQ(r.error.find("failed inside Ruze"), std::string::npos) << c.name << ": " << r.error;
    }
  }
}

TEST_F(CommandTest, NamesMatchOnlyExactly) {
  // The wrong names differ by case, by a blank at either end or by being only part of a name. The
  // empty one gives "Command  not found" with two spaces, since nothing stands between them.
  for (const char* name : {"Now_iso", "now_iso ", " now_iso", "now", "NOW_ISO", "bar_state", ""}) {
    auto r = call(name, {});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, std::string("Command ") + name + " not found");
  }
}

TEST_F(CommandTest, ArgumentsAreReadInTheTablesOrder) {
  // Both id and mime are missing here. The answer names id, because the table lists it first and
  // reading stops at the first problem.
  auto r = call("save_document", {{"manifest", {}}, {"parts", {}}, {"assets", {}}});
  EXPECT_EQ(r.error,
            "invalid args `id` for command `save_document`: command save_document missing required "
            "key id");
  r = call("write_recovery", {{"id", "x"}, {"manifest", {}}, {"html", ""}});
  EXPECT_EQ(r.error,
            "invalid args `furniture` for command `write_recovery`: command write_recovery missing "
            "required key "
            "furniture");
  // The key has to be present even though null is a legal value that removes a setting: leaving
  // value out is not the same as sending null.
  r = call("set_setting", {{"key", "k"}});
  EXPECT_EQ(r.error,
            "invalid args `value` for command `set_setting`: command set_setting missing required "
            "key value");
  r = call("spell_languages", nlohmann::json::object());
  EXPECT_EQ(r.error,
            "invalid args `refresh` for command `spell_languages`: command spell_languages missing "
            "required key refresh");
}

// The full wording is fixed here, since the page receives it as it stands. A wrong kind of value
// is an "invalid type", while the right kind outside its range is an "invalid value".
TEST_F(CommandTest, TypeMismatchesAreDescribed) {
  struct Case {
    const char* cmd;
    nlohmann::json args;
    const char* error;
  };
  // For weight, 70000 and -1 are integers outside 0 to 65535 and so invalid values, but 1.5 is no
  // integer at all and so an invalid type. A problem inside a list or map, such as the 5 among the
  // filters, is reported under the argument's own key without saying which element it was.
  const Case cases[] = {
      {"open_document",
       {{"id", 5}},
       "invalid args `id` for command `open_document`: invalid type: integer `5`, expected a "
       "string"},
      {"open_document",
       {{"id", nullptr}},
       "invalid args `id` for command `open_document`: invalid type: null, expected a string"},
      {"resolve_system_font",
       {{"families", {"A"}}, {"weight", 70000}, {"italic", false}},
       "invalid args `weight` for command `resolve_system_font`: invalid value: integer `70000`, "
       "expected an integer from 0 to 65535"},
      {"resolve_system_font",
       {{"families", {"A"}}, {"weight", -1}, {"italic", false}},
       "invalid args `weight` for command `resolve_system_font`: invalid value: integer `-1`, "
       "expected an integer from 0 to 65535"},
      {"resolve_system_font",
       {{"families", {"A"}}, {"weight", 1.5}, {"italic", false}},
       "invalid args `weight` for command `resolve_system_font`: invalid type: floating point "
       "`1.5`, expected an integer from 0 to 65535"},
      {"pick_save",
       {{"name", "n"}, {"extensions", {"orvd"}}, {"defaultName", "a"}, {"filters", {5}}},
       "invalid args `filters` for command `pick_save`: invalid type: integer `5`, expected struct "
       "SaveFilter"},
      {"pick_save",
       {{"name", "n"},
        {"extensions", {"orvd"}},
        {"defaultName", "a"},
        {"filters", {{{"name", "W"}}}}},
       "invalid args `filters` for command `pick_save`: missing field `extensions`"},
      {"save_document",
       {{"id", "x"}, {"mime", "m"}, {"manifest", {}}, {"parts", {{"a", 1}}}, {"assets", {}}},
       "invalid args `parts` for command `save_document`: invalid type: integer `1`, expected a "
       "string"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.cmd, c.args).error, c.error);
}

TEST_F(CommandTest, SaveFiltersAreReadInTheirObjectOrArrayForm) {
  // Read without complaint, the chooser is reached (and, with no display,
  // says so).
  for (const auto& filter :
       {nlohmann::json{{"name", "Word"}, {"extensions", {"docx"}}, {"extra", 1}},
        nlohmann::json::array({"Word", {"docx"}})}) {
    // The object form may carry unknown keys such as "extra", which are ignored. The array form
    // goes by position: the name first, then the extensions.
    auto r = call("pick_save", {{"name", "n"},
                                {"extensions", {"orvd"}},
                                {"defaultName", "a"},
                                {"filters", nlohmann::json::array({filter})}});
    EXPECT_EQ(r.error, "No display is available to show a file chooser.") << filter.dump();
  }
  // An array form that is too short is refused by its length before its elements matter. The
  // explicit json::array calls keep the braces from being read as an object or a plain text.
  auto r =
      call("pick_save", {{"name", "n"},
                         {"extensions", {"orvd"}},
                         {"defaultName", "a"},
                         {"filters", nlohmann::json::array({nlohmann::json::array({"Word"})})}});
  EXPECT_EQ(r.error,
            "invalid args `filters` for command `pick_save`: invalid length 1, expected struct "
            "SaveFilter with 2 elements");
}

TEST_F(CommandTest, CommandsWithoutArgumentsIgnoreWhatArrives) {
  // An id of 5 would be a type error for a command that reads id. Here it passes because now_iso
  // declares no arguments, and for the same reason an array in place of the object is accepted.
  auto r = call("now_iso", {{"unrelated", 1}, {"id", 5}});
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_string());
  r = call("now_iso", nlohmann::json::array());
  EXPECT_TRUE(r.ok);
}

TEST_F(CommandTest, TheDispatchAnswersTheTitleBarQuestionsItself) {
  EXPECT_EQ(call("titlebar_default").value, true);
  EXPECT_EQ(call("titlebar_max_hovered").value, false);
  // Whole numbers and fractions are mixed on purpose of the type: a Number argument takes 1 as
  // well as 2.5.
  auto r = call("titlebar_set_max_button", {{"x", 1}, {"y", 2.5}, {"width", 30}, {"height", 20}});
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
}

TEST_F(CommandTest, CommandsWithoutAnErrorReplyAnswerTheirNeutralValue) {
  for (const char* name : {"pdf_available", "package_managed"}) {
    auto r = call(name);
    ASSERT_TRUE(r.ok) << name;
    EXPECT_TRUE(r.value.is_boolean()) << name;
  }
  auto look = call("titlebar_appearance");
  ASSERT_TRUE(look.ok);
  EXPECT_EQ(look.value["platform"], "linux");
  EXPECT_TRUE(look.value["right"].is_array());
  // Both commands get the same arguments, and get_setting ignores the value it does not read. The
  // refusal comes from the empty key list in settings.cpp, so any other key would give the same
  // answer.
  for (const char* name : {"get_setting", "set_setting"}) {
    auto r = call(name, {{"key", "theme"}, {"value", 1}});
    EXPECT_EQ(r.error, "That setting is not available to the window.") << name;
  }
  EXPECT_TRUE(call("name_in_documents_get").value.is_boolean());
  auto preview = call("name_in_documents_preview");
  EXPECT_TRUE(preview.ok);
  // The preview may be null even on success, so the test accepts both and does not depend on the
  // account it runs under.
  EXPECT_TRUE(preview.value.is_string() || preview.value.is_null());
}

TEST_F(CommandTest, PicturePreviewAnswersADataUrlOrNull) {
  // A placeable WMF of one rectangle in a 10 x 10 box.
  const std::string wmf(
      "\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x0A\0\x0A\0\xA0\x05\0\0\0\0\0\0"
      "\x01\0\x09\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0"
      "\x07\0\0\0\x1B\x04\x05\0\x05\0\0\0\0\0"
      "\x03\0\0\0\0\0",
      60);
  // The picture contains zero bytes, which is why its string is built with an explicit length:
  // without one it would end at the first zero.
  const std::string url = "data:image/x-wmf;base64," + orvel_base::base64::encode(wmf);
  // The width may be absent, a number or null, and each form must give an SVG data URL.
  for (const auto& args :
       {nlohmann::json{{"original", url}}, nlohmann::json{{"original", url}, {"width", 300}},
        nlohmann::json{{"original", url}, {"width", nullptr}}}) {
    auto r = call("picture_preview", args);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(r.value.is_string());
    EXPECT_EQ(r.value.get<std::string>().rfind("data:image/svg+xml;base64,", 0), 0u);
  }
  // A picture that gets no preview is answered with null and success, so the page need not treat
  // it as an error.
  auto png = call("picture_preview", {{"original", "data:image/png;base64,AAAA"}});
  ASSERT_TRUE(png.ok);
  EXPECT_TRUE(png.value.is_null());
}

TEST_F(CommandTest, AccountCommandsWithoutAServiceOrASignInSaySo) {
  // This build names no account service.
  for (const char* name : {"begin_sign_in", "account_whoami", "account_destinations"}) {
    // Both arguments are filled in, so the answer comes from the missing service and not from an
    // argument check.
    auto r = call(name, {{"state", std::string(43, 's')}, {"challenge", std::string(43, 'c')}});
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.error, "Signing in is not set up in this build.") << name;
  }
  // The begin_sign_in above was refused, so there is no sign-in to wait for. Cancelling in the
  // same situation still succeeds.
  auto r = call("await_sign_in");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "the sign-in was not started");
  EXPECT_TRUE(call("cancel_sign_in").ok);
  EXPECT_TRUE(call("account_sign_out").ok);  // nothing kept: nothing to forget
  // A script address, a local file and plain http are all refused with the same words, so the page
  // does not learn which rule applied.
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "http://host"}) {
    auto refused = call("open_in_browser", {{"url", url}});
    EXPECT_FALSE(refused.ok) << url;
    EXPECT_EQ(refused.error, "Only a secure web address can be opened");
  }
}

TEST_F(CommandTest, TheNameSwitchIsStoredAndReadBack) {
  ASSERT_TRUE(call("name_in_documents_set", {{"on", false}}).ok);
  EXPECT_EQ(call("name_in_documents_get").value, false);
  // Switching the name off must also empty the preview. After switching it on again only the
  // switch is checked, because the preview may be null for other reasons.
  EXPECT_TRUE(call("name_in_documents_preview").value.is_null());
  ASSERT_TRUE(call("name_in_documents_set", {{"on", true}}).ok);
  EXPECT_EQ(call("name_in_documents_get").value, true);
}

// An id that was never issued, or an empty one, is not refused by these commands as it would be
// when opening a document. The page can therefore call them without first checking that the id
// still stands for something.
TEST_F(CommandTest, WatchCommandsAnswerNullForAnyId) {
  for (const char* name : {"file_keep", "file_unwatch", "file_check"}) {
    for (const char* id : {"never issued", "f0123", ""}) {
      auto r = call(name, {{"id", id}});
      EXPECT_TRUE(r.ok) << name;
      EXPECT_TRUE(r.value.is_null());
    }
  }
}

TEST_F(CommandTest, ChoosersWithoutADisplaySaySo) {
  // The arguments are valid, so the missing display is the only reason left to fail, and it must
  // come back as an error reply instead of ending the process.
  auto r = call("pick_file", {{"name", "Document"}, {"extensions", {"orvd"}}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "No display is available to show a file chooser.");
}

}  // namespace
}  // namespace ruvivudod::testing
