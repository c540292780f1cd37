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
//   tests/engine-run node bench/paginate.js --marks [sizes...]
//   tests/engine-run node bench/paginate.js --facing [pages]
//
// --marks: a document of n blocks whose first quarter is a contents list of
// dot-leader tab stops (500 entries at 2000 blocks), numbered lines and 20
// anchored pictures (square and behind the text), laid out whole by the
// driver beside the same blocks without stops, numbers or wraps; the added
// time (best of the later passes) is what tab stops, line numbers and placing
// cost, "in modules" the time spent inside those modules (best / median), and
// "mutations" what a second layout of the unchanged document writes (the
// page layer's own rewrite is the only one expected).
// --facing: the two-page view's facing copy of a long document (500 pages by
// default) on the editor page, made after a key as typing makes it.
//
// "first" is the first pass over a freshly mounted document (it also lays
// the document out for the first time). Then the pass runs again and again,
// each time rejoining the previous cuts and laying out anew, as a pause in
// typing does; the first of those warm the engine (shaping caches, compiled
// code), so "best" and "median" are taken over the later half. "layout" is
// the whole layout of the editor (reserve, derived content, the pass, page
// numbers, page layer, frame size) that a person waits for, best and median
// of four after a first: the time to set against an aim. "reruns" counts passes whose fast form was discarded
// for the exact one. On a loaded machine read "best". A pass after a pass
// first joins back every block the one before cut and lays the flow out so
// (the same blocks are cut again further on): "rejoin" is that step alone,
// best of four, and "whole" the best pass over a flow that was already
// whole, so "best" is about the two together.
const H = require('../tests/fixtures/paginate/harness.js');

const { WORDS, paragraph } = require('./bench-writers.js');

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

// The marks document: contents entries, numbered lines, anchored pictures.
function marksDocumentOf(n, withMarks) {
  const out = [];
  const entries = Math.floor(n / 4);
  for (let i = 0; i < n; i++) {
    if (i < entries) {
      const stops = withMarks ? ' data-orvelpage-tabs="right:9000:dot"' : '';
      out.push(`<p class="s-body"${stops} style="text-align:left">Section ${i + 1} ${WORDS[i % WORDS.length]}` +
        `<span class="doc-tab">\t</span>${1 + Math.floor(i / 3)}</p>`);
    } else if (i % Math.max(1, Math.floor((n - entries) / 20)) === 0 && out.length - entries < 20 * 2) {
      const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="160" height="90"><rect width="160" height="90" fill="#9ab"/></svg>';
      const wrap = !withMarks ? '' : i % 2
        ? ' data-wrap="behind" data-anchor-h="page:align:right" data-anchor-v="margin:align:bottom" style="position:absolute;z-index:-1;left:0px;top:0px;margin:0px"'
        : ' data-wrap="square" data-wrap-side="left" style="float:right;margin:0px 0px 0px 12px"';
      out.push(`<p class="s-figure"><img src="data:image/svg+xml,${encodeURIComponent(svg)}" width="160" height="90" alt=""${wrap}></p>`);
    } else {
      out.push(paragraph(i));
    }
  }
  return out.join('');
}

async function marks(h, counts) {
  console.log('            blocks  pages   plain ms   marks ms   added ms  added ms/block  in modules ms  mutations');
  for (const n of counts) {
    const runs = {};
    for (const withMarks of [false, true]) {
      const manifest = { page: { size: 'A4' } };
      if (withMarks) manifest.lineNumbers = { countBy: 1 };
      await h.mount(marksDocumentOf(n, withMarks), manifest);
      runs[withMarks] = await h.evaluate(async () => {
        const d = TestPage.state.doc;
        const sheet = d.createElement('style');
        sheet.textContent = PageDoc.documentStylesheet({}).split('\n').filter((l) => l.includes('doc-tab')).join('\n');
        d.head.appendChild(sheet);
        // The time spent inside the tab stops, the line numbers and the
        // placing of pictures, pass by pass: less noisy than the difference
        // of two whole passes on a loaded machine. The layout of the flow
        // that is due when one of them starts is done first, outside the
        // count: the pass would have it done by its next measurement.
        let inside = 0;
        const timed = (obj, name) => {
          const f = obj[name];
          obj[name] = function (...a) {
            const flowEl = a.find((x) => x && x.nodeType === 1);
            if (flowEl) void flowEl.offsetHeight;
            const t = performance.now();
            try {
              return f.apply(this, a);
            } finally {
              inside += performance.now() - t;
            }
          };
          return () => { obj[name] = f; };
        };
        const restore = [timed(PageTabs, 'apply'), timed(PageLines, 'apply'), timed(PageWrap, 'placeAnchored')];
        const times = [];
        const own = [];
        let pages = 0;
        for (let i = 0; i < 11; i++) {
          inside = 0;
          const t0 = performance.now();
          pages = TestPage.repaginate().pages;
          times.push(performance.now() - t0);
          own.push(inside);
        }
        for (const r of restore) r();
        // What these modules write: the number layer, the tabs and the pictures
        // (the pass's own spacers are taken out and put back every time).
        let mutations = 0;
        const kinds = [];
        const obs = new MutationObserver((list) => {
          mutations += list.length;
          for (const m of list) kinds.push(m.type + ' ' + (m.target.id || m.target.className || m.target.nodeName) + ' ' + (m.attributeName || Array.from(m.addedNodes, (a) => a.id || a.nodeName).join(',')));
        });
        obs.observe(d.body, { childList: true });
        const layer = d.getElementById(PageLines.LAYER);
        if (layer) obs.observe(layer, { subtree: true, childList: true, attributes: true, characterData: true });
        for (const n of d.querySelectorAll('.doc-tab, img')) obs.observe(n, { attributes: true });
        TestPage.repaginate();
        await new Promise((r) => setTimeout(r, 0));
        obs.disconnect();
        const late = times.slice(3).sort((a, b) => a - b);
        const ownLate = own.slice(3).sort((a, b) => a - b);
        return {
          pages, ms: late[0], median: late[Math.floor(late.length / 2)], own: ownLate[0],
          ownMedian: ownLate[Math.floor(ownLate.length / 2)], mutations, kinds: Array.from(new Set(kinds)).slice(0, 4),
        };
      });
    }
    const added = runs.true.ms - runs.false.ms;
    console.log(`${'marks'.padEnd(11)} ${String(n).padStart(6)} ${String(runs.true.pages).padStart(6)} ` +
      `${runs.false.ms.toFixed(1).padStart(10)} ${runs.true.ms.toFixed(1).padStart(10)} ${added.toFixed(1).padStart(10)} ` +
      `${(added / n).toFixed(4).padStart(15)} ${(runs.true.own.toFixed(1) + ' / ' + runs.true.ownMedian.toFixed(1)).padStart(14)} ` +
      `${String(runs.true.mutations).padStart(10)}` +
      (runs.true.kinds.length ? '  ' + runs.true.kinds.join('; ') : ''));
  }
}

// The facing copy of the two-page view on the editor page, after a key.
async function facing(pages) {
  const { servePage } = require('../tests/lib/serve-page.js');
  const server = await servePage();
  const ready = () => {
    const f = document.getElementById('doc-frame');
    return !!f.contentDocument && !!f.contentDocument.getElementById('flow') && !!window.RuvivUdod;
  };
  const h = await H.openEngine(server.url + 'index.html', ready);
  try {
    const flow = [];
    for (let p = 0; p < pages; p++) flow.push(paragraph(p) + '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>');
    const r = await h.evaluate(async (html) => {
      const d = document.getElementById('doc-frame').contentDocument;
      d.getElementById('flow').innerHTML = html;
      window.RuvivUdod.repaginate();
      document.getElementById('btn-view-two').click();
      await new Promise((res) => setTimeout(res, 1500));
      const copy = PageView.facing();
      const times = [];
      for (let i = 0; i < 5; i++) {
        const loaded = new Promise((res) => copy.addEventListener('load', res, { once: true }));
        const typed = performance.now();
        d.getElementById('flow').dispatchEvent(new InputEvent('input', { bubbles: true }));
        await loaded;
        // What typing waits for is the copy after the pause, not the pause itself.
        times.push(performance.now() - typed - PageView.COPY_PAUSE_MS);
      }
      return { pages: window.RuvivUdod.pages(), times };
    }, flow.join(''));
    const sorted = r.times.slice().sort((a, b) => a - b);
    console.log(`Facing copy on ${r.pages} pages: best ${sorted[0].toFixed(1)} ms, median ${sorted[2].toFixed(1)} ms ` +
      `after the ${400} ms pause`);
  } finally {
    await h.close();
    await server.close();
  }
}

function median(list) {
  const s = list.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function main() {
  const args = process.argv.slice(2);
  const only = args.includes('--paragraphs') ? [false] : args.includes('--mixed') ? [true] : [false, true];
  const sizes = args.map(Number).filter((n) => n > 0);
  if (args.includes('--facing')) {
    await facing(sizes[0] || 500);
    return;
  }
  const counts = sizes.length ? sizes : args.includes('--marks') ? [500, 1000, 2000] : [200, 800, 2000, 5000];
  const h = await H.open();
  const agent = await h.evaluate(() => navigator.userAgent);
  const version = h.engine === 'webkit'
    ? 'WebKitGTK (MiniBrowser, ' + (agent.match(/AppleWebKit\/[\d.]+/) || [''])[0] + ')'
    : 'headless ' + (agent.match(/Chrom(e|ium)\/[\d.]+/) || [''])[0];
  console.log(`Pagination pass in ${version}, A4 portrait, 25 mm margins`);
  if (args.includes('--marks')) {
    try {
      await marks(h, counts);
    } finally {
      await h.close();
    }
    return;
  }
  console.log('kind        blocks  pages   first ms   best ms  median ms  best ms/block  layout ms  layout median  reruns  rejoin ms  whole ms');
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
          // The whole layout (the driver around its pass: derived content,
          // page numbers, the page layer, the frame), several times.
          const driver = [];
          for (let i = 0; i < 5; i++) {
            const d0 = performance.now();
            TestPage.repaginate();
            driver.push(performance.now() - d0);
          }
          // The pass's first step apart: every cut joined back and the flow
          // laid out so; then a pass over the flow that is whole already.
          const rejoin = [];
          const whole = [];
          for (let i = 0; i < 4; i++) {
            Paginate.repaginate(s.flow, s.geom, {});
            const j0 = performance.now();
            Paginate.normalise(s.flow);
            s.flow.lastElementChild.getBoundingClientRect();
            rejoin.push(performance.now() - j0);
            whole.push(Paginate.repaginate(s.flow, s.geom, {}).ms);
          }
          return { pages: first.pages, firstMs, passes, again, driver, rejoin: Math.min(...rejoin), whole: Math.min(...whole) };
        }, n >= 5000 ? 8 : 12);
        const late = r.passes.slice(Math.floor(r.passes.length / 2));
        const best = Math.min(...late);
        const driverLate = r.driver.slice(1);
        console.log(`${(mixed ? 'mixed' : 'paragraphs').padEnd(11)} ${String(n).padStart(6)} ${String(r.pages).padStart(6)} ` +
          `${r.firstMs.toFixed(1).padStart(10)} ${best.toFixed(1).padStart(9)} ${median(late).toFixed(1).padStart(10)} ` +
          `${(best / n).toFixed(3).padStart(14)} ${Math.min(...driverLate).toFixed(1).padStart(10)} ` +
          `${median(driverLate).toFixed(1).padStart(13)} ${String(r.again).padStart(7)} ` +
          `${r.rejoin.toFixed(1).padStart(10)} ${r.whole.toFixed(1).padStart(9)}`);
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

module.exports = { documentOf, marksDocumentOf };
