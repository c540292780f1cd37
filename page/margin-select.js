// MarginSelect: the space left of the text as a selection bar. A click beside
// a line selects the line (beside a table row, the row), a double click the
// paragraph, a triple click the text of that page; Shift and a click extend
// the selection to that line, and a drag extends it a line at a time. Mouse
// only: on a touch screen the margin is where a finger scrolls and turns.
(function (root) {
  'use strict';

  const SLACK_PX = 2;
  const PROBE_STEP_PX = 6;
  const NEAR_STEPS = [6, -6, 12, -12, 18, -18];
  const PARAGRAPHS = 'p, li, h1, h2, h3, h4, h5, h6, blockquote, pre, td, th, figcaption';
  const ARROW_SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">' +
    '<path d="M20 2 L20 19 L16 15 L13 22 L10 21 L13 14 L7 14 Z" fill="#fff" stroke="#1f2430" stroke-width="1.2" ' +
    'stroke-linejoin="round"/></svg>';
  const arrow = 'url("data:image/svg+xml,' + encodeURIComponent(ARROW_SVG) + '") 19 2, default';

  const s = { hooks: null, mouse: true, drag: null, docs: new WeakSet() };

  function flow() {
    const h = s.hooks && s.hooks.flow;
    return typeof h === 'function' ? h() : null;
  }

  function geomOf(i) {
    const h = s.hooks && s.hooks.pageGeom;
    return typeof h === 'function' ? h(i) : null;
  }

  // The page box under a client point and its text area, in client px.
  function pageAt(doc, x, y) {
    const boxes = Array.from(doc.querySelectorAll('.ruvivudod-page'));
    for (let i = 0; i < boxes.length; i++) {
      const r = boxes[i].getBoundingClientRect();
      if (y < r.top || y > r.bottom) continue;
      const g = geomOf(i) || {};
      const zoom = boxes[i].offsetWidth ? r.width / boxes[i].offsetWidth : 1;
      return {
        box: r,
        text: {
          left: r.left + (Number(g.left) || 0) * zoom,
          top: r.top + (Number(g.top) || 0) * zoom,
          right: r.right - (Number(g.right) || 0) * zoom,
          bottom: r.bottom - (Number(g.bottom) || 0) * zoom,
        },
      };
    }
    return null;
  }

  function inMargin(page, x, y) {
    return !!page && x >= page.box.left && x < page.text.left - SLACK_PX && y >= page.text.top && y <= page.text.bottom;
  }

  function caretAt(doc, x, y) {
    if (typeof doc.caretRangeFromPoint === 'function') return doc.caretRangeFromPoint(x, y);
    if (typeof doc.caretPositionFromPoint === 'function') {
      const p = doc.caretPositionFromPoint(x, y);
      if (!p) return null;
      const r = doc.createRange();
      r.setStart(p.offsetNode, p.offset);
      return r;
    }
    return null;
  }

  function usable(f, r) {
    if (!r || !f.contains(r.startContainer)) return false;
    const n = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
    return !(n && n.closest('[data-orvelpage-generated]'));
  }

  // The engine's caret position at a point, else 6, 12 and 18 px below and
  // above it in turn, taking the first in the flow outside anything generated.
  function nearCaret(doc, f, x, y) {
    const first = caretAt(doc, x, y);
    if (usable(f, first)) return first;
    for (const d of NEAR_STEPS) {
      const r = caretAt(doc, x, y + d);
      if (usable(f, r)) return r;
    }
    return null;
  }

  function select(doc, startNode, startOffset, endNode, endOffset) {
    const sel = doc.getSelection();
    sel.removeAllRanges();
    const r = doc.createRange();
    r.setStart(startNode, startOffset);
    sel.addRange(r);
    sel.extend(endNode, endOffset);
  }

  // The visual line holding a caret position as a range, or a table row's
  // contents when it lies in one.
  function lineRange(doc, r) {
    const n = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
    const row = n && n.closest('tr');
    const out = doc.createRange();
    if (row) {
      out.selectNodeContents(row);
      return out;
    }
    const sel = doc.getSelection();
    sel.removeAllRanges();
    const c = r.cloneRange();
    c.collapse(true);
    sel.addRange(c);
    sel.modify('move', 'backward', 'lineboundary');
    const start = sel.getRangeAt(0).cloneRange();
    sel.modify('extend', 'forward', 'lineboundary');
    const end = sel.getRangeAt(0).cloneRange();
    out.setStart(start.startContainer, start.startOffset);
    out.setEnd(end.endContainer, end.endOffset);
    return out;
  }

  function withinText(r, text) {
    const box = r.getClientRects()[0] || r.getBoundingClientRect();
    return !!box && box.top >= text.top - 2 && box.bottom <= text.bottom + 2;
  }

  function pageText(doc, f, text) {
    let first = null;
    for (let y = text.top + 2; y < text.bottom; y += PROBE_STEP_PX) {
      const r = caretAt(doc, text.left + 1, y);
      if (usable(f, r) && withinText(r, text)) {
        first = r;
        break;
      }
    }
    let last = null;
    for (let y = text.bottom - 2; y > text.top; y -= PROBE_STEP_PX) {
      const r = caretAt(doc, text.right - 1, y);
      if (usable(f, r) && withinText(r, text)) {
        last = r;
        break;
      }
    }
    if (!first || !last) return;
    const a = lineRange(doc, first);
    const b = lineRange(doc, last);
    select(doc, a.startContainer, a.startOffset, b.endContainer, b.endOffset);
  }

  function paragraph(doc, f, r) {
    let n = r.startContainer.nodeType === 1 ? r.startContainer : r.startContainer.parentElement;
    let block = n && n.closest(PARAGRAPHS);
    if (!block || !f.contains(block)) {
      while (n && n.parentNode !== f) n = n.parentNode;
      block = n;
    }
    if (!block) return;
    const all = doc.createRange();
    all.selectNodeContents(block);
    select(doc, all.startContainer, all.startOffset, all.endContainer, all.endOffset);
  }

  function press(e) {
    if (!e || e.button !== 0 || !s.mouse) return false;
    const f = flow();
    if (!f) return false;
    const doc = f.ownerDocument;
    const page = pageAt(doc, e.clientX, e.clientY);
    if (!inMargin(page, e.clientX, e.clientY)) return false;
    e.preventDefault();
    f.focus({ preventScroll: true });
    const clicks = e.detail || 1;
    if (clicks >= 3) {
      pageText(doc, f, page.text);
      return true;
    }
    const r = nearCaret(doc, f, page.text.left + 1, e.clientY);
    if (!r) return true;
    if (clicks === 2) {
      paragraph(doc, f, r);
      return true;
    }
    const sel = doc.getSelection();
    const anchor = sel.rangeCount && f.contains(sel.anchorNode) ? { node: sel.anchorNode, offset: sel.anchorOffset } : null;
    const unit = lineRange(doc, r);
    if (e.shiftKey && anchor) {
      const before = unit.comparePoint(anchor.node, anchor.offset) < 0;
      if (before) select(doc, anchor.node, anchor.offset, unit.endContainer, unit.endOffset);
      else select(doc, anchor.node, anchor.offset, unit.startContainer, unit.startOffset);
      return true;
    }
    select(doc, unit.startContainer, unit.startOffset, unit.endContainer, unit.endOffset);
    s.drag = { doc, unit };
    return true;
  }

  function dragTo(e) {
    const d = s.drag;
    const f = flow();
    if (!f || f.ownerDocument !== d.doc) return;
    e.preventDefault();
    const page = pageAt(d.doc, e.clientX, e.clientY);
    const fr = f.getBoundingClientRect();
    let x = page && inMargin(page, e.clientX, e.clientY) ? page.text.left + 1 : e.clientX + 1;
    x = Math.max(x, fr.left + 1);
    const r = nearCaret(d.doc, f, x, e.clientY);
    if (!r) return;
    const line = lineRange(d.doc, r);
    if (line.compareBoundaryPoints(0 /* start to start */, d.unit) >= 0) {
      select(d.doc, d.unit.startContainer, d.unit.startOffset, line.endContainer, line.endOffset);
    } else {
      select(d.doc, d.unit.endContainer, d.unit.endOffset, line.startContainer, line.startOffset);
    }
  }

  function mount(doc) {
    if (!doc || s.docs.has(doc)) return;
    s.docs.add(doc);
    doc.addEventListener('pointerdown', (e) => { s.mouse = e.pointerType === 'mouse'; }, true);
    doc.addEventListener('mousemove', (e) => {
      if (s.drag && (e.buttons & 1) && s.drag.doc === doc) {
        dragTo(e);
        return;
      }
      if (s.drag) s.drag = null;
      const page = pageAt(doc, e.clientX, e.clientY);
      const want = s.mouse && inMargin(page, e.clientX, e.clientY) ? arrow : '';
      if (doc.documentElement.style.cursor !== want) doc.documentElement.style.cursor = want;
    });
    doc.addEventListener('mouseup', () => { s.drag = null; });
    doc.addEventListener('mouseleave', () => { doc.documentElement.style.cursor = ''; });
  }

  function init(hooks) {
    s.hooks = hooks || {};
  }

  const MarginSelect = { init, mount, press, arrow, SLACK_PX };

  root.MarginSelect = MarginSelect;
  if (typeof module !== 'undefined' && module.exports) module.exports = MarginSelect;
})(typeof window !== 'undefined' ? window : globalThis);
