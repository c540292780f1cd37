// The flow as layout sees it: the marks layout puts on it, the document it
// works on, and what kind of block each element is (may it be cut, does it
// keep with the next, does it float a picture, does it take room at all).
//
// Every element layout inserts carries the generated mark and is removed by
// the next pass; cut heads and continuations carry the cut and continuation
// marks until the flow is joined back together.
(function (root) {
  'use strict';

  const MARKS = Object.freeze({
    GEN: 'data-orvelpage-generated',
    CUT: 'data-orvelpage-cut',
    CONT: 'data-orvelpage-cont',
    COLFILL: 'data-orvelpage-colfill',
    SECT: 'data-orvelpage-sect',
    INSET: 'data-orvelpage-inset',
    PICKED: 'data-orvelpage-picked',
    // A cell merged down across a table's cut: the rows it spans before a cut
    // were counted from its own rowspan, which it holds here meanwhile.
    SPANNED: 'data-orvelpage-spanned',
    // A continuation that holds the next rows of a long table or list cut at
    // a page's foot, not yet reached by the pass (see `Cut.cutContainer`).
    CHUNK: 'data-orvelpage-chunk',
    // The block right after a page-starting spacer: it has no top margin of
    // its own, so a page's text begins at its top margin, as it prints. A
    // mark and not a rule on the spacer's next sibling: with a rule that
    // looks at an element's previous sibling, inserting or removing one block
    // made the engine work out the style of every block after it (20 to 45 ms
    // near the start of 300 pages, at every Enter, join and undo).
    HEAD: 'data-orvelpage-head',
    // Paragraphs of one Word box: the sides a paragraph joins ("up",
    // "down") and the space over which its box reaches up, in px.
    BOX_JOIN: 'data-orvelpage-box-join',
    BOX_GAP: 'data-orvelpage-box-gap',
    // The height of each line of a paragraph set on a Word line grid, in px.
    GRID: 'data-orvelpage-grid-lines',
  });
  const { GEN } = MARKS;

  // The document every call works on when a node does not say its own: the
  // frame's, set each time a document is mounted there.
  let boundDoc = typeof document !== 'undefined' ? document : null;

  function useDocument(d) {
    boundDoc = d || (typeof document !== 'undefined' ? document : null);
  }

  function docOf(node) {
    return (node && node.ownerDocument) || boundDoc;
  }

  function winOf(node) {
    const d = docOf(node);
    return d && d.defaultView;
  }

  function styleOf(el) {
    const w = winOf(el);
    return w ? w.getComputedStyle(el) : null;
  }

  // A computed length in px, 0 when it is not a number.
  function px(v) {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : 0;
  }

  function isGenerated(el) {
    return el.nodeType === 1 && el.hasAttribute(GEN);
  }

  function insideGenerated(node) {
    const e = node.nodeType === 1 ? node : node.parentElement;
    return !!(e && e.closest('[' + GEN + ']'));
  }

  function outermostGenerated(rootEl) {
    const out = [];
    for (const g of rootEl.querySelectorAll('[' + GEN + ']')) {
      const up = g.parentElement && g.parentElement.closest('[' + GEN + ']');
      if (!up || !rootEl.contains(up)) out.push(g);
    }
    return out;
  }

  // The text length of an element without text inside generated elements.
  function textLength(el) {
    let n = el.textContent.length;
    for (const g of outermostGenerated(el)) n -= g.textContent.length;
    return n;
  }

  // The next sibling that is the author's, or null.
  function nextContent(el) {
    let n = el.nextElementSibling;
    while (n && isGenerated(n)) n = n.nextElementSibling;
    return n;
  }

  // Block classification.

  const UNBREAKABLE_TAGS = new Set(['IMG', 'HR', 'FIGURE']);
  const HEADINGS = new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
  const FLOAT_MODES = new Set(['square', 'tight', 'through']);
  const OUT_OF_FLOW_MODES = new Set(['behind', 'front']);

  // A table's own rows: those of its own bodies and its own children, never
  // those of a table nested in a cell.
  function ownRows(table) {
    const rows = [];
    for (const c of table.children) {
      if (c.tagName === 'TR') rows.push(c);
      else if (c.tagName === 'TBODY') for (const r of c.children) if (r.tagName === 'TR') rows.push(r);
    }
    return rows;
  }

  function isContents(el) {
    return el.tagName === 'NAV' && el.classList.contains('s-contents');
  }

  function contentsList(el) {
    for (const c of el.children) if (c.tagName === 'OL') return c;
    return null;
  }

  function breakable(el) {
    if (UNBREAKABLE_TAGS.has(el.tagName) || el.hasAttribute('data-keep-together')) return false;
    if (el.tagName === 'TABLE') return ownRows(el).length > 1;
    if (el.tagName === 'UL' || el.tagName === 'OL') return el.children.length > 1;
    if (isContents(el)) {
      const ol = contentsList(el);
      return !!ol && ol.children.length > 1;
    }
    if (HEADINGS.has(el.tagName)) return false;
    return el.textContent.trim() !== '';
  }

  function isPictureBlock(el) {
    if (el.tagName === 'IMG' || el.tagName === 'FIGURE') return true;
    if ((el.tagName === 'P' || el.tagName === 'DIV') && el.children.length === 1 &&
        el.firstElementChild.tagName === 'IMG') {
      return el.textContent.trim() === '';
    }
    return false;
  }

  function keepWithNext(el) {
    if (HEADINGS.has(el.tagName) || el.classList.contains('s-title') || el.classList.contains('s-subtitle') ||
        el.hasAttribute('data-keep-with-next')) return true;
    const next = nextContent(el);
    if (!next) return false;
    if (el.classList.contains('s-caption')) return isPictureBlock(next) || next.tagName === 'TABLE';
    if (isPictureBlock(el)) return next.classList.contains('s-caption');
    return false;
  }

  // The element a block floats beside its text, or null.
  function floatingPicture(el) {
    if (typeof el.className !== 'string' || el.className.indexOf('s-') < 0) return null;
    if (el.classList.contains('s-textbox') || el.classList.contains('s-shape') || el.classList.contains('s-chart')) {
      return FLOAT_MODES.has(el.getAttribute('data-wrap')) ? el : null;
    }
    if (el.classList.contains('s-figure')) {
      const img = el.querySelector('img[data-wrap]');
      return img && FLOAT_MODES.has(img.getAttribute('data-wrap')) ? img : null;
    }
    return null;
  }

  // A box behind or in front of the text: it takes no room in the flow.
  function outOfFlow(el) {
    if (!el.hasAttribute('data-wrap')) return false;
    return (el.classList.contains('s-textbox') || el.classList.contains('s-shape') || el.classList.contains('s-chart')) &&
      OUT_OF_FLOW_MODES.has(el.getAttribute('data-wrap'));
  }

  function lineHeightOf(el) {
    const cs = styleOf(el);
    if (!cs) return 22;
    const lh = parseFloat(cs.lineHeight);
    if (Number.isFinite(lh) && /px$/.test(cs.lineHeight)) return lh;
    const fs = parseFloat(cs.fontSize);
    return Number.isFinite(fs) && fs > 0 ? 1.5 * fs : 22;
  }

  function isPageStart(el) {
    return Boolean(el) && el.nodeType === 1 && el.classList.contains('page-gap') && el.hasAttribute('data-page-start');
  }

  // Marks the block after `spacer` when that begins a page (see `MARKS.HEAD`).
  function markHead(spacer) {
    const next = isPageStart(spacer) ? spacer.nextElementSibling : null;
    if (next && !next.hasAttribute(MARKS.HEAD)) next.setAttribute(MARKS.HEAD, '');
  }

  // Before `spacer` is taken out: the block after it no longer begins a page.
  function unmarkHead(spacer) {
    const next = isPageStart(spacer) ? spacer.nextElementSibling : null;
    if (next && next.hasAttribute(MARKS.HEAD)) next.removeAttribute(MARKS.HEAD);
  }

  // Every child of the flow marked when, and only when, a page-starting
  // spacer comes right before it (an edit may have taken the marked block
  // out). Reads no style and no layout; writes only marks that differ.
  function syncHeads(flow) {
    let prev = null;
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      const want = isPageStart(prev);
      if (want !== c.hasAttribute(MARKS.HEAD)) {
        if (want) c.setAttribute(MARKS.HEAD, '');
        else c.removeAttribute(MARKS.HEAD);
      }
      prev = c;
    }
  }

  // The changes `fn` makes to the flow and what it holds, as mutation records.
  function changesBy(flow, fn) {
    const watch = new (winOf(flow).MutationObserver)(() => {});
    watch.observe(flow, { subtree: true, childList: true, characterData: true, attributes: true });
    try {
      fn();
      return watch.takeRecords();
    } finally {
      watch.disconnect();
    }
  }

  const PaginateFlow = {
    MARKS,
    useDocument,
    docOf,
    winOf,
    styleOf,
    px,
    isGenerated,
    markHead,
    unmarkHead,
    syncHeads,
    changesBy,
    insideGenerated,
    outermostGenerated,
    textLength,
    nextContent,
    ownRows,
    isContents,
    contentsList,
    breakable,
    keepWithNext,
    floatingPicture,
    outOfFlow,
    lineHeightOf,
  };

  root.PaginateFlow = PaginateFlow;
  if (typeof module !== 'undefined' && module.exports) module.exports = PaginateFlow;
})(typeof window !== 'undefined' ? window : globalThis);
