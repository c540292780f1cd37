// The phone ribbon, started only under a phone host (a host that defines
// OrvelMobile with `phone` set before the page loads). This build has no
// phone ribbon: on the desktop, and under a phone host too, it does nothing.
(function (root) {
  'use strict';

  const phone = Boolean(root.OrvelMobile && root.OrvelMobile.phone);
  if (!phone) return;
})(typeof window !== 'undefined' ? window : globalThis);
