// Outline: the document's headings. This build draws no outline panel, and
// keeps no heading numbering; it does list the headings, for the heading
// field of headers and footers: the flow's own H1 to H6 and its title.
(function (root) {
  'use strict';

  // The flow's headings in order, each { el, level, text }, leaving out what
  // layout generated and the continuations of a block cut across pages.
  function scan(flow) {
    const out = [];
    for (const c of flow.children) {
      if (c.hasAttribute('data-orvelpage-generated') || c.hasAttribute('data-orvelpage-cont')) continue;
      if (/^H[1-6]$/.test(c.tagName) || c.classList.contains('s-title')) {
        out.push({ el: c, level: c.tagName, text: c.textContent.replace(/\s+/g, ' ').trim() });
      }
    }
    return out;
  }

  const Outline = {
    scan,
    render() {},
    setNumbering() {},
  };

  root.Outline = Outline;
  if (typeof module !== 'undefined' && module.exports) module.exports = Outline;
})(typeof window !== 'undefined' ? window : globalThis);
