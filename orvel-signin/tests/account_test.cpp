// Sign-in end to end against a fake account service on the loopback
// address: the listener, the browser's callback, the exchange, who is
// signed in, the kept session and signing out.
#include "orvel_signin/account.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "orvel_https/client.h"
#include "orvel_signin/identity.h"
#include "orvel_signin/listener.h"
#include "orvel_signin/store.h"
#include "tls_server.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Distinctive text, so that a search for it in other output can only match a leak.
const std::string kToken = "tok-7f3a9c1e-never-shown";

// Unpadded base64url. For a 32-byte digest the buffer is 4 * 11 + 1 = 45 bytes, the last for the
// NUL that EVP_EncodeBlock writes; it returns 44, and dropping the one "=" leaves 43 characters.
std::string base64url(const unsigned char* bytes, std::size_t n) {
  std::string out(4 * ((n + 2) / 3) + 1, '\0');
  int len =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
  out.resize(static_cast<std::size_t>(len));
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

// The S256 rule of PKCE: hash the verifier's text and encode the raw digest, not its hex form.
std::string challenge_of(const std::string& verifier) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  return base64url(digest, sizeof digest);
}

// The fake service: remembers the challenge of the one sign-in the test's
// browser approved, gives a token for the code when the verifier matches,
// and knows the person while the token is valid.
struct FakeService {
  // Guards the two fields below, which tests change while the server may be answering.
  std::mutex mutex;
  // Empty until a test sets it, and no verifier matches that, because an encoded digest has 43
  // characters.
  std::string challenge;
  bool token_valid = true;

  orvel_test::HttpResponse answer(const orvel_test::HttpRequest& r) {
    std::lock_guard lock(mutex);
    const std::string bearer = "Bearer " + kToken;
    if (r.method == "POST" && r.target == "/api/token") {
      // With exceptions turned off, malformed JSON gives a discarded value, which fails
      // is_object() and gets the 400.
      auto body = nlohmann::json::parse(r.body, nullptr, false);
      if (!body.is_object() || body.value("code", "") != "code-42" ||
          challenge_of(body.value("code_verifier", "")) != challenge)
        return {400, "{\"error\":\"invalid_grant\"}"};
      return {200, "{\"access_token\":\"" + kToken + "\",\"token_type\":\"Bearer\"}"};
    }
    auto auth = r.headers.find("authorization");
    // Both ways of being unknown, a wrong or missing header and a token no longer valid, lead to
    // the same 401.
    const bool known = token_valid && auth != r.headers.end() && auth->second == bearer;
    if (r.target == "/api/me")
      return known ? orvel_test::HttpResponse{200,
                                              "{\"name\":\"Ada  Lovelace\",\"username\":\"ada\"}"}
                   : orvel_test::HttpResponse{401, "{}"};
    if (r.target == "/api/destinations")
      return known ? orvel_test::HttpResponse{200, "[{\"id\":\"d1\"}]"}
                   : orvel_test::HttpResponse{401, "{}"};
    if (r.target == "/api/signout") return {204, ""};
    return {404, "{}"};
  }
};

// The browser's part: follows the service's approval page back to the
// listener (plain HTTP on the loopback address).
std::string browser_returns(const std::string& redirect_uri, const std::string& query) {
  const std::string prefix = "http://127.0.0.1:";
  const std::size_t slash = redirect_uri.find('/', prefix.size());
  const int port = std::stoi(redirect_uri.substr(prefix.size(), slash - prefix.size()));
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  const std::string req =
      "GET " + redirect_uri.substr(slash) + "?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  // Gathers until the other side closes the connection, so this call returns once the listener has
  // answered and let go.
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return reply;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AccountService : public ::testing::Test {
 protected:
  // The process id in the folder name keeps parallel test processes apart, and the folder is
  // emptied first in case an earlier run left files. USER is unset because saver_name() would take
  // it before LOGNAME, and the tests expect "login-person".
  void SetUp() override {
    root = fs::temp_directory_path() / ("orvel-account-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
    ::setenv("LOGNAME", "login-person", 1);
    ::unsetenv("USER");
    // The handler refers to `fake` in this fixture, which is declared before `server` and
    // therefore outlives it.
    server.emplace(root, [this](const orvel_test::HttpRequest& r) { return fake.answer(r); });
    orvel_signin::use_service_for_tests(server->origin() + "/");
    orvel_https::trust_for_tests(server->certificate().string());
  }
  void TearDown() override {
    // The server goes first, since it was started with `root` and its handler uses the fixture.
    server.reset();
    orvel_signin::use_service_for_tests("");
    orvel_https::trust_for_tests("");
    fs::remove_all(root);
  }

  // The whole road the page takes, returning every text it was handed.
  std::vector<std::string> sign_in() {
    // Collects what the page could see, for the later search for the token.
    std::vector<std::string> seen;
    // 43 characters is the shortest length the service calls accept for a state, as the test of
    // refused states shows.
    const std::string state = std::string(43, 'S');
    // 20 + 23 = 43 characters, again the shortest length.
    const std::string verifier = std::string(20, 'v') + std::string(23, 'V');
    {
      // The block releases the mutex before any request is made; answer() takes the same one and
      // would otherwise block.
      std::lock_guard lock(fake.mutex);
      fake.challenge = challenge_of(verifier);
    }
    auto listener = orvel_signin::Listener::open(state);
    EXPECT_TRUE(listener);
    auto url = orvel_signin::account::authorize_url("page", (*listener)->redirect_uri(), state,
                                                    challenge_of(verifier));
    EXPECT_TRUE(url);
    seen.push_back(*url);
    // rfind from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(url->rfind(server->origin() + "/signin?response_type=code&client_id=page", 0), 0u);
    EXPECT_NE(url->find("&code_challenge=" + challenge_of(verifier)), std::string::npos);
    EXPECT_NE(url->find("&code_challenge_method=S256"), std::string::npos);
    // The wait needs a thread of its own, because browser_returns() blocks until it is answered.
    // Without launch::async the wait could be put off until get(), which is reached only after the
    // browser's part is over.
    auto waiting =
        std::async(std::launch::async, [&] { return (*listener)->wait_for_callback(20s); });
    seen.push_back(browser_returns((*listener)->redirect_uri(), "code=code-42&state=" + state));
    auto callback = waiting.get();
    EXPECT_TRUE(callback);
    // The redirect address is given again and is the same one the authorize URL carried.
    auto exchanged =
        orvel_signin::account::exchange(callback->code, verifier, (*listener)->redirect_uri());
    EXPECT_TRUE(exchanged) << exchanged.error();
    // This call also brings the person's name into the kept session, which the saver checks after
    // sign_in() depend on.
    auto who = orvel_signin::account::whoami();
    EXPECT_TRUE(who);
    seen.push_back(who->body);
    return seen;
  }

  fs::path root;
  FakeService fake;
  std::optional<orvel_test::TlsServer> server;
};

TEST_F(AccountService, SignsInThroughTheBrowserAndKeepsTheTokenPrivate) {
  ASSERT_FALSE(orvel_signin::store::load());
  // With nobody signed in the saver comes from LOGNAME.
  ASSERT_EQ(orvel_signin::identity::for_save("Ruze").author, "login-person");

  auto seen = sign_in();
  // The name the service gives is the saver's name now.
  EXPECT_EQ(orvel_signin::identity::for_save("Ruze").author, "Ada Lovelace");
  // Imports pass no account name, so the sign-in does not change their saver.
  EXPECT_EQ(orvel_signin::identity::import_saver(), "login-person");
  // With the suite switch off, saves and imports record no name at all.
  ASSERT_TRUE(orvel_signin::identity::name_in_documents_set(false));
  EXPECT_EQ(orvel_signin::identity::for_save("Ruze").author, std::nullopt);
  EXPECT_EQ(orvel_signin::identity::import_saver(), std::nullopt);
  ASSERT_TRUE(orvel_signin::identity::name_in_documents_set(true));

  // The token is kept 0600 in a 0700 folder, and appears in nothing handed out.
  const fs::path file = *orvel_signin::store::session_path();
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The token must be in the file; otherwise the searches that follow would pass without proving
  // anything.
  EXPECT_NE(file_text(file).find(kToken), std::string::npos);
  auto destinations = orvel_signin::account::destinations();
  ASSERT_TRUE(destinations);
  EXPECT_EQ(destinations->status, 200);
  seen.push_back(destinations->body);
  // The texts are the authorize URL, the page shown to the browser and the two service replies.
  for (const auto& text : seen) EXPECT_EQ(text.find(kToken), std::string::npos) << text;

  // Signing out forgets the session even when the service cannot be reached.
  server.reset();
  // The call must succeed with the server gone, and the file must be removed all the same.
  ASSERT_TRUE(orvel_signin::account::sign_out());
  EXPECT_FALSE(fs::exists(file));
  auto after = orvel_signin::account::whoami();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error(), "Nobody is signed in on this machine.");
  // The saver falls back to the login name, because the account name came from the session just
  // removed.
  EXPECT_EQ(orvel_signin::identity::for_save("Ruze").author, "login-person");
}

// A 401 is handed on as a reply, not as a failure, and the kept session is dropped on the way.
TEST_F(AccountService, ANotRecognisedTokenEndsTheSignIn) {
  sign_in();
  ASSERT_TRUE(orvel_signin::store::load());
  {
    std::lock_guard lock(fake.mutex);
    // From here on the same token gets a 401 from /api/me.
    fake.token_valid = false;
  }
  auto who = orvel_signin::account::whoami();
  ASSERT_TRUE(who);
  EXPECT_EQ(who->status, 401);
  EXPECT_FALSE(orvel_signin::store::load());
  EXPECT_FALSE(fs::exists(*orvel_signin::store::session_path()));
}

// The approved challenge belongs to a verifier of 43 "a", while the exchange sends 43 "b", so the
// hashes differ and the service answers 400.
TEST_F(AccountService, AWrongVerifierOrCodeKeepsNothing) {
  {
    std::lock_guard lock(fake.mutex);
    fake.challenge = challenge_of(std::string(43, 'a'));
  }
  auto wrong = orvel_signin::account::exchange("code-42", std::string(43, 'b'),
                                               "http://127.0.0.1:1/callback");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "The account service did not accept the sign-in. Nothing was changed.");
  EXPECT_FALSE(orvel_signin::store::load());
  // A verifier the page could not have made is never sent.
  auto odd = orvel_signin::account::exchange("code-42", "short", "http://127.0.0.1:1/callback");
  ASSERT_FALSE(odd);
  // The one request is the first exchange; the five-character verifier was turned down before
  // anything was sent.
  EXPECT_TRUE(server->requests().size() == 1u);
}

// SetUp has already named a working service, so this test replaces it with an address of the wrong
// scheme.
TEST_F(AccountService, WithoutAServiceSigningInIsNotSetUp) {
  orvel_signin::use_service_for_tests("http://127.0.0.1:9/");  // not https: not a service
  EXPECT_FALSE(orvel_signin::service());
  EXPECT_EQ(orvel_signin::account::whoami().error(), "Signing in is not set up in this build.");
  EXPECT_EQ(orvel_signin::account::exchange("c", std::string(43, 'v'), "").error(),
            "Signing in is not set up in this build.");
  // The arguments are well formed here, so the refusal comes from the missing service.
  EXPECT_FALSE(orvel_signin::account::authorize_url("page", "http://127.0.0.1:1/callback",
                                                    std::string(43, 's'), std::string(43, 'c')));
}

// Each value is tried once as the state and once as the challenge with the other one good, so a
// check missing on either side would show.
TEST_F(AccountService, RefusesStatesAndChallengesThePageCouldNotHaveMade) {
  const std::string good(43, 's');
  // The lengths 42 and 129 lie just outside the range. The other two are 42 + 1 = 43 long, so
  // their length is fine and just the last character is wrong; "&" and "=" would alter the query
  // they are put into.
  for (const std::string& bad : {std::string(42, 's'), std::string(129, 's'),
                                 std::string(42, 's') + "&", std::string(42, 's') + "="}) {
    EXPECT_FALSE(orvel_signin::account::authorize_url("page", "x", bad, good)) << bad;
    EXPECT_FALSE(orvel_signin::account::authorize_url("page", "x", good, bad)) << bad;
  }
  // The client name is held to a character rule as well, because it also goes into the URL.
  EXPECT_FALSE(orvel_signin::account::authorize_url("pa&ge", "x", good, good));
}

}  // namespace

namespace {

// A reply that comes back after a sign-out or a new sign-in never undoes it.
TEST_F(AccountService, ALateReplyLeavesALaterSessionAlone) {
  namespace store = orvel_signin::store;
  // Works on the store directly, since the order of a late reply and a new sign-in can then be
  // fixed without threads.
  ASSERT_TRUE(store::save({"token-new", "", ""}));
  // Success with nothing written: the token differs, so both calls must leave the newer session
  // untouched.
  ASSERT_TRUE(store::keep_names_if_current("token-old", "Old Name", "old"));
  ASSERT_TRUE(store::forget_if_current("token-old"));
  auto kept = store::load();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->token, "token-new");
  EXPECT_EQ(kept->name, "");
  // With the matching token the same call does write, which shows that the earlier one was held
  // back by the token alone.
  ASSERT_TRUE(store::keep_names_if_current("token-new", "Ada", "ada"));
  EXPECT_EQ(store::load()->name, "Ada");
  ASSERT_TRUE(store::forget());
  // The token was current a moment ago, but no session is kept now, and the late names must not
  // create one.
  ASSERT_TRUE(store::keep_names_if_current("token-new", "Ada", "ada"));
  EXPECT_FALSE(store::load()) << "a sign-out stays a sign-out";
}

}  // namespace
