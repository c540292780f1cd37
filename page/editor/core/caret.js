// The caret keeper and whole-block units. A press anywhere on the pages puts the caret
// at the nearest place in the text (or at its end, making room after a last block that
// cannot be typed in); units (equations, charts, galleries, page breaks) and pictures
// are picked whole; objects that float outside the text stay reachable.
(function (root) {
  'use strict';

  const { el, state } = EditorContext;

  const UNITS = '.s-equation, .s-chart, .s-gallery, .s-pagebreak';

  function frameSelection() {
    const win = state.doc && state.doc.defaultView;
    return win && win.getSelection ? win.getSelection() : null;
  }

  // Focuses the flow and makes `range` the selection (focus first: focusing an editing
  // host may put the caret at its start).
  function selectRange(range) {
    EditorContext.emit('releaseTypingHost');
    const sel = frameSelection();
    if (!sel) return;
    if (state.flow && state.doc.activeElement !== state.flow) state.flow.focus({ preventScroll: true });
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // The room kept between the caret and the edge of the view, in CSS pixels.
  const CARET_MARGIN = 32;
  let revealAfterLayout = false;   // an edit moved the caret; the next layout brings it into view

  // The caret's box in the frame's own coordinates ({ top, bottom }), or null. A
  // caret in an empty block has no box of its own: its block's is taken. A caret
  // between blocks (in the flow itself, before a table) has none either, and its
  // container's box may be the whole document: it is one line at the edge of the
  // drawn block beside it.
  function caretBox() {
    const sel = frameSelection();
    if (!sel || !sel.rangeCount || !state.flow || !state.flow.contains(sel.focusNode)) return null;
    const r = state.doc.createRange();
    r.setStart(sel.focusNode, sel.focusOffset);
    r.collapse(true);
    const box = r.getClientRects()[0];
    if (box && (box.height || box.top)) return box;
    const node = sel.focusNode.nodeType === 1 ? sel.focusNode : sel.focusNode.parentElement;
    if (!node) return null;
    if (node === sel.focusNode) {
      const kids = node.childNodes;
      const drawn = (k) => k.nodeType === 1 && k.getClientRects().length > 0;
      const line = parseFloat(node.ownerDocument.defaultView.getComputedStyle(node).lineHeight) || 16;
      for (let i = sel.focusOffset; i < kids.length; i++) {
        if (!drawn(kids[i])) continue;
        const top = kids[i].getBoundingClientRect().top;
        return { top: top, bottom: top + line };
      }
      for (let i = Math.min(sel.focusOffset, kids.length) - 1; i >= 0; i--) {
        if (!drawn(kids[i])) continue;
        const bottom = kids[i].getBoundingClientRect().bottom;
        return { top: bottom - line, bottom: bottom };
      }
    }
    return node.getBoundingClientRect();
  }

  // Scrolls the view to show `target` near its top, or a third of the way down
  // when `where` is 'center'.
  function scrollToElement(target, where) {
    if (!target) return;
    if (PageView.active()) {
      PageView.showElement(target, where);
      return;
    }
    const scroller = el('doc-scroll');
    if (!scroller) return;
    const zoom = state.effectiveZoom || 1;
    const w = target.ownerDocument && target.ownerDocument.defaultView;
    const top = (target.getBoundingClientRect().top + (w ? w.scrollY : 0)) * zoom;
    const frame = el('doc-frame');
    const frameTop = frame ? frame.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop : 0;
    const offset = where === 'center' ? scroller.clientHeight / 3 : 40;
    scroller.scrollTo({ top: Math.max(0, frameTop + top - offset), behavior: 'smooth' });
  }

  // Scrolls the view just enough to show the caret. The frame is as tall as all
  // the pages and never scrolls itself; the view around it does, so the engine's
  // own following of the caret stops at the frame's edge.
  function revealCaret() {
    const scroller = el('doc-scroll');
    const frame = el('doc-frame');
    const box = caretBox();
    if (!scroller || !frame || !box) return;
    const z = state.effectiveZoom || 1;
    const f = frame.getBoundingClientRect();
    const view = scroller.getBoundingClientRect();
    const top = f.top + box.top * z;
    const bottom = f.top + box.bottom * z;
    if (bottom > view.bottom - CARET_MARGIN) scroller.scrollTop += bottom - view.bottom + CARET_MARGIN;
    else if (top < view.top + CARET_MARGIN) scroller.scrollTop -= view.top + CARET_MARGIN - top;
  }

  // An edit moved the caret: the next layout pass brings it into view.
  function revealCaretAfterLayout() {
    revealAfterLayout = true;
  }

  // Called at the end of a layout pass: shows the caret when an edit asked for it.
  function revealCaretOnLayout() {
    if (!revealAfterLayout) return;
    revealAfterLayout = false;
    revealCaret();
  }

  function setCaret(node, offset) {
    if (!state.doc || !node) return;
    const r = state.doc.createRange();
    r.setStart(node, offset);
    r.collapse(true);
    selectRange(r);
  }

  function isGeneratedNode(node) {
    const e = node && node.nodeType === 3 ? node.parentElement : node;
    return Boolean(e && e.closest && e.closest('[data-orvelpage-generated]'));
  }

  function isUnitBlock(block) {
    return Boolean(block && block.nodeType === 1 && block.matches(UNITS));
  }

  // The flow's last drawn child that is the author's (no generated content, nothing
  // without layout boxes such as the hidden notes store).
  function lastBlock() {
    const flow = state.flow;
    if (!flow) return null;
    const view = flow.ownerDocument.defaultView;
    for (let c = flow.lastElementChild; c; c = c.previousElementSibling) {
      if (c.hasAttribute('data-orvelpage-generated')) continue;
      if (c.hidden || (view && view.getComputedStyle(c).display === 'none')) continue;
      return c;
    }
    return null;
  }

  function emptyBodyParagraph() {
    const p = state.doc.createElement('p');
    p.className = 's-body';
    p.appendChild(state.doc.createElement('br'));
    return p;
  }

  // Whether the caret cannot stand at the end of `block`'s own contents: a block
  // that cannot be typed in, a table or a list (a table or list cut across a page
  // end has text of its own to end at). None at all counts too.
  function closedBlock(block) {
    if (!block) return true;
    if (block.getAttribute('contenteditable') === 'false' || isUnitBlock(block)) return true;
    // A picture's paragraph: words typed into it would go with the picture (a
    // Word file makes them its caption).
    if (block.matches('p.s-figure')) return true;
    return /^(TABLE|UL|OL)$/.test(block.tagName) && !block.hasAttribute('data-orvelpage-cut');
  }

  // The caret at the end of `block` (its last item or cell when it is a table
  // or a list cut across a page end), or in an empty paragraph put right after
  // it when it cannot take one (appended to the flow without a block).
  function caretAtEndOf(block) {
    if (closedBlock(block)) {
      EditorEdit.edit('paragraph', () => {
        const p = emptyBodyParagraph();
        if (block) block.after(p);
        else state.flow.appendChild(p);
        setCaret(p, 0);
      })();
      return;
    }
    let holder = block;
    if (/^(TABLE|UL|OL)$/.test(block.tagName)) {
      const lines = Array.from(block.querySelectorAll('li, td, th')).filter((e) => !isGeneratedNode(e));
      if (lines.length) holder = lines[lines.length - 1];
    }
    const r = state.doc.createRange();
    r.selectNodeContents(holder);
    r.collapse(false);
    selectRange(r);
  }

  function caretAtEnd() {
    caretAtEndOf(lastBlock());
  }

  // The author's blocks drawn on the page at height `y` (a height in the gap
  // below a page counts as that page's), in order, with the page's text top and
  // bottom: { blocks, top, bottom }; null where no page is drawn (a view without
  // pages) or above the first. Blocks floating behind or in front of the text
  // take no room on the page and are left out.
  function pageTextAt(y) {
    const pages = state.doc.querySelectorAll('.ruvivudod-page');
    let i = pages.length - 1;
    while (i >= 0 && pages[i].getBoundingClientRect().top > y) i--;
    if (i < 0) return null;
    const from = pages[i].getBoundingClientRect().top;
    const to = i + 1 < pages.length ? pages[i + 1].getBoundingClientRect().top : Infinity;
    const blocks = [];
    let top = Infinity;
    let bottom = -Infinity;
    for (let c = state.flow.firstElementChild; c; c = c.nextElementSibling) {
      if (c.hasAttribute('data-orvelpage-generated') || isFloatingBox(c)) continue;
      const r = c.getBoundingClientRect();
      if (r.top >= to) break;
      if (r.top < from || !c.getClientRects().length) continue;
      blocks.push(c);
      if (c.matches('.s-pagebreak')) continue;
      top = Math.min(top, r.top);
      bottom = Math.max(bottom, r.bottom);
    }
    return { blocks, top, bottom };
  }

  // Whether `y` lies below the last line of its page (in its blank part, at its
  // foot, or in the gap under it), or on a page that holds nothing but breaks.
  function belowPageText(y) {
    const page = pageTextAt(y);
    return Boolean(page && page.blocks.length && y > page.bottom);
  }

  // A press below the last line of a page puts the caret at the end of that
  // page's last line, or in an empty paragraph there: after a last block that
  // cannot be typed in, before the first break of a page that holds only
  // breaks. Answers whether it did.
  function caretBelowPageText(y) {
    const page = pageTextAt(y);
    if (!page || !page.blocks.length || y <= page.bottom) return false;
    const drawn = page.blocks.filter((b) => !b.matches('.s-pagebreak'));
    if (drawn.length) {
      caretAtEndOf(drawn[drawn.length - 1]);
      return true;
    }
    const first = page.blocks[0];
    EditorEdit.edit('paragraph', () => {
      const p = emptyBodyParagraph();
      first.before(p);
      setCaret(p, 0);
    })();
    return true;
  }

  function caretRangeAt(x, y) {
    const doc = state.doc;
    if (!doc) return null;
    if (typeof doc.caretRangeFromPoint === 'function') return doc.caretRangeFromPoint(x, y);
    if (typeof doc.caretPositionFromPoint === 'function') {
      const pos = doc.caretPositionFromPoint(x, y);
      if (!pos) return null;
      const r = doc.createRange();
      r.setStart(pos.offsetNode, pos.offset);
      r.collapse(true);
      return r;
    }
    return null;
  }

  function isEditableElement(e) {
    return Boolean(e && e.isContentEditable);
  }

  // The engine's caret position at a point when it is one to type at: in the
  // author's editable text of the flow. Null otherwise.
  function textCaretAt(x, y) {
    const r = caretRangeAt(x, y);
    const holder = r ? (r.startContainer.nodeType === 3 ? r.startContainer.parentElement : r.startContainer) : null;
    if (!holder || !state.flow.contains(holder) || !isEditableElement(holder) || isGeneratedNode(holder)) return null;
    r.collapse(true);
    return r;
  }

  // x clamped 2 px inside the flow's box, off the page numbers and the margins.
  function xInFlow(x) {
    const box = state.flow.getBoundingClientRect();
    return Math.min(Math.max(x, box.left + 2), box.right - 2);
  }

  function caretNear(x, y) {
    const last = lastBlock();
    if (!last || y > last.getBoundingClientRect().bottom) {
      caretAtEnd();
      return;
    }
    if (caretBelowPageText(y)) return;
    const cx = xInFlow(x);
    let r = textCaretAt(cx, y);
    // Above a page's first line (in its top margin) the nearest place is on that line.
    const page = r ? null : pageTextAt(y);
    if (page && y < page.top && Number.isFinite(page.top)) r = textCaretAt(cx, page.top + 1);
    if (r) {
      selectRange(r);
      return;
    }
    caretAtEnd();
  }

  function caretBefore(block) {
    let prev = block.previousElementSibling;
    while (prev && prev.hasAttribute('data-orvelpage-generated')) prev = prev.previousElementSibling;
    if (prev && prev.getAttribute('contenteditable') !== 'false' && isEditableElement(prev) && !isUnitBlock(prev)) {
      const r = state.doc.createRange();
      r.selectNodeContents(prev);
      r.collapse(false);
      selectRange(r);
      return;
    }
    EditorEdit.edit('paragraph', () => {
      const p = emptyBodyParagraph();
      block.before(p);
      setCaret(p, 0);
    })();
  }

  function selectUnit(unit) {
    // A pending layout runs first, so the unit is selected where it is drawn.
    EditorContext.emit('layoutIfPending');
    const r = state.doc.createRange();
    r.selectNode(unit);
    selectRange(r);
  }

  function containsPoint(rect, x, y) {
    return x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
  }

  function behindPictureAt(x, y) {
    if (!state.flow) return null;
    const pictures = Array.from(state.flow.querySelectorAll('img[data-wrap="behind"], img[style*="position"]'))
      .filter((img) => !isGeneratedNode(img));
    for (let i = pictures.length - 1; i >= 0; i--) {
      const wrap = PageWrap.fromImg(pictures[i]);
      if (wrap && wrap.mode === 'behind' && containsPoint(pictures[i].getBoundingClientRect(), x, y)) return pictures[i];
    }
    return null;
  }

  function behindBoxAt(x, y) {
    if (!state.flow) return null;
    const boxes = Array.from(state.flow.querySelectorAll('.s-textbox[data-wrap="behind"]')).filter((b) => !isGeneratedNode(b));
    for (let i = boxes.length - 1; i >= 0; i--) {
      if (containsPoint(boxes[i].getBoundingClientRect(), x, y)) return boxes[i];
    }
    return null;
  }

  function isFloatingBox(e) {
    return Boolean(e && e.classList && e.classList.contains('s-textbox') &&
      (e.getAttribute('data-wrap') === 'behind' || e.getAttribute('data-wrap') === 'front'));
  }

  function pageObjects() {
    if (!state.flow) return [];
    return Array.from(state.flow.querySelectorAll('img, .s-textbox'))
      .filter((e) => !isGeneratedNode(e) && (e.tagName === 'IMG' || isFloatingBox(e)));
  }

  function caretIntoBox(box, y) {
    const lines = Array.from(box.querySelectorAll('p, li, h1, h2, h3, blockquote'));
    if (!lines.length) return;
    if (y === undefined || y === null) {
      setCaret(lines[0], 0);
      return;
    }
    let best = lines[0];
    let bestDistance = Infinity;
    for (const line of lines) {
      const r = line.getBoundingClientRect();
      const d = y >= r.top && y <= r.bottom ? 0 : Math.min(Math.abs(y - r.top), Math.abs(y - r.bottom));
      if (d < bestDistance) {
        best = line;
        bestDistance = d;
      }
    }
    const r = state.doc.createRange();
    r.selectNodeContents(best);
    r.collapse(false);
    selectRange(r);
  }

  function goToObject(from, step) {
    const objects = pageObjects();
    const target = objects[objects.indexOf(from) + step];
    if (!target || objects.indexOf(from) < 0) return;
    if (target.tagName === 'IMG') selectUnit(target);
    else caretIntoBox(target);
    if (target.scrollIntoView) target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    EditorEdit.syncRibbon();
  }

  function outOfFlowBoxHere() {
    const sel = frameSelection();
    if (!sel || !sel.rangeCount) return null;
    const node = sel.getRangeAt(0).commonAncestorContainer;
    const e = node.nodeType === 3 ? node.parentElement : node;
    const box = e && e.closest ? e.closest('.s-textbox') : null;
    return isFloatingBox(box) ? box : null;
  }

  function glyphAt(x, y) {
    const r = caretRangeAt(x, y);
    if (!r || r.startContainer.nodeType !== 3 || !state.flow || !state.flow.contains(r.startContainer)) return false;
    const text = r.startContainer;
    const at = r.startOffset;
    const probe = state.doc.createRange();
    for (const [a, b] of [[at - 1, at], [at, at + 1]]) {
      if (a < 0 || b > text.length) continue;
      probe.setStart(text, a);
      probe.setEnd(text, b);
      for (const box of probe.getClientRects()) {
        if (x >= box.left - 1 && x <= box.right + 1 && y >= box.top && y <= box.bottom) return true;
      }
    }
    return false;
  }

  // The picture the selection covers exactly, as a click on a picture leaves it;
  // null for any other selection.
  function pickedImage() {
    const sel = frameSelection();
    if (!sel || !sel.rangeCount || !state.flow) return null;
    const r = sel.getRangeAt(0);
    if (r.startContainer !== r.endContainer || r.endOffset - r.startOffset !== 1) return null;
    const node = r.startContainer.childNodes[r.startOffset];
    return node && node.tagName === 'IMG' && state.flow.contains(node) ? node : null;
  }

  function closeMenus() {
    EditorContext.emit('closeRibbonMenus', null);
  }

  // Where a mouse press in the frame lands, decided before the engine does.
  function onFramePress(e) {
    closeMenus();
    if (e.button !== 0 || !state.ready || !state.flow) return;
    if (MarginSelect.press(e)) return;
    const target = e.target && e.target.nodeType === 3 ? e.target.parentElement : e.target;
    if (!target || target.nodeType !== 1) return;
    const flow = state.flow;
    const ctrl = e.ctrlKey || e.metaKey;
    // A press on the flow itself, between its blocks, is the engine's unless no
    // text is there to take the caret (the room a page break or a page end
    // leaves below a page's last line, whose spacer takes no presses): the
    // engine then puts the caret at the start of the document.
    const bare = target === flow && (belowPageText(e.clientY) || !textCaretAt(xInFlow(e.clientX), e.clientY));
    if (bare || !flow.contains(target) || target.closest('[data-orvelpage-generated]')) {
      const generated = target.closest('[data-orvelpage-generated]');
      if (generated && generated.getAttribute('data-orvelpage-generated') === 'notes') return;
      e.preventDefault();
      caretNear(e.clientX, e.clientY);
      return;
    }
    if (target.tagName === 'IMG') {
      selectUnit(target);
      if (e.detail < 2) e.preventDefault();
      EditorEdit.syncRibbon();
      return;
    }
    const behind = behindPictureAt(e.clientX, e.clientY);
    if (behind && (ctrl || !glyphAt(e.clientX, e.clientY))) {
      selectUnit(behind);
      e.preventDefault();
      EditorEdit.syncRibbon();
      return;
    }
    const box = behindBoxAt(e.clientX, e.clientY);
    if (box && !box.contains(target) && (ctrl || !glyphAt(e.clientX, e.clientY))) {
      e.preventDefault();
      caretIntoBox(box, e.clientY);
      EditorEdit.syncRibbon();
      return;
    }
    const unit = target.closest(UNITS);
    if (unit && flow.contains(unit)) {
      selectUnit(unit);
      if (e.detail < 2) e.preventDefault();
      return;
    }
    const closed = target.closest('[contenteditable="false"]');
    if (closed && closed.parentNode === flow && !target.closest('.doc-field, .footnote-ref') &&
      !closed.classList.contains('doc-field') && !closed.classList.contains('footnote-ref')) {
      e.preventDefault();
      caretBefore(closed);
    }
  }

  root.EditorCaret = { caretAtEnd, caretBefore, caretNear, caretRangeAt, frameSelection, goToObject,
    isGeneratedNode, lastBlock, onFramePress, outOfFlowBoxHere, pageObjects, pickedImage, revealCaret,
    revealCaretAfterLayout, revealCaretOnLayout, scrollToElement, selectRange, selectUnit, setCaret };
})(typeof window !== 'undefined' ? window : globalThis);
