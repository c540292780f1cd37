'use strict';
// Derived content on a long document: Live.structure (before layout: the
// whole pass, and after typing in a plain paragraph, which it skips),
// Live.pages (after it: the whole pass, and after typing in a plain
// paragraph, which only asks the pages of what the last one read) and
// Outline.render on documents of 100, 200 and 300 pages (per 100 pages:
// 1,000 paragraphs, 167 headings, 67 captions, 333 cross-references, 100
// notes; two contents lists in each), and the DOM
// mutations a second pass makes when nothing changed (it should make none).
//
//   tests/engine-run node bench/live.js               the program's own engine
//   tests/engine-run node bench/live.js minibrowser   WebKitGTK's MiniBrowser
//   node bench/live.js chromium                       headless Chromium
//   tests/engine-run node bench/live.js typing [--pages 300]
//                                                     keys typed in the program, with and
//                                                     without the derived content
//   tests/engine-run node bench/live.js pass [--pages 300]
//                                                     one whole layout pass in the program,
//                                                     its stages timed, with and without
//                                                     the derived content
//
// Figures are the median of 7 passes, in milliseconds.
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.join(__dirname, '..');
const PAGES = [100, 200, 300];

// The flow's markup for a document of `pages` pages, with page-start
// spacers as the paginator leaves them (about ten blocks a page). For the
// program's own layout (`laid`), no spacers and paragraphs long enough to
// fill the pages; `plain` leaves the derived content out (no contents lists,
// notes or references, captions as body text) with the same text around it.
function body(pages, opts = {}) {
  const plain = Boolean(opts.plain);
  const words = opts.laid ? ' ' + FILL : '';
  const out = plain ? [] : ['<nav class="s-contents" contenteditable="false"><ol></ol></nav>'];
  const paragraphs = pages * 10;
  let heading = 0;
  let caption = 0;
  let note = 0;
  let xref = 0;
  for (let i = 0; i < paragraphs; i++) {
    if (i % 10 === 0 && i && !opts.laid) out.push('<div class="page-gap" data-page-start="' + (i / 10) + '"></div>');
    if (i % 6 === 0) {
      heading++;
      const cls = heading % 5 === 0 ? 's-h2' : 's-h1';
      out.push('<h2 class="' + cls + '" data-block-id="H' + heading + '">Heading ' + heading + '</h2>');
    }
    if (i % 15 === 0) {
      caption++;
      out.push(plain ? '<p class="s-body" data-block-id="C' + caption + '">Figure ' + caption + ': Caption ' + caption + '</p>'
        : '<p class="s-caption" data-caption-kind="' + (caption % 3 ? 'figure' : 'table') + '" data-block-id="C' + caption + '">: Caption ' + caption + '</p>');
    }
    let p = '<p class="s-body">Paragraph ' + i + ' with some words in it' + words;
    if (i % 10 === 3) {
      note++;
      if (!plain) p += '<sup class="footnote-ref" data-note-id="n' + note + '" data-note-kind="foot" contenteditable="false">*</sup>';
    }
    if (i % 3 === 1) {
      xref++;
      const target = xref % 2 ? 'H' + (1 + (xref % Math.max(1, heading))) : 'C' + (1 + (xref % Math.max(1, caption)));
      const show = ['label', 'number', 'page', 'position', 'text'][xref % 5];
      p += plain ? ' see Heading 12' : ' see <span class="doc-field" data-field="xref" data-xref="' + target + '" data-xref-show="' + show + '" contenteditable="false">x</span>';
    }
    out.push(p + '.</p>');
    if (i === Math.floor(paragraphs / 2) && !plain) out.push('<nav class="s-contents" contenteditable="false" data-levels="1"><ol></ol></nav>');
  }
  if (!plain) {
    const notes = [];
    for (let n = 1; n <= note; n++) notes.push('<li data-note-id="n' + n + '">Note ' + n + '.</li>');
    out.push('<ol class="s-footnotes" data-note-kind="foot">' + notes.join('') + '</ol>');
  }
  return out.join('');
}

const FILL = ('and the words that follow fill the line as a person writes them, with a clause or two more so that ' +
  'ten of these paragraphs and a heading come to about one page of the document');

// Runs in the page: the timings of one document, its flow in `flow`.
function measure(flow) {
  const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const doc = flow.ownerDocument;
  const list = document.createElement('div');
  const count = document.createElement('span');
  const finder = Live.pageFinder(flow);
  const pageOf = (el) => finder(el);
  Live.structure(flow, doc);
  Live.pages(flow, doc, pageOf);
  Outline.render(list, count, flow, () => {});
  const t = { structure: [], typed: [], pages: [], pagesTyped: [], render: [] };
  // The whole pass: a heading's class set again counts as an edit. After
  // typing in a plain paragraph, the pass has nothing to do.
  const heading = flow.querySelector('.s-h1');
  const plain = flow.querySelector('p.s-body:not(:has(*))').firstChild;
  for (let k = 0; k < 7; k++) {
    heading.setAttribute('class', heading.getAttribute('class'));
    let a = performance.now();
    Live.structure(flow, doc);
    t.structure.push(performance.now() - a);
    plain.data += 'x';
    a = performance.now();
    Live.structure(flow, doc);
    t.typed.push(performance.now() - a);
    a = performance.now();
    Live.pages(flow, doc, Live.pageFinder(flow));
    t.pages.push(performance.now() - a);
    // The pass after layout once more after typing in a plain paragraph:
    // no heading or target moved to another page.
    plain.data += 'x';
    Live.structure(flow, doc);
    a = performance.now();
    Live.pages(flow, doc, Live.pageFinder(flow));
    t.pagesTyped.push(performance.now() - a);
    a = performance.now();
    Outline.render(list, count, flow, () => {});
    t.render.push(performance.now() - a);
  }
  const obs = new MutationObserver(() => {});
  obs.observe(flow, { subtree: true, childList: true, attributes: true, characterData: true });
  Live.structure(flow, doc);
  Live.pages(flow, doc, Live.pageFinder(flow));
  const mutations = obs.takeRecords().length;
  obs.disconnect();
  return {
    structure: median(t.structure), typed: median(t.typed), pages: median(t.pages), pagesTyped: median(t.pagesTyped),
    render: median(t.render), mutations,
    blocks: flow.children.length, headings: Outline.scan(flow).length,
  };
}

function report(rows, engine, load) {
  console.log('engine: ' + engine + '; load average: ' + load.map((x) => x.toFixed(1)).join(' '));
  console.log('pages   blocks  headings  structure ms  after typing ms  pages ms  after typing ms  render ms  mutations when unchanged');
  for (const r of rows) {
    console.log(String(r.pagesCount).padEnd(8) + String(r.blocks).padEnd(8) + String(r.headings).padEnd(10) +
      r.structure.toFixed(2).padStart(12) + r.typed.toFixed(2).padStart(17) + r.pages.toFixed(2).padStart(10) +
      r.pagesTyped.toFixed(2).padStart(17) + r.render.toFixed(2).padStart(11) + String(r.mutations).padStart(10));
  }
  const first = rows[0];
  const last = rows[rows.length - 1];
  const ratio = (k) => (last[k] / first[k]).toFixed(2);
  console.log('growth from ' + first.pagesCount + ' to ' + last.pagesCount + ' pages (3.00 is linear): structure ' +
    ratio('structure') + ', pages ' + ratio('pages') + ', render ' + ratio('render'));
}

async function chromiumRun() {
  const { chromium } = require('playwright-core');
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--headless', '--no-sandbox'] });
  const rows = [];
  try {
    const page = await browser.newPage();
    const scripts = ['outline.js', 'live.js'].map((f) => fs.readFileSync(path.join(ROOT, 'page', f), 'utf8')).join('\n');
    for (const pages of PAGES) {
      await page.setContent('<!DOCTYPE html><html><body><div id="flow" class="flow" contenteditable="true">' + body(pages) +
        '</div><script>' + scripts + '</script></body></html>');
      const r = await page.evaluate('(' + measure.toString() + ')(document.getElementById("flow"))');
      rows.push(Object.assign({ pagesCount: pages }, r));
    }
  } finally {
    await browser.close();
  }
  report(rows, 'headless Chromium', require('node:os').loadavg());
}

// WebKitGTK without the program: its MiniBrowser driven the same way, with
// the two page modules and the flow in a page of their own.
async function miniBrowserRun() {
  const os = require('node:os');
  const { spawn } = require('node:child_process');
  const { WebDriver, Capabilities } = require('selenium-webdriver');
  const webdriverHttp = require('selenium-webdriver/http');
  const net = require('node:net');
  const port = await new Promise((resolve) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => { const p = srv.address().port; srv.close(() => resolve(p)); });
  });
  const driverProc = spawn('WebKitWebDriver', ['--port=' + port, '--host=127.0.0.1'], { stdio: 'ignore' });
  await new Promise((r) => setTimeout(r, 1500));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'live-bench-'));
  const rows = [];
  let d;
  try {
    const executor = new webdriverHttp.Executor(new webdriverHttp.HttpClient('http://127.0.0.1:' + port));
    d = await WebDriver.createSession(executor, new Capabilities({
      'webkitgtk:browserOptions': { binary: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser', args: ['--automation'] },
    }));
    await d.manage().setTimeouts({ script: 120000 });
    const scripts = ['outline.js', 'live.js'].map((f) => fs.readFileSync(path.join(ROOT, 'page', f), 'utf8')).join('\n');
    for (const pages of PAGES) {
      const file = path.join(dir, 'doc-' + pages + '.html');
      fs.writeFileSync(file, '<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><div id="flow" class="flow" contenteditable="true">' +
        body(pages) + '</div><script>' + scripts + '</script></body></html>');
      await d.get('file://' + file);
      const r = await d.executeScript('return (' + measure.toString() + ')(document.getElementById("flow"));');
      rows.push(Object.assign({ pagesCount: pages }, r));
    }
  } finally {
    if (d) await d.quit();
    driverProc.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  report(rows, 'WebKitGTK (MiniBrowser)', os.loadavg());
}

async function programRun() {
  const { launch, booted } = require('../tests/lib/engine');
  const app = await launch();
  const rows = [];
  try {
    const d = app.driver;
    await booted(d);
    for (const pages of PAGES) {
      // The flow is measured where the program mounts it, in its frame, with
      // the page's own Live and Outline; no layout runs in between.
      const r = await d.executeScript('const f = document.getElementById("doc-frame").contentDocument;' +
        'const flow = f.createElement("div"); flow.className = "flow"; flow.innerHTML = arguments[0];' +
        'f.body.appendChild(flow); const r = (' + measure.toString() + ')(flow); flow.remove(); return r;', body(pages));
      rows.push(Object.assign({ pagesCount: pages }, r));
    }
  } finally {
    await app.quit();
  }
  report(rows, 'WebKitGTK (the program)', require('node:os').loadavg());
}

// Typing in the running program into the middle of a long document, with the
// derived content and without it (the same text around the caret): keys sent
// through the X server (build/bench/key_to_pixels), each timed to the end of
// the page's handling and to its pixels, and the time the layouts after the
// typing pauses spent in Live.structure and Live.pages.
async function typingRun() {
  const os = require('node:os');
  const { launch, booted, newDocument } = require('../tests/lib/engine');
  const typing = require('./typing');
  if (!fs.existsSync(typing.KEYS_BIN)) {
    console.error('the typing run needs build/bench/key_to_pixels (the X client libraries XTest and DAMAGE)');
    process.exit(1);
  }
  const at = process.argv.indexOf('--pages');
  const pages = at > 0 ? Number(process.argv[at + 1]) : 300;
  // The second run makes every pass whole, as each layout ran it before the
  // passes learnt to skip typing that changes nothing derived: a heading's
  // class set again counts as an edit.
  const VARIANTS = [['with derived content', false, false], ['with derived content, every pass whole', false, true],
    ['without derived content', true, false]];
  for (const [name, plain, whole] of VARIANTS) {
    const app = await launch({ env: { ORVEL_COMPOSITING: '0' } });
    const d = app.driver;
    try {
      await booted(d);
      await newDocument(d, body(pages, { laid: true, plain }));
      await typing.settled(d);
      // Each pass of the derived content timed where the layout calls it.
      const laid = await d.executeScript((everyWhole) => {
        const spent = window.__liveSpent = { structure: [], pages: [] };
        for (const name of ['structure', 'pages']) {
          const real = Live[name];
          Live[name] = function (...args) {
            const h = everyWhole && name === 'structure' ? args[0].querySelector('.s-h1') : null;
            if (h) h.setAttribute('class', h.getAttribute('class'));
            const t = performance.now();
            try { return real.apply(this, args); } finally { spent[name].push(performance.now() - t); }
          };
        }
        // The caret in the middle of a body paragraph halfway through, in view.
        const frame = document.getElementById('doc-frame');
        const doc = frame.contentDocument;
        const flow = doc.getElementById('flow');
        const ps = flow.querySelectorAll(':scope > p.s-body');
        const p = ps[Math.floor(ps.length / 2) + 1];
        const r = doc.createRange();
        r.setStart(p.firstChild, Math.floor(p.firstChild.length / 2));
        r.collapse(true);
        doc.getSelection().removeAllRanges();
        doc.getSelection().addRange(r);
        flow.focus({ preventScroll: true });
        const zoom = frame.getBoundingClientRect().height / frame.offsetHeight || 1;
        const scroller = document.getElementById('doc-scroll');
        scroller.scrollTop = Math.max(0, p.getBoundingClientRect().top * zoom - scroller.clientHeight / 3);
        return window.RuvivUdod.pages();
      }, whole);
      await new Promise((r) => setTimeout(r, 1500));
      await typing.settled(d);
      await d.executeScript(() => { window.__liveSpent.structure.length = 0; window.__liveSpent.pages.length = 0; });
      const typed = typing.typingKeys(40);
      const region = await typing.caretRegion(d, typed.filter((k) => k === 'Return').length);
      await typing.installProbes(d);
      const loadBefore = os.loadavg().map((x) => x.toFixed(1)).join(' ');
      const keys = typing.sendKeys(typed, { region, pointer: typing.pointerAt(region), timeout: 10000 });
      await new Promise((r) => setTimeout(r, 1500));
      await typing.settled(d);
      const got = await d.executeScript(() => ({ log: window.__keyStages, spent: window.__liveSpent, layouts: window.RuvivUdod.layoutTimesForCheck() }));
      const pick = (f) => keys.map((k, i) => (got.log[i] && got.log[i].handled > 0 ? f(k, got.log[i]) : -1));
      const during = got.layouts.filter((l) => l.start >= keys[0].sent);
      console.log('\n' + name + ': ' + pages + ' pages asked, ' + laid + ' laid out; load ' + loadBefore);
      console.log('  key to pixels      ' + typing.stats(keys.map((k) => (k.pixels > 0 ? k.pixels - k.sent : -1))));
      console.log('  keydown to handled ' + typing.stats(pick((k, s) => s.handled - s.down)));
      console.log('  layouts after the pauses: ' + during.length + ', ' + typing.stats(during.map((l) => l.end - l.start)));
      console.log('  in them, Live.structure ' + typing.stats(got.spent.structure) + '; Live.pages ' + typing.stats(got.spent.pages));
    } finally {
      await app.quit();
    }
  }
}

// One whole layout pass in the running program, its stages timed: each method
// of the pass is wrapped, and its calls and inclusive time summed (a stage that
// calls another counts both). Figures are the median of three passes.
async function passRun() {
  const os = require('node:os');
  const { launch, booted, newDocument } = require('../tests/lib/engine');
  const at = process.argv.indexOf('--pages');
  const pages = at > 0 ? Number(process.argv[at + 1]) : 300;
  // The second run measures each page's notes where they go, as every pass
  // did before the notes were measured once a pass; the third inserts each
  // page's end with notes where it goes, as every pass did before it was held
  // back with the other page ends. Their pages must be the first's.
  const VARIANTS = [['with derived content', false, false], ['with derived content, notes measured on each page', false, 'learn'],
    ['with derived content, each page\'s notes inserted where they go', false, 'insert'],
    ['without derived content', true, false]].filter((v) => !process.argv.includes('--notes-only') || !v[1]);
  let firstPages = null;
  for (const [name, plain, eachPage] of VARIANTS) {
    const app = await launch({ env: { ORVEL_COMPOSITING: '0' } });
    const d = app.driver;
    try {
      await booted(d);
      await d.manage().setTimeouts({ script: 600000 });
      await newDocument(d, body(pages, { laid: true, plain }));
      const loadBefore = os.loadavg().map((x) => x.toFixed(1)).join(' ');
      const got = await d.executeScript((notesEachPage) => {
        if (notesEachPage === 'learn') window.PagePass.prototype.learnNotes = function () {};
        if (notesEachPage === 'insert') window.PagePass.prototype.heldNotes = () => null;
        const STAGES = ['prepare', 'step', 'measure', 'notesBlockHeight', 'joinNotes', 'breakPage', 'release', 'crosses',
          'paperCut', 'materialize', 'overflow', 'finish', 'check', 'drawLastNotes', 'settle', 'cutWithNotes'];
        const proto = window.PagePass.prototype;
        const runs = [];
        let spent = null;
        const wrap = (obj, key, label) => {
          const real = obj[key];
          obj[key] = function (...args) {
            const t = performance.now();
            try { return real.apply(this, args); } finally {
              const s = spent[label] || (spent[label] = { calls: 0, ms: 0 });
              s.calls += 1;
              s.ms += performance.now() - t;
            }
          };
          return () => { obj[key] = real; };
        };
        const undo = STAGES.map((k) => wrap(proto, k, k)).concat([wrap(window.Live, 'footnotesIn', 'notesFor'),
          wrap(window.Live, 'structure', 'Live.structure'), wrap(window.PageTabs, 'apply', 'PageTabs.apply')]);
        try {
          for (let k = 0; k < 3; k++) {
            spent = {};
            const t = performance.now();
            window.RuvivUdod.setManifestForCheck({});
            runs.push({ total: performance.now() - t, pages: window.RuvivUdod.pages(), spent });
          }
        } finally {
          for (const u of undo) u();
        }
        runs.sort((a, b) => a.total - b.total);
        const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
        const kids = Array.from(flow.children);
        const generated = kids.filter((c) => c.hasAttribute('data-orvelpage-generated'));
        const layout = {
          starts: kids.filter((c, i) => i && kids[i - 1].hasAttribute('data-page-start')).map((c) => c.textContent.slice(0, 40)).join('|'),
          kinds: generated.map((c) => c.className).join('|'),
          heights: generated.map((c) => parseFloat(c.style.height)),
        };
        return Object.assign(runs[1], { layout });
      }, eachPage);
      if (!plain && firstPages === null) firstPages = got.layout;
      else if (!plain) {
        const a = firstPages;
        const b = got.layout;
        const same = a.kinds === b.kinds && a.heights.length === b.heights.length;
        const most = same ? Math.max(...a.heights.map((h, i) => Math.abs(h - b.heights[i]))) : NaN;
        console.log('\n  against the first run: the same page starts ' + (a.starts === b.starts ? 'yes' : 'NO') +
          '; the same spacers and notes blocks ' + (same ? 'yes' : 'NO') + '; largest difference in a spacer\'s height ' +
          most.toFixed(4) + ' px');
      }
      console.log('\n' + name + ': ' + pages + ' pages asked, ' + got.pages + ' laid out; load ' + loadBefore);
      console.log('  whole layout ' + got.total.toFixed(0) + ' ms');
      const rows = Object.entries(got.spent).sort((a, b) => b[1].ms - a[1].ms);
      for (const [k, v] of rows) console.log('  ' + k.padEnd(18) + String(v.calls).padStart(7) + ' calls ' + v.ms.toFixed(1).padStart(10) + ' ms');
    } finally {
      await app.quit();
    }
  }
}

const RUNS = { chromium: chromiumRun, minibrowser: miniBrowserRun, typing: typingRun, pass: passRun };
(RUNS[process.argv[2]] || programRun)().catch((e) => {
  console.error(e);
  process.exit(1);
});
