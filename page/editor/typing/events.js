// Editing events in the document frame. `wireFrame(idoc)` installs, for each mounted
// frame document, the listeners that keep the engine's own editing inside the editor's
// rules: Enter makes a paragraph of the right style and shares the block's identity,
// Backspace at a block's start joins it with its identity recorded, Tab stays in the
// document, typing is recorded for undo (and marked while changes are tracked), content
// controls take their own keys, a locked form lets only its fields change, and the
// caret never stays in hidden text.
(function (root) {
  'use strict';

  const { GAP, el, markDirty, scheduleLayout, state } = EditorContext;

  const SPLIT_TAGS = /^(P|H1|H2|H3|BLOCKQUOTE)$/;
  const JOIN_TAGS = /^(P|H[1-6]|BLOCKQUOTE)$/;
  const KEEPS_LINE = 'br, img, svg, math, video, iframe, canvas';
  const LOCK_REFUSED_INPUTS = ['insertParagraph', 'insertLineBreak', 'insertFromDrop', 'deleteByDrag'];

  let pendingInsert = null;  // where a tracked insertion of typed text began
  let compositionPoint = null; // where a tracked composition began

  // ---------------------------------------------------------------- neighbours' hooks

  function trackingOn() {
    return Boolean(EditorReview.tracking());
  }

  // The refusal of a locked form: true unless the selection lies wholly inside one field
  // that takes typed text.
  function lockRefusesHere() {
    return PageControls.lockRefuses(EditorCaret.frameSelection());
  }

  function isTabKey(e) {
    return e.key === 'Tab' || e.keyCode === 9;
  }

  function controlChanged() {
    markDirty(true);
    scheduleLayout();
  }

  function controlBefore() {
    if (EditorContext.history) EditorContext.history.commit('content control');
  }

  // ---------------------------------------------------------------- Page Up and Page Down

  function pageKey(e) {
    if (e.key !== 'PageDown' && e.key !== 'PageUp') return;
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    const doc = state.doc;
    const flow = state.flow;
    const sel = EditorCaret.frameSelection();
    if (!doc || !flow || !sel || !sel.rangeCount || !sel.focusNode || !flow.contains(sel.focusNode)) return;
    e.preventDefault();
    const zoom = state.effectiveZoom || 1;
    const scroller = el('doc-scroll');
    const screen = PageView.active() && state.geom
      ? (state.geom.height + GAP) * zoom
      : 0.875 * (scroller ? scroller.clientHeight : (doc.defaultView.innerHeight || 600));
    const dir = e.key === 'PageDown' ? 1 : -1;
    const here = doc.createRange();
    here.setStart(sel.focusNode, sel.focusOffset);
    here.collapse(true);
    const rects = here.getClientRects();
    const rect = rects.length ? rects[0] : here.getBoundingClientRect();
    const x = rect.left;
    const y = rect.top + rect.height / 2;
    const target = y + dir * screen / zoom;
    const box = flow.getBoundingClientRect();
    let found = null;
    for (const off of [0, 14, -14, 30, -30, 60, -60]) {
      const h = Math.min(Math.max(target + off, box.top + 1), box.bottom - 1);
      const r = EditorCaret.caretRangeAt(x, h);
      if (r && flow.contains(r.startContainer) && !EditorCaret.isGeneratedNode(r.startContainer)) {
        found = { node: r.startContainer, offset: r.startOffset };
        break;
      }
    }
    if (!found) {
      found = dir < 0 ? { node: flow, offset: 0 } : { node: flow, offset: flow.childNodes.length };
    } else if (found.node.nodeType !== 3) {
      found = visibleTextNear(found.node, found.offset) || found;
    }
    if (e.shiftKey) sel.extend(found.node, found.offset);
    else sel.collapse(found.node, found.offset);
    if (scroller) scroller.scrollTop += dir * screen;
  }

  // From a point between nodes: the start of the first following text with visible
  // characters, else the end of the last such text before it.
  function visibleTextNear(container, offset) {
    const doc = state.doc;
    const visible = (n) => /\S/.test(n.data) && !EditorCaret.isGeneratedNode(n);
    const walker = doc.createTreeWalker(state.flow, 4);
    const after = container.childNodes[offset] || null;
    const before = offset > 0 ? container.childNodes[offset - 1] : null;
    if (after) {
      walker.currentNode = after;
      let n = after.nodeType === 3 ? after : walker.nextNode();
      while (n && !visible(n)) n = walker.nextNode();
      if (n) return { node: n, offset: 0 };
    }
    if (before) {
      let last = before;
      while (last.lastChild) last = last.lastChild;
      walker.currentNode = last;
      let n = last.nodeType === 3 ? last : walker.previousNode();
      while (n && !visible(n)) n = walker.previousNode();
      if (n) return { node: n, offset: n.length };
    }
    return null;
  }

  // ---------------------------------------------------------------- Enter and Backspace

  function hasText(node) {
    return /\S|\u00a0/.test(node.textContent || '') || (node.textContent || '').length > 0;
  }

  function insideListItem(node) {
    return Boolean(node.closest && node.closest('li'));
  }

  // The summary of a collapsible section the caret is in, or null.
  function summaryAtCaret(sel) {
    const anchor = sel.anchorNode.nodeType === 3 ? sel.anchorNode.parentElement : sel.anchorNode;
    const summary = anchor && anchor.closest ? anchor.closest('.s-accordion > summary') : null;
    return summary && state.flow.contains(summary) ? summary : null;
  }

  // The block that Enter at the caret splits by the editor's own rules, or null when
  // something else takes the key: a summary, a locked form, a list, or the engine.
  // `onFlowKey` decides by it, and so does the typing host, which keeps the host
  // across a split it knows the editor makes.
  function enterSplits(e, sel) {
    if (e.key !== 'Enter' || e.shiftKey || !sel || !sel.rangeCount || !sel.isCollapsed || !sel.anchorNode) return null;
    if (summaryAtCaret(sel) || EditorEdit.formLocked()) return null;
    const block = Commands.selectedBlocks()[0];
    return block && SPLIT_TAGS.test(block.tagName) && !insideListItem(block) ? block : null;
  }

  // Enter without Shift in a paragraph, quote or heading 1 to 3: split it by the editor's rules.
  function splitParagraph(block) {
    const sel = EditorCaret.frameSelection();
    const range = sel.getRangeAt(0);
    if (EditorContext.history) EditorContext.history.commit('paragraph');
    const hold = holdForSplit(block, range.startContainer, range.startOffset);
    const { next, leftEmpty } = splitAt(block, range.startContainer, range.startOffset);
    BlockIds.split(block, next, { identityGoesToSecond: leftEmpty });
    // A paragraph cut at a page's foot goes on in its rest on the next page: the
    // part after the caret now does.
    if (block.hasAttribute('data-orvelpage-cut')) {
      next.setAttribute('data-orvelpage-cut', block.getAttribute('data-orvelpage-cut'));
      block.removeAttribute('data-orvelpage-cut');
    }
    if (hold) hold();
    // The block typed in was the editing host: the new one is, and the flow stays
    // marked, so the engine never reads the whole document for this key.
    if (!EditorTypingHost.typingHostHeld(block) || !EditorTypingHost.handTypingHost(next, 0)) EditorCaret.setCaret(next, 0);
    markDirty(true);
    scheduleLayout(next);
  }

  // Splits `block` (with a parent) at the point (`container`, `offset`) in it:
  // the new block after it takes what follows. Answers it, and whether nothing
  // of the author's was left before the point.
  function splitAt(block, container, offset) {
    const doc = block.ownerDocument;
    const tailRange = doc.createRange();
    tailRange.setStart(container, offset);
    tailRange.setEnd(block, block.childNodes.length);
    const tail = tailRange.extractContents();
    const heading = /^H[1-3]$/.test(block.tagName);
    const titled = block.classList.contains('s-title') || block.classList.contains('s-subtitle');
    const next = doc.createElement(heading || titled ? 'p' : block.tagName.toLowerCase());
    if (heading || titled || block.classList.contains('s-body')) next.className = 's-body';
    else if (block.getAttribute('class')) next.setAttribute('class', block.getAttribute('class'));
    next.appendChild(tail);
    // Cut at the end of a text node, the range leaves an empty one to lead the
    // new block: a caret at the start of the text after it is still at the start.
    dropEmptyText(next);
    if (!hasText(next) && !next.querySelector(KEEPS_LINE)) next.replaceChildren(doc.createElement('br'));
    // Markup left behind without text (an empty span) would collapse the line.
    const leftEmpty = !hasText(block);
    if (leftEmpty && !block.querySelector(KEEPS_LINE)) block.replaceChildren(doc.createElement('br'));
    block.after(next);
    relayLines(block);
    return { next, leftEmpty };
  }

  // The pages after a split at (`container`, `offset`) in `block` stay where
  // they stand until the layout after it (see `EditorLayout.holdPagesAfter`):
  // the split is made on a copy first and measured.
  function holdForSplit(block, container, offset) {
    if (state.flow.childElementCount < EditorLayout.HOLD_MIN_BLOCKS) return null;
    const path = [];
    for (let n = container; n !== block; n = n.parentNode) {
      if (!n || !n.parentNode) return null;
      path.push(Array.prototype.indexOf.call(n.parentNode.childNodes, n));
    }
    const copy = block.cloneNode(true);
    let at = copy;
    for (let i = path.length - 1; i >= 0; i--) at = at.childNodes[path[i]];
    const holder = state.doc.createDocumentFragment();
    holder.appendChild(copy);
    const { next } = splitAt(copy, at, offset);
    return EditorLayout.holdPagesAfter([block], [copy, next]);
  }

  function dropEmptyText(node) {
    const walker = node.ownerDocument.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    const empty = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (n.length === 0) empty.push(n);
    for (const n of empty) n.remove();
  }

  // Whether `fragment` holds nothing of the author's: no text, and no element but
  // an empty run of marks (and a line break where `breaks` allows).
  function nothingDrawn(fragment, breaks) {
    return fragment.textContent === '' &&
      !fragment.querySelector('*:not(span):not(b):not(strong):not(i):not(em):not(u):not(s)' + (breaks ? ':not(br)' : ''));
  }

  // The block a collapsed caret at offset 0 stands at the very start of, or null:
  // before it there is nothing but empty text and empty runs of marks.
  function blockStartAt(range) {
    if (!range.collapsed || range.startOffset !== 0) return null;
    const node = range.startContainer;
    const blocks = Commands.selectedBlocks();
    if (blocks.length !== 1) return null;
    const block = blocks[0];
    const first = block.firstChild;
    if (node === block || node === first || (first && node === first.firstChild)) return block;
    if (!block.contains(node)) return null;
    const before = state.doc.createRange();
    before.setStart(block, 0);
    before.setEnd(node, 0);
    return nothingDrawn(before.cloneContents(), false) ? block : null;
  }

  function joinable(block) {
    return Boolean(block && JOIN_TAGS.test(block.tagName) && !insideListItem(block) && !block.closest('table') &&
      BlockIds.isContent(block));
  }

  // The blocks that Backspace at the caret joins by the editor's own rules
  // ({ block, above }), or null when something else takes the key. Tracked
  // deletions are taken before it in `onFlowKey`; the typing host asks the same.
  function backspaceJoins(e, sel) {
    if (e.key !== 'Backspace' || e.shiftKey || e.ctrlKey || e.metaKey || EditorEdit.formLocked() || !sel || !sel.rangeCount) return null;
    const block = blockStartAt(sel.getRangeAt(0));
    if (!block || !joinable(block)) return null;
    const above = authorsBlockBefore(block);
    if (!above || !JOIN_TAGS.test(above.tagName)) return null;
    // The rest of a paragraph cut across the page end: the text goes on in the
    // rest, and the paragraph's head is the block whose id takes the other's.
    let owner = above;
    while (owner && owner.hasAttribute(PaginateFlow.MARKS.CONT)) owner = authorsBlockBefore(owner);
    return owner && joinable(owner) && owner.tagName === above.tagName ? { block, above, owner } : null;
  }

  // Whether nothing after a collapsed caret in `block` is the author's: no text,
  // and no element but a line break or an empty run of marks (a picture or a field
  // after the caret is what Delete takes first).
  function caretAtBlockEnd(block, sel) {
    const r = state.doc.createRange();
    r.setStart(sel.anchorNode, sel.anchorOffset);
    r.setEnd(block, block.childNodes.length);
    return nothingDrawn(r.cloneContents(), true);
  }

  // The blocks that Delete at the caret joins by the editor's own rules, as
  // `backspaceJoins` gives them ({ block, above, owner }: the next paragraph is
  // `block`, joined to the one the caret is at the end of), or null when something
  // else takes the key. Left to the engine, the join was a change the editor does
  // not see, and the next paragraph's id went with its element.
  function deleteJoins(e, sel) {
    if (e.key !== 'Delete' || e.shiftKey || e.ctrlKey || e.metaKey || e.altKey || EditorEdit.formLocked()) return null;
    if (!sel || sel.rangeCount !== 1 || !sel.isCollapsed || !sel.anchorNode) return null;
    const blocks = Commands.selectedBlocks();
    const above = blocks.length === 1 ? blocks[0] : null;
    const { CUT, CONT } = PaginateFlow.MARKS;
    if (!above || above.parentNode !== state.flow || !joinable(above) || above.hasAttribute(CUT)) return null;
    if (!above.contains(sel.anchorNode) || !caretAtBlockEnd(above, sel)) return null;
    const block = PaginateFlow.nextContent(above);
    if (!block || !joinable(block) || block.hasAttribute(CONT)) return null;
    let owner = above;
    while (owner && owner.hasAttribute(CONT)) owner = authorsBlockBefore(owner);
    return owner && joinable(owner) && owner.tagName === above.tagName ? { block, above, owner } : null;
  }

  // The element before `block` in the flow past what layout put between them (a
  // page's gap at a page's top), or null.
  function authorsBlockBefore(block) {
    let n = block.previousElementSibling;
    while (n && PaginateFlow.isGenerated(n)) n = n.previousElementSibling;
    return n;
  }

  // Backspace at the start of the rest of a paragraph cut across a page end, or
  // Delete at the end of a piece the paragraph goes on from after the page's gap:
  // the character is the paragraph's own, across the gap. The caret goes to that
  // side, and the engine deletes there as in any line. (Across the gap, the engine
  // moved the rest into a span with the body's font as direct formatting.)
  function caretAcrossCut(e, sel) {
    if ((e.key !== 'Backspace' && e.key !== 'Delete') || e.shiftKey || e.altKey || e.metaKey) return false;
    if (!sel || sel.rangeCount !== 1 || !sel.isCollapsed || EditorEdit.formLocked()) return false;
    const { CUT, CONT } = PaginateFlow.MARKS;
    if (e.key === 'Backspace') {
      const piece = blockStartAt(sel.getRangeAt(0));
      const before = piece && piece.hasAttribute(CONT) ? authorsBlockBefore(piece) : null;
      if (!before || !before.hasAttribute(CUT)) return false;
      EditorCaret.setCaret(before, before.childNodes.length);
      return true;
    }
    const block = Commands.selectedBlocks()[0];
    if (!block || !block.hasAttribute(CUT) || block.parentNode !== state.flow) return false;
    const rest = PaginateFlow.nextContent(block);
    if (!rest || !rest.hasAttribute(CONT) || !EditorTypingHost.atHostEdge(block, 1)) return false;
    EditorCaret.setCaret(rest, 0);
    return true;
  }

  // Backspace at the very start of a block: join it to the block above (`owner`,
  // or the rest of it on this page, `above`), recording its id.
  function joinBlocks(block, above, owner) {
    if (EditorContext.history) EditorContext.history.commit('merge');
    const hold = state.flow.childElementCount >= EditorLayout.HOLD_MIN_BLOCKS && above.nextElementSibling === block
      ? joinedCopy(above, block) : null;
    const at = joinInto(above, block);
    BlockIds.absorb(owner || above, block);
    // The joined paragraph goes on in the rest of `block` on the next page, if
    // it was cut there.
    if (block.hasAttribute('data-orvelpage-cut')) above.setAttribute('data-orvelpage-cut', block.getAttribute('data-orvelpage-cut'));
    // The block typed in (the one joined, or the one it joins) was the editing
    // host: the joined one is.
    const hands = EditorTypingHost.typingHostHeld(block) || EditorTypingHost.typingHostHeld(above);
    // The block after it begins the page the joined one began, until a layout.
    const before = block.previousElementSibling;
    block.remove();
    if (before) PaginateFlow.markHead(before);
    if (hold) hold();
    const caretAt = Math.min(at, above.childNodes.length);
    if (!hands || !EditorTypingHost.handTypingHost(above, caretAt)) EditorCaret.setCaret(above, caretAt);
    markDirty(true);
    scheduleLayout(above);
  }

  // Moves what `block` holds to the end of `above`; answers the child offset in
  // `above` where the two meet.
  function joinInto(above, block) {
    const meeting = above.childNodes.length;
    // A lone line break that only held an empty block open goes with the join.
    if (above.childNodes.length === 1 && above.firstChild.nodeName === 'BR' && hasText(block)) above.replaceChildren();
    const at = Math.min(above.childNodes.length, meeting);
    const onlyBreak = block.childNodes.length === 1 && block.firstChild.nodeName === 'BR' && above.childNodes.length;
    if (!onlyBreak) while (block.firstChild) above.appendChild(block.firstChild);
    return at;
  }

  // The pages after the join of `block` to `above` stay where they stand until
  // the layout after it, the join made on copies first and measured.
  function joinedCopy(above, block) {
    const copy = above.cloneNode(true);
    joinInto(copy, block.cloneNode(true));
    return EditorLayout.holdPagesAfter([above, block], [copy]);
  }

  // When the key behind the next input was typed (its event's time stamp), for the
  // history to keep a burst whole when the page took its keys late; null when the
  // input did not come from a key.
  let typedKeyStamp = null;

  // The key chain of the flow.
  function onFlowKey(e) {
    EditorLayout.noteInputLag(e);
    typedKeyStamp = e.timeStamp > 0 ? e.timeStamp : null;
    if (EditorShortcuts.handleShortcut(e)) return;
    if ((e.key === 'End' || e.key === 'Home') && !e.ctrlKey && !e.metaKey && !e.altKey && lineEdgeKey(e)) return;
    if (e.key === 'End' && (e.ctrlKey || e.metaKey) && !e.shiftKey) {
      e.preventDefault();
      EditorCaret.caretAtEnd();
      return;
    }
    if (e.key === 'ArrowDown' && !e.shiftKey && !e.ctrlKey && !e.altKey) watchDownAtEnd();
    const tab = isTabKey(e);
    if (tab && e.ctrlKey && !e.altKey && !e.metaKey) {
      const box = EditorCaret.outOfFlowBoxHere();
      if (box) {
        e.preventDefault();
        EditorCaret.goToObject(box, e.shiftKey ? -1 : 1);
        return;
      }
    }
    if (tab && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      const picture = EditorCaret.pickedImage();
      if (picture) {
        EditorCaret.goToObject(picture, e.shiftKey ? -1 : 1);
        return;
      }
      EditorEdit.edit('tab', () => Commands.tabKey(e.shiftKey))();
      return;
    }
    const sel = EditorCaret.frameSelection();
    if (e.key === 'Enter' && !e.shiftKey && sel && sel.anchorNode) {
      const summary = summaryAtCaret(sel);
      if (summary) {
        e.preventDefault();
        const after = summary.nextElementSibling;
        if (after) EditorCaret.setCaret(after, 0);
        return;
      }
    }
    if (EditorEdit.formLocked()) {
      if (e.key === 'Enter') {
        e.preventDefault();
        return;
      }
      if ((e.key === 'Backspace' || e.key === 'Delete') && lockRefusesHere()) {
        e.preventDefault();
        return;
      }
    }
    const tracked = trackingOn();
    if (tracked && (e.key === 'Backspace' || e.key === 'Delete') && !e.shiftKey && !e.isComposing) {
      if (EditorReview.trackDelete(e)) {
        e.preventDefault();
        return;
      }
    }
    if (tracked && e.key === 'Enter') EditorReview.tellUntracked('A paragraph break');
    const splits = enterSplits(e, sel);
    if (splits) {
      e.preventDefault();
      splitParagraph(splits);
      return;
    }
    if (caretAcrossCut(e, sel)) return;
    const joins = backspaceJoins(e, sel) || (!tracked && deleteJoins(e, sel));
    if (joins) {
      e.preventDefault();
      joinBlocks(joins.block, joins.above, joins.owner);
    }
  }

  // The innermost block that holds `node` in the flow: the one a line of text is in.
  function lineBlockOf(node) {
    const e = node.nodeType === 1 ? node : node.parentElement;
    const block = e && e.closest(SPLIT_BLOCK + ', td, th, summary, figcaption');
    if (block && block !== state.flow && state.flow.contains(block)) return block;
    let top = node;
    while (top && top.parentNode !== state.flow) top = top.parentNode;
    return top && top.nodeType === 1 ? top : null;
  }

  // End and Home move to the edge of the line, which never leaves its block. The
  // engine's own went on past a note marker or a cross-reference at the end (or
  // the start) of a paragraph, to the end of the next paragraph, or into the notes
  // kept at the end of the document, and what was typed next landed there.
  function lineEdgeKey(e) {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || !sel.focusNode || !state.flow.contains(sel.focusNode)) return false;
    const block = lineBlockOf(sel.focusNode);
    if (!block) return false;
    e.preventDefault();
    const forward = e.key === 'End';
    sel.modify(e.shiftKey ? 'extend' : 'move', forward ? 'forward' : 'backward', 'lineboundary');
    if (sel.focusNode && block.contains(sel.focusNode)) return true;
    const edge = state.doc.createRange();
    edge.selectNodeContents(block);
    edge.collapse(!forward);
    if (e.shiftKey) sel.extend(edge.startContainer, edge.startOffset);
    else sel.collapse(edge.startContainer, edge.startOffset);
    return true;
  }

  // Down on a line the caret cannot leave, before a last block that cannot be typed in:
  // make room after it.
  function watchDownAtEnd() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.anchorNode) return;
    const node = sel.anchorNode;
    const offset = sel.anchorOffset;
    setTimeout(() => {
      const now = EditorCaret.frameSelection();
      if (!now || now.anchorNode !== node || now.anchorOffset !== offset || !state.flow) return;
      let block = node.nodeType === 3 ? node.parentNode : node;
      while (block && block.parentNode !== state.flow) block = block.parentNode;
      if (!block) return;
      let next = block.nextElementSibling;
      while (next && next.hasAttribute('data-orvelpage-generated')) next = next.nextElementSibling;
      if (next && next.getAttribute('contenteditable') === 'false' && next === EditorCaret.lastBlock()) EditorCaret.caretAtEnd();
    }, 0);
  }

  // ---------------------------------------------------------------- input

  // Content controls and a locked form's Tab (capture, before the key chain).
  function onControlKey(e) {
    const doc = state.doc;
    if (EditorEdit.formLocked() && PageControls.lockKey(doc, e)) {
      e.preventDefault();
      e.stopImmediatePropagation();
      return;
    }
    if (PageControls.key(doc, e, controlChanged, controlBefore)) {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  }

  // The caret leaves hidden text before anything is typed (capture).
  function onHiddenCaret() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.isCollapsed || !sel.anchorNode) return;
    const anchor = sel.anchorNode.nodeType === 3 ? sel.anchorNode.parentElement : sel.anchorNode;
    const hidden = anchor && anchor.closest ? anchor.closest('[data-orvelpage-hidden]') : null;
    if (!hidden || !state.flow.contains(hidden)) return;
    const r = state.doc.createRange();
    r.setStartAfter(hidden);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  }

  // A caret between blocks (in the flow itself: where the engine puts it when the
  // flow takes the focus before a leading table) has no paragraph to type in:
  // text typed there goes into a new body paragraph made at that place (the
  // caret after it), and Enter makes an empty one there, the caret staying
  // before the block after it. One undo step each.
  function onCaretBetweenBlocks(e) {
    const type = e.inputType;
    if (e.defaultPrevented || EditorEdit.formLocked()) return;
    if (type !== 'insertText' && type !== 'insertParagraph' && type !== 'insertLineBreak') return;
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.isCollapsed || sel.anchorNode !== state.flow) return;
    const doc = state.doc;
    if (EditorContext.history) EditorContext.history.commit('paragraph');
    e.preventDefault();
    const made = doc.createElement('p');
    made.className = 's-body';
    state.flow.insertBefore(made, state.flow.childNodes[sel.anchorOffset] || null);
    const at = doc.createRange();
    if (type === 'insertText' && e.data) {
      const text = doc.createTextNode(e.data);
      made.appendChild(text);
      at.setStart(text, text.length);
    } else {
      made.appendChild(doc.createElement('br'));
      at.setStartAfter(made);
    }
    at.collapse(true);
    EditorCaret.selectRange(at);
    markDirty(true);
    EditorCaret.revealCaretAfterLayout();
    scheduleLayout(made);
  }

  // ---------------------------------------------------------------- typing beside a field

  // The inline parts of a paragraph that are not typed text: fields (a citation, a
  // date, a cross-reference, a caption's label) and note markers.
  const INLINE_UNITS = '[data-field], .doc-field, sup.footnote-ref, sup[data-note-id]';

  function isEmptyText(n) {
    return n.nodeType === 3 && n.length === 0;
  }

  // The outermost inline unit of the flow that holds `node`, or null.
  function inlineUnitAround(node) {
    const flow = state.flow;
    let found = null;
    let e = node.nodeType === 1 ? node : node.parentElement;
    for (let u = e && e.closest(INLINE_UNITS); u && u !== flow && flow.contains(u); u = e && e.closest(INLINE_UNITS)) {
      found = u;
      e = u.parentElement;
    }
    return found;
  }

  // The unit that `node` ends (`last`) or begins with, through its last (first)
  // non-empty descendants, or null.
  function unitAtEdgeOf(node, last) {
    for (let n = node; n && n.nodeType === 1; ) {
      if (n.matches(INLINE_UNITS)) return n;
      let c = last ? n.lastChild : n.firstChild;
      while (c && isEmptyText(c)) c = last ? c.previousSibling : c.nextSibling;
      n = c;
    }
    return null;
  }

  // The unit whose edge a collapsed caret stands at, as { unit, after }, or null.
  // The engine types at the end of the text before the caret (at the start of the
  // text after it at the very start of a block), so typed words went into a field
  // that ends just before the caret, took its shading, and the next rendering of
  // the citations wrote over them. Only a caret inside a field's own text, away
  // from its edges, types into the field.
  function unitEdgeAt(sel) {
    const flow = state.flow;
    if (!flow || !sel || sel.rangeCount !== 1 || !sel.isCollapsed || !sel.anchorNode) return null;
    const node = sel.anchorNode;
    const offset = sel.anchorOffset;
    if (node === flow || !flow.contains(node)) return null;
    const inside = inlineUnitAround(node);
    if (inside) {
      const r = state.doc.createRange();
      r.setStart(node, offset);
      r.setEnd(inside, inside.childNodes.length);
      if (!r.toString()) return { unit: inside, after: true };
      r.setStart(inside, 0);
      r.setEnd(node, offset);
      return r.toString() ? null : { unit: inside, after: false };
    }
    if (node.nodeType === 3 && offset > 0) return null;
    const container = node.nodeType === 3 ? node.parentNode : node;
    let before = node.nodeType === 3 ? node.previousSibling : (offset > 0 ? node.childNodes[offset - 1] : null);
    while (before && isEmptyText(before)) before = before.previousSibling;
    if (before) {
      const unit = unitAtEdgeOf(before, true);
      return unit ? { unit, after: true } : null;
    }
    // At the very start of a block the engine types into what comes first.
    if (container.nodeType !== 1 || !container.matches(SPLIT_BLOCK + ', td, th')) return null;
    let next = node.nodeType === 3 ? node : (node.childNodes[offset] || null);
    while (next && isEmptyText(next)) next = next.nextSibling;
    const unit = next ? unitAtEdgeOf(next, false) : null;
    return unit ? { unit, after: false } : null;
  }

  // Whether nothing drawn follows `node` in its block.
  function endsBlock(node) {
    const block = lineBlockOf(node);
    for (let n = node; n && n !== block; n = n.parentNode) {
      for (let s = n.nextSibling; s; s = s.nextSibling) if (!isEmptyText(s)) return false;
    }
    return true;
  }

  // A field at whose edge the engine makes a new paragraph, until the next input:
  // the engine carries the field into the new block as an empty copy (with its
  // keys), which the new paragraph's input takes out again (`dropUnitCopies`).
  let splitBesideUnit = null;
  // The no-break space typed after a field at the end of a block ({ node, offset }):
  // it becomes an ordinary space once text follows it (`plainSpaceBesideUnit`), as
  // the engine's own spaces do, so the field and the next word can part at a line's end.
  let spaceBesideUnit = null;

  // Text typed, or a line break, at the edge of a field or a note marker lands
  // beside it as the paragraph's own text, and then raises the input the engine's
  // typing would (undo, tracked insertion, the modified mark and layout follow it).
  // Enter there is a line break in a table cell, which the engine put inside the
  // field; elsewhere it is the engine's (`splitBesideUnit`).
  function onTypingBesideUnit(e) {
    let type = e.inputType;
    if (e.defaultPrevented || EditorEdit.formLocked() || e.isComposing) return;
    if (!(type === 'insertText' && e.data) && type !== 'insertLineBreak' && type !== 'insertParagraph') return;
    const sel = EditorCaret.frameSelection();
    const edge = unitEdgeAt(sel);
    if (!edge || PageControls.refusesTyping(sel)) return;
    if (type === 'insertParagraph') {
      if (!/^T[DH]$/.test(lineBlockOf(edge.unit).tagName)) {
        splitBesideUnit = edge.unit;
        return;
      }
      type = 'insertLineBreak';
    }
    e.preventDefault();
    if (EditorContext.history && !EditorEdit.ownInput) EditorContext.history.willType();
    const doc = state.doc;
    const { unit, after } = edge;
    const point = trackingOn() ? EditorReview.caretPoint() : null;
    if (type === 'insertLineBreak') {
      const br = doc.createElement('br');
      if (after) unit.after(br);
      else unit.before(br);
      // A line break that ends its block draws a line only with one more after it.
      if (after && endsBlock(br)) br.after(doc.createElement('br'));
      const r = doc.createRange();
      r.setStartAfter(br);
      r.collapse(true);
      sel.removeAllRanges();
      sel.addRange(r);
    } else {
      const side = after ? unit.nextSibling : unit.previousSibling;
      // A space that ends the block is drawn only as a no-break space.
      const text = after && endsBlock(unit) && !(side && side.nodeType === 3 && side.length)
        ? e.data.replace(/ $/, '\u00a0') : e.data;
      let node = side && side.nodeType === 3 ? side : null;
      let at;
      if (node && after) {
        node.insertData(0, text);
        at = text.length;
      } else if (node) {
        node.appendData(text);
        at = node.length;
      } else {
        node = doc.createTextNode(text);
        if (after) unit.after(node);
        else unit.before(node);
        at = text.length;
      }
      sel.collapse(node, at);
      if (text !== e.data) spaceBesideUnit = { node, offset: at - 1 };
    }
    if (point) pendingInsert = point;
    const View = doc.defaultView;
    state.flow.dispatchEvent(new View.InputEvent('input', { inputType: type, data: e.data || null, bubbles: true }));
  }

  function plainSpaceBesideUnit() {
    const { node, offset } = spaceBesideUnit;
    if (!node.isConnected || node.data[offset] !== '\u00a0') {
      spaceBesideUnit = null;
    } else if (offset + 1 < node.length) {
      node.replaceData(offset, 1, ' ');
      spaceBesideUnit = null;
    }
  }

  // After the engine made a new paragraph at a field's edge: the empty copies of the
  // field it left in the new block or the one before it lose their field, keeping
  // what they hold (the line break that keeps an empty block open).
  function dropUnitCopies() {
    const unit = splitBesideUnit;
    const sel = EditorCaret.frameSelection();
    const here = sel && sel.anchorNode && state.flow.contains(sel.anchorNode) ? lineBlockOf(sel.anchorNode) : null;
    if (!unit || !here) return;
    const before = here.previousElementSibling;
    const bare = unit.cloneNode(false);
    for (const block of before ? [before, here] : [here]) {
      for (const copy of Array.from(block.querySelectorAll(INLINE_UNITS))) {
        if (copy !== unit && !copy.textContent && copy.cloneNode(false).isEqualNode(bare)) copy.replaceWith(...copy.childNodes);
      }
    }
  }

  // The form lock and the controls that take no typed text.
  function onLockInput(e) {
    if (e.defaultPrevented) return;
    const type = e.inputType || '';
    // The engine's own undo stack is never used (its menu or a key it saw first would
    // take back steps the editor's history does not know of): the editor's history answers.
    if (type === 'historyUndo' || type === 'historyRedo') {
      e.preventDefault();
      if (EditorContext.history) {
        if (type === 'historyUndo') EditorContext.history.undo();
        else EditorContext.history.redo();
      }
      return;
    }
    if (EditorEdit.formLocked()) {
      if (lockRefusesHere() || LOCK_REFUSED_INPUTS.some((prefix) => type.startsWith(prefix))) {
        e.preventDefault();
      }
      return;
    }
    if (PageControls.refusesTyping(EditorCaret.frameSelection())) e.preventDefault();
  }

  // Tracked deletion and tracked typing over a selection.
  function onTrackedInput(e) {
    if (e.defaultPrevented) return;
    if (EditorContext.history && !EditorEdit.ownInput) EditorContext.history.willType();
    if (!trackingOn() || e.isComposing) return;
    const type = e.inputType || '';
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount) return;
    const deletion = type === 'deleteByCut' || type === 'deleteByDrag' || (type.startsWith('delete') && !pendingInsert);
    if (deletion) {
      if (sel.isCollapsed) return;
      e.preventDefault();
      if (EditorContext.history) EditorContext.history.commit('delete');
      EditorReview.trackReplaceSelection();
      markDirty(true);
      scheduleLayout();
      return;
    }
    const text = e.data || (e.dataTransfer && e.dataTransfer.getData('text/plain')) || '';
    if ((type === 'insertText' || type === 'insertReplacementText') && text && !sel.isCollapsed) {
      e.preventDefault();
      if (EditorContext.history) EditorContext.history.commit('typing');
      EditorReview.trackReplaceSelection();
      const point = EditorReview.caretPoint();
      const now = EditorCaret.frameSelection();
      const r = now.getRangeAt(0);
      const node = state.doc.createTextNode(text);
      r.insertNode(node);
      EditorCaret.setCaret(node, node.length);
      EditorReview.trackInsertedSince(point);
      markDirty(true);
      scheduleLayout();
      return;
    }
    if (type.startsWith('insert') && sel.isCollapsed) pendingInsert = EditorReview.caretPoint();
  }

  function onCompositionStart() {
    if (!trackingOn()) return;
    const sel = EditorCaret.frameSelection();
    const mayMark = !EditorEdit.formLocked() || !lockRefusesHere();
    if (sel && !sel.isCollapsed && mayMark) EditorReview.trackReplaceSelection();
    compositionPoint = EditorReview.caretPoint() || {};
  }

  function onCompositionEnd() {
    if (!compositionPoint) return;
    const point = compositionPoint;
    compositionPoint = null;
    setTimeout(() => {
      EditorReview.trackInsertedSince(point);
      scheduleLayout();
    }, 0);
  }

  // Two neighbours with the same Word frame are one frame in Word: after the engine
  // makes a new paragraph, the new one of the two loses the frame entry.
  function dropRepeatedFrame() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.anchorNode) return;
    const anchor = sel.anchorNode.nodeType === 3 ? sel.anchorNode.parentElement : sel.anchorNode;
    const here = anchor && anchor.closest ? anchor.closest('li, p') : null;
    if (!here || !state.flow.contains(here)) return;
    const before = here.previousElementSibling;
    const kept = here.getAttribute('data-orvelpage-kept');
    if (!before || before.tagName !== here.tagName || !kept || before.getAttribute('data-orvelpage-kept') !== kept) return;
    const entries = kept.split(';');
    if (!entries.some((x) => x.trim().startsWith('framePr='))) return;
    const target = hasText(here) && !hasText(before) ? before : here;
    const rest = entries.filter((x) => !x.trim().startsWith('framePr='));
    if (rest.length) target.setAttribute('data-orvelpage-kept', rest.join(';'));
    else target.removeAttribute('data-orvelpage-kept');
  }

  // The ribbon shows the caret's font, style, spacing, marks and context:
  // reading them costs about 9 ms a key at 300 pages (the spacing read lays the
  // flow out). A letter typed moves the caret on inside the same text, whose
  // font, block and marks are those the ribbon already shows, so the selection
  // change that typing makes there only lets the page view follow the caret.
  let typedSinceRibbon = false;
  let ribbonText = null;

  function onFrameSelectionChange() {
    const sel = EditorCaret.frameSelection();
    const text = sel && sel.isCollapsed && sel.anchorNode && sel.anchorNode.nodeType === 3 ? sel.anchorNode : null;
    const typedHere = typedSinceRibbon && text !== null && text === ribbonText;
    typedSinceRibbon = false;
    if (typedHere) {
      PageView.follow();
      return;
    }
    EditorEdit.syncRibbonAfterFrame();
    ribbonText = text;
  }

  // After Enter the engine lays the block that was split out again only from
  // the line that changed: a word that had gone to the next line only because it
  // ran on into the text that Enter moved away stays there, on a line the block
  // no longer needs. So the head of a split is laid out whole once: its first
  // node put back in its place makes the engine lay its lines out from the first
  // at the next frame. (A width changed and taken back at once did the same, but
  // made the engine lay out the whole flow in the key, and again after it.)
  // A picture is passed over: put back, its source would be read again.
  function relayLines(block) {
    const holdsPicture = (n) => n.nodeType === 1 && (n.tagName === 'IMG' || n.querySelector('img') !== null);
    let first = block.firstChild;
    while (first && holdsPicture(first) && first.nextSibling) first = first.nextSibling;
    if (first) block.insertBefore(first, first.nextSibling);
  }

  // The head of a split the engine made (a list item's): the block before the caret's.
  const SPLIT_BLOCK = 'p, li, h1, h2, h3, h4, h5, h6, div, blockquote, pre, dt, dd';
  function relayHeadOfSplit() {
    const sel = EditorCaret.frameSelection();
    const at = sel && sel.anchorNode;
    const start = at && (at.nodeType === 1 ? at : at.parentElement);
    const block = start && start.closest(SPLIT_BLOCK);
    const head = block && state.flow.contains(block) ? block.previousElementSibling : null;
    if (head) relayLines(head);
  }

  // Enter on the empty item at a list's end is the engine's: it lifts the item
  // out of the list as a bare div, a block of no style that the editor's own
  // Enter never makes, so every paragraph typed after it would be one too. The
  // div becomes a body paragraph with the caret where it was.
  function paragraphForLiftedItem() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount || !sel.isCollapsed) return;
    let block = sel.focusNode;
    while (block && block.parentNode !== state.flow) block = block.parentNode;
    if (!block || block.nodeType !== 1 || block.tagName !== 'DIV' || block.attributes.length) return;
    const at = sel.focusNode === block ? null : { node: sel.focusNode, offset: sel.focusOffset };
    const offset = sel.focusNode === block ? sel.focusOffset : 0;
    const p = state.doc.createElement('p');
    p.className = 's-body';
    while (block.firstChild) p.appendChild(block.firstChild);
    if (!p.firstChild) p.appendChild(state.doc.createElement('br'));
    block.replaceWith(p);
    if (at && p.contains(at.node)) sel.collapse(at.node, at.offset);
    else sel.collapse(p, Math.min(offset, p.childNodes.length));
  }

  function onFlowInput(e) {
    if (splitBesideUnit) {
      if (e.inputType === 'insertParagraph') dropUnitCopies();
      splitBesideUnit = null;
    }
    if (e.inputType === 'insertParagraph') {
      dropRepeatedFrame();
      relayHeadOfSplit();
      paragraphForLiftedItem();
    }
    if (spaceBesideUnit && e.inputType === 'insertText') plainSpaceBesideUnit();
    typedSinceRibbon = e.inputType === 'insertText' && !EditorEdit.ownInput;
    if (trackingOn() && pendingInsert) {
      const point = pendingInsert;
      pendingInsert = null;
      EditorReview.trackInsertedSince(point);
    }
    const stamp = typedKeyStamp;
    typedKeyStamp = null;
    if (EditorContext.history && !EditorEdit.ownInput) EditorContext.history.typed(stamp === null ? undefined : stamp);
    markDirty(true);
    EditorCaret.revealCaret();
    EditorCaret.revealCaretAfterLayout();
    scheduleLayout(EditorEdit.ownInput ? null : EditorLayout.blockAtCaret());
  }

  // ---------------------------------------------------------------- installing

  function wireFrame(idoc) {
    const flow = state.flow;
    if (!idoc || !flow) return;
    // A newly mounted document starts locked when its form lock says so.
    state.unlocked = false;
    EditorEdit.showFormLock();
    // Listeners of one event and phase run in the order they are added, so this
    // order is part of the behaviour: the form lock refuses an input before
    // tracking sees it, and the raw-input guard sees what the drag handlers allowed.
    const mine = (fn) => function (e) {
      if (idoc !== state.doc) return; // a frame document that is no longer the current one
      return fn.call(this, e);
    };
    EditorTypingHost.wireTypingHost(idoc, mine);
    idoc.defaultView.addEventListener('keydown', mine(((...args) => EditorContext.emit('dialogKeyInFrame', ...args))), true);
    idoc.addEventListener('mousedown', mine(EditorCaret.onFramePress));
    EditorPointer.attachTableResize(idoc);
    idoc.addEventListener('dblclick', mine(EditorPointer.onMarginDoubleClick));
    EditorContext.emit('bindPainter', idoc);
    idoc.addEventListener('keydown', mine(pageKey));
    idoc.addEventListener('keydown', mine((e) => {
      if (EditorContext.ribbonCollapse) EditorContext.ribbonCollapse.handleKey(e);
    }));
    flow.addEventListener('beforeinput', mine(onLockInput));
    flow.addEventListener('beforeinput', mine(onTrackedInput));
    flow.addEventListener('compositionstart', mine(onCompositionStart));
    flow.addEventListener('compositionend', mine(onCompositionEnd));
    flow.addEventListener('input', mine(onFlowInput));
    flow.addEventListener('click', mine(EditorPointer.onAccordionClick));
    flow.addEventListener('dblclick', mine(EditorPointer.onUnitDoubleClick));
    flow.addEventListener('keydown', mine(onFlowKey));
    flow.addEventListener('keydown', mine(onControlKey), true);
    flow.addEventListener('beforeinput', mine(onHiddenCaret), true);
    flow.addEventListener('beforeinput', mine(onCaretBetweenBlocks), true);
    flow.addEventListener('beforeinput', mine(onTypingBesideUnit), true);
    flow.addEventListener('copy', mine((e) => EditorClipboard.onCopyOrCut(e, false)));
    flow.addEventListener('cut', mine((e) => EditorClipboard.onCopyOrCut(e, true)));
    idoc.addEventListener('selectionchange', mine(onFrameSelectionChange));
    flow.addEventListener('mouseup', mine(EditorPointer.onFlowMouseUp));
    flow.addEventListener('click', mine(EditorPointer.onFlowClick));
    idoc.addEventListener('click', mine(EditorPointer.refuseLinks), true);
    flow.addEventListener('paste', mine(EditorClipboard.onPaste));
    flow.addEventListener('dragstart', mine(EditorClipboard.onDragStart));
    flow.addEventListener('dragend', mine(EditorClipboard.onDragEnd));
    flow.addEventListener('dragover', mine(EditorClipboard.onDragOver));
    flow.addEventListener('beforeinput', mine(EditorClipboard.rawInputGuard));
    flow.addEventListener('drop', mine(EditorClipboard.onDrop));
    idoc.addEventListener('keydown', mine((e) => {
      if (e.key === 'Escape') EditorContext.emit('closeAllModals');
    }));
  }

  root.EditorEvents = { backspaceJoins, controlBefore, controlChanged, deleteJoins, enterSplits, lockRefusesHere, trackingOn,
    wireFrame };

  EditorContext.on('wireFrame', wireFrame);
})(typeof window !== 'undefined' ? window : globalThis);
