// Registers the page application with OrvelFormats; a quiet no-op when the
// registry is not loaded.
// Least form; the page-files issue brings the whole registration.
(function () {
  'use strict';

  if (typeof window.OrvelFormats === 'undefined' || !window.OrvelFormats.register) return;
  window.OrvelFormats.register('page', {});
})();
