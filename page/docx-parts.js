// DocxParts: the Word parts an import kept, carried for the next Word save.
// This build keeps none: nothing is named, pruned or handed on.
(function (root) {
  'use strict';

  const DocxParts = {
    // The drawing and kept-chart ids still used in the flow and the given parts.
    shapeIds: () => new Set(),
    // The carried maps for a save, without the kept parts no live id names.
    prune: (carried, carriedAssets) => ({ carried, carriedAssets }),
    fromModel: () => ({ carried: {}, carriedAssets: {}, parts: {} }),
    toPayload: () => ({}),
  };

  root.DocxParts = DocxParts;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocxParts;
})(typeof window !== 'undefined' ? window : globalThis);
