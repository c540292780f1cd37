// How a layout pass measures the flow: whether a block has a box, its
// margins as CSS collapses them with its neighbours' (a held spacer takes
// their place), the engine's 64ths of a pixel, the tolerance of the check at
// the end of a pass, and the lines of a plain paragraph, which a pass cuts on
// paper without touching the flow.
//
// Lengths are CSS px; client positions are the engine's.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Caret = root.PaginateCaret || require('./paginate-caret.js');
  const Cut = root.PaginateCut || require('./paginate-cut.js');
  const { FIT_SLACK, CHECK_SLACK } = Geometry;
  const { docOf, styleOf, px, floatingPicture } = Flow;
  const { resolveIn } = Caret;
  const { measuringRange, lineTops } = Cut;

  // The engine reports positions in single precision: far down a long
  // document (past about 100000 px) one step is more than 1/64 px, so the
  // check allows a few of those steps beyond its tenth of a pixel.
  function checkSlack(y) {
    return CHECK_SLACK + 4 * floatStep(y);
  }

  // Two adjoining margins as CSS collapses them.
  function collapse(x, y) {
    return Math.max(x, y, 0) + Math.min(x, y, 0);
  }

  // The engine lays out in 64ths of its own pixel and drops the rest of every
  // length (margins from em included), so sums must do the same or drift. A
  // document drawn magnified (laid out for paper) has that many more steps
  // to its CSS pixel: a pass takes them from its document's zoom
  // (`useStepsOf`) before it measures. Dropping a 64th of a CSS pixel there
  // put each page's guess a little high, and past about fifteen pages every
  // held pass was found wrong and laid out again exact, spacer by spacer.
  let steps = 64;
  function useStepsOf(doc) {
    const root = doc && doc.documentElement;
    const zoom = root && root.style ? parseFloat(root.style.zoom) : NaN;
    steps = 64 * (zoom > 0 ? zoom : 1);
  }

  // A length the engine hands back (a computed margin) is one of its own
  // steps written with six decimals, and may be written a little under it:
  // floored, a margin of 12,202 steps counted 12,201, and a contents list
  // cut at every page's foot moved one step up a page, a fifth of a pixel
  // over 190 pages, until the pass's guesses failed their check.
  const UNDER_STEP = 0.005;
  function floor64(v) {
    return Math.floor(v * steps + UNDER_STEP) / steps;
  }

  // The step of a single-precision number near `y`: the engine hands
  // positions out so, in CSS pixels.
  function floatStep(y) {
    const a = Math.abs(y);
    return a < 1 ? 0 : Math.pow(2, Math.floor(Math.log2(a)) - 23);
  }

  // How far apart two positions near `y` can be read that the engine holds
  // in single precision in its own magnified pixels.
  function readStep(y) {
    const zoom = steps / 64;
    const a = Math.abs(y) * zoom;
    return a < 1 ? 0 : Math.pow(2, Math.floor(Math.log2(a)) - 23) / zoom;
  }

  // A hidden block (display none) has no box and measures as nothing.
  function hasBox(el) {
    const r = el.getBoundingClientRect();
    return r.width > 0 || r.height > 0 || el.getClientRects().length > 0;
  }

  function inFlow(cs) {
    return cs && cs.display !== 'none' && cs.position !== 'absolute' && cs.position !== 'fixed' &&
      (!cs.float || cs.float === 'none');
  }

  // A block's margin on one side as it collapses with its adjoining margins:
  // its own, and, through a side with no border or padding, its first (or
  // last) child's, as CSS collapses them. `noOwn`: its own margin taken as
  // none (a block beginning a page keeps only what collapses through it).
  function outerMargin(el, side, depth, noOwn) {
    const cs = styleOf(el);
    if (!cs) return 0;
    const own = noOwn ? 0 : floor64(px(side === 'top' ? cs.marginTop : cs.marginBottom));
    if (depth > 3 || cs.display !== 'block' || cs.overflow !== 'visible' ||
        px(side === 'top' ? cs.paddingTop : cs.paddingBottom) !== 0 ||
        px(side === 'top' ? cs.borderTopWidth : cs.borderBottomWidth) !== 0) return own;
    if (side === 'bottom' && cs.height !== 'auto' && el.style.height) return own;
    let child = side === 'top' ? el.firstElementChild : el.lastElementChild;
    while (child && !inFlow(styleOf(child))) child = side === 'top' ? child.nextElementSibling : child.previousElementSibling;
    if (!child) return own;
    // Text before (or after) the child keeps the margins apart.
    const edge = side === 'top' ? el.firstChild : el.lastChild;
    if (edge !== child && edge && edge.nodeType === 3 && edge.data.trim()) return own;
    return collapse(own, outerMargin(child, side, depth + 1));
  }

  // The bottom margin of the nearest earlier sibling in the flow.
  function prevMarginOf(before) {
    for (let p = before.previousElementSibling; p; p = p.previousElementSibling) {
      if (!inFlow(styleOf(p))) continue;
      return outerMargin(p, 'bottom', 0);
    }
    return 0;
  }

  // What a paragraph cut on paper must not hold: anything with a box or a
  // float of its own, which could give its lines different heights.
  const NOT_PLAIN = 'img,svg,table,ul,ol,div,p,math,canvas,video,figure,object,iframe,input,button,select,textarea,' +
    '[style*="float"],[data-wrap]';

  // The engine sets the letters of one word from the word's start, and far
  // into a word of many thousand letters its lines no longer break where the
  // same letters break once cut from it: the pieces cut on paper came out a
  // line or more off, and a held pass over a 200,000-letter word was found
  // wrong and laid out again exact. A paragraph with such a word is cut in
  // the flow.
  const LONG_WORD = 2048;
  const SPACE_RE = /\s/;
  function holdsLongWord(block) {
    const text = block.textContent;
    if (text.length < LONG_WORD) return false;
    // One pass: a pattern would try again from every letter of each run.
    let run = 0;
    for (let i = 0; i < text.length; i++) {
      run = SPACE_RE.test(text[i]) ? 0 : run + 1;
      if (run >= LONG_WORD) return true;
    }
    return false;
  }

  // The line facts of a paragraph measured at `m` when it is plain (text of
  // lines of one height, one under the other, nothing floated or boxed in
  // it), else null: its borders, paddings and margins, its line count and
  // pitch, and where its bottom was before the held spacers' `shift`.
  function plainLines(block, m, shift) {
    if (block.tagName !== 'P' && block.tagName !== 'BLOCKQUOTE' && block.tagName !== 'PRE') return null;
    if (block.classList.contains('s-columns') || block.hasAttribute('data-cite-bibliography') ||
        floatingPicture(block) || block.querySelector(NOT_PLAIN) || holdsLongWord(block)) return null;
    const cs = styleOf(block);
    if (!cs || px(cs.textIndent) !== 0) return null;
    const info = {
      bt: floor64(px(cs.borderTopWidth)), pt: floor64(px(cs.paddingTop)),
      pb: floor64(px(cs.paddingBottom)), bb: floor64(px(cs.borderBottomWidth)),
      mt: floor64(px(cs.marginTop)), mb: floor64(px(cs.marginBottom)),
    };
    const content = m.bottom - m.top - info.bt - info.pt - info.pb - info.bb;
    const lines = lineTops(block);
    const n = lines.length;
    if (n < 2) return null;
    const pitch = content / n;
    // Lines of one height, one under the other, or nothing is guessed.
    for (let i = 1; i < n; i++) if (Math.abs(lines[i] - lines[0] - i * pitch) > FIT_SLACK) return null;
    info.lines = n;
    info.lineHeight = pitch;
    info.height = m.bottom - m.top;
    info.rawBottom = m.bottom - shift;
    info.clientTop = block.getBoundingClientRect().top;
    return info;
  }

  // The rows of a table or the items of a list measured at `m`, when a pass
  // may cut it on paper (nothing about it changes from one piece to the
  // next but which rows it holds), else null: its children, each one's top
  // and bottom below the block's own top, what a piece has above its first
  // child and below its last (borders, a table's header rows), its margins
  // and where its bottom was before the held spacers' `shift`. A row taller
  // than a page (`pagePx`) is cut inside it, in the flow.
  function plainRows(block, m, shift, pagePx) {
    const tag = block.tagName;
    if (tag === 'TABLE') {
      if (block.hasAttribute('data-keep-together')) return null;
      for (const c of block.children) if (c.tagName === 'CAPTION' || c.tagName === 'TFOOT') return null;
      if (Cut.spansRows(block)) return null;
    } else if (tag !== 'UL' && tag !== 'OL' && !(tag === 'NAV' && block.classList.contains('s-contents'))) {
      return null;
    }
    const kids = Cut.containerKids(block);
    if (kids.length < 2) return null;
    const top = block.getBoundingClientRect().top;
    const tops = new Array(kids.length);
    const bottoms = new Array(kids.length);
    let last = 0;
    let under = 0;
    const gaps = new Map();
    for (let i = 0; i < kids.length; i++) {
      const r = kids[i].getBoundingClientRect();
      if (r.top < last - FIT_SLACK || r.height > pagePx) return null;
      tops[i] = r.top - top;
      bottoms[i] = r.bottom - top;
      // A piece cut from the block is as tall as its rows from its first
      // row's top to its last row's bottom, and the next piece begins where
      // its head ends: read far down a long magnified flow, each edge is a
      // few single-precision steps off, and the gap between one row and the
      // next, read off in the same direction at every cut, added its error
      // to each piece; over the 470 pages of a contents list of 20,000
      // headings the pieces drifted a pixel and more from where the pass had
      // put them. The engine's gap between two rows with the same margins is
      // the same wherever they are: read where a read is finer than the
      // engine's own step, it is that step's multiple, and a gap read within
      // a few steps of it further down is taken as it, so a piece's height
      // runs from one row's bottom to another's and the errors no longer add.
      const over = outerMargin(kids[i], 'top', 0);
      if (i > 0) {
        const margins = collapse(under, over);
        const gap = tops[i] - bottoms[i - 1];
        const step = floatStep(r.top);
        if (step * steps < 0.25) {
          if (!gaps.has(margins)) gaps.set(margins, Math.round(gap * steps) / steps);
        } else if (gaps.has(margins) && Math.abs(gap - gaps.get(margins)) <= 4 * step) {
          tops[i] = bottoms[i - 1] + gaps.get(margins);
        }
      }
      under = outerMargin(kids[i], 'bottom', 0);
      last = r.bottom;
    }
    const height = m.bottom - m.top;
    const chromeTop = tops[0];
    // Read far down a long flow, the block's bottom and its last child's
    // are each a few of the engine's single-precision steps off, so a block
    // that ends with its last child's edge read as a few 64ths of a pixel
    // above or below it; every piece cut from it took that as its chrome,
    // and the pieces drifted by it page after page until the pass's guesses
    // failed their check and a contents list of 20,000 headings was laid out
    // again exact, spacer by spacer. Such a reading is no chrome at all.
    let chromeBottom = height - bottoms[kids.length - 1];
    if (Math.abs(chromeBottom) <= 8 * readStep(m.bottom)) chromeBottom = 0;
    if (chromeTop < 0 || chromeBottom < 0 || chromeTop + FIT_SLACK >= pagePx) return null;
    return {
      kids, tops, bottoms, chromeTop, chromeBottom,
      mt: outerMargin(block, 'top', 0), mb: outerMargin(block, 'bottom', 0),
      rawBottom: m.bottom - shift,
    };
  }

  // The line (from 0) that the character at offset k of `block` sits on, or
  // -1 when it has no box.
  function lineOf(block, info, index, k) {
    const p = resolveIn(index, k, true);
    if (!p) return -1;
    const r = measuringRange(docOf(block));
    r.setStart(p.node, p.offset);
    r.setEnd(p.node, Math.min(p.offset + 1, p.node.data.length));
    // The glyph's own box: an engine may also report an empty box at the
    // end of the line before when the character begins a line.
    let box = null;
    for (const b of r.getClientRects()) if (b.width > 0 && b.height > 0) box = b;
    if (!box) return -1;
    const mid = (box.top + box.bottom) / 2 - info.clientTop - info.bt - info.pt;
    return Math.floor(mid / info.lineHeight);
  }

  const PaginateMeasure = {
    checkSlack,
    collapse,
    floor64,
    hasBox,
    inFlow,
    outerMargin,
    prevMarginOf,
    plainLines,
    plainRows,
    lineOf,
    useStepsOf,
  };

  root.PaginateMeasure = PaginateMeasure;
  if (typeof module !== 'undefined' && module.exports) module.exports = PaginateMeasure;
})(typeof window !== 'undefined' ? window : globalThis);
