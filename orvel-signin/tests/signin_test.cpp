/*
 * Tests the sign-in library from the outside: the stored switch for putting a name in documents,
 * the name made for a saver, the loopback listener and the launching of a browser. TempState gives
 * its tests a scratch directory and points XDG_STATE_HOME into it, so the preferences are read and
 * written there. The listener tests run the wait on a second thread, while the test's own thread
 * plays the browser over a plain socket. The launcher tests run a small shell script in place of
 * the real launcher and read back what it recorded. Environment variables belong to the whole
 * process, so these tests cannot share one process in parallel threads.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "orvel_base/own_env.h"
#include "orvel_signin/browser.h"
#include "orvel_signin/listener.h"
#include "orvel_signin/prefs.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The parent directories are made first, since SetUp creates the root alone. The unnamed stream
// closes at the end of its statement, so the text is in the file when this returns.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

class TempState : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps two runs at the same time apart. Tests within one process share this
    // path, so SetUp empties it before use.
    root = fs::temp_directory_path() / ("orvel-signin-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root); }
  // Has to be the path the library itself works out from XDG_STATE_HOME; otherwise the files
  // written here would have no effect on its answers.
  fs::path prefs() const { return root / "state" / "vazovoduzed" / "prefs.json"; }
  fs::path root;
};

// ---- the suite's preferences ------------------------------------------------

using SuitePrefs = TempState;

// Only the JSON boolean false turns the switch off. The string "false", the number 0, an array,
// broken text and a long run of unclosed brackets all read as on.
TEST_F(SuitePrefs, TheSwitchIsOnUnlessTheFileSaysOffAsABoolean) {
  struct Case {
    const char* text;  // nullptr: no file
    bool on;
  } cases[] = {
      {nullptr, true},
      {"{}", true},
      {"{\"nameInDocuments\": false}", false},
      {"{\"nameInDocuments\": true}", true},
      {"{\"nameInDocuments\": \"false\"}", true},
      {"{\"nameInDocuments\": 0}", true},
      {"[false]", true},
      {"not json", true},
      {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", true},
  };
  for (const auto& c : cases) {
    // Removed for each row, so that the row without a file does not see the text of an earlier
    // one.
    fs::remove(prefs());
    if (c.text) write(prefs(), c.text);
    EXPECT_EQ(orvel_signin::name_in_documents(), c.on) << (c.text ? c.text : "(no file)");
  }
  ::unsetenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  // Copied before HOME is unset, because the pointer from getenv may no longer be valid
  // afterwards.
  std::string kept = home ? home : "";
  ::unsetenv("HOME");
  // With neither XDG_STATE_HOME nor HOME there is no place for the file: reading falls back to on,
  // and storing reports failure.
  EXPECT_TRUE(orvel_signin::name_in_documents());
  EXPECT_FALSE(orvel_signin::set_name_in_documents(false));
  // HOME is put back for the tests that follow in this process. XDG_STATE_HOME needs no such step,
  // as SetUp sets it again.
  if (!kept.empty()) ::setenv("HOME", kept.c_str(), 1);
}

// The keys are deliberately out of alphabetical order. A JSON object that sorts its keys would
// write alpha, nameInDocuments, zeta and fail the position checks.
TEST_F(SuitePrefs, StoringTheSwitchKeepsOtherProgramsKeysInTheirOrder) {
  write(prefs(), "{\"zeta\": {\"nested\": [1, 2]}, \"nameInDocuments\": true, \"alpha\": \"x\"}");
  ASSERT_TRUE(orvel_signin::set_name_in_documents(false));
  EXPECT_FALSE(orvel_signin::name_in_documents());
  const std::string text = read(prefs());
  EXPECT_NE(text.find("\"nested\""), std::string::npos);
  EXPECT_LT(text.find("zeta"), text.find("nameInDocuments"));
  EXPECT_LT(text.find("nameInDocuments"), text.find("alpha"));
  ASSERT_TRUE(orvel_signin::set_name_in_documents(true));
  EXPECT_TRUE(orvel_signin::name_in_documents());

  // Made from nothing when there was no file.
  fs::remove_all(root / "state");
  // The state directory itself is gone here, so storing has to make the directories as well as the
  // file.
  ASSERT_TRUE(orvel_signin::set_name_in_documents(false));
  EXPECT_FALSE(orvel_signin::name_in_documents());
}

// An array, an unfinished object and a bare string have no place for the key. Storing must refuse
// them, since writing a new object would destroy what the file held, so the text is compared whole
// afterwards.
TEST_F(SuitePrefs, AFileThatIsNotASettingsObjectIsLeftAsItIs) {
  for (const char* text : {"[1, 2]", "{\"unfinished\": ", "\"text\""}) {
    write(prefs(), text);
    auto r = orvel_signin::set_name_in_documents(false);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().find("left as it is"), std::string::npos);
    EXPECT_EQ(read(prefs()), text);
  }
}

// ---- the saver's name -------------------------------------------------------

TEST_F(TempState, TheSaversNameIsTheCleanedAccountNameElseTheLoginUsersName) {
  const fs::path passwd = root / "passwd";
  // The lookup is given this file, so the results do not depend on the machine's accounts. The
  // full name of ann is "Ann  Lee,Room 4,,": it is cut at the first comma and its two blanks
  // become one, giving "Ann Lee".
  write(passwd,
        "root:x:0:0:root:/root:/bin/bash\n"
        "ann:x:1000:1000:Ann  Lee,Room 4,,:/home/ann:/bin/bash\n"
        "bob:x:1001:1001:,,,:/home/bob:/bin/sh\n"
        "annette:x:1002:1002:Not Ann:/home/annette:/bin/sh\n");
  const std::string long_name(300, 'n');
  struct Case {
    bool on;
    std::optional<std::string> account;
    const char* user;  // nullptr: USER, LOGNAME and USERNAME unset
    std::optional<std::string> want;
  } cases[] = {
      {false, "Someone", "ann", std::nullopt},
      {true, "  Zoë \t van\n der  Berg ", "ann", "Zoë van der Berg"},
      {true, "\x01\x7f \t", "ann", "Ann Lee"},  // nothing left: the login user's name
      {true, std::nullopt, "ann", "Ann Lee"},
      {true, std::nullopt, "bob", "bob"},      // an empty full name: the login name
      {true, std::nullopt, "carol", "carol"},  // no line of its own
      {true, std::nullopt, nullptr, std::nullopt},
      {true, long_name, "ann", std::string(255, 'n')},
  };
  // All three variables are cleared for each row, or the name of whoever runs the tests would
  // answer instead. The rows set LOGNAME alone; the order between it and USER is checked after the
  // loop.
  for (const auto& c : cases) {
    ::unsetenv("USER");
    ::unsetenv("LOGNAME");
    ::unsetenv("USERNAME");
    if (c.user) ::setenv("LOGNAME", c.user, 1);
    EXPECT_EQ(orvel_signin::saver_name(c.on, c.account, passwd), c.want)
        << (c.account ? *c.account : "(no account)") << " / " << (c.user ? c.user : "(none)");
  }
  // USER comes before LOGNAME.
  ::setenv("USER", "bob", 1);
  ::setenv("LOGNAME", "ann", 1);
  EXPECT_EQ(orvel_signin::saver_name(true, std::nullopt, passwd), "bob");
}

TEST(SaverNameCleaning, CutsAtWhiteSpaceAndControlsAndKeeps255Characters) {
  // The no-break space, the em space and the ideographic space count as white space too, and each
  // becomes one plain blank.
  EXPECT_EQ(orvel_signin::clean_name("a\u00a0b\u2003c\u3000d"), "a b c d");
  // Letters outside ASCII must come through whole; the single bytes of their UTF-8 form are not to
  // be taken for controls or blanks.
  EXPECT_EQ(orvel_signin::clean_name("\u00e9\u00e9"), "\u00e9\u00e9");
  // 254 letters, a gap, then more: the joining space is the 255th character
  // and is trimmed away at the end.
  EXPECT_EQ(orvel_signin::clean_name(std::string(254, 'a') + " bbb"), std::string(254, 'a'));
  // Characters, not bytes: 300 two-byte letters keep 255 of them.
  std::string wide;
  for (int i = 0; i < 300; ++i) wide += "\u00e9";
  // 255 letters of two bytes each make 510 bytes. A limit counted in bytes would stop at 255 and
  // split a letter in half.
  EXPECT_EQ(orvel_signin::clean_name(wide).size(), 510u);
  // Nothing is left after trimming. In the table above, an account name of this kind makes
  // saver_name turn to the login user.
  EXPECT_EQ(orvel_signin::clean_name(" \t\n"), "");
}

// ---- the loopback listener ----------------------------------------------------

const std::string kState(43, 's');

// Sends `request` to the listener and returns the status line it answered.
std::string send(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The text returned on failure matches no status line, so the comparison in the test fails and
  // shows the cause.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "no connection";
  }
  std::size_t done = 0;
  // A single send may take only part of the request, so the rest is sent in further rounds. The
  // listener may answer and close before it has read everything, as with the oversized head;
  // MSG_NOSIGNAL turns that into an error return where SIGPIPE would end the test process. The
  // loop then stops and the reply is still read.
  while (done < request.size()) {
    ssize_t n = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Reading goes on until the other side closes, so this returns only once the listener has ended
  // the connection.
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return reply.substr(0, reply.find("\r\n"));
}

std::string get(const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Runs a row of refused requests against one wait, then the right one, to show that a stray
// request neither ends nor spoils the sign-in.
TEST(SignInListener, TakesOnlyTheCallbackWithThisSignInsState) {
  auto listener = orvel_signin::Listener::open(kState);
  ASSERT_TRUE(listener) << listener.error();
  auto& l = **listener;
  EXPECT_EQ(l.redirect_uri(), "http://127.0.0.1:" + std::to_string(l.port()) + "/callback");
  // The wait needs its own thread, because send blocks until that thread has answered. The future
  // is declared after the listener, so it is destroyed first, and its destructor joins the thread
  // while the listener still exists.
  auto waiting = std::async(std::launch::async, [&] { return l.wait_for_callback(20s); });

  // An unknown path gets 404, and "/callback/" already counts as one. On the right path, a wrong
  // or missing state, a missing code or a method other than GET gets 400.
  struct Case {
    std::string request;
    const char* status;
  } refused[] = {
      {get("/favicon.ico"), "HTTP/1.1 404 Not Found"},
      {get("/callback?code=abc&state=" + std::string(43, 't')), "HTTP/1.1 400 Bad Request"},
      {get("/callback?code=abc"), "HTTP/1.1 400 Bad Request"},
      {get("/callback/?code=abc&state=" + kState), "HTTP/1.1 404 Not Found"},
      {get("/callback?state=" + kState), "HTTP/1.1 400 Bad Request"},
      {"POST /callback?code=abc&state=" + kState + " HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      // A head over 8 KiB is refused before it is read to its end.
      {"GET /callback?code=abc&state=" + kState + " HTTP/1.1\r\nX: " + std::string(9000, 'x') +
           "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& c : refused) {
    // The message shows the first 60 characters, since one request is over 9000 long.
    EXPECT_EQ(send(l.port(), c.request), c.status) << c.request.substr(0, 60);
    // Waiting for 0 ms just polls: a timeout here means that the wait has not returned, so the
    // refused request did not end it.
    EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout) << "the wait goes on";
  }
  // The code arrives decoded: %2F becomes a slash and the plus a blank, so "a%2Fb+c" is read as
  // "a/b c".
  EXPECT_EQ(send(l.port(), get("/callback?code=a%2Fb+c&state=" + kState)), "HTTP/1.1 200 OK");
  auto got = waiting.get();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->code, "a/b c");
  EXPECT_EQ(got->state, kState);
  EXPECT_EQ(got->error, "");
}

// A refusal with the right state ends the wait with a successful result. Callers therefore have to
// look at the error field before they use the code, which is empty here.
TEST(SignInListener, CarriesTheServicesRefusalBack) {
  auto listener = orvel_signin::Listener::open(kState);
  ASSERT_TRUE(listener);
  auto waiting =
      std::async(std::launch::async, [&] { return (*listener)->wait_for_callback(20s); });
  send((*listener)->port(), get("/callback?error=access_denied&state=" + kState));
  auto got = waiting.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->error, "access_denied");
  EXPECT_EQ(got->code, "");
}

// One listener goes through three waits, so it also has to stay usable after a wait that failed.
TEST(SignInListener, GivesUpAtItsTimeOrWhenCancelled) {
  auto listener = orvel_signin::Listener::open(kState);
  ASSERT_TRUE(listener);
  auto start = std::chrono::steady_clock::now();
  auto timed_out = (*listener)->wait_for_callback(300ms);
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), "Sign-in timed out. Nothing was changed.");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  // A client that connects and says nothing does not hold the wait past it.
  int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons((*listener)->port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The kernel completes the connection for a listening socket, so this succeeds although no wait
  // is running yet.
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE((*listener)->wait_for_callback(400ms));
  // The bound is far above the 400 ms asked for, to leave room for a slow machine, yet far below
  // an endless read.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  ::close(silent);

  auto waiting =
      std::async(std::launch::async, [&] { return (*listener)->wait_for_callback(20s); });
  // Gives the other thread time to enter its wait, so that cancel meets a wait in progress.
  std::this_thread::sleep_for(50ms);
  (*listener)->cancel();
  auto cancelled = waiting.get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "The sign-in was cancelled. Nothing was changed.");
}

TEST(SignInListener, ReadsQueryValuesStrictly) {
  EXPECT_EQ(orvel_signin::query_value("a=1&b=x%20y", "b"), "x y");
  // The name must match whole: "ab" ends in b but is another key, so the answer is 2 and not 1.
  EXPECT_EQ(orvel_signin::query_value("ab=1&b=2", "b"), "2");
  EXPECT_EQ(orvel_signin::query_value("a=1", "b"), std::nullopt);
  // An escape that is malformed or cut short voids the value; it is not passed on as raw text.
  EXPECT_EQ(orvel_signin::query_value("b=%zz", "b"), std::nullopt);
  EXPECT_EQ(orvel_signin::query_value("b=%4", "b"), std::nullopt);
  // A key without an equals sign is present with an empty value, which differs from a key that is
  // absent.
  EXPECT_EQ(orvel_signin::query_value("b", "b"), "");
}

// ---- opening web addresses ----------------------------------------------------

TEST_F(TempState, OpensOnlySecureAddressesAsOneArgumentOfTheLauncher) {
  // A stand-in for xdg-open that writes each argument on a line of its own.
  const fs::path launcher = root / "fake-xdg-open";
  const fs::path seen = root / "seen";
  // The script writes to a second name and then renames it, so the awaited file appears with its
  // content complete and the polling below cannot read half of it.
  write(launcher, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + seen.string() +
                      ".tmp\nmv " + seen.string() + ".tmp " + seen.string() + "\n");
  fs::permissions(launcher, fs::perms::owner_all);

  struct Case {
    std::string url;
    std::optional<std::string> opened;
  } cases[] = {
      {"https://example.org/a?b=c d", std::nullopt},  // a blank inside
      {"  https://example.org/signin?x=1&y=$(id)  ", "https://example.org/signin?x=1&y=$(id)"},
      {"https:", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/callback", "http://127.0.0.1:8080/callback"},
      {"http://127.0.0.1", std::nullopt},
      {"http://127.0.0.1:0/", std::nullopt},
      {"http://127.0.0.1:65536/", std::nullopt},
      {"http://127.0.0.1:80@evil.example/", std::nullopt},
      {"http://127.0.0.1.evil.example:80/", std::nullopt},
      {"http://localhost:8080/", std::nullopt},
      {"http://host", std::nullopt},
      {"HTTPS://example.org", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"-https://example.org", std::nullopt},
      {"https://example.org/\nsecond", std::nullopt},
  };
  for (const auto& c : cases) {
    // A record left by the previous row would end the polling at once and be compared with the
    // wrong address.
    fs::remove(seen);
    auto r = orvel_signin::settings::open_in_browser(c.url, launcher.string());
    if (!c.opened) {
      ASSERT_FALSE(r) << c.url;
      EXPECT_EQ(r.error(), "Only a secure web address can be opened");
      continue;
    }
    ASSERT_TRUE(r) << c.url << ": " << r.error();
    // The call can return before the script has finished, so the file is awaited for up to 200
    // rounds of 10 ms, about two seconds.
    for (int i = 0; i < 200 && !fs::exists(seen); ++i) std::this_thread::sleep_for(10ms);
    // The script prints one line per argument, so an address split into two arguments would give
    // two lines.
    EXPECT_EQ(read(seen), *c.opened + "\n") << c.url;
  }
  // A launcher that does not exist must be reported by the call itself.
  auto missing = orvel_signin::settings::open_in_browser("https://example.org",
                                                         (root / "no-such-launcher").string());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("did not run"), std::string::npos);
}

// The browser gets the person's environment: what the program set for its own
// painting stays behind.
TEST_F(TempState, TheBrowserGetsThePersonsEnvironment) {
  const fs::path launcher = root / "fake-xdg-open";
  const fs::path seen = root / "seen";
  // The form ${NAME-unset} prints "unset" when the variable does not exist, but an empty text when
  // it exists and is empty. The test can so tell a removed variable from a blanked one.
  write(launcher,
        "#!/bin/sh\nprintf '%s|%s' \"${ORVEL_TEST_PROGRAMS-unset}\" \"$ORVEL_TEST_PERSONS\" > " +
            seen.string() + ".tmp\nmv " + seen.string() + ".tmp " + seen.string() + "\n");
  fs::permissions(launcher, fs::perms::owner_all);
  ::setenv("ORVEL_TEST_PERSONS", "kept", 1);
  // Set through orvel_base, this variable must not reach the child, while the one set with plain
  // setenv must. The expected record is therefore "unset|kept".
  orvel_base::set_for_this_program("ORVEL_TEST_PROGRAMS", "1");
  ASSERT_TRUE(orvel_signin::settings::open_in_browser("https://example.org", launcher.string()));
  for (int i = 0; i < 200 && !fs::exists(seen); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(read(seen), "unset|kept");
}

}  // namespace
