/*
 * Talks to the account service over HTTPS and keeps the session store in step with its answers. A
 * sign-in runs through authorize_url, then exchange, which saves the token; whoami later adds the
 * names. whoami and destinations both go through ask, which loads the session, sends its token and
 * forgets the session on a 401. Functions that build a request check service() first, because
 * base() turns a missing service into an empty string.
 */
#include "orvel_signin/account.h"

#include <mutex>
#include <nlohmann/json.hpp>

#include "orvel_base/json.h"
#include "orvel_https/client.h"
#include "orvel_signin/store.h"

#ifndef ORVEL_ACCOUNT_SERVICE
#define ORVEL_ACCOUNT_SERVICE ""
#endif

namespace orvel_signin {
namespace {

using orvel_base::fail;

// Guards test_service, which service() copies under the lock, so callers hold a string of their
// own.
std::mutex service_mutex;
std::string test_service;

// Both length bounds are inclusive. Text that passes needs no percent-encoding, which is why
// authorize_url can insert state and challenge as they are.
bool urlsafe(const std::string& s, std::size_t min, std::size_t max) {
  if (s.size() < min || s.size() > max) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

// Percent-encodes each byte outside the unreserved set. For ":" (0x3A) the high half is 3 and the
// low half 10, giving "%3A"; the unsigned type keeps bytes above 0x7F from becoming a negative
// index.
std::string encoded(const std::string& s) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

std::string base() {
  auto s = service();
  std::string b = s ? *s : std::string();
  while (!b.empty() && b.back() == '/') b.pop_back();
  return b;
}

orvel_https::Options options(const std::string& token = {}) {
  orvel_https::Options o;
  o.bearer = token;
  return o;
}

// Carries the token along with the reply so that whoami can tie the names to the session that was
// asked about, even if another is saved meanwhile.
struct Asked {
  account::Reply reply;
  std::string token;  // the token the request carried
};

// A bearer request for the kept session; a 401 forgets that session.
orvel_base::Result<Asked> ask(const std::string& path) {
  if (!service()) return fail(kNotSetUp);
  auto session = store::load();
  if (!session) return fail(kNobodySignedIn);
  auto r = orvel_https::get(base() + path, options(session->token));
  if (!r) return fail(r.error());
  // The token sent is passed along so that the 401 is applied to the session it was about and not
  // to a newer one. The reply is still returned, so the caller sees the 401.
  if (r->status == 401) (void)store::forget_if_current(session->token);
  return Asked{account::Reply{r->status, std::move(r->body)}, session->token};
}

}  // namespace

std::optional<std::string> service() {
  std::lock_guard lock(service_mutex);
  // A non-empty test address replaces the build's one outright: if it is not https the result is
  // nothing, with no falling back.
  std::string url = test_service.empty() ? std::string(ORVEL_ACCOUNT_SERVICE) : test_service;
  if (!orvel_https::is_https(url)) return std::nullopt;
  return url;
}

void use_service_for_tests(const std::string& url) {
  std::lock_guard lock(service_mutex);
  test_service = url;
}

namespace account {

std::optional<std::string> authorize_url(const std::string& app, const std::string& redirect_uri,
                                         const std::string& state, const std::string& challenge) {
  if (!service() || !urlsafe(state, 43, 128) || !urlsafe(challenge, 43, 128) ||
      !urlsafe(app, 1, 64))
    return std::nullopt;
  return base() + "/signin?response_type=code&client_id=" + encoded(app) +
         "&redirect_uri=" + encoded(redirect_uri) + "&state=" + state +
         "&code_challenge=" + challenge + "&code_challenge_method=S256";
}

// The token is saved in the last step, after each check has passed, so the early returns leave the
// kept session as it was.
orvel_base::Status exchange(const std::string& code, const std::string& verifier,
                            const std::string& redirect_uri) {
  if (!service()) return fail(kNotSetUp);
  if (code.empty() || code.size() > 4096 || !urlsafe(verifier, 43, 128))
    return fail("The sign-in code is not one Ruze can use. Nothing was changed.");
  nlohmann::json body = {{"grant_type", "authorization_code"},
                         {"code", code},
                         {"code_verifier", verifier},
                         {"redirect_uri", redirect_uri}};
  auto r = orvel_https::post_json(base() + "/api/token", body.dump(), options());
  if (!r) return fail(r.error());
  if (r->status == 400 || r->status == 401)
    return fail("The account service did not accept the sign-in. Nothing was changed.");
  if (r->status != 200)
    return fail("The account service answered with status " + std::to_string(r->status) +
                ". Nothing was changed.");
  auto reply = orvel_base::parse_json(r->body, 16, "the account service's answer");
  if (!reply || !reply->is_object() || !reply->contains("access_token") ||
      !(*reply)["access_token"].is_string() || (*reply)["access_token"].get<std::string>().empty())
    return fail("The account service's answer held no sign-in. Nothing was changed.");
  // The names start empty; a later whoami fills them in.
  return store::save(store::Session{(*reply)["access_token"].get<std::string>(), "", ""});
}

orvel_base::Result<Reply> whoami() {
  auto r = ask("/api/me");
  if (!r) return fail(r.error());
  if (r->reply.status != 200) return r->reply;
  auto who = orvel_base::parse_json(r->reply.body, 16, "the account service's answer");
  // A 200 whose body is not a JSON object still goes back to the caller, but the kept names are
  // left alone.
  if (!who || !who->is_object()) return r->reply;
  // A missing key or a value that is not a string becomes "", so an odd answer cannot throw here.
  auto text = [&](const char* key) {
    auto it = who->find(key);
    return it != who->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  (void)store::keep_names_if_current(r->token, text("name"), text("username"));
  return r->reply;
}

orvel_base::Result<Reply> destinations() {
  auto r = ask("/api/destinations");
  if (!r) return fail(r.error());
  return r->reply;
}

orvel_base::Status sign_out() {
  // Loaded before forgetting, since the token is still needed to tell the service.
  auto session = store::load();
  auto forgotten = store::forget();
  // When the session cannot be removed, the service is not contacted either.
  if (!forgotten) return forgotten;
  if (session && service()) {
    orvel_https::Options o = options(session->token);
    o.timeout_seconds = 10;
    (void)orvel_https::post_json(base() + "/api/signout", "{}", o);
  }
  return orvel_base::ok();
}

}  // namespace account
}  // namespace orvel_signin
