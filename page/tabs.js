// PageTabs: tab stops laid out in paragraphs.
// Least form: the names the editor's core calls, doing nothing until the pagination issue brings the module.
(function () {
  'use strict';

  const PageTabs = { plain: (html) => html };
  window.PageTabs = PageTabs;
  if (typeof module !== 'undefined') module.exports = PageTabs;
})();
