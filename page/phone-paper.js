// The paper view and touch zoom of a phone host (a host that defines
// OrvelMobile with `phone` set before the page loads). This build has no
// phone view: on the desktop, and under a phone host too, it does nothing.
(function (root) {
  'use strict';

  const phone = Boolean(root.OrvelMobile && root.OrvelMobile.phone);
  if (!phone) return;
})(typeof window !== 'undefined' ? window : globalThis);
