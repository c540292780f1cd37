// PageTableResize: dragging table column borders.
// Least form: the names the editor's core calls, doing nothing until the tables issue brings the module.
(function () {
  'use strict';

  const PageTableResize = { attach() {} };
  window.PageTableResize = PageTableResize;
  if (typeof module !== 'undefined') module.exports = PageTableResize;
})();
