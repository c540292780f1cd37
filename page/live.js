// Live: notes, contents lists, captions and cross-references.
// Least form: the names the editor's core calls, doing nothing until the derived-content issue brings the module.
(function () {
  'use strict';

  const Live = { targets: () => [] };
  window.Live = Live;
  if (typeof module !== 'undefined') module.exports = Live;
})();
