// The block typed in as its own editing host, in a long document.
//
// After every change of text or caret the web engine hands the input method the
// text around the caret: the plain text of the whole editing host, and two counts
// of characters up to the caret. With the flow as the one host that is the whole
// document at every key (about 25 ms a key at 300 pages). While a person types
// characters into one block of a long flow, the flow is marked and stops being
// editable itself while each of its blocks stays editable by its own rule: each
// block is then a host, the focus goes to the one typed in, and the engine reads
// one paragraph. The document's markup never changes for it (the mark is the
// flow's own, which no save, copy or snapshot writes), and no block's style does.
//
// Enter at which the editor splits the block itself hands the host on to the new
// block, and Backspace or Delete by which it joins two blocks hands it on to the
// joined one. Anything else gives the whole flow back before the engine acts: a
// key that may cross the block's edges (any other Enter, an arrow at an edge
// but Left and Right between two paragraphs, which take the host along,
// Backspace at the start, any shortcut but undo and redo, after which the host
// follows the caret they put back), a press of the pointer, a selection that
// leaves the block, a caret put by the editor (`selectRange`). The caret and the
// focus come back with it.
(function (root) {
  'use strict';

  const { state } = EditorContext;

  const TYPING_HOST_MIN_BLOCKS = 200;   // below this a key costs the engine little
  const TYPING_HOST_STYLE_ID = 'ruvivudod-typing-host';
  const TYPING_MARK = 'data-orvelpage-typing';
  // Every block of an editable flow is editable by its own rule, the same as
  // inheriting it; marked, the flow itself is not, and each block is a host. The
  // mark changes the flow's own style only: no block's value changes with it.
  const TYPING_HOST_CSS =
    '#flow[contenteditable="true"]>:not([contenteditable]):not([data-orvelpage-generated]){-webkit-user-modify:read-write}' +
    '#flow[contenteditable="true"][' + TYPING_MARK + ']{-webkit-user-modify:read-only}' +
    '#flow>:focus,#flow[' + TYPING_MARK + ']{outline:none}';
  const ARROW_TARGETS = /^(P|H[1-6]|BLOCKQUOTE)$/;
  const IME_KEYS = new Set(['Process', 'Dead', 'Unidentified', 'Compose']);
  const MODIFIER_KEYS = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'OS', 'Super', 'Hyper']);

  const typingHost = {
    doc: null,      // the frame document the host belongs to
    block: null,    // the block that is the host (and holds the focus), or null: the flow is
    tabindex: false, // the mark gave the flow a tabindex of its own
  };

  // Marked, the flow keeps a way to be focused (a script's, a tool's); focused,
  // it is the host again (see `wireTypingHost`).
  function markFlow(flow) {
    if (!flow.hasAttribute(TYPING_MARK)) flow.setAttribute(TYPING_MARK, '');
    if (!flow.hasAttribute('tabindex')) {
      flow.setAttribute('tabindex', '-1');
      typingHost.tabindex = true;
    }
  }

  function unmarkFlow(flow) {
    flow.removeAttribute(TYPING_MARK);
    if (typingHost.tabindex) flow.removeAttribute('tabindex');
    typingHost.tabindex = false;
  }

  // The selection as offsets, to put back once the host has changed (the focus
  // moving to a new host may put the caret at its start).
  function heldSelection() {
    const sel = EditorCaret.frameSelection();
    if (!sel || !sel.rangeCount) return null;
    return { sel, an: sel.anchorNode, ao: sel.anchorOffset, fn: sel.focusNode, fo: sel.focusOffset };
  }

  function putBack(held) {
    if (!held || !held.an || !held.an.isConnected || !held.fn.isConnected) return;
    try {
      held.sel.setBaseAndExtent(held.an, held.ao, held.fn, held.fo);
    } catch {
      // A node that no longer holds the offset: the engine's own caret stays.
    }
  }

  // The top-level block that holds the caret, when it may be the host: a long
  // flow that is editable as a whole, a collapsed caret in the author's text whose
  // nearest editing mark is the flow's own (not a field, a control or a unit).
  function typingHostCandidate() {
    const flow = state.flow;
    if (!flow || state.doc !== typingHost.doc || flow.childElementCount < TYPING_HOST_MIN_BLOCKS) return null;
    if (flow.getAttribute('contenteditable') !== 'true') return null;
    const sel = EditorCaret.frameSelection();
    if (!sel || sel.rangeCount !== 1 || !sel.isCollapsed || !sel.anchorNode) return null;
    const node = sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement;
    if (!node || node === flow || !flow.contains(node)) return null;
    if (node.closest('[contenteditable]') !== flow) return null;
    const block = EditorLayout.blockAtCaret();
    return block && !block.hasAttribute('data-orvelpage-generated') ? block : null;
  }

  function engageTypingHost(block) {
    const flow = state.flow;
    if (typingHost.block === block && flow.hasAttribute(TYPING_MARK) && state.doc.activeElement === block) return;
    const held = heldSelection();
    typingHost.block = block;
    markFlow(flow);
    block.focus({ preventScroll: true });
    putBack(held);
    // A block the engine would not focus leaves the flow the host.
    if (state.doc.activeElement === block) return;
    typingHost.block = null;
    unmarkFlow(flow);
    flow.focus({ preventScroll: true });
    putBack(held);
  }

  // Whether `block` is the editing host and holds the focus.
  function typingHostHeld(block) {
    return typingHost.block === block && Boolean(state.flow) && state.flow.hasAttribute(TYPING_MARK) &&
      state.doc.activeElement === block;
  }

  // After the editor split or joined the host block, `to` is the host, with the
  // caret at child `offset` of it: answers whether it took it (else the caller
  // puts the caret in the flow, which gives the flow back).
  function handTypingHost(to, offset) {
    typingHost.block = to;
    to.focus({ preventScroll: true });
    const sel = EditorCaret.frameSelection();
    if (state.doc.activeElement !== to || !sel) {
      releaseTypingHost();
      return false;
    }
    const r = state.doc.createRange();
    r.setStart(to, offset);
    r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
    return true;
  }

  // Gives the whole flow back as the editing host, and the focus and the caret
  // with it when the host held them (the window's own field, a dialog's, keeps
  // the focus it has).
  function releaseTypingHost() {
    const block = typingHost.block;
    if (!block) return;
    typingHost.block = null;
    const flow = state.flow;
    if (!flow || state.doc !== typingHost.doc) return;
    const win = state.doc.defaultView;
    const focused = Boolean(win && win.frameElement) && document.activeElement === win.frameElement &&
      focusWasHosts(block);
    const held = focused ? heldSelection() : null;
    unmarkFlow(flow);
    if (!focused) return;
    flow.focus({ preventScroll: true });
    putBack(held);
  }

  // Whether the frame's focus is the host's: on the host block; on another block of
  // the flow, to which a caret put in it by a layout took it (a paragraph cut across
  // a page end, its rest moved to another element), and which stops being focusable
  // once the flow is the host again; or on the body, where the engine leaves it when
  // a layout removes the focused block. Keys typed there would reach no editor.
  function focusWasHosts(block) {
    const active = state.doc.activeElement;
    return active === block || !active || active === state.doc.body || active.parentNode === state.flow;
  }

  // After the editor put the caret back (undo, redo) or a layout moved it, while a
  // block was the host: the block that holds the caret now is the host, or the
  // whole flow is when that one cannot be. Marking and unmarking the flow makes the
  // engine work out the style of every block again (about 15 ms at 300 pages), so
  // the host moves between blocks without either.
  function followTypingCaret() {
    if (!typingHost.block) return;
    const block = typingHostCandidate();
    if (block) engageTypingHost(block);
    if (!block || typingHost.block !== block) releaseTypingHost();
  }

  // After a layout: a host block that it removed, or that lost the focus to another
  // block, hands the host on to the caret's block at once, before the next key is
  // taken.
  function typingHostAfterLayout() {
    const block = typingHost.block;
    if (block && (!block.isConnected || state.doc.activeElement !== block)) followTypingCaret();
  }

  // A block an arrow may take the host to: a paragraph, heading or quote of the
  // author's, editable by the flow's own rule, outside lists and tables.
  function arrowTarget(n) {
    return Boolean(n) && ARROW_TARGETS.test(n.tagName) && !n.hasAttribute('contenteditable') &&
      !n.hasAttribute('data-orvelpage-generated') && !n.closest('li, table');
  }

  // Left at the start of the host block, or Right at its end: the caret goes to
  // the end of the block before, or the start of the one after, and that block
  // is the host (giving the flow back for the engine to cross made it work out
  // every block's style twice, once for the flow and again at the next letter).
  // Answers whether it took the key.
  function crossKey(e, block) {
    if ((e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') || e.shiftKey || typingHost.block !== block) return false;
    const back = e.key === 'ArrowLeft';
    if (!atHostEdge(block, back ? -1 : 1)) return false;
    let n = back ? block.previousElementSibling : block.nextElementSibling;
    while (n && n.hasAttribute('data-orvelpage-generated')) n = back ? n.previousElementSibling : n.nextElementSibling;
    if (!arrowTarget(n) || !arrowTarget(block)) return false;
    // Left is backwards only in text read from left to right.
    const ltr = (b) => state.doc.defaultView.getComputedStyle(b).direction === 'ltr';
    if (!ltr(block) || !ltr(n)) return false;
    e.preventDefault();
    if (!handTypingHost(n, back ? n.childNodes.length : 0)) EditorCaret.setCaret(n, back ? n.childNodes.length : 0);
    return true;
  }

  // Undo and redo keep the host: the caret they put back takes it along
  // (`followTypingCaret`).
  function historyKey(e) {
    const key = String(e.key || '').toLowerCase();
    return (e.ctrlKey || e.metaKey) && !e.altKey && (key === 'z' || (key === 'y' && !e.shiftKey));
  }

  // Whether the caret is at the start (`dir` < 0) or the end of the host block:
  // a key there would cross into the next block.
  function atHostEdge(block, dir) {
    const sel = EditorCaret.frameSelection();
    const r = state.doc.createRange();
    if (dir < 0) {
      r.setStart(block, 0);
      r.setEnd(sel.anchorNode, sel.anchorOffset);
    } else {
      r.setStart(sel.anchorNode, sel.anchorOffset);
      r.setEnd(block, block.childNodes.length);
    }
    return r.toString().length === 0;
  }

  // Each key in the frame, before anything else sees it: a character typed into a
  // block of a long flow makes that block the host; a key that stays inside it
  // keeps it; any other gives the flow back.
  function typingHostKey(e) {
    // A modifier changes nothing; nor does a key the input method takes (a
    // composition, a dead key): the host stays as it is, so the focus never moves
    // while the input method puts a character together.
    if (MODIFIER_KEYS.has(e.key) || IME_KEYS.has(e.key) || e.isComposing || e.keyCode === 229) return;
    if (typingHost.block && historyKey(e)) return;
    const plain = !e.ctrlKey && !e.metaKey && !e.altKey;
    const block = plain ? typingHostCandidate() : null;
    if (!block) {
      releaseTypingHost();
      return;
    }
    if (Array.from(e.key).length === 1) {
      engageTypingHost(block);
      return;
    }
    // Enter that the editor splits the block at, Backspace that joins it to the
    // block above or Delete that joins the next one to it: the editor hands the
    // host on itself (`handTypingHost`).
    // The block becomes the host first when it is not yet (the caret was just
    // put there), or the caret the editor puts after the key is the whole
    // flow's, and the engine reads the whole document for it (about 50 ms at
    // 300 pages).
    if (!e.shiftKey) {
      const sel = EditorCaret.frameSelection();
      const untracked = !EditorEvents.trackingOn();
      const joins = untracked && (EditorEvents.backspaceJoins(e, sel) || EditorEvents.deleteJoins(e, sel));
      if (EditorEvents.enterSplits(e, sel) === block || (joins && (joins.block === block || joins.above === block))) {
        engageTypingHost(block);
        return;
      }
    }
    if (crossKey(e, block)) return;
    const inside = typingHost.block === block && !e.shiftKey && (
      ((e.key === 'Backspace' || e.key === 'ArrowLeft') && !atHostEdge(block, -1)) ||
      ((e.key === 'Delete' || e.key === 'ArrowRight') && !atHostEdge(block, 1)));
    if (inside) engageTypingHost(block);
    else releaseTypingHost();
  }

  // A selection that left the host block (put by a command, a search, another
  // person's edit) gets the whole flow back, so its caret is drawn and typed at.
  function typingHostSelection() {
    const block = typingHost.block;
    if (!block) return;
    const sel = EditorCaret.frameSelection();
    const inside = sel && sel.rangeCount === 1 && block.isConnected && state.doc.activeElement === block &&
      block.contains(sel.anchorNode) && block.contains(sel.focusNode);
    if (!inside) releaseTypingHost();
  }

  // Installs the host's listeners on a newly mounted frame document, each through
  // `mine` (wireFrame's guard for a frame document no longer the current one); the
  // window's own presses and keys (the ribbon, the dialogs) give the flow back too.
  function wireTypingHost(idoc, mine) {
    typingHost.doc = idoc;
    typingHost.block = null;
    typingHost.tabindex = false;
    const sheet = idoc.createElement('style');
    sheet.id = TYPING_HOST_STYLE_ID;
    sheet.setAttribute('data-orvelpage-generated', 'typing-host');
    sheet.textContent = TYPING_HOST_CSS;
    idoc.head.appendChild(sheet);
    idoc.defaultView.addEventListener('keydown', mine(typingHostKey), true);
    idoc.addEventListener('mousedown', mine(releaseTypingHost), true);
    idoc.addEventListener('selectionchange', mine(typingHostSelection));
    state.flow.addEventListener('focus', mine(releaseTypingHost));
  }

  function wireTypingHostWindow() {
    document.addEventListener('mousedown', releaseTypingHost, true);
    document.addEventListener('keydown', releaseTypingHost, true);
  }

  root.EditorTypingHost = { atHostEdge, followTypingCaret, handTypingHost, typingHostHeld, wireTypingHost, wireTypingHostWindow };

  EditorContext.on('releaseTypingHost', releaseTypingHost);
  EditorContext.on('typingHostAfterLayout', typingHostAfterLayout);
})(typeof window !== 'undefined' ? window : globalThis);
