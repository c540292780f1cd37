// Select all, Select similar formatting and the word count. None of them
// changes the document, so none goes through the edit wrapper.
//
// They belong to the command surface (Commands.selectAll, selectSimilar,
// wordCount); the command layer takes these when it has none of its own.

const SelectCommands = (function () {
  // What the word count leaves out: generated blocks, hidden text, text
  // marked deleted by a tracked change, chart labels and other drawings.
  const UNCOUNTED = '[data-orvelpage-generated], [data-orvelpage-hidden], del[data-change], .s-chart, svg';

  function isGenerated(node) {
    return node.nodeType === 1 && node.hasAttribute('data-orvelpage-generated');
  }

  function selectionOf(doc) {
    const win = doc && doc.defaultView;
    return win ? win.getSelection() : null;
  }

  // Selects the whole flow; answers the flow's number of element children.
  function selectAll(flow, doc) {
    if (!flow) return 0;
    const d = doc || flow.ownerDocument;
    const sel = selectionOf(d);
    const range = d.createRange();
    range.selectNodeContents(flow);
    if (sel) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
    return flow.childElementCount;
  }

  // The block a range starts at when it starts between the flow's blocks.
  function blockAtRangeStart(flow, doc) {
    const sel = selectionOf(doc);
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    if (r.startContainer !== flow) return null;
    const node = flow.childNodes[r.startOffset];
    return node && node.nodeType === 1 && !isGenerated(node) ? node : null;
  }

  function alike(a, b) {
    return !!b && b.nodeType === 1 && !isGenerated(b) && a.nodeName === b.nodeName &&
      a.getAttribute('class') === b.getAttribute('class');
  }

  // Selects the run of blocks around the caret that share its element and
  // class attribute: { count, elsewhere }. `first` is the first selected
  // block, when the command layer found one. The run is taken among the
  // block's own siblings; `elsewhere` counts the matching blocks among those
  // same siblings outside the run.
  function selectSimilar(flow, doc, first) {
    const start = first || blockAtRangeStart(flow, doc);
    if (!flow || !start || !start.parentNode) return { count: 0, elsewhere: 0 };
    let from = start;
    let to = start;
    let count = 1;
    for (let p = start.previousElementSibling; p && alike(start, p); p = p.previousElementSibling) { from = p; count++; }
    for (let n = start.nextElementSibling; n && alike(start, n); n = n.nextElementSibling) { to = n; count++; }
    let matching = 0;
    for (let c = start.parentNode.firstElementChild; c; c = c.nextElementSibling) if (alike(start, c)) matching++;
    const range = (doc || flow.ownerDocument).createRange();
    range.setStartBefore(from);
    range.setEndAfter(to);
    const sel = selectionOf(doc || flow.ownerDocument);
    if (sel) {
      sel.removeAllRanges();
      sel.addRange(range);
    }
    return { count, elsewhere: Math.max(0, matching - count) };
  }

  // Words and characters of the live flow, read without copying it.
  function wordCount(flow) {
    if (!flow) return { words: 0, chars: 0 };
    const parts = [];
    (function walk(node) {
      for (let c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) parts.push(c.data);
        else if (c.nodeType === 1 && !c.matches(UNCOUNTED)) walk(c);
      }
    })(flow);
    const text = parts.join('').replace(/\s+/g, ' ').trim();
    return { words: text ? text.split(' ').length : 0, chars: text.length };
  }

  return { UNCOUNTED, selectAll, selectSimilar, wordCount };
})();

// Hand these to the command layer when it has none of its own.
if (typeof Commands !== 'undefined' && Commands) {
  if (typeof Commands.selectAll !== 'function') Commands.selectAll = () => SelectCommands.selectAll(state.flow, state.doc);
  if (typeof Commands.selectSimilar !== 'function') {
    Commands.selectSimilar = () => SelectCommands.selectSimilar(state.flow, state.doc, Commands.selectedBlocks()[0]);
  }
  if (typeof Commands.wordCount !== 'function') Commands.wordCount = () => SelectCommands.wordCount(state.flow);
}

if (typeof module !== 'undefined') module.exports = SelectCommands;
