// OrvelReveal: the "Open containing folder" item of the File page.
// Least form: the names the editor's core calls, doing nothing until the platform issue brings the module.
(function () {
  'use strict';

  const OrvelReveal = { mount: () => null };
  window.OrvelReveal = OrvelReveal;
  if (typeof module !== 'undefined') module.exports = OrvelReveal;
})();
