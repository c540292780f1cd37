// CiteSidebar: the citations pane. This build has no citation library: the
// pane it makes opens nothing and follows no change.
(function (root) {
  'use strict';

  const CiteSidebar = {
    create: () => ({ open() {}, close() {}, documentChanged() {}, setStyle() {} }),
  };

  root.CiteSidebar = CiteSidebar;
  if (typeof module !== 'undefined' && module.exports) module.exports = CiteSidebar;
})(typeof window !== 'undefined' ? window : globalThis);
