// PageMarkdown: Markdown read and written by the page.
// Least form: the names the editor's core calls, doing nothing until the Markdown issue brings the module.
(function () {
  'use strict';

  const PageMarkdown = {};
  window.PageMarkdown = PageMarkdown;
  if (typeof module !== 'undefined') module.exports = PageMarkdown;
})();
