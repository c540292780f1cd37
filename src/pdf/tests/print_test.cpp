/*
 * Drives the printing code with shell scripts in the browser's place, and checks the arguments
 * they get, how often they start, which error comes back and which files stay. Scripts leave their
 * traces in files under `dir`, which lines_of reads afterwards, while the printing itself works in
 * a Workspace made for each Printing test. Later tests cover print_runs, the fall-back from a
 * Session, the sweep of old workspace folders, the policy tag and the time limit. Several of them
 * start real processes and depend on /proc, signals and short sleeps.
 */
#include "pdf/print.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "pdf/process.h"
#include "pdf/session.h"
#include "pdf_fixtures.h"

namespace ruvivudod::pdf::testing {
namespace {

using namespace std::chrono_literals;

// A PDF-looking file of exactly n bytes.
std::string pdf_of(std::size_t n) { return "%PDF-" + std::string(n - 5, 'x'); }

// A missing file gives no lines, so a script that never ran shows up as a count of 0. A newline at
// the end adds no empty line.
std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Gone, or only a zombie waiting for a parent that does not reap.
bool process_gone(pid_t pid) {
  // A process that has been reaped has no entry here, so failing to open the file already means it
  // is gone.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The program name stands in parentheses and may itself contain one, so the last is searched
  // for. In "12 (sleep) Z 1" the state letter comes two characters after it.
  auto close = text.rfind(')');
  return close != text.npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    auto w = Workspace::create();
    // A fatal failure in SetUp keeps the test body from running, so the tests may use `workspace`
    // without checking it.
    ASSERT_TRUE(w) << w.error();
    workspace.emplace(std::move(w).value());
  }
  PrintSettings with(const fs::path& browser, std::chrono::seconds limit = 30s) {
    return PrintSettings{browser.string(), limit, false};
  }
  TempDir dir;
  // Optional because SetUp fills it, and so that a test can destroy it early to check that its
  // folder goes too.
  std::optional<Workspace> workspace;
};

TEST_F(Printing, TheBrowserGetsItsFlagsAndAPrivateFolderThatIsClearedAfter) {
  fs::path args = dir.path / "args";
  fs::path seen = dir.path / "seen.html";
  // The script copies the page while it runs, since the staged file no longer exists once
  // print_html returns.
  auto browser = fake_browser(dir.path, "b",
                              "printf '%s\\n' \"$@\" > " + args.string() + "\ncp \"$PAGE\" " +
                                  seen.string() + "\nprintf '%s' '" + pdf_of(600) + "' > \"$OUT\"");
  struct stat st {};
  ASSERT_EQ(::stat(workspace->folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Both passes use run number 3, so the second also shows that a run3.pdf left from before does
  // not get in the way.
  for (bool root : {false, true}) {
    PrintSettings s = with(browser);
    s.as_root = root;
    auto out = print_html(s, *workspace, "<!DOCTYPE html><html lang=\"en\"><p>x</p>", 3);
    ASSERT_TRUE(out) << out.error();
    const fs::path f = workspace->folder();
    EXPECT_EQ(*out, f / "run3.pdf");
    std::vector<std::string> expected = {"--headless", "--disable-gpu"};
    // Chromium refuses to start as root with its sandbox on, so the flag is expected in that pass
    // alone.
    if (root) expected.push_back("--no-sandbox");
    for (const char* a : {"--disable-quic", "--no-first-run", "--disable-background-networking",
                          "--disable-component-update", "--disable-sync"})
      expected.push_back(a);
    // The last argument of print_html, here 3, numbers the page, the profile and the output, so
    // runs in one workspace do not share files.
    expected.push_back("--user-data-dir=" + (f / "profile3").string());
    // Makes the lookup of host names fail, so a printed page cannot load anything by name.
    expected.push_back("--host-resolver-rules=MAP * ~NOTFOUND");
    expected.push_back("--proxy-server=http://127.0.0.1:9");
    // Chromium normally goes around the proxy for loopback addresses. This entry takes that
    // exception away, so they are sent to the proxy address above as well.
    expected.push_back("--proxy-bypass-list=<-loopback>");
    // Milliseconds of the page's own clock, so 10 seconds for its timers, which may pass faster
    // than real time.
    expected.push_back("--virtual-time-budget=10000");
    expected.push_back("--no-pdf-header-footer");
    expected.push_back("--print-to-pdf=" + (f / "run3.pdf").string());
    expected.push_back("file://" + (f / "run3.html").string());
    EXPECT_EQ(lines_of(args), expected);
    // The page staged with the policy first in its head; the stage and the
    // profile are gone, the printed run stays for the caller.
    EXPECT_EQ(
        read_file(seen),
        std::string("<!DOCTYPE html><meta http-equiv=\"Content-Security-Policy\" content=\"") +
            kPrintPolicy + "\"><html lang=\"en\"><p>x</p>");
    EXPECT_FALSE(fs::exists(f / "run3.html"));
    EXPECT_FALSE(fs::exists(f / "profile3"));
    EXPECT_TRUE(fs::exists(f / "run3.pdf"));
  }
  // Copied first, as the path cannot be asked for after the reset.
  fs::path folder = workspace->folder();
  workspace.reset();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(Printing, APdfNeedsMoreThan512BytesAndItsSignature) {
  struct Case {
    std::string bytes;
    bool made;
  };
  // 512 bytes with the signature are refused and 513 are taken, which fixes the boundary. The
  // third is long enough at 600 bytes but does not begin with "%PDF-".
  const Case cases[] = {{pdf_of(512), false}, {pdf_of(513), true}, {std::string(600, 'x'), false}};
  int n = 0;
  for (const Case& c : cases) {
    fs::path content = dir.write("content" + std::to_string(n), c.bytes);
    // A count file for each case keeps the attempts of one script apart from the next.
    fs::path count = dir.path / ("count" + std::to_string(n));
    auto browser =
        fake_browser(dir.path, "b" + std::to_string(n),
                     "echo run >> " + count.string() + "\ncp " + content.string() + " \"$OUT\"");
    auto out = print_html(with(browser), *workspace, "<p>x</p>", static_cast<std::size_t>(n));
    EXPECT_EQ(out.ok(), c.made) << c.bytes.size();
    if (!out) {
      EXPECT_EQ(out.error(), "the browser produced no PDF");
    }
    // A good first attempt is the only one; a bad one is tried once more.
    EXPECT_EQ(lines_of(count).size(), c.made ? 1u : 2u);
    if (!c.made) {
      // Refused output is deleted, so a later look into the folder cannot take it for a printed
      // run.
      EXPECT_FALSE(fs::exists(workspace->folder() / ("run" + std::to_string(n) + ".pdf")));
    }
    ++n;
  }
}

TEST_F(Printing, ASecondAttemptUsesTheOlderFlagAndOnlyItsErrorsAreReported) {
  fs::path flags = dir.path / "flags";
  // The script notes which header flag it was given, fails on the newer one and prints on the
  // older. The two recorded lines therefore give the order of the attempts.
  auto second_works = fake_browser(
      dir.path, "second-works",
      "for a in \"$@\"; do case \"$a\" in --no-pdf-header-footer|--print-to-pdf-no-header) echo "
      "$a >> " +
          flags.string() +
          ";; esac; done\n"
          "case \"$*\" in *--no-pdf-header-footer*) echo 'unknown flag' >&2; exit 1;; esac\n"
          "printf '%s' '" +
          pdf_of(700) + "' > \"$OUT\"");
  auto out = print_html(with(second_works), *workspace, "<p>x</p>", 0);
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(lines_of(flags),
            (std::vector<std::string>{"--no-pdf-header-footer", "--print-to-pdf-no-header"}));

  auto both_fail = fake_browser(dir.path, "both-fail",
                                "case \"$*\" in *--no-pdf-header-footer*) printf 'first\\nfirst "
                                "last\\n' >&2;; *) printf 'noise\\n  second last line \\r\\n\\n' "
                                ">&2;; esac\nexit 3");
  out = print_html(with(both_fail), *workspace, "<p>x</p>", 1);
  ASSERT_FALSE(out);
  // Taken from the second attempt: the blank line at the end is skipped and the trailing space and
  // carriage return are cut, while the two leading spaces stay. Nothing of the first attempt
  // appears.
  EXPECT_EQ(out.error(), "the browser produced no PDF:   second last line");

  // Error output past its cap is cut from the front; the last line stays and
  // the pipe never fills up and stalls the browser.
  auto chatty = fake_browser(dir.path, "chatty",
                             "head -c 300000 /dev/zero | tr '\\0' 'e' >&2\necho >&2\necho 'the "
                             "end' >&2\nexit 1");
  // 300000 bytes are more than a Linux pipe holds by default. If nobody read them the script would
  // block, and the error would speak of the time-out and not of "the end".
  out = print_html(with(chatty, 20s), *workspace, "<p>x</p>", 2);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "the browser produced no PDF: the end");

  // TempDir::write gives no execute permission, so the program cannot start and there is no error
  // output to quote.
  fs::path not_runnable = dir.write("not-runnable", "#!/bin/sh\n");
  out = print_html(with(not_runnable), *workspace, "<p>x</p>", 3);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "the browser produced no PDF");
}

TEST_F(Printing, ABrowserThatNeverEndsIsKilledWithItsWholeGroupInTime) {
  fs::path pids = dir.path / "pids";
  fs::path count = dir.path / "count";
  // The background sleep is a second process whose number goes to `pids`, and exec turns the shell
  // itself into the other sleep. Killing the direct child alone would leave the first one running.
  auto hang = fake_browser(dir.path, "hang",
                           "echo run >> " + count.string() + "\nsleep 300 &\necho $! > " +
                               pids.string() + "\nexec sleep 300");
  auto start = std::chrono::steady_clock::now();
  auto out = print_html(with(hang, 2s), *workspace, "<p>x</p>", 0);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error(), "the browser produced no PDF: it did not finish within 2 seconds");
  // Far above the 2-second limit to allow for a slow machine, and far below the 300 seconds of the
  // sleeps.
  EXPECT_LT(took, 10s);
  EXPECT_EQ(lines_of(count).size(), 1u);  // not tried again after a time-out
  auto grandchild = lines_of(pids);
  // Fatal, because the next line reads the first entry.
  ASSERT_EQ(grandchild.size(), 1u);
  pid_t pid = std::stoi(grandchild[0]);
  // A killed process may take a moment to disappear, so it is polled for about a second, 50 times
  // 20 ms. It is not this test's child and cannot be waited for.
  for (int i = 0; i < 50 && !process_gone(pid); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(process_gone(pid));
}

TEST_F(Printing, AtMostFourBrowsersRunSideBySideAndTheFirstFailingRunDecides) {
  fs::path locks = dir.path / "locks";
  fs::path log = dir.path / "log";
  fs::create_directories(locks);
  // Each script makes a folder named after its own process number, and the count of folders is the
  // number running at that moment. The folder goes before the script ends, so a browser started in
  // its place does not count it. The 0.4 seconds of sleep make the runs overlap.
  auto browser = fake_browser(
      dir.path, "b",
      "mkdir " + locks.string() + "/$$\nls " + locks.string() + " | wc -l >> " + log.string() +
          "\nsleep 0.4\nrmdir " + locks.string() + "/$$\n" +
          "if grep -q FAIL \"$PAGE\"; then sed -n 's/.*FAIL:\\([a-z0-9 ]*\\).*/\\1/p' \"$PAGE\" "
          ">&2; exit 1; fi\n"
          "printf '%s' '" +
          pdf_of(600) + "' > \"$OUT\"");
  // Nine runs are more than two full rounds of four, so a limit that failed to hold would show in
  // the log.
  std::vector<std::string> runs(9, "<p>ok</p>");
  auto printed = print_runs(with(browser), *workspace, runs);
  ASSERT_TRUE(printed) << printed.error();
  ASSERT_EQ(printed->size(), 9u);
  for (std::size_t i = 0; i < 9; ++i)
    EXPECT_EQ((*printed)[i], workspace->folder() / ("run" + std::to_string(i) + ".pdf"));
  int most = 0;
  for (const auto& line : lines_of(log)) most = std::max(most, std::stoi(line));
  EXPECT_LE(most, 4);
  // Two are enough to prove that runs overlap; asking for exactly four would fail on a busy
  // machine.
  EXPECT_GE(most, 2);

  // Two of the runs fail, and they may end in either order. The error has to be that of the lower
  // index, whichever finished first.
  std::vector<std::string> failing = {"<p>ok</p>", "<p>FAIL:run one</p>", "<p>FAIL:run two</p>"};
  auto failed = print_runs(with(browser), *workspace, failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the browser produced no PDF: run one");
}

TEST_F(Printing, ABrowserThatDoesNotAnswerOnItsPipePrintsOnItsOwnInstead) {
  // The script ends at once when it is not asked to print a page: so does a
  // browser that does not know the debugging pipe.
  fs::path count = dir.path / "count";
  // A session is started without --print-to-pdf=, so $OUT is empty and the script leaves after
  // noting its start. The print that follows has the flag and gets its PDF.
  auto browser =
      fake_browser(dir.path, "b",
                   "echo run >> " + count.string() + "\n[ -n \"$OUT\" ] || exit 0\nprintf '%s' '" +
                       pdf_of(600) + "' > \"$OUT\"");
  auto folder = Workspace::create();
  ASSERT_TRUE(folder) << folder.error();
  auto session =
      Session::start(with(browser), std::make_shared<Workspace>(std::move(folder).value()));
  // Start still gives a session although its browser ends at once; the missing answer comes to
  // light when print_html tries to use it.
  ASSERT_TRUE(session);
  auto out = print_html(with(browser), *workspace, "<p>x</p>", 0, session.get());
  ASSERT_TRUE(out) << out.error();
  EXPECT_EQ(read_file(*out), pdf_of(600));
  // Once as the session, once for the print alone.
  EXPECT_EQ(lines_of(count).size(), 2u);
  // The staged page is cleared on this path as well.
  EXPECT_FALSE(fs::exists(workspace->folder() / "run0.html"));
}

// This process's own ".owner" line, as the workspace writes it.
std::string own_owner_line() {
  auto w = Workspace::create();
  EXPECT_TRUE(w) << w.error();
  // The workspace and its folder go when this returns, but the line still names this running
  // process. Nothing is read when creation failed, since EXPECT does not leave the function.
  return w ? read_file(w.value().folder() / ".owner") : std::string();
}

// A job killed before its cleanup leaves its folder: the next one removes
// it when its owner is gone (or its number now names another process), and
// keeps a live one's, one whose owner cannot be told, and anything reached
// only through a link.
TEST(WorkspaceSweep, RemovesOnlyTheFoldersOfProcessesThatAreGone) {
  TempDir base;
  const std::string live = own_owner_line();
  ASSERT_FALSE(live.empty());
  // The line begins with the process number, then a space. The second field tells two processes
  // that had the same number apart.
  const std::string pid = live.substr(0, live.find(' '));
  pid_t child = ::fork();
  // _exit leaves at once, so the child does not run the test program's own exit handlers or flush
  // its copied output a second time.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  // Reaping the child matters: until then its number would still belong to a zombie.
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const fs::path outside = base.path / "outside";
  fs::create_directories(outside);
  base.write("outside/keep.txt", "kept");
  // The folder outside names the dead child as its owner, so a sweep that followed a link to it
  // would find good reason to delete it.
  base.write("outside/.owner", std::to_string(child) + " 1\n");
  // Without `owner` no .owner file is written, which leaves the name free for the link planted
  // below.
  auto folder = [&](const std::string& name, std::optional<std::string> owner) {
    fs::create_directories(base.path / name / "profile");
    base.write(name + "/profile/Cookies", "x");
    if (owner) base.write(name + "/.owner", *owner);
    return base.path / name;
  };
  const fs::path gone = folder("ruvivudod-Gone01", std::to_string(child) + " 12345\n");
  // This process's own number with a different second field: the number is in use, but by another
  // process than the one that made the folder.
  const fs::path reused = folder("ruvivudod-Reuse1", pid + " 1\n");
  const fs::path alive = folder("ruvivudod-Alive1", live);
  const fs::path unknown = folder("ruvivudod-NoOwnr", std::nullopt);
  const fs::path garbled = folder("ruvivudod-Garbl1", "not an owner");
  // The owner is as dead as that of `gone`; the missing "ruvivudod-" prefix is what keeps this
  // folder.
  const fs::path other_name = folder("someone-Gone01", std::to_string(child) + " 1\n");
  fs::create_directory_symlink(outside, base.path / "ruvivudod-Link01");
  // `gone` is to be deleted with this link inside it. The removal has to take the link and leave
  // its target, which keep.txt proves at the end.
  fs::create_symlink(outside, gone / "profile" / "link");
  fs::create_symlink(outside / ".owner", unknown / ".owner");

  Workspace::sweep(base.path);

  EXPECT_FALSE(fs::exists(gone));
  EXPECT_FALSE(fs::exists(reused));
  EXPECT_TRUE(fs::exists(alive / "profile" / "Cookies"));
  EXPECT_TRUE(fs::exists(unknown / "profile"));  // its owner file is a link
  EXPECT_TRUE(fs::exists(garbled));
  EXPECT_TRUE(fs::exists(other_name));
  // Asks about the link itself; exists would follow it to `outside`.
  EXPECT_TRUE(fs::is_symlink(base.path / "ruvivudod-Link01"));
  EXPECT_EQ(read_file(outside / "keep.txt"), "kept");
}

TEST(PrintPolicy, GoesFirstInTheHeadWhereverTheDocumentBegins) {
  const std::string meta =
      std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kPrintPolicy + "\">";
  struct Case {
    std::string html;
    std::string expected;
  };
  // The tag goes right after the doctype, which may be in any case and may follow a byte order
  // mark, white space and closed comments. Without a doctype it goes to the very front. In the
  // last case the doctype is inside a comment that never closes, so it does not count.
  const Case cases[] = {
      {"<!DOCTYPE html><html><head><title>t</title>",
       "<!DOCTYPE html>" + meta + "<html><head><title>t</title>"},
      {"\xEF\xBB\xBF \n<!-- made by Ruze --><!doctype HTML><html>",
       "\xEF\xBB\xBF \n<!-- made by Ruze --><!doctype HTML>" + meta + "<html>"},
      {"<html><head>", meta + "<html><head>"},
      {"", meta},
      {"<!-- never closed <!DOCTYPE html>", meta + "<!-- never closed <!DOCTYPE html>"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_policy(c.html), c.expected) << c.html;
}

TEST(PrintPolicy, TheTimeLimitGrowsWithTheHtml) {
  // The limit is 60 seconds plus 6 for each full MiB. One byte short of a MiB adds nothing, one
  // MiB gives 66, and 100 MiB give 60 + 600 = 660.
  EXPECT_EQ(time_limit_for(0), 60s);
  EXPECT_EQ(time_limit_for((1u << 20) - 1), 60s);
  EXPECT_EQ(time_limit_for(1u << 20), 66s);
  EXPECT_EQ(time_limit_for(100u << 20), 660s);
}

}  // namespace
}  // namespace ruvivudod::pdf::testing
