// MarginSelect: selection by pressing in the left margin. This build selects
// nothing that way: a press in the margin is the caret keeper's, as any other.
(function (root) {
  'use strict';

  const MarginSelect = {
    mount() {},
    init() {},
    // True when the press was a margin selection and is handled.
    press: () => false,
  };

  root.MarginSelect = MarginSelect;
  if (typeof module !== 'undefined' && module.exports) module.exports = MarginSelect;
})(typeof window !== 'undefined' ? window : globalThis);
