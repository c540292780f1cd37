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
// result). `run` is the three in order. The sweep's own stages are here; the
// class takes its other methods from the files the page loads before this one:
//   paginate-page-end.js  ending a page: held spacers, notes at the foot of
//                         the page, paragraphs cut on paper (`PassPageEnd`);
//   paginate-resume.js    a pass resumed at an edit (`PassResume`).
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Caret = root.PaginateCaret || require('./paginate-caret.js');
  const Cut = root.PaginateCut || require('./paginate-cut.js');
  const Sections = root.PaginateSections || require('./paginate-sections.js');
  const Measure = root.PaginateMeasure || require('./paginate-measure.js');
  const PageEnd = root.PassPageEnd || require('./paginate-page-end.js');
  const Resume = root.PassResume || require('./paginate-resume.js');
  const { FIT_SLACK, CHECK_SLACK, MIN_CHUNK, derive, deriveSet, pageOf } = Geometry;
  const {
    MARKS, docOf, styleOf, px, isGenerated, nextContent, breakable, keepWithNext, floatingPicture, outOfFlow,
    lineHeightOf,
  } = Flow;
  const { UNCUT, boxHeight } = PageEnd;
  const { textIndex, resolveIn } = Caret;
  const {
    cutOffset, cutTextBlock, cutBlock, cutsBetween, cuttable, tooShortToCut, normalise, mergeContinuation, joinInline,
  } = Cut;
  const { placeSections, markGenerated } = Sections;
  const { checkSlack, hasBox, outerMargin } = Measure;

  const DEFAULT_GAP = 24;

  // True when two page sets place the text alike on every page: the same
  // text top and foot, on first and even pages too.
  function sameReserve(a, b) {
    const same = (x, y) => (!x && !y) || (!!x && !!y && x.top === y.top && x.bottom === y.bottom);
    return same(a, b) && same(a.first, b.first) && same(a.even, b.even);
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
      // Sections on the document's paper that reserve for headers and
      // footers of their own: their sets by section id.
      // One that reserves as the document does takes the document's set.
      this.flowSets = {};
      for (const id of Object.keys(this.reserve)) {
        if (!id || Object.prototype.hasOwnProperty.call(this.sets, id)) continue;
        const set = deriveSet(geom, this.reserve[id]);
        this.flowSets[id] = sameReserve(set, this.docSet) ? this.docSet : set;
      }
      // Sets a late element (a notes block) in at its section's width; null
      // without sections of their own.
      this.placeInset = null;

      // The page being filled: its set (`base`), its geometry (`cur`), its
      // section id ('' for the document's), its text height, where its text
      // begins, and the page count so far. `pending`: margins of a
      // continuous section, taken up at the next page end that names none.
      // Page numbers, which decide whether a page is odd or even: the
      // document's first, and each section's restart by section id. The
      // number in force since `numberAt.page`.
      const numbering = opts.numbering || {};
      this.restarts = numbering.restarts || {};
      this.numberAt = { page: 1, number: Number.isFinite(numbering.from) ? numbering.from : 1 };
      this.base = this.docSet;
      this.cur = pageOf(this.base, true, this.numberAt.number);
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
      // Every spacer that begins a page, with the text top of the page it
      // begins ({spacer, top}), for the check at the end.
      this.pageTops = [];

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
      Measure.useStepsOf(this.doc);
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


    // Makes the flow canonical (every cut joined back, everything generated
    // removed), brings derived content up to date, sets the blocks in at
    // their sections' widths, and points the sweep at the first block.
    prepare() {
      const flow = this.flow;
      normalise(flow);
      if (this.beforeLayout) this.beforeLayout(flow);
      this.placeInset = placeSections(flow, this.insets);
      // What was laid in before (tab stops) was measured at the document's
      // width: blocks now set in at a section's own width lay it in again.
      if (this.placeInset && this.beforeLayout) this.beforeLayout(flow);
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
      if (el.hasAttribute(MARKS.CONT)) this.absorbChunks(el);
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

    // A long table, list or paragraph cut at a page's foot has the rest of
    // its rows or text in chunks (see `Cut.cutContainer`, `Cut.cutTextBlock`):
    // a piece of it that ends above the page's foot takes the next chunk's
    // rows or text before it is measured, so each later cut moves a chunk's
    // worth and not all that is left. A chunk the
    // sweep meets itself (the piece before it could not take it) is an
    // ordinary continuation from then on, the piece before it cut.
    absorbChunks(el) {
      const { CHUNK, CUT } = MARKS;
      if (el.hasAttribute(CHUNK)) {
        el.removeAttribute(CHUNK);
        const before = this.contentBefore(el);
        if (before) before.setAttribute(CUT, '1');
      }
      const foot = this.pageStart + this.contentHeight + FIT_SLACK;
      for (let next = nextContent(el); next && next.hasAttribute(CHUNK); next = nextContent(el)) {
        if (this.measure(el).bottom > foot) return;
        mergeContinuation(el, next);
        next.remove();
      }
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
      const sid = el.getAttribute('data-section');
      // Pages after the mark reserve for the section's headers and footers:
      // its own set, else the document's in place of another section's.
      if (!Object.prototype.hasOwnProperty.call(this.sets, sid)) {
        if (this.flowSets[sid]) this.base = this.flowSets[sid];
        else if (Object.values(this.flowSets).includes(this.base)) this.base = this.docSet;
      }
      const base = this.base;
      const raw = this.rawSections[sid] || this.geom;
      const g = this.flowSets[sid] || deriveSet(raw, this.reserve[this.section]);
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
        const set = own ? this.sets[sid] : this.flowSets[sid] || this.docSet;
        const starts = own || set !== this.docSet;
        // Odd and even are the section's first page number's, a restart's
        // when it has one: a section restarting at 1 after page 3 needs no
        // blank page. The number is in force before the pages are ended, as
        // it chooses an even page's geometry.
        const restart = Object.prototype.hasOwnProperty.call(this.restarts, sid) ? this.restarts[sid] : null;
        const number = restart !== null ? restart : this.numberOf(this.pages + 1);
        const blank = (kind === 'oddPage' && number % 2 === 0) || (kind === 'evenPage' && number % 2 !== 0);
        if (restart !== null) this.numberAt = { page: this.pages + (blank ? 2 : 1), number: restart };
        this.breakPage(next, m.bottom, set, own ? sid : '', starts);
        if (blank) this.breakPage(next, this.pageStart, set, own ? sid : '', starts);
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
          // A follower that cannot be cut (widow control wants two lines
          // on each side) needs room for all of it.
          const need = breakable(f) && !tooShortToCut(f) ? Math.min(fm.bottom - fm.top, 2 * lineHeightOf(f)) : fm.bottom - m.bottom;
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
        // A block that refers to no note is cut on paper where it can be, as
        // on a page without notes: the page's notes are known, and a cut
        // in the flow lays the flow out again, once for every page.
        const noRefs = !(mine && mine.length);
        const piece = noRefs && !this.exact && available > MIN_CHUNK ? this.paperCut(el, m, limit, true) : null;
        if (piece && piece !== UNCUT) {
          this.cursor = piece;
          return;
        }
        ({ tail, hm } = this.cutWithNotes(el, m, headHere, noRefs));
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

    // The number page `page` (from 1) prints, where no section restarts the
    // numbers after the page being filled.
    numberOf(page) {
      return page - this.numberAt.page + this.numberAt.number;
    }

    // The geometry of page `page` of the current set that no section begins.
    pageGeomAt(page) {
      return pageOf(this.base, false, this.numberOf(page));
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
      // The pages it covers after its first, each with the geometry of its
      // number (odd and even pages may reserve apart), and where the last ends.
      let last = this.cur;
      let start = this.pageStart;
      const covered = [];
      while (start + last.contentHeight < bottom - FIT_SLACK) {
        const g = this.pageGeomAt(this.pages + covered.length + 1);
        start += last.contentHeight + this.gap + last.bottom + g.top;
        covered.push(g);
        last = g;
      }
      for (const g of covered) this.recordPage(g);
      this.pages += covered.length;
      // The next block: past the notes just drawn under it (and the probe).
      let nx = el.nextElementSibling;
      while (nx && isGenerated(nx)) nx = nx.nextElementSibling;
      if (!nx) {
        // Nothing follows: the pages the block covers are the last ones.
        this.cur = last;
        this.contentHeight = last.contentHeight;
        this.cursor = null;
        return;
      }
      const g = this.pageGeomAt(this.pages + 1);
      const nextStart = start + last.contentHeight + this.gap + last.bottom + g.top;
      this.recordPage(g);
      this.cur = g;
      this.contentHeight = g.contentHeight;
      const prev = nx.previousElementSibling;
      const prevBottom = prev ? this.measure(prev).bottom : this.pageStart;
      const spacer = this.makeSpacer('page-gap', Math.max(0, nextStart - prevBottom), 'gap');
      this.insertSpacer(spacer, nx);
      this.pageStart = nextStart;
      this.pageTops.push({ spacer, top: nextStart });
      this.pages += 1;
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
      Flow.syncHeads(flow);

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
      // Every page begins at its text top: the blocks above agreeing with
      // the guesses does not show that the spacers between them were sized
      // right (a spacer's height is worked out from those same guesses).
      for (const { spacer, top } of this.pageTops) {
        if (!spacer.isConnected) continue;
        const end = spacer.getBoundingClientRect().bottom - flowTop;
        if (Math.abs(end - top) > checkSlack(top)) {
          return { tag: 'div', className: spacer.className, index: kids.indexOf(spacer), pageTop: top, realTop: end };
        }
      }
      return null;
    }
  }

  // The methods of the other stages, as if written in the class above.
  for (const stage of [PageEnd.Stage, Resume.Stage]) {
    for (const name of Object.getOwnPropertyNames(stage.prototype)) {
      if (name !== 'constructor') Object.defineProperty(PagePass.prototype, name, Object.getOwnPropertyDescriptor(stage.prototype, name));
    }
  }

  root.PagePass = PagePass;
  if (typeof module !== 'undefined' && module.exports) module.exports = PagePass;
})(typeof window !== 'undefined' ? window : globalThis);
