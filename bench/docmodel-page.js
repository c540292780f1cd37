// The page's side of the interchange model in the real engine: reading the
// flow into a model (200, 1,000 and 5,000 pages of text, about ten blocks a
// page, a table every ten pages), writing 50,000 blocks into the flow, the
// notice's counts over 2,000 headings, 500 pictures and 2,000
// cross-references, and the heading numbering's rules for 10,000 headings.
// Each size is timed as the best of three; the figures per unit show whether
// the work grows linearly. Aims: 1,000 pages read within 1 s, 50,000 blocks
// written within 500 ms, the counts within 100 ms, the rules within 50 ms.
// Run under Xvfb: tests/engine-run node bench/docmodel-page.js
'use strict';
const os = require('node:os');
const { launch, until } = require('../tests/lib/engine');

(async () => {
  console.log('load average ' + os.loadavg().map((l) => l.toFixed(1)).join(' ') + ' on ' + os.cpus().length + ' cores');
  const app = await launch();
  try {
    const { driver } = app;
    await until(driver, () => Boolean(window.DocModel && window.DocxPayload && document.readyState === 'complete'), 20000);
    await driver.manage().setTimeouts({ script: 600000 });
    const r = await driver.executeScript(() => {
      const M = window.DocModel;
      const best = (fn) => {
        let ms = Infinity;
        for (let i = 0; i < 3; i++) {
          const t0 = performance.now();
          fn();
          ms = Math.min(ms, performance.now() - t0);
        }
        return ms;
      };
      const words = 'The quick brown fox jumps over the lazy dog while the model reads every run of it. ';
      const block = (i) => {
        if (i % 100 === 99) {
          return { kind: 'table', rows: [0, 1, 2].map((r) => [0, 1, 2].map((c) => ({ runs: [{ text: 'cell ' + r + c }] }))) };
        }
        if (i % 40 === 0) return { kind: 'p', style: 'Heading' + (1 + (i / 40) % 3), runs: [{ text: 'Heading ' + i }] };
        return { kind: 'p', style: 'Body', spaceAfterPt: 6, runs: [{ text: words }, { text: 'bold words', b: true }, { text: ' and ' + words, i: i % 2 === 0 }] };
      };
      const host = document.createElement('div');
      host.style.cssText = 'position:absolute;left:-99999px;top:0;width:600px';
      document.body.appendChild(host);
      const out = { read: [], write: null, counts: null, numbers: null };
      for (const pages of [200, 1000, 5000]) {
        const blocks = [];
        for (let i = 0; i < pages * 10; i++) blocks.push(block(i));
        host.innerHTML = M.toFlow({ blocks: blocks });
        let n = 0;
        const ms = best(() => { n = M.fromFlow(host, {}).blocks.length; });
        out.read.push({ pages: pages, blocks: n, ms: ms, usPerPage: ms * 1000 / pages });
      }
      const many = [];
      for (let i = 0; i < 50000; i++) many.push(block(i));
      const writeMs = best(() => M.toFlow({ blocks: many }));
      out.write = { blocks: 50000, ms: writeMs, usPerBlock: writeMs * 1000 / 50000 };
      const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
      let html = '';
      for (let i = 0; i < 2000; i++) {
        html += '<h2 class="s-h2" data-block-id="h' + i + '">Heading ' + i + '</h2><p><span data-field="xref" data-xref="h' + (i * 7 % 2000) + '" data-xref-show="number">1</span></p>';
        if (i % 4 === 0) html += '<p class="s-figure"><img src="' + (i % 8 ? 'data:image/png;base64,' + png : 'https://example.org/' + i + '.png') + '"></p>';
      }
      host.innerHTML = html;
      const countMs = best(() => {
        window.DocxPayload.picturesLeftOut([host]);
        window.DocxPayload.facts({ lang: 'de' }, host);
      });
      out.counts = { headings: 2000, pictures: 500, xrefs: 2000, ms: countMs };
      const six = [1, 2, 3, 4, 5, 6].map((n) => ({ fmt: 'decimal', text: '%1.%' + n, start: 1 }));
      const headings = [];
      for (let i = 0; i < 10000; i++) {
        headings.push({ kind: 'p', style: 'Heading' + (1 + i % 6), numberAt: i % 50 === 0 ? i : undefined, numberLevel: i % 70 === 0 ? 2 : undefined,
          numberList: i % 3, runs: [{ text: 'h' }] });
      }
      const lists = [six, six];
      const numberMs = best(() => M.styleCss({ headingNumbers: six, headingLists: lists, blocks: headings }));
      out.numbers = { headings: 10000, ms: numberMs };
      host.remove();
      return out;
    });
    for (const x of r.read) console.log('fromFlow ' + x.pages + ' pages (' + x.blocks + ' blocks): ' + x.ms.toFixed(1) + ' ms, ' + x.usPerPage.toFixed(0) + ' us a page');
    console.log('toFlow ' + r.write.blocks + ' blocks: ' + r.write.ms.toFixed(1) + ' ms, ' + r.write.usPerBlock.toFixed(1) + ' us a block');
    console.log('picturesLeftOut and facts (' + r.counts.headings + ' headings, ' + r.counts.pictures + ' pictures, ' + r.counts.xrefs + ' cross-references): ' +
      r.counts.ms.toFixed(1) + ' ms');
    console.log('heading-number rules for ' + r.numbers.headings + ' headings: ' + r.numbers.ms.toFixed(1) + ' ms');
  } finally {
    await app.quit();
  }
})();
