// Account: the sign-in as the File page and the review helpers see it.
// Signing in happens in the person's browser: the page makes the sign-in's
// `state` and its PKCE verifier from the random source, the native side
// listens on the loopback address and sends the browser to the account
// service with the verifier's SHA-256 challenge, and the code the browser
// brings back is exchanged for a token that only the native side keeps.
// The page keeps the account as last known (signed in or not, the name and
// user name) under "ruvivudod.account", and when the service stopped
// recognising this device, why and when, under "ruvivudod.account.ended".
(function (root) {
  'use strict';

  const Text = root.PageText || require('../text.js');

  const KNOWN_KEY = 'ruvivudod.account';
  const ENDED_KEY = 'ruvivudod.account.ended';
  // The native side's answer when no sign-in is kept on this machine.
  const NOBODY = 'Nobody is signed in on this machine.';
  const ENDED = 'The account service no longer recognises this device, so the sign-in has ended.';
  const NO_SHELL = 'Signing in needs the desktop app; this is a browser.';
  const SIGNED_OUT = Object.freeze({ signedIn: false, name: '', username: '' });

  function invoke(cmd, args) {
    const shell = root.__ORVEL__;
    if (!shell) return Promise.reject(new Error(NO_SHELL));
    return shell.invoke(cmd, args || {});
  }

  function failure(err) {
    return err instanceof Error ? err : new Error(String(err));
  }

  function read(key) {
    const text = root.localStorage.getItem(key);
    if (!text) return null;
    try {
      return JSON.parse(text);
    } catch {
      return null;
    }
  }

  // The account as last known; throws when local storage cannot be read.
  function known() {
    const kept = read(KNOWN_KEY);
    if (!kept || kept.signedIn !== true) return SIGNED_OUT;
    return { signedIn: true, name: String(kept.name || ''), username: String(kept.username || '') };
  }

  function keep(account) {
    try {
      root.localStorage.setItem(KNOWN_KEY, JSON.stringify(account));
    } catch {
      // Storage refused: the account is known until the page is loaded again.
    }
    return account;
  }

  function markEnded(reason) {
    try {
      if (reason) root.localStorage.setItem(ENDED_KEY, JSON.stringify({ reason, at: new Date().toISOString() }));
      else root.localStorage.removeItem(ENDED_KEY);
    } catch {
      // As above.
    }
  }

  function base64url(bytes) {
    return Text.fromBytes(bytes).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // 32 bytes of the random source: 43 characters.
  function randomText() {
    const bytes = new Uint8Array(32);
    root.crypto.getRandomValues(bytes);
    return base64url(bytes);
  }

  async function challengeOf(verifier) {
    const digest = await root.crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
    return base64url(new Uint8Array(digest));
  }

  function state() {
    return Promise.resolve().then(known);
  }

  // Asks the service who is signed in. A 401 means the service ended the
  // sign-in (the native side has already forgotten it).
  async function refresh() {
    let reply;
    try {
      reply = await invoke('account_whoami');
    } catch (err) {
      if (String(err && err.message !== undefined ? err.message : err) === NOBODY) return keep(SIGNED_OUT);
      throw failure(err);
    }
    if (reply && reply.status === 401) {
      markEnded(ENDED);
      return keep(SIGNED_OUT);
    }
    if (!reply || reply.status !== 200) {
      throw new Error('The account service answered with status ' + (reply ? reply.status : 'none') + '.');
    }
    let who = null;
    try {
      who = JSON.parse(reply.body);
    } catch {
      who = null;
    }
    if (!who || typeof who !== 'object') throw new Error('The account service\'s answer could not be read.');
    return keep({ signedIn: true, name: String(who.name || ''), username: String(who.username || '') });
  }

  async function signIn(app) {
    const request = randomText();
    const verifier = randomText();
    const challenge = await challengeOf(verifier);
    try {
      await invoke('begin_sign_in', { state: request, challenge, app: String(app || 'page') });
      const callback = await invoke('await_sign_in');
      if (!callback || callback.state !== request) {
        throw new Error('The browser answered for another sign-in. Nothing was changed.');
      }
      if (callback.error) {
        throw new Error(callback.error === 'access_denied'
          ? 'The sign-in was declined in the browser. Nothing was changed.'
          : 'The account service did not complete the sign-in (' + callback.error + '). Nothing was changed.');
      }
      await invoke('account_exchange', { code: callback.code, verifier });
    } catch (err) {
      throw failure(err);
    }
    markEnded(null);
    const account = await refresh();
    if (!account.signedIn) throw new Error('The account service did not keep the sign-in. Nothing was changed.');
    return account;
  }

  // Signs out on this machine whatever the network does.
  async function signOut() {
    try {
      await invoke('account_sign_out');
    } catch {
      // The native side forgets the token before it tells the service.
    }
    markEnded(null);
    keep(SIGNED_OUT);
  }

  function sessionEnded() {
    try {
      const ended = read(ENDED_KEY);
      return ended && typeof ended.reason === 'string' ? { reason: ended.reason, at: String(ended.at || '') } : null;
    } catch {
      return null;
    }
  }

  // What the review helpers read: who is signed in, by the account as last known.
  async function entitlements() {
    const account = await state();
    return account.signedIn ? { signedIn: true, name: account.name, username: account.username } : { signedIn: false };
  }

  const Account = { state, signIn, signOut, refresh, sessionEnded, entitlements };

  root.Account = Account;
  if (typeof module !== 'undefined' && module.exports) module.exports = Account;
})(typeof window !== 'undefined' ? window : globalThis);
