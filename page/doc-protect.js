// DocProtect: Word's form protection passwords.
// Least form: the names the editor's core calls, doing nothing until the editing issue brings the module.
(function () {
  'use strict';

  const DocProtect = { hasPassword: () => false, canCheck: () => true, check: () => Promise.resolve("none"), make: () => Promise.reject(new Error("Form protection is not available in this build yet.")) };
  window.DocProtect = DocProtect;
  if (typeof module !== 'undefined') module.exports = DocProtect;
})();
