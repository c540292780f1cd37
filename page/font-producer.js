// FontProducer: the save's font embedding.
// Least form: the names the editor's core calls, doing nothing until the fonts issue brings the module.
(function () {
  'use strict';

  const FontProducer = {};
  window.FontProducer = FontProducer;
  if (typeof module !== 'undefined') module.exports = FontProducer;
})();
