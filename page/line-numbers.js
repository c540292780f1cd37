// PageLines: line numbers beside the text.
// Least form: the names the editor's core calls, doing nothing until the pagination issue brings the module.
(function () {
  'use strict';

  const PageLines = {};
  window.PageLines = PageLines;
  if (typeof module !== 'undefined') module.exports = PageLines;
})();
