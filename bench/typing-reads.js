'use strict';
// Where a keystroke's time goes in the page: the reads of layout that the page
// forces (a position or size read after the flow changed makes the engine work
// out styles and lay the flow out again, there and then), each timed, grouped by
// the code that made it, with the style share apart from the layout share; and
// the engine's own floor at this size (one letter put into a paragraph, a spacer
// put in and taken out, each followed by one read).
//
//   tests/engine-run node bench/typing-reads.js [--pages 2,50,300] [--keys 20] [--interval 150]
//
// The document, the caret on the middle page and the key sender are those of
// bench/typing.js; the keys are letters with an Enter every tenth. Printed, in ms
// (the machine is shared: its load is printed with the figures): per key, the
// forced reads, their style and layout time, and the frame after the key
// (its animation frame to the first task after it: the engine's style, layout and
// paint of the frame); per site (the page's functions on the stack), how many
// reads forced work and what they cost.
const os = require('node:os');
const fs = require('node:fs');
const { launch } = require('../tests/lib/engine');
const { sendKeys, caretRegion, pointerAt, stats, openAtMiddle, load, option, KEYS_BIN, EXTRA_ENV } = require('./typing.js');

const SIZES = option('--pages', '2,50,300').split(',').map(Number).filter((n) => n > 0);
const KEYS = Number(option('--keys', '20'));
const INTERVAL = Number(option('--interval', '150'));

function keyList(n) {
  const keys = [];
  for (let i = 0; i < n; i++) keys.push(i % 10 === 9 ? 'Return' : 'abcdefghi'[i % 9]);
  return keys;
}

// In the page: every read that can force style or layout, in the frame and in
// the page around it, wrapped and timed. A read that takes more than `FORCED`
// ms did work; before it, a style-only read (a computed colour) is timed apart,
// so the two shares show. Answers nothing; the log is `window.__reads`.
function installReadProbe(driver) {
  return driver.executeScript(() => {
    const FORCED = 0.25;
    const log = [];
    window.__reads = log;
    const frameWin = document.getElementById('doc-frame').contentWindow;
    let inside = false;
    // What changed the frame's document since the read before: the first
    // change's kind and target, shown beside a read that forced work.
    const changes = new frameWin.MutationObserver(() => {});
    changes.observe(frameWin.document, { subtree: true, childList: true, attributes: true, characterData: true });
    const changed = () => {
      const recs = changes.takeRecords();
      if (!recs.length) return '';
      const r = recs[0];
      const t = r.target.nodeType === 1 ? r.target : r.target.parentElement;
      const name = t ? t.tagName.toLowerCase() + (t.id ? '#' + t.id : '') + (t.className && typeof t.className === 'string' ? '.' + t.className.split(' ')[0] : '') : '?';
      return `${recs.length} changes, first ${r.type}${r.attributeName ? ' ' + r.attributeName : ''} on ${name}`;
    };
    const site = () => {
      const lines = String(new Error().stack || '').split('\n').slice(2, 9);
      return lines.map((l) => l.split('@')[0] || '?').filter((n) => n && n !== 'timed').slice(0, 4).join(' < ');
    };
    for (const w of [window, frameWin]) {
      const styleFlush = (doc) => {
        const t0 = performance.now();
        w.getComputedStyle(doc.documentElement).color;
        return performance.now() - t0;
      };
      const timed = (what, fn) => function (...args) {
        if (inside) return fn.apply(this, args);
        inside = true;
        try {
          const doc = this && this.ownerDocument ? this.ownerDocument : (this && this.startContainer ? this.startContainer.ownerDocument : w.document);
          const why = changed();
          const style = styleFlush(doc);
          const t0 = performance.now();
          const out = fn.apply(this, args);
          const layout = performance.now() - t0;
          if (style + layout > FORCED) {
            log.push({ at: performance.timeOrigin + performance.now(), what, style, layout, doc: w === window ? 'page' : 'frame', site: site(), why });
          }
          return out;
        } finally {
          inside = false;
        }
      };
      for (const [proto, name] of [[w.Element.prototype, 'getBoundingClientRect'], [w.Element.prototype, 'getClientRects'],
        [w.Range.prototype, 'getBoundingClientRect'], [w.Range.prototype, 'getClientRects']]) {
        proto[name] = timed(name, proto[name]);
      }
      for (const [proto, name] of [[w.HTMLElement.prototype, 'offsetTop'], [w.HTMLElement.prototype, 'offsetHeight'],
        [w.HTMLElement.prototype, 'offsetWidth'], [w.HTMLElement.prototype, 'offsetLeft'],
        [w.Element.prototype, 'clientHeight'], [w.Element.prototype, 'clientWidth'], [w.Element.prototype, 'scrollHeight'],
        [w.Element.prototype, 'scrollWidth'], [w.Element.prototype, 'scrollTop']]) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (!d || !d.get) continue;
        Object.defineProperty(proto, name, { ...d, get: timed(name, d.get) });
      }
      // A computed style is live: reading a size from it lays the flow out.
      const gcs = w.getComputedStyle;
      w.getComputedStyle = function (el, pseudo) {
        const cs = gcs.call(w, el, pseudo);
        return new Proxy(cs, {
          get(target, prop) {
            if (typeof prop !== 'string' || inside) {
              const v = Reflect.get(target, prop);
              return typeof v === 'function' ? v.bind(target) : v;
            }
            const read = timed('style.' + prop, () => Reflect.get(target, prop));
            const v = read.call(el);
            return typeof v === 'function' ? v.bind(target) : v;
          },
        });
      };
    }
    // The page's own stages of a layout: each global module call the layout
    // driver makes, timed (the whole layout is `Paginate.repaginate` and what
    // follows it up to the end of the task).
    const stages = {};
    window.__stages = stages;
    const wrap = (obj, name, label) => {
      const fn = obj && obj[name];
      if (typeof fn !== 'function') return;
      obj[name] = function (...args) {
        const t0 = performance.now();
        try {
          return fn.apply(this, args);
        } finally {
          const s = stages[label] || (stages[label] = { n: 0, ms: 0 });
          s.n += 1;
          s.ms += performance.now() - t0;
        }
      };
    };
    for (const [obj, name, label] of [[window.Paginate, 'repaginate', 'Paginate.repaginate'],
      [window.Paginate, 'pageFinder', 'Paginate.pageFinder'], [window.Live, 'structure', 'Live.structure'],
      [window.Live, 'pages', 'Live.pages'], [window.PageTabs, 'apply', 'PageTabs.apply'],
      [window.Outline, 'render', 'Outline.render'], [window.TableStyles, 'usageOf', 'TableStyles.usageOf'],
      [window.PageWrap, 'placeAnchored', 'PageWrap.placeAnchored'], [window.Paginate, 'saveCaret', 'Paginate.saveCaret'],
      [window.Paginate, 'restoreCaret', 'Paginate.restoreCaret'], [window.Commands, 'wordCount', 'Commands.wordCount']]) {
      wrap(obj, name, label);
    }
    if (window.PagePass) {
      for (const name of ['prepareResume', 'normaliseTo', 'finish', 'check', 'release', 'step']) {
        wrap(window.PagePass.prototype, name, 'PagePass.' + name);
      }
    }
    // Each key's frame: its animation frame and the first task after it.
    const keys = [];
    window.__keyFrames = keys;
    frameWin.addEventListener('keydown', () => {
      const rec = { down: performance.timeOrigin + performance.now(), frame: -1, after: -1 };
      keys.push(rec);
      frameWin.requestAnimationFrame(() => {
        rec.frame = performance.timeOrigin + performance.now();
        frameWin.setTimeout(() => { rec.after = performance.timeOrigin + performance.now(); }, 0);
      });
    }, true);
    return true;
  });
}

// The engine's floor: one letter into the caret's paragraph and one read; a
// spacer put in the middle of the flow and one read; taken out and one read.
function engineFloor(driver) {
  return driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const w = d.defaultView;
    const flow = d.getElementById('flow');
    const last = flow.lastElementChild;
    const sel = d.getSelection();
    const text = sel.anchorNode && sel.anchorNode.nodeType === 3 ? sel.anchorNode : null;
    const time = (fn) => {
      w.getComputedStyle(flow).color;
      last.getBoundingClientRect();
      const t0 = performance.now();
      fn();
      const t1 = performance.now();
      w.getComputedStyle(flow).color;
      const t2 = performance.now();
      last.getBoundingClientRect();
      const t3 = performance.now();
      return { write: t1 - t0, style: t2 - t1, layout: t3 - t2 };
    };
    const out = {};
    if (text) {
      out.letter = time(() => text.insertData(0, 'x'));
      out.letterBack = time(() => text.deleteData(0, 1));
    }
    const mid = flow.children[Math.floor(flow.children.length / 2)];
    const spacer = d.createElement('div');
    spacer.style.height = '10px';
    out.spacerIn = time(() => mid.before(spacer));
    out.spacerTaller = time(() => { spacer.style.height = '30px'; });
    out.spacerOut = time(() => spacer.remove());
    const p = mid.tagName === 'P' ? mid : null;
    if (p) {
      const cls = p.className;
      out.classToggle = time(() => { p.className = cls + ' x-probe'; });
      p.className = cls;
    }
    // A page's own spacer, two thirds of the way down: taken out (the blocks
    // below move up a page), made shorter, and swapped for a copy; each time the
    // first margin read after it (a computed style) is timed apart.
    const gaps = flow.querySelectorAll(':scope > .page-gap[data-page-start]');
    const gap = gaps[Math.floor(gaps.length * 2 / 3)];
    if (gap) {
      const after = gap.nextElementSibling;
      const margin = (fn) => {
        const r = time(() => {
          fn();
          const t0 = performance.now();
          w.getComputedStyle(after).marginTop;
          r0 = performance.now() - t0;
        });
        r.margin = r0;
        return r;
      };
      let r0 = 0;
      const h = gap.style.height;
      out.gapOut = margin(() => gap.remove());
      out.gapBack = margin(() => after.before(gap));
      out.gapShorter = margin(() => { gap.style.height = (parseFloat(h) - 20) + 'px'; });
      gap.style.height = h;
      const copy = gap.cloneNode(true);
      out.gapSwapped = margin(() => gap.replaceWith(copy));
      copy.replaceWith(gap);
    }
    out.children = flow.children.length;
    return out;
  });
}

function fmt(r) {
  return `write ${r.write.toFixed(2)}, style ${r.style.toFixed(2)}, layout ${r.layout.toFixed(2)}` +
    (r.margin !== undefined ? ` (a margin read in the write: ${r.margin.toFixed(2)})` : '');
}

async function run(pages) {
  const app = await launch({ env: EXTRA_ENV });
  const { driver } = app;
  try {
    const laid = await openAtMiddle(driver, pages);
    const typed = keyList(KEYS);
    const region = await caretRegion(driver, typed.filter((k) => k === 'Return').length);
    const floors = [];
    for (let i = 0; i < 3; i++) floors.push(await engineFloor(driver));
    await installReadProbe(driver);
    const pointer = pointerAt(region);
    const loadBefore = load();
    const keys = sendKeys(typed, { region, pointer, interval: INTERVAL, timeout: 3000 });
    await new Promise((r) => setTimeout(r, 2500));
    const got = await driver.executeScript(() => ({ reads: window.__reads, frames: window.__keyFrames, stages: window.__stages,
      layouts: window.RuvivUdod.layoutTimesForCheck() }));
    console.log(`\n${pages} pages asked, ${laid} laid out, ${floors[0].children} elements in the flow; load ${loadBefore}`);
    const floor = floors[floors.length - 1];
    for (const k of Object.keys(floor)) if (k !== 'children') console.log(`  engine floor, ${k.padEnd(12)} ${fmt(floor[k])}`);
    console.log('  key to pixels          ' + stats(keys.map((k) => (k.pixels > 0 ? k.pixels - k.sent : -1))));
    console.log('  keydown to frame       ' + stats(got.frames.map((f) => (f.frame > 0 ? f.frame - f.down : -1))));
    console.log('  frame to after (paint) ' + stats(got.frames.map((f) => (f.after > 0 ? f.after - f.frame : -1))));
    // Reads between a key and the next one: on the key's own path (before its
    // frame) and later (the layout after it).
    const perKey = keys.map((k, i) => {
      const end = i + 1 < keys.length ? keys[i + 1].sent : Infinity;
      const f = got.frames[i];
      const mine = got.reads.filter((r) => r.at >= k.sent && r.at < end);
      const onPath = f ? mine.filter((r) => r.at <= f.frame) : [];
      const sum = (list, key) => list.reduce((t, r) => t + r[key], 0);
      return { n: mine.length, style: sum(mine, 'style'), layout: sum(mine, 'layout'), path: onPath.length,
        pathMs: sum(onPath, 'style') + sum(onPath, 'layout') };
    });
    console.log('  forced reads per key   ' + stats(perKey.map((p) => p.n)));
    console.log('  ... their style ms     ' + stats(perKey.map((p) => p.style)));
    console.log('  ... their layout ms    ' + stats(perKey.map((p) => p.layout)));
    console.log('  ... before the frame   ' + stats(perKey.map((p) => p.path)) + '; ms ' + stats(perKey.map((p) => p.pathMs)));
    const bySite = new Map();
    for (const r of got.reads) {
      const key = r.doc + ' ' + r.what + ' ' + r.site;
      const s = bySite.get(key) || { n: 0, style: 0, layout: 0 };
      s.n += 1;
      s.style += r.style;
      s.layout += r.layout;
      bySite.set(key, s);
    }
    const during = got.layouts.filter((l) => l.start >= keys[0].sent);
    const layoutMs = during.reduce((t, l) => t + l.end - l.start, 0);
    console.log(`  layouts while typing: ${during.length}, ${layoutMs.toFixed(0)} ms in all; the page's stages in them (calls, ms):`);
    for (const [k, v] of Object.entries(got.stages).sort((a, b) => b[1].ms - a[1].ms)) {
      console.log(`    ${String(v.n).padStart(5)} ${v.ms.toFixed(0).padStart(7)}  ${k}`);
    }
    if (process.env.READS_DUMP) fs.writeFileSync(process.env.READS_DUMP + '-' + pages + '.json', JSON.stringify({ keys, got }));
    const rows = [...bySite.entries()].sort((a, b) => (b[1].style + b[1].layout) - (a[1].style + a[1].layout)).slice(0, 14);
    console.log('  sites (reads, style ms, layout ms over all keys):');
    for (const [k, s] of rows) console.log(`    ${String(s.n).padStart(4)} ${s.style.toFixed(1).padStart(8)} ${s.layout.toFixed(1).padStart(8)}  ${k}`);
  } finally {
    await app.quit();
  }
}

async function main() {
  if (!fs.existsSync(KEYS_BIN)) {
    console.error('bench/typing-reads.js needs build/bench/key_to_pixels (the X client libraries XTest and DAMAGE)');
    process.exit(1);
  }
  console.log(`a key every ${INTERVAL} ms; ${os.cpus().length} cores; environment ${JSON.stringify(EXTRA_ENV)}`);
  for (const pages of SIZES) await run(pages);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
