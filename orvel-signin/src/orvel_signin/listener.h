// The loopback listener of a browser sign-in. The browser, once the person
// has approved the sign-in at the account service, is sent to
// http://127.0.0.1:{port}/callback?code=...&state=... ; the listener takes
// exactly one such request, whose `state` must be the one the page made for
// this sign-in, and answers the browser with a short page.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvel_base/result.h"
#include "orvel_base/unique_fd.h"

namespace orvel_signin {

inline constexpr const char* kCallbackPath = "/callback";
// A request whose head is longer than this is refused unread.
inline constexpr std::size_t kMaxRequestBytes = 8 * 1024;
// How long a sign-in waits for the browser.
inline constexpr std::chrono::minutes kSignInWait{5};

inline constexpr const char* kTimedOut = "Sign-in timed out. Nothing was changed.";
inline constexpr const char* kCancelled = "The sign-in was cancelled. Nothing was changed.";

// What the browser brought back: the service's one-time code, or its error
// ("access_denied" when the person declined), with the state it carried.
struct Callback {
  std::string code;
  std::string error;
  std::string state;
};

class Listener {
 public:
  // Listens on 127.0.0.1 at a port the system chooses, for the sign-in whose
  // page-made `state` is given. Fails with a sentence when no socket can be had.
  static orvel_base::Result<std::unique_ptr<Listener>> open(std::string state);

  std::uint16_t port() const { return port_; }
  // http://127.0.0.1:{port}/callback
  std::string redirect_uri() const;

  // Waits for the one callback request. Requests on another path are
  // answered 404, a head over kMaxRequestBytes 431, a callback without this
  // sign-in's state (or without a code or an error) 400, and the wait goes
  // on; the first good callback is answered 200 and returned. Fails with
  // kTimedOut when `wait` passes and with kCancelled after cancel(). Each
  // connection gets at most 10 seconds to send its request.
  orvel_base::Result<Callback> wait_for_callback(std::chrono::milliseconds wait);

  // Wakes a wait_for_callback in progress (from any thread) and makes it fail
  // with kCancelled; a later wait fails at once.
  void cancel();

  ~Listener();

 private:
  Listener(orvel_base::UniqueFd socket, orvel_base::UniqueFd wake, std::uint16_t port,
           std::string state);
  orvel_base::UniqueFd socket_;
  orvel_base::UniqueFd wake_;  // an eventfd written by cancel()
  std::uint16_t port_;
  std::string state_;
};

// What the listener makes of one request head (the request line and the
// headers, up to and including the blank line): the answer's status (200
// for this sign-in's callback, else 400 or 404) and, for 200, the callback.
struct Judged {
  int status = 400;
  std::optional<Callback> callback;
};
Judged judge_request(const std::string& head, const std::string& state);

// Percent-decodes one query value ("+" is a space); nothing when an escape
// is broken.
std::optional<std::string> query_value(const std::string& query, const std::string& key);

}  // namespace orvel_signin
