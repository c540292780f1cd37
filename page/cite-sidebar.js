// CiteSidebar: the citations pane.
// Least form: the names the editor's core calls, doing nothing until the citations issue brings the module.
(function () {
  'use strict';

  const CiteSidebar = {};
  window.CiteSidebar = CiteSidebar;
  if (typeof module !== 'undefined') module.exports = CiteSidebar;
})();
