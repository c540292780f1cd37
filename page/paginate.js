// Pagination: lays the one continuous, editable flow out into pages.
//
// The document is stored as one column of blocks. Every pass first puts back
// whatever the previous pass cut and removes what it generated (`normalise`),
// then walks the blocks, ending a page with a non-editable spacer where the
// text must move on, cutting a block that crosses a page foot into a head and
// a continuation, and drawing footnotes at the foot of their page. The author's
// content never changes: a pass adds only generated elements and marks.
//
// One global object, `Paginate`, gathers the surface of the files it is built
// from, which the page loads before this one:
//   paginate-geometry.js  paper, margins, reserves, sections' places (pure);
//   paginate-plan.js      the rules over measured heights (pure);
//   paginate-flow.js      the marks, the document worked on, kinds of block;
//   paginate-caret.js     text offsets and the caret across a pass;
//   paginate-cut.js       cutting blocks and joining them back;
//   paginate-sections.js  blocks set in at their sections' widths;
//   paginate-measure.js   how a pass measures the flow;
//   paginate-page-end.js  ending a page: held spacers, notes, paper cuts;
//   paginate-resume.js    a pass resumed at an edit;
//   paginate-pass.js      one live pass (`PagePass`), with the two above.
// Node loads them through require, so the pure parts and the rejoining run
// in tests without a page.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Plan = root.PagePlan || require('./paginate-plan.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Caret = root.PaginateCaret || require('./paginate-caret.js');
  const Cut = root.PaginateCut || require('./paginate-cut.js');
  const PagePass = root.PagePass || require('./paginate-pass.js');
  const Measure = root.PaginateMeasure || require('./paginate-measure.js');
  const { saveCaret, restoreCaret, blockOf } = Caret;

  // Said by save, recovery and PDF export when `normalise` reports that the
  // flow could not be made whole: they write nothing rather than half-merged
  // markup.
  const NOT_WHOLE = 'The pages could not be joined back into one flow, so nothing was written. ' +
    'Try again after the next layout.';

  function now() {
    return typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now();
  }

  // Lays `flow` out into pages on the document's geometry `geom`, keeping the
  // selection. A pass holds its spacers back unless `exact` is asked for (by
  // the option or by `Paginate.exact`); when the held pass finds a block out
  // of place, its result is discarded and the pass runs again exact, and the
  // result carries `again` (the block found out of place). `ms`: the time
  // taken, both passes and the caret included.
  //
  // `options.resume` ({from, previous, budgetMs}) lays out from the page
  // before the block `from` only, keeping the pages of `previous` (the last
  // result on this flow) that the edit did not move; the result's `resumed`
  // is the first page laid out, and `more`, when the budget ran out, the
  // element to go on from.
  function repaginate(flow, geom, options) {
    const opts = options || {};
    const t0 = now();
    const keep = opts.keepCaret !== false;
    const saved = keep ? saveCaret(flow, true) : null;
    const exact = opts.exact === true || Paginate.exact === true;
    let result = null;
    if (opts.resume && !exact) {
      // From the edited block on; a pass that cannot be resumed, or whose
      // guesses were wrong, gives way to a whole one.
      const resumed = new PagePass(flow, geom, opts, false).run();
      if (!resumed.cannot && !resumed.failed) result = resumed;
    }
    if (!result) {
      const whole = opts.resume ? Object.assign({}, opts, { resume: null }) : opts;
      result = new PagePass(flow, geom, whole, exact).run();
      if (!exact && result.failed) {
        const again = result.failed;
        result = new PagePass(flow, geom, whole, true).run();
        result.again = again;
      }
    }
    delete result.failed;
    if (keep && saved) restoreCaret(flow, saved);
    result.ms = now() - t0;
    return result;
  }

  // A whole pass run in slices, for a long document's first layout, so that
  // the window can draw its first pages and take a click meanwhile.
  // `slice(ms, show)` sweeps on for about `ms` and then stops where a page has
  // just ended and answers null; once the sweep is done it answers the
  // result, the one `repaginate` gives for the same flow (the exact rerun
  // after a wrong guess is sliced too). With `show` the spacers held so far
  // are put into the flow, so the pages before the stop stand as they will
  // stay; that costs the engine a layout of the whole flow, which a slice
  // without it, the flow unchanged since the last, does not pay. `soFar()`
  // gives the pages so far. Nothing may change the flow between slices: when
  // something must, drop the pass and lay the flow out whole.
  function inSlices(flow, geom, options) {
    const opts = Object.assign({}, options || {}, { resume: null });
    const keep = opts.keepCaret !== false;
    let exact = opts.exact === true || Paginate.exact === true;
    let pass = new PagePass(flow, geom, opts, exact);
    let saved = null;
    let started = false;
    let swept = false;
    let again = null;
    let ms = 0;
    let result = null;

    // Puts the held spacers and the cuts made on paper into the flow; a
    // tail cut on paper that the sweep was to look at next is looked at in
    // the flow.
    function settle() {
      const piece = pass.cursor && pass.cursor.piece ? pass.cursor : null;
      pass.release();
      if (piece) pass.cursor = piece.node || piece.el.nextElementSibling;
    }

    function slice(budgetMs, show) {
      if (result) return result;
      Measure.useStepsOf(pass.doc);
      const t0 = now();
      const sliced = started;
      if (!started) {
        started = true;
        saved = keep ? saveCaret(flow, true) : null;
        pass.prepare();
      } else {
        // The frame may have scrolled since the last slice. A paragraph cut
        // on paper knows where its lines were on screen: it is cut in the
        // flow first, as the spacers are put in.
        const top = flow.getBoundingClientRect().top;
        if (top !== pass.flowTop && (pass.virtual.length || (pass.cursor && pass.cursor.piece))) settle();
        pass.flowTop = top;
      }
      for (;;) {
        let pages = pass.pages;
        while (pass.cursor) {
          pass.step();
          if (pass.pages === pages) continue;
          pages = pass.pages;
          if (pass.cursor && now() - t0 >= budgetMs) {
            if (show) settle();
            ms += now() - t0;
            return null;
          }
        }
        // The sweep done, what is left (every spacer put in, the guesses
        // checked) costs the engine a layout of the whole flow: a slice of
        // its own, unless the sweep was done within the first.
        if (!swept && sliced) {
          swept = true;
          ms += now() - t0;
          return null;
        }
        const done = pass.finish();
        if (done.failed && !exact) {
          again = done.failed;
          exact = true;
          swept = false;
          pass = new PagePass(flow, geom, opts, true);
          pass.prepare();
          continue;
        }
        result = done;
        break;
      }
      delete result.failed;
      if (again) result.again = again;
      if (keep && saved) restoreCaret(flow, saved);
      ms += now() - t0;
      result.ms = ms;
      return result;
    }

    function soFar() {
      const count = Math.max(1, Math.min(pass.pages, pass.pageGeoms.length));
      return { pages: count, pageGeoms: pass.pageGeoms.slice(0, count), pageSections: pass.pageSections.slice(0, count) };
    }

    return { slice, soFar };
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
    useDocument: Flow.useDocument,
    sectionLayout: Geometry.sectionLayout,
    planPages: Plan.planPages,
    repaginate,
    inSlices,
    normalise: Cut.normalise,
    mergeContinuation: Cut.mergeContinuation,
    joinInline: Cut.joinInline,
    breakable: Flow.breakable,
    keepWithNext: Flow.keepWithNext,
    floatingPicture: Flow.floatingPicture,
    saveCaret,
    restoreCaret,
    offsetOf: Caret.offsetOf,
    nodeAt: Caret.nodeAt,
    emptyBlockAt: Caret.emptyBlockAt,
    emptyBlocksAt: Caret.emptyBlocksAt,
    paperMm: Geometry.paperMm,
    geometry: Geometry.geometry,
    withReserve: Geometry.withReserve,
    deriveSet: Geometry.deriveSet,
    pageOf: Geometry.pageOf,
    mmToPx: Geometry.mmToPx,
    PAGE_SIZES: Geometry.PAGE_SIZES,
    pageFinder,
    // The cutting operations, for the layout's own tests and callers.
    cutOffset: Cut.cutOffset,
    cutTextBlock: Cut.cutTextBlock,
    cutContainer: Cut.cutContainer,
    columnCutOffset: Cut.columnCutOffset,
    cutColumns: Cut.cutColumns,
    cutSidebar: Cut.cutSidebar,
    unfill: Cut.unfill,
    lineHeightOf: Flow.lineHeightOf,
  };

  root.Paginate = Paginate;
  if (typeof module !== 'undefined' && module.exports) module.exports = Paginate;
})(typeof window !== 'undefined' ? window : globalThis);
