// OrvelPhoneClipboard: the clipboard bridge of a phone host. Never active on
// the desktop.
(function (root) {
  'use strict';

  const OrvelPhoneClipboard = {
    active: () => false,
    watch() {},
    paste: () => Promise.resolve(false),
  };

  root.OrvelPhoneClipboard = OrvelPhoneClipboard;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelPhoneClipboard;
})(typeof window !== 'undefined' ? window : globalThis);
