// OrvelReveal: the File page's "Open containing folder" item. This build adds
// no item; the handle it gives has nothing to refresh.
(function (root) {
  'use strict';

  const OrvelReveal = {
    mount: () => ({ button: null, refresh() {} }),
  };

  root.OrvelReveal = OrvelReveal;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelReveal;
})(typeof window !== 'undefined' ? window : globalThis);
