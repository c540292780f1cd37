// Track: tracked changes in the document. This build marks none (tracking is
// always off, see page/main/57-review.js): a range is left as it is.
(function (root) {
  'use strict';

  const Track = {
    markInserted() {},
    markDeleted: () => false,
    live: () => ({}),
  };

  root.Track = Track;
  if (typeof module !== 'undefined' && module.exports) module.exports = Track;
})(typeof window !== 'undefined' ? window : globalThis);
