// PageWrap: pictures and text boxes placed with the text running round them.
// Least form: the names the editor's core calls, doing nothing until the pagination issue brings the module.
(function () {
  'use strict';

  const PageWrap = { fromImg: () => null, apply() {} };
  window.PageWrap = PageWrap;
  if (typeof module !== 'undefined') module.exports = PageWrap;
})();
