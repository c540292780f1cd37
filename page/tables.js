// PageTables: rows, columns and cells of tables.
// Least form: the names the editor's core calls, doing nothing until the tables issue brings the module.
(function () {
  'use strict';

  const PageTables = {};
  window.PageTables = PageTables;
  if (typeof module !== 'undefined') module.exports = PageTables;
})();
