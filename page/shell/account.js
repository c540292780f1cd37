// Account: the sign-in state the File page shows. This build signs nobody in:
// the state is always signed out, and signing in refuses with one sentence.
(function (root) {
  'use strict';

  const NO_SIGN_IN = 'Signing in is not available in this build yet.';

  const Account = {
    signedIn: false,
    state: () => Promise.resolve({ signedIn: false, name: '', username: '' }),
    signIn: () => Promise.reject(new Error(NO_SIGN_IN)),
    signOut: () => Promise.resolve(),
    refresh: () => Promise.resolve({ signedIn: false, name: '', username: '' }),
    sessionEnded: () => null,
    entitlements: () => Promise.resolve([]),
  };

  root.Account = Account;
  if (typeof module !== 'undefined' && module.exports) module.exports = Account;
})(typeof window !== 'undefined' ? window : globalThis);
