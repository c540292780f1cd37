// OrvelUpdateGate: when an update may be offered. This build offers none.
(function (root) {
  'use strict';

  const OrvelUpdateGate = {};

  root.OrvelUpdateGate = OrvelUpdateGate;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelUpdateGate;
})(typeof window !== 'undefined' ? window : globalThis);
