// OrvelAbout: the About page's facts.
// Least form: the names the editor's core calls, doing nothing until the About issue brings the module.
(function () {
  'use strict';

  const OrvelAbout = { fill(target) { if (target) target.textContent = "About is not available in this build yet."; } };
  window.OrvelAbout = OrvelAbout;
  if (typeof module !== 'undefined') module.exports = OrvelAbout;
})();
