// CommandsFlow: the command layer's view of the document flow, the first of
// the files of Commands (page/commands/). The flow and its document the layer
// acts on (`state`, set by `init`), the block styles' table, what counts as a
// block, a unit, a list or a container in the flow, the selection and the
// blocks and cells it covers, retagging a block with the caret kept, and the
// blocks a style or a list acts on. The other files of the folder take these
// from here; none keeps a flow of its own.
(function (root) {
  'use strict';

  const BLOCK_STYLES = {
    title: { tag: 'H1', cls: 's-title', label: 'Title' },
    subtitle: { tag: 'P', cls: 's-subtitle', label: 'Subtitle' },
    h1: { tag: 'H1', cls: 's-h1', label: 'Heading 1' },
    h2: { tag: 'H2', cls: 's-h2', label: 'Heading 2' },
    h3: { tag: 'H3', cls: 's-h3', label: 'Heading 3' },
    h4: { tag: 'H4', cls: 's-h4', label: 'Heading 4' },
    h5: { tag: 'H5', cls: 's-h5', label: 'Heading 5' },
    h6: { tag: 'H6', cls: 's-h6', label: 'Heading 6' },
    body: { tag: 'P', cls: 's-body', label: 'Body' },
    quote: { tag: 'BLOCKQUOTE', cls: 's-quote', label: 'Quote' },
    code: { tag: 'PRE', cls: 's-code', label: 'Code' },
    caption: { tag: 'P', cls: 's-caption', label: 'Caption' },
  };

  const TEXT_BLOCK_TAGS = /^(P|H[1-6]|BLOCKQUOTE|PRE)$/;
  const BLOCKISH = 'p,h1,h2,h3,h4,h5,h6,blockquote,pre,ul,ol,li,table,div,details,figure,hr,section';
  const TAB_CHAR = '\t';
  const MAX_INDENT_EM = 12;

  // The flow and its document every operation acts on, given by `init`.
  const state = { flow: null, doc: typeof document !== 'undefined' ? document : null };

  function init(flow, doc) {
    state.flow = flow || null;
    if (doc) state.doc = doc;
    else if (flow && flow.ownerDocument) state.doc = flow.ownerDocument;
  }

  // ---- the flow as the layer sees it ----------------------------------------------

  function isEl(n) { return !!n && n.nodeType === 1; }
  function hasClass(el, c) { return isEl(el) && el.classList.contains(c); }
  function isGenerated(el) { return isEl(el) && el.hasAttribute('data-orvelpage-generated'); }
  function inFlow(node) { return !!state.flow && !!node && state.flow.contains(node); }
  function elementOf(node) { return node && node.nodeType === 3 ? node.parentNode : node; }

  function isColumns(el) { return hasClass(el, 's-columns') && el.parentNode === state.flow; }
  function isSide(el) { return hasClass(el, 's-side') && isColumns(el.parentNode); }
  function isTextBox(el) { return hasClass(el, 's-textbox') && el.parentNode === state.flow; }
  function isBlockHost(el) { return isEl(el) && (isColumns(el) || isSide(el) || isTextBox(el)); }

  function isUnit(el) { return isEl(el) && el.getAttribute('contenteditable') === 'false'; }
  function isList(el) { return isEl(el) && (el.tagName === 'UL' || el.tagName === 'OL'); }
  function isNotesList(el) { return isEl(el) && el.tagName === 'OL' && el.classList.contains('s-footnotes'); }
  function isPlainList(el) { return isList(el) && !isNotesList(el); }

  // A text block: P, H1..H6, BLOCKQUOTE or PRE that holds no picture and no table and
  // can be typed in.
  function isTextBlock(el) {
    return isEl(el) && TEXT_BLOCK_TAGS.test(el.tagName) && !isUnit(el) &&
      !el.querySelector('img, table');
  }

  // A block whose element a style or a list must never change: it holds blocks of its
  // own (a table, column block, text box, card, accordion, the notes list).
  function isContainer(el) {
    if (!isEl(el) || isUnit(el) || isPlainList(el)) return false;
    if (isNotesList(el) || isBlockHost(el)) return true;
    if (/^(TABLE|DETAILS|FIGURE|SECTION)$/.test(el.tagName)) return true;
    if (TEXT_BLOCK_TAGS.test(el.tagName)) return false;
    return !!el.querySelector(BLOCKISH);
  }

  function blockOf(node) {
    if (!state.flow || !node) return null;
    let el = elementOf(node);
    if (!isEl(el) || el === state.flow || !state.flow.contains(el)) return null;
    while (el && el.parentNode !== state.flow && !isBlockHost(el.parentNode)) el = el.parentNode;
    return el && el.parentNode ? el : null;
  }

  // ---- the selection ----------------------------------------------------------------

  function selection() {
    if (!state.flow || !state.doc) return null;
    const win = state.doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : (state.doc.getSelection ? state.doc.getSelection() : null);
    if (!sel || !sel.rangeCount) return null;
    const range = sel.getRangeAt(0);
    if (!inFlow(range.commonAncestorContainer)) return null;
    return { sel: sel, range: range };
  }

  function setRange(range) {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel) return;
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // Whether an element starts after the range's end.
  function startsAfter(range, el) {
    try {
      const p = el.parentNode;
      const idx = Array.prototype.indexOf.call(p.childNodes, el);
      return range.comparePoint(p, idx) > 0;
    } catch {
      return false;
    }
  }

  // The blocks the selection touches, in document order. When the end lies across a
  // block host's edge, the walk climbs out of the start's host and descends into the
  // end's, so the list stays in document order and never passes the range's end.
  function selectedBlocks() {
    const s = selection();
    if (!s) return [];
    const range = s.range;
    const start = blockOf(range.startContainer);
    if (!start) return [];
    const end = blockOf(range.endContainer);
    const out = [];
    let b = start;
    while (b) {
      if (!isGenerated(b)) {
        if (b !== start && startsAfter(range, b)) break;
        if (b !== start && end && isBlockHost(b) && b.contains(end) && b !== end) {
          // Descend into the host that holds the end.
          b = firstBlockIn(b);
          continue;
        }
        out.push(b);
        if (b === end) break;
      }
      let next = b.nextElementSibling;
      while (!next && b && b.parentNode && b.parentNode !== state.flow && isBlockHost(b.parentNode)) {
        b = b.parentNode; // climb out of a host whose blocks ran out
        next = b.nextElementSibling;
      }
      b = next;
    }
    return out;
  }

  function firstBlockIn(host) {
    let c = host.firstElementChild;
    while (c && isSide(c) && c.firstElementChild) c = c.firstElementChild;
    return c;
  }

  function cellOf(node) {
    let el = elementOf(node);
    while (el && el !== state.flow) {
      if (isEl(el) && (el.tagName === 'TD' || el.tagName === 'TH')) return el;
      el = el.parentNode;
    }
    return null;
  }

  function tableOf(cell) {
    let el = cell && cell.parentNode;
    while (el && el !== state.flow && el.tagName !== 'TABLE') el = el.parentNode;
    return el && el.tagName === 'TABLE' ? el : null;
  }

  function selectedCells() {
    const s = selection();
    if (!s) return [];
    const startCell = cellOf(s.range.startContainer);
    if (!startCell) return [];
    const endCell = cellOf(s.range.endContainer) || startCell;
    const table = tableOf(startCell);
    if (!table || tableOf(endCell) !== table) return [startCell];
    const cells = Array.prototype.slice.call(table.querySelectorAll('td, th'));
    let a = cells.indexOf(startCell);
    let b = cells.indexOf(endCell);
    if (a < 0 || b < 0) return [startCell];
    if (a > b) { const t = a; a = b; b = t; }
    return cells.slice(a, b + 1);
  }

  // ---- retagging and keeping the caret ------------------------------------------------

  function retag(el, tag, cls) {
    if (el.tagName === tag) {
      el.setAttribute('class', cls);
      return el;
    }
    const next = state.doc.createElement(tag.toLowerCase());
    Array.prototype.forEach.call(el.attributes, (a) => {
      if (a.name !== 'class') next.setAttribute(a.name, a.value);
    });
    next.setAttribute('class', cls);
    while (el.firstChild) next.appendChild(el.firstChild);
    el.parentNode.replaceChild(next, el);
    return next;
  }

  function saveSelection() {
    const s = selection();
    if (!s) return null;
    const rec = {
      sc: s.range.startContainer, so: s.range.startOffset,
      ec: s.range.endContainer, eo: s.range.endOffset,
    };
    return {
      swap: function (old, next) {
        if (rec.sc === old) rec.sc = next;
        if (rec.ec === old) rec.ec = next;
      },
      restore: function () {
        if (!rec.sc.isConnected || !rec.ec.isConnected) return;
        try {
          const r = state.doc.createRange();
          r.setStart(rec.sc, rec.so);
          r.setEnd(rec.ec, rec.eo);
          setRange(r);
        } catch { /* an offset no longer valid: the engine's caret stays */ }
      },
    };
  }

  function keepingCaret(fn) {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    let rec = null;
    if (sel && sel.rangeCount) {
      const r0 = sel.getRangeAt(0);
      rec = [r0.startContainer, r0.startOffset, r0.endContainer, r0.endOffset];
    }
    const result = fn();
    if (rec) {
      try {
        const r = state.doc.createRange();
        r.setStart(rec[0], rec[1]);
        r.setEnd(rec[2], rec[3]);
        setRange(r);
      } catch { /* the caret stays where the engine put it */ }
    }
    return result;
  }

  // ---- what a style or a list acts on ---------------------------------------------------

  function intersects(range, node) {
    try { return range.intersectsNode(node); } catch { return false; }
  }

  // A cell whose content is bare inline content (a new table's cells hold one br) is
  // given a body paragraph, so it has a text block a style or a list can act on.
  function paragraphInCell(cell, keep) {
    if (cell.querySelector(BLOCKISH)) return null;
    const p = state.doc.createElement('p');
    p.className = 's-body';
    while (cell.firstChild) p.appendChild(cell.firstChild);
    if (!p.firstChild) p.appendChild(state.doc.createElement('br'));
    cell.appendChild(p);
    if (keep) keep.swap(cell, p);
    return p;
  }

  // The text blocks and lists inside a container that the range touches, outermost
  // first, in document order. Reading (`reading` true) never changes the flow: a cell
  // of bare inline content is taken as it is instead of being given its paragraph.
  function targetsInside(container, range, keep, out, reading) {
    const kids = Array.prototype.slice.call(container.children);
    kids.forEach((c) => {
      if (isGenerated(c) || !intersects(range, c)) return;
      if (isUnit(c)) return;
      if (c.tagName === 'TD' || c.tagName === 'TH') {
        if (reading && !c.querySelector(BLOCKISH)) { out.push(c); return; }
        const p = reading ? null : paragraphInCell(c, keep);
        if (p) { out.push(p); return; }
        targetsInside(c, range, keep, out, reading);
        return;
      }
      if (c.tagName === 'SUMMARY') return; // an accordion's heading keeps its element
      if (isPlainList(c) || (isTextBlock(c) && !isContainer(c))) { out.push(c); return; }
      if (TEXT_BLOCK_TAGS.test(c.tagName) && !c.querySelector(BLOCKISH)) { out.push(c); return; }
      targetsInside(c, range, keep, out, reading);
    });
    return out;
  }

  // The selected blocks with every container replaced by the text blocks and lists
  // inside it that the selection touches. Units are left out. With `reading` set
  // the flow is left exactly as it is (the ribbon asks on every caret move), and a
  // cell of bare content stands for itself.
  function styleTargets(keep, reading) {
    const s = selection();
    const blocks = selectedBlocks();
    const out = [];
    blocks.forEach((b) => {
      if (isUnit(b)) return;
      if (isContainer(b)) {
        if (s) targetsInside(b, s.range, keep, out, !!reading);
        return;
      }
      out.push(b);
    });
    return out;
  }

  root.CommandsFlow = { state, BLOCK_STYLES, MAX_INDENT_EM, TAB_CHAR, TEXT_BLOCK_TAGS, blockOf, cellOf, elementOf,
    hasClass, inFlow, init, isColumns, isEl, isGenerated, isList, isNotesList, isPlainList, isSide, isTextBlock, isUnit,
    keepingCaret, retag, saveSelection, selectedBlocks, selectedCells, selection, setRange, styleTargets, tableOf };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsFlow;
})(typeof window !== 'undefined' ? window : globalThis);
