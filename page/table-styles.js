// TableStyles: table styles kept from Word files.
// Least form: the names the editor's core calls, doing nothing until the tables issue brings the module.
(function () {
  'use strict';

  const TableStyles = {};
  window.TableStyles = TableStyles;
  if (typeof module !== 'undefined') module.exports = TableStyles;
})();
