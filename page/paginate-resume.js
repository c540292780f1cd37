// A layout pass resumed at an edit: the methods of `PagePass`
// (paginate-pass.js) that a pass given `resume` (an edited block and the
// previous pass's result) runs. The pass class takes them from
// `PassResume.Stage`; they work on its fields.
//
// A resumed pass keeps every page before the edit as it is and lays out from
// the page before the edited block's. It rejoins the old layout's cuts and
// removes its spacers only as the sweep reaches them, and at each old page
// start it meets it asks whether the new layout has come back to the old one
// (the page before ends at the same height on its page, so everything after
// is placed as before): then it stops and the old pages after it stand. Past
// its time budget it stops at the next old page start anyway, ending the page
// there so the pages stay whole, and answers `more`: the element to lay out
// from next time. The page ended there is marked short (`SHORT`): the layouts
// never meet at it, so a pass for a later edit may stop before it or lay out
// through it. What it cannot do (sections, columns, a block taller than a
// page) makes it answer `cannot`, and the caller runs a whole pass.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Cut = root.PaginateCut || require('./paginate-cut.js');
  const Measure = root.PaginateMeasure || require('./paginate-measure.js');
  const PageEnd = root.PassPageEnd || require('./paginate-page-end.js');
  const { FIT_SLACK, CHECK_SLACK } = Geometry;
  const { MARKS, styleOf, px, isGenerated, nextContent, keepWithNext } = Flow;
  const FOLLOWING = 4; // Node.DOCUMENT_POSITION_FOLLOWING
  const { mergeContinuation, joinInline } = Cut;
  const { collapse, floor64, hasBox, outerMargin, prevMarginOf } = Measure;
  const { PAGE_END } = PageEnd;

  const STAND_IN = 'data-orvelpage-stand-in';
  // On the spacer of a page a pass ended early, its budget spent: what follows
  // is still where the layout before the edit put it.
  const SHORT = 'data-orvelpage-short';
  // With a budget, the stretch made canonical grows this many old pages at a
  // time, so the pass meets an old page start, where it may stop, every few
  // pages.
  const STRETCH_PAGES = 2;

  function now() {
    return typeof performance !== 'undefined' && performance.now ? performance.now() : Date.now();
  }

  class Stage {
    // Sets a resumed pass up: false when it cannot be resumed (the flow
    // holds what only a whole pass lays out, or the previous result does not
    // know where the edit's pages begin).
    prepareResume() {
      const flow = this.flow;
      const prev = this.resume.previous;
      if (this.exact || this.insets || Object.keys(this.rawSections).length || !prev || !prev.pageMarks) return false;
      // Each page takes the document's geometry for its number (first, odd or
      // even): sections reserving for headers of their own, and page numbers
      // restarted where odd and even pages differ, are laid out by a whole pass.
      if (Object.values(this.flowSets).some((set) => set !== this.docSet)) return false;
      if (this.docSet.even && Array.from(flow.querySelectorAll(':scope > [data-section]'))
        .some((mark) => Object.prototype.hasOwnProperty.call(this.restarts, mark.getAttribute('data-section')))) return false;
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
      this.cur = this.pageGeomOf(page);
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
      // An edit since may have taken out a block that began a page.
      Flow.syncHeads(flow);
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

    // The geometry of page `n` (from 1) of a flow a pass may resume: the
    // document's, its first page's or an even page's.
    pageGeomOf(n) {
      return Geometry.pageOf(this.docSet, n === 1, this.numberOf(n));
    }

    // Where page `n` (from 1) begins, flow-relative: each page before it
    // adds its text height, its bottom margin, the gap and the next page's
    // top margin, as ending a page does.
    pageStartOf(n) {
      let g = this.pageGeomOf(1);
      let y = g.top;
      for (let i = 1; i < n; i++) {
        const next = this.pageGeomOf(i + 1);
        y += g.contentHeight + this.gap + g.bottom + next.top;
        g = next;
      }
      return y;
    }

    // True when the old pages from `oldPage` on may stand as pages `page`
    // on: numbered so, each takes the geometry it was laid out with (odd and
    // even pages that differ keep their side only when the pages move by an
    // even count).
    keepsSides(oldPage, page) {
      return !this.docSet.even || (page - oldPage) % 2 === 0;
    }

    // True when the page being filled takes the geometry old page `oldPage`
    // had, and the old pages after it may stand as the pages after this one.
    meetsOld(oldPage) {
      const was = this.pageGeomOf(oldPage);
      return was.top === this.cur.top && was.bottom === this.cur.bottom && this.keepsSides(oldPage, this.pages);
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
          if (!c.hasAttribute('data-orvelpage-probe')) {
            Flow.unmarkHead(c);
            c.remove();
          }
          c = next;
          continue;
        }
        let merged = false;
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
          merged = true;
          if (!cut) c.removeAttribute(MARKS.CUT);
        }
        // Joined once every piece is back (see `Cut.normalise`).
        if (merged) {
          joinInline(c);
          c.normalize();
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
      const ended = this.pageGeomOf(oldPage - 1);
      const room = px(spacer.style.height) - (this.gap + ended.bottom + this.pageGeomOf(oldPage).top);
      if (!short && this.meetsOld(oldPage - 1) && room > FIT_SLACK &&
        Math.abs((ended.contentHeight - room) - (top - this.pageStart)) <= FIT_SLACK) {
        this.converged = true;
        this.keepOldPages(next, oldPage, this.pages + 1);
        this.cursor = null;
        return true;
      }
      if (!this.overBudget() || !this.keepsSides(oldPage, this.pages + 1)) return false;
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
      const same = ends && this.notes.length && this.meetsOld(oldPage - 1) &&
        Math.abs(ends.at - (top - this.pageStart)) <= FIT_SLACK && Math.abs(ends.notes - this.notesHeight) <= CHECK_SLACK;
      const over = !same && this.overBudget() && this.keepsSides(oldPage, this.pages + 1);
      if (!same && !over) return false;
      // The stand-in before the spacer goes first: the notes' fill is sized
      // from the margin of the block before it.
      this.dropStandIn();
      Flow.unmarkHead(spacer);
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
      const ended = this.pageGeomOf(oldPage - 1);
      const room = px(spacer.style.height) - (this.gap + ended.bottom + this.pageGeomOf(oldPage).top);
      const m = this.measure(head);
      // The spacer begins below the head's bottom margin.
      const oldTop = ended.contentHeight - room - outerMargin(head, 'bottom', 0) - (m.bottom - m.top);
      if (!this.meetsOld(oldPage - 1) || room <= FIT_SLACK || Math.abs(oldTop - (m.top - this.pageStart)) > FIT_SLACK) return false;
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
      // The head fills a page of its own and its rest begins the next.
      const headPage = this.pages + (this.pageHead !== head ? 1 : 0);
      if (!this.keepsSides(this.oldPage.get(tail), headPage + 1)) return false;
      if (this.pageHead !== head) {
        const m = this.measure(head);
        this.breakPage(head, m.top).setAttribute(SHORT, '1');
        this.beginsPage(head);
      }
      const m = this.measure(head);
      this.measured.set(head, m);
      const gapPx = this.gap + this.cur.bottom + this.pageGeomOf(this.pages + 1).top;
      // Its old spacer ends the head's page now. Set at once, the new height
      // would move every block below down by most of a page, to be laid out
      // so by the next read, and up again when the spacers go in: the engine
      // is slow to move blocks up (see `release`). It is set with them.
      const below = Math.max(0, outerMargin(head, 'bottom', 0));
      this.resized = { spacer, height: Math.max(0, this.pageStart + this.contentHeight + gapPx - m.bottom - below) + 'px' };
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
  }

  const PassResume = { Stage };
  root.PassResume = PassResume;
  if (typeof module !== 'undefined' && module.exports) module.exports = PassResume;
})(typeof window !== 'undefined' ? window : globalThis);
