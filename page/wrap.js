// PageWrap: pictures and text boxes placed with the text running round them.
// This build places none: every picture and box stays in line with the text.
(function (root) {
  'use strict';

  const PageWrap = {
    // A picture's wrap record, from its attributes: none.
    fromImg: () => null,
    apply() {},
    markup: () => '',
    placeAnchored() {},
    strayShape: () => false,
    // The wrap a pasted picture's attributes describe, and that wrap put on
    // the picture made from it: none read, so none put on.
    readWrap: () => null,
    applyWrap() {},
  };

  root.PageWrap = PageWrap;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageWrap;
})(typeof window !== 'undefined' ? window : globalThis);
