'use strict';
// Where the time of one Enter, one Backspace that joins and one Delete that
// joins goes at length, stage by stage, in the running program,
// (LibreOffice's figures for the same keys: bench/typing.js --joins).
//
//   tests/engine-run node bench/typing-trace.js [--pages 300] [--rounds 8] [--interval 250] [--dump FILE]
//                                               [--frame-css RULES]
//
// The document, the caret on the middle page and the key sender are those of
// bench/typing.js; the keys are the rounds of its --joins (Enter, Backspace at
// the start of the new paragraph, Enter, Left, Delete at the end of the
// paragraph above, two letters; bench/typing.js --joins times LibreOffice on them). Each key's stages on the page's clock, in ms:
// the event made to the first listener (`queued`), the page's own handling of
// the keydown (`handled`; bench/typing-reads.js gives the forced reads in it), to
// the key's animation frame (`to frame`), the frame's style (`style`) and
// layout (`layout`), each forced in the animation frame so they are timed apart,
// the rest of the frame to the first task after it (`paint`), and the XTest key
// to the screen change (`pixels`). RUVIVUDOD_BINARY names another build to time.
// --frame-css adds a stylesheet to the document frame before the keys, to see
// what a rule costs the frame (the page boxes' shadows taken off: no change
// seen; the page layer hidden: about half a millisecond of the paint).
const fs = require('node:fs');
const os = require('node:os');
const { launch, BINARY } = require('../tests/lib/engine');
const { sendKeys, caretRegion, pointerAt, openAtMiddle, joinKeys, quantiles, load, option, KEYS_BIN, EXTRA_ENV } = require('./typing.js');

const PAGES = Number(option('--pages', '300'));
const ROUNDS = Number(option('--rounds', '8'));
const INTERVAL = Number(option('--interval', '250'));
// --dump FILE: each key's record (XTest times and the page's stages), as JSON.
const DUMP = option('--dump', '');
const FRAME_CSS = option('--frame-css', '');

// In the frame: each keydown's stages, and the page's own steps in it. Answers
// nothing; the log is `__trace`.
function installTrace(driver) {
  return driver.executeScript(() => {
    const w = document.getElementById('doc-frame').contentWindow;
    const d = w.document;
    const flow = d.getElementById('flow');
    const now = () => w.performance.now();
    const log = [];
    window.__trace = log;
    let current = null;
    const gcs = w.getComputedStyle;
    // The page's own steps in a key, each timed (ms summed per key).
    const step = (obj, name, label) => {
      const fn = obj && obj[name];
      if (typeof fn !== 'function') return;
      obj[name] = function (...args) {
        const t0 = now();
        try {
          return fn.apply(this, args);
        } finally {
          if (current && current.handled < 0) current.steps[label] = (current.steps[label] || 0) + now() - t0;
        }
      };
    };
    for (const [obj, name, label] of [[window.EditorContext.history, 'commit', 'history commit'],
      [window.BlockIds, 'split', 'ids split'], [window.BlockIds, 'absorb', 'ids absorb'],
      [window.EditorTypingHost, 'handTypingHost', 'host handed on'], [w.HTMLElement.prototype, 'focus', 'focus'],
      [window.Commands, 'selectedBlocks', 'selected blocks'], [w.Range.prototype, 'extractContents', 'extract'],
      [window.EditorCaret, 'setCaret', 'set caret']]) step(obj, name, label);
    w.addEventListener('keydown', (e) => {
      current = { key: e.key, made: e.timeStamp, first: now(), handled: -1, frame: -1, style: -1, layout: -1, after: -1, steps: {} };
      log.push(current);
    }, true);
    w.addEventListener('keydown', () => {
      const rec = current;
      rec.handled = now();
      w.requestAnimationFrame(() => {
        rec.frame = now();
        gcs.call(w, d.documentElement).color;
        rec.style = now();
        flow.lastElementChild.getBoundingClientRect();
        rec.layout = now();
        w.setTimeout(() => { rec.after = now(); }, 0);
      });
    }, false);
    return true;
  });
}

// Median (p95), in a column.
function stat(list) {
  const got = quantiles(list);
  if (!got) return '   -  ';
  return `${got.q(0.5).toFixed(1).padStart(5)} (${got.q(0.95).toFixed(1).padStart(5)})`;
}

async function ourRun() {
  const app = await launch({ env: EXTRA_ENV });
  const { driver } = app;
  try {
    const laid = await openAtMiddle(driver, PAGES);
    const region = await caretRegion(driver, 1);
    const pointer = pointerAt(region);
    if (FRAME_CSS) {
      await driver.executeScript((rules) => {
        const d = document.getElementById('doc-frame').contentDocument;
        const sheet = d.createElement('style');
        sheet.setAttribute('data-orvelpage-generated', 'bench');
        sheet.textContent = rules;
        d.head.appendChild(sheet);
      }, FRAME_CSS);
      await new Promise((r) => setTimeout(r, 1000));
    }
    await installTrace(driver);
    const loadBefore = load();
    const keys = sendKeys(joinKeys(ROUNDS), { region, pointer, interval: INTERVAL });
    await new Promise((r) => setTimeout(r, 1500));
    const trace = await driver.executeScript(() => window.__trace);
    console.log(`\nours, ${PAGES} pages asked, ${laid} laid out; load ${loadBefore}; median (p95) ms` +
      (FRAME_CSS ? `; frame stylesheet ${FRAME_CSS}` : ''));
    console.log('  key          queued        handled       to frame      style         layout        paint         pixels');
    const rows = keys.map((k, i) => ({ k, t: trace[i] }));
    if (DUMP) fs.writeFileSync(DUMP, JSON.stringify(rows));
    for (const [name, label] of [['Return', 'Enter'], ['BackSpace', 'Backspace'], ['Delete', 'Delete'], ['Left', 'Left'], ['j', 'letters']]) {
      const pick = rows.filter(({ k }) => k.key === name || (name === 'j' && k.key === 'o'));
      const col = (f) => stat(pick.map(({ k, t }) => (t ? f(k, t) : -1)));
      console.log('  ' + label.padEnd(11) + [
        col((k, t) => t.first - t.made), col((k, t) => t.handled - t.first),
        col((k, t) => t.frame - t.handled), col((k, t) => t.style - t.frame), col((k, t) => t.layout - t.style),
        col((k, t) => t.after - t.layout), col((k) => (k.pixels > 0 ? k.pixels - k.sent : k.damage > 0 ? k.damage - k.sent : -1)),
      ].join(' '));
    }
    for (const name of ['Return', 'BackSpace', 'Delete']) {
      const pick = rows.filter(({ k, t }) => t && k.key === name);
      const sum = {};
      for (const { t } of pick) for (const [k, v] of Object.entries(t.steps)) sum[k] = (sum[k] || 0) + v;
      console.log(`  ${name} steps, mean ms: ` + Object.entries(sum).sort((a, b) => b[1] - a[1])
        .map(([k, v]) => `${k} ${(v / pick.length).toFixed(2)}`).join(', '));
    }
  } finally {
    await app.quit();
  }
}

async function main() {
  if (!fs.existsSync(KEYS_BIN)) {
    console.error('bench/typing-trace.js needs build/bench/key_to_pixels (the X client libraries XTest and DAMAGE)');
    process.exit(1);
  }
  console.log(`program ${BINARY}; a key every ${INTERVAL} ms; ${os.cpus().length} cores`);
  await ourRun();
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
