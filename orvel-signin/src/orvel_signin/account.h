// The account service's client: the sign-in code exchanged for a token, who
// is signed in, the account's destinations, and signing out. Runs on the
// blocking pool; every request is HTTPS with the peer verified, 30 seconds
// at most, its reply at most 64 KiB. The token stays in the session store
// and in the Authorization header of these requests, nowhere else.
//
// The service's interface, under its base address:
//   POST /api/token   {"code", "code_verifier", "redirect_uri"}  ->  {"access_token"}
//   GET  /api/me            (bearer)  ->  {"name", "username"}
//   GET  /api/destinations  (bearer)  ->  the service's list, passed on as text
//   POST /api/signout       (bearer)
// The browser page where the person approves is
//   {base}/signin?response_type=code&client_id={app}&redirect_uri=...
//                &state=...&code_challenge=...&code_challenge_method=S256
#pragma once

#include <optional>
#include <string>

#include "orvel_base/result.h"

namespace orvel_signin {

inline constexpr const char* kNotSetUp = "Signing in is not set up in this build.";
inline constexpr const char* kNobodySignedIn = "Nobody is signed in on this machine.";

// The account service this process talks to: the build's (an https address
// given at build time), or the one a test run set. Nothing when neither is
// an https address: then signing in is not set up.
std::optional<std::string> service();

// Test-only: makes `url` the service for the rest of the process (the
// program does this only under its test switch).
void use_service_for_tests(const std::string& url);

namespace account {

// What the service answered: its HTTP status and the body as text.
struct Reply {
  long status = 0;
  std::string body;
};

// The browser address that asks the person to approve the sign-in. `state`
// and `challenge` must be 43 to 128 characters of the URL-safe Base64
// alphabet (what the page makes), `app` letters, digits and "-"; else nothing.
std::optional<std::string> authorize_url(const std::string& app, const std::string& redirect_uri,
                                         const std::string& state, const std::string& challenge);

// Exchanges the code and verifier for a token and keeps it (with no name
// yet). Fails with a sentence; nothing is kept then.
orvel_base::Status exchange(const std::string& code, const std::string& verifier,
                            const std::string& redirect_uri);

// Asks the service who is signed in. A 200 with a name keeps the name with
// the token. A 401 forgets the kept session (the sign-in has ended) and is
// returned as a Reply like any other status. Fails with kNobodySignedIn when
// no session is kept, and with a sentence when the service cannot be reached.
orvel_base::Result<Reply> whoami();

// As whoami, for the account's destinations.
orvel_base::Result<Reply> destinations();

// Forgets the kept session first (so signing out works offline), then tells
// the service, ignoring whatever it answers. Fails only when the session
// file cannot be removed.
orvel_base::Status sign_out();

}  // namespace account
}  // namespace orvel_signin
