// DocxParts: kept Word parts.
// Least form: the names the editor's core calls, doing nothing until the Word issues brings the module.
(function () {
  'use strict';

  const DocxParts = {};
  window.DocxParts = DocxParts;
  if (typeof module !== 'undefined') module.exports = DocxParts;
})();
