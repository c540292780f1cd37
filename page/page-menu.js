// PageMenu: the document menu's standard items.
// Least form: the names the editor's core calls, doing nothing until the context-menu issue brings the module.
(function () {
  'use strict';

  const PageMenu = { build: () => [] };
  window.PageMenu = PageMenu;
  if (typeof module !== 'undefined') module.exports = PageMenu;
})();
