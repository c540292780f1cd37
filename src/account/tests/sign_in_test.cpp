// The pending sign-in as the commands drive it: begun with the page's state
// and challenge (the approval page opened in the browser), awaited,
// cancelled, and replaced by a later sign-in.
#include "account/sign_in.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "orvel_signin/account.h"

namespace ruvivudod {
namespace {

using namespace std::chrono_literals;

// Both are 43 characters, the length of an S256 challenge: a 32-byte SHA-256 digest in unpadded
// base64url. The refusal test passes "short" as the state instead.
const std::string kState(43, 'S');
const std::string kChallenge(43, 'C');

// Plays the browser's part with one bare GET over loopback. A failed ASSERT here returns from this
// helper only, so the calling test still runs on to its own checks.
void knock(int port, const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::string req = "GET " + target + " HTTP/1.1\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  char buf[256];
  // Reads and drops the answer until the listener closes the connection or the read fails, so this
  // end does not hang up while the answer is still being written.
  while (::recv(fd, buf, sizeof buf, 0) > 0) {
  }
  ::close(fd);
}

class PendingSignInTest : public ::testing::Test {
 protected:
  // The service address is set outside the fixture, so it outlives a test; TearDown clears it to
  // keep it from reaching the next one.
  void SetUp() override { orvel_signin::use_service_for_tests("https://accounts.example/"); }
  void TearDown() override { orvel_signin::use_service_for_tests(""); }

  // Uses EXPECT because ASSERT needs a void function; a failed begin is recorded and gives port 0.
  int begin(const std::string& state = kState) {
    auto port = begin_sign_in(pending, "page", state, kChallenge, [this](const std::string& url) {
      opened.push_back(url);
      return orvel_base::ok();
    });
    EXPECT_TRUE(port) << port.error();
    return port ? *port : 0;
  }

  PendingSignIn pending;
  std::vector<std::string> opened;
};

TEST_F(PendingSignInTest, SendsTheBrowserToTheServiceAndTakesItsAnswerOnce) {
  const int port = begin();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(
      opened[0],
      "https://accounts.example/signin?response_type=code&client_id=page&redirect_uri=http%3A%2F%"
      "2F127.0.0.1%3A" +
          std::to_string(port) + "%2Fcallback&state=" + kState + "&code_challenge=" + kChallenge +
          "&code_challenge_method=S256");
  // The wait blocks, so it runs on its own thread. The knock need not wait for that thread, since
  // begin has already opened the listener.
  auto waiting = std::async(std::launch::async, [&] { return await_sign_in(pending, 20s); });
  knock(port, "/callback?code=c1&state=" + kState);
  auto got = waiting.get();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->code, "c1");
  // Awaited: nothing is pending any more.
  auto again = await_sign_in(pending, 100ms);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "the sign-in was not started");
}

TEST_F(PendingSignInTest, ACancelWakesTheWaitAndALaterSignInReplacesAnEarlierOne) {
  begin();
  auto waiting = std::async(std::launch::async, [&] { return await_sign_in(pending, 20s); });
  // Gives the other thread time to take the listener. A cancel that came first would leave nothing
  // pending, and the wait would end with "the sign-in was not started".
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(cancel_sign_in(pending));
  auto cancelled = waiting.get();
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), "The sign-in was cancelled. Nothing was changed.");

  // The first sign-in is still pending when the second begins; the different states show which of
  // them was answered.
  begin(std::string(43, 'a'));
  const int second = begin(std::string(43, 'b'));
  auto waiting2 = std::async(std::launch::async, [&] { return await_sign_in(pending, 20s); });
  knock(second, "/callback?code=c2&state=" + std::string(43, 'b'));
  auto got = waiting2.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->state, std::string(43, 'b'));
}

TEST_F(PendingSignInTest, RefusesWithoutAServiceOrWithAStateThePageCouldNotMake) {
  auto bad = begin_sign_in(pending, "page", "short", kChallenge,
                           [](const std::string&) { return orvel_base::ok(); });
  ASSERT_FALSE(bad);
  EXPECT_FALSE(pending.listener);
  // An opener's failure comes back word for word, and the listener opened for it is not left
  // pending.
  auto browser_failed = begin_sign_in(pending, "page", kState, kChallenge, [](const std::string&) {
    return orvel_base::Status(orvel_base::fail("The browser could not be opened."));
  });
  ASSERT_FALSE(browser_failed);
  EXPECT_EQ(browser_failed.error(), "The browser could not be opened.");
  EXPECT_FALSE(pending.listener);
  orvel_signin::use_service_for_tests("");
  auto none = begin_sign_in(pending, "page", kState, kChallenge,
                            [](const std::string&) { return orvel_base::ok(); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Signing in is not set up in this build.");
}

}  // namespace
}  // namespace ruvivudod
