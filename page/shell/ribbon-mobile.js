// RibbonMobile: the ribbon of a narrow window. This build keeps the desktop
// ribbon at every width. It takes RibbonSlots when it loads, as the whole
// module does.
(function (root) {
  'use strict';

  const RibbonMobile = { slots: root.RibbonSlots };

  root.RibbonMobile = RibbonMobile;
  if (typeof module !== 'undefined' && module.exports) module.exports = RibbonMobile;
})(typeof window !== 'undefined' ? window : globalThis);
