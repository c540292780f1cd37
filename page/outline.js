// Outline: the outline panel's list of headings.
// Least form: the names the editor's core calls, doing nothing until the derived-content issue brings the module.
(function () {
  'use strict';

  const Outline = { render() {} };
  window.Outline = Outline;
  if (typeof module !== 'undefined') module.exports = Outline;
})();
