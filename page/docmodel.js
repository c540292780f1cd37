// DocModel: the interchange document built from the editor's flow and back.
// Least form: the names the editor's core calls, doing nothing until the interchange model issue brings the module.
(function () {
  'use strict';

  const DocModel = { fromFlow: () => null, crop: { cropOf: () => null, setCrop() {} } };
  window.DocModel = DocModel;
  if (typeof module !== 'undefined') module.exports = DocModel;
})();
