// Track: tracked changes marked in the document flow. Inserted text stands in
// an "ins" element and deleted text stays where it was in a "del" element;
// both carry the change's id ("data-change") and its author ("data-author").
// The record of each change ({id, kind, author, at}) is kept beside the flow,
// in an object keyed by id that the caller owns; a record is added with its
// first mark and never changed here.
//
// A point is a position given as its block (the child of the flow holding it)
// and the number of characters of the block's text before it, so it survives
// the splitting and wrapping of the text nodes around it.
//
// Text inside elements the editor makes for display ("data-orvelpage-
// generated") is not content: no query here sees it. Ids are compared by
// reading attributes, never by putting them into a selector.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const SELECTOR = 'ins[data-change], del[data-change]';
  const GENERATED = '[data-orvelpage-generated]';
  const SHOW_TEXT = 4;

  // The change ids whose marks this window made. Only these are "own" marks:
  // typing joins them and a deletion takes their text back, so a reviewer
  // never extends or erases a change of the same name made elsewhere (two
  // people both still called "Unknown", say).
  const made = new Set();

  // A new change id (the page's id maker, "T" where no minter is loaded).
  function newId() {
    return Text.newId('T');
  }

  function elementOf(node) {
    return node && node.nodeType === 1 ? node : (node ? node.parentElement : null);
  }

  function generated(node) {
    const e = elementOf(node);
    return Boolean(e && e.closest(GENERATED));
  }

  function isMark(node) {
    return Boolean(node && node.nodeType === 1 && (node.localName === 'ins' || node.localName === 'del') &&
      node.hasAttribute('data-change'));
  }

  function madeHere(id) {
    return made.has(id);
  }

  // A mark of this tag by this author that this window made: one that typing
  // joins instead of starting a change of its own.
  function ownMark(node, tag, author) {
    return isMark(node) && node.localName === tag && node.getAttribute('data-author') === author &&
      made.has(node.getAttribute('data-change'));
  }

  // The innermost mark of a tag around a node, or null.
  function markAround(node, tag) {
    for (let e = elementOf(node); e; e = e.parentElement) {
      if (isMark(e) && e.localName === tag) return e;
    }
    return null;
  }

  function ownAround(node, tag, author) {
    for (let e = elementOf(node); e; e = e.parentElement) {
      if (ownMark(e, tag, author)) return e;
    }
    return null;
  }

  // The first text node at or after a boundary point, in a walker over `top`.
  function firstTextFrom(walker, container, offset) {
    if (container.nodeType === 3) {
      walker.currentNode = container;
      return container;
    }
    const child = container.childNodes[offset];
    if (child) {
      walker.currentNode = child;
      return child.nodeType === 3 ? child : walker.nextNode();
    }
    let last = container;
    while (last.lastChild) last = last.lastChild;
    walker.currentNode = last;
    return walker.nextNode();
  }

  // The text of a range as pieces {node, from, to}: the text nodes that
  // intersect it, not empty and not generated, each with the part of it
  // inside the range. Nothing is split here.
  function piecesIn(doc, range) {
    const startNode = range.startContainer;
    const startOffset = range.startOffset;
    const endNode = range.endContainer;
    const endOffset = range.endOffset;
    if (range.collapsed) return [];
    const top = range.commonAncestorContainer;
    const found = [];
    if (top.nodeType === 3) {
      found.push(top);
    } else {
      const walker = doc.createTreeWalker(top, SHOW_TEXT);
      for (let n = firstTextFrom(walker, startNode, startOffset); n; n = walker.nextNode()) {
        if (!range.intersectsNode(n)) break;
        found.push(n);
      }
    }
    const out = [];
    for (const node of found) {
      if (!node.data || generated(node)) continue;
      const from = node === startNode ? startOffset : 0;
      const to = node === endNode ? endOffset : node.length;
      if (to > from) out.push({ node, from, to });
    }
    return out;
  }

  // The part of a piece's node inside the range, split off as a text node of its own.
  function splitOut(piece) {
    const n = piece.node;
    if (piece.to < n.length) n.splitText(piece.to);
    return piece.from > 0 ? n.splitText(piece.from) : n;
  }

  // Takes a node out, joining the texts on either side of it.
  function takeOut(node) {
    const before = node.previousSibling;
    const after = node.nextSibling;
    node.remove();
    if (before && after && before.nodeType === 3 && after.nodeType === 3) {
      before.appendData(after.data);
      after.remove();
    }
  }

  // Moves a text node to an end of a mark, joined to the text already there.
  // Answers the text node that now holds it.
  function joinInto(mark, node, atEnd) {
    const beside = atEnd ? mark.lastChild : mark.firstChild;
    if (beside && beside.nodeType === 3) {
      if (atEnd) beside.appendData(node.data);
      else beside.insertData(0, node.data);
      node.remove();
      return beside;
    }
    if (atEnd) mark.appendChild(node);
    else mark.insertBefore(node, mark.firstChild);
    return node;
  }

  // Wraps one text node in a mark of `tag`: joined to an own mark of that tag
  // and author just before or after it, else in a new mark with the id `id`
  // (its record added unless one exists). Answers the text node that holds
  // the text afterwards.
  function wrap(doc, node, tag, author, id, records, at) {
    if (ownMark(node.previousSibling, tag, author)) return joinInto(node.previousSibling, node, true);
    if (ownMark(node.nextSibling, tag, author)) return joinInto(node.nextSibling, node, false);
    const mark = doc.createElement(tag);
    mark.setAttribute('data-change', id);
    mark.setAttribute('data-author', author);
    node.parentNode.insertBefore(mark, node);
    mark.appendChild(node);
    made.add(id);
    if (!Object.prototype.hasOwnProperty.call(records, id)) {
      Object.defineProperty(records, id, {
        value: { id, kind: tag, author, at }, enumerable: true, writable: true, configurable: true,
      });
    }
    return node;
  }

  // Marks what the range holds as inserted by `author`; text already in an
  // own insertion of that author is left as it is (and not split, so a run
  // of typing stays one text node). Answers how many text nodes it wrapped:
  // 0 when it changed nothing.
  function markInserted(doc, range, author, records, at) {
    const id = newId();
    let wrapped = 0;
    for (const piece of piecesIn(doc, range)) {
      if (ownAround(piece.node, 'ins', author)) continue;
      wrap(doc, splitOut(piece), 'ins', author, id, records, at);
      wrapped += 1;
    }
    return wrapped;
  }

  // Marks what the range holds as deleted by `author`. Text already deleted
  // (by anybody) is left and counts as marked; text of an own insertion is
  // taken back, which is no change to review. Answers {first, last}: the
  // first and last text nodes that count as marked, each possibly null.
  function markDeleted(doc, range, author, records, at) {
    const id = newId();
    let first = null;
    let last = null;
    const counted = (node) => {
      if (!first) first = node;
      last = node;
    };
    for (const piece of piecesIn(doc, range)) {
      if (markAround(piece.node, 'del')) {
        counted(piece.node);
        continue;
      }
      const own = ownAround(piece.node, 'ins', author);
      if (own) {
        const node = splitOut(piece);
        const parent = node.parentNode;
        takeOut(node);
        if (own.isConnected && !own.textContent) takeOut(own);
        else if (parent !== own && parent && parent.nodeType === 1 && parent.isConnected && !parent.textContent) parent.remove();
        continue;
      }
      counted(wrap(doc, splitOut(piece), 'del', author, id, records, at));
    }
    if (first && !first.isConnected) first = null;
    if (last && !last.isConnected) last = null;
    return { first, last };
  }

  // Every mark of the flow outside generated elements, in document order.
  function marks(flow) {
    return Array.prototype.filter.call(flow.querySelectorAll(SELECTOR), (e) => !e.closest(GENERATED));
  }

  // The marks of the flow by change id, in the order of each id's first mark.
  function groups(flow) {
    const byId = new Map();
    for (const e of marks(flow)) {
      const id = e.getAttribute('data-change');
      const list = byId.get(id);
      if (list) list.push(e);
      else byId.set(id, [e]);
    }
    return byId;
  }

  function elementsFor(flow, id) {
    return marks(flow).filter((e) => e.getAttribute('data-change') === id);
  }

  function ids(flow) {
    return Array.from(groups(flow).keys());
  }

  function unwrap(e) {
    const parent = e.parentNode;
    if (!parent) return;
    while (e.firstChild) parent.insertBefore(e.firstChild, e);
    e.remove();
  }

  // Accepts (keeps what was inserted, drops what was deleted) or rejects the
  // marks of one change, given as elements.
  function resolve(elements, accept) {
    const kept = accept ? 'ins' : 'del';
    for (const e of elements) {
      if (e.localName === kept) unwrap(e);
      else e.remove();
    }
  }

  function accept(flow, id) {
    resolve(elementsFor(flow, id), true);
  }

  function reject(flow, id) {
    resolve(elementsFor(flow, id), false);
  }

  function idAt(node) {
    const e = elementOf(node);
    const mark = e ? e.closest(SELECTOR) : null;
    return mark ? mark.getAttribute('data-change') : null;
  }

  // The records whose ids still have marks in the flow, in the records' order.
  function live(flow, records) {
    const present = new Set(ids(flow));
    const out = {};
    for (const id of Object.keys(records || {})) {
      if (!present.has(id)) continue;
      Object.defineProperty(out, id, { value: records[id], enumerable: true, writable: true, configurable: true });
    }
    return out;
  }

  // The child of the flow that holds a node, or null.
  function blockOf(flow, node) {
    let n = node;
    while (n && n.parentNode !== flow) n = n.parentNode;
    return n || null;
  }

  // The text nodes of a block that count, in document order.
  function blockTexts(doc, block) {
    const out = [];
    const walker = doc.createTreeWalker(block, SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) if (!generated(n)) out.push(n);
    return out;
  }

  // The text of a block as points count it.
  function blockText(doc, block) {
    return blockTexts(doc, block).map((t) => t.data).join('');
  }

  // The point of a DOM position, or null when it is not inside a block of the
  // flow or is not a valid position.
  function pointOf(doc, flow, node, offset) {
    if (!flow || !node || node === flow) return null;
    const block = blockOf(flow, node);
    if (!block) return null;
    const before = doc.createRange();
    try {
      before.setStart(block, 0);
      before.setEnd(node, offset);
    } catch {
      return null;
    }
    let total = 0;
    for (const t of blockTexts(doc, block)) {
      if (t === node) {
        total += Math.min(offset, t.length);
        break;
      }
      if (before.comparePoint(t, t.length) !== 0) break;
      total += t.length;
    }
    return { block, offset: total };
  }

  // The text node and the offset in it at a character offset of a block: the
  // first node where the running total reaches the offset; past the end, the
  // last node at its end. Null when the block has no text.
  function nodeAt(doc, block, offset) {
    const texts = blockTexts(doc, block);
    if (!texts.length) return null;
    let total = 0;
    for (const t of texts) {
      if (total + t.length >= offset) return { node: t, offset: Math.max(0, offset - total) };
      total += t.length;
    }
    const last = texts[texts.length - 1];
    return { node: last, offset: last.length };
  }

  const Track = {
    SELECTOR,
    newId,
    pointOf,
    nodeAt,
    blockText,
    markInserted,
    markDeleted,
    elementsFor,
    groups,
    resolve,
    accept,
    reject,
    ids,
    idAt,
    live,
    madeHere,
  };

  root.Track = Track;
  if (typeof module !== 'undefined' && module.exports) module.exports = Track;
})(typeof window !== 'undefined' ? window : globalThis);
