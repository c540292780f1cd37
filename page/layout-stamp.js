// LayoutStamp: what a document's layout depended on when it was saved: a
// digest of this build's layout rules, the web engine, the page setup and the
// block that began each page. On open the layout is compared with it and a
// person is told once when pages may break elsewhere. Advisory only: nothing
// is rewritten or refused because of it.
//
// The rules digest is derived by running the code that does the real work,
// over fixed numbers rather than real text, so it moves when the emitted
// stylesheet or the pagination arithmetic moves and not when font metrics do.
(function (root) {
  'use strict';

  const PageDoc = root.PageDoc || (typeof require === 'function' ? require('./page-doc.js') : null);
  const Plan = root.PagePlan || (typeof require === 'function' ? require('./paginate-plan.js') : null);

  const SAMPLE = 'Handgloves ABC 123 iIlL1 mmm';
  const ABSENT_FAMILY = 'VazovOduzedNoSuchFamily';
  const PROBE_SIZE_PX = 40;
  const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'system-ui', 'cursive', 'fantasy']);
  const CANONICAL_PAGE = Object.freeze({ size: 'A4', orientation: 'portrait', margins: Object.freeze([25, 25, 25, 25]) });
  const CANONICAL_CONTENT_HEIGHT = 1000;
  const CANONICAL_BLOCKS = Object.freeze([
    { height: 400 },
    { height: 600 },
    { height: 1 },
    { height: 1400, breakable: true },
    { height: 900, breakable: false },
    { height: 100 },
    { height: 100, keepWithNext: true },
    { height: 300 },
  ].map(Object.freeze));
  const NO_DIGEST = 'no crypto.subtle here, so a layout stamp cannot be computed';

  function subtle() {
    const c = root.crypto || (typeof globalThis !== 'undefined' ? globalThis.crypto : null);
    return c && c.subtle && typeof c.subtle.digest === 'function' ? c.subtle : null;
  }

  function noDigest() {
    const e = new Error(NO_DIGEST);
    e.code = 'NO_DIGEST';
    return e;
  }

  function planJson() {
    const pages = Plan.planPages(CANONICAL_BLOCKS.map((b) => Object.assign({}, b)), CANONICAL_CONTENT_HEIGHT);
    return JSON.stringify(pages.map((page) => page.map((e) => {
      const out = { index: e.index, offset: e.offset, height: e.height, cut: e.cut === undefined ? null : e.cut };
      if (e.continued) out.continued = true;
      return out;
    })));
  }

  function rulesetInputs() {
    return { css: String(PageDoc.documentStylesheet(Object.assign({}, CANONICAL_PAGE, { margins: CANONICAL_PAGE.margins.slice() }))), plan: planJson() };
  }

  function hex(buffer) {
    return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
  }

  async function ruleset() {
    const s = subtle();
    if (!s) throw noDigest();
    const { css, plan } = rulesetInputs();
    const bytes = new TextEncoder().encode(css + '\u0000' + plan);
    return hex(await s.digest('SHA-256', bytes));
  }

  function engine() {
    const nav = root.navigator;
    return nav && typeof nav.userAgent === 'string' ? nav.userAgent : '';
  }

  // The names of a font stack, trimmed, each without one pair of surrounding quotes.
  function familiesOf(stack) {
    return String(stack ?? '').split(',').map((n) => {
      const t = n.trim();
      if (t.length >= 2 && (t[0] === '"' || t[0] === "'") && t[t.length - 1] === t[0]) return t.slice(1, -1);
      return t;
    }).filter(Boolean);
  }

  function canvasMeasure() {
    const doc = root.document;
    if (!doc) return () => 0;
    const ctx = doc.createElement('canvas').getContext('2d');
    return (family) => {
      if (!ctx) return 0;
      ctx.font = PROBE_SIZE_PX + 'px ' + family;
      return ctx.measureText(SAMPLE).width;
    };
  }

  function resolvedFace(stack, measure) {
    const m = typeof measure === 'function' ? measure : canvasMeasure();
    const width = (family) => Math.round(m('"' + family + '"') * 100) / 100;
    const absent = width(ABSENT_FAMILY);
    for (const name of familiesOf(stack)) {
      if (GENERIC.has(name) || name.indexOf('ui-') === 0) return name;
      if (width(name) !== absent) return name;
    }
    return '';
  }

  function pageOf(page) {
    const p = page && typeof page === 'object' ? page : {};
    return {
      size: p.size || 'A4',
      orientation: p.orientation || 'portrait',
      margins: Array.isArray(p.margins) ? p.margins.slice() : [25, 25, 25, 25],
    };
  }

  async function stamp(page, options) {
    const o = options || {};
    const digest = await ruleset();
    const stacks = o.stacks && typeof o.stacks === 'object' ? o.stacks : {};
    const fonts = Object.keys(stacks).map((role) => ({
      role, requested: stacks[role], resolved: resolvedFace(stacks[role], o.measure), embedded: false,
    }));
    const out = { fonts, sample: SAMPLE, at: new Date().toISOString(), engine: engine(), ruleset: digest };
    if (Array.isArray(o.pageStarts)) out.pages = o.pageStarts.slice();
    out.page = pageOf(page);
    return out;
  }

  function engineText(s) {
    const e = s.engine;
    if (typeof e === 'string') return e.trim();
    if (e && typeof e === 'object') {
      return ((typeof e.name === 'string' ? e.name : '') + ' ' + (typeof e.version === 'string' ? e.version : '')).trim();
    }
    return null;
  }

  function pageText(p) {
    const margins = Array.isArray(p.margins) ? p.margins.join('/') : '';
    return [p.size, p.orientation, margins].join(' ');
  }

  function compare(saved, now) {
    if (!saved || !now || typeof saved !== 'object' || typeof now !== 'object') return [];
    const out = [];
    if (typeof saved.ruleset === 'string' && typeof now.ruleset === 'string' && saved.ruleset !== now.ruleset) {
      out.push({ what: 'the layout rules', was: saved.ruleset.slice(0, 12), is: now.ruleset.slice(0, 12) });
    }
    const se = engineText(saved);
    const ne = engineText(now);
    if (se !== null && ne !== null && se !== ne) out.push({ what: 'the browser engine', was: se, is: ne });
    if (saved.page && now.page && typeof saved.page === 'object' && typeof now.page === 'object') {
      const was = pageText(saved.page);
      const is = pageText(now.page);
      if (was !== is) out.push({ what: 'the page setup', was, is });
    }
    const nowFonts = Array.isArray(now.fonts) ? now.fonts : [];
    for (const f of Array.isArray(saved.fonts) ? saved.fonts : []) {
      if (!f || typeof f !== 'object') continue;
      const g = nowFonts.find((x) => x && x.role === f.role);
      if (g && f.resolved && g.resolved && f.resolved !== g.resolved) {
        out.push({ what: 'the ' + f.role + ' font', was: f.resolved, is: g.resolved });
      }
    }
    if (Array.isArray(saved.pages) && Array.isArray(now.pages)) {
      if (saved.pages.length !== now.pages.length) {
        out.push({ what: 'the number of pages', was: saved.pages.length, is: now.pages.length });
      } else {
        let n = 0;
        for (let i = 0; i < saved.pages.length; i++) if (saved.pages[i] !== now.pages[i]) n += 1;
        if (n > 0) {
          out.push({ what: 'where ' + n + (n === 1 ? ' page breaks' : ' pages break'), was: 'as saved', is: 'differently now' });
        }
      }
    }
    return out;
  }

  const LayoutStamp = {
    PageDoc,
    Paginate: root.Paginate,
    SAMPLE,
    ABSENT_FAMILY,
    CANONICAL_PAGE,
    CANONICAL_BLOCKS,
    CANONICAL_CONTENT_HEIGHT,
    stamp,
    compare,
    ruleset,
    rulesetInputs,
    engine,
    resolvedFace,
    familiesOf,
  };

  root.LayoutStamp = LayoutStamp;
  if (typeof module !== 'undefined' && module.exports) module.exports = LayoutStamp;
})(typeof window !== 'undefined' ? window : globalThis);
