// PageView: the one-page and two-page views. This build has only the
// continuous view: a paged view is never active, and nothing follows the caret.
(function (root) {
  'use strict';

  const PageView = {
    mount() {},
    init() {},
    active: () => false,
    mode: () => 'scroll',
    setMode() {},
    afterZoom() {},
    follow() {},
    // Brings an element into view in a paged view.
    showElement() {},
  };

  root.PageView = PageView;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageView;
})(typeof window !== 'undefined' ? window : globalThis);
