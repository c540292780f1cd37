// TableStyles: table styles kept from Word files. This build draws none: no
// rules, no styles in use, no bands.
(function (root) {
  'use strict';

  const TableStyles = {
    // The attribute a table names its style by.
    ID: 'data-orvelpage-table-style',
    css: () => '',
    usageOf: () => new Map(),
    parse: () => new Map(),
  };

  root.TableStyles = TableStyles;
  if (typeof module !== 'undefined' && module.exports) module.exports = TableStyles;
})(typeof window !== 'undefined' ? window : globalThis);
