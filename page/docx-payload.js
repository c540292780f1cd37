// DocxPayload: the payload of Word import and export.
// Least form: the names the editor's core calls, doing nothing until the Word issues brings the module.
(function () {
  'use strict';

  const DocxPayload = {};
  window.DocxPayload = DocxPayload;
  if (typeof module !== 'undefined') module.exports = DocxPayload;
})();
