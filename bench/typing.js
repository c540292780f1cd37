'use strict';
// Key to pixels in the running program, beside LibreOffice Writer in the same run.
//
//   tests/engine-run node bench/typing.js [--pages 2,50,300] [--keys 40] [--interval 150]
//                                         [--undos 5] [--enter-every N] [--no-office] [--env NAME=VALUE]...
//
// For each document size the program is started (through WebKitWebDriver, with its
// test switch), a document of that many pages of plain paragraphs is made a new
// document, the caret is put in the middle of a paragraph on the middle page and
// keys are typed through the X server's XTest extension by build/key_to_pixels, one
// every --interval ms. A key is on screen when the pixels around the caret's line
// differ from what they were before it (read back from the X server after each of
// its damage reports). Beside that total, the page's own stages of each key, on the
// wall clock: the keydown reaching the document, the end of the page's input
// handling, the next animation frame, the first task after that frame (its style,
// layout and paint done), and the layout passes that ran in between.
//
// With --enter-every N every Nth key is Enter (a paragraph made as typing goes
// on): its keys and the first key after each are given apart as well.
//
// With --joins N (at the largest size): N rounds of Enter, Backspace at the start
// of the new paragraph (joining it back), Enter, Left and Delete at the end of the
// paragraph above (joining the two again) and two letters; each kind of key is given
// apart, and LibreOffice is given the same keys.
//
// Undo at the largest size: a word typed, a pause for the burst to end, Ctrl+Z;
// timed to the screen change, and the caret's place after it checked against where
// the word was typed.
//
// LibreOffice (when `soffice` is installed): the same paragraphs as a flat ODT, opened
// in Writer with a private profile, the caret at the end (Ctrl+End), the same keys;
// there "pixels" is the first damage report after the key. --env passes an
// environment variable to our program (to compare the web engine's rendering
// switches, for instance). Figures are in ms; the machine's load is printed with
// them, since it is shared.
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, until, booted, newDocument, ROOT } = require('../tests/lib/engine');

const KEYS_BIN = path.join(ROOT, 'build', 'bench', 'key_to_pixels');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const SIZES = option('--pages', '2,50,300').split(',').map(Number).filter((n) => n > 0);
const KEYS = Number(option('--keys', '40'));
const INTERVAL = Number(option('--interval', '150'));
const UNDOS = Number(option('--undos', '5'));
const ENTER_EVERY = Number(option('--enter-every', '0'));
const JOINS = Number(option('--joins', '0'));
const OFFICE = !process.argv.includes('--no-office');
// As a person runs it: compositing off (a WebDriver session would otherwise keep it on).
const EXTRA_ENV = { ORVEL_COMPOSITING: '0' };
process.argv.forEach((a, i) => {
  if (a === '--env' && process.argv[i + 1]) {
    const [k, ...v] = process.argv[i + 1].split('=');
    EXTRA_ENV[k] = v.join('=');
  }
});

const WORDS = ('the pages of a document are laid out as the person types and every line finds its place while ' +
  'headers footers and numbers follow along without surprises when a table or a picture comes').split(' ');

// About seven paragraphs fill an A4 page at 11 pt.
function paragraphs(pages) {
  const out = [];
  for (let i = 0; i < pages * 7; i++) {
    const n = 60 + ((i * 37) % 41);
    const w = [];
    for (let k = 0; k < n; k++) w.push(WORDS[(i * 11 + k * 7) % WORDS.length]);
    out.push(w.join(' ') + '.');
  }
  return out;
}

// The samples that were measured (a key whose stage was not seen is -1), in
// order, and the quantile `q(p)` of them; null when there are none.
function quantiles(list) {
  const s = list.filter((x) => Number.isFinite(x) && x >= 0).sort((a, b) => a - b);
  if (!s.length) return null;
  return { sorted: s, q: (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))] };
}

function stats(list) {
  const got = quantiles(list);
  if (!got) return 'no samples';
  const { sorted: s, q } = got;
  const within = (ms) => Math.round(100 * s.filter((x) => x <= ms).length / s.length);
  return `median ${q(0.5).toFixed(1)}, p95 ${q(0.95).toFixed(1)}, max ${s[s.length - 1].toFixed(1)}, ` +
    `${within(16)}% within 16, ${within(33)}% within 33 (n=${s.length})`;
}

function load() {
  return os.loadavg().map((x) => x.toFixed(1)).join(' ');
}

// Runs key_to_pixels; answers one record per key: { sent, damage, pixels } in ms
// of the wall clock.
function sendKeys(keys, opts) {
  const args = ['--interval', String(opts.interval || INTERVAL), '--timeout', String(opts.timeout || 3000)];
  if (opts.region) args.push('--region', opts.region.join(','));
  if (opts.pointer) args.push('--pointer', opts.pointer.map(Math.round).join(','));
  const out = execFileSync(KEYS_BIN, args.concat(keys), { encoding: 'utf8' });
  return out.trim().split('\n').filter(Boolean).map((line) => {
    const f = line.split(' ');
    const us = (name) => Number(f[f.indexOf(name) + 1]);
    const ms = (v) => (v < 0 ? -1 : v / 1000);
    return { key: f[1], sent: ms(us('sent')), damage: ms(us('damage')), pixels: ms(us('pixels')) };
  });
}

function typingKeys(n) {
  const letters = 'typing at speed';
  const keys = [];
  for (let i = 0; i < n; i++) {
    const c = letters[i % letters.length];
    if (ENTER_EVERY > 0 && i % ENTER_EVERY === ENTER_EVERY - 1) keys.push('Return');
    else keys.push(c === ' ' ? 'space' : c);
  }
  return keys;
}

// In the page: probes on the frame's document that note each key's stages.
function installProbes(driver) {
  return driver.executeScript(() => {
    const wall = () => performance.timeOrigin + performance.now();
    const d = document.getElementById('doc-frame').contentDocument;
    const w = d.defaultView;
    const flow = d.getElementById('flow');
    const log = [];
    window.__keyStages = log;
    w.addEventListener('keydown', () => {
      const rec = { down: wall(), handled: -1, frame: -1, after: -1 };
      log.push(rec);
      w.requestAnimationFrame(() => {
        rec.frame = wall();
        w.setTimeout(() => { rec.after = wall(); }, 0);
      });
    }, true);
    const handled = () => {
      const rec = log[log.length - 1];
      if (rec && rec.handled < 0) w.setTimeout(() => { if (rec.handled < 0) rec.handled = wall(); }, 0);
    };
    flow.addEventListener('input', handled);
    // A key the editor takes itself (Enter that splits, Backspace or Delete
    // that joins) makes no input event: it is handled with its keydown.
    w.addEventListener('keydown', (e) => { if (e.defaultPrevented) handled(); });
    return true;
  });
}

// Screen coordinates of the caret's line, and a region around it as wide as the page.
// With `linesBelow`, the region reaches that many lines further down: each
// Enter typed takes the caret a line down, and a region of the first line
// alone sees no letter from the third Enter on (each key then waits out the
// sender's timeout).
function caretRegion(driver, linesBelow = 0) {
  return driver.executeScript((below) => {
    const frame = document.getElementById('doc-frame');
    const d = frame.contentDocument;
    const sel = d.getSelection();
    const r = sel.getRangeAt(0).getClientRects()[0] || sel.getRangeAt(0).getBoundingClientRect();
    const f = frame.getBoundingClientRect();
    // From the heights: offsetWidth is rounded to a whole pixel, and that
    // rounding times a caret 160,000 px down the frame put the region 65 px off.
    const zoom = f.height / frame.offsetHeight || 1;
    const x0 = window.screenX + f.left;
    const y = window.screenY + f.top + r.top * zoom;
    return [Math.max(0, Math.round(x0)), Math.max(0, Math.round(y - 40 * zoom)),
      Math.round(Math.min(f.width, window.innerWidth - f.left)), Math.round((r.height * (1 + below) + 80) * zoom)];
  }, linesBelow);
}

// Where the pointer is put: in the region, near the caret's line.
function pointerAt(region) {
  return [region[0] + 40, region[1] + 40];
}

// Waits until no layout has run for a second (at most 30 s): a long document
// is still being laid out after it is made, which moves the caret's line.
async function settled(driver) {
  const count = () => driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
  let last = await count();
  for (let waited = 0; waited < 30000; waited += 1000) {
    await new Promise((r) => setTimeout(r, 1000));
    const now = await count();
    if (now === last) return;
    last = now;
  }
}

// Makes a document of `pages` pages of plain paragraphs a new document, puts the
// caret in the middle of a paragraph on its middle page, brings it into view and
// waits for the layouts to settle; answers the pages laid out.
async function openAtMiddle(driver, pages) {
  await booted(driver);
  const body = paragraphs(pages).map((t) => '<p class="s-body">' + t + '</p>').join('');
  await newDocument(driver, body);
  const laid = await driver.executeScript(() => window.RuvivUdod.pages());
  // The caret in the middle of a paragraph on the middle page, brought into view.
  await driver.executeScript((page) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const starts = flow.querySelectorAll(':scope > .page-gap[data-page-start]');
    let p = page > 1 && starts[page - 2] ? starts[page - 2].nextElementSibling : flow.firstElementChild;
    p = p.nextElementSibling && p.nextElementSibling.tagName === 'P' ? p.nextElementSibling : p;
    const text = p.firstChild;
    const r = d.createRange();
    r.setStart(text, Math.floor(text.length / 2));
    r.collapse(true);
    const s = d.getSelection();
    s.removeAllRanges();
    s.addRange(r);
    flow.focus({ preventScroll: true });
    const scroller = document.getElementById('doc-scroll');
    const frame = document.getElementById('doc-frame');
    const zoom = frame.getBoundingClientRect().height / frame.offsetHeight || 1;
    scroller.scrollTop = Math.max(0, p.getBoundingClientRect().top * zoom - scroller.clientHeight / 3);
  }, Math.ceil(laid / 2));
  await new Promise((r) => setTimeout(r, 1500));
  await settled(driver);
  return laid;
}

async function ourRun(pages) {
  const app = await launch({ env: EXTRA_ENV });
  const { driver } = app;
  try {
    const laid = await openAtMiddle(driver, pages);
    const typed = typingKeys(KEYS);
    const region = await caretRegion(driver, typed.filter((k) => k === 'Return').length);
    await installProbes(driver);
    const pointer = pointerAt(region);
    const loadBefore = load();
    const keys = sendKeys(typed, { region, pointer });
    await new Promise((r) => setTimeout(r, 1000));
    const stages = await driver.executeScript(() => ({ log: window.__keyStages, layouts: window.RuvivUdod.layoutTimesForCheck() }));
    const rows = keys.map((k, i) => ({ k, s: stages.log[i] || null }));
    // The page's stages of every key that reached it; those measured to the
    // pixels only where the pixels' change was seen.
    const pick = (f) => rows.map(({ k, s }) => (s ? f(k, s) : -1));
    const seen = (k) => (k.pixels > 0 ? k.pixels : k.damage);
    const layoutWithin = (a, b) => stages.layouts.filter((l) => l.end > a && l.start < b)
      .reduce((t, l) => t + Math.min(l.end, b) - Math.max(l.start, a), 0);
    console.log(`\nours, ${pages} pages asked, ${laid} laid out; load ${loadBefore}`);
    console.log('  key to pixels      ' + stats(keys.map((k) => (k.pixels > 0 ? k.pixels - k.sent : -1))));
    console.log('  key to damage      ' + stats(keys.map((k) => (k.damage > 0 ? k.damage - k.sent : -1))));
    if (ENTER_EVERY > 0) {
      const shown = (k) => (seen(k) > 0 ? seen(k) - k.sent : -1);
      console.log('  Enter to pixels    ' + stats(keys.filter((k) => k.key === 'Return').map(shown)));
      console.log('  key after Enter    ' + stats(keys.filter((k, i) => i > 0 && keys[i - 1].key === 'Return').map(shown)));
    }
    console.log('  send to keydown    ' + stats(pick((k, s) => s.down - k.sent)));
    console.log('  keydown to handled ' + stats(pick((k, s) => s.handled - s.down)));
    console.log('  keydown to frame   ' + stats(pick((k, s) => s.frame - s.down)));
    console.log('  frame to after     ' + stats(pick((k, s) => s.after - s.frame)));
    console.log('  after to pixels    ' + stats(pick((k, s) => (k.pixels > 0 ? k.pixels - s.after : -1))));
    console.log('  layout in the key  ' + stats(pick((k) => (seen(k) > 0 ? layoutWithin(k.sent, seen(k)) : -1))));
    const during = stages.layouts.filter((l) => l.start >= keys[0].sent);
    console.log(`  layouts while typing: ${during.length}, ` + stats(during.map((l) => l.end - l.start)));
    if (pages === Math.max(...SIZES) && JOINS > 0) await joinsRun(driver, region, pointer);
    if (pages === Math.max(...SIZES) && UNDOS > 0) await undoRun(driver, region, pointer);
  } finally {
    await app.quit();
  }
}

// `rounds` rounds of Enter, Backspace at the start of the new paragraph (joining
// it back), Enter, Left and Delete at the end of the paragraph above (joining the
// two again) and two letters.
function joinKeys(rounds = JOINS) {
  const keys = [];
  for (let i = 0; i < rounds; i++) keys.push('Return', 'BackSpace', 'Return', 'Left', 'Delete', 'j', 'o');
  return keys;
}

// Each kind of key of the rounds, timed to what `seen` answers for it.
function printJoins(keys, seen, what) {
  const shown = (k) => (seen(k) > 0 ? seen(k) - k.sent : -1);
  for (const [name, label] of [['Return', 'Enter'], ['BackSpace', 'Backspace joining'], ['Delete', 'Delete joining'],
    ['Left', 'Left'], ['j', 'letters']]) {
    const pick = keys.filter((k) => k.key === name || (name === 'j' && k.key === 'o'));
    console.log(`  ${(label + ' to ' + what).padEnd(28)} ${stats(pick.map(shown))}`);
  }
}

async function joinsRun(driver, region, pointer) {
  await new Promise((r) => setTimeout(r, 1500));
  await installProbes(driver);
  const loadBefore = load();
  const keys = sendKeys(joinKeys(), { region, pointer });
  await new Promise((r) => setTimeout(r, 1000));
  const log = await driver.executeScript(() => window.__keyStages);
  console.log(`  joins (${JOINS} rounds of Enter, Backspace, Enter, Left, Delete and two letters); load ${loadBefore}`);
  printJoins(keys, (k) => (k.pixels > 0 ? k.pixels : k.damage), 'pixels');
  const handled = keys.map((k, i) => ({ k, s: log[i] })).filter(({ s }) => s && s.handled > 0);
  for (const name of ['Return', 'BackSpace', 'Delete']) {
    console.log(`  ${(name + ' keydown to handled').padEnd(28)} ` +
      stats(handled.filter(({ k }) => k.key === name).map(({ s }) => s.handled - s.down)));
  }
}

async function undoRun(driver, region, pointer) {
  const times = [];
  const missed = [];
  let placed = 0;
  // The caret's text offset and the flow's text length.
  const where = () => driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const saved = Paginate.saveCaret(flow);
    return { caret: saved ? saved.start : null, length: flow.textContent.length };
  });
  for (let i = 0; i < UNDOS; i++) {
    const before = await where();
    // The word is typed at a steady 60 ms a key, as a person types it, without
    // waiting for each key's pixels: on a loaded machine that wait would make
    // pauses between the letters, and each pause rightly ends a burst of typing.
    sendKeys(['w', 'o', 'r', 'd'], { region, pointer, interval: 60, timeout: 1 });
    await new Promise((r) => setTimeout(r, 1200));
    const [z] = sendKeys(['ctrl+z'], { region, pointer, timeout: 8000, interval: 10 });
    // The key may still wait behind a layout in the engine's queue: the caret is
    // read once the undo has put the text back.
    await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow')
      .textContent.length === n, 15000, before.length).catch(() => null);
    const after = await where();
    if (after.caret === before.caret && after.length === before.length) placed += 1;
    else missed.push(`${before.caret} -> ${after.caret} (text ${before.length} -> ${after.length})`);
    times.push(z.pixels > 0 ? z.pixels - z.sent : -1);
  }
  console.log(`  undo to pixels     ${stats(times)}; caret back where the word was typed ${placed} of ${UNDOS}; load ${load()}`);
  if (missed.length) console.log('  caret after undo, where it was typed -> where it was found: ' + missed.join('; '));
}

// LibreOffice Writer on the same paragraphs, typing at the end of the document.
async function officeRun(pages, keyList) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ruvivudod-bench-office-'));
  const profile = 'file://' + path.join(dir, 'profile');
  const odt = path.join(dir, 'doc.fodt');
  fs.writeFileSync(odt, '<?xml version="1.0" encoding="UTF-8"?>\n' +
    '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" ' +
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" ' +
    'office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>' +
    paragraphs(pages).map((t) => '<text:p>' + t + '</text:p>').join('') + '</office:text></office:body></office:document>');
  const proc = spawn('soffice', ['-env:UserInstallation=' + profile, '--norestore', '--nologo', odt],
    { stdio: 'ignore', detached: true });
  try {
    const found = spawnSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', 'doc.fodt'],
      { encoding: 'utf8', timeout: 90000 });
    const win = (found.stdout || '').trim().split('\n')[0];
    if (!win) {
      console.log(`\nLibreOffice, ${pages} pages: no window came`);
      return;
    }
    spawnSync('xdotool', ['windowfocus', '--sync', win], { timeout: 10000 });
    const geo = spawnSync('xdotool', ['getwindowgeometry', '--shell', win], { encoding: 'utf8' }).stdout;
    const g = Object.fromEntries(geo.trim().split('\n').map((l) => l.split('=')));
    const pointer = [Number(g.X) + Number(g.WIDTH) / 2, Number(g.Y) + Number(g.HEIGHT) / 2];
    await new Promise((r) => setTimeout(r, 4000));
    sendKeys(['ctrl+End'], { pointer, interval: 2000 });
    const loadBefore = load();
    const keys = sendKeys(keyList || typingKeys(KEYS), { pointer });
    console.log(`\nLibreOffice Writer, ${pages} pages (typing at the end); load ${loadBefore}`);
    console.log('  key to damage      ' + stats(keys.map((k) => (k.damage > 0 ? k.damage - k.sent : -1))));
    if (ENTER_EVERY > 0) {
      const shown = (k) => (k.damage > 0 ? k.damage - k.sent : -1);
      console.log('  Enter to damage    ' + stats(keys.filter((k) => k.key === 'Return').map(shown)));
      console.log('  key after Enter    ' + stats(keys.filter((k, i) => i > 0 && keys[i - 1].key === 'Return').map(shown)));
    }
    if (JOINS > 0 && pages === Math.max(...SIZES)) {
      await new Promise((r) => setTimeout(r, 1000));
      printJoins(sendKeys(joinKeys(), { pointer }), (k) => k.damage, 'damage');
    }
  } finally {
    try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* already gone */ }
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  if (!fs.existsSync(KEYS_BIN)) {
    console.error('bench/typing.js needs build/bench/key_to_pixels (the X client libraries XTest and DAMAGE)');
    process.exit(1);
  }
  const office = OFFICE && spawnSync('sh', ['-c', 'command -v soffice']).status === 0;
  console.log(`keys every ${INTERVAL} ms, ${KEYS} a run; ${os.cpus().length} cores; environment ${JSON.stringify(EXTRA_ENV)}`);
  for (const pages of SIZES) {
    await ourRun(pages);
    if (office) await officeRun(pages);
  }
}

// The key sender, the page's probes, the document set-up, the rounds of joins and
// the quantiles serve bench/live.js, bench/typing-layout.js and bench/typing-trace.js too.
module.exports = { sendKeys, installProbes, caretRegion, pointerAt, settled, quantiles, stats, typingKeys, joinKeys, openAtMiddle, officeRun,
  load, option, KEYS_BIN, EXTRA_ENV };

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}
