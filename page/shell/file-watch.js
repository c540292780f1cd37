// OrvelFileWatch: the bar that says an open document changed on disk.
// Least form; the file-watching issue brings the whole module.
(function () {
  'use strict';

  const OrvelFileWatch = { install: () => ({ track() {} }) };
  window.OrvelFileWatch = OrvelFileWatch;
  if (typeof module !== 'undefined') module.exports = OrvelFileWatch;
})();
