// PageMenu: the document menu's standard items. This build has none.
(function (root) {
  'use strict';

  const PageMenu = {
    build: () => [],
    spec: [],
  };

  root.PageMenu = PageMenu;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageMenu;
})(typeof window !== 'undefined' ? window : globalThis);
