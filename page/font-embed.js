// FontEmbed: fonts embedded in saved documents.
// Least form: the names the editor's core calls, doing nothing until the fonts issue brings the module.
(function () {
  'use strict';

  const FontEmbed = {};
  window.FontEmbed = FontEmbed;
  if (typeof module !== 'undefined') module.exports = FontEmbed;
})();
