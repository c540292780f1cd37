// WordFonts: open substitutes for Word's fonts. This build loads none: the
// engine's own fallback draws a Word font the machine lacks.
(function (root) {
  'use strict';

  const WordFonts = {
    STAND_INS: [],
    load: () => Promise.resolve({ css: '', families: [] }),
    loads: () => [],
  };

  root.WordFonts = WordFonts;
  if (typeof module !== 'undefined' && module.exports) module.exports = WordFonts;
})(typeof window !== 'undefined' ? window : globalThis);
