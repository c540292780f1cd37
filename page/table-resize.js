// PageTableResize: dragging table column borders. This build does not attach
// the drag: a table's columns keep their widths.
(function (root) {
  'use strict';

  const PageTableResize = {
    attach() {},
  };

  root.PageTableResize = PageTableResize;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTableResize;
})(typeof window !== 'undefined' ? window : globalThis);
