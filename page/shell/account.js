// Account: the login's state for the File page.
// Least form: the names the editor's core calls, doing nothing until the account issue brings the module.
(function () {
  'use strict';

  const Account = { signedIn: false };
  window.Account = Account;
  if (typeof module !== 'undefined') module.exports = Account;
})();
