// RibbonSlots: the slots of the narrow-window ribbon. This build has none.
(function (root) {
  'use strict';

  const RibbonSlots = {};

  root.RibbonSlots = RibbonSlots;
  if (typeof module !== 'undefined' && module.exports) module.exports = RibbonSlots;
})(typeof window !== 'undefined' ? window : globalThis);
