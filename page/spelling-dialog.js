// SpellingDialog: the dictionaries dialog. This build has none to open.
(function (root) {
  'use strict';

  const SpellingDialog = {
    open: () => null,
  };

  root.SpellingDialog = SpellingDialog;
  if (typeof module !== 'undefined' && module.exports) module.exports = SpellingDialog;
})(typeof window !== 'undefined' ? window : globalThis);
