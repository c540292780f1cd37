// Spelling: the page's own spelling checker.
// Least form: the names the editor's core calls, doing nothing until the spelling issue brings the module.
(function () {
  'use strict';

  const Spelling = {};
  window.Spelling = Spelling;
  if (typeof module !== 'undefined') module.exports = Spelling;
})();
