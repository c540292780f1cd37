// Ending a page in a layout pass: the methods of `PagePass` (paginate-pass.js)
// that put a page's spacer in or hold it back, draw the notes at the foot of
// a page, and cut a plain paragraph on paper. The pass class takes them from
// `PassPageEnd.Stage`; they work on its fields.
//
// Reading a position after the flow changed lays the whole flow out again, so
// by default a spacer is not inserted when it is made: it is held, and the
// blocks below it are taken to be where they were, moved down by `shift`. A
// plain paragraph that crosses a page foot is likewise cut on paper first (a
// piece stands for its tail) and cut in the flow when the pass ends or when
// something needs the real tail.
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
  const Measure = root.PaginateMeasure || require('./paginate-measure.js');
  const { FIT_SLACK } = Geometry;
  const { MARKS, styleOf, px, isGenerated } = Flow;
  const { GEN } = MARKS;
  // A paper cut's answer where the paragraph may not be cut at all.
  const UNCUT = Object.freeze({ uncut: true });
  const { textIndex } = Caret;
  const { lastFitting, cutTextBlock, cutsBetween, cutContainerAt, cutsInside } = Cut;
  const { collapse, floor64, hasBox, inFlow, outerMargin, prevMarginOf, plainLines, plainRows, lineOf } = Measure;

  // Where a page with notes ended, kept on its page-starting spacer (a
  // property of the element, never markup) for a later resumed pass.
  const PAGE_END = Symbol('pageEnd');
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

  class Stage {

    // Every notes block grows no taller than it was laid out: the browser
    // that prints the pages may set a note a line taller (where a note
    // number's raised box enlarges it, or a line wraps a word earlier), and
    // a notes block grown so ran past its page's foot and printed its last
    // note at the top of the next sheet, above the margin. (A height of its
    // own would keep its last note's margin inside it, and move what follows.)
    //
    // Every height is read before any is set: a height read after a style
    // was set lays the flow out again, once for every page with notes.
    holdNotesHeights() {
      const blocks = Array.from(this.flow.querySelectorAll(':scope > .page-notes'));
      const heights = blocks.map((n) => {
        const cs = styleOf(n);
        return cs ? parseFloat(cs.height) : NaN;
      });
      blocks.forEach((n, i) => {
        if (Number.isFinite(heights[i])) n.style.maxHeight = heights[i] + 'px';
      });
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
        a = prevMarginOf(this.marginsFrom(before));
      }
      const last = this.held[this.held.length - 1];
      if (last && last.before === before) a = g.bottom;
      // The block after a page-starting spacer has no top margin of its own.
      const after = spacer.hasAttribute('data-page-start') ? this.headMargin(before) : b;
      const delta = floor64(px(spacer.style.height)) + collapse(a, g.top) + collapse(g.bottom, after) - collapse(a, b);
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
        Flow.markHead(h.spacer);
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
        Flow.markHead(spacer);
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
      if (this.exact || !sizes || this.placeInset) return null;
      if (!this.notes.every((p) => sizes.heights.has(p.outerHTML))) return null;
      const g = this.probe();
      const { a, fillHeight, notesBottom } = this.fillFor(before, contentBottom, pageBottom, sizes.topMargin);
      if (fillHeight < 0) return null;
      const fill = this.makeFill(fillHeight);
      const block = this.makeNotes(this.notes);
      // The spacer begins below the last note's bottom margin, which
      // collapses through the notes block's bottom and may reach past the
      // page's foot: the spacer is that much shorter.
      const between = collapse(sizes.bottomMargin, g.top);
      const spacer = this.makeSpacer('page-gap', Math.max(0, pageBottom + gapPx - notesBottom - between), 'gap');
      const height = fillHeight + sizes.topMargin + floor64(this.notesHeight) + between + floor64(px(spacer.style.height));
      return { fill, block, spacer, a, height, notesHeight: this.notesHeight };
    }

    // The fill that puts the page's notes (their block's top margin
    // `topMargin`) on the foot of the page: its height (below zero when they
    // do not fit under the content), the margin above it and where the
    // notes end. A page ended before a block moved on ends at the bottom of
    // the block placed before it.
    fillFor(before, contentBottom, pageBottom, topMargin) {
      // Before a piece cut on paper, the content ends with its head.
      if (before.piece) {
        const a = before.info.mb;
        const fillHeight = floor64(pageBottom - this.notesHeight - contentBottom - a - topMargin);
        return { a, fillHeight, notesBottom: contentBottom + a + fillHeight + topMargin + this.notesHeight };
      }
      const a = prevMarginOf(before);
      const bottom = this.bottomBefore(before, contentBottom);
      const fillHeight = floor64(pageBottom - this.notesHeight - bottom - a - topMargin);
      return { a, fillHeight, notesBottom: bottom + a + fillHeight + topMargin + this.notesHeight };
    }

    // Holds a page's end with its notes (see `heldNotes`) as one spacer
    // would be held: its room, its own margins being the fill's (none) above
    // and the spacer's below.
    holdGroup(group, before) {
      const g = this.probe();
      const b = before.piece ? before.info.mt : outerMargin(before, 'top', 0);
      const a = group.a;
      const delta = group.height + collapse(a, 0) + collapse(g.bottom, this.headMargin(before)) - collapse(a, b);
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
      let g = Geometry.pageOf(nextSet, startsSection, this.numberOf(this.pages + 1));
      const gapPx = this.gap + this.cur.bottom + g.top;
      const pageBottom = this.pageStart + this.contentHeight;
      let spacer;
      const withNotes = this.notes.length > 0;
      const notesHeight = this.notesHeight;
      const group = withNotes ? this.heldNotes(before, contentBottom, pageBottom, gapPx) : null;
      // Pages the notes run on to when one is too tall for any page, each
      // with the geometry of its number, and where the last one's text ends.
      const covered = [];
      let last = this.cur;
      let end = pageBottom;
      if (group) {
        spacer = group.spacer;
      } else if (withNotes) {
        // Notes are inserted and measured where they go (a piece cut on
        // paper is cut in the flow first).
        this.release();
        if (before.piece) before = before.node;
        const fill = this.makeFill(0);
        const block = this.makeNotes(this.notes);
        const room = this.fillFor(before, contentBottom, pageBottom, 0).fillHeight;
        before.before(fill);
        before.before(block);
        this.placeNotes(block);
        fill.style.height = Math.max(0, room - outerMargin(block, 'top', 0)) + 'px';
        this.settle(fill, block, pageBottom);
        const nb = block.getBoundingClientRect().bottom - this.flowTop;
        while (nb > end + FIT_SLACK) {
          const c = this.pageGeomAt(this.pages + covered.length + 1);
          end += this.gap + last.bottom + c.top + c.contentHeight;
          covered.push(c);
          last = c;
        }
        if (covered.length) g = Geometry.pageOf(nextSet, startsSection, this.numberOf(this.pages + covered.length + 1));
        const between = collapse(outerMargin(block, 'bottom', 0), this.probe().top);
        spacer = this.makeSpacer('page-gap', Math.max(0, end + this.gap + last.bottom + g.top - nb - between), 'gap');
      } else {
        // The spacer begins below the last block's bottom margin and ends at
        // the next page's text top, wherever the content ended: a block moved
        // on may begin below the page's foot by its own space before, which
        // no longer stands above it.
        spacer = this.makeSpacer('page-gap', Math.max(0, pageBottom + gapPx - this.spacerTop(before, contentBottom)), 'gap');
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
      else if (withNotes) {
        before.before(spacer);
        Flow.markHead(spacer);
      }
      else this.insertSpacer(spacer, before);
      for (const c of covered) {
        this.recordPage(c);
        this.pages += 1;
      }
      this.pageStart = end + this.gap + last.bottom + g.top;
      this.pageTops.push({ spacer, top: this.pageStart });
      this.pages += 1;
      this.base = nextSet;
      this.cur = g;
      if (newSection !== undefined) this.section = newSection;
      this.contentHeight = g.contentHeight;
      this.recordPage(g);
      return spacer;
    }

    // The top margin left to `before` (an element or a piece) where it
    // begins a page: what collapses through its top from its first child.
    headMargin(before) {
      if (before.piece) return before.rows ? outerMargin(before.el, 'top', 0, true) : 0;
      return outerMargin(before, 'top', 0, true);
    }

    // Where a spacer put before `before` begins, the page's content ending
    // at `contentBottom`: below the bottom margin of the block before it (a
    // page ended before a block moved on ends at the bottom of the block
    // placed before it).
    spacerTop(before, contentBottom) {
      if (before.piece) return contentBottom + before.info.mb;
      const last = this.held[this.held.length - 1];
      if (last && last.before === before) return contentBottom;
      const from = this.marginsFrom(before);
      const a = prevMarginOf(from);
      // Under an empty block, whose margins collapse through it with the
      // margin above it, the part of that margin already above its box is
      // not counted again.
      const above = this.marginThrough(from);
      return this.bottomBefore(before, contentBottom) - above + collapse(above, a);
    }

    // The element whose earlier siblings' margins meet a spacer put before
    // `before`: an old spacer about to be replaced and a resumed pass's
    // stand-in for old spacers are gone by the time the spacer is in.
    marginsFrom(before) {
      let from = before;
      for (let p = from.previousElementSibling; p && (p === this.replacing || p === this.standIn); p = from.previousElementSibling) from = p;
      return from;
    }

    // The margin standing above the nearest block in the flow before `el`
    // when that block is empty (no height, border or padding, so its
    // margins collapse through it, and the box sits below them), else 0.
    marginThrough(el) {
      let e = el.previousElementSibling;
      while (e && !inFlow(styleOf(e))) e = e.previousElementSibling;
      const cs = e ? styleOf(e) : null;
      if (!cs || cs.display !== 'block' || cs.overflow !== 'visible' || px(cs.minHeight) > 0) return 0;
      if (px(cs.paddingTop) || px(cs.paddingBottom) || px(cs.borderTopWidth) || px(cs.borderBottomWidth)) return 0;
      if (e.getBoundingClientRect().height !== 0) return 0;
      return collapse(prevMarginOf(e), outerMargin(e, 'top', 0));
    }

    // Where the block placed before `before` ends on the page whose content
    // ends at `contentBottom` (the top of a block moved on, its space before
    // included, when it is moved): the bottom of its last piece where it was
    // cut on paper, else as it was measured, else `contentBottom`.
    bottomBefore(before, contentBottom) {
      const prev = this.contentBefore(before);
      let at = null;
      if (prev) {
        const cut = this.virtual.find((v) => v.el === prev);
        at = cut ? cut.pieces[cut.pieces.length - 1] : this.measured.get(prev);
      }
      return at && at.bottom > this.pageStart && at.bottom < contentBottom ? at.bottom : contentBottom;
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
    //
    // `underNotes`: cut as `cutWithNotes` cuts above the page's notes: no
    // lines kept together, and a head ending below the limit cut higher.
    paperCut(target, m, limit, underNotes) {
      if (target.piece ? target.rows : cutsBetween(target)) return this.paperCutRows(target, m, limit, underNotes);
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
      if (!underNotes && !block.hasAttribute('data-orvelpage-no-widow-control')) {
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
      return this.tailOnPaper(tail, headBottom, info.bt + info.pt + (info.lines - line) * info.lineHeight + info.pb + info.bb);
    }

    // A table or list is cut on paper as a paragraph is: a cut moves every
    // row after it into a new element, which the engine lays out anew with
    // all that follows (12 ms a cut at 300 pages), page after page. Its
    // head ends after the last row that fits; its tail (a piece) holds the
    // rest, with what the block has above its first row (a table's header
    // rows repeat) and below its last. Null when it cannot be done so: a
    // piece's edges would not be the block's (its first or last row has
    // margins of its own), or no row fits.
    paperCutRows(target, m, limit, underNotes) {
      const block = target.piece ? target.el : target;
      const info = target.piece ? target.info : plainRows(block, m, this.shift, this.contentHeight);
      if (!info) return null;
      const { kids, tops, bottoms } = info;
      const from = target.piece ? target.at : 0;
      // Where the piece's children begin: its own top below its own chrome.
      const origin = target.piece ? m.top + info.chromeTop - tops[from] : m.top;
      let at = from;
      while (at < kids.length && origin + bottoms[at] <= limit) at += 1;
      if (underNotes) while (at > from && origin + bottoms[at - 1] + info.chromeBottom > limit + FIT_SLACK) at -= 1;
      if (at <= from || at >= kids.length) return null;
      // An item whose nested list's first item fits is cut inside, in the flow.
      if (!target.piece && cutsInside(block, kids[at], limit - origin)) return null;
      const edge = (k, side) => outerMargin(kids[k], side, 0);
      if (edge(at, 'top') !== edge(0, 'top') || edge(at - 1, 'bottom') !== edge(kids.length - 1, 'bottom')) return null;
      const headBottom = origin + bottoms[at - 1] + info.chromeBottom;
      if (target.piece) target.bottom = headBottom;
      else this.measured.set(block, { top: m.top, bottom: headBottom });
      const tail = { piece: true, rows: true, el: block, info, at, top: 0, bottom: 0, node: null };
      return this.tailOnPaper(tail, headBottom, info.chromeTop + (bottoms[kids.length - 1] - tops[at]) + info.chromeBottom);
    }

    // Records `tail`, a block's tail cut on paper below a head ending at
    // `headBottom`, and begins the next page with it, `height` tall; the
    // blocks below move by what the tail adds. Answers the tail, or the real
    // one when the page's end put it in the flow.
    tailOnPaper(tail, headBottom, height) {
      const { el, info } = tail;
      let entry = this.virtual.find((v) => v.el === el);
      if (!entry) this.virtual.push(entry = { el, rows: tail.rows === true, pieces: [] });
      entry.pieces.push(tail);
      this.breakPage(tail, headBottom);
      if (tail.node) return this.pageFromCut(tail);
      this.beginsPage(tail);
      const delta = this.held[this.held.length - 1].before === tail ? this.heldDelta : 0;
      tail.top = headBottom + collapse(info.mb, info.mt) + delta;
      tail.bottom = tail.top + height;
      const next = tail.bottom - info.rawBottom;
      this.virtualShift += next - this.shift;
      this.shift = next;
      return tail;
    }

    // A page ended before a tail cut on paper had its notes put in the flow,
    // and the tail with them: the sweep goes on from the real tail, measured
    // where it is.
    pageFromCut(tail) {
      this.measured.delete(tail.node);
      this.beginsPage(tail.node);
      return tail.node;
    }

    // Makes the cuts made on paper so far, in the flow, and puts the real
    // tails wherever a piece stood for one.
    materialize() {
      if (!this.virtual.length) return;
      for (const v of this.virtual) {
        if (v.rows) {
          const conts = cutContainerAt(v.el, v.pieces[0].info.kids, v.pieces.map((p) => p.at));
          v.pieces.forEach((piece, i) => {
            piece.node = conts[i];
            this.measured.set(conts[i], { top: piece.top, bottom: piece.bottom });
          });
          continue;
        }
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

  const PassPageEnd = { Stage, UNCUT, PAGE_END, boxHeight };
  root.PassPageEnd = PassPageEnd;
  if (typeof module !== 'undefined' && module.exports) module.exports = PassPageEnd;
})(typeof window !== 'undefined' ? window : globalThis);
