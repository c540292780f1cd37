// One live layout pass over the flow: `PagePass`. It walks the flow's blocks
// from the first, measuring each where the blocks above it have put it, ends a
// page with a non-editable spacer where the text must move on, cuts a block
// that crosses the foot of a page into a head and a continuation, and draws
// footnotes at the foot of their page. The author's content never changes: a
// pass adds only generated elements and marks.
//
// Positions are flow-relative CSS px: clientY − the flow's top + `shift`,
// where `shift` is the room the spacers held back so far will take.
//
// Reading a position after the flow changed lays the whole flow out again, so
// by default a spacer is not inserted when it is made: it is held, and the
// blocks below it are taken to be where they were, moved down by `shift`. A
// plain paragraph that crosses a page foot is likewise cut on paper first (a
// piece stands for its tail) and cut in the flow when the pass ends or when
// something needs the real tail. The pass then checks every block it measured
// against where the engine put it; a wrong guess reports `failed`, and the
// caller runs the pass again exact (every spacer inserted as it is made).
//
// The state of the pass lives in its fields and each phase is a method:
// `prepare` (rejoin the flow, bring derived content up to date, set the blocks
// in at their sections' widths), `step` (one element of the sweep), `finish`
// (insert what was held, check, draw the last page's notes, answer the
// result). `run` is the three in order.
//
// A resumed pass (`resume`: an edited block and the previous pass's result)
// keeps every page before the edit as it is and lays out from the page before
// the edited block's. It rejoins the old layout's cuts and removes its spacers
// only as the sweep reaches them, and at each old page start it meets it asks
// whether the new layout has come back to the old one (the page before ends
// at the same height on its page, so everything after is placed as before):
// then it stops and the old pages after it stand. Past its time budget it
// stops at the next old page start anyway, ending the page there so the
// pages stay whole, and answers `more`: the element to lay out from next time.
// The page ended there is marked short (`SHORT`): the layouts never meet at
// it, so a pass for a later edit may stop before it or lay out through it.
// What it cannot do (sections, columns, a block taller than a page) makes it
// answer `cannot`, and the caller runs a whole pass.
//
// A page with notes ends with a fill, the notes block and the page-starting
// spacer, held back together like a plain spacer when the notes' heights were
// learnt (see `learnNotes`), and its content leaves room for the notes its
// blocks refer to: a line with a reference goes on to the next page when its
// note would not fit under it.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Caret = root.PaginateCaret || require('./paginate-caret.js');
  const Cut = root.PaginateCut || require('./paginate-cut.js');
  const Sections = root.PaginateSections || require('./paginate-sections.js');
  const Measure = root.PaginateMeasure || require('./paginate-measure.js');
  const { FIT_SLACK, CHECK_SLACK, MIN_CHUNK, derive, deriveSet } = Geometry;
  const {
    MARKS, docOf, styleOf, px, isGenerated, nextContent, breakable, keepWithNext, floatingPicture, outOfFlow,
    lineHeightOf,
  } = Flow;
  const { GEN } = MARKS;
  const FOLLOWING = 4; // Node.DOCUMENT_POSITION_FOLLOWING
  // A paper cut's answer where the paragraph may not be cut at all.
  const UNCUT = Object.freeze({ uncut: true });
  const { textIndex, resolveIn } = Caret;
  const {
    lastFitting, cutOffset, cutTextBlock, cutBlock, cutsBetween, cuttable, normalise, mergeContinuation, joinInline,
  } = Cut;
  const { placeSections, markGenerated } = Sections;
  const { checkSlack, collapse, floor64, hasBox, outerMargin, prevMarginOf, plainLines, lineOf } = Measure;

  const DEFAULT_GAP = 24;
  const STAND_IN = 'data-orvelpage-stand-in';
  // Where a page with notes ended, kept on its page-starting spacer (a
  // property of the element, never markup) for a later resumed pass.
  const PAGE_END = Symbol('pageEnd');
  // On the spacer of a page a pass ended early, its budget spent: what follows
  // is still where the layout before the edit put it.
  const SHORT = 'data-orvelpage-short';
  // With a budget, the stretch made canonical grows this many old pages at a
  // time, so the pass meets an old page start, where it may stop, every few
  // pages.
  const STRETCH_PAGES = 2;
  // The engine reports a box in single-precision page coordinates, so far
  // down a long flow (300 pages) a height read back is off by up to 1/32 px
  // either way: notes whose sum is further from their block's height than
  // this do not stack as plain blocks do.
  const NOTE_SUM_SLACK = 0.25;

  // A block's border-box height from its used style: exact in the engine's
  // 64ths of a pixel wherever the block lies, where a box read far down a
  // long flow is off by up to 1/32 px, and the page ends held back with
  // notes add these heights up page after page.
  function boxHeight(el) {
    const cs = styleOf(el);
    const h = cs ? parseFloat(cs.height) : NaN;
    if (!Number.isFinite(h)) return el.getBoundingClientRect().height;
    if (cs.boxSizing === 'border-box') return h;
    return h + px(cs.paddingTop) + px(cs.paddingBottom) + px(cs.borderTopWidth) + px(cs.borderBottomWidth);
  }

  function now() {
    return typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now();
  }

  class PagePass {
    // `flow`: the flow element, attached and styled in its frame; `geom`: the
    // document's page geometry; `opts`: the options of `Paginate.repaginate`;
    // `exact`: insert every spacer as it is made (nothing held, nothing cut
    // on paper).
    constructor(flow, geom, opts, exact) {
      this.flow = flow;
      this.doc = docOf(flow);
      this.geom = geom;
      this.exact = exact;
      this.beforeLayout = typeof opts.beforeLayout === 'function' ? opts.beforeLayout : null;
      this.insets = opts.insets || null;
      this.notesFor = typeof opts.notesFor === 'function' ? opts.notesFor : null;
      this.gap = typeof opts.gap === 'number' && Number.isFinite(opts.gap) ? opts.gap : DEFAULT_GAP;
      // Page sets: a geometry with its reserve, and its first page's as
      // `first` when that reserves differently. `sets` by section id for the
      // sections with a paper of their own; `docSet` the document's.
      this.reserve = opts.reserve || {};
      this.rawSections = opts.sections || {};
      this.sets = {};
      for (const id of Object.keys(this.rawSections)) this.sets[id] = deriveSet(this.rawSections[id], this.reserve[id]);
      this.docSet = deriveSet(geom, this.reserve['']);
      // Sets a late element (a notes block) in at its section's width; null
      // without sections of their own.
      this.placeInset = null;

      // The page being filled: its set (`base`), its geometry (`cur`), its
      // section id ('' for the document's), its text height, where its text
      // begins, and the page count so far. `pending`: margins of a
      // continuous section, taken up at the next page end that names none.
      this.base = this.docSet;
      this.cur = this.base.first || this.base;
      this.section = '';
      this.contentHeight = this.cur.contentHeight;
      this.pageStart = this.cur.top;
      this.pages = 1;
      this.pending = null;
      // The block that begins the page; the block last moved whole to a new
      // page (never moved twice: a spacer carries the flow's margins, so a
      // moved block lands one margin below the page top).
      this.pageHead = null;
      this.movedWhole = null;

      // What the result reports: each page's geometry and section, the
      // element that begins each page after the first, and every element
      // that begins a page with its page number, the pages an oversize block
      // spans included, for numbering elements after it.
      this.pageGeoms = [this.cur];
      this.pageSections = [''];
      this.startsWith = [];
      this.pageMarks = [];
      // Every block measured, with the top and bottom the pass placed it at,
      // for the check at the end.
      this.measured = new Map();

      // The flow's client top, read once the flow is canonical; the spacers
      // held back ({spacer, before}), the room they take (`shift`), what the
      // latest one added, and whether any was held this pass; a spacer's own
      // margins, read from a probe spacer left at the end of the flow.
      this.flowTop = 0;
      this.shift = 0;
      this.held = [];
      this.heldDelta = 0;
      this.anyHeld = false;
      this.spacerMargins = null;
      this.probeSpacer = null;
      // An old page's spacer that a held one replaces when it is put in; an
      // old page's spacer given a new height then ({spacer, height}).
      this.replacing = null;
      this.resized = null;

      // Paragraphs cut on paper and not yet in the flow: [{el, pieces}], and
      // the part of `shift` that their pieces add.
      this.virtual = [];
      this.virtualShift = 0;
      this.cutFailed = false;

      // Notes of the page being filled, and the height of their block; what
      // one measurement of every note of the flow gave (see `learnNotes`).
      this.notes = [];
      this.notesHeight = 0;
      this.noteSizes = null;
      // Notes blocks held back and then inserted, checked at the end for the
      // height they were given.
      this.notesDrawn = [];

      // The sweep: what it looks at next (an element of the flow, a piece
      // of a paragraph cut on paper, or null when it is done) and its guard
      // against looking at one element for ever.
      this.cursor = null;
      this.lastEl = null;
      this.visits = 0;

      // A resumed pass: the edited block, the previous result, the time
      // budget (ms; 0 for none) and when the sweep began; the bottom of what
      // was placed last; the old page of each element that began one; the
      // element to go on from when the budget ran out; whether it gave up.
      this.resume = opts.resume || null;
      this.lastBottom = 0;
      this.oldPage = null;
      this.sweepStart = 0;
      this.more = null;
      this.moreSplit = false;
      this.converged = false;
      this.lastEdited = null;
      this.editSeen = false;
      this.windowEnd = null;
      this.cannot = false;
      this.oldTail = null;
      // What holds the room of the spacers taken out before the window's end,
      // and that room.
      this.standIn = null;
      this.standInRoom = 0;
    }

    // The whole pass: the result, or {failed} when a held spacer's guess was
    // wrong and the pass must be run again exact.
    run() {
      if (this.resume) {
        if (!this.prepareResume()) return { cannot: true };
      } else {
        this.prepare();
      }
      while (this.cursor) this.step();
      if (this.cannot) {
        this.dropStandIn();
        return { cannot: true };
      }
      return this.finish();
    }

    // Sets a resumed pass up: false when it cannot be resumed (the flow
    // holds what only a whole pass lays out, or the previous result does not
    // know where the edit's pages begin).
    prepareResume() {
      const flow = this.flow;
      const prev = this.resume.previous;
      if (this.exact || this.insets || Object.keys(this.rawSections).length || !prev || !prev.pageMarks) return false;
      if (flow.querySelector('[data-orvelpage-continuous], [data-orvelpage-colfill], [data-break]')) return false;
      const block = this.blockOf(this.resume.from);
      if (!block) return false;
      // The pass may stop only once it has laid out the last edited block.
      this.lastEdited = (this.resume.last && this.blockOf(this.resume.last)) || block;
      this.oldPage = new Map();
      for (const mk of prev.pageMarks) this.oldPage.set(mk.el, mk.page);
      // Back to the start of the page before the edited block's (a block
      // edited at the top of its page may now fit on the page before); a
      // slice going on from where the last one ended goes back to the page
      // it left short. A page that begins with the rest of a cut block begins
      // with it again: its head, before the edit, is cut where it was.
      const back = this.resume.back || 2;
      let start = null;
      let starts = 0;
      let found = false;
      for (let c = block; c; c = c.previousElementSibling) {
        if (isGenerated(c)) {
          if (c.hasAttribute('data-page-start')) starts += 1;
          continue;
        }
        start = c;
        if (starts >= back && this.oldPage.has(c)) {
          found = true;
          break;
        }
      }
      if (!start) return false;
      // Without a page start far enough back the pass begins at page 1,
      // whose head is not a page mark.
      const page = found ? this.oldPage.get(start) : 1;
      if (found) {
        const at = prev.startsWith.indexOf(start);
        const mark = prev.pageMarks.findIndex((mk) => mk.el === start);
        if (at < 0 || mark < 0 || page < 2) return false;
        this.startsWith = prev.startsWith.slice(0, at + 1);
        this.pageMarks = prev.pageMarks.slice(0, mark + 1);
      }
      this.pages = page;
      this.pageGeoms = prev.pageGeoms.slice(0, page - 1);
      this.pageSections = this.pageGeoms.map(() => '');
      this.cur = page === 1 ? this.base.first || this.base : this.base;
      this.pageGeoms.push(this.cur);
      this.pageSections.push('');
      this.contentHeight = this.cur.contentHeight;
      this.pageStart = this.pageStartOf(page);
      this.pageHead = start;

      // Read before anything changes, so that neither makes the engine lay
      // the flow out: the flow's top (its blocks do not move it) and a
      // spacer's margins, as the pass before found them (the same styles
      // and geometry, or it would not be resumed).
      this.flowTop = flow.getBoundingClientRect().top;
      this.spacerMargins = prev.spacerMargins || null;
      // The stretch from the start to two pages past the last edited block
      // is made canonical at once; the rest when the sweep gets there.
      this.windowEnd = this.pageStartAfter(this.lastEdited, 2);
      this.normaliseTo(start, this.windowEnd);
      // Derived content brought up to date before the pages kept as they
      // are (a contents list that took a heading's new words) moves what
      // they hold: a whole pass lays those out.
      if (this.beforeLayout && !this.derivedAfter(start)) return false;
      this.probe();
      this.noteSizes = prev.noteSizes || null;
      // The engine lays out the stretch just made canonical before the
      // sweep's clock starts, so the budget is the sweep's own work: the
      // first block's box is read here, where the sweep would read it first.
      hasBox(start);
      this.sweepStart = now();
      this.firstPage = page;
      this.cursor = start;
      return true;
    }

    // The block of the flow that holds `node` as the sweep will meet it once
    // the flow is made canonical: for a piece of a cut block, its head (the
    // join keeps the head); for what the layout put between blocks, or text
    // between them, the next block (or the last). A pass that never met the
    // edited block could neither stop nor end a slice: typing in the rest of
    // a paragraph cut across pages, or an undo whose change began at a page's
    // spacer, laid the rest of the document out in one go. Null for a node
    // outside the flow.
    blockOf(node) {
      const flow = this.flow;
      let b = node;
      while (b && b.parentNode !== flow) b = b.parentNode;
      if (!b) return null;
      if (b.nodeType !== 1 || isGenerated(b)) b = nextContent(b) || this.contentBefore(b);
      while (b && b.hasAttribute(MARKS.CONT)) {
        const head = this.contentBefore(b);
        if (!head || !head.hasAttribute(MARKS.CUT)) break;
        b = head;
      }
      return b;
    }

    // Brings derived content up to date (`beforeLayout`); false when that
    // changed anything before `start`.
    derivedAfter(start) {
      const records = Flow.changesBy(this.flow, () => this.beforeLayout(this.flow));
      const after = (node) => Boolean(start.compareDocumentPosition(node) & FOLLOWING) || start.contains(node);
      // A block added or taken out of the flow itself is placed by its neighbour.
      return records.every((r) => (r.target === this.flow ? Boolean(r.previousSibling) && after(r.previousSibling) : after(r.target)));
    }

    // Where page `n` (from 1) begins, flow-relative: each page before it
    // adds its text height, its bottom margin, the gap and the next page's
    // top margin, as ending a page does.
    pageStartOf(n) {
      const first = this.base.first || this.base;
      let y = first.top;
      for (let i = 1; i < n; i++) {
        const g = i === 1 ? first : this.base;
        y += g.contentHeight + this.gap + g.bottom + this.base.top;
      }
      return y;
    }

    contentBefore(el) {
      let c = el.previousElementSibling;
      while (c && isGenerated(c)) c = c.previousElementSibling;
      return c;
    }

    // Makes the old layout from `from` up to `end` (an old page start, or
    // null for the end of the flow) canonical in one go: its spacers go and
    // its cut blocks are joined back before anything is measured, so the
    // engine lays the flow out again once for the stretch, not once a page.
    // A block cut at `end` keeps its cut: its rest lies beyond.
    //
    // The engine is slow to lay out blocks that move up the page: taking a
    // page's spacer out before the last third of a 300-page flow costs it
    // 0.1 to 0.4 s (every block below moves up), where the same blocks moved
    // down cost it 10 ms. So the room the spacers before `end` took is held
    // by a stand-in just before `end` while the stretch is laid out, and
    // what lies past `end` stays where it was; `finish` takes the stand-in
    // out as it puts the new spacers in, which moves what lies past by as
    // much as the pages moved.
    //
    // `carried`: room an earlier stand-in holds (the caller takes it out),
    // which the new stand-in holds as well.
    normaliseTo(from, end, carried) {
      // The room is read before anything changes: a style read after a change
      // has the engine work out the styles again.
      let room = carried || 0;
      if (end) {
        for (let c = from; c && c !== end; c = c.nextElementSibling) {
          if (isGenerated(c) && (c.style.height || c.classList.contains('page-notes')) &&
            !c.hasAttribute('data-orvelpage-probe') && !c.hasAttribute(STAND_IN)) {
            room += this.roomOf(c);
          }
        }
      }
      for (let c = from; c && c !== end;) {
        if (isGenerated(c)) {
          const next = c.nextElementSibling;
          if (!c.hasAttribute('data-orvelpage-probe')) c.remove();
          c = next;
          continue;
        }
        while (c.hasAttribute(MARKS.CUT)) {
          let tail = c.nextElementSibling;
          while (tail && tail !== end && isGenerated(tail)) tail = tail.nextElementSibling;
          if (tail === end) break;
          if (!tail || !tail.hasAttribute(MARKS.CONT)) {
            c.removeAttribute(MARKS.CUT);
            break;
          }
          for (let g = c.nextElementSibling; g !== tail; g = c.nextElementSibling) g.remove();
          const cut = tail.hasAttribute(MARKS.CUT);
          mergeContinuation(c, tail);
          tail.remove();
          joinInline(c);
          c.normalize();
          if (!cut) c.removeAttribute(MARKS.CUT);
        }
        c = c.nextElementSibling;
      }
      if (end && room > 0) {
        const stand = this.makeSpacer('page-gap', room, 'gap');
        stand.setAttribute(STAND_IN, '1');
        stand.style.margin = '0';
        end.before(stand);
        this.standIn = stand;
        this.standInRoom = room;
      }
    }

    // What spacer `g` adds to the flow's height where it stands: its height,
    // and its margins as they collapse with its neighbours' in place of
    // theirs (read from styles only: the flow is not laid out for it; a
    // notes block's height is read from the layout not yet changed).
    roomOf(g) {
      const cs = styleOf(g);
      const gt = cs ? floor64(px(cs.marginTop)) : 0;
      const gb = cs ? floor64(px(cs.marginBottom)) : 0;
      const a = prevMarginOf(g);
      const next = g.nextElementSibling;
      const b = next && !isGenerated(next) ? outerMargin(next, 'top', 0) : 0;
      const h = g.style.height ? floor64(px(g.style.height)) : g.getBoundingClientRect().height;
      return h + collapse(a, gt) + collapse(gb, b) - collapse(a, b);
    }

    // Takes the stand-in out (see `normaliseTo`).
    dropStandIn() {
      if (this.standIn) this.standIn.remove();
      this.standIn = null;
      this.standInRoom = 0;
    }

    // The old page start `count` page starts after `el`, or null.
    pageStartAfter(el, count) {
      let n = 0;
      for (let c = el.nextElementSibling; c; c = c.nextElementSibling) {
        if (isGenerated(c) && c.hasAttribute('data-page-start')) {
          n += 1;
          if (n >= count) return c;
        }
      }
      return null;
    }

    // The stretch made canonical grows from `from`. Without a budget, once
    // the first stretch has not brought the pages back to the old ones, the
    // rest is made canonical at once and laid out as a whole pass would: each
    // growth costs the engine a layout of the flow. With a budget it grows a
    // few pages at a time, so that the pass reaches an old page start where
    // it may stop soon after its time is spent; the stand-in moves to the new
    // end holding the room it held as well, so nothing past it moves up.
    extendWindow(from) {
      const end = this.resume.budgetMs > 0 ? this.pageStartAfter(from, STRETCH_PAGES) : null;
      // The old stand-in goes once the room is read: a style read after a
      // change has the engine work out the styles of the whole flow again.
      const old = this.standIn;
      const carried = this.standInRoom;
      this.standIn = null;
      this.standInRoom = 0;
      this.normaliseTo(from, end, end ? carried : 0);
      if (old) old.remove();
      this.windowEnd = end;
      // A block cut across more pages than the stretch keeps a cut: the rest
      // is then made canonical at once.
      if (end && !isGenerated(from) && from.hasAttribute(MARKS.CUT)) {
        this.dropStandIn();
        this.normaliseTo(from, null);
        this.windowEnd = null;
      }
    }

    // In a resumed pass, where the sweep meets the old layout: the end of
    // the stretch made canonical (an old page start, where the pass may
    // stop), or a block cut there. True when the step is done.
    resumeStep(el) {
      if (isGenerated(el)) {
        if (el !== this.windowEnd) return false;
        if (this.stopAt(el)) return true;
        const next = el.nextElementSibling;
        this.extendWindow(el);
        this.cursor = next;
        return true;
      }
      if (el === this.lastEdited) this.editSeen = true;
      if (el.hasAttribute(MARKS.CUT)) {
        if (this.editSeen && el !== this.lastEdited && (this.stopAtCut(el) || this.spliceAtCut(el))) return true;
        this.extendWindow(el);
      }
      // A page break or a block kept with the next looks past itself.
      if (this.windowEnd && (el.hasAttribute('data-page-break') || keepWithNext(el))) {
        let g = el.nextElementSibling;
        while (g && isGenerated(g) && g !== this.windowEnd) g = g.nextElementSibling;
        if (g === this.windowEnd) this.extendWindow(el);
      }
      return false;
    }

    // At an old page start `spacer`: stop when the new layout has come back
    // to the old one, or, past the budget, end the page here. True when the
    // sweep stops.
    //
    // The old layout ended the page before `next` because it did not fit
    // (a block moved whole, or kept with its follower), with the page's
    // content ending where `next` begins; the spacer's height says where
    // that was on the page. When `next` begins at that height on the page
    // being filled now, the old spacer puts it where the old layout did.
    //
    // A page ended short by an earlier pass's budget says nothing of where
    // the layouts meet: the pass may only stop there again for its own budget.
    stopAt(spacer) {
      const next = spacer.nextElementSibling;
      if (!this.editSeen || !next || isGenerated(next) || next.hasAttribute(MARKS.CONT) || !this.oldPage.has(next) ||
        this.pageHead === next) return false;
      const short = spacer.hasAttribute(SHORT);
      const before = this.contentBefore(spacer);
      const top = this.lastBottom + collapse(before ? outerMargin(before, 'bottom', 0) : 0, outerMargin(next, 'top', 0));
      const oldPage = this.oldPage.get(next);
      const ends = spacer[PAGE_END];
      if (ends || this.notes.length) return this.stopAtNotes(spacer, next, top, oldPage, ends);
      const ended = oldPage - 1 === 1 ? this.base.first || this.base : this.base;
      const room = px(spacer.style.height) - (this.gap + ended.bottom + this.base.top);
      const samePages = (oldPage - 1 === 1) === (this.pages === 1);
      if (!short && samePages && room > FIT_SLACK &&
        Math.abs((ended.contentHeight - room) - (top - this.pageStart)) <= FIT_SLACK) {
        this.converged = true;
        this.keepOldPages(next, oldPage, this.pages + 1);
        this.cursor = null;
        return true;
      }
      if (!this.overBudget()) return false;
      // Out of time: the page ends before `next`, which begins the next page
      // as it began one before, so the old pages after it stand. The old
      // spacer gives way to the new one only when that is put in (`release`):
      // taken out now, every block below it would move up a page, which the
      // engine lays out slowly, and down again once the new one is in.
      this.replacing = spacer;
      this.breakPage(next, top).setAttribute(SHORT, '1');
      this.beginsPage(next);
      this.keepOldPages(next, oldPage, this.pages);
      this.more = next;
      this.moreSplit = true;
      this.cursor = null;
      return true;
    }

    // `stopAt` where the old page or the new one has notes: the old page's
    // end (`ends`: where its content ended on the page and the height of its
    // notes, kept on its page-starting spacer) must be the new one's, notes
    // and all, for `next` to begin the next page as it did. The page is then
    // ended here with the new page's notes, as the old one was, and the old
    // pages from `next` on stand.
    stopAtNotes(spacer, next, top, oldPage, ends) {
      const same = ends && this.notes.length && (oldPage - 1 === 1) === (this.pages === 1) &&
        Math.abs(ends.at - (top - this.pageStart)) <= FIT_SLACK && Math.abs(ends.notes - this.notesHeight) <= CHECK_SLACK;
      const over = !same && this.overBudget();
      if (!same && !over) return false;
      // The stand-in before the spacer goes first: the notes' fill is sized
      // from the margin of the block before it.
      this.dropStandIn();
      spacer.remove();
      this.breakPage(next, top);
      this.beginsPage(next);
      this.keepOldPages(next, oldPage, this.pages);
      if (same) this.converged = true;
      else this.more = next;
      this.moreSplit = true;
      this.cursor = null;
      return true;
    }

    // At a block `head` the old layout cut at a page's foot, not edited:
    // when it begins at the height on its page where the old layout had it,
    // it is cut as before, and the pass stops with the old cut and the old
    // pages after it standing. Where the old layout had it is read back from
    // the spacer after the head: its height says where the head ended.
    stopAtCut(head) {
      if (this.notes.length) return false;
      const tail = nextContent(head);
      if (!tail || !tail.hasAttribute(MARKS.CONT) || !this.oldPage.has(tail)) return false;
      let spacer = null;
      for (let g = head.nextElementSibling; g && g !== tail; g = g.nextElementSibling) {
        if (g.hasAttribute('data-page-start')) spacer = g;
      }
      if (!spacer) return false;
      const oldPage = this.oldPage.get(tail);
      const ended = oldPage - 1 === 1 ? this.base.first || this.base : this.base;
      const room = px(spacer.style.height) - (this.gap + ended.bottom + this.base.top);
      const m = this.measure(head);
      const oldTop = ended.contentHeight - room - (m.bottom - m.top);
      const samePages = (oldPage - 1 === 1) === (this.pages === 1);
      if (!samePages || room <= FIT_SLACK || Math.abs(oldTop - (m.top - this.pageStart)) > FIT_SLACK) return false;
      this.converged = true;
      this.keepOldPages(tail, oldPage, this.pages + 1);
      this.cursor = null;
      return true;
    }

    // Past the budget at a block `head` the old layout cut at a page's
    // foot: the page ends before it, the head (cut as before) fills the next
    // page alone, and its old rest begins the page after, so the old pages
    // from there stand; the next slice goes on from the head.
    spliceAtCut(head) {
      if (!this.overBudget() || this.notes.length) return false;
      const tail = nextContent(head);
      if (!tail || !tail.hasAttribute(MARKS.CONT) || !this.oldPage.has(tail)) return false;
      let spacer = null;
      for (let g = head.nextElementSibling; g && g !== tail; g = g.nextElementSibling) {
        if (g.hasAttribute('data-page-start')) spacer = g;
        else if (isGenerated(g) && !g.hasAttribute(STAND_IN)) return false;
      }
      if (!spacer) return false;
      if (this.pageHead !== head) {
        const m = this.measure(head);
        this.breakPage(head, m.top).setAttribute(SHORT, '1');
        this.beginsPage(head);
      }
      const m = this.measure(head);
      this.measured.set(head, m);
      const gapPx = this.gap + this.cur.bottom + this.base.top;
      // Its old spacer ends the head's page now. Set at once, the new height
      // would move every block below down by most of a page, to be laid out
      // so by the next read, and up again when the spacers go in: the engine
      // is slow to move blocks up (see `release`). It is set with them.
      this.resized = { spacer, height: Math.max(0, this.pageStart + this.contentHeight - m.bottom) + gapPx + 'px' };
      this.keepOldPages(tail, this.oldPage.get(tail), this.pages + 1);
      this.more = head;
      this.moreSplit = false;
      this.cursor = null;
      return true;
    }

    overBudget() {
      const budget = this.resume.budgetMs || 0;
      return budget > 0 && now() - this.sweepStart >= budget && this.pages - this.firstPage >= 2;
    }

    // The old layout's pages from `el`'s on, which now begins page `page`.
    keepOldPages(el, oldPage, page) {
      const prev = this.resume.previous;
      const shift = page - oldPage;
      const from = prev.pageMarks.findIndex((mk) => mk.el === el);
      const at = prev.startsWith.indexOf(el);
      this.oldTail = {
        shift,
        marks: prev.pageMarks.slice(from).map((mk) => ({ el: mk.el, page: mk.page + shift }))
          .filter((mk) => mk.el !== el || !this.pageMarks.some((m) => m.el === el)),
        starts: prev.startsWith.slice(at).filter((x) => x !== el || !this.startsWith.includes(el)),
        geoms: prev.pageGeoms.slice(oldPage - 1),
        count: prev.pages - oldPage + 1,
      };
    }

    // Makes the flow canonical (every cut joined back, everything generated
    // removed), brings derived content up to date, sets the blocks in at
    // their sections' widths, and points the sweep at the first block.
    prepare() {
      const flow = this.flow;
      normalise(flow);
      if (this.beforeLayout) this.beforeLayout(flow);
      this.placeInset = placeSections(flow, this.insets);
      this.learnNotes();
      this.flowTop = flow.getBoundingClientRect().top;
      if (!this.exact) this.probe();
      this.cursor = flow.firstElementChild;
    }

    // Handles what the sweep looks at and moves `cursor` on: to the next
    // element, to the same element again when a page was ended before it,
    // to a tail just cut, or to null when nothing is left.
    step() {
      const el = this.cursor;
      if (el.piece) {
        this.stepPiece(el);
        return;
      }
      if (this.resume && this.resumeStep(el)) return;
      // Progress: the same element is measured again only after a page was
      // ended before it, which makes it its page's head; a third look at it
      // without that would be a loop, so it is then left where it is.
      if (el === this.lastEl) this.visits += 1;
      else {
        this.lastEl = el;
        this.visits = 0;
      }
      if (this.visits > 2 || isGenerated(el) || outOfFlow(el) || !hasBox(el)) {
        this.cursor = el.nextElementSibling;
        return;
      }
      // The first block of the document begins page 1 as any page head does:
      // its own top margin must not move it off an empty first page.
      if (!this.pageHead) this.pageHead = el;
      const m = this.measure(el);
      this.measured.set(el, m);
      const mine = this.notesFor ? this.notesFor(el) : null;
      const withMine = mine && mine.length ? this.notesBlockHeight(this.notes.concat(mine)) : this.notesHeight;
      // Under notes the page also keeps the block's bottom margin, which
      // stands between it and the notes when it is the page's last.
      const limit = this.pageStart + this.contentHeight - withMine - (withMine > 0 ? this.marginUnder(el) : 0);
      const headHere = el === this.pageHead;

      if (el !== this.movedWhole && !headHere && m.top > this.pageStart + FIT_SLACK && this.floatRunsPast(el, limit)) {
        this.breakPage(el, m.top);
        this.movedWhole = el;
        this.beginsPage(el);
        return;
      }
      if (el.hasAttribute('data-orvelpage-continuous') && el.hasAttribute('data-section')) {
        this.holdSectionMargins(el);
        this.cursor = el.nextElementSibling;
        return;
      }
      if (el.hasAttribute('data-page-break')) {
        this.pageBreak(el, m, mine);
        return;
      }
      if (m.bottom <= limit + FIT_SLACK) {
        this.fits(el, m, limit, headHere, mine, withMine);
        return;
      }
      this.crosses(el, m, limit, headHere, mine);
    }

    // A tail cut on paper begins its page: it fits, is cut on paper again,
    // or the cuts so far are made in the flow and the sweep goes on there.
    stepPiece(piece) {
      const m = { top: piece.top, bottom: piece.bottom };
      const limit = this.pageStart + this.contentHeight - this.notesHeight;
      if (m.bottom <= limit + FIT_SLACK) {
        this.lastBottom = m.bottom;
        this.cursor = piece.el.nextElementSibling;
        return;
      }
      const tail = !this.notes.length && limit - m.top > MIN_CHUNK ? this.paperCut(piece, m, limit) : null;
      if (tail) {
        this.cursor = tail;
        return;
      }
      this.materialize();
      this.cursor = piece.node || piece.el.nextElementSibling;
    }

    // True when `el` floats a picture whose bottom (with its own bottom
    // margin) runs past the page's limit.
    floatRunsPast(el, limit) {
      const pic = floatingPicture(el);
      if (!pic) return false;
      const cs = styleOf(pic);
      const pb = pic.getBoundingClientRect().bottom - this.flowTop + this.shift + (cs ? px(cs.marginBottom) : 0);
      return pb > limit + FIT_SLACK;
    }

    // A continuous section mark: its top and bottom margins are held
    // pending, to be taken up at the next page end, when its paper is the
    // same as the page's and those margins differ; otherwise nothing is.
    holdSectionMargins(el) {
      const base = this.base;
      const sid = el.getAttribute('data-section');
      const raw = this.rawSections[sid] || this.geom;
      const g = deriveSet(raw, this.reserve[this.section]);
      const differs = ['marginTop', 'marginBottom', 'top', 'bottom'].some((k) => Math.abs(g[k] - base[k]) > FIT_SLACK);
      if (Math.abs(g.width - base.width) <= 1 && Math.abs(g.height - base.height) <= 1 && differs) {
        const mm = base.marginsMm.slice();
        mm[0] = g.marginsMm[0];
        mm[2] = g.marginsMm[2];
        this.pending = derive(base, {
          top: g.top, bottom: g.bottom, marginTop: g.marginTop, marginBottom: g.marginBottom, marginsMm: mm,
        });
      } else {
        this.pending = null;
      }
    }

    // A page or section break: the page ends before the next element (and
    // once more for a section that must start on an odd or even page).
    pageBreak(el, m, mine) {
      const next = nextContent(el);
      if (!next) {
        this.cursor = null;
        return;
      }
      const sid = el.getAttribute('data-section');
      const kind = el.getAttribute('data-break');
      if (sid !== null) {
        const own = Object.prototype.hasOwnProperty.call(this.sets, sid);
        const set = own ? this.sets[sid] : this.docSet;
        this.breakPage(next, m.bottom, set, own ? sid : '', own);
        if ((kind === 'oddPage' && this.pages % 2 === 0) || (kind === 'evenPage' && this.pages % 2 === 1)) {
          this.breakPage(next, this.pageStart, set, own ? sid : '', own);
        }
      } else {
        this.pending = null;
        const base = this.base;
        this.breakPage(next, m.bottom, base);
        if ((kind === 'oddPage' && this.pages % 2 === 0) || (kind === 'evenPage' && this.pages % 2 === 1)) {
          this.breakPage(next, this.pageStart, base);
        }
      }
      this.joinNotes(mine);
      this.beginsPage(next);
      this.cursor = next;
    }

    // A block that fits stays, unless it keeps with a follower that would
    // not get room enough below it: then both go to the next page.
    fits(el, m, limit, headHere, mine, withMine) {
      if (!headHere && m.top > this.pageStart + FIT_SLACK && keepWithNext(el)) {
        const f = nextContent(el);
        if (f && hasBox(f)) {
          const fm = this.measure(f);
          const room = limit - m.bottom;
          const need = breakable(f) ? Math.min(fm.bottom - fm.top, 2 * lineHeightOf(f)) : fm.bottom - m.bottom;
          if (room < need - FIT_SLACK) {
            this.breakPage(el, m.top);
            this.beginsPage(el);
            return;
          }
        }
      }
      if (mine && mine.length) {
        this.notes = this.notes.concat(mine);
        this.notesHeight = withMine;
      }
      this.lastBottom = m.bottom;
      this.cursor = el.nextElementSibling;
    }

    // A block that crosses the page's limit is cut (on paper or in the
    // flow), else moved whole to the next page, else, when it begins its
    // page and is taller than the page, left to overflow.
    crosses(el, m, limit, headHere, mine) {
      const available = limit - m.top;
      let tail = null;
      let hm = null;
      // Under notes (the page's or the block's own) the head is measured
      // once cut: its lines' ends were only estimated, and one taller than
      // the rest would put the notes past the page's foot.
      const underNotes = (mine && mine.length) || this.notes.length;
      if (underNotes && !el.classList.contains('s-columns') && cuttable(el, this.contentHeight)) {
        ({ tail, hm } = this.cutWithNotes(el, m, headHere, !(mine && mine.length)));
      } else if (available > MIN_CHUNK && cuttable(el, this.contentHeight)) {
        const piece = this.exact ? null : this.paperCut(el, m, limit);
        if (piece && piece !== UNCUT) {
          this.cursor = piece;
          return;
        }
        if (piece !== UNCUT) tail = cutBlock(el, available, this.contentHeight);
      }
      if (tail) {
        if (!hm) {
          hm = this.measure(el);
          this.joinNotes(this.notesFor ? this.notesFor(el) : null);
        }
        this.measured.set(el, hm);
        this.breakPage(tail, hm.bottom);
        this.beginsPage(tail);
        this.cursor = tail;
        return;
      }
      if (m.top > this.pageStart + FIT_SLACK && el !== this.movedWhole && !headHere) {
        this.movedWhole = el;
        this.breakPage(el, m.top);
        this.beginsPage(el);
        return;
      }
      this.overflow(el, m, mine);
    }

    // Cuts `el` (measured at `m`), which refers to notes or crosses the foot
    // of a page with notes, where the page holds its head, the page's notes
    // and the notes the head refers to: a line with a reference goes to the
    // next page with the rest when its note would not fit under it. The first
    // try leaves room for the page's notes so far only; while the head's own
    // notes do not fit under it, it is tried again higher, so the head only
    // shrinks and the loop ends. A paragraph is tried on its text without
    // being cut (the head's notes are those of a copy of it) and cut when
    // they fit; a head cut lower than its lines were read, like a table or
    // list cut, is joined again.
    // A block beginning its page whose first note alone is too tall for any
    // page keeps the first cut: its notes run on past the page. Answers the
    // tail (null when the block is not cut) and the head's bottom, its notes
    // joined to the page's. `noRefs`: the block refers to no note.
    cutWithNotes(el, m, headHere, noRefs) {
      const pageBottom = this.pageStart + this.contentHeight - this.marginUnder(el);
      const first = pageBottom - this.notesHeight - m.top;
      const text = !cutsBetween(el);
      const done = (tail) => {
        if (!tail) return { tail: null, hm: null };
        this.joinNotes(this.notesFor(el));
        return { tail, hm: this.measure(el) };
      };
      let room = first;
      while (room > MIN_CHUNK) {
        let tail = null;
        let k = null;
        let own;
        if (text) {
          k = cutOffset(el, room);
          if (k !== null && k > 0 && k < textIndex(el).total) own = noRefs ? [] : this.notesFor(this.headCopy(el, k)) || [];
        } else {
          tail = cutBlock(el, room, this.contentHeight);
          if (tail) own = this.notesFor(el) || [];
        }
        if (!own) {
          // The whole block fits above its notes: try above its last line.
          if (m.bottom - m.top <= room + FIT_SLACK) {
            room = Math.min(room, m.bottom - m.top) - 1;
            continue;
          }
          break;
        }
        const need = own.length ? this.notesBlockHeight(this.notes.concat(own)) : this.notesHeight;
        const below = pageBottom - need - m.top;
        if (text) {
          if (below < room - FIT_SLACK) {
            room = below;
            continue;
          }
          // The head's lines were read from its glyphs: taller lines (a
          // larger font on one) can end it lower than the room.
          tail = cutTextBlock(el, k);
          if (!tail) break;
        }
        const hm = this.measure(el);
        if (hm.bottom - m.top <= below + FIT_SLACK) return done(tail);
        this.rejoin(el, tail);
        // Lower by as much as the head ran past its room, so every try is
        // higher than the last.
        const h = hm.bottom - m.top;
        room = Math.min(below, h - 1, room - 1) - Math.max(0, h - room);
      }
      if (!headHere || first <= MIN_CHUNK) return { tail: null, hm: null };
      return done(cutBlock(el, first, this.contentHeight));
    }

    // A detached copy of `el`'s content before text offset `k`.
    headCopy(el, k) {
      const p = resolveIn(textIndex(el), k, true);
      const r = this.doc.createRange();
      r.setStart(el, 0);
      if (p) r.setEnd(p.node, p.offset);
      const copy = this.doc.createElement('div');
      copy.appendChild(r.cloneContents());
      return copy;
    }

    // The bottom margin under `el` where notes follow it (none below zero).
    marginUnder(el) {
      return Math.max(0, outerMargin(el, 'bottom', 0));
    }

    // Joins a tail just cut from `head` back to it.
    rejoin(head, tail) {
      for (let g = head.nextElementSibling; g && g !== tail; g = head.nextElementSibling) g.remove();
      mergeContinuation(head, tail);
      tail.remove();
      joinInline(head);
      head.normalize();
      head.removeAttribute(MARKS.CUT);
    }

    // The block begins its page and is taller than it: it overflows and the
    // flow is realigned to a page boundary under it.
    overflow(el, m, mine) {
      if (this.resume) {
        this.cannot = true;
        this.cursor = null;
        return;
      }
      this.joinNotes(mine);
      // The pages spanned reach to the bottom of the notes drawn under it.
      let bottom = m.bottom;
      if (this.notes.length) {
        this.release();
        const block = this.makeNotes(this.notes);
        el.after(block);
        this.placeNotes(block);
        bottom = Math.max(bottom, this.measure(block).bottom);
        this.notes = [];
        this.notesHeight = 0;
      }
      let spans = Math.max(1, Math.ceil((m.bottom - m.top) / this.contentHeight));
      const step = this.contentHeight + this.gap + this.cur.bottom + this.cur.top;
      while (this.pageStart + (spans - 1) * step + this.contentHeight < bottom - FIT_SLACK) spans += 1;
      // The next block: past the notes just drawn under it (and the probe).
      let nx = el.nextElementSibling;
      while (nx && isGenerated(nx)) nx = nx.nextElementSibling;
      if (!nx) {
        // Nothing follows: the pages the block covers are the last ones.
        for (let k = 1; k < spans; k++) this.recordPage(this.cur);
        this.pages += spans - 1;
        this.cursor = null;
        return;
      }
      const cur = this.cur;
      const nextStart = this.pageStart + spans * (this.contentHeight + this.gap + cur.bottom + cur.top);
      for (let k = 0; k < spans; k++) this.recordPage(cur);
      const prev = nx.previousElementSibling;
      const prevBottom = prev ? this.measure(prev).bottom : this.pageStart;
      const spacer = this.makeSpacer('page-gap', Math.max(0, nextStart - prevBottom), 'gap');
      this.insertSpacer(spacer, nx);
      this.pageStart = nextStart;
      this.pages += spans;
      this.pageMarks.push({ el: nx, page: this.pages });
      this.pageHead = nx;
      this.cursor = nx;
    }

    // Inserts what is still held, checks the guesses, draws the last page's
    // notes and answers the result: {pages, startsWith, pageMarks,
    // pageGeoms, pageSections}, or {failed} with the first block found out
    // of place.
    finish() {
      const flow = this.flow;
      this.release();
      this.dropStandIn();
      if (this.probeSpacer) this.probeSpacer.remove();

      const failed = this.cutFailed ? { tag: 'cut', className: '', index: -1 } : this.check();
      if (failed) return { failed };

      if (this.notes.length) this.drawLastNotes();
      this.holdNotesHeights();
      if (this.placeInset) markGenerated(flow);
      if (this.oldTail) {
        // The pages before the stop are this pass's, the rest the old ones.
        const t = this.oldTail;
        const before = this.pages - (this.moreSplit ? 1 : 0);
        const geoms = this.pageGeoms.slice(0, before).concat(t.geoms);
        return {
          pages: before + t.count,
          startsWith: this.startsWith.concat(t.starts),
          pageMarks: this.pageMarks.concat(t.marks),
          pageGeoms: geoms,
          pageSections: geoms.map(() => ''),
          resumed: this.firstPage,
          more: this.more,
          noteSizes: this.noteSizes,
          spacerMargins: this.spacerMargins,
        };
      }
      const count = Math.max(1, this.pages);
      return {
        pages: count,
        startsWith: this.startsWith,
        pageMarks: this.pageMarks,
        pageGeoms: this.pageGeoms.slice(0, count),
        pageSections: this.pageSections.slice(0, count),
        resumed: this.resume ? this.firstPage : 0,
        noteSizes: this.noteSizes,
        spacerMargins: this.spacerMargins,
      };
    }

    // With spacers held: the first measured block that is not where the
    // pass placed it (its top or its bottom off by more than a tenth of a
    // pixel), or null. The bottom is checked too: a block that wraps
    // differently once the spacers are in changes its height.
    check() {
      if (!this.anyHeld || this.exact) return null;
      const flow = this.flow;
      const flowTop = this.flowTop;
      const kids = Array.from(flow.children);
      for (const [block, at] of this.measured) {
        if (!block.isConnected || !hasBox(block)) continue;
        const r = block.getBoundingClientRect();
        const top = r.top - flowTop;
        const bottom = r.bottom - flowTop;
        if (Math.abs(top - at.top) > checkSlack(top) || Math.abs(bottom - at.bottom) > checkSlack(bottom)) {
          return {
            tag: block.tagName.toLowerCase(), className: block.className, index: kids.indexOf(block),
            top: at.top, bottom: at.bottom, realTop: top, realBottom: bottom,
          };
        }
      }
      // A notes block held back must be as tall as its notes were taken to be.
      for (const g of this.notesDrawn) {
        const real = boxHeight(g.block);
        if (Math.abs(real - g.notesHeight) > CHECK_SLACK) {
          return { tag: 'div', className: g.block.className, index: kids.indexOf(g.block), height: g.notesHeight, realHeight: real };
        }
      }
      return null;
    }

    // Every notes block grows no taller than it was laid out: the browser
    // that prints the pages may set a note a line taller (where a note
    // number's raised box enlarges it, or a line wraps a word earlier), and
    // a notes block grown so ran past its page's foot and printed its last
    // note at the top of the next sheet, above the margin. (A height of its
    // own would keep its last note's margin inside it, and move what follows.)
    holdNotesHeights() {
      for (const n of this.flow.querySelectorAll(':scope > .page-notes')) {
        const cs = styleOf(n);
        const h = cs ? parseFloat(cs.height) : NaN;
        if (Number.isFinite(h)) n.style.maxHeight = h + 'px';
      }
    }

    // The notes left at the end go to the foot of the last page, under the
    // last block that has a box (the footnote store at the end of the flow
    // is hidden, and a hidden element measures as sitting at the top).
    drawLastNotes() {
      const flow = this.flow;
      let lastBlock = null;
      for (let c = flow.lastElementChild; c; c = c.previousElementSibling) {
        if (!isGenerated(c) && hasBox(c)) {
          lastBlock = c;
          break;
        }
      }
      const contentBottom = lastBlock ? lastBlock.getBoundingClientRect().bottom - this.flowTop : this.pageStart;
      const pageBottom = this.pageStart + this.contentHeight;
      const fill = this.makeFill(pageBottom - this.notesHeight - contentBottom - 1);
      flow.appendChild(fill);
      const block = this.makeNotes(this.notes);
      flow.appendChild(block);
      this.placeNotes(block);
      this.settle(fill, block, pageBottom);
    }

    // Where `el` is, flow-relative, the held spacers counted.
    measure(el) {
      const r = el.getBoundingClientRect();
      return { top: r.top - this.flowTop + this.shift, bottom: r.bottom - this.flowTop + this.shift };
    }

    makeSpacer(cls, h, value) {
      const s = this.doc.createElement('div');
      s.className = cls;
      s.setAttribute(GEN, value);
      s.setAttribute('contenteditable', 'false');
      s.style.height = Math.max(0, h) + 'px';
      return s;
    }

    makeNotes(list) {
      const n = this.doc.createElement('div');
      n.className = 'page-notes';
      n.setAttribute(GEN, 'notes');
      n.setAttribute('contenteditable', 'false');
      for (const p of list) n.appendChild(p.cloneNode(true));
      return n;
    }

    placeNotes(n) {
      if (this.placeInset) this.placeInset(n, this.section);
    }

    // The height of a notes block holding `list`: worked out from the notes'
    // own heights when each was measured at the start of the pass, else
    // measured at the end of the flow at the current section's width.
    notesBlockHeight(list) {
      if (!list.length) return 0;
      const sizes = this.noteSizes;
      if (sizes) {
        let sum = sizes.chrome + (list.length - 1) * sizes.gap;
        for (const p of list) {
          const h = sizes.heights.get(p.outerHTML);
          if (h === undefined) {
            sum = -1;
            break;
          }
          sum += h;
        }
        if (sum >= 0) return sum;
      }
      const n = this.makeNotes(list);
      this.flow.appendChild(n);
      this.placeNotes(n);
      const h = boxHeight(n);
      n.remove();
      return h;
    }

    // Each measurement of a notes block changes the flow, so the next position
    // read lays the whole flow out again (10 to 20 ms at 300 pages, for every
    // note). So every note of the flow is measured once, in one block at its
    // end: a notes block of plain notes (nothing in them a block or a float, so
    // no margin of theirs reaches past them) is as high as its own top and
    // bottom (`chrome`), its notes, and the same room between each two. Three
    // blocks are measured together, all the notes, the first alone and the
    // first two, and the sum is checked against the first block's height;
    // without sections of their own widths only, where every notes block has
    // the flow's width.
    learnNotes() {
      if (!this.notesFor || this.placeInset) return;
      const all = this.notesFor(this.flow) || [];
      if (all.length < 2) return;
      const blocks = [this.makeNotes(all), this.makeNotes(all.slice(0, 1)), this.makeNotes(all.slice(0, 2))];
      for (const b of blocks) this.flow.appendChild(b);
      const height = boxHeight;
      const [whole, one, two] = blocks.map(height);
      const own = Array.from(blocks[0].children, (p) => (this.plainNote(p) ? height(p) : -1));
      const topMargin = outerMargin(blocks[0], 'top', 0);
      const bottomMargin = outerMargin(blocks[0], 'bottom', 0);
      for (const b of blocks) b.remove();
      if (own[0] < 0 || own[1] < 0) return;
      const chrome = one - own[0];
      const gap = two - own[0] - own[1] - chrome;
      const sum = own.reduce((a, h) => a + h, chrome + (own.length - 1) * gap);
      if (own.every((h) => h >= 0) && Math.abs(sum - whole) > NOTE_SUM_SLACK) return;
      const heights = new Map();
      own.forEach((h, i) => {
        if (h >= 0) heights.set(all[i].outerHTML, h);
      });
      this.noteSizes = { chrome, gap, heights, topMargin, bottomMargin };
    }

    // True when nothing inside the note `p` (in a notes block in the flow)
    // is a block or a float.
    plainNote(p) {
      for (const e of p.querySelectorAll('*')) {
        const cs = styleOf(e);
        if (!cs || !cs.display.startsWith('inline') || cs.float !== 'none' || cs.position !== 'static') return false;
      }
      return true;
    }

    // A spacer's own margins, read from a probe spacer that stays at the end
    // of the flow for the pass (taking it out again would lay the flow out
    // once more for nothing).
    probe() {
      if (!this.spacerMargins) {
        const probe = this.makeSpacer('page-gap', 1, 'gap');
        probe.setAttribute('data-orvelpage-probe', '1');
        this.flow.appendChild(probe);
        this.probeSpacer = probe;
        const cs = styleOf(probe);
        this.spacerMargins = { top: cs ? floor64(px(cs.marginTop)) : 0, bottom: cs ? floor64(px(cs.marginBottom)) : 0 };
      }
      return this.spacerMargins;
    }

    // Holds `spacer` back for the block (or piece) `before`; answers what
    // it adds to every position below it: its height, and its margins as
    // they collapse with the blocks around it in place of theirs.
    hold(spacer, before) {
      const g = this.probe();
      let a;
      let b;
      if (before.piece) {
        b = before.info.mt;
        a = before.info.mb;
      } else {
        b = outerMargin(before, 'top', 0);
        // A spacer about to be replaced is not there for the margins.
        const gone = this.replacing && before.previousElementSibling === this.replacing;
        a = prevMarginOf(gone ? this.replacing : before);
      }
      const last = this.held[this.held.length - 1];
      if (last && last.before === before) a = g.bottom;
      const delta = floor64(px(spacer.style.height)) + collapse(a, g.top) + collapse(g.bottom, b) - collapse(a, b);
      this.shift += delta;
      this.held.push({ spacer, before });
      this.anyHeld = true;
      return delta;
    }

    // Makes the cuts made on paper, then inserts every held spacer, all
    // before the engine lays the flow out again. What lies past the pass's
    // stretch then moves only as far as the pages moved: the engine takes
    // 50 to 150 ms to move the rest of a 300-page flow up by 100 px or more,
    // where moving it down, or up by a line, takes it a few ms.
    release() {
      this.materialize();
      for (const h of this.held) {
        const put = h.group ? [h.group.fill, h.group.block, h.spacer] : [h.spacer];
        for (const e of put) {
          if (h.before) h.before.before(e);
          else this.flow.appendChild(e);
        }
        if (h.group) this.notesDrawn.push(h.group);
      }
      if (this.replacing) this.replacing.remove();
      this.replacing = null;
      if (this.resized) this.resized.spacer.style.height = this.resized.height;
      this.resized = null;
      this.held = [];
      this.shift = 0;
    }

    insertSpacer(spacer, before) {
      if (this.exact) {
        if (before) before.before(spacer);
        else this.flow.appendChild(spacer);
      } else {
        this.heldDelta = this.hold(spacer, before);
      }
    }

    // A page's end with its notes, held back as one block when the notes'
    // height was worked out from their learnt heights and they fit under the
    // content: a fill, the notes block and the page-starting spacer, to be
    // inserted before `before` together. Null when the page's end must be
    // inserted and measured where it goes (an exact pass, notes not learnt,
    // or notes taller than the room left).
    //
    // The fill is a block formatting context with no margins, so the last
    // block's bottom margin alone stands between the content and the fill,
    // at any height of the fill, zero included.
    heldNotes(before, contentBottom, pageBottom, gapPx) {
      const sizes = this.noteSizes;
      if (this.exact || !sizes || before.piece || this.placeInset) return null;
      if (!this.notes.every((p) => sizes.heights.has(p.outerHTML))) return null;
      const g = this.probe();
      const { a, fillHeight, notesBottom } = this.fillFor(before, contentBottom, pageBottom, sizes.topMargin);
      if (fillHeight < 0) return null;
      const fill = this.makeFill(fillHeight);
      const block = this.makeNotes(this.notes);
      const spacer = this.makeSpacer('page-gap', Math.max(0, pageBottom - notesBottom) + gapPx, 'gap');
      const between = collapse(sizes.bottomMargin, g.top);
      const height = fillHeight + sizes.topMargin + floor64(this.notesHeight) + between + floor64(px(spacer.style.height));
      return { fill, block, spacer, a, height, notesHeight: this.notesHeight };
    }

    // The fill that puts the page's notes (their block's top margin
    // `topMargin`) on the foot of the page: its height (below zero when they
    // do not fit under the content), the margin above it and where the
    // notes end. A page ended before a block moved on ends at the bottom of
    // the block placed before it.
    fillFor(before, contentBottom, pageBottom, topMargin) {
      const a = prevMarginOf(before);
      const prev = this.contentBefore(before);
      const at = prev && !this.virtual.some((v) => v.el === prev) ? this.measured.get(prev) : null;
      const bottom = at && at.bottom > this.pageStart && at.bottom < contentBottom ? at.bottom : contentBottom;
      const fillHeight = floor64(pageBottom - this.notesHeight - bottom - a - topMargin);
      return { a, fillHeight, notesBottom: bottom + a + fillHeight + topMargin + this.notesHeight };
    }

    // Holds a page's end with its notes (see `heldNotes`) as one spacer
    // would be held: its room, its own margins being the fill's (none) above
    // and the spacer's below.
    holdGroup(group, before) {
      const g = this.probe();
      const b = outerMargin(before, 'top', 0);
      const a = group.a;
      const delta = group.height + collapse(a, 0) + collapse(g.bottom, b) - collapse(a, b);
      this.shift += delta;
      this.held.push({ spacer: group.spacer, before, group });
      this.heldDelta = delta;
      this.anyHeld = true;
    }

    makeFill(h) {
      const fill = this.makeSpacer('page-note-fill', h, 'gap');
      fill.style.margin = '0';
      fill.style.display = 'flow-root';
      return fill;
    }

    // The fill was sized from the last block's border box, whose bottom
    // margin sits between the two, so the first placement lands low by
    // about one margin: take the difference off the fill.
    settle(fill, block, pageBottom) {
      const nb = block.getBoundingClientRect().bottom - this.flowTop;
      const diff = nb - pageBottom;
      if (Math.abs(diff) > FIT_SLACK) {
        fill.style.height = Math.max(0, px(fill.style.height) - diff - 1) + 'px';
      }
    }

    recordPage(g) {
      this.pageGeoms.push(g);
      this.pageSections.push(this.section);
    }

    // Ends the page before `before` (an element or a piece), whose content
    // ends at `contentBottom`. The next page takes `set` when given, else
    // the pending margins, else the current set; `newSection` becomes the
    // current section when given, and a break that `startsSection` uses the
    // set's first-page geometry. Answers the spacer that ends the page.
    breakPage(before, contentBottom, set, newSection, startsSection) {
      const nextSet = set || this.pending || this.base;
      this.pending = null;
      const g = startsSection && nextSet.first ? nextSet.first : nextSet;
      const gapPx = this.gap + this.cur.bottom + g.top;
      const pageBottom = this.pageStart + this.contentHeight;
      let spacer;
      const withNotes = this.notes.length > 0;
      const notesHeight = this.notesHeight;
      const group = withNotes ? this.heldNotes(before, contentBottom, pageBottom, gapPx) : null;
      // Pages the notes run on to when one is too tall for any page.
      let spans = 1;
      if (group) {
        spacer = group.spacer;
      } else if (withNotes) {
        // Notes are inserted and measured where they go.
        this.release();
        const fill = this.makeFill(0);
        const block = this.makeNotes(this.notes);
        const room = this.fillFor(before, contentBottom, pageBottom, 0).fillHeight;
        before.before(fill);
        before.before(block);
        this.placeNotes(block);
        fill.style.height = Math.max(0, room - outerMargin(block, 'top', 0)) + 'px';
        this.settle(fill, block, pageBottom);
        const nb = block.getBoundingClientRect().bottom - this.flowTop;
        if (nb > pageBottom + FIT_SLACK) spans = 1 + Math.ceil((nb - pageBottom) / (this.contentHeight + gapPx));
        const nextStart = this.pageStart + (spans - 1) * (this.contentHeight + gapPx);
        spacer = this.makeSpacer('page-gap', Math.max(0, nextStart + this.contentHeight - nb) + gapPx, 'gap');
      } else {
        spacer = this.makeSpacer('page-gap', Math.max(0, pageBottom - contentBottom) + gapPx, 'gap');
      }
      if (withNotes) {
        this.notes = [];
        this.notesHeight = 0;
      }
      spacer.setAttribute('data-page-start', '1');
      if (notesHeight > 0) spacer[PAGE_END] = { at: contentBottom - this.pageStart, notes: notesHeight };
      if (Math.abs(g.top - g.marginTop) > 1e-6) {
        spacer.setAttribute('data-gap-top', '1');
        spacer.style.setProperty('--pg-gap-top', g.top + 'px');
      }
      this.heldDelta = 0;
      if (group) this.holdGroup(group, before);
      else if (withNotes) before.before(spacer);
      else this.insertSpacer(spacer, before);
      for (let k = 1; k < spans; k++) {
        this.recordPage(this.cur);
        this.pages += 1;
      }
      this.pageStart = pageBottom + spans * gapPx + (spans - 1) * this.contentHeight;
      this.pages += 1;
      this.base = nextSet;
      this.cur = g;
      if (newSection !== undefined) this.section = newSection;
      this.contentHeight = g.contentHeight;
      this.recordPage(g);
      return spacer;
    }

    beginsPage(el) {
      this.startsWith.push(el);
      this.pageMarks.push({ el, page: this.pages });
      this.pageHead = el;
    }

    // The page's notes with `list` added, and their height measured again.
    joinNotes(list) {
      if (!list || !list.length) return;
      this.notes = this.notes.concat(list);
      this.notesHeight = this.notesBlockHeight(this.notes);
    }

    // Cutting a block changes the flow, and the next position read lays the
    // whole flow out again: one layout per page makes a long document's pass
    // grow with the square of its length. So while spacers are held, a plain
    // paragraph of uniform lines is cut only on paper: its head ends after a
    // whole number of lines, its tail (a piece) starts the next page, and
    // everything after it moves down by what the cut adds. The cuts are made
    // at the end of the pass (or as soon as something needs the real tail)
    // and checked with everything else; a wrong guess costs an exact rerun.
    //
    // Cuts `target` (a paragraph, or a piece of one) on paper where the page
    // ends; the tail piece, or null when it cannot be done that way.
    paperCut(target, m, limit) {
      const block = target.piece ? target.el : target;
      const info = target.piece ? target.info : plainLines(block, m, this.shift);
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
      const fitting = (lines) => lastFitting(block, index, (j) => {
        const line = lineAtOrBefore(Math.max(0, j - 1));
        return line >= 0 && line + 1 <= lines && info.bt + info.pt + (line + 1) * info.lineHeight + info.pb + info.bb <= yLimit + FIT_SLACK;
      });
      let k = fitting(info.lines);
      if (k === null || (target.piece && k <= target.k)) return null;
      let line = lineOf(block, info, index, k);
      // Widows and orphans (see `Cut.cutBlock`): two lines or more stay and
      // two or more go on, one line fewer staying where one would go alone.
      if (!block.hasAttribute('data-orvelpage-no-widow-control')) {
        // No cut leaves two lines on each side: a paragraph goes whole (the
        // cut in the flow would only find so, at a layout of its own).
        if (line - fromLine < 2 || info.lines - 2 - fromLine < 2) return target.piece ? null : UNCUT;
        if (info.lines - line < 2) {
          k = fitting(info.lines - 2);
          if (k === null || (target.piece && k <= target.k)) return null;
          line = lineOf(block, info, index, k);
        }
      }
      // The tail must begin a line, or the head would keep part of it.
      if (line <= fromLine || line >= info.lines || lineAtOrBefore(k - 1) !== line - 1) return null;
      const headBottom = origin + info.bt + info.pt + line * info.lineHeight + info.pb + info.bb;
      if (target.piece) target.bottom = headBottom;
      else this.measured.set(block, { top: m.top, bottom: headBottom });
      const tail = { piece: true, el: block, info, index, k, line, top: 0, bottom: 0, node: null };
      let entry = this.virtual.find((v) => v.el === block);
      if (!entry) this.virtual.push(entry = { el: block, pieces: [] });
      entry.pieces.push(tail);
      this.breakPage(tail, headBottom);
      this.beginsPage(tail);
      const delta = this.held[this.held.length - 1].before === tail ? this.heldDelta : 0;
      tail.top = headBottom + collapse(info.mb, info.mt) + delta;
      tail.bottom = tail.top + info.bt + info.pt + (info.lines - line) * info.lineHeight + info.pb + info.bb;
      const next = tail.bottom - info.rawBottom;
      this.virtualShift += next - this.shift;
      this.shift = next;
      return tail;
    }

    // Makes the cuts made on paper so far, in the flow, and puts the real
    // tails wherever a piece stood for one.
    materialize() {
      if (!this.virtual.length) return;
      for (const v of this.virtual) {
        let node = v.el;
        let from = 0;
        for (const piece of v.pieces) {
          const tail = this.cutFailed ? null : cutTextBlock(node, piece.k - from);
          if (!tail) {
            this.cutFailed = true;
            break;
          }
          piece.node = tail;
          this.measured.set(tail, { top: piece.top, bottom: piece.bottom });
          node = tail;
          from = piece.k;
        }
      }
      const real = (x) => (x && x.piece ? x.node : x);
      for (const h of this.held) h.before = real(h.before);
      for (let i = 0; i < this.startsWith.length; i++) this.startsWith[i] = real(this.startsWith[i]);
      for (const mk of this.pageMarks) mk.el = real(mk.el);
      this.pageHead = real(this.pageHead);
      this.shift -= this.virtualShift;
      this.virtualShift = 0;
      this.virtual = [];
    }
  }

  root.PagePass = PagePass;
  if (typeof module !== 'undefined' && module.exports) module.exports = PagePass;
})(typeof window !== 'undefined' ? window : globalThis);
