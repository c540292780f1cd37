// DocSanitise: document parts checked against the markup vocabulary.
// Least form: the names the editor's core calls, doing nothing until the page-files issue brings the module.
(function () {
  'use strict';

  const DocSanitise = {};
  window.DocSanitise = DocSanitise;
  if (typeof module !== 'undefined') module.exports = DocSanitise;
})();
