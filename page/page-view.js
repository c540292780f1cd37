// PageView: the one-page and two-page views.
// Least form: the names the editor's core calls, doing nothing until the pagination issue brings the module.
(function () {
  'use strict';

  const PageView = { mount() {}, init() {}, active: () => false, mode: () => "scroll", afterZoom() {}, follow() {} };
  window.PageView = PageView;
  if (typeof module !== 'undefined') module.exports = PageView;
})();
