// Pages of different sizes in one flow: the section pages of the open
// document, where each page lies down the frame, and the flow's place and
// width when sections have a paper of their own.
//
// Positions are unscaled CSS px down the frame; `gap` is the gutter between
// pages (GAP on screen, 0 for print and export).
(function (root) {
  'use strict';

  const { GAP, state } = EditorContext;

  // A generated stylesheet of the frame's head, made on first use.
  function frameSheet(id, value) {
    const d = state.doc;
    let s = d.getElementById(id);
    if (!s) {
      s = d.createElement('style');
      s.id = id;
      s.setAttribute('data-orvelpage-generated', value);
      (d.head || d.documentElement).appendChild(s);
    }
    return s;
  }

  // The sheets a layout writes come after every other sheet of the frame, in this
  // order. They are moved only when they are not so placed already: moving a sheet
  // has the engine work out the style of every element again (0.8 s at 300 pages).
  const LATE_SHEETS = ['ruvivudod-section-flow', 'ruvivudod-reserve', 'ruvivudod-chrome', 'ruvivudod-furniture-css'];

  function toEndOfHead(node) {
    const head = state.doc && state.doc.head;
    if (!head || !node || node.parentNode !== head) return;
    const late = LATE_SHEETS.map((id) => state.doc.getElementById(id)).filter((s) => s && s.parentNode === head);
    if (!late.includes(node)) late.push(node);
    let tail = head.lastElementChild;
    let placed = true;
    for (let i = late.length - 1; i >= 0; i--, tail = tail && tail.previousElementSibling) {
      if (tail !== late[i]) placed = false;
    }
    if (!placed) for (const s of late) head.appendChild(s);
  }

  // Section id to geometry for every section whose manifest entry sets a page,
  // with the document's own under ''; null when no section has a page.
  function sectionPages() {
    const secs = state.manifest && state.manifest.sections;
    if (!secs || typeof secs !== 'object') return null;
    const out = {};
    let any = false;
    for (const id of Object.keys(secs)) {
      const entry = secs[id];
      if (!id || !entry || typeof entry !== 'object' || !entry.page || typeof entry.page !== 'object') continue;
      out[id] = Paginate.geometry(entry.page);
      any = true;
    }
    if (!any) return null;
    out[''] = documentGeom();
    return out;
  }

  function documentGeom() {
    return state.geom || Paginate.geometry(state.manifest && state.manifest.page);
  }

  function pageGeom(i) {
    return (state.pageGeoms && state.pageGeoms[i]) || documentGeom();
  }

  // The tops of the pages laid out last, summed once for each gap: the
  // furniture asks for every page's top, and summing the pages above each
  // one took 50,000 sections' pages minutes. Kept while the pages and the
  // document's geometry stay the objects they were.
  let tops = null;
  function pageTop(i, gap) {
    const g = gap === undefined ? GAP : gap;
    if (!state.sectionLayout) return i * (documentGeom().height + g);
    if (!state.geom) {
      let y = 0;
      for (let k = 0; k < i; k++) y += pageGeom(k).height + g;
      return y;
    }
    if (!tops || tops.geoms !== state.pageGeoms || tops.geom !== state.geom || tops.gap !== g) {
      tops = { geoms: state.pageGeoms, geom: state.geom, gap: g, at: [0] };
    }
    const at = tops.at;
    while (at.length <= i) at.push(at[at.length - 1] + pageGeom(at.length - 1).height + g);
    return at[i];
  }

  function pageIndexAt(y, gap) {
    const g = gap === undefined ? GAP : gap;
    const count = Math.max(1, state.pages || 1);
    if (!state.sectionLayout) return Math.max(0, Math.floor(y / (documentGeom().height + g)));
    if (state.geom) {
      // The first page whose bottom (the next one's top) lies below `y`.
      pageTop(count, g);
      const at = tops.at;
      let lo = 0;
      let hi = count - 1;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (at[mid + 1] > y) hi = mid;
        else lo = mid + 1;
      }
      return lo;
    }
    let bottom = 0;
    for (let k = 0; k < count; k++) {
      bottom += pageGeom(k).height + g;
      if (bottom > y) return k;
    }
    return count - 1;
  }

  function frameWidth() {
    return state.sectionLayout ? state.sectionLayout.frameWidth : documentGeom().width;
  }

  // The flow's width and place for a section layout; emptied without one.
  function placeFlow(layout) {
    const s = frameSheet('ruvivudod-section-flow', 'section-flow');
    const css = layout
      ? '.flow{width:' + layout.flowWidth + 'px!important;margin-left:' + layout.flowLeft + 'px!important}'
      : '';
    if (s.textContent !== css) s.textContent = css;
    toEndOfHead(s);
  }

  function namedPageOf(id) {
    return 'ruvivudod-' + String(id).replace(/[^A-Za-z0-9_-]/g, '_');
  }

  // Print rules that put each section's pages on its own paper.
  function sectionPrintCss() {
    const pages = sectionPages();
    if (!pages) return '';
    const rules = [];
    for (const id of Object.keys(pages)) {
      if (!id) continue;
      const g = pages[id];
      const name = namedPageOf(id);
      const sel = String(id).replace(/["\\]/g, '');
      rules.push('@page ' + name + '{size:' + g.width + 'px ' + g.height + 'px;margin:0}');
      rules.push('.flow>[data-orvelpage-sect="' + sel + '"]{page:' + name + '}');
      rules.push('.flow>.page-gap[data-page-start][data-orvelpage-sect="' + sel + '"]{height:' + g.marginTop +
        'px!important}');
    }
    const flowSheet = state.doc && state.doc.getElementById('ruvivudod-section-flow');
    const insetSheet = state.doc && state.doc.getElementById('ruvivudod-section-insets');
    if (flowSheet && flowSheet.textContent) rules.push(flowSheet.textContent);
    if (insetSheet && insetSheet.textContent) rules.push(insetSheet.textContent);
    return rules.join('\n');
  }

  root.EditorPageSections = { documentGeom, frameSheet, frameWidth, pageGeom, pageIndexAt, pageTop, placeFlow,
    sectionPages, sectionPrintCss, toEndOfHead };

  EditorContext.on('sectionPrintCss', sectionPrintCss);
})(typeof window !== 'undefined' ? window : globalThis);
