// Find and replace. The flow's text is searched as one string, as it reads,
// so a match may run across formatting; Replace all works text node by text
// node. Hidden text is never found and text that layout generated (notes
// drawn at a page's foot) is never searched, selected or replaced.
//
// Case-insensitive comparison folds both sides with a case mapping that keeps
// every string's length, so an offset in the folded text is the same offset
// in the flow and every match selects exactly the text that matched.
(function (root) {
  'use strict';

  const { el, markDirty, scheduleLayout, state, toast } = EditorContext;

  const FindText = (function () {
    // Lower case, one UTF-16 unit for one: a character whose lower case is
    // longer (the dotted capital I) is kept as it is.
    function fold(s) {
      const low = s.toLowerCase();
      if (low.length === s.length) return low;
      let out = '';
      for (const ch of s) {
        const l = ch.toLowerCase();
        out += l.length === ch.length ? l : ch;
      }
      return out;
    }

    // The stored footnote list is never drawn (layout draws copies of its
    // items at each page's foot, edited through the note's own dialog), so it
    // counts as hidden here: a match in it would select, and replace, text
    // nobody can see.
    function undrawn(element) {
      return element.hasAttribute('data-orvelpage-hidden') || element.matches(EditorFrame.STORED_FOOTNOTES);
    }

    // Calls fn(textNode, hidden) for each text node of the flow in document
    // order, passing over generated elements and everything inside them.
    function eachText(flow, fn) {
      (function walk(node, hidden) {
        for (let c = node.firstChild; c; c = c.nextSibling) {
          if (c.nodeType === 3) {
            fn(c, hidden);
          } else if (c.nodeType === 1 && !c.hasAttribute('data-orvelpage-generated')) {
            walk(c, hidden || undrawn(c));
          }
        }
      })(flow, flow.hasAttribute && flow.hasAttribute('data-orvelpage-hidden'));
    }

    // The flow's text for searching, with a map from offsets back to nodes:
    // hidden text keeps its length as NUL characters, so it cannot match and
    // the offsets after it stay right.
    function indexFlow(flow) {
      const parts = [];
      const nodes = [];
      const starts = [];
      let at = 0;
      if (flow) {
        eachText(flow, (node, hidden) => {
          const len = node.data.length;
          if (!len) return;
          nodes.push(node);
          starts.push(at);
          parts.push(hidden ? '\u0000'.repeat(len) : node.data);
          at += len;
        });
      }
      return { text: parts.join(''), nodes, starts };
    }

    // The text node and offset at a character offset. On the boundary of two
    // nodes `forward` takes the start of the later one (for a match's start),
    // otherwise the end of the earlier one; past the end, the end of the last.
    function positionAt(index, offset, forward) {
      const { nodes, starts } = index;
      if (!nodes.length) return null;
      const end = starts[starts.length - 1] + nodes[nodes.length - 1].data.length;
      if (offset >= end) return { node: nodes[nodes.length - 1], offset: nodes[nodes.length - 1].data.length };
      if (offset <= 0) return { node: nodes[0], offset: 0 };
      let lo = 0;
      let hi = nodes.length - 1;
      while (lo < hi) {                  // last node starting at or before offset
        const mid = (lo + hi + 1) >> 1;
        if (starts[mid] <= offset) lo = mid; else hi = mid - 1;
      }
      if (!forward && starts[lo] === offset && lo > 0) return { node: nodes[lo - 1], offset: nodes[lo - 1].data.length };
      return { node: nodes[lo], offset: offset - starts[lo] };
    }

    function prepare(text, query, matchCase) {
      return matchCase ? { hay: text, needle: query } : { hay: fold(text), needle: fold(query) };
    }

    // Every start of the query, overlapping occurrences included.
    function occurrences(hay, needle) {
      const out = [];
      if (!needle) return out;
      for (let i = hay.indexOf(needle); i !== -1; i = hay.indexOf(needle, i + 1)) out.push(i);
      return out;
    }

    // The next match at or after `from`, wrapping round to the start:
    // { start, end, ordinal, count }, or null when there is none.
    function find(text, query, from, matchCase) {
      if (!query) return null;
      const { hay, needle } = prepare(text, query, matchCase);
      let start = hay.indexOf(needle, Math.max(0, Math.min(from || 0, hay.length)));
      if (start === -1) start = hay.indexOf(needle);
      if (start === -1) return null;
      const all = occurrences(hay, needle);
      let ordinal = 0;
      while (ordinal < all.length && all[ordinal] <= start) ordinal++;
      return { start, end: start + query.length, ordinal, count: all.length };
    }

    // The starts of the matches to replace in one string, left to right and
    // without overlap.
    function replaceStarts(s, query, matchCase) {
      const out = [];
      if (!query) return out;
      const { hay, needle } = prepare(s, query, matchCase);
      for (let i = hay.indexOf(needle); i !== -1; i = hay.indexOf(needle, i + needle.length)) out.push(i);
      return out;
    }

    // Replaces every match in a string by the replacement, taken literally.
    // Each search resumes after the inserted replacement, never inside it.
    function replaceText(s, query, replacement, matchCase) {
      const starts = replaceStarts(s, query, matchCase);
      if (!starts.length) return { text: s, count: 0 };
      let out = '';
      let last = 0;
      starts.forEach((i) => {
        out += s.slice(last, i) + replacement;
        last = i + query.length;
      });
      return { text: out + s.slice(last), count: starts.length };
    }

    return { fold, eachText, indexFlow, positionAt, occurrences, find, replaceStarts, replaceText };
  })();

  const FIND_LOCKED_MESSAGE = 'This form is locked. Only its fields can be filled in.';

  // Where the next Find next starts, as an offset into the flow's text. Kept
  // for the life of the page.
  let findFrom = 0;

  // Opens Find and Replace with the focus in `field` (its first field when
  // none is named). The dialog's own focusing puts it there as it is shown, so
  // nothing moves the focus later, under a person already typing in the dialog.
  function openFind(field) {
    const modal = el('modal-find');
    if (!modal) return;
    const shown = !modal.classList.contains('hidden');
    if (field) modal.setAttribute('data-first-field', field);
    else modal.removeAttribute('data-first-field');
    EditorNotices.openModal('modal-find');
    if (shown && field) el(field).focus();
  }

  function findStatus(text) {
    const s = el('find-status');
    if (s) s.textContent = text;
  }

  function findLocked() {
    if (EditorEdit.formLocked()) {
      toast(FIND_LOCKED_MESSAGE);
      return true;
    }
    return false;
  }

  function changesTracked() {
    return EditorReview.tracking();
  }

  // Puts `text` in place of what the range holds, as plain text where the
  // range began; with tracking on the old text is marked deleted and the new
  // text inserted. Leaves the caret after the new text.
  function replaceRangeText(range, text) {
    const doc = state.doc;
    const sel = doc.defaultView.getSelection();
    let placed = null;
    if (changesTracked()) {
      const at = new Date().toISOString();
      const author = EditorReview.trackAuthor();
      if (!state.changes) state.changes = {};
      const marked = Track.markDeleted(doc, range, author, state.changes, at);
      const lastText = marked && (Array.isArray(marked) ? marked[1] : marked.last);
      const mark = lastText && lastText.parentElement && lastText.parentElement.closest('del[data-change]');
      if (text) {
        placed = doc.createTextNode(text);
        if (mark) mark.parentNode.insertBefore(placed, mark.nextSibling);
        else { range.collapse(true); range.insertNode(placed); }
        const r = doc.createRange();
        r.selectNodeContents(placed);
        Track.markInserted(doc, r, author, state.changes, at);
      } else if (mark) {
        placed = mark;
      }
    } else {
      range.deleteContents();
      if (text) {
        placed = doc.createTextNode(text);
        range.insertNode(placed);
      }
    }
    if (placed && placed.parentNode) {
      const r = doc.createRange();
      r.setStartAfter(placed);
      r.collapse(true);
      sel.removeAllRanges();
      sel.addRange(r);
    }
  }

  function findNext(replace) {
    const query = el('find-what').value;
    if (!query || !state.ready || !state.flow) return;
    if (replace && findLocked()) return;
    const matchCase = !!el('find-case').checked;
    const index = FindText.indexFlow(state.flow);
    const m = FindText.find(index.text, query, findFrom, matchCase);
    if (!m) {
      findStatus('Not found.');
      return;
    }
    const a = FindText.positionAt(index, m.start, true);
    const b = FindText.positionAt(index, m.end, false);
    if (!a || !b) return;
    const range = state.doc.createRange();
    range.setStart(a.node, a.offset);
    range.setEnd(b.node, b.offset);
    const sel = state.doc.defaultView.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    if (a.node.parentElement) EditorCaret.scrollToElement(a.node.parentElement, 'center');
    findFrom = m.end;
    findStatus('Match ' + m.ordinal + ' of ' + m.count + '.');
    if (replace) {
      EditorContext.history.commit('replace');
      replaceRangeText(range, el('find-with').value);
      markDirty(true);
      scheduleLayout();
    }
  }

  function replaceAll() {
    const query = el('find-what').value;
    if (!query || !state.ready || !state.flow) return;
    if (findLocked()) return;
    const replacement = el('find-with').value;
    const matchCase = !!el('find-case').checked;
    EditorContext.history.commit('replace all');
    const hits = [];
    FindText.eachText(state.flow, (node, hidden) => {
      if (hidden) return;
      const starts = FindText.replaceStarts(node.data, query, matchCase);
      if (starts.length) hits.push({ node, starts });
    });
    let count = 0;
    if (changesTracked()) {
      // Last match first, so the offsets of the earlier ones stay right while
      // the marks split their nodes.
      for (let h = hits.length - 1; h >= 0; h--) {
        for (let i = hits[h].starts.length - 1; i >= 0; i--) {
          const range = state.doc.createRange();
          range.setStart(hits[h].node, hits[h].starts[i]);
          range.setEnd(hits[h].node, hits[h].starts[i] + query.length);
          replaceRangeText(range, replacement);
          count++;
        }
      }
    } else {
      hits.forEach(({ node }) => {
        const r = FindText.replaceText(node.data, query, replacement, matchCase);
        node.data = r.text;
        count += r.count;
      });
    }
    findStatus(count + ' replaced.');
    markDirty(true);
    scheduleLayout();
  }

  function wireFind() {
    const next = el('find-next');
    if (next) next.addEventListener('click', () => findNext(false));
    const one = el('find-replace');
    if (one) one.addEventListener('click', () => findNext(true));
    const all = el('find-replace-all');
    if (all) all.addEventListener('click', () => replaceAll());
    ['btn-find', 'btn-find-2'].forEach((id) => {
      const b = el(id);
      if (b) b.addEventListener('click', () => openFind(null));
    });
  }

  root.EditorFind = { FindText, get findFrom() { return findFrom; }, set findFrom(v) { findFrom = v; }, findNext,
    openFind, replaceAll, wireFind };

  EditorContext.on('openFind', openFind);
})(typeof window !== 'undefined' ? window : globalThis);
