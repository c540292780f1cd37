// Line numbers beside the text, and the layout stamp's side of the layout
// driver: which block began each page, and the comparison with the stamp a
// document was saved with.
(function (root) {
  'use strict';

  const { GAP, el, state, toast } = EditorContext;

  // The numbering of the document and of each section, as cleaned by the
  // interchange model.
  function lineNumberConfig() {
    const m = state.manifest || {};
    const first = DocModel.lineNumbersOf(m).lineNumbers || null;
    const sections = {};
    const secs = m.sections && typeof m.sections === 'object' ? m.sections : {};
    for (const id of Object.keys(secs)) {
      const entry = secs[id] && typeof secs[id] === 'object' ? secs[id] : {};
      sections[id] = {
        lineNumbers: DocModel.lineNumbersOf(entry).lineNumbers || null,
        noLineNumbers: entry.noLineNumbers === true,
      };
    }
    return { first, sections };
  }

  // A line's page, from its client height. Pages of one size are found by
  // division; pages whose sections differ in size by a binary search over the
  // page bottoms, summed once per layout (summing them for every line made
  // numbering a long document quadratic).
  function lineNumberOptions(gap) {
    const w = state.doc && state.doc.defaultView;
    const scroll = w ? w.scrollY : 0;
    if (!state.sectionLayout) return { pageAt: (clientY) => EditorPageSections.pageIndexAt(clientY + scroll, gap) };
    const g = gap === undefined ? GAP : gap;
    const count = Math.max(1, state.pages || 1);
    const bottoms = new Array(count);
    let y = 0;
    for (let k = 0; k < count; k++) {
      y += EditorPageSections.pageGeom(k).height + g;
      bottoms[k] = y;
    }
    return { pageAt: (clientY) => pageBelow(bottoms, clientY + scroll) };
  }

  // The first page whose bottom lies below y; the last page past them all.
  function pageBelow(bottoms, y) {
    let lo = 0;
    let hi = bottoms.length - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (bottoms[mid] > y) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  }

  // Numbers a print left in the blocks (a print that never came back).
  let detachPrinted = null;

  // After every layout: the screen layer of numbers for the given gap.
  function drawLineNumbers(gap) {
    if (!state.doc || !state.flow) return;
    if (detachPrinted) {
      const detach = detachPrinted;
      detachPrinted = null;
      detach();
    }
    PageLines.apply(state.doc, state.flow, lineNumberConfig(), lineNumberOptions(gap));
  }

  // For a print or an export: the numbers put into the blocks they number,
  // measured as the lines print (no top margin after a page-starting spacer).
  // Answers the function that takes them out, or null when nothing is numbered.
  function attachLineNumbers(gap) {
    if (!state.doc || !state.flow) return null;
    const config = lineNumberConfig();
    if (!config.first && !Object.keys(config.sections).some((id) => config.sections[id].lineNumbers)) return null;
    const sheet = state.doc.createElement('style');
    sheet.setAttribute('data-orvelpage-generated', 'line-number-measure');
    sheet.textContent = '.flow > [data-orvelpage-head] { margin-top: 0 !important; }';
    (state.doc.head || state.doc.documentElement).appendChild(sheet);
    let detach;
    try {
      detach = PageLines.attach(state.doc, state.flow, config, lineNumberOptions(gap));
    } finally {
      sheet.remove();
    }
    detachPrinted = detach;
    return () => {
      if (detachPrinted === detach) detachPrinted = null;
      detach();
    };
  }

  // The block id of each page's first element, as the last layout's sweep
  // recorded them; null when block identity is not there or an id repeats.
  // A block in `unnamed` counts as one without an id.
  function pageStartIds(unnamed) {
    if (!state.flow) return null;
    if (BlockIds.repeatedId(state.flow)) return null;
    const starts = [state.flow.firstElementChild].concat(state.pageStarts || []).filter(Boolean);
    const out = BlockIds.pageIndex(unnamed ? starts.map((el) => (unnamed.has(el) ? null : el)) : starts);
    return out && Array.isArray(out.index) ? out.index : null;
  }

  // Every block of the flow is given an id before a save writes the flow and
  // its page index. A block the editor made since the document opened (a page
  // break and the paragraph after it, a table, a picture) has none until then:
  // the index would name no block for a page it begins, and the next opening,
  // which names every block, would read that page as breaking elsewhere.
  function nameBlocks() {
    if (!state.flow) return;
    try {
      BlockIds.ensureIds(state.flow);
    } catch {
      // without a minter those blocks stay unnamed, in the index too
    }
  }

  const LAYOUT_DIFFERS = 'The pages may break in different places than when this document was saved, because the ' +
    'fonts or settings on this computer differ. Check the layout before printing.';

  // Once per opened document, after the layout opening performed: the saved
  // stamp against one made now, and a word when they differ.
  async function compareLayoutStamp() {
    const m = state.manifest;
    const saved = m && m.layout;
    if (!saved || typeof saved !== 'object') return;
    const gen = state.loaded;
    let now;
    try {
      const starts = pageStartIds(state.unnamedAtOpen);
      now = await LayoutStamp.stamp(m.page, starts ? { pageStarts: starts } : {});
    } catch {
      return;
    }
    if (state.loaded !== gen) return;
    const diffs = LayoutStamp.compare(saved, now);
    if (!diffs.length) return;
    const status = el('status-saved');
    if (status) {
      status.title = 'Layout differs from when it was saved: ' +
        diffs.map((d) => d.what + ' was ' + d.was + ', now ' + d.is).join('; ');
    }
    toast(LAYOUT_DIFFERS, 'info');
  }

  root.EditorLinesStamp = { attachLineNumbers, compareLayoutStamp, drawLineNumbers, nameBlocks, pageStartIds };
})(typeof window !== 'undefined' ? window : globalThis);
