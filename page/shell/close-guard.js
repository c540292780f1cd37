// OrvelCloseGuard: asks before a window with unsaved work closes.
// Least form; the page-files issue brings the whole module. Without it the
// window closes as the desktop closes it.
(function () {
  'use strict';

  const OrvelCloseGuard = { install: () => null };
  window.OrvelCloseGuard = OrvelCloseGuard;
  if (typeof module !== 'undefined') module.exports = OrvelCloseGuard;
})();
