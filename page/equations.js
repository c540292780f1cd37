// Equations: LaTeX equations drawn as MathML. This build draws none: there
// are no presets, and a source renders to empty markup with nothing unknown.
(function (root) {
  'use strict';

  const Equations = {
    PRESETS: [],
    render: () => ({ mathml: '', omml: '', unknown: [] }),
  };

  root.Equations = Equations;
  if (typeof module !== 'undefined' && module.exports) module.exports = Equations;
})(typeof window !== 'undefined' ? window : globalThis);
