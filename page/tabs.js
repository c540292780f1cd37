// PageTabs: tab stops laid out in paragraphs. This build lays out none: the
// flow keeps its tabs as written, so there are no layout hints to take out.
(function (root) {
  'use strict';

  const PageTabs = {
    apply() {},
    // The markup without tab layout hints.
    plain: (html) => html,
    stopsOf: () => [],
    nextStop: () => null,
  };

  root.PageTabs = PageTabs;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTabs;
})(typeof window !== 'undefined' ? window : globalThis);
