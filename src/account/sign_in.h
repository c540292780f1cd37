// The sign-in commands' own state and steps: the pending sign-in (shared
// state six), begun with the page's state and challenge, awaited on the
// blocking pool, cancelled from the main loop, and the exchange that ends it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "orvel_base/result.h"
#include "orvel_signin/listener.h"

namespace ruvivudod {

// The loopback listener of a sign-in that was begun and not yet awaited or
// cancelled, or none; while it is awaited, the one being awaited (so that a
// cancel can wake it); and the last listener's callback address, which the
// exchange sends with the code.
struct PendingSignIn {
  std::mutex mutex;
  std::shared_ptr<orvel_signin::Listener> listener;
  std::weak_ptr<orvel_signin::Listener> waiting;
  std::string redirect_uri;
};

// How a begun sign-in sends the person to the service's approval page.
using OpenPage = std::function<orvel_base::Status(const std::string& url)>;

// Opens the listener for the page's `state`, sends the browser to the
// service's approval page with `challenge` and keeps the listener as the
// pending sign-in (a sign-in begun before and still pending is cancelled).
// Replies with the port. Fails with "Signing in is not set up in this build."
// without a service, with a sentence when the state or challenge is not one
// the page makes, the listener cannot be opened or the browser not started.
orvel_base::Result<int> begin_sign_in(PendingSignIn& pending, const std::string& app,
                                      const std::string& state, const std::string& challenge,
                                      const OpenPage& open_page);

// Waits for the browser's callback on the pending listener (taking it).
// "the sign-in was not started" when none is pending.
orvel_base::Result<orvel_signin::Callback> await_sign_in(
    PendingSignIn& pending, std::chrono::milliseconds wait = orvel_signin::kSignInWait);

// Closes and forgets the pending listener and wakes a wait in progress.
orvel_base::Status cancel_sign_in(PendingSignIn& pending);

// Exchanges the code for a token with the last sign-in's callback address.
orvel_base::Status account_exchange(PendingSignIn& pending, const std::string& code,
                                    const std::string& verifier);

}  // namespace ruvivudod
