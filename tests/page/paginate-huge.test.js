'use strict';
// The pagination engine on documents cheap to write and long to lay out: a
// block cut at page after page must move its rest a chunk at a time, or the
// pass grows with the square of the block; and on a flow magnified as it is
// laid out for paper, where one step of the engine's lengths is a small
// fraction of a 64th of a pixel and positions far down the flow are read in
// single precision.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const run = (fn, arg) => h.evaluate(fn, arg);

test('a table merged down all its rows is cut a chunk at a time, its merged cell whole on each page', async () => {
  // A table with a cell merged down was cut with all its rest in the tail,
  // and the engine laid that out anew at every page: 10,000 rows took 6 s,
  // 100,000 never finished. Its rest now goes in chunks too, the merged cell
  // split at each chunk's edge and joined again when a page takes the chunk.
  // Counted: the rows the cuts put into the flow.
  const n = 1500;
  const rows = Array.from({ length: n }, (_, i) =>
    '<tr>' + (i === 0 ? `<td rowspan="${n}">merged</td>` : '') + `<td data-col="1">row ${i}</td></tr>`).join('');
  await h.mount('<p>Before.</p><table style="width:100%"><tbody>' + rows + '</tbody></table><p>After.</p>', LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const original = s.flow.innerHTML;
    let moved = 0;
    const proto = s.doc.defaultView.Element.prototype;
    const after = proto.after;
    proto.after = function (...nodes) {
      for (const x of nodes) if (x.querySelectorAll) moved += x.querySelectorAll('tr').length;
      return after.apply(this, nodes);
    };
    let res;
    try {
      res = TestPage.repaginate();
    } finally {
      proto.after = after;
    }
    const pieces = Array.from(s.flow.querySelectorAll(':scope > table'), (t) => ({
      rows: t.rows.length, span: Number(t.rows[0].cells[0].getAttribute('rowspan') || 1), cells: t.querySelectorAll('td:not([data-col])').length,
      lefts: Array.from(t.querySelectorAll('[data-col]'), (c) => Math.round(c.getBoundingClientRect().left)),
    }));
    const chunksLeft = s.flow.querySelectorAll('[data-orvelpage-chunk]').length;
    const whole = Paginate.normalise(s.flow);
    return { pages: res.pages, again: res.again || null, moved, pieces, chunksLeft, whole, same: s.flow.innerHTML === original };
  });
  assert.ok(r.pages >= 30, `${r.pages} pages`);
  assert.equal(r.pieces.length, r.pages, 'one piece a page');
  assert.equal(r.chunksLeft, 0, 'every chunk taken by a page');
  r.pieces.forEach((p, i) => {
    assert.equal(p.cells, 1, `page ${i + 1}: one merged cell`);
    assert.equal(p.span, p.rows, `page ${i + 1}: the merged cell spans the page's ${p.rows} rows`);
  });
  const lefts = r.pieces.flatMap((p) => p.lefts);
  assert.ok(lefts.every((x) => x === lefts[0]), 'every row keeps its cell in the second column');
  assert.ok(r.moved > 0 && r.moved <= 5 * n, `${r.moved} rows moved by a pass over ${n}`);
  assert.ok(r.whole && r.same, 'joined back, the table is the one laid out');
});

test('a long contents list laid out magnified for paper holds the pass\'s guesses', async () => {
  // Magnified, the engine reads positions far down the flow a few 64ths of
  // its pixel off: the list's bottom edge read as chrome below its last row
  // was added to every piece cut from it, and past a few dozen pages the
  // pass was found wrong and laid out again exact. The gap between two rows
  // read off in the same direction at every cut did the same over a few
  // hundred pages (8,000 entries at 13: the paragraph after the list 0.3 px
  // lower than its guess).
  const rows = Array.from({ length: 8000 }, (_, i) =>
    `<li class="toc-h1" style="font-size:14.6667px;line-height:1.15"><span class="toc-text">Entry ${i}</span><span class="toc-page">${i}</span></li>`).join('');
  for (const zoom of [13, 19]) {
    await h.mount('<p>Before.</p><nav class="s-contents" contenteditable="false"><ol>' + rows + '</ol></nav><p>After.</p>', LETTER);
    const r = await run((zoom) => {
      const s = TestPage.state;
      s.doc.documentElement.style.zoom = String(zoom);
      try {
        const passes = [Paginate.repaginate(s.flow, s.geom, {}), Paginate.repaginate(s.flow, s.geom, {})];
        return { pages: passes[1].pages, again: passes.map((p) => p.again || null) };
      } finally {
        s.doc.documentElement.style.removeProperty('zoom');
      }
    }, zoom);
    assert.ok(r.pages >= 180, `zoom ${zoom}: ${r.pages} pages`);
    assert.deepEqual(r.again, [null, null], `zoom ${zoom}: no pass laid out again exact`);
  }
});
