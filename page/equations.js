// Equations: LaTeX equations drawn as MathML.
// Least form: the names the editor's core calls, doing nothing until the equations issue brings the module.
(function () {
  'use strict';

  const Equations = { PRESETS: [], render: (tex) => ({ mathml: "", omml: "", unknown: [] }) };
  window.Equations = Equations;
  if (typeof module !== 'undefined') module.exports = Equations;
})();
