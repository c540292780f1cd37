// PageTables: rows, columns and cells of tables. This build changes none: each
// operation leaves the table as it is and answers false.
(function (root) {
  'use strict';

  const PageTables = {
    insertRow: () => false,
    insertColumn: () => false,
    deleteRow: () => false,
    deleteColumn: () => false,
    merge: () => false,
    split: () => false,
    toggleHeader: () => false,
  };

  root.PageTables = PageTables;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageTables;
})(typeof window !== 'undefined' ? window : globalThis);
