// OrvelPhoneClipboard: the clipboard bridge of a phone host. Never active on
// the desktop.
(function () {
  'use strict';

  const OrvelPhoneClipboard = {
    active: () => false,
    watch() {},
    paste: () => Promise.resolve(false),
  };
  window.OrvelPhoneClipboard = OrvelPhoneClipboard;
  if (typeof module !== 'undefined') module.exports = OrvelPhoneClipboard;
})();
