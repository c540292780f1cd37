// RibbonFit: sheds and restores ribbon controls as the window narrows and widens.
// Least form; the ribbon issue brings the whole module. The ribbon scrolls
// sideways instead until then.
(function () {
  'use strict';

  const RibbonFit = { relayout() {} };
  window.RibbonFit = RibbonFit;
  if (typeof module !== 'undefined') module.exports = RibbonFit;
})();
