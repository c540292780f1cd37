// Track: tracked changes in the document.
// Least form: the names the editor's core calls, doing nothing until the review issue brings the module.
(function () {
  'use strict';

  const Track = {};
  window.Track = Track;
  if (typeof module !== 'undefined') module.exports = Track;
})();
