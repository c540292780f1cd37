// WordFonts: open substitutes for Word's fonts.
// Least form: the names the editor's core calls, doing nothing until the fonts issue brings the module.
(function () {
  'use strict';

  const WordFonts = {};
  window.WordFonts = WordFonts;
  if (typeof module !== 'undefined') module.exports = WordFonts;
})();
