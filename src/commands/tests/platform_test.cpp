// Reveal in folder, package_managed and the save identity.
#include "commands/platform.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "orvel_signin/identity.h"
#include "test_support.h"

namespace ruvivudod::testing {
namespace {

// Puts fake `gdbus` and `xdg-open` first on PATH; each writes its arguments,
// one per line, to a log and exits with the given status.
class RevealTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    bin = root / "bin";
    fs::create_directories(bin);
    // Must be copied before PATH is replaced, as TearDown restores from this string.
    old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  }
  // PATH is restored before the base class cleans up, so nothing after the test looks for programs
  // in the fake folder.
  void TearDown() override {
    ::setenv("PATH", old_path.c_str(), 1);
    CommandTest::TearDown();
  }
  // The log is opened with ">", so it holds the arguments of the latest run only. Calling fake()
  // again for the same name swaps the script and its status but keeps the old log until the next
  // run.
  void fake(const std::string& name, int status) {
    fs::path p = bin / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     << (root / (name + ".log")).string() << "'\nexit " << status << "\n";
    // Without the execute bit the script would be passed over in the PATH search.
    fs::permissions(p, fs::perms::owner_all);
  }
  // A missing log reads as an empty list, which is how a test sees that a program was not run.
  std::vector<std::string> log(const std::string& name) {
    std::ifstream in(root / (name + ".log"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  fs::path bin;
  std::string old_path;
};

TEST(Reveal, FileUrisArePercentEncoded) {
  EXPECT_EQ(platform::file_uri("/home/ana/Report 1.orvd"), "file:///home/ana/Report%201.orvd");
  // Quotes, brackets, "$" and backquotes are all encoded, while slashes stay as separators.
  EXPECT_EQ(platform::file_uri("/tmp/it's ['x'] \"q\" $HOME;`id`"),
            "file:///tmp/it%27s%20%5B%27x%27%5D%20%22q%22%20%24HOME%3B%60id%60");
  // The accented letter is two bytes in UTF-8 and each is encoded by itself; "~", "_", "-" and "."
  // stay as they are.
  EXPECT_EQ(platform::file_uri("/tmp/caf\xC3\xA9~_-.x"), "file:///tmp/caf%C3%A9~_-.x");
}

TEST_F(RevealTest, AsksTheFileManagerOverTheSessionBusWithAnArgumentVector) {
  fake("gdbus", 0);
  fake("xdg-open", 0);
  auto doc = file("it's a \"test\".orvd", "x");
  auto r = call("reveal_in_folder", {{"id", permit(doc)}});
  ASSERT_TRUE(r.ok) << r.error;
  auto args = log("gdbus");
  ASSERT_GE(args.size(), 2u);
  // The list of files is one argument, the last but one, written as quoted text. The quote in
  // "it's" arrives as %27, so it cannot close that text early.
  EXPECT_EQ(args[args.size() - 2], "['" + platform::file_uri(doc.string()) + "']");
  EXPECT_NE(std::find(args.begin(), args.end(), "org.freedesktop.FileManager1.ShowItems"),
            args.end());
  EXPECT_TRUE(log("xdg-open").empty());  // not needed
}

TEST_F(RevealTest, FallsBackToOpeningTheFolderAndSaysWhenNothingRan) {
  // A non-zero status from gdbus is what sends the command on to xdg-open, which is given the
  // containing folder and not the file.
  fake("gdbus", 1);
  fake("xdg-open", 0);
  auto doc = file("a.orvd", "x");
  ASSERT_TRUE(call("reveal_in_folder", {{"id", permit(doc)}}).ok);
  EXPECT_EQ(log("xdg-open"), std::vector<std::string>{(root / "docs").string()});

  fake("xdg-open", 3);
  EXPECT_EQ(call("reveal_in_folder", {{"id", permit(doc)}}).error,
            "The folder could not be opened (xdg-open did not run).");
  EXPECT_EQ(call("reveal_in_folder", {{"id", permit(root / "docs" / "gone.orvd")}}).error,
            "The file is no longer there.");
  EXPECT_EQ(platform::reveal("relative/a.orvd").error(), "The file's location is not known.");
}

TEST(PackageManaged, FollowsTheEnvironmentSwitch) {
  const char* old = std::getenv("VAZOVODUZED_PACKAGE_MANAGED");
  std::string saved = old ? old : "";
  // The machine running the test may carry one of these marker files, so the expected answer for a
  // value other than 1 is read from the disk and not assumed to be false.
  const bool markers = fs::exists("/usr/share/vazovoduzed/package-managed") ||
                       fs::exists("/etc/vazovoduzed/package-managed");
  ::setenv("VAZOVODUZED_PACKAGE_MANAGED", " 1\n", 1);
  // The blanks around the 1 are ignored.
  EXPECT_TRUE(platform::package_managed());
  ::setenv("VAZOVODUZED_PACKAGE_MANAGED", "yes", 1);
  EXPECT_EQ(platform::package_managed(), markers);
  if (old) {
    ::setenv("VAZOVODUZED_PACKAGE_MANAGED", saved.c_str(), 1);
  } else {
    ::unsetenv("VAZOVODUZED_PACKAGE_MANAGED");
  }
}

TEST(SaveIdentity, NamesTheMakerTheApplicationAndItsVersion) {
  // The login name comes from the environment: the first of USER, LOGNAME
  // and USERNAME that is set.
  const char* user = std::getenv("USER");
  const std::string kept = user ? user : "";
  ::setenv("USER", "no-such-login-name", 1);
  auto who = orvel_signin::identity::for_save("Ruze");
  EXPECT_EQ(who.producer.rfind("VazovOduzed Ruze ", 0), 0u);
  // Something must follow the prefix, but the version is not pinned, so a new release does not
  // break the test.
  EXPECT_GT(who.producer.size(), std::string("VazovOduzed Ruze ").size());
  // For this made-up login, the login name itself is expected as the author.
  EXPECT_EQ(who.author, "no-such-login-name");
  if (user) {
    ::setenv("USER", kept.c_str(), 1);
  } else {
    ::unsetenv("USER");
  }
}

}  // namespace
}  // namespace ruvivudod::testing
