// Spelling: the page's own spelling checker. This build attaches none: the
// web engine's own checking is used, switched by the View tab's box.
(function (root) {
  'use strict';

  const Spelling = {
    // The checker attached to a frame, or null when the engine's own is used.
    attach: () => null,
  };

  root.Spelling = Spelling;
  if (typeof module !== 'undefined' && module.exports) module.exports = Spelling;
})(typeof window !== 'undefined' ? window : globalThis);
