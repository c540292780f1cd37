// OrvelUpdateGate: when an update may be offered.
// Least form: the names the editor's core calls, doing nothing until the updates issue brings the module.
(function () {
  'use strict';

  const OrvelUpdateGate = {};
  window.OrvelUpdateGate = OrvelUpdateGate;
  if (typeof module !== 'undefined') module.exports = OrvelUpdateGate;
})();
