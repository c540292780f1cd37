// checkForUpdates: the page's update check. This build checks nothing and
// finds no update.
(function (root) {
  'use strict';

  function checkForUpdates() {
    return Promise.resolve(null);
  }

  root.checkForUpdates = checkForUpdates;
  if (typeof module !== 'undefined' && module.exports) module.exports = checkForUpdates;
})(typeof window !== 'undefined' ? window : globalThis);
