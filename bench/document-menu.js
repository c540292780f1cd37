'use strict';
// From a right-click in the document to its menu drawn, in the running program.
//
//   tests/engine-run node bench/document-menu.js [--pages 300] [--clicks 20]
//
// A document of that many pages (plain paragraphs, with a table and a picture
// in the middle page) is made a new document; a right-click is raised on a
// paragraph, a table cell and a picture on the middle page, each --clicks
// times, and timed in the page from the event to the menu put in the window
// (the provider's and the menu's own work) and to the first animation frame
// after that (its style and layout done then). The
// machine's load is printed with the figures: it is shared. Aim: within 50 ms.
const os = require('node:os');
const { launch, until, booted, newDocument } = require('../tests/lib/engine');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const PAGES = Number(option('--pages', '300'));
const CLICKS = Number(option('--clicks', '20'));

const WORDS = ('the pages of a document are laid out as the person types and every line finds its place while ' +
  'headers footers and numbers follow along without surprises when a table or a picture comes').split(' ');

function body(pages) {
  const out = [];
  const middle = Math.floor(pages * 8 / 2);
  for (let i = 0; i < pages * 8; i++) {
    const w = [];
    for (let k = 0; k < 70; k++) w.push(WORDS[(i * 11 + k * 7) % WORDS.length]);
    out.push('<p class="s-body"' + (i === middle ? ' id="target"' : '') + '>' + w.join(' ') + '.</p>');
    if (i === middle) {
      out.push('<table><tbody><tr><td id="cell">a cell</td><td>another</td></tr></tbody></table>');
      out.push('<p class="s-figure"><img id="picture" style="width:120px;height:60px" alt="" src="data:image/svg+xml;base64,' +
        Buffer.from('<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"/>').toString('base64') + '"></p>');
    }
  }
  return out.join('');
}

function stats(list) {
  const s = list.slice().sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return `median ${q(0.5).toFixed(1)}, p95 ${q(0.95).toFixed(1)}, max ${s[s.length - 1].toFixed(1)} ms, ` +
    `${Math.round(100 * s.filter((x) => x <= 50).length / s.length)}% within 50 (n=${s.length})`;
}

async function main() {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await newDocument(driver, body(PAGES));
    await until(driver, () => window.RuvivUdod.pages() > 1, 60000);
    const pages = await driver.executeScript(() => window.RuvivUdod.pages());
    console.log(`document menu, ${pages} pages, load ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
    for (const id of ['target', 'cell', 'picture']) {
      const times = [];
      const builds = [];
      for (let i = 0; i < CLICKS; i++) {
        const ms = await driver.executeAsyncScript((id, done) => {
          const frame = document.getElementById('doc-frame');
          const d = frame.contentDocument;
          const node = d.getElementById(id);
          node.scrollIntoView({ block: 'center' });
          const r = node.getBoundingClientRect();
          let built = -1;
          const watch = new MutationObserver(() => {
            if (built < 0 && document.querySelector('.ov-context-layer')) built = performance.now() - t0;
          });
          watch.observe(document.body, { childList: true });
          const t0 = performance.now();
          node.dispatchEvent(new MouseEvent('contextmenu', {
            bubbles: true, cancelable: true, clientX: r.left + 5, clientY: r.top + Math.min(5, r.height / 2), button: 2,
          }));
          const wait = () => {
            if (!document.querySelector('.ov-context-layer .ov-context-menu')) {
              if (performance.now() - t0 > 5000) { watch.disconnect(); done(null); return; }
              requestAnimationFrame(wait);
              return;
            }
            requestAnimationFrame(() => {
              const ms = performance.now() - t0;
              watch.disconnect();
              document.querySelector('.ov-context-layer').dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
              done([built, ms]);
            });
          };
          wait();
        }, id);
        if (ms) {
          builds.push(ms[0]);
          times.push(ms[1]);
        }
      }
      const what = id === 'target' ? 'a paragraph' : id === 'cell' ? 'a table cell' : 'a picture';
      if (!times.length) {
        console.log(`  right-click on ${what}: no menu drawn`);
        continue;
      }
      console.log(`  right-click on ${what}, menu in the window: ${stats(builds)}`);
      console.log(`  right-click on ${what}, menu drawn: ${stats(times)}`);
    }
  } finally {
    await app.quit();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
