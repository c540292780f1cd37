'use strict';
// The ribbon's refresh at the caret (syncRibbonState) in a 300-page
// document: caret moves to random places, then Select All. Prints
// milliseconds per refresh.
//   node bench/ribbon-state.js [pages]           headless Chromium, the ribbon fixture page
//   node bench/ribbon-state.js --webkit [pages]  the program itself (build first; run under
//                                                tests/engine-run): each refresh is the frame's
//                                                selection-change handler, timed around its dispatch
const browser = require('../tests/lib/ribbon-browser.js');

const WEBKIT = process.argv.includes('--webkit');
const PAGES = Number(process.argv.filter((a) => /^\d+$/.test(a))[0]) || 300;
const MOVES = 400;

function documentHtml(pages) {
  const out = [];
  const img = '<p class="s-figure"><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" width="300" height="200"></p>';
  for (let p = 0; p < pages; p++) {
    out.push(`<h2 class="s-h2">Section ${p + 1}</h2>`);
    for (let i = 0; i < 6; i++) {
      out.push(`<p class="s-body">Paragraph ${i} of page ${p + 1}: the quick brown fox jumps over the lazy dog, ` +
        `<b>bold words</b>, <i>italic words</i> and plain text that runs on long enough to wrap over a few lines ` +
        `of the page, as a body paragraph in a report would.</p>`);
    }
    if (p % 3 === 0) out.push('<table><tr><td>cell one</td><td>cell two</td></tr><tr><td>three</td><td>four</td></tr></table>');
    if (p % 4 === 0) out.push(img);
    out.push('<ul><li>first item</li><li>second item</li></ul>');
  }
  return out.join('');
}

// Runs in the page: `refresh()` brings the ribbon up to date for the
// selection just made; `selectAll()` selects the whole flow.
function measure(moves, refreshName) {
  const frame = document.getElementById('doc-frame');
  const doc = frame.contentDocument;
  const flow = doc.getElementById('flow');
  const refresh = refreshName === 'event'
    ? () => doc.dispatchEvent(new Event('selectionchange'))
    : () => window.__main.syncRibbonState();
  const texts = [];
  const walker = doc.createTreeWalker(flow, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
  let seed = 7;
  const rand = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
  const sel = doc.getSelection();
  refresh();
  const caret = [];
  for (let i = 0; i < moves; i++) {
    const t = texts[rand(texts.length)];
    const r = doc.createRange();
    r.setStart(t, rand(t.data.length + 1));
    sel.removeAllRanges();
    sel.addRange(r);
    const t0 = performance.now();
    refresh();
    caret.push(performance.now() - t0);
  }
  const all = [];
  for (let i = 0; i < 20; i++) {
    const r = doc.createRange();
    r.selectNodeContents(flow);
    sel.removeAllRanges();
    sel.addRange(r);
    const t0 = performance.now();
    refresh();
    all.push(performance.now() - t0);
  }
  const stats = (a) => {
    const s = [...a].sort((x, y) => x - y);
    return { mean: s.reduce((x, y) => x + y, 0) / s.length, median: s[s.length >> 1], p95: s[Math.floor(s.length * 0.95)], max: s[s.length - 1] };
  };
  return { blocks: flow.childElementCount, textNodes: texts.length, caret: stats(caret), selectAll: stats(all) };
}

function print(r, where) {
  const f = (x) => x.toFixed(2);
  console.log(`syncRibbonState, ${PAGES}-page document (${r.blocks} blocks, ${r.textNodes} text nodes), ${where}`);
  for (const [name, st] of [['caret move', r.caret], ['Select All', r.selectAll]]) {
    console.log(`  ${name.padEnd(11)} mean ${f(st.mean)} ms  median ${f(st.median)} ms  p95 ${f(st.p95)} ms  max ${f(st.max)} ms`);
  }
}

async function chromium() {
  const s = await browser.open(1360, 900);
  try {
    await s.page.evaluate((html) => window.__mount(html), documentHtml(PAGES));
    print(await s.page.evaluate(`(${measure})(${MOVES}, 'direct')`), 'headless Chromium');
  } finally {
    await s.close();
  }
}

async function webkit() {
  const { launch, until } = require('../tests/lib/engine');
  const app = await launch();
  try {
    const { driver } = app;
    await until(driver, () => !!(window.RuvivUdod && window.RuvivUdod.mountForCheck), 20000);
    await driver.executeAsyncScript((html, done) => { window.RuvivUdod.mountForCheck(html).then(() => done(true)); },
      '<!DOCTYPE html><html><head><title>Bench</title></head><body><article class="flow" id="flow">' +
      documentHtml(PAGES) + '</article></body></html>');
    await until(driver, () => { const f = document.getElementById('doc-frame').contentDocument; return !!(f && f.getElementById('flow')); });
    // Let the first layout pass of the new document finish first: it is
    // layout's cost, not the refresh's.
    await until(driver, () => !/ of 1$/.test(document.getElementById('status-page').textContent), 60000);
    await new Promise((r) => setTimeout(r, 1500));
    const r = await driver.executeScript(`return (${measure})(arguments[0], 'event');`, MOVES);
    print(r, 'WebKitGTK (the program)');
  } finally {
    await app.quit();
  }
}

(WEBKIT ? webkit() : chromium()).catch((e) => { console.error(e); process.exit(1); });
