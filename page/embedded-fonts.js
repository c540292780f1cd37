// EmbeddedFonts: fonts a Word file embeds.
// Least form: the names the editor's core calls, doing nothing until the fonts issue brings the module.
(function () {
  'use strict';

  const EmbeddedFonts = {};
  window.EmbeddedFonts = EmbeddedFonts;
  if (typeof module !== 'undefined') module.exports = EmbeddedFonts;
})();
