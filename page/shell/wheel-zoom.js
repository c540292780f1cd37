// OrvelWheelZoom: Ctrl with the wheel, or a pinch, zooms the document.
// Least form; the ribbon issue brings the whole module.
(function () {
  'use strict';

  const OrvelWheelZoom = {
    attach: () => ({ add() {}, remove() {}, detach() {}, handle: () => false }),
  };
  window.OrvelWheelZoom = OrvelWheelZoom;
  if (typeof module !== 'undefined') module.exports = OrvelWheelZoom;
})();
