'use strict';
// The documents a PDF export prints, made in a real layout engine from a laid
// out flow: one per run of pages on one paper, each with its own pages of the
// layer, its own paper and its own top; Print on several papers hands over
// to Export PDF.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const FOOTER = '<!DOCTYPE html><html><head><title>Footer</title></head><body><p>Page <span data-field="page"></span> of ' +
  '<span data-field="pages"></span></p></body></html>';
const SECTIONS = '<p id="a">Portrait</p><div class="s-sectionbreak" data-page-break="1" data-section="L"></div>' +
  '<p id="b">Landscape</p><div class="s-sectionbreak" data-page-break="1" data-section="P"></div><p id="c">Portrait again</p>' +
  '<p data-orvelpage-hidden="">Hidden words</p>';

// What each printed document holds, read back in the page.
function printed() {
  return h.evaluate(() => {
    const docs = TestPage.paginatedDocuments();
    return docs.map((html) => {
      const d = new DOMParser().parseFromString(html, 'text/html');
      const css = d.head.lastElementChild.textContent;
      const rules = css.split('\n');
      return {
        text: d.getElementById('flow').textContent.replace(/\s+/g, ' ').trim(),
        spacers: d.querySelectorAll('#flow > .page-gap[data-page-start]').length,
        boxes: Array.from(d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'), (b) => b.getAttribute('style')),
        footers: Array.from(d.querySelectorAll('#ruvivudod-pages .pg-foot'), (f) => f.textContent.trim()),
        last: rules.slice(-4),
        hidden: /Hidden words/.test(html),
      };
    });
  });
}

test('pages on three papers print as three documents, each on its paper from its own top', async () => {
  await h.mount(SECTIONS, {
    title: 'Runs', page: { size: 'A4' }, furnitureParts: { footer: FOOTER },
    sections: { L: { page: { size: 'A4', orientation: 'landscape' } }, P: { page: { size: 'A4', margins: [40, 25, 25, 25] } } },
  });
  const docs = await printed();
  assert.equal(docs.length, 3);
  assert.deepEqual(docs.map((d) => d.text), ['Portrait', 'Landscape', 'Portrait again']);
  assert.deepEqual(docs.map((d) => d.spacers), [0, 0, 0], 'the spacers where the paper changes are left out');
  assert.deepEqual(docs.map((d) => d.boxes.length), [1, 1, 1]);
  for (const d of docs) assert.match(d.boxes[0], /^top:0px;/, 'each run\'s first page box is at its top');
  assert.deepEqual(docs.map((d) => d.footers), [['Page 1 of 3'], ['Page 2 of 3'], ['Page 3 of 3']]);
  assert.ok(docs.every((d) => !d.hidden));

  const [first, landscape, last] = docs.map((d) => d.last);
  assert.match(landscape[0], /^@page\{size:1122\.5\d*px 793\.7\d*px;margin:0\}$/);
  assert.equal(landscape[1], 'html,body{overflow:clip}');
  // The printing browser cuts a sheet every paper height rounded up to a whole
  // pixel: the landscape sheet of 793.7 px takes 794.
  assert.match(landscape[2], /^body\{width:1122\.5\d*px;min-height:793px\}$/, 'one pixel short of the run\'s sheets');
  assert.match(landscape[3], /^\.flow\{padding-top:94\.4\d*px!important\}$/);
  assert.match(last[3], /^\.flow\{padding-top:151\.1\d*px!important\}$/, 'the third run starts at its own top margin');
  assert.match(first[3], /^\.flow\{padding-top:[\d.]+px!important\}$/, 'the first run keeps the first page\'s reserve');
  assert.match(first[0], /^@page\{size:793\.7\d*px 1122\.5\d*px;margin:0\}$/);
});

test('sections on the same paper print as one document, and Print goes to Export PDF only across papers', async () => {
  await h.mount(SECTIONS, {
    title: 'Same paper', page: { size: 'A4' },
    sections: { L: { page: { size: 'A4', margins: [10, 10, 10, 10] } }, P: {} },
  });
  const docs = await printed();
  assert.equal(docs.length, 1);
  assert.match(docs[0].text, /^Portrait ?Landscape ?Portrait again$/);
  const sameAsk = await h.evaluate(async () => {
    TestPage.toasts.length = 0;
    TestPage.picks.length = 0;
    let dialogs = 0;
    TestPage.state.doc.defaultView.print = () => { dialogs += 1; };
    TestPage.printDocument();
    await new Promise((r) => setTimeout(r, 300));
    return { toasts: TestPage.toasts.map((t) => t.message), picks: TestPage.picks.slice(), dialogs };
  });
  assert.deepEqual(sameAsk, { toasts: [], picks: [], dialogs: 1 }, 'one paper: the print dialog, no PDF');
  await h.evaluate(() => new Promise((r) => setTimeout(r, 500)));

  await h.mount(SECTIONS, { title: 'Two papers', page: { size: 'A4' }, sections: { L: { page: { size: 'Letter' } }, P: {} } });
  const ask = await h.evaluate(() => {
    TestPage.toasts.length = 0;
    TestPage.printDocument();
    return { toasts: TestPage.toasts.map((t) => t.message), picks: TestPage.picks.slice() };
  });
  assert.deepEqual(ask.toasts, ['This document is on more than one paper size, which Print would shrink to fit. ' +
    'Export PDF keeps each page on its paper; print the PDF.']);
  assert.deepEqual(ask.picks, [{ name: 'PDF', extensions: ['pdf'], defaultName: 'Two papers.pdf' }]);
});
