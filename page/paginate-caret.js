// Text offsets and the caret across layout. A pass rewrites the flow around
// the selection (it joins text nodes, removes spacers and notes, cuts blocks
// again), so the selection is saved as text offsets into the flow and put back
// at the same offsets afterwards. Offsets count the flow's text in document
// order without the text of generated elements (page notes are rebuilt on
// every pass and must not move the count). An empty block has no text node:
// a caret in one is saved as which of the empty blocks at its offset it is.
(function (root) {
  'use strict';

  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const { MARKS, docOf, winOf, textLength, outermostGenerated, isGenerated, insideGenerated } = Flow;
  const { GEN } = MARKS;

  // Text nodes of `rootEl` in document order, skipping generated subtrees,
  // with the text count before each.
  function textIndex(rootEl) {
    const d = docOf(rootEl);
    const SHOW = 0x1 | 0x4; // elements and text
    const walker = d.createTreeWalker(rootEl, SHOW, {
      acceptNode(n) {
        if (n.nodeType === 1) return n.hasAttribute(GEN) ? 2 : 3; // reject : skip
        return 1;
      },
    });
    const nodes = [];
    const starts = [];
    let total = 0;
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      nodes.push(n);
      starts.push(total);
      total += n.data.length;
    }
    return { nodes, starts, total };
  }

  function resolveIn(index, offset, forward) {
    const { nodes, starts } = index;
    if (!nodes.length) return null;
    // The first node whose end passes the offset (or reaches it, backwards).
    let lo = 0;
    let hi = nodes.length - 1;
    let found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      const end = starts[mid] + nodes[mid].data.length;
      if (end > offset || (end === offset && !forward)) {
        found = mid;
        hi = mid - 1;
      } else {
        lo = mid + 1;
      }
    }
    if (found < 0) {
      const last = nodes[nodes.length - 1];
      return { node: last, offset: last.data.length };
    }
    return { node: nodes[found], offset: Math.max(0, offset - starts[found]) };
  }

  // The text node and offset at a text offset of `rootEl`, or null without text.
  function nodeAt(rootEl, offset, forward) {
    return resolveIn(textIndex(rootEl), offset, !!forward);
  }

  // The text offset of a point inside `rootEl`; 0 when it cannot be placed.
  function offsetOf(rootEl, node, nodeOffset) {
    if (!node || !rootEl || !rootEl.contains(node)) return 0;
    try {
      const r = docOf(rootEl).createRange();
      r.setStart(rootEl, 0);
      r.setEnd(node, nodeOffset);
      let n = r.toString().length;
      for (const g of outermostGenerated(rootEl)) {
        if (g.contains(node) || !g.textContent) continue;
        if (r.intersectsNode(g)) n -= g.textContent.length;
      }
      return Math.max(0, n);
    } catch {
      return 0;
    }
  }

  // What each child of the flow adds to a text offset, kept until a change
  // reaches the child (see `BlockMemo`). Read from the flow's start, the
  // caret's offset at page 150 of 300 took 2 to 3 ms, and the caret is saved
  // by every undo step, at the start of each burst of typing and around every
  // layout.
  let lengthMemo = null;

  function keptLengths(flow) {
    // Looked up here: the memo's file is loaded after this one.
    if (!lengthMemo) lengthMemo = (root.BlockMemo || require('./block-memo.js')).create();
    return lengthMemo.of(flow);
  }

  // The text `child` of the flow adds: none for what a pass generated.
  function childLength(kept, child) {
    if (child.nodeType === 3) return child.data.length;
    if (child.nodeType !== 1) return 0;
    let len = kept.get(child);
    if (len === undefined) {
      len = isGenerated(child) ? 0 : textLength(child);
      kept.set(child, len);
    }
    return len;
  }

  // `offsetOf` for the flow itself, the children before the point's summed
  // from what is kept: the same count, since a child's text lies wholly
  // before the point or not at all, and a generated child adds none.
  function offsetInFlow(flow, node, nodeOffset) {
    const kept = keptLengths(flow);
    if (!kept || !node || !flow.contains(node)) return offsetOf(flow, node, nodeOffset);
    const length = node.nodeType === 1 ? node.childNodes.length : node.nodeType === 3 || node.nodeType === 8 ? node.data.length : -1;
    if (!(nodeOffset >= 0 && nodeOffset <= length)) return offsetOf(flow, node, nodeOffset);
    let stop = null;
    let inner = 0;
    if (node === flow) {
      stop = flow.childNodes[nodeOffset] || null;
    } else {
      stop = node;
      while (stop.parentNode !== flow) stop = stop.parentNode;
      if (stop.nodeType === 3) inner = nodeOffset;
      else if (stop.nodeType === 1) inner = offsetOf(stop, node, nodeOffset);
    }
    let n = inner;
    for (let c = flow.firstChild; c && c !== stop; c = c.nextSibling) n += childLength(kept, c);
    return n;
  }

  // The empty blocks at text offset `offset` of the flow, in order. Text
  // between blocks counts towards the offset, as it does in `offsetOf`.
  function emptyBlocksAt(rootEl, offset) {
    const kept = keptLengths(rootEl) || new Map();
    const out = [];
    let total = 0;
    for (let c = rootEl.firstChild; c; c = c.nextSibling) {
      const len = childLength(kept, c);
      if (len === 0 && total === offset && c.nodeType === 1 && !isGenerated(c)) out.push(c);
      total += len;
    }
    return out;
  }

  // `resolveIn` over the flow's text, the child that holds the offset found from
  // the lengths kept for the children before it, so only that child's text nodes
  // are walked (all of the flow's were, at every undo: 3 ms at 300 pages); null
  // when no child holds it (past the text's end).
  function resolveInFlow(flow, offset, forward) {
    const kept = keptLengths(flow);
    if (!kept) return null;
    let before = 0;
    for (let c = flow.firstChild; c; c = c.nextSibling) {
      const len = childLength(kept, c);
      const end = before + len;
      if (len > 0 && (end > offset || (end === offset && !forward))) {
        if (c.nodeType === 3) return { node: c, offset: Math.max(0, offset - before) };
        return resolveIn(textIndex(c), offset - before, forward);
      }
      before = end;
    }
    return null;
  }

  function emptyBlockAt(rootEl, offset, ordinal) {
    const list = emptyBlocksAt(rootEl, offset);
    if (!list.length) return null;
    return list[Math.min(Math.max(0, ordinal | 0), list.length - 1)];
  }

  function blockOf(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n && n.nodeType === 1 ? n : null;
  }

  function saveCaret(flow, keepNodes) {
    const w = winOf(flow);
    const sel = w && w.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    if (!flow.contains(r.startContainer)) return null;
    // Each offset adds up the lengths kept for the blocks before it.
    const start = offsetInFlow(flow, r.startContainer, r.startOffset);
    const end = r.collapsed ? start : flow.contains(r.endContainer) ? offsetInFlow(flow, r.endContainer, r.endOffset) : start;
    const sc = r.startContainer;
    const empty = sc.nodeType === 1 && textLength(sc) === 0;
    const startBlock = blockOf(flow, sc);
    const endBlock = blockOf(flow, r.endContainer);
    const saved = {
      startNode: keepNodes ? r.startContainer : null,
      endNode: keepNodes ? r.endContainer : null,
      startText: keepNodes ? textOf(r.startContainer) : null,
      endText: keepNodes ? textOf(r.endContainer) : null,
      startOffset: r.startOffset,
      endOffset: r.endOffset,
      start,
      end,
      empty,
      ordinal: 0,
      startForward: !empty && !!startBlock && offsetOf(startBlock, sc, r.startOffset) === 0,
      endForward: !empty && !!endBlock && offsetOf(endBlock, r.endContainer, r.endOffset) === 0,
    };
    if (empty) {
      const list = emptyBlocksAt(flow, start);
      const at = startBlock ? list.indexOf(startBlock) : -1;
      saved.ordinal = at < 0 ? 0 : at;
    }
    return saved;
  }

  const textOf = (n) => (n.nodeType === 3 ? n.data : null);

  function nodeLength(n) {
    return n.nodeType === 3 || n.nodeType === 8 ? n.data.length : n.childNodes.length;
  }

  function usableNode(flow, n, off) {
    return n && n.isConnected && flow.contains(n) && !insideGenerated(n) && off <= nodeLength(n);
  }

  // A selection already where it is to go is left alone: setting it again
  // tells every selectionchange listener (the ribbon reads the caret's styles,
  // which lays the flow out) of a change that is none.
  function select(flow, startNode, startOffset, endNode, endOffset) {
    const w = winOf(flow);
    const sel = w.getSelection();
    const now = sel.rangeCount === 1 ? sel.getRangeAt(0) : null;
    if (now && now.startContainer === startNode && now.startOffset === startOffset &&
        now.endContainer === endNode && now.endOffset === endOffset) return now;
    const r = docOf(flow).createRange();
    r.setStart(startNode, startOffset);
    r.setEnd(endNode, endOffset);
    sel.removeAllRanges();
    sel.addRange(r);
    return r;
  }

  function restoreCaret(flow, saved) {
    if (!saved || !flow) return;
    const w = winOf(flow);
    if (!w) return;
    try {
      if (usableNode(flow, saved.startNode, saved.startOffset) &&
          usableNode(flow, saved.endNode, saved.endOffset)) {
        // A pass moves text nodes between a block's pieces and puts in or
        // takes out only generated ones, so a text node still in the flow
        // with the text it had stands where it stood, even when derived text
        // before it (a page reference, a number) changed its length.
        if (saved.startText !== null && saved.startText === textOf(saved.startNode) &&
            saved.endText !== null && saved.endText === textOf(saved.endNode)) {
          select(flow, saved.startNode, saved.startOffset, saved.endNode, saved.endOffset);
          return;
        }
        const r = docOf(flow).createRange();
        r.setStart(saved.startNode, saved.startOffset);
        r.setEnd(saved.endNode, saved.endOffset);
        if (offsetInFlow(flow, r.startContainer, r.startOffset) === saved.start &&
            offsetInFlow(flow, r.endContainer, r.endOffset) === saved.end) {
          select(flow, saved.startNode, saved.startOffset, saved.endNode, saved.endOffset);
          return;
        }
      }
    } catch { /* fall through to the offsets */ }
    if (saved.empty) {
      const block = emptyBlockAt(flow, saved.start, saved.ordinal);
      if (block) {
        try { select(flow, block, 0, block, 0); return; } catch { /* fall through */ }
      }
    }
    let a = resolveInFlow(flow, saved.start, !!saved.startForward);
    let b = saved.end === saved.start && !!saved.endForward === !!saved.startForward ? a
      : resolveInFlow(flow, saved.end, !!saved.endForward);
    if (!a || !b) {
      const index = textIndex(flow);
      a = resolveIn(index, saved.start, !!saved.startForward);
      b = resolveIn(index, saved.end, !!saved.endForward);
    }
    if (!a || !b) return;
    try {
      select(flow, a.node, Math.min(a.offset, a.node.data.length), b.node, Math.min(b.offset, b.node.data.length));
    } catch { /* the selection stays as the engine left it */ }
  }

  const PaginateCaret = {
    textIndex,
    resolveIn,
    nodeAt,
    offsetOf,
    emptyBlocksAt,
    emptyBlockAt,
    blockOf,
    saveCaret,
    restoreCaret,
  };

  root.PaginateCaret = PaginateCaret;
  if (typeof module !== 'undefined' && module.exports) module.exports = PaginateCaret;
})(typeof window !== 'undefined' ? window : globalThis);
