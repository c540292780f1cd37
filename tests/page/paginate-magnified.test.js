'use strict';
// The pagination engine on a flow magnified as it is laid out for paper, where
// one step of the engine's lengths is a small fraction of a 64th of a pixel
// and positions far down the flow are read in single precision.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const run = (fn, arg) => h.evaluate(fn, arg);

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
