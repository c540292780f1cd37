// Pagination: lays the one continuous, editable flow out into pages.
//
// The document is stored as one column of blocks. Every pass first puts back
// whatever the previous pass cut and removes what it generated (`normalise`),
// then walks the blocks, ending a page with a non-editable spacer where the
// text must move on, cutting a block that crosses a page foot into a head and
// a continuation, and drawing footnotes at the foot of their page. The author's
// content never changes: a pass adds only generated elements and marks.
//
// Units: CSS px at 96 to the inch; page sizes and margins in manifests are mm.
// Positions inside a pass are flow-relative px (clientY - flow top + shift).
//
// One global object, `Paginate`. The pure parts (geometry, the section layout
// and the plan) need no document and are loaded by node for tests.
(function (root) {
  'use strict';

  const GEN = 'data-orvelpage-generated';
  const CUT = 'data-orvelpage-cut';
  const CONT = 'data-orvelpage-cont';
  const COLFILL = 'data-orvelpage-colfill';
  const SECT = 'data-orvelpage-sect';
  const INSET = 'data-orvelpage-inset';
  const PICKED = 'data-orvelpage-picked';
  const INSET_SHEET = 'ruvivudod-section-insets';

  // Said by save, recovery and PDF export when `normalise` reports that the
  // flow could not be made whole: they write nothing rather than half-merged
  // markup.
  const NOT_WHOLE = 'The pages could not be joined back into one flow, so nothing was written. ' +
    'Try again after the next layout.';

  // Tolerances: positions compare to half a pixel, held spacers re-check to a
  // tenth, and spacer heights sum in the engine's 64ths of a pixel.
  const FIT_SLACK = 0.5;
  const CHECK_SLACK = 0.1;
  const MIN_CHUNK = 24;

  let boundDoc = typeof document !== 'undefined' ? document : null;

  // ---------------------------------------------------------------------------
  // Page geometry

  const PAGE_SIZES = Object.freeze({
    A4: Object.freeze({ width: 210, height: 297 }),
    A5: Object.freeze({ width: 148, height: 210 }),
    Letter: Object.freeze({ width: 215.9, height: 279.4 }),
    Legal: Object.freeze({ width: 215.9, height: 355.6 }),
    Tabloid: Object.freeze({ width: 279.4, height: 431.8 }),
  });
  const CUSTOM_MIN_MM = 50;
  const CUSTOM_MAX_MM = 2000;
  const DEFAULT_MARGIN_MM = 25;
  const MARGIN_SHARE = 0.4;

  function mmToPx(mm) {
    return mm * 96 / 25.4;
  }

  function customSide(v) {
    return typeof v === 'number' && Number.isFinite(v) && v >= CUSTOM_MIN_MM && v <= CUSTOM_MAX_MM;
  }

  // The paper of a manifest page object, portrait: {size, mm: [width, height]}.
  function paperMm(page) {
    const p = page && typeof page === 'object' ? page : {};
    const size = typeof p.size === 'string' ? p.size : '';
    if (Object.prototype.hasOwnProperty.call(PAGE_SIZES, size)) {
      return { size, mm: [PAGE_SIZES[size].width, PAGE_SIZES[size].height] };
    }
    if (size === 'Custom' && customSide(p.widthMm) && customSide(p.heightMm)) {
      return { size, mm: [Math.min(p.widthMm, p.heightMm), Math.max(p.widthMm, p.heightMm)] };
    }
    return { size: 'A4', mm: [PAGE_SIZES.A4.width, PAGE_SIZES.A4.height] };
  }

  const GEOM_FIELDS = ['size', 'orientation', 'marginsMm', 'widthMm', 'heightMm', 'width', 'height',
    'top', 'right', 'bottom', 'left', 'marginTop', 'marginBottom'];

  // A geometry record: its data fields plus `contentWidth` and `contentHeight`,
  // always worked out from the current edges.
  function makeGeom(fields) {
    const g = {};
    for (const k of GEOM_FIELDS) g[k] = fields[k];
    Object.defineProperty(g, 'contentWidth', {
      enumerable: true, get() { return this.width - this.left - this.right; },
    });
    Object.defineProperty(g, 'contentHeight', {
      enumerable: true, get() { return this.height - this.top - this.bottom; },
    });
    return g;
  }

  // A new geometry with every field of `g` and other edges; `g` is untouched.
  function derive(g, over) {
    const f = {};
    for (const k of GEOM_FIELDS) f[k] = g[k];
    Object.assign(f, over);
    return makeGeom(f);
  }

  function geometry(page) {
    const p = page && typeof page === 'object' ? page : {};
    const paper = paperMm(p);
    const orientation = p.orientation === 'landscape' ? 'landscape' : 'portrait';
    let [wMm, hMm] = paper.mm;
    if (orientation === 'landscape') [wMm, hMm] = [hMm, wMm];
    const raw = Array.isArray(p.margins) && p.margins.length === 4 ? p.margins : [25, 25, 25, 25];
    const along = [hMm, wMm, hMm, wMm];
    // The default margin is clamped too: on the smallest custom paper two
    // 25 mm margins would leave no room for text.
    const marginsMm = raw.map((v, i) => {
      const n = Number(v);
      const mm = Number.isFinite(n) ? n : DEFAULT_MARGIN_MM;
      return Math.min(Math.max(mm, 0), MARGIN_SHARE * along[i]);
    });
    const [t, r, b, l] = marginsMm.map(mmToPx);
    return makeGeom({
      size: paper.size, orientation, marginsMm, widthMm: wMm, heightMm: hMm,
      width: mmToPx(wMm), height: mmToPx(hMm),
      top: t, right: r, bottom: b, left: l, marginTop: t, marginBottom: b,
    });
  }

  function needOf(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
  }

  // `g` moved in where a header or footer needs more room than its margin.
  function withReserve(g, need) {
    const nt = needOf(need && need.top);
    const nb = needOf(need && need.bottom);
    const top = nt > g.top + FIT_SLACK ? Math.ceil(nt) : g.top;
    const bottom = nb > g.bottom + FIT_SLACK ? Math.ceil(nb) : g.bottom;
    if (top === g.top && bottom === g.bottom) return g;
    return derive(g, { top, bottom });
  }

  // A section's page geometry with its reserve; a first page that reserves
  // differently hangs on it as the non-enumerable `first`.
  function deriveSet(g, reserve) {
    if (!reserve) return g;
    const base = withReserve(g, reserve.rest);
    const first = reserve.first ? withReserve(g, reserve.first) : base;
    if (first === base) return base;
    const out = base === g ? derive(g, {}) : base;
    Object.defineProperty(out, 'first', { value: first, enumerable: false, configurable: true, writable: true });
    return out;
  }

  // ---------------------------------------------------------------------------
  // Sections with pages of their own

  // `pages`: section id to geometry, the document's under ''. Null for fewer
  // than two entries. `paper`: no gap between pages (print and export), so
  // every page box starts at the sheet's left edge.
  function sectionLayout(pages, paper) {
    if (!pages || typeof pages !== 'object') return null;
    const ids = Object.keys(pages);
    if (ids.length < 2) return null;
    const frameWidth = Math.max(...ids.map((id) => pages[id].width));
    const lefts = {};
    let flowLeft = Infinity;
    let flowRight = -Infinity;
    for (const id of ids) {
      const g = pages[id];
      const pageLeft = paper ? 0 : (frameWidth - g.width) / 2;
      const textLeft = pageLeft + g.left;
      lefts[id] = { pageLeft, textLeft };
      flowLeft = Math.min(flowLeft, textLeft);
      flowRight = Math.max(flowRight, textLeft + g.contentWidth);
    }
    const insets = {};
    for (const id of ids) {
      const g = pages[id];
      insets[id] = {
        left: lefts[id].textLeft - flowLeft,
        right: flowRight - lefts[id].textLeft - g.contentWidth,
        width: g.contentWidth,
        pageLeft: lefts[id].pageLeft,
      };
    }
    return { frameWidth, flowLeft, flowWidth: flowRight - flowLeft, insets };
  }

  // ---------------------------------------------------------------------------
  // The plan: the rules over measured heights, without a document.
  //
  // blocks: [{height, breakable, keepWithNext, floatHeight}]; result: pages of
  // entries {index, offset, height, cut, continued}.
  function planPages(blocks, contentHeight, options) {
    const minChunk = options && typeof options.minChunk === 'number' ? options.minChunk : MIN_CHUNK;
    const pages = [];
    let page = [];
    let used = 0;
    const endPage = () => {
      if (page.length) pages.push(page);
      page = [];
      used = 0;
    };
    const list = Array.isArray(blocks) ? blocks : [];
    for (let i = 0; i < list.length; i++) {
      const b = list[i];
      const height = Math.max(0, needOf(b.height));
      const floatHeight = needOf(b.floatHeight);
      if (floatHeight > 0 && page.length && floatHeight > contentHeight - used) endPage();
      const remaining = contentHeight - used;
      if (height <= remaining || (!page.length && !b.breakable)) {
        page.push({ index: i, offset: used, height, cut: null, continued: false });
        used += height;
        const next = list[i + 1];
        if (b.keepWithNext && next && needOf(next.height) > contentHeight - used && page.length > 1) {
          const entry = page.pop();
          endPage();
          entry.offset = 0;
          page.push(entry);
          used = entry.height;
        }
        continue;
      }
      if (b.breakable && remaining >= minChunk && height - remaining >= minChunk) {
        page.push({ index: i, offset: used, height: remaining, cut: remaining, continued: false });
        endPage();
        let carried = height - remaining;
        while (carried > contentHeight) {
          page.push({ index: i, offset: 0, height: contentHeight, cut: contentHeight, continued: true });
          endPage();
          carried -= contentHeight;
        }
        page.push({ index: i, offset: 0, height: carried, cut: null, continued: true });
        used = carried;
        continue;
      }
      endPage();
      page.push({ index: i, offset: 0, height, cut: null, continued: false });
      used = height;
    }
    endPage();
    if (!pages.length) pages.push([]);
    return pages;
  }

  // ---------------------------------------------------------------------------
  // Small document helpers

  function isGenerated(el) {
    return el.nodeType === 1 && el.hasAttribute(GEN);
  }

  function insideGenerated(node) {
    const e = node.nodeType === 1 ? node : node.parentElement;
    return !!(e && e.closest('[' + GEN + ']'));
  }

  function docOf(node) {
    return (node && node.ownerDocument) || boundDoc;
  }

  function winOf(node) {
    const d = docOf(node);
    return d && d.defaultView;
  }

  function styleOf(el) {
    const w = winOf(el);
    return w ? w.getComputedStyle(el) : null;
  }

  function px(v) {
    const n = parseFloat(v);
    return Number.isFinite(n) ? n : 0;
  }

  // The text length of an element without text inside generated elements.
  function textLength(el) {
    let n = el.textContent.length;
    for (const g of outermostGenerated(el)) n -= g.textContent.length;
    return n;
  }

  function outermostGenerated(rootEl) {
    const out = [];
    for (const g of rootEl.querySelectorAll('[' + GEN + ']')) {
      const up = g.parentElement && g.parentElement.closest('[' + GEN + ']');
      if (!up || !rootEl.contains(up)) out.push(g);
    }
    return out;
  }

  function nextContent(el) {
    let n = el.nextElementSibling;
    while (n && isGenerated(n)) n = n.nextElementSibling;
    return n;
  }

  function stripIds(el) {
    if (root.BlockIds && typeof root.BlockIds.strip === 'function') return root.BlockIds.strip(el);
    el.removeAttribute('data-block-id');
    el.removeAttribute('data-merged-ids');
    return el;
  }

  // ---------------------------------------------------------------------------
  // Text offsets and the caret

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
    } catch (e) {
      return 0;
    }
  }

  function emptyBlocksAt(rootEl, offset) {
    const out = [];
    let total = 0;
    for (let c = rootEl.firstElementChild; c; c = c.nextElementSibling) {
      if (isGenerated(c)) continue;
      const len = textLength(c);
      if (len === 0 && total === offset) out.push(c);
      total += len;
    }
    return out;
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
    const start = offsetOf(flow, r.startContainer, r.startOffset);
    const end = flow.contains(r.endContainer) ? offsetOf(flow, r.endContainer, r.endOffset) : start;
    const sc = r.startContainer;
    const empty = sc.nodeType === 1 && textLength(sc) === 0;
    const startBlock = blockOf(flow, sc);
    const endBlock = blockOf(flow, r.endContainer);
    const saved = {
      startNode: keepNodes ? r.startContainer : null,
      endNode: keepNodes ? r.endContainer : null,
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

  function nodeLength(n) {
    return n.nodeType === 3 || n.nodeType === 8 ? n.data.length : n.childNodes.length;
  }

  function usableNode(flow, n, off) {
    return n && n.isConnected && flow.contains(n) && !insideGenerated(n) && off <= nodeLength(n);
  }

  function select(flow, startNode, startOffset, endNode, endOffset) {
    const w = winOf(flow);
    const r = docOf(flow).createRange();
    r.setStart(startNode, startOffset);
    r.setEnd(endNode, endOffset);
    const sel = w.getSelection();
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
        const r = docOf(flow).createRange();
        r.setStart(saved.startNode, saved.startOffset);
        r.setEnd(saved.endNode, saved.endOffset);
        if (offsetOf(flow, r.startContainer, r.startOffset) === saved.start &&
            offsetOf(flow, r.endContainer, r.endOffset) === saved.end) {
          select(flow, saved.startNode, saved.startOffset, saved.endNode, saved.endOffset);
          return;
        }
      }
    } catch (e) { /* fall through to the offsets */ }
    if (saved.empty) {
      const block = emptyBlockAt(flow, saved.start, saved.ordinal);
      if (block) {
        try { select(flow, block, 0, block, 0); return; } catch (e) { /* fall through */ }
      }
    }
    const index = textIndex(flow);
    const a = resolveIn(index, saved.start, !!saved.startForward);
    const b = resolveIn(index, saved.end, !!saved.endForward);
    if (!a || !b) return;
    try {
      select(flow, a.node, Math.min(a.offset, a.node.data.length), b.node, Math.min(b.offset, b.node.data.length));
    } catch (e) { /* the selection stays as the engine left it */ }
  }

  // ---------------------------------------------------------------------------
  // Block classification

  const UNBREAKABLE_TAGS = new Set(['IMG', 'HR', 'FIGURE']);
  const HEADINGS = new Set(['H1', 'H2', 'H3', 'H4', 'H5', 'H6']);
  const FLOAT_MODES = new Set(['square', 'tight', 'through']);
  const OUT_OF_FLOW_MODES = new Set(['behind', 'front']);

  function ownRows(table) {
    const rows = [];
    for (const c of table.children) {
      if (c.tagName === 'TR') rows.push(c);
      else if (c.tagName === 'TBODY') for (const r of c.children) if (r.tagName === 'TR') rows.push(r);
    }
    return rows;
  }

  function isContents(el) {
    return el.tagName === 'NAV' && el.classList.contains('s-contents');
  }

  function contentsList(el) {
    for (const c of el.children) if (c.tagName === 'OL') return c;
    return null;
  }

  function breakable(el) {
    if (UNBREAKABLE_TAGS.has(el.tagName) || el.hasAttribute('data-keep-together')) return false;
    if (el.tagName === 'TABLE') return ownRows(el).length > 1;
    if (el.tagName === 'UL' || el.tagName === 'OL') return el.children.length > 1;
    if (isContents(el)) {
      const ol = contentsList(el);
      return !!ol && ol.children.length > 1;
    }
    if (HEADINGS.has(el.tagName)) return false;
    return el.textContent.trim() !== '';
  }

  function isPictureBlock(el) {
    if (el.tagName === 'IMG' || el.tagName === 'FIGURE') return true;
    if ((el.tagName === 'P' || el.tagName === 'DIV') && el.children.length === 1 &&
        el.firstElementChild.tagName === 'IMG') {
      return el.textContent.trim() === '';
    }
    return false;
  }

  function keepWithNext(el) {
    if (HEADINGS.has(el.tagName) || el.classList.contains('s-title') || el.classList.contains('s-subtitle') ||
        el.hasAttribute('data-keep-with-next')) return true;
    const next = nextContent(el);
    if (!next) return false;
    if (el.classList.contains('s-caption')) return isPictureBlock(next) || next.tagName === 'TABLE';
    if (isPictureBlock(el)) return next.classList.contains('s-caption');
    return false;
  }

  function floatingPicture(el) {
    if (typeof el.className !== 'string' || el.className.indexOf('s-') < 0) return null;
    if (el.classList.contains('s-textbox') || el.classList.contains('s-shape') || el.classList.contains('s-chart')) {
      return FLOAT_MODES.has(el.getAttribute('data-wrap')) ? el : null;
    }
    if (el.classList.contains('s-figure')) {
      const img = el.querySelector('img[data-wrap]');
      return img && FLOAT_MODES.has(img.getAttribute('data-wrap')) ? img : null;
    }
    return null;
  }

  function outOfFlow(el) {
    if (!el.hasAttribute('data-wrap')) return false;
    return (el.classList.contains('s-textbox') || el.classList.contains('s-shape') || el.classList.contains('s-chart')) &&
      OUT_OF_FLOW_MODES.has(el.getAttribute('data-wrap'));
  }

  function lineHeightOf(el) {
    const cs = styleOf(el);
    if (!cs) return 22;
    const lh = parseFloat(cs.lineHeight);
    if (Number.isFinite(lh) && /px$/.test(cs.lineHeight)) return lh;
    const fs = parseFloat(cs.fontSize);
    return Number.isFinite(fs) && fs > 0 ? 1.5 * fs : 22;
  }

  // ---------------------------------------------------------------------------
  // Cutting blocks

  const JOINABLE = new Set(['A', 'ABBR', 'B', 'BDI', 'BDO', 'CITE', 'CODE', 'DEL', 'EM', 'I', 'INS', 'KBD',
    'MARK', 'Q', 'S', 'SAMP', 'SMALL', 'SPAN', 'STRIKE', 'STRONG', 'SUB', 'SUP', 'U', 'VAR']);

  function rangeRects(r) {
    const out = [];
    for (const b of r.getClientRects()) if (b.width > 0 || b.height > 0) out.push(b);
    return out;
  }

  function isSpace(ch) {
    return /\s/.test(ch);
  }

  function textOf(index) {
    let s = '';
    for (const n of index.nodes) s += n.data;
    return s;
  }

  // Binary search for the largest offset whose `fits(k)` holds, backed up to
  // a word boundary; null when there is no interior break.
  function lastFitting(el, index, fits) {
    const len = index.total;
    if (!len) return null;
    let lo = 0;
    let hi = len;
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      if (fits(mid)) lo = mid;
      else hi = mid - 1;
    }
    if (lo === 0 || lo === len) return null;
    const text = textOf(index);
    let k = lo;
    while (k > 0 && !isSpace(text[k - 1])) k--;
    return k > 0 ? k : lo;
  }

  // One range per document for measuring. Every live range is kept up to
  // date by the engine through every later change of the document, so a
  // fresh range per measurement makes each mutation slower, the longer the
  // pass has run.
  const scratchRanges = new WeakMap();
  function measuringRange(d) {
    let r = scratchRanges.get(d);
    if (!r) {
      r = d.createRange();
      scratchRanges.set(d, r);
    }
    return r;
  }

  function rangeTo(el, index, k) {
    const p = resolveIn(index, k, false);
    if (!p) return null;
    const r = measuringRange(docOf(el));
    r.setStart(el, 0);
    r.setEnd(p.node, p.offset);
    return r;
  }

  // The tops of a block's lines (client px, in order), from the boxes of
  // its text.
  function lineTops(el) {
    const r = measuringRange(docOf(el));
    r.selectNodeContents(el);
    const tops = [];
    for (const b of rangeRects(r)) tops.push(Math.round(b.top * 4) / 4);
    tops.sort((a, b) => a - b);
    const out = [];
    for (const t of tops) if (!out.length || t - out[out.length - 1] > FIT_SLACK) out.push(t);
    return out;
  }

  // The distance from one line to the next: measured when the block has two
  // lines or more (an engine may set lines closer than the computed line
  // height), else the line height.
  function linePitch(el) {
    const tops = lineTops(el);
    if (tops.length > 1) {
      const r = el.getBoundingClientRect();
      const cs = styleOf(el);
      const box = cs ? px(cs.borderTopWidth) + px(cs.paddingTop) + px(cs.paddingBottom) + px(cs.borderBottomWidth) : 0;
      const pitch = (r.height - box) / tops.length;
      if (pitch > 0) return pitch;
    }
    return lineHeightOf(el);
  }

  function cutOffset(el, limitPx) {
    const index = textIndex(el);
    if (!index.total) return null;
    const top = el.getBoundingClientRect().top;
    // A range reports the boxes of its glyphs, shorter than the line they
    // sit on; the line's bottom lies half the line pitch below their middle.
    const lh = linePitch(el);
    return lastFitting(el, index, (k) => {
      let bottom = 0;
      try {
        const r = rangeTo(el, index, k);
        for (const b of r ? rangeRects(r) : []) {
          bottom = Math.max(bottom, b.bottom - top, (b.top + b.bottom) / 2 + lh / 2 - top);
        }
      } catch (e) { bottom = 0; }
      return bottom <= limitPx;
    });
  }

  function columnCutOffset(el, rightPx) {
    const index = textIndex(el);
    if (!index.total) return null;
    return lastFitting(el, index, (k) => {
      try {
        const r = rangeTo(el, index, k);
        const rects = r ? rangeRects(r) : [];
        if (!rects.length) return true;
        return rects[rects.length - 1].left < rightPx;
      } catch (e) { return true; }
    });
  }

  function continuationOf(el) {
    const d = docOf(el);
    const c = d.createElement(el.tagName);
    for (const a of ['class', 'style', INSET, SECT]) {
      if (el.hasAttribute(a)) c.setAttribute(a, el.getAttribute(a));
    }
    c.setAttribute(CONT, '1');
    return c;
  }

  function shallowCont(el) {
    const c = stripIds(el.cloneNode(false));
    c.removeAttribute(CUT);
    c.setAttribute(CONT, '1');
    return c;
  }

  function cutTextBlock(el, offset) {
    const index = textIndex(el);
    const p = resolveIn(index, offset, true);
    if (!p || offset <= 0 || offset >= index.total) return null;
    const d = docOf(el);
    const r = d.createRange();
    r.setStart(p.node, p.offset);
    r.setEnd(el, el.childNodes.length);
    const frag = r.extractContents();
    const cont = continuationOf(el);
    cont.appendChild(frag);
    el.setAttribute(CUT, '1');
    el.after(cont);
    return cont;
  }

  function cutContainer(el, limitPx, minFirst) {
    const min = minFirst === undefined ? 1 : minFirst;
    let kids;
    if (el.tagName === 'TABLE') kids = ownRows(el);
    else if (isContents(el)) {
      const ol = contentsList(el);
      kids = ol ? Array.from(ol.children) : [];
    } else kids = Array.from(el.children);
    if (kids.length < 2) return null;
    const top = el.getBoundingClientRect().top;
    let splitAt = -1;
    for (let i = 0; i < kids.length; i++) {
      if (kids[i].getBoundingClientRect().bottom - top > limitPx) { splitAt = i; break; }
    }
    if (splitAt <= 0 || splitAt < min) return null;
    const d = docOf(el);
    const cont = shallowCont(el);
    if (el.tagName === 'OL') {
      const first = listStart(el);
      cont.setAttribute('start', String(first + splitAt));
      cont.style.setProperty('--hang-start', String(first + splitAt));
    }
    if (el.tagName === 'TABLE') {
      for (const c of el.children) if (c.tagName === 'COLGROUP') cont.appendChild(c.cloneNode(true));
      for (const c of el.children) if (c.tagName === 'THEAD') { cont.appendChild(c.cloneNode(true)); break; }
      const body = d.createElement('tbody');
      for (const row of kids.slice(splitAt)) body.appendChild(row);
      cont.appendChild(body);
    } else if (isContents(el)) {
      const ol = contentsList(el);
      const copy = ol.cloneNode(false);
      for (const item of kids.slice(splitAt)) copy.appendChild(item);
      cont.appendChild(copy);
    } else {
      for (const k of kids.slice(splitAt)) cont.appendChild(k);
    }
    el.setAttribute(CUT, '1');
    el.after(cont);
    return cont;
  }

  function intOf(v) {
    const s = String(v == null ? '' : v).trim();
    return /^-?\d+$/.test(s) ? parseInt(s, 10) : null;
  }

  // Where an ordered list's numbering starts: its own --hang-start, else its
  // start attribute, else what the document's stylesheet gives it, else 1.
  function listStart(el) {
    const own = intOf(el.style.getPropertyValue('--hang-start'));
    if (own !== null) return own;
    const attr = intOf(el.getAttribute('start'));
    if (attr !== null) return attr;
    const cs = styleOf(el);
    const computed = cs ? intOf(cs.getPropertyValue('--hang-start')) : null;
    return computed !== null ? computed : 1;
  }

  function unfill(el) {
    el.style.removeProperty('height');
    el.style.removeProperty('column-fill');
    if (!el.getAttribute('style') || !el.getAttribute('style').trim()) el.removeAttribute('style');
    el.removeAttribute(COLFILL);
  }

  function isTextual(el) {
    return !el.hasAttribute('data-keep-together') &&
      !['TABLE', 'UL', 'OL', 'IMG', 'HR', 'FIGURE'].includes(el.tagName) &&
      el.textContent.trim() !== '';
  }

  function boxesOf(el) {
    const out = [];
    for (const b of el.getClientRects()) if (b.width > 0 || b.height > 0) out.push(b);
    try {
      const r = measuringRange(docOf(el));
      r.selectNodeContents(el);
      for (const b of rangeRects(r)) out.push(b);
    } catch (e) { /* no line boxes */ }
    return out;
  }

  function cutColumns(el, limitPx) {
    const kids = Array.from(el.children);
    if (!kids.length) return null;
    el.style.height = limitPx + 'px';
    el.style.setProperty('column-fill', 'auto');
    el.setAttribute(COLFILL, '1');
    const right = el.getBoundingClientRect().right - 1;
    let split = -1;
    for (let i = 0; i < kids.length; i++) {
      const boxes = boxesOf(kids[i]);
      if (!boxes.length) continue;
      const leftmost = Math.min(...boxes.map((b) => b.left));
      const rightmost = Math.max(...boxes.map((b) => b.left));
      if (leftmost >= right) { split = i; break; }
      if (rightmost >= right) {
        split = i;
        if (isTextual(kids[i])) {
          const off = columnCutOffset(kids[i], right);
          const tail = off === null ? null : cutTextBlock(kids[i], off);
          if (tail) {
            kids.splice(i + 1, 0, tail);
            split = i + 1;
          }
        }
        break;
      }
    }
    if (split <= 0) {
      unfill(el);
      return null;
    }
    const cont = shallowCont(el);
    unfill(cont);
    for (const k of kids.slice(split)) cont.appendChild(k);
    el.setAttribute(CUT, '1');
    el.after(cont);
    return cont;
  }

  function firstCrossing(kids, top, limitPx) {
    for (let i = 0; i < kids.length; i++) {
      if (kids[i].getBoundingClientRect().bottom - top > limitPx) return i;
    }
    return kids.length;
  }

  function cutSidebar(el, limitPx) {
    let strip = null;
    const main = [];
    for (const c of el.children) {
      if (!strip && c.classList.contains('s-side')) strip = c;
      else main.push(c);
    }
    const side = strip ? Array.from(strip.children) : [];
    const top = el.getBoundingClientRect().top;
    let mainAt = firstCrossing(main, top, limitPx);
    const sideAt = firstCrossing(side, top, limitPx);
    const crossing = main[mainAt];
    if (crossing && breakable(crossing) && !['TABLE', 'UL', 'OL', 'IMG', 'HR', 'FIGURE'].includes(crossing.tagName)) {
      const room = top + limitPx - crossing.getBoundingClientRect().top;
      if (room > MIN_CHUNK) {
        const off = cutOffset(crossing, room);
        const tail = off === null ? null : cutTextBlock(crossing, off);
        if (tail) {
          main.splice(mainAt + 1, 0, tail);
          mainAt += 1;
        }
      }
    }
    if (mainAt === 0 && sideAt === 0) return null;
    if (mainAt >= main.length && sideAt >= side.length) return null;
    const cont = shallowCont(el);
    if (sideAt < side.length) {
      const s = stripIds(strip.cloneNode(false));
      for (const k of side.slice(sideAt)) s.appendChild(k);
      cont.appendChild(s);
    }
    for (const k of main.slice(mainAt)) cont.appendChild(k);
    if (!cont.firstChild) return null;
    el.setAttribute(CUT, '1');
    el.after(cont);
    return cont;
  }

  // ---------------------------------------------------------------------------
  // Rejoining

  function sameAttributes(a, b) {
    if (a.attributes.length !== b.attributes.length) return false;
    for (const attr of a.attributes) {
      if (b.getAttribute(attr.name) !== attr.value) return false;
    }
    return true;
  }

  function joinInline(parent) {
    let c = parent.firstChild;
    while (c) {
      const n = c.nextSibling;
      if (c.nodeType === 1 && n && n.nodeType === 1 && c.tagName === n.tagName && JOINABLE.has(c.tagName) &&
          sameAttributes(c, n)) {
        while (n.firstChild) c.appendChild(n.firstChild);
        n.remove();
        continue;
      }
      if (c.nodeType === 1) joinInline(c);
      c = n;
    }
  }

  function ownBodies(table) {
    return Array.from(table.children).filter((c) => c.tagName === 'TBODY');
  }

  function mergeContinuation(head, tail) {
    const d = docOf(head);
    if (isContents(head) || isContents(tail)) {
      let list = contentsList(head);
      if (!list) {
        list = d.createElement('ol');
        head.appendChild(list);
      }
      const from = contentsList(tail);
      if (from) while (from.firstChild) list.appendChild(from.firstChild);
      return;
    }
    if (head.tagName === 'TABLE' && tail.tagName === 'TABLE') {
      const bodies = ownBodies(head);
      let body = bodies[bodies.length - 1];
      if (!body) {
        body = d.createElement('tbody');
        head.appendChild(body);
      }
      for (const row of ownRows(tail)) body.appendChild(row);
      return;
    }
    if (head.hasAttribute('data-sidebar') || tail.hasAttribute('data-sidebar')) {
      let tailStrip = null;
      for (const c of tail.children) if (c.classList.contains('s-side')) { tailStrip = c; break; }
      if (tailStrip) {
        let strip = null;
        for (const c of head.children) if (c.classList.contains('s-side')) { strip = c; break; }
        if (!strip) {
          strip = d.createElement('div');
          strip.className = 's-side';
          head.insertBefore(strip, head.firstChild);
        }
        while (tailStrip.firstChild) strip.appendChild(tailStrip.firstChild);
        tailStrip.remove();
      }
    }
    while (tail.firstChild) head.appendChild(tail.firstChild);
  }

  // Puts every cut back and removes everything layout generated. Answers true
  // when the flow is whole again (no continuation and no generated element is
  // left); false tells the caller that the markup must not be written. The
  // merge loop is bounded by progress: every round joins a continuation or
  // takes its mark off, and it ends when a round finds nothing to do.
  function normalise(flow) {
    if (!flow) return true;
    try {
      for (const g of Array.from(flow.querySelectorAll('[' + GEN + ']'))) g.remove();
      for (const f of Array.from(flow.querySelectorAll('[' + COLFILL + ']'))) unfill(f);
      for (const p of Array.from(flow.querySelectorAll('[' + PICKED + ']'))) p.removeAttribute(PICKED);
      // Continuations in document order, outer first: a continuation nested
      // in another (a paragraph cut inside a column block) comes back after
      // its holder has been joined to its head.
      const selector = '[' + CONT + '="1"]';
      for (;;) {
        const list = Array.from(flow.querySelectorAll(selector));
        if (!list.length) break;
        let progressed = false;
        for (const tail of list) {
          if (!flow.contains(tail) || tail.getAttribute(CONT) !== "1") continue;
          const head = tail.previousElementSibling;
          if (head) {
            mergeContinuation(head, tail);
            tail.remove();
            joinInline(head);
            head.normalize();
          } else {
            tail.removeAttribute(CONT);
          }
          progressed = true;
        }
        if (!progressed) break;
      }
      for (const e of Array.from(flow.querySelectorAll('[' + CUT + ']'))) e.removeAttribute(CUT);
      for (const e of Array.from(flow.querySelectorAll('[' + SECT + '],[' + INSET + ']'))) {
        e.removeAttribute(SECT);
        e.removeAttribute(INSET);
      }
    } catch (e) {
      return false;
    }
    return !flow.querySelector('[' + CONT + '="1"],[' + GEN + ']');
  }

  // ---------------------------------------------------------------------------
  // Section insets inside a pass

  function sheet(d, id, value) {
    let s = d.getElementById(id);
    if (!s) {
      s = d.createElement('style');
      s.id = id;
      s.setAttribute(GEN, value);
      (d.head || d.documentElement).appendChild(s);
    }
    return s;
  }

  function round2(v) {
    return Math.round(v * 100) / 100;
  }

  function placeSections(flow, insets) {
    const d = docOf(flow);
    const s = sheet(d, INSET_SHEET, 'insets');
    s.textContent = '';
    if (!insets) return null;
    const keys = new Set();
    const rules = [];
    const setIn = (el, id) => {
      const inset = insets[id] || insets[''];
      if (!inset) return;
      const cs = styleOf(el);
      const ownLeft = cs ? px(cs.marginLeft) : 0;
      const ownRight = cs ? px(cs.marginRight) : 0;
      const box = !cs || cs.boxSizing === 'border-box' ? 0 :
        px(cs.paddingLeft) + px(cs.paddingRight) + px(cs.borderLeftWidth) + px(cs.borderRightWidth);
      const left = round2(ownLeft + inset.left);
      const right = round2(ownRight + inset.right);
      const width = round2(Math.max(0, inset.width - ownLeft - ownRight - box));
      const key = left + '_' + right + '_' + width;
      el.setAttribute(INSET, key);
      if (!keys.has(key)) {
        keys.add(key);
        rules.push('[' + INSET + '="' + key + '"]{margin-left:' + left + 'px!important;margin-right:' + right +
          'px!important;max-width:' + width + 'px!important}');
      }
    };
    let current = '';
    const marked = [];
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      const id = Object.prototype.hasOwnProperty.call(insets, current) ? current : '';
      c.setAttribute(SECT, id);
      if (!isGenerated(c)) marked.push([c, id]);
      if (c.hasAttribute('data-section') && c.hasAttribute('data-page-break')) current = c.getAttribute('data-section');
    }
    // Styles are read for every block first and written once, so the engine
    // lays the flow out once for the whole walk.
    for (const [c, id] of marked) setIn(c, id);
    s.textContent = rules.join('\n');
    const flush = () => { s.textContent = rules.join('\n'); };
    return (el, id) => { setIn(el, id); flush(); };
  }

  function markGenerated(flow) {
    let last = '';
    const kids = Array.from(flow.children);
    for (let i = 0; i < kids.length; i++) {
      const c = kids[i];
      if (!isGenerated(c)) {
        last = c.getAttribute(SECT) || '';
        continue;
      }
      let id = last;
      if (c.classList.contains('page-gap') && c.hasAttribute('data-page-start')) {
        for (let j = i + 1; j < kids.length; j++) {
          if (!isGenerated(kids[j])) { id = kids[j].getAttribute(SECT) || ''; break; }
        }
      }
      c.setAttribute(SECT, id);
    }
  }

  // ---------------------------------------------------------------------------
  // The live pass

  // The engine reports positions in single precision: far down a long
  // document (past about 100000 px) one step is more than 1/64 px, so the
  // check allows a few of those steps beyond its tenth of a pixel.
  function checkSlack(y) {
    const a = Math.abs(y);
    const step = a < 1 ? 0 : Math.pow(2, Math.floor(Math.log2(a)) - 23);
    return CHECK_SLACK + 4 * step;
  }

  function collapse(x, y) {
    return Math.max(x, y, 0) + Math.min(x, y, 0);
  }

  // The engine lays out in 64ths of a pixel and drops the rest of every
  // length (margins from em included), so sums must do the same or drift.
  function floor64(v) {
    return Math.floor(v * 64) / 64;
  }

  function now() {
    return typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now();
  }

  function repaginate(flow, geom, options) {
    const opts = options || {};
    const t0 = now();
    const keep = opts.keepCaret !== false;
    const saved = keep ? saveCaret(flow, true) : null;
    const exact = opts.exact === true || Paginate.exact === true;
    let result = runPass(flow, geom, opts, exact);
    if (!exact && result.failed) {
      const again = result.failed;
      result = runPass(flow, geom, opts, true);
      result.again = again;
    }
    delete result.failed;
    if (keep && saved) restoreCaret(flow, saved);
    result.ms = now() - t0;
    return result;
  }

  function runPass(flow, geom, opts, exact) {
    const d = docOf(flow);
    normalise(flow);
    if (typeof opts.beforeLayout === 'function') opts.beforeLayout(flow);
    const gap = typeof opts.gap === 'number' && Number.isFinite(opts.gap) ? opts.gap : 24;
    const reserve = opts.reserve || {};
    const rawSections = opts.sections || {};
    const sets = {};
    for (const id of Object.keys(rawSections)) sets[id] = deriveSet(rawSections[id], reserve[id]);
    const docSet = deriveSet(geom, reserve['']);
    const place = placeSections(flow, opts.insets || null);
    const notesFor = typeof opts.notesFor === 'function' ? opts.notesFor : null;

    let base = docSet;
    let cur = base.first || base;
    let section = '';
    let H = cur.contentHeight;
    let pages = 1;
    let pageStart = cur.top;
    let pending = null;
    const pageGeoms = [cur];
    const pageSections = [''];
    const startsWith = [];
    // Every element that begins a page with its page number, the pages an
    // oversize block spans included, for numbering elements after it.
    const pageMarks = [];
    const measured = new Map();

    let flowTop = flow.getBoundingClientRect().top;
    let shift = 0;
    let held = [];
    let heldDelta = 0;
    let anyHeld = false;
    let spacerMargins = null;
    let notes = [];
    let notesHeight = 0;
    let movedWhole = null;
    let pageHead = null;

    const measure = (el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top - flowTop + shift, bottom: r.bottom - flowTop + shift };
    };
    // A hidden block (display none) has no box and measures as nothing.
    const hasBox = (el) => {
      const r = el.getBoundingClientRect();
      return r.width > 0 || r.height > 0 || el.getClientRects().length > 0;
    };

    const makeSpacer = (cls, h, value) => {
      const s = d.createElement('div');
      s.className = cls;
      s.setAttribute(GEN, value);
      s.setAttribute('contenteditable', 'false');
      s.style.height = Math.max(0, h) + 'px';
      return s;
    };

    const makeNotes = (list) => {
      const n = d.createElement('div');
      n.className = 'page-notes';
      n.setAttribute(GEN, 'notes');
      n.setAttribute('contenteditable', 'false');
      for (const p of list) n.appendChild(p.cloneNode(true));
      return n;
    };

    const placeNotes = (n) => {
      if (place) place(n, section);
    };

    const notesBlockHeight = (list) => {
      if (!list.length) return 0;
      const n = makeNotes(list);
      flow.appendChild(n);
      placeNotes(n);
      const h = n.getBoundingClientRect().height;
      n.remove();
      return h;
    };

    // A spacer's own margins, read from a probe spacer that stays at the end
    // of the flow for the pass (taking it out again would lay the flow out
    // once more for nothing).
    let probeSpacer = null;
    const probe = () => {
      if (!spacerMargins) {
        probeSpacer = makeSpacer('page-gap', 1, 'gap');
        probeSpacer.setAttribute('data-orvelpage-probe', '1');
        flow.appendChild(probeSpacer);
        const cs = styleOf(probeSpacer);
        spacerMargins = { top: cs ? floor64(px(cs.marginTop)) : 0, bottom: cs ? floor64(px(cs.marginBottom)) : 0 };
      }
      return spacerMargins;
    };
    if (!exact) probe();

    const inFlow = (cs) => cs && cs.display !== 'none' && cs.position !== 'absolute' && cs.position !== 'fixed' &&
      (!cs.float || cs.float === 'none');

    // A block's margin on one side as it collapses with its adjoining margins:
    // its own, and, through a side with no border or padding, its first (or
    // last) child's, as CSS collapses them.
    const outerMargin = (el, side, depth) => {
      const cs = styleOf(el);
      if (!cs) return 0;
      const own = floor64(px(side === 'top' ? cs.marginTop : cs.marginBottom));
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
    };

    const prevMarginOf = (before) => {
      for (let p = before.previousElementSibling; p; p = p.previousElementSibling) {
        if (!inFlow(styleOf(p))) continue;
        return outerMargin(p, 'bottom', 0);
      }
      return 0;
    };

    const hold = (spacer, before) => {
      const g = probe();
      let a;
      let b;
      if (before.piece) {
        b = before.info.mt;
        a = before.info.mb;
      } else {
        b = outerMargin(before, 'top', 0);
        a = prevMarginOf(before);
      }
      const last = held[held.length - 1];
      if (last && last.before === before) a = g.bottom;
      const delta = floor64(px(spacer.style.height)) + collapse(a, g.top) + collapse(g.bottom, b) - collapse(a, b);
      shift += delta;
      held.push({ spacer, before });
      anyHeld = true;
      return delta;
    };

    const release = () => {
      materialize();
      for (const h of held) {
        if (h.before) h.before.before(h.spacer);
        else flow.appendChild(h.spacer);
      }
      held = [];
      shift = 0;
    };

    const insertSpacer = (spacer, before) => {
      if (exact) {
        if (before) before.before(spacer);
        else flow.appendChild(spacer);
      } else {
        heldDelta = hold(spacer, before);
      }
    };

    const settle = (fill, block, pageBottom) => {
      const nb = block.getBoundingClientRect().bottom - flowTop;
      const diff = nb - pageBottom;
      if (Math.abs(diff) > FIT_SLACK) {
        fill.style.height = Math.max(0, px(fill.style.height) - diff - 1) + 'px';
      }
    };

    const breakPage = (before, contentBottom, set, newSection, startsSection) => {
      const nextSet = set || pending || base;
      pending = null;
      const g = startsSection && nextSet.first ? nextSet.first : nextSet;
      const gapPx = gap + cur.bottom + g.top;
      const pageBottom = pageStart + H;
      let spacer;
      const withNotes = notes.length > 0;
      if (withNotes) {
        release();
        const fill = makeSpacer('page-note-fill', pageBottom - notesHeight - contentBottom - 1, 'gap');
        before.before(fill);
        const block = makeNotes(notes);
        before.before(block);
        placeNotes(block);
        settle(fill, block, pageBottom);
        const nb = block.getBoundingClientRect().bottom - flowTop;
        spacer = makeSpacer('page-gap', Math.max(0, pageBottom - nb) + gapPx, 'gap');
        notes = [];
        notesHeight = 0;
      } else {
        spacer = makeSpacer('page-gap', Math.max(0, pageBottom - contentBottom) + gapPx, 'gap');
      }
      spacer.setAttribute('data-page-start', '1');
      if (Math.abs(g.top - g.marginTop) > 1e-6) {
        spacer.setAttribute('data-gap-top', '1');
        spacer.style.setProperty('--pg-gap-top', g.top + 'px');
      }
      heldDelta = 0;
      if (withNotes) before.before(spacer);
      else insertSpacer(spacer, before);
      pageStart = pageBottom + gapPx;
      pages += 1;
      base = nextSet;
      cur = g;
      if (newSection !== undefined) section = newSection;
      H = g.contentHeight;
      pageGeoms.push(g);
      pageSections.push(section);
    };

    const beginsPage = (el) => {
      startsWith.push(el);
      pageMarks.push({ el, page: pages });
      pageHead = el;
    };

    const joinNotes = (list) => {
      if (!list || !list.length) return;
      notes = notes.concat(list);
      notesHeight = notesBlockHeight(notes);
    };

    const cutBlock = (el, room) => {
      if (el.classList.contains('s-columns')) {
        return el.hasAttribute('data-sidebar') ? cutSidebar(el, room) : cutColumns(el, room);
      }
      if (el.hasAttribute('data-cite-bibliography')) return cutContainer(el, room, 2);
      if (el.tagName === 'TABLE' || el.tagName === 'UL' || el.tagName === 'OL' || isContents(el)) {
        return cutContainer(el, room);
      }
      const off = cutOffset(el, room);
      return off === null ? null : cutTextBlock(el, off);
    };

    // Cutting a block changes the flow, and the next position read lays the
    // whole flow out again: one layout per page makes a long document's pass
    // grow with the square of its length. So while spacers are held, a plain
    // paragraph of uniform lines is cut only on paper: its head ends after a
    // whole number of lines, its tail (a piece) starts the next page, and
    // everything after it moves down by what the cut adds. The cuts are made
    // at the end of the pass (or as soon as something needs the real tail)
    // and checked with everything else; a wrong guess costs an exact rerun.
    let virtual = [];
    let virtualShift = 0;
    let cutFailed = false;

    const NOT_PLAIN = 'img,svg,table,ul,ol,div,p,math,canvas,video,figure,object,iframe,input,button,select,textarea,' +
      '[style*="float"],[data-wrap]';

    const plainLines = (block, m) => {
      if (block.tagName !== 'P' && block.tagName !== 'BLOCKQUOTE' && block.tagName !== 'PRE') return null;
      if (block.classList.contains('s-columns') || block.hasAttribute('data-cite-bibliography') ||
          floatingPicture(block) || block.querySelector(NOT_PLAIN)) return null;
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
    };

    // The line (from 0) that the character at offset k of `block` sits on.
    const lineOf = (block, info, index, k) => {
      const p = resolveIn(index, k, true);
      if (!p) return -1;
      const r = measuringRange(d);
      r.setStart(p.node, p.offset);
      r.setEnd(p.node, Math.min(p.offset + 1, p.node.data.length));
      // The glyph's own box: an engine may also report an empty box at the
      // end of the line before when the character begins a line.
      let box = null;
      for (const b of r.getClientRects()) if (b.width > 0 && b.height > 0) box = b;
      if (!box) return -1;
      const mid = (box.top + box.bottom) / 2 - info.clientTop - info.bt - info.pt;
      return Math.floor(mid / info.lineHeight);
    };

    // Cuts `target` (a paragraph, or a piece of one) on paper where the page
    // ends; the tail piece, or null when it cannot be done that way.
    const paperCut = (target, m, limit) => {
      const block = target.piece ? target.el : target;
      const info = target.piece ? target.info : plainLines(block, m);
      if (!info) return null;
      const index = target.piece ? target.index : textIndex(block);
      const fromLine = target.piece ? target.line : 0;
      // Final y of the block's own y = 0, as laid out before any cut.
      const origin = m.top - fromLine * info.lineHeight;
      const yLimit = limit - origin;
      // A space where a line wraps may have no box of its own: such a
      // character counts on the line of the nearest one before it that has.
      const lineAtOrBefore = (j) => {
        for (let t = j; t >= 0 && t > j - 16; t--) {
          const line = lineOf(block, info, index, t);
          if (line >= 0) return line;
        }
        return -1;
      };
      const k = lastFitting(block, index, (j) => {
        const line = lineAtOrBefore(Math.max(0, j - 1));
        return line >= 0 && info.bt + info.pt + (line + 1) * info.lineHeight + info.pb + info.bb <= yLimit + FIT_SLACK;
      });
      if (k === null || (target.piece && k <= target.k)) return null;
      const line = lineOf(block, info, index, k);
      // The tail must begin a line, or the head would keep part of it.
      if (line <= fromLine || line >= info.lines || lineAtOrBefore(k - 1) !== line - 1) return null;
      const headBottom = origin + info.bt + info.pt + line * info.lineHeight + info.pb + info.bb;
      if (target.piece) target.bottom = headBottom;
      else measured.set(block, { top: m.top, bottom: headBottom });
      const tail = { piece: true, el: block, info, index, k, line, top: 0, bottom: 0, node: null };
      let entry = virtual.find((v) => v.el === block);
      if (!entry) virtual.push(entry = { el: block, pieces: [] });
      entry.pieces.push(tail);
      breakPage(tail, headBottom);
      const delta = held[held.length - 1].before === tail ? heldDelta : 0;
      tail.top = headBottom + collapse(info.mb, info.mt) + delta;
      tail.bottom = tail.top + info.bt + info.pt + (info.lines - line) * info.lineHeight + info.pb + info.bb;
      const next = tail.bottom - info.rawBottom;
      virtualShift += next - shift;
      shift = next;
      return tail;
    };

    // Makes the cuts made on paper so far, in the flow.
    function materialize() {
      if (!virtual.length) return;
      for (const v of virtual) {
        let node = v.el;
        let from = 0;
        for (const piece of v.pieces) {
          const tail = cutFailed ? null : cutTextBlock(node, piece.k - from);
          if (!tail) {
            cutFailed = true;
            break;
          }
          piece.node = tail;
          measured.set(tail, { top: piece.top, bottom: piece.bottom });
          node = tail;
          from = piece.k;
        }
      }
      const real = (x) => (x && x.piece ? x.node : x);
      for (const h of held) h.before = real(h.before);
      for (let i = 0; i < startsWith.length; i++) startsWith[i] = real(startsWith[i]);
      for (const mk of pageMarks) mk.el = real(mk.el);
      pageHead = real(pageHead);
      shift -= virtualShift;
      virtualShift = 0;
      virtual = [];
    }

    let el = flow.firstElementChild;
    let lastEl = null;
    let visits = 0;
    while (el) {
      if (el.piece) {
        // A tail cut on paper begins its page.
        const m = { top: el.top, bottom: el.bottom };
        const limit = pageStart + H - notesHeight;
        if (m.bottom <= limit + FIT_SLACK) {
          el = el.el.nextElementSibling;
          continue;
        }
        const tail = !notes.length && limit - m.top > MIN_CHUNK ? paperCut(el, m, limit) : null;
        if (tail) {
          el = tail;
          continue;
        }
        materialize();
        el = el.node || el.el.nextElementSibling;
        continue;
      }
      // Progress: the same element is measured again only after a page was
      // ended before it, which makes it its page's head; a third look at it
      // without that would be a loop, so it is then left where it is.
      if (el === lastEl) visits += 1;
      else { lastEl = el; visits = 0; }
      if (visits > 2) { el = el.nextElementSibling; continue; }

      if (isGenerated(el) || outOfFlow(el) || !hasBox(el)) {
        el = el.nextElementSibling;
        continue;
      }
      // The first block of the document begins page 1 as any page head does:
      // its own top margin must not move it off an empty first page.
      if (!pageHead) pageHead = el;
      const m = measure(el);
      measured.set(el, m);
      const mine = notesFor ? notesFor(el) : null;
      const withMine = mine && mine.length ? notesBlockHeight(notes.concat(mine)) : notesHeight;
      const limit = pageStart + H - withMine;
      const headHere = el === pageHead;

      if (el !== movedWhole && !headHere && m.top > pageStart + FIT_SLACK) {
        const pic = floatingPicture(el);
        if (pic) {
          const cs = styleOf(pic);
          const pb = pic.getBoundingClientRect().bottom - flowTop + shift + (cs ? px(cs.marginBottom) : 0);
          if (pb > limit + FIT_SLACK) {
            breakPage(el, m.top);
            movedWhole = el;
            beginsPage(el);
            continue;
          }
        }
      }

      if (el.hasAttribute('data-orvelpage-continuous') && el.hasAttribute('data-section')) {
        const sid = el.getAttribute('data-section');
        const raw = rawSections[sid] || geom;
        const g = deriveSet(raw, reserve[section]);
        const differs = ['marginTop', 'marginBottom', 'top', 'bottom'].some((k) => Math.abs(g[k] - base[k]) > FIT_SLACK);
        if (Math.abs(g.width - base.width) <= 1 && Math.abs(g.height - base.height) <= 1 && differs) {
          const mm = base.marginsMm.slice();
          mm[0] = g.marginsMm[0];
          mm[2] = g.marginsMm[2];
          pending = derive(base, { top: g.top, bottom: g.bottom, marginTop: g.marginTop, marginBottom: g.marginBottom, marginsMm: mm });
        } else {
          pending = null;
        }
        el = el.nextElementSibling;
        continue;
      }

      if (el.hasAttribute('data-page-break')) {
        const next = nextContent(el);
        if (!next) break;
        const sid = el.getAttribute('data-section');
        if (sid !== null) {
          const own = Object.prototype.hasOwnProperty.call(sets, sid);
          const set = own ? sets[sid] : docSet;
          breakPage(next, m.bottom, set, own ? sid : '', own);
          const kind = el.getAttribute('data-break');
          if ((kind === 'oddPage' && pages % 2 === 0) || (kind === 'evenPage' && pages % 2 === 1)) {
            breakPage(next, pageStart, set, own ? sid : '', own);
          }
        } else {
          pending = null;
          breakPage(next, m.bottom, base);
          const kind = el.getAttribute('data-break');
          if ((kind === 'oddPage' && pages % 2 === 0) || (kind === 'evenPage' && pages % 2 === 1)) {
            breakPage(next, pageStart, base);
          }
        }
        joinNotes(mine);
        beginsPage(next);
        el = next;
        continue;
      }

      if (m.bottom <= limit + FIT_SLACK) {
        if (!headHere && m.top > pageStart + FIT_SLACK && keepWithNext(el)) {
          const f = nextContent(el);
          if (f && hasBox(f)) {
            const fm = measure(f);
            const room = limit - m.bottom;
            const need = breakable(f) ? Math.min(fm.bottom - fm.top, 2 * lineHeightOf(f)) : fm.bottom - m.bottom;
            if (room < need - FIT_SLACK) {
              breakPage(el, m.top);
              beginsPage(el);
              continue;
            }
          }
        }
        if (mine && mine.length) {
          notes = notes.concat(mine);
          notesHeight = withMine;
        }
        el = el.nextElementSibling;
        continue;
      }

      const available = limit - m.top;
      let tail = null;
      if (available > MIN_CHUNK && breakable(el)) {
        if (!exact && !notes.length && !(mine && mine.length)) {
          const piece = paperCut(el, m, limit);
          if (piece) {
            el = piece;
            continue;
          }
        }
        tail = cutBlock(el, available);
      }
      if (tail) {
        const hm = measure(el);
        measured.set(el, hm);
        joinNotes(notesFor ? notesFor(el) : null);
        breakPage(tail, hm.bottom);
        beginsPage(tail);
        el = tail;
        continue;
      }

      if (m.top > pageStart + FIT_SLACK && el !== movedWhole && !headHere) {
        movedWhole = el;
        breakPage(el, m.top);
        beginsPage(el);
        continue;
      }

      // The block begins its page and is taller than it: it overflows and
      // the flow is realigned to a page boundary under it.
      joinNotes(mine);
      if (notes.length) {
        release();
        const block = makeNotes(notes);
        el.after(block);
        placeNotes(block);
        notes = [];
        notesHeight = 0;
      }
      const spans = Math.max(1, Math.ceil((m.bottom - m.top) / H));
      // The next block: past the notes just drawn under it (and the probe).
      let nx = el.nextElementSibling;
      while (nx && isGenerated(nx)) nx = nx.nextElementSibling;
      if (!nx) {
        // Nothing follows: the pages the block covers are the last ones.
        for (let k = 1; k < spans; k++) { pageGeoms.push(cur); pageSections.push(section); }
        pages += spans - 1;
        break;
      }
      const nextStart = pageStart + spans * (H + gap + cur.bottom + cur.top);
      for (let k = 0; k < spans; k++) { pageGeoms.push(cur); pageSections.push(section); }
      const prev = nx.previousElementSibling;
      const prevBottom = prev ? measure(prev).bottom : pageStart;
      const spacer = makeSpacer('page-gap', Math.max(0, nextStart - prevBottom), 'gap');
      insertSpacer(spacer, nx);
      pageStart = nextStart;
      pages += spans;
      pageMarks.push({ el: nx, page: pages });
      pageHead = nx;
      el = nx;
    }

    release();
    if (probeSpacer) probeSpacer.remove();

    let failed = cutFailed ? { tag: 'cut', className: '', index: -1 } : null;
    if (!failed && anyHeld && !exact) {
      const kids = Array.from(flow.children);
      for (const [block, at] of measured) {
        if (!block.isConnected || !hasBox(block)) continue;
        const r = block.getBoundingClientRect();
        const top = r.top - flowTop;
        const bottom = r.bottom - flowTop;
        if (Math.abs(top - at.top) > checkSlack(top) || Math.abs(bottom - at.bottom) > checkSlack(bottom)) {
          failed = {
            tag: block.tagName.toLowerCase(), className: block.className, index: kids.indexOf(block),
            top: at.top, bottom: at.bottom, realTop: top, realBottom: bottom,
          };
          break;
        }
      }
    }
    if (failed) return { failed };

    if (notes.length) {
      let lastBlock = null;
      for (let c = flow.lastElementChild; c; c = c.previousElementSibling) {
        if (!isGenerated(c) && hasBox(c)) { lastBlock = c; break; }
      }
      const contentBottom = lastBlock ? lastBlock.getBoundingClientRect().bottom - flowTop : pageStart;
      const pageBottom = pageStart + H;
      const fill = makeSpacer('page-note-fill', pageBottom - notesHeight - contentBottom - 1, 'gap');
      flow.appendChild(fill);
      const block = makeNotes(notes);
      flow.appendChild(block);
      placeNotes(block);
      settle(fill, block, pageBottom);
    }

    if (place) markGenerated(flow);
    const count = Math.max(1, pages);
    return {
      pages: count,
      startsWith,
      pageMarks,
      pageGeoms: pageGeoms.slice(0, count),
      pageSections: pageSections.slice(0, count),
    };
  }

  // A function from an element of the flow to its physical page (from 1),
  // worked out from a pass's page marks, which count every page an oversize
  // block spans. Null for an element outside the flow.
  function pageFinder(flow, result) {
    const byBlock = new Map();
    const marks = new Map();
    for (const m of (result && result.pageMarks) || []) marks.set(m.el, m.page);
    let page = 1;
    for (let c = flow.firstElementChild; c; c = c.nextElementSibling) {
      if (marks.has(c)) page = marks.get(c);
      byBlock.set(c, page);
    }
    return (el) => {
      if (!el || !flow.contains(el)) return null;
      const block = el === flow ? null : blockOf(flow, el);
      return block && byBlock.has(block) ? byBlock.get(block) : 1;
    };
  }

  const Paginate = {
    exact: false,
    NOT_WHOLE,
    useDocument(d) { boundDoc = d || (typeof document !== 'undefined' ? document : null); },
    sectionLayout,
    planPages,
    repaginate,
    normalise,
    mergeContinuation,
    joinInline,
    breakable,
    keepWithNext,
    floatingPicture,
    saveCaret,
    restoreCaret,
    offsetOf,
    nodeAt,
    emptyBlockAt,
    emptyBlocksAt,
    paperMm,
    geometry,
    withReserve,
    deriveSet,
    mmToPx,
    PAGE_SIZES,
    pageFinder,
    // The cutting operations, for the layout's own tests and callers.
    cutOffset,
    cutTextBlock,
    cutContainer,
    columnCutOffset,
    cutColumns,
    cutSidebar,
    unfill,
    lineHeightOf,
  };

  root.Paginate = Paginate;
  if (typeof module !== 'undefined' && module.exports) module.exports = Paginate;
})(typeof window !== 'undefined' ? window : globalThis);
