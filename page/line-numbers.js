// PageLines: line numbers beside the text. This build draws none.
(function (root) {
  'use strict';

  const PageLines = {
    // The id of the layer the numbers are drawn in.
    LAYER: 'ruvivudod-line-numbers',
    apply() {},
    attach: () => null,
    entries: () => [],
    lineBoxes: () => [],
    remove() {},
  };

  root.PageLines = PageLines;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageLines;
})(typeof window !== 'undefined' ? window : globalThis);
