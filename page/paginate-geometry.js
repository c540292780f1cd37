// Page geometry: the paper a manifest names, in CSS px at 96 to the inch, with
// its margins clamped, moved in where headers and footers need more room, and
// the places of sections that have pages of their own in the one flow.
//
// Units: manifests give paper and margins in mm; every geometry field but
// `marginsMm`, `widthMm` and `heightMm` is px. Pure: no document is needed,
// so node loads it for tests.
//
// Also the tolerances every layout step shares: positions compare to half a
// pixel, held spacers re-check to a tenth, and a piece of a cut block is at
// least 24 px.
(function (root) {
  'use strict';

  const FIT_SLACK = 0.5;
  const CHECK_SLACK = 0.1;
  const MIN_CHUNK = 24;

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

  // A length given as a finite number, else 0.
  function lengthOf(v) {
    return typeof v === 'number' && Number.isFinite(v) ? v : 0;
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
    'top', 'right', 'bottom', 'left', 'marginTop', 'marginBottom', 'headerAt', 'footerAt', 'furnitureFixed'];

  // Where a header's top (a footer's bottom) sits, px from the paper's edge:
  // the distance a Word page gives, else a share of the margin.
  function furnitureAt(mm, margin) {
    const n = Number(mm);
    return mm !== undefined && mm !== null && Number.isFinite(n) && n >= 0 && n <= 1000 ? mmToPx(n) : Math.max(8, margin / 2.4);
  }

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
    // A Word page's header and footer stay at their distances from the edge
    // and move the text when they need more room than the margin gives.
    const fixed = p.headerMm !== undefined || p.footerMm !== undefined;
    return makeGeom({
      size: paper.size, orientation, marginsMm, widthMm: wMm, heightMm: hMm,
      width: mmToPx(wMm), height: mmToPx(hMm),
      top: t, right: r, bottom: b, left: l, marginTop: t, marginBottom: b,
      headerAt: furnitureAt(p.headerMm, t), footerAt: furnitureAt(p.footerMm, b), furnitureFixed: fixed,
    });
  }

  // `g` moved in where a header or footer needs more room than its margin.
  function withReserve(g, need) {
    const nt = lengthOf(need && need.top);
    const nb = lengthOf(need && need.bottom);
    const top = nt > g.top + FIT_SLACK ? Math.ceil(nt) : g.top;
    const bottom = nb > g.bottom + FIT_SLACK ? Math.ceil(nb) : g.bottom;
    if (top === g.top && bottom === g.bottom) return g;
    return derive(g, { top, bottom });
  }

  // A section's page geometry with its reserve; a first page that reserves
  // differently hangs on it as the non-enumerable `first`, and an even page
  // (its own header or footer of another height) as `even`.
  function deriveSet(g, reserve) {
    if (!reserve) return g;
    const base = withReserve(g, reserve.rest);
    const first = reserve.first ? withReserve(g, reserve.first) : base;
    let even = reserve.even ? withReserve(g, reserve.even) : base;
    if (even.top === base.top && even.bottom === base.bottom) even = base;
    if (first === base && even === base) return base;
    const out = base === g ? derive(g, {}) : base;
    if (first !== base) Object.defineProperty(out, 'first', { value: first, enumerable: false, configurable: true, writable: true });
    if (even !== base) Object.defineProperty(out, 'even', { value: even, enumerable: false, configurable: true, writable: true });
    return out;
  }

  // The geometry of a page of `set` numbered `number`: the first page's when
  // the page begins its section (`starts`) and the set has one, else the even
  // page's for an even number, else the set's own.
  function pageOf(set, starts, number) {
    if (starts && set.first) return set.first;
    return set.even && number % 2 === 0 ? set.even : set;
  }

  // Sections with pages of their own. `pages`: section id to geometry, the
  // document's under ''. Null for fewer than two entries. `paper`: no gap
  // between pages (print and export), so every page box starts at the
  // sheet's left edge.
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

  const PageGeometry = {
    FIT_SLACK,
    CHECK_SLACK,
    MIN_CHUNK,
    PAGE_SIZES,
    mmToPx,
    lengthOf,
    paperMm,
    geometry,
    derive,
    withReserve,
    deriveSet,
    pageOf,
    sectionLayout,
  };

  root.PageGeometry = PageGeometry;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageGeometry;
})(typeof window !== 'undefined' ? window : globalThis);
