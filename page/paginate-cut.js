// Cutting and rejoining blocks. A block that crosses the foot of a page is cut
// in the live flow: the head stays and a continuation, a new element of the
// same kind holding the rest, goes right after it. Every pass, and every
// reader of the author's markup, first joins every continuation back into its
// head and removes what layout generated (`normalise`); the join is exact, so
// a save that follows writes what the author typed.
//
// Character offsets count the block's text without generated elements (see
// paginate-caret.js); lengths are CSS px below the block's own top.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const Flow = root.PaginateFlow || require('./paginate-flow.js');
  const Caret = root.PaginateCaret || require('./paginate-caret.js');
  const { FIT_SLACK, MIN_CHUNK } = Geometry;
  const { MARKS, docOf, styleOf, px, ownRows, isContents, contentsList, breakable, lineHeightOf } = Flow;
  const { GEN, CUT, CONT, COLFILL, SECT, INSET, PICKED, SPANNED, CHUNK } = MARKS;
  const { textIndex, resolveIn } = Caret;

  // A continuation is furniture, not content: it never carries a block id.
  function stripIds(el) {
    if (root.BlockIds && typeof root.BlockIds.strip === 'function') return root.BlockIds.strip(el);
    el.removeAttribute('data-block-id');
    el.removeAttribute('data-merged-ids');
    return el;
  }

  // Inline wrappers that a cut may split and a join puts together again.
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

  // The first offset a search measures; doubled until it no longer fits.
  const FIRST_PROBE = 256;

  // Whether a line break (<br>) stands between text nodes `from` and `to`,
  // `to` after `from` in the document.
  function breakBetween(from, to) {
    for (let n = to; n && n !== from;) {
      if (n.previousSibling) {
        n = n.previousSibling;
        while (n.lastChild && n !== from) n = n.lastChild;
      } else {
        n = n.parentNode;
      }
      if (n && n.nodeType === 1 && n.tagName === 'BR') return true;
    }
    return false;
  }

  // The offset just after the last white space before `k` in the indexed
  // text, or 0 when there is none; `k` itself where a line break stands just
  // before it (the line ends there with no space of its own).
  function wordStartBefore(index, k) {
    const { nodes, starts } = index;
    // The last node that begins before `k`.
    let lo = 0;
    let hi = nodes.length - 1;
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      if (starts[mid] < k) lo = mid;
      else hi = mid - 1;
    }
    let at = lo + 1;
    while (at < nodes.length && starts[at] === k && !nodes[at].data.length) at += 1;
    if (at < nodes.length && starts[at] === k && starts[lo] + nodes[lo].data.length === k && breakBetween(nodes[lo], nodes[at])) return k;
    let i = lo;
    for (; i >= 0; i--) {
      const data = nodes[i].data;
      for (let j = Math.min(k - starts[i], data.length) - 1; j >= 0; j--) {
        if (isSpace(data[j])) return starts[i] + j + 1;
      }
    }
    return 0;
  }

  // The largest offset whose `fits(k)` holds, backed up to a word boundary;
  // null when there is no interior break. A test measures the text up to its
  // offset, so the offsets tried grow from the start of the block, doubling,
  // before the binary search: the search then costs about what fits on the
  // page, not the whole block (a paragraph of a thousand pages is cut one
  // page at a time).
  function lastFitting(el, index, fits) {
    const len = index.total;
    if (!len) return null;
    let lo = 0;
    let hi = len;
    for (let probe = FIRST_PROBE; probe < len; probe *= 2) {
      if (!fits(probe)) {
        hi = probe - 1;
        break;
      }
      lo = probe;
    }
    while (lo < hi) {
      const mid = Math.ceil((lo + hi) / 2);
      if (fits(mid)) lo = mid;
      else hi = mid - 1;
    }
    if (lo === 0 || lo === len) return null;
    const k = wordStartBefore(index, lo);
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
      } catch { bottom = 0; }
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
      } catch { return true; }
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
    c.removeAttribute(CHUNK);
    c.setAttribute(CONT, '1');
    return c;
  }

  // Text a continuation of a long paragraph holds at most when the
  // paragraph is cut in the flow: the rest goes in chunks of about this many
  // characters, as a long table's rows do (see `CHUNK_KIDS`). Cut page after
  // page, the tail held all that was left, and the engine laid it out anew
  // at every cut: a paragraph of one long word, whose held pass is found
  // wrong, took minutes to lay out exact.
  const CHUNK_CHARS = 8192;

  // Where a run of text about `size` long ends from `at` on in `data`: just
  // after the last white space in its second half, else at `size`.
  function chunkEnd(data, at, size) {
    const end = at + size;
    if (end >= data.length) return data.length;
    for (let i = end - 1; i > at + size / 2; i--) if (isSpace(data[i])) return i + 1;
    return end;
  }

  // Moves the content of `cont` (a text block's continuation, not yet in the
  // document) past its first `CHUNK_CHARS` characters into chunks, each a
  // continuation marked `CHUNK`; the chunks in order, none when the content
  // is short. Long runs of text at its top level are split (between words
  // where they can be); an element goes whole into one chunk.
  function textChunks(el, cont) {
    if (cont.textContent.length <= 2 * CHUNK_CHARS) return [];
    const d = docOf(el);
    for (const n of Array.from(cont.childNodes)) {
      if (n.nodeType !== 3 || n.data.length <= CHUNK_CHARS) continue;
      const data = n.data;
      const parts = d.createDocumentFragment();
      for (let at = 0; at < data.length;) {
        const end = chunkEnd(data, at, CHUNK_CHARS);
        parts.appendChild(d.createTextNode(data.slice(at, end)));
        at = end;
      }
      cont.replaceChild(parts, n);
    }
    const chunks = [];
    let into = null;
    let size = 0;
    for (let n = cont.firstChild; n;) {
      const next = n.nextSibling;
      if (into) into.appendChild(n);
      size += n.textContent.length;
      if (size >= CHUNK_CHARS && next) {
        into = continuationOf(el);
        into.setAttribute(CHUNK, '1');
        chunks.push(into);
        size = 0;
      }
      n = next;
    }
    // A last chunk much shorter than the rest goes with the one before.
    if (chunks.length > 1 && size < CHUNK_CHARS / 2) {
      const last = chunks.pop();
      const before = chunks[chunks.length - 1];
      while (last.firstChild) before.appendChild(last.firstChild);
    }
    return chunks;
  }

  const MANY_CHILDREN = 64;
  // `chunked`: the rest goes in chunks when it is long (see `textChunks`).
  function cutTextBlock(el, offset, chunked) {
    const index = textIndex(el);
    const p = resolveIn(index, offset, true);
    if (!p || offset <= 0 || offset >= index.total) return null;
    const d = docOf(el);
    // Out of the document while its children move, a move costs the same
    // however many children the block has; in it, a paragraph of a million
    // runs took time growing with the square of their number. (The range is
    // made afterwards: taking the block out would move a range within it.)
    const parent = el.parentNode;
    const next = el.nextSibling;
    const many = parent && el.childNodes.length > MANY_CHILDREN;
    if (many) el.remove();
    const r = d.createRange();
    r.setStart(p.node, p.offset);
    // At the start of an element's text the whole element goes to the tail:
    // cut there, the head would keep an empty copy of it (a note marker
    // whose note would then be drawn on both pages).
    if (p.offset === 0) {
      let n = p.node;
      while (n.parentNode && n.parentNode !== el && n.parentNode.firstChild === n) n = n.parentNode;
      if (n !== p.node) r.setStartBefore(n);
    }
    // The children after the one the cut falls in go over whole, taken from
    // the end; the range splits only that one.
    let top = r.startContainer === el ? el.childNodes[r.startOffset] || null : r.startContainer;
    while (top && top.parentNode !== el) top = top.parentNode;
    const rest = d.createDocumentFragment();
    if (top) while (top.nextSibling) rest.insertBefore(el.lastChild, rest.firstChild);
    r.setEnd(el, el.childNodes.length);
    const frag = r.extractContents();
    const cont = continuationOf(el);
    cont.appendChild(frag);
    cont.appendChild(rest);
    const chunks = chunked ? textChunks(el, cont) : [];
    el.setAttribute(CUT, '1');
    if (many) parent.insertBefore(el, next);
    el.after(cont, ...chunks);
    return cont;
  }


  // The height of a table's own header rows, which every piece repeats.
  function headHeight(table) {
    let h = 0;
    for (const c of table.children) if (c.tagName === 'THEAD') h += c.getBoundingClientRect().height;
    return h;
  }

  // True when a row of `table` spans into another row: such a row is never
  // cut inside, since its cells' pieces would not line up.
  function spansRows(table) {
    for (const row of ownRows(table)) {
      for (const cell of row.children) if ((parseInt(cell.getAttribute('rowspan'), 10) || 1) > 1) return true;
    }
    return false;
  }

  // A row that cannot fit on any page, with the table's header rows above it,
  // when a page's text area is `pagePx` tall.
  function tooTallRow(table, row, pagePx) {
    if (!(pagePx > 0)) return false;
    return row.getBoundingClientRect().height + headHeight(table) > pagePx + FIT_SLACK;
  }

  // True when a block is inline content of a cell (text, or an element laid
  // out in its line) rather than a block of its own.
  function inlineNode(n) {
    if (n.nodeType === 3) return n.data.trim() !== '';
    if (n.nodeType !== 1) return false;
    const cs = styleOf(n);
    const display = cs ? cs.display : '';
    return display.startsWith('inline') || display === 'contents';
  }

  // Moves `from` and every node after it in its parent into `to`.
  function moveFrom(from, to) {
    for (let n = from; n;) {
      const next = n.nextSibling;
      to.appendChild(n);
      n = next;
    }
  }

  // Cuts one cell's content where `limitY` (client px) falls, putting what
  // lies below into `into`. Blocks in the cell are cut as the flow's blocks
  // are, at their last whole line above the limit; text set straight in the
  // cell is cut at its last line. Answers whether anything was moved.
  function cutCell(cell, limitY, pagePx, into) {
    if (Array.from(cell.childNodes).some(inlineNode)) {
      const off = cutOffset(cell, limitY - cell.getBoundingClientRect().top);
      const t = off === null ? null : cutTextBlock(cell, off);
      if (!t) {
        // A cell whose first line lies below the limit (its text set lower
        // by its alignment) goes whole; one with no break point stays.
        const r = measuringRange(docOf(cell));
        r.selectNodeContents(cell);
        const first = rangeRects(r)[0];
        if (!first || first.bottom <= limitY + FIT_SLACK) return false;
        moveFrom(cell.firstChild, into);
        return true;
      }
      cell.removeAttribute(CUT);
      while (t.firstChild) into.appendChild(t.firstChild);
      t.remove();
      return true;
    }
    // A cell holds its blocks' margins: the last one's bottom margin stays
    // inside the cell, under the line the cut leaves last.
    for (const c of Array.from(cell.children)) {
      const b = c.getBoundingClientRect();
      const cs = styleOf(c);
      const room = limitY - (cs ? Math.max(0, px(cs.marginBottom)) : 0) - b.top;
      if (b.top + room >= b.bottom - FIT_SLACK) continue;
      if (room > MIN_CHUNK && breakable(c)) {
        const tail = cutBlock(c, room, pagePx, true);
        if (tail) {
          moveFrom(tail, into);
          return true;
        }
      }
      moveFrom(c, into);
      return true;
    }
    return false;
  }

  // Cuts a table row taller than a page inside it, at the line of each cell
  // where `limitY` (client px) falls: the head row keeps every cell's lines
  // above it, and a continuation row, cells in the same order, holds the
  // rest. The continuation row, or null when no cell has lines on both sides.
  function cutRow(row, limitY, pagePx) {
    const cells = Array.from(row.children).filter((c) => c.tagName === 'TD' || c.tagName === 'TH');
    if (!cells.length) return null;
    const cont = stripIds(row.cloneNode(false));
    cont.setAttribute(CONT, '1');
    const pieces = [];
    let moved = false;
    for (const cell of cells) {
      const cs = styleOf(cell);
      const under = cs ? px(cs.paddingBottom) + px(cs.borderBottomWidth) : 0;
      const piece = stripIds(cell.cloneNode(false));
      if (cutCell(cell, limitY - under, pagePx, piece)) moved = true;
      pieces.push(piece);
    }
    if (!moved || cells.every((c) => !c.firstChild)) {
      // Nothing to cut, or nothing left above: put every cell back whole.
      cells.forEach((cell, i) => moveFrom(pieces[i].firstChild, cell));
      for (const cell of cells) cell.normalize();
      normalise(row);
      return null;
    }
    for (const p of pieces) cont.appendChild(p);
    return cont;
  }

  // A cut below a cell merged across it links the cell and its empty copy
  // in the piece below: the copy's `SPLIT_FROM` is the cell, the cell's
  // `SPLIT_TO` the copy; a copy joined back into the piece above it keeps
  // the cell it joined as its `SPLIT_FROM`.
  const SPLIT_FROM = Symbol('split from');
  const SPLIT_TO = Symbol('split to');

  // The cell in `head` that the empty copy `cell` continues, or null:
  // followed from the cell it was cut from, through copies joined back into
  // theirs, to that cell's latest piece above the copy.
  function splitOrigin(head, cell) {
    let from = cell[SPLIT_FROM];
    for (let k = 0; from && k < 256 && !head.contains(from); k++) {
      const to = from[SPLIT_TO];
      if (!from.isConnected) from = from[SPLIT_FROM];
      else from = to && to !== cell && to.isConnected ? to : null;
    }
    return from && head.contains(from) ? from : null;
  }

  // Joins the cells that a cut split across the top of `tail` (a table's
  // continuation) back into their cells in `head`, the piece above it: each
  // empty copy in the continuation's first row goes, and its cell spans its
  // rows too.
  function joinMergedCells(head, tail) {
    const row = ownRows(tail)[0];
    if (!row) return;
    for (const cell of cellsOf(row)) {
      if (!cell[SPLIT_FROM] || !cell.hasAttribute(GEN)) continue;
      const from = splitOrigin(head, cell);
      if (!from) continue;
      from.setAttribute('rowspan', String(spanOf(from, 'rowspan') + spanOf(cell, 'rowspan')));
      if (cell[SPLIT_TO]) from[SPLIT_TO] = cell[SPLIT_TO];
      cell[SPLIT_FROM] = from;
      cell.remove();
    }
  }

  function spanOf(cell, name) {
    const n = parseInt(cell.getAttribute(name), 10);
    return n > 1 ? n : 1;
  }

  function cellsOf(row) {
    return Array.from(row.children).filter((c) => c.tagName === 'TD' || c.tagName === 'TH');
  }

  // A table cut before its own row `at`: each cell merged down from a row
  // above across the cut ends at the cut, and the continuation's first row
  // gets an empty copy of it (generated, so a rejoin drops it) in the same
  // grid column, spanning the rows it has left there. Without it the rows
  // below the cut would lay their cells out one column to the left, under
  // the merged cell's column. The cut cell keeps its own rowspan in a mark
  // that the rejoin puts back, and the copy knows the cell it continues
  // (`SPLIT_FROM`), so that joining the two pieces again joins the cell.
  // `from`: the first row looked at, when no cell above it spans below it
  // (the rows above were cut off before it).
  function splitMergedCells(rows, at, from) {
    const first = from || 0;
    const taken = [];
    const crossing = [];
    for (let r = first; r < at; r++) {
      const busy = taken[r - first] || new Set();
      let col = 0;
      for (const cell of cellsOf(rows[r])) {
        while (busy.has(col)) col++;
        const across = spanOf(cell, 'colspan');
        const down = spanOf(cell, 'rowspan');
        for (let k = 1; k < down && r + k <= at; k++) {
          const below = taken[r + k - first] || (taken[r + k - first] = new Set());
          for (let c = col; c < col + across; c++) below.add(c);
        }
        if (r + down > at) crossing.push({ cell: cell, col: col, left: r + down - at, cut: at - r });
        col += across;
      }
    }
    if (!crossing.length || !rows[at]) return;
    const busy = taken[at - first] || new Set();
    const placed = [];
    let col = 0;
    for (const cell of cellsOf(rows[at])) {
      while (busy.has(col)) col++;
      placed.push({ cell: cell, col: col });
      col += spanOf(cell, 'colspan');
    }
    for (const x of crossing) {
      const filler = stripIds(x.cell.cloneNode(false));
      filler.setAttribute(GEN, '1');
      filler.removeAttribute(SPANNED);
      filler[SPLIT_FROM] = x.cell;
      x.cell[SPLIT_TO] = filler;
      if (x.left > 1) filler.setAttribute('rowspan', String(x.left));
      else filler.removeAttribute('rowspan');
      const next = placed.find((p) => p.col > x.col);
      rows[at].insertBefore(filler, next ? next.cell : null);
      if (!x.cell.hasAttribute(SPANNED)) x.cell.setAttribute(SPANNED, x.cell.getAttribute('rowspan'));
      if (x.cut > 1) x.cell.setAttribute('rowspan', String(x.cut));
      else x.cell.removeAttribute('rowspan');
    }
  }

  // Rows a continuation of a long table or list is made of at most when the
  // container is cut: the rest go in chunks of this many, one after another.
  const CHUNK_KIDS = 64;

  // A continuation of container `el` holding `kids` from `from` up to `to`.
  function containerPiece(el, kids, from, to) {
    const d = docOf(el);
    const cont = shallowCont(el);
    if (el.tagName === 'OL') {
      const depth = listDepth(el);
      const first = depth ? nestedStart(el, depth) : listStart(el);
      cont.setAttribute('start', String(first + from));
      cont.style.setProperty(depth ? '--start-' + depth : '--hang-start', String(first + from));
      // The engine writes an inline style into the attribute list only when
      // the markup is read: written now, the piece's markup is the same
      // whether its cut mark is set at once (on paper) or later.
      cont.setAttribute('style', cont.style.cssText);
    }
    if (el.tagName === 'TABLE') {
      for (const c of el.children) if (c.tagName === 'COLGROUP') cont.appendChild(c.cloneNode(true));
      for (const c of el.children) if (c.tagName === 'THEAD') { cont.appendChild(c.cloneNode(true)); break; }
      const body = d.createElement('tbody');
      for (let i = from; i < to; i++) body.appendChild(kids[i]);
      cont.appendChild(body);
    } else if (isContents(el)) {
      const copy = contentsList(el).cloneNode(false);
      for (let i = from; i < to; i++) copy.appendChild(kids[i]);
      cont.appendChild(copy);
    } else {
      for (let i = from; i < to; i++) cont.appendChild(kids[i]);
    }
    return cont;
  }

  // Cutting moves every row after the cut into the continuation, and the
  // engine lays each moved row out anew: a table or list cut page after page
  // moved what was left of it each time, which grew with the square of its
  // length (a contents list of 2,000 headings took 7 s a layout). So the rows
  // after the first cut go in chunks of `CHUNK_KIDS` rows, each a
  // continuation marked `CHUNK` after the first; the pass joins the next
  // chunk to the piece it is filling while that piece ends above the page's
  // foot (`PagePass.absorbChunks`), so a cut moves a chunk's rows at most.
  // The children a container is cut between: a table's own rows, a contents
  // list's items, any other block's children.
  function containerKids(el) {
    if (el.tagName === 'TABLE') return ownRows(el);
    if (isContents(el)) {
      const ol = contentsList(el);
      return ol ? Array.from(ol.children) : [];
    }
    return Array.from(el.children);
  }

  // Cuts container `el` before each of its children `kids[at]` for the
  // indexes `ats` (rising, each above 0) at once, as a pass cutting it on
  // paper found them; the continuations in order.
  function cutContainerAt(el, kids, ats) {
    const pieces = [];
    for (let i = 0; i < ats.length; i++) {
      const piece = containerPiece(el, kids, ats[i], i + 1 < ats.length ? ats[i + 1] : kids.length);
      if (i + 1 < ats.length) piece.setAttribute(CUT, '1');
      pieces.push(piece);
    }
    el.setAttribute(CUT, '1');
    el.after(...pieces);
    return pieces;
  }

  // The list of its own that list item `item` ends with, or null.
  function nestedList(item) {
    if (item.tagName !== 'LI') return null;
    const last = item.lastElementChild;
    if (!last || (last.tagName !== 'UL' && last.tagName !== 'OL')) return null;
    for (let n = last.nextSibling; n; n = n.nextSibling) if (n.nodeType !== 3 || n.data.trim()) return null;
    return last;
  }

  // An item that ends with a list of its own and crosses the foot at `footY`
  // is cut between that list's items, as Word cuts between the paragraphs of
  // a nested list: the item's rest, a continuation holding the nested list's
  // continuation and drawn without a marker, leads the outer continuation.
  // Null when not even the item's own text fits above the foot.
  function cutItem(item, footY, pagePx) {
    const nested = nestedList(item);
    if (!nested || !ownTextFits(item, nested, footY) || nested.getBoundingClientRect().bottom <= footY + FIT_SLACK) return null;
    // With no nested item above the foot the whole nested list goes on: the
    // item's own text is a paragraph of its own, as in Word.
    const rest = cutContainer(nested, footY - nested.getBoundingClientRect().top, 1, pagePx, true) || nested;
    const cont = shallowCont(item);
    while (rest.nextSibling) cont.appendChild(rest.nextSibling);
    cont.insertBefore(rest, cont.firstChild);
    item.setAttribute(CUT, '1');
    return cont;
  }

  // Whether item `item` has text of its own before its nested list `nested`,
  // and that text ends above the foot at `footY`.
  function ownTextFits(item, nested, footY) {
    let text = false;
    for (let n = item.firstChild; n && n !== nested; n = n.nextSibling) {
      if (n.nodeType === 1 || (n.nodeType === 3 && n.data.trim())) text = true;
    }
    return text && nested.getBoundingClientRect().top <= footY + FIT_SLACK;
  }

  // Whether item `item` of list `list`, with `limitPx` of room below the
  // list's top, is cut inside: its own text fits.
  function cutsInside(list, item, limitPx) {
    const nested = nestedList(item);
    return Boolean(nested) && ownTextFits(item, nested, list.getBoundingClientRect().top + limitPx);
  }

  // `whole`: the continuation holds all the rest, in no chunks (a nested
  // list's, which the pass never reaches as a block of the flow).
  function cutContainer(el, limitPx, minFirst, pagePx, whole) {
    const min = minFirst === undefined ? 1 : minFirst;
    const kids = containerKids(el);
    const top = el.getBoundingClientRect().top;
    let splitAt = -1;
    for (let i = 0; i < kids.length; i++) {
      if (kids[i].getBoundingClientRect().bottom - top > limitPx) { splitAt = i; break; }
    }
    let itemTail = null;
    if ((el.tagName === 'UL' || el.tagName === 'OL') && splitAt >= 0 && splitAt + 1 >= min) {
      itemTail = cutItem(kids[splitAt], top + limitPx, pagePx);
      if (itemTail) {
        kids.splice(splitAt + 1, 0, itemTail);
        splitAt += 1;
      }
    }
    // A row taller than any page is cut inside, where the page ends.
    let rowTail = null;
    if (el.tagName === 'TABLE' && splitAt >= 0 && tooTallRow(el, kids[splitAt], pagePx) && !spansRows(el) &&
        top + limitPx - kids[splitAt].getBoundingClientRect().top > MIN_CHUNK) {
      rowTail = cutRow(kids[splitAt], top + limitPx, pagePx);
      if (rowTail) {
        kids.splice(splitAt + 1, 0, rowTail);
        splitAt += 1;
      }
    }
    if (!rowTail && (kids.length < 2 || splitAt <= 0 || splitAt < min)) return null;
    if (el.tagName === 'TABLE') splitMergedCells(kids, splitAt);
    const ends = [];
    // Chunks after an item's rest would number their items one too high.
    if (!rowTail && !itemTail && !whole && kids.length - splitAt > 2 * CHUNK_KIDS) {
      for (let at = splitAt + CHUNK_KIDS; at < kids.length - CHUNK_KIDS / 2; at += CHUNK_KIDS) ends.push(at);
    }
    // Cells merged down across a chunk's edge are split there as at a cut;
    // a chunk taken into the piece before it joins them again.
    if (el.tagName === 'TABLE') ends.forEach((at, i) => splitMergedCells(kids, at, i ? ends[i - 1] : splitAt));
    ends.push(kids.length);
    const pieces = [];
    let from = splitAt;
    for (const to of ends) {
      const piece = containerPiece(el, kids, from, to);
      if (pieces.length) piece.setAttribute(CHUNK, '1');
      pieces.push(piece);
      from = to;
    }
    el.setAttribute(CUT, '1');
    el.after(...pieces);
    return pieces[0];
  }

  function intOf(v) {
    const s = String(v ?? '').trim();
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

  // How many numbered lists hold list `el`: the level its items count at.
  function listDepth(el) {
    let depth = 0;
    for (let p = el.parentElement; p; p = p.parentElement) if (p.tagName === 'OL') depth += 1;
    return depth;
  }

  // Where a numbered list nested `depth` levels deep starts counting: the
  // level's own start the list's style gives it, else 1.
  function nestedStart(el, depth) {
    const cs = styleOf(el);
    const start = cs ? intOf(cs.getPropertyValue('--start-' + depth)) : null;
    return start !== null ? start : 1;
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
    } catch { /* no line boxes */ }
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

  // Cuts a block that crosses the foot with `room` px above it, the way its
  // kind is cut; the continuation, or null.
  // `pagePx`, when given, is the height of a page's text area: a table row
  // taller than that is cut inside.
  // Widow and orphan control, as Word keeps it unless a paragraph turns it
  // off: a paragraph cut at a page's foot leaves two lines or more on the
  // page and takes two or more to the next. `room`'s cut with the tail's
  // lines counted gives a cut one line higher where one line would go on
  // alone, and none where one would stay.
  const NO_WIDOW_CONTROL = 'data-orvelpage-no-widow-control';
  function widowSafe(el) {
    return !el.hasAttribute(NO_WIDOW_CONTROL);
  }
  function textCutOffset(el, room) {
    const off = cutOffset(el, room);
    if (off === null || !widowSafe(el)) return off;
    const tops = lineTops(el);
    if (tops.length < 2) return off;
    const top = el.getBoundingClientRect().top;
    const index = textIndex(el);
    const r = rangeTo(el, index, off);
    const boxes = r ? rangeRects(r) : [];
    const last = boxes.length ? Math.max(...boxes.map((b) => Math.round(b.top * 4) / 4)) : tops[0];
    const head = tops.filter((t) => t <= last + FIT_SLACK).length;
    if (head < 2) return null;
    if (tops.length - head >= 2) return off;
    if (tops.length - 2 < 2) return null;
    // The head ends halfway into the last line but one: the tops are those of
    // the glyphs, which sit anywhere in their line (Noto Sans at 11pt fills
    // 20 of its 21 px from the top), so a cut just above that line's glyphs
    // took the line before it down too.
    return cutOffset(el, (tops[tops.length - 2] + tops[tops.length - 1]) / 2 - top);
  }

  // Whether widow control keeps the text of `el` whole wherever it falls:
  // fewer than two lines for each side of a cut.
  function tooShortToCut(el) {
    return !cutsBetween(el) && widowSafe(el) && lineTops(el).length < 4;
  }

  // Cuts a block of the flow, or with `inCell` one inside a table cell,
  // whose text's rest stays one piece: only the flow's own pieces take
  // chunks in turn.
  function cutBlock(el, room, pagePx, inCell) {
    if (el.classList.contains('s-columns')) {
      return el.hasAttribute('data-sidebar') ? cutSidebar(el, room) : cutColumns(el, room);
    }
    // A bibliography keeps its heading with at least one entry.
    if (el.hasAttribute('data-cite-bibliography')) return cutContainer(el, room, 2);
    if (el.tagName === 'TABLE' || el.tagName === 'UL' || el.tagName === 'OL' || isContents(el)) {
      return cutContainer(el, room, 1, pagePx);
    }
    const off = textCutOffset(el, room);
    return off === null ? null : cutTextBlock(el, off, !inCell);
  }

  // Whether the pass may try to cut `el`: a breakable block, or a table of
  // one row taller than a page's text area of `pagePx`.
  // True when `el` is cut between its children (rows, items, entries or
  // columns) rather than inside its text.
  function cutsBetween(el) {
    return el.classList.contains('s-columns') || el.hasAttribute('data-cite-bibliography') || el.tagName === 'TABLE' ||
      el.tagName === 'UL' || el.tagName === 'OL' || isContents(el);
  }

  function cuttable(el, pagePx) {
    if (breakable(el)) return true;
    if (el.tagName !== 'TABLE' || el.hasAttribute('data-keep-together')) return false;
    const rows = ownRows(el);
    return rows.length === 1 && el.textContent.trim() !== '' && tooTallRow(el, rows[0], pagePx);
  }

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
    // A row cut inside: each cell's rest goes back into its cell.
    if (head.tagName === 'TR' && tail.tagName === 'TR') {
      const cells = Array.from(head.children);
      Array.from(tail.children).forEach((piece, i) => {
        if (cells[i]) moveFrom(piece.firstChild, cells[i]);
        else head.appendChild(piece);
      });
      return;
    }
    if (head.tagName === 'TABLE' && tail.tagName === 'TABLE') {
      joinMergedCells(head, tail);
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
    if (tail.childNodes.length > MANY_CHILDREN && tail.parentNode) {
      // Out of the document while they move, and put into the head at once.
      const parent = tail.parentNode;
      const next = tail.nextSibling;
      tail.remove();
      const moved = d.createDocumentFragment();
      while (tail.firstChild) moved.appendChild(tail.firstChild);
      head.appendChild(moved);
      parent.insertBefore(tail, next);
      return;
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
      for (const h of Array.from(flow.querySelectorAll('[' + MARKS.HEAD + ']'))) h.removeAttribute(MARKS.HEAD);
      // Continuations in document order, outer first: a continuation nested
      // in another (a paragraph cut inside a column block) comes back after
      // its holder has been joined to its head.
      // A head's split wrappers and text are joined once all its
      // continuations are back: joined after each, a table or list cut
      // across many pages was walked whole once a page.
      const selector = '[' + CONT + '="1"]';
      const heads = new Set();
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
            heads.add(head);
          } else {
            tail.removeAttribute(CONT);
          }
          progressed = true;
        }
        if (!progressed) break;
      }
      for (const head of heads) {
        if (!flow.contains(head)) continue;
        joinInline(head);
        head.normalize();
      }
      for (const e of Array.from(flow.querySelectorAll('[' + CUT + ']'))) e.removeAttribute(CUT);
      for (const e of Array.from(flow.querySelectorAll('[' + SPANNED + ']'))) {
        e.setAttribute('rowspan', e.getAttribute(SPANNED));
        e.removeAttribute(SPANNED);
      }
      for (const e of Array.from(flow.querySelectorAll('[' + SECT + '],[' + INSET + ']'))) {
        e.removeAttribute(SECT);
        e.removeAttribute(INSET);
      }
    } catch {
      return false;
    }
    return !flow.querySelector('[' + CONT + '="1"],[' + GEN + ']');
  }

  const PaginateCut = {
    measuringRange,
    lastFitting,
    lineTops,
    cutOffset,
    cutTextBlock,
    cutContainer,
    containerKids,
    cutContainerAt,
    cutsInside,
    spansRows,
    columnCutOffset,
    cutColumns,
    cutSidebar,
    cutBlock,
    cutsBetween,
    cuttable,
    tooShortToCut,
    unfill,
    normalise,
    mergeContinuation,
    joinInline,
  };

  root.PaginateCut = PaginateCut;
  if (typeof module !== 'undefined' && module.exports) module.exports = PaginateCut;
})(typeof window !== 'undefined' ? window : globalThis);
