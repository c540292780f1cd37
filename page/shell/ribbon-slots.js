// RibbonSlots: slots of the narrow-window ribbon.
// Least form: the names the editor's core calls, doing nothing until the narrow-window ribbon issue brings the module.
(function () {
  'use strict';

  const RibbonSlots = {};
  window.RibbonSlots = RibbonSlots;
  if (typeof module !== 'undefined') module.exports = RibbonSlots;
})();
