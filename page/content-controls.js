// PageControls: Word content controls and form fields in the document.
// Least form: the names the editor's core calls, doing nothing until the editing issue brings the module.
(function () {
  'use strict';

  const PageControls = { key: () => false, lockKey: () => false, lockRefuses: () => false, refusesTyping: () => false, click: () => false };
  window.PageControls = PageControls;
  if (typeof module !== 'undefined') module.exports = PageControls;
})();
