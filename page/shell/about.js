// OrvelAbout: the About page's facts. This build shows one sentence in their
// place.
(function (root) {
  'use strict';

  const OrvelAbout = {
    fill(target) {
      if (target) target.textContent = 'About is not available in this build yet.';
    },
  };

  root.OrvelAbout = OrvelAbout;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelAbout;
})(typeof window !== 'undefined' ? window : globalThis);
