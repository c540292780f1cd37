/*
 * Carries a sign-in through its steps over one shared PendingSignIn. begin_sign_in opens a
 * listener and then the page, await_sign_in takes the listener and waits for the callback, and
 * account_exchange redeems the code. The mutex guards the shared fields but is not held while the
 * page opens or the wait runs, so cancel_sign_in can get in.
 */
#include "account/sign_in.h"

#include "orvel_signin/account.h"

namespace ruvivudod {

using orvel_base::fail;

orvel_base::Result<int> begin_sign_in(PendingSignIn& pending, const std::string& app,
                                      const std::string& state, const std::string& challenge,
                                      const OpenPage& open_page) {
  if (!orvel_signin::service()) return fail(orvel_signin::kNotSetUp);
  auto listener = orvel_signin::Listener::open(state);
  if (!listener) return fail(listener.error());
  auto url = orvel_signin::account::authorize_url(app.empty() ? "page" : app,
                                                  (*listener)->redirect_uri(), state, challenge);
  if (!url) return fail("The sign-in could not be started: its request was not well formed.");
  std::shared_ptr<orvel_signin::Listener> shared = std::move(*listener);
  {
    std::lock_guard lock(pending.mutex);
    // A new sign-in ends the one before it, whether that is still unclaimed or already being
    // waited on.
    if (pending.listener) pending.listener->cancel();
    if (auto w = pending.waiting.lock()) w->cancel();
    pending.listener = shared;
    pending.redirect_uri = shared->redirect_uri();
  }
  auto opened = open_page(*url);
  if (!opened) {
    std::lock_guard lock(pending.mutex);
    // Another sign-in may have begun while the page was opening, and its listener must stay.
    if (pending.listener == shared) pending.listener.reset();
    return fail(opened.error());
  }
  return static_cast<int>(shared->port());
}

orvel_base::Result<orvel_signin::Callback> await_sign_in(PendingSignIn& pending,
                                                         std::chrono::milliseconds wait) {
  std::shared_ptr<orvel_signin::Listener> listener;
  {
    std::lock_guard lock(pending.mutex);
    // Moved out, so a second wait finds none and fails. The weak pointer in waiting lets a cancel
    // reach the listener, while the local one keeps it alive.
    listener = std::move(pending.listener);
    pending.listener.reset();
    pending.waiting = listener;
  }
  if (!listener) return fail("the sign-in was not started");
  return listener->wait_for_callback(wait);
}

orvel_base::Status cancel_sign_in(PendingSignIn& pending) {
  std::lock_guard lock(pending.mutex);
  if (pending.listener) pending.listener->cancel();
  if (auto w = pending.waiting.lock()) w->cancel();
  pending.listener.reset();
  return orvel_base::ok();
}

orvel_base::Status account_exchange(PendingSignIn& pending, const std::string& code,
                                    const std::string& verifier) {
  std::string redirect;
  {
    std::lock_guard lock(pending.mutex);
    // The address given to authorize_url, as OAuth expects the same one when the code is redeemed.
    redirect = pending.redirect_uri;
  }
  return orvel_signin::account::exchange(code, verifier, redirect);
}

}  // namespace ruvivudod
