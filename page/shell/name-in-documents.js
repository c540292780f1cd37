// OrvelNameInDocuments: the switch that puts the person's name in documents
// they save. This build draws no switch and puts no name in.
(function (root) {
  'use strict';

  const OrvelNameInDocuments = {
    mount: () => Promise.resolve({ refresh() {} }),
  };

  root.OrvelNameInDocuments = OrvelNameInDocuments;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelNameInDocuments;
})(typeof window !== 'undefined' ? window : globalThis);
