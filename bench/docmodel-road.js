// The whole export_docx road in the program: a generated Document (5,000
// paragraphs of 10 runs, 200 tables and 60 pictures of 3 MB at scale 1; a tenth
// at 0.1) built in the page, sent as `doc`, carried through the shell, read by
// the model's reader into its record, answered. Until the Word writer is in the
// build the answer is its "not available yet" sentence, after the whole read.
// Run under Xvfb: tests/engine-run node bench/docmodel-road.js [SCALE...]
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, until, invoke, makeHome } = require('../tests/lib/engine');

(async () => {
  const scales = process.argv.slice(2).map(Number);
  if (!scales.length) scales.push(0.1, 1);
  console.log('load average ' + os.loadavg().map((l) => l.toFixed(1)).join(' ') + ' on ' + os.cpus().length + ' cores');
  const home = makeHome();
  const target = path.join(home, 'Bench.docx');
  fs.writeFileSync(target, '');
  const app = await launch({ home, args: [target] });
  try {
    const { driver } = app;
    await until(driver, () => document.readyState === 'complete' && !!window.__ORVEL__);
    await driver.manage().setTimeouts({ script: 600000 });
    const id = (await invoke(driver, 'launch_document', {})).value.id;
    for (const scale of scales) {
      const r = await driver.executeAsyncScript((scale, id, done) => {
        const picture = 'Q'.repeat(Math.floor(3 * 1048576 / 3) * 4);
        const paragraphs = Math.floor(5000 * scale);
        const tables = Math.floor(200 * scale);
        const pictures = Math.floor(60 * scale);
        const blocks = [];
        for (let p = 0; p < paragraphs; p++) {
          const runs = [];
          for (let r = 0; r < 10; r++) runs.push({ text: 'Run ' + r + ' of paragraph ' + p + ', with a few words of text "quoted".', b: r % 3 === 0, sizePt: 11 });
          blocks.push({ kind: 'p', style: p % 50 === 0 ? 'Heading1' : 'Body', runs: runs });
          if (tables && p % Math.floor(paragraphs / tables) === 0) {
            const rows = [];
            for (let row = 0; row < 5; row++) rows.push([0, 1, 2, 3].map(() => ({ runs: [{ text: 'cell ' + row }] })));
            blocks.push({ kind: 'table', rows: rows });
          }
          if (pictures && p % Math.floor(paragraphs / pictures) === 1) blocks.push({ kind: 'image', mime: 'image/png', data: picture, widthPx: 640, heightPx: 480 });
        }
        const doc = { title: 'Benchmark', blocks: blocks };
        const size = JSON.stringify(doc).length;
        const start = performance.now();
        window.__ORVEL__.invoke('export_docx', { id: id, doc: doc }).then(
          (v) => done({ size: size, ms: performance.now() - start, answer: String(v) }),
          (e) => done({ size: size, ms: performance.now() - start, answer: String(e) }));
      }, scale, id);
      console.log('scale ' + scale + ': doc ' + (r.size / 1e6).toFixed(1) + ' MB of JSON, export_docx answered in ' + (r.ms / 1000).toFixed(2) + ' s: ' + r.answer);
    }
  } finally {
    await app.quit();
  }
})();
