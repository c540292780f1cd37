// FontEmbed: the fonts a save embeds in the document. This build embeds none;
// the save's font step (FontProducer) never asks it.
(function (root) {
  'use strict';

  const FontEmbed = {};

  root.FontEmbed = FontEmbed;
  if (typeof module !== 'undefined' && module.exports) module.exports = FontEmbed;
})(typeof window !== 'undefined' ? window : globalThis);
