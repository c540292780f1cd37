// PageCharts: charts drawn in the document.
// Least form: the names the editor's core calls, doing nothing until the charts issue brings the module.
(function () {
  'use strict';

  const PageCharts = { TYPES: [], TYPE_NAMES: {} };
  window.PageCharts = PageCharts;
  if (typeof module !== 'undefined') module.exports = PageCharts;
})();
