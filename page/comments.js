// Comments: reviewer comments anchored in the document flow. A comment is
// anchored by wrapping every text node of its range in a "span" whose
// "data-comment" lists comment ids separated by blanks, so overlapping
// comments nest instead of colliding; a comment's range is every element
// whose list holds its id, in document order. The threads themselves live
// beside the flow (the page's state), never in it.
//
// Text inside elements the editor makes for display ("data-orvelpage-
// generated") is not content, and ids are compared by reading attributes,
// never by putting them into a selector.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const ATTR = 'data-comment';
  const CARRIERS = '[data-comment]';
  const GENERATED = '[data-orvelpage-generated]';
  const SHOW_TEXT = 4;

  function idsOf(element) {
    const v = element && element.getAttribute ? element.getAttribute(ATTR) : null;
    return v ? v.split(/\s+/).filter(Boolean) : [];
  }

  // A new comment, thread or reply id (the page's id maker, "C" where no
  // minter is loaded).
  function newId() {
    return Text.newId('C');
  }

  function elementOf(node) {
    return node && node.nodeType === 1 ? node : (node ? node.parentElement : null);
  }

  function carriers(flow) {
    return Array.prototype.filter.call(flow.querySelectorAll(CARRIERS), (e) => !e.closest(GENERATED));
  }

  function elementsFor(flow, id) {
    return carriers(flow).filter((e) => idsOf(e).includes(id));
  }

  // Every comment's elements by id, from one query, in document order.
  function elementsById(flow) {
    const byId = new Map();
    for (const e of carriers(flow)) {
      for (const id of idsOf(e)) {
        const list = byId.get(id);
        if (list) list.push(e);
        else byId.set(id, [e]);
      }
    }
    return byId;
  }

  function textOf(elements) {
    return elements.map((e) => e.textContent).join(' ').replace(/\s+/g, ' ').trim();
  }

  function textFor(flow, id) {
    return textOf(elementsFor(flow, id));
  }

  // A caret grows to the word around it, within its text node; null when it
  // is not in a text node or no word is there.
  function wordAround(doc, range) {
    const node = range.startContainer;
    if (node.nodeType !== 3) return null;
    const text = node.data;
    let from = range.startOffset;
    let to = from;
    while (from > 0 && !/\s/.test(text[from - 1])) from -= 1;
    while (to < text.length && !/\s/.test(text[to])) to += 1;
    if (to <= from) return null;
    const word = doc.createRange();
    word.setStart(node, from);
    word.setEnd(node, to);
    return word;
  }

  function skipped(node) {
    const e = elementOf(node);
    return Boolean(e && (e.closest(GENERATED) || e.closest('[contenteditable="false"]')));
  }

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

  // Anchors comment `id` on a range (a caret: the word around it). Answers
  // the number of text runs wrapped; 0 when the range holds no text.
  function wrap(doc, flow, given, id) {
    const range = given.collapsed ? wordAround(doc, given) : given;
    if (!range) return 0;
    const startNode = range.startContainer;
    const startOffset = range.startOffset;
    const endNode = range.endContainer;
    const endOffset = range.endOffset;
    const common = range.commonAncestorContainer;
    const top = common.nodeType === 3 ? common.parentNode : common;
    const found = [];
    const walker = doc.createTreeWalker(top, SHOW_TEXT);
    for (let n = firstTextFrom(walker, startNode, startOffset); n; n = walker.nextNode()) {
      if (!range.intersectsNode(n)) break;
      if (n.data && !skipped(n)) found.push(n);
    }
    let count = 0;
    for (const original of found) {
      let n = original;
      const from = n === startNode ? startOffset : 0;
      const to = n === endNode ? endOffset : n.length;
      if (to <= from) continue;
      if (to < n.length) n.splitText(to);
      if (from > 0) n = n.splitText(from);
      if (found.length > 1 && !/\S/.test(n.data)) continue;
      const parent = n.parentNode;
      if (parent.nodeType === 1 && parent.hasAttribute(ATTR) && parent.childNodes.length === 1) {
        const list = idsOf(parent);
        if (!list.includes(id)) parent.setAttribute(ATTR, list.concat(id).join(' '));
      } else {
        const span = doc.createElement('span');
        span.setAttribute(ATTR, id);
        parent.insertBefore(span, n);
        span.appendChild(n);
      }
      count += 1;
    }
    return count;
  }

  // Takes a comment out of the flow, leaving its text exactly as it was.
  function unwrap(flow, id) {
    for (const e of elementsFor(flow, id)) {
      const rest = idsOf(e).filter((x) => x !== id);
      if (rest.length) {
        e.setAttribute(ATTR, rest.join(' '));
        continue;
      }
      const parent = e.parentNode;
      while (e.firstChild) parent.insertBefore(e.firstChild, e);
      e.remove();
    }
  }

  // Selects a comment's text from its first run to its last; answers the
  // first element, or null.
  function select(doc, flow, id) {
    const list = elementsFor(flow, id);
    if (!list.length) return null;
    const range = doc.createRange();
    range.setStartBefore(list[0]);
    range.setEndAfter(list[list.length - 1]);
    const sel = doc.defaultView ? doc.defaultView.getSelection() : doc.getSelection();
    if (sel) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
    return list[0];
  }

  // Marks one comment (none: no comment) as the one being looked at.
  function focus(flow, id) {
    if (!flow) return;
    flow.querySelectorAll('.comment-active').forEach((e) => {
      e.classList.remove('comment-active');
      if (!e.classList.length) e.removeAttribute('class');
    });
    if (!id) return;
    for (const e of elementsFor(flow, id)) e.classList.add('comment-active');
  }

  // The comment ids at a node, innermost first, each once.
  function idsAt(node) {
    const out = [];
    for (let e = elementOf(node); e; e = e.parentElement) {
      for (const id of idsOf(e)) if (!out.includes(id)) out.push(id);
    }
    return out;
  }

  // The threads in the order their text stands in the flow (generated
  // elements included here), detached ones last, ties by their time.
  function ordered(flow, threads) {
    const rank = new Map();
    if (flow) {
      for (const e of flow.querySelectorAll(CARRIERS)) {
        for (const id of idsOf(e)) if (!rank.has(id)) rank.set(id, rank.size);
      }
    }
    const place = (t) => (t && rank.has(t.id) ? rank.get(t.id) : Infinity);
    return (Array.isArray(threads) ? threads.slice() : []).sort((a, b) => {
      const pa = place(a);
      const pb = place(b);
      if (pa !== pb) return pa < pb ? -1 : 1;
      return String((a && a.at) || '').localeCompare(String((b && b.at) || ''));
    });
  }

  const Comments = {
    ATTR,
    idsOf,
    newId,
    elementsFor,
    elementsById,
    textFor,
    textOf,
    wrap,
    unwrap,
    select,
    focus,
    idsAt,
    ordered,
  };

  root.Comments = Comments;
  if (typeof module !== 'undefined' && module.exports) module.exports = Comments;
})(typeof window !== 'undefined' ? window : globalThis);
