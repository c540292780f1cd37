// OrvelUpdateGate: when an update may be offered. An offer never covers a
// question the person is answering: while a dialog is open (a modal not
// hidden by its class, or the close guard's question) the offer waits a
// minute and tries again.
(function (root) {
  'use strict';

  const RETRY_MS = 60 * 1000;

  function dialogOpen(doc) {
    if (!doc) return false;
    if (doc.querySelector('.modal:not(.hidden)')) return true;
    return Boolean(doc.querySelector('.ov-close-guard:not([hidden])'));
  }

  // Runs `offer` once no dialog is open in `doc`, checking again every
  // `retryMs` (a minute unless a test says otherwise). Resolves when it ran.
  function whenClear(doc, offer, retryMs) {
    const wait = typeof retryMs === 'number' ? retryMs : RETRY_MS;
    return new Promise((resolve, reject) => {
      function attempt() {
        if (dialogOpen(doc)) {
          root.setTimeout(attempt, wait);
          return;
        }
        Promise.resolve().then(offer).then(resolve, reject);
      }
      attempt();
    });
  }

  const OrvelUpdateGate = { dialogOpen, whenClear, RETRY_MS };

  root.OrvelUpdateGate = OrvelUpdateGate;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelUpdateGate;
})(typeof window !== 'undefined' ? window : globalThis);
