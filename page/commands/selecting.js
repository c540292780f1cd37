// CommandsSelecting: selection commands and the word count (a file of
// Commands, page/commands/): Select all, Select similar, and the words and
// characters of the flow, counted per block and kept between counts.
(function (root) {
  'use strict';

  const BlockMemo = root.BlockMemo || require('../block-memo.js');
  const { state, isEl, isGenerated, selectedBlocks, setRange } = root.CommandsFlow || require('./flow.js');

  // ---- selection commands and the word count ---------------------------------------
  // None of these changes the document, so the ribbon runs them outside the edit
  // wrapper: selecting costs no undo step.

  // What the word count leaves out: generated blocks, hidden text, text marked deleted
  // by a tracked change, a chart's labels and any other drawing.
  const UNCOUNTED = '[data-orvelpage-generated], [data-orvelpage-hidden], del[data-change], .s-chart, svg';

  // Selects the whole flow; answers the flow's number of element children.
  function selectAll() {
    if (!state.flow || !state.doc) return 0;
    const range = state.doc.createRange();
    range.selectNodeContents(state.flow);
    setRange(range);
    return state.flow.childElementCount;
  }

  // The block a range starts at when it starts between blocks, at the flow itself
  // (as a range made by Select similar does).
  function blockAtRangeStart() {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!state.flow || !sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    if (r.startContainer !== state.flow) return null;
    const node = state.flow.childNodes[r.startOffset];
    return isEl(node) && !isGenerated(node) ? node : null;
  }

  function alike(a, b) {
    return isEl(b) && !isGenerated(b) && a.nodeName === b.nodeName && a.getAttribute('class') === b.getAttribute('class');
  }

  // Selects the run of blocks around the caret that share its element and exact class
  // attribute: { count, elsewhere }. The run is taken among the block's own siblings
  // (so inside a column block or a text box, at that level); elsewhere counts the
  // matching siblings outside the run. A selection holds one range, so matches in two
  // places cannot both be selected.
  function selectSimilar() {
    const start = selectedBlocks()[0] || blockAtRangeStart();
    if (!start || !start.parentNode || !state.doc) return { count: 0, elsewhere: 0 };
    let from = start;
    let to = start;
    let count = 1;
    let n;
    for (n = start.previousElementSibling; n && alike(start, n); n = n.previousElementSibling) { from = n; count++; }
    for (n = start.nextElementSibling; n && alike(start, n); n = n.nextElementSibling) { to = n; count++; }
    let matching = 0;
    for (n = start.parentNode.firstElementChild; n; n = n.nextElementSibling) if (alike(start, n)) matching++;
    const range = state.doc.createRange();
    range.setStartBefore(from);
    range.setEndAfter(to);
    setRange(range);
    return { count: count, elsewhere: Math.max(0, matching - count) };
  }

  // Elements whose edges part words: a paragraph's last word and the next one's
  // first are two words, though the flow's text runs them together.
  const WORD_BREAKS = new Set(['P', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'TD', 'TH', 'TR', 'DIV', 'BLOCKQUOTE',
    'PRE', 'UL', 'OL', 'TABLE', 'THEAD', 'TBODY', 'TFOOT', 'CAPTION', 'SECTION', 'ARTICLE', 'ASIDE', 'HEADER', 'FOOTER',
    'NAV', 'FIGURE', 'FIGCAPTION', 'DETAILS', 'SUMMARY', 'DL', 'DT', 'DD', 'HR', 'BR', 'ADDRESS']);

  function breaks(n) { return n.nodeType === 1 && WORD_BREAKS.has(n.nodeName); }

  // What a stretch of text adds to the count: its characters other than white
  // space, its runs of white space, whether it starts and ends with one, and its
  // words. Two stretches joined make one (a run of white space across the join
  // is one run), so a block's share is kept and the document's is added up.
  const NOTHING = { empty: true, solid: 0, gaps: 0, lead: false, trail: false, words: 0 };

  function shareOf(text) {
    if (!text) return NOTHING;
    const gaps = text.match(/\s+/g) || [];
    const spaced = gaps.reduce((sum, g) => sum + g.length, 0);
    return {
      empty: false,
      solid: text.length - spaced,
      gaps: gaps.length,
      lead: /^\s/.test(text),
      trail: /\s$/.test(text),
      words: (text.match(/\S+/g) || []).length,
    };
  }

  function joined(a, b) {
    if (a.empty) return b;
    if (b.empty) return a;
    return {
      empty: false,
      solid: a.solid + b.solid,
      gaps: a.gaps + b.gaps - (a.trail && b.lead ? 1 : 0),
      lead: a.lead,
      trail: b.trail,
      words: a.words + b.words,
    };
  }

  // Walks `root` and what it holds, handing each text node's text to `text` and
  // calling `edge` at each block edge. A loop, not a recursion, so no depth of
  // nesting can exhaust the stack.
  function walkText(root, text, edge) {
    let n = root;
    for (;;) {
      if (n.nodeType === 3) text(n.data);
      else if (n.nodeType === 1 && !n.matches(UNCOUNTED)) {
        if (breaks(n)) edge();
        if (n.firstChild) { n = n.firstChild; continue; }
      }
      // Leave n, and every element whose last child it was.
      for (;;) {
        if (breaks(n)) edge();
        if (n === root) return;
        if (n.nextSibling) { n = n.nextSibling; break; }
        n = n.parentNode;
      }
    }
  }

  // Each block of the flow's share, kept until something inside it changes
  // (the count runs after every layout: at 300 pages walking the whole text
  // took 40 ms a time). Only blocks whose edges part words are kept; the flow's
  // other children (text, inline elements) join their neighbours' runs.
  const countMemo = BlockMemo.create();
  let counted = null;

  function blockShare(block) {
    const kept = counted ? counted.get(block) : undefined;
    if (kept) return kept;
    let share = NOTHING;
    let run = [];
    walkText(block, (t) => run.push(t), () => {
      if (run.length) share = joined(share, shareOf(run.join('')));
      run = [];
    });
    if (counted) counted.set(block, share);
    return share;
  }

  // The shares of blocks still to go into the flow (see `wordCount`): they
  // are never edited where they wait, so theirs are kept for good.
  const waitingShares = new WeakMap();

  // Words and characters of the live flow, read without copying it (a copy would
  // copy every picture's data too). Words are counted within the runs of text
  // between block edges; characters over the whole text with its white space
  // folded (a paragraph's end is not a character). `more`: the nodes of a
  // long flow still to go in after it, counted as if they followed it.
  function wordCount(more) {
    if (!state.flow) return { words: 0, chars: 0 };
    const flowMemo = countMemo.of(state.flow);
    let all = NOTHING;
    let run = [];
    const edge = () => {
      if (run.length) all = joined(all, shareOf(run.join('')));
      run = [];
    };
    const take = (n) => {
      if (breaks(n)) {
        edge();
        if (!n.matches(UNCOUNTED)) all = joined(all, blockShare(n));
      } else {
        walkText(n, (t) => run.push(t), edge);
      }
    };
    counted = flowMemo;
    for (let n = state.flow.firstChild; n; n = n.nextSibling) take(n);
    counted = waitingShares;
    for (const n of more || []) take(n);
    counted = flowMemo;
    edge();
    const chars = all.solid ? all.solid + all.gaps - (all.lead ? 1 : 0) - (all.trail ? 1 : 0) : 0;
    return { words: all.words, chars: chars };
  }

  root.CommandsSelecting = { selectAll, selectSimilar, wordCount };
  if (typeof module !== 'undefined' && module.exports) module.exports = root.CommandsSelecting;
})(typeof window !== 'undefined' ? window : globalThis);
