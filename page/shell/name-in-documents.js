// OrvelNameInDocuments: the name-in-documents switch.
// Least form: the names the editor's core calls, doing nothing until the account issue brings the module.
(function () {
  'use strict';

  const OrvelNameInDocuments = { mount() {} };
  window.OrvelNameInDocuments = OrvelNameInDocuments;
  if (typeof module !== 'undefined') module.exports = OrvelNameInDocuments;
})();
