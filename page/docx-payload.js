// DocxPayload: what a Word export hands the native writer. This build writes
// no Word file: nothing is built and no picture is said to be left out.
(function (root) {
  'use strict';

  const DocxPayload = {
    build: () => null,
    facts: () => ({}),
    pictureSource: () => null,
    picturesLeftOut: () => [],
  };

  root.DocxPayload = DocxPayload;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocxPayload;
})(typeof window !== 'undefined' ? window : globalThis);
