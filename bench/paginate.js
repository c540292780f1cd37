'use strict';
// Prints how long a layout pass takes over generated documents of 200, 800,
// 2000 and 5000 blocks: once of ordinary wrapping paragraphs, once with one
// block in ten a table and one in twenty a picture. Runs the page's own
// pagination engine on the test page
// of tests/fixtures/paginate, on A4 with 25 mm margins: in WebKitGTK (the
// real engine, through WebKitWebDriver, under a display) when it is
// installed, else in headless Chromium; PAGINATE_ENGINE=chromium|webkit
// chooses.
//
//   tests/engine-run node bench/paginate.js [--paragraphs|--mixed] [sizes...]
//
// "first" is the first pass over a freshly mounted document (it also lays
// the document out for the first time). Then the pass runs again and again,
// each time rejoining the previous cuts and laying out anew, as a pause in
// typing does; the first of those warm the engine (shaping caches, compiled
// code), so "best" and "median" are taken over the later half. "driver" is
// one whole layout of the editor (reserve, page numbers, page layer, frame
// size) around a pass. "reruns" counts passes whose fast form was discarded
// for the exact one. On a loaded machine read "best".
const H = require('../tests/fixtures/paginate/harness.js');

const WORDS = ('the pages of a document are laid out as the person types and every line finds its place while ' +
  'headers footers and numbers follow along without surprises when a table or a picture comes').split(' ');

function paragraph(i) {
  const n = 20 + ((i * 37) % 41);
  const w = [];
  for (let k = 0; k < n; k++) w.push(WORDS[(i * 11 + k * 7) % WORDS.length]);
  return '<p class="s-body">' + w.join(' ') + '.</p>';
}

function table(i) {
  const rows = 3 + (i % 9);
  let out = '<table><thead><tr><th>Item</th><th>Amount</th><th>Note</th></tr></thead><tbody>';
  for (let r = 0; r < rows; r++) out += `<tr><td>item ${i}.${r}</td><td>${(i * r) % 997}</td><td>${WORDS[(i + r) % WORDS.length]} ${WORDS[(i * r) % WORDS.length]}</td></tr>`;
  return out + '</tbody></table>';
}

function picture(i) {
  const h = 120 + (i % 5) * 60;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="400" height="${h}"><rect width="400" height="${h}" fill="#89a"/></svg>`;
  return `<p class="s-figure"><img src="data:image/svg+xml,${encodeURIComponent(svg)}" width="400" height="${h}" alt=""></p>`;
}

function documentOf(n, mixed) {
  const out = [];
  for (let i = 0; i < n; i++) {
    if (mixed && i % 10 === 5) out.push(table(i));
    else if (mixed && i % 20 === 9) out.push(picture(i));
    else out.push(paragraph(i));
  }
  return out.join('');
}

function median(list) {
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const args = process.argv.slice(2);
  const only = args.includes('--paragraphs') ? [false] : args.includes('--mixed') ? [true] : [false, true];
  const sizes = args.map(Number).filter((n) => n > 0);
  const counts = sizes.length ? sizes : [200, 800, 2000, 5000];
  const h = await H.open();
  const agent = await h.evaluate(() => navigator.userAgent);
  const version = h.engine === 'webkit'
    ? 'WebKitGTK (MiniBrowser, ' + (agent.match(/AppleWebKit\/[\d.]+/) || [''])[0] + ')'
    : 'headless ' + (agent.match(/Chrom(e|ium)\/[\d.]+/) || [''])[0];
  console.log(`Pagination pass in ${version}, A4 portrait, 25 mm margins`);
  console.log('kind        blocks  pages   first ms   best ms  median ms  best ms/block  driver ms  reruns');
  try {
    for (const mixed of only) {
      for (const n of counts) {
        await h.mount(documentOf(n, mixed), { page: { size: 'A4' } });
        const r = await h.evaluate((reps) => {
          const s = TestPage.state;
          const t0 = performance.now();
          const first = Paginate.repaginate(s.flow, s.geom, {});
          const firstMs = performance.now() - t0;
          const passes = [];
          let again = first.again ? 1 : 0;
          for (let i = 0; i < reps; i++) {
            // The first passes warm the engine (shaping caches, compiled code);
            // the median of the later half is what typing meets.
            const res = Paginate.repaginate(s.flow, s.geom, {});
            passes.push(res.ms);
            if (res.again) again += 1;
          }
          const d0 = performance.now();
          TestPage.repaginate();
          return { pages: first.pages, firstMs, passes, again, driver: performance.now() - d0 };
        }, n >= 5000 ? 8 : 12);
        const late = r.passes.slice(Math.floor(r.passes.length / 2));
        const best = Math.min(...late);
        console.log(`${(mixed ? 'mixed' : 'paragraphs').padEnd(11)} ${String(n).padStart(6)} ${String(r.pages).padStart(6)} ` +
          `${r.firstMs.toFixed(1).padStart(10)} ${best.toFixed(1).padStart(9)} ${median(late).toFixed(1).padStart(10)} ` +
          `${(best / n).toFixed(3).padStart(14)} ${r.driver.toFixed(1).padStart(10)} ${String(r.again).padStart(7)}`);
      }
    }
  } finally {
    await h.close();
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { documentOf };
