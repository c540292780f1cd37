// EmbeddedFonts: the fonts a Word file embeds, drawn on screen. This build
// reads none: no rules, no faces to load, nothing to note in a PDF.
(function (root) {
  'use strict';

  const EmbeddedFonts = {
    // { css, printCss, families, refused, listed } for the carried files.
    build: () => ({ css: '', printCss: '', families: [], refused: [], listed: [] }),
    // The font shorthands to load before laying out again.
    loads: () => [],
    pdfNote: () => '',
  };

  root.EmbeddedFonts = EmbeddedFonts;
  if (typeof module !== 'undefined' && module.exports) module.exports = EmbeddedFonts;
})(typeof window !== 'undefined' ? window : globalThis);
