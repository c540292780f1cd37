// SpellingDialog: the dictionaries dialog.
// Least form: the names the editor's core calls, doing nothing until the spelling issue brings the module.
(function () {
  'use strict';

  const SpellingDialog = {};
  window.SpellingDialog = SpellingDialog;
  if (typeof module !== 'undefined') module.exports = SpellingDialog;
})();
