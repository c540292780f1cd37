// checkForUpdates: the page's update check.
// Least form; the updates issue brings the whole module. No check is scheduled.
(function () {
  'use strict';

  function checkForUpdates() {
    return Promise.resolve(null);
  }
  window.checkForUpdates = checkForUpdates;
  if (typeof module !== 'undefined') module.exports = checkForUpdates;
})();
