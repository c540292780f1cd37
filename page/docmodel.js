// DocModel: the interchange document built from the editor's flow and back.
// This build builds none: every reading answers nothing, every writing keeps
// what it was given, and carried drawings are all kept.
(function (root) {
  'use strict';

  const DocModel = {
    // The interchange document of a flow and its manifest: none.
    fromFlow: () => null,
    toFlow: () => '',
    toManifest: (model, manifest) => manifest || {},
    furnitureToModel: () => [],
    furnitureFromModel: () => ({}),
    sectionFurnitureFromModel: () => ({}),
    fillPreviews() {},
    bodyLook: () => '',
    looksOfCss: () => ({}),
    styleCss: () => '',
    tableStylesOf: () => ({ tableStyles: [] }),
    lineNumbersOf: () => ({}),
    widowDefaultOf: () => ({}),
    reviewOf: () => ({}),
    wordLanguage: () => '',
    imgTags: () => [],
    // A reference list's fingerprint, and whether a citation is still the one
    // a Word file wrote: never, without a model.
    bibPrint: () => '',
    citeFits: () => false,
    keptBibliography: () => null,
    esc: (text) => PageDoc.escapeHtml(text),
    hex: (bytes) => Array.from(bytes || [], (b) => (b & 255).toString(16).padStart(2, '0')).join(''),
    // A picture's crop, kept in its attributes: none read, none set.
    crop: { cropOf: () => null, setCrop() {} },
  };

  root.DocModel = DocModel;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocModel;
})(typeof window !== 'undefined' ? window : globalThis);
