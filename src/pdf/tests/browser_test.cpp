/*
 * Checks how a browser is chosen from RUVIVUDOD_BROWSER and PATH, and how a value is quoted for a
 * message. The first test builds a small tree of fake programs, then runs a table of settings
 * against `find_browser`, `explicit_browser_problem` and `browser_for_printing`, which must agree
 * with each other. Nothing is started: the files hold a single letter.
 */
#include "pdf/browser.h"

#include <gtest/gtest.h>

#include <optional>

#include "env_guard.h"
#include "pdf_fixtures.h"

namespace ruvivudod::pdf::testing {
namespace {

// The failure's text, or nothing on success.
std::optional<std::string> refusal(const orvel_base::Status& status) {
  if (status) return std::nullopt;
  return status.error();
}

TEST(Browser, TheSettingAloneDecidesWhenItIsSet) {
  TempDir dir;
  fs::create_directories(dir.path / "bin1" / "mybrowser");  // a folder: not found on PATH
  // A name with a slash in it is still looked up under the PATH folders: "sub/tool" is found as
  // bin2/sub/tool.
  fs::create_directories(dir.path / "bin2" / "sub");
  dir.write("bin2/mybrowser", "x");
  dir.write("bin2/sub/tool", "x");
  dir.write("bin2/chromium", "x");
  dir.write("bin2/google-chrome", "x");
  dir.write("bin2/brave", "x");
  dir.write("real", "x");
  // The path given back is the link itself, not the file it points to; a link whose target is gone
  // counts as nothing.
  fs::create_symlink(dir.path / "real", dir.path / "bin2" / "linked");
  fs::create_symlink(dir.path / "gone", dir.path / "bin2" / "dangling");
  const std::string path = (dir.path / "bin1").string() + ":" + (dir.path / "bin2").string();
  const std::string bin2 = (dir.path / "bin2").string();

  // An empty `setting` or `path_var` optional means the variable is unset, which differs from an
  // empty string. `found` and `problem` both empty is the case of no browser and no setting to
  // blame.
  struct Case {
    std::optional<std::string> setting;
    std::optional<std::string> path_var;
    std::optional<std::string> found;
    std::optional<std::string> problem;
  };
  const std::string missing = (dir.path / "no-such").string();
  const Case cases[] = {
      // An absolute path stands for itself when anything is there, a folder too.
      {dir.path.string(), path, dir.path.string(), std::nullopt},
      // A setting that names nothing is a problem even with a browser on PATH.
      {missing, path, std::nullopt,
       "RUVIVUDOD_BROWSER is set to \"" + missing +
           "\", which is not a browser that exists. Unset it to use the one installed, or give a "
           "browser's path."},
      {std::string(), path, std::nullopt,
       "RUVIVUDOD_BROWSER is set to \"\", which is not a browser that exists. Unset it to use the "
       "one installed, or give a browser's path."},
      {"mybrowser", path, bin2 + "/mybrowser", std::nullopt},
      {"sub/tool", path, bin2 + "/sub/tool", std::nullopt},
      {"linked", path, bin2 + "/linked", std::nullopt},
      {"dangling", path, std::nullopt,
       "RUVIVUDOD_BROWSER is set to \"dangling\", which is not a browser that exists. Unset it to "
       "use the one installed, or give a browser's path."},
      {"mybrowser", std::nullopt, std::nullopt,
       "RUVIVUDOD_BROWSER is set to \"mybrowser\", which is not a browser that exists. Unset it "
       "to use the one installed, or give a browser's path."},
      // Unset: the known names in their order.
      {std::nullopt, path, bin2 + "/chromium", std::nullopt},
      {std::nullopt, (dir.path / "bin1").string(), std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      // Not valid UTF-8: as if unset.
      {std::string("\xff\xfe"), path, bin2 + "/chromium", std::nullopt},
  };
  for (const Case& c : cases) {
    EnvGuard env;
    env.set("RUVIVUDOD_BROWSER", c.setting);
    env.set("PATH", c.path_var);
    SCOPED_TRACE(c.setting.value_or("(unset)") + " on " + c.path_var.value_or("(no PATH)"));
    EXPECT_EQ(find_browser(), c.found);
    EXPECT_EQ(refusal(explicit_browser_problem()), c.problem);
    Browser b = browser_for_printing();
    EXPECT_EQ(b.path, c.found);
    // With no setting to blame, the general message stands in for the missing problem.
    if (!c.found) {
      EXPECT_EQ(b.problem, c.problem.value_or(kNoBrowser));
    }
  }

  EnvGuard env;
  env.set("RUVIVUDOD_BROWSER", std::nullopt);
  env.set("PATH", bin2);
  // With chromium gone the next known name is taken: google-chrome comes before brave, though both
  // are there.
  fs::remove(dir.path / "bin2" / "chromium");
  EXPECT_EQ(find_browser(), bin2 + "/google-chrome");
}

TEST(Browser, ValuesAreQuotedWithTheirEscapes) {
  EXPECT_EQ(quoted("plain"), "\"plain\"");
  // Escapes with a short form use it; the escape character 0x1b has none and becomes its hex code
  // in braces.
  EXPECT_EQ(quoted("a\"b\\c\nd\te\x1b"), "\"a\\\"b\\\\c\\nd\\te\\u{1b}\"");
  // The length is given because a plain C string would end at the NUL and be empty.
  EXPECT_EQ(quoted(std::string_view("\0x", 2)), "\"\\0x\"");
}

}  // namespace
}  // namespace ruvivudod::pdf::testing
