// LossNotice: the notice of what a save leaves out.
// Least form: the names the editor's core calls, doing nothing until the page-files issue brings the module.
(function () {
  'use strict';

  const LossNotice = {};
  window.LossNotice = LossNotice;
  if (typeof module !== 'undefined') module.exports = LossNotice;
})();
