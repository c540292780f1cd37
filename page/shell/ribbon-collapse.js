// OrvelRibbonCollapse: the ribbon folded to its tab strip.
// Least form; the ribbon issue brings the whole module.
(function () {
  'use strict';

  const OrvelRibbonCollapse = { init: () => ({ handleKey: () => false, collapsed: () => false }) };
  window.OrvelRibbonCollapse = OrvelRibbonCollapse;
  if (typeof module !== 'undefined') module.exports = OrvelRibbonCollapse;
})();
