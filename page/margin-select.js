// MarginSelect: selection from the left margin.
// Least form: the names the editor's core calls, doing nothing until the pagination issue brings the module.
(function () {
  'use strict';

  const MarginSelect = { mount() {}, init() {}, press: () => false };
  window.MarginSelect = MarginSelect;
  if (typeof module !== 'undefined') module.exports = MarginSelect;
})();
