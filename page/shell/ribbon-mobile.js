// RibbonMobile: the ribbon of a narrow window.
// Least form; the narrow-window ribbon issue brings the whole module. It takes
// RibbonSlots when it loads, as the whole module does.
(function () {
  'use strict';

  const RibbonMobile = { slots: window.RibbonSlots };
  window.RibbonMobile = RibbonMobile;
  if (typeof module !== 'undefined') module.exports = RibbonMobile;
})();
