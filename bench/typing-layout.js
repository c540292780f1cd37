'use strict';
// Keys typed while the layout after an Enter is still running, in the program,
// beside LibreOffice Writer in the same run.
//
//   tests/engine-run node bench/typing-layout.js [--pages 50,300] [--rounds 4] [--letters 9]
//                                                [--interval 150] [--timeout 3000] [--no-office]
//
// The document, the caret on the middle page and the key sender are those of
// bench/typing.js. Each round is an Enter (every page after the caret moves down
// a line, so the layout after it runs to the end of the document) followed by
// --letters letters, one key every --interval ms: from the second key on, each
// lands while the layout started by the pause after the keys before it is under
// way. Printed, in ms: key to pixels (XTest key to the screen change around the
// caret's line), key to damage (to the first damage report, as LibreOffice is
// timed), the page's keydown to its next animation frame, the longest
// stretch the page spent in layout between a key and its pixels, and the layouts
// that ran (each slice of a layout cut short is one). RUVIVUDOD_BINARY names
// another build of the program to time (the one before a change, say). The
// key sender waits at most --timeout ms for a key's pixels before the next key:
// where the screen's pixels cannot be read back, a timeout near the interval
// keeps the keys coming at that pace.
const fs = require('node:fs');
const os = require('node:os');
const { spawnSync } = require('node:child_process');
const { launch, BINARY } = require('../tests/lib/engine');
const {
  sendKeys, installProbes, caretRegion, pointerAt, stats, openAtMiddle, officeRun, load, option, KEYS_BIN, EXTRA_ENV,
} = require('./typing.js');

const SIZES = option('--pages', '50,300').split(',').map(Number).filter((n) => n > 0);
const ROUNDS = Number(option('--rounds', '4'));
const LETTERS = Number(option('--letters', '9'));
const INTERVAL = Number(option('--interval', '150'));
const TIMEOUT = Number(option('--timeout', '3000'));
const OFFICE = !process.argv.includes('--no-office');

function oneRound() {
  const letters = 'sliced';
  const keys = ['Return'];
  for (let i = 0; i < LETTERS; i++) keys.push(letters[i % letters.length]);
  return keys;
}

function roundKeys() {
  const keys = [];
  for (let r = 0; r < ROUNDS; r++) keys.push(...oneRound());
  return keys;
}

async function ourRun(pages) {
  const app = await launch({ env: EXTRA_ENV });
  const { driver } = app;
  try {
    const laid = await openAtMiddle(driver, pages);
    await installProbes(driver);
    const loadBefore = load();
    // Each Enter takes the caret a line down: the region watched for a key's
    // pixels is found again at each round, or from the third round on the
    // caret's line is outside it and every key waits out the timeout.
    const keys = [];
    for (let r = 0; r < ROUNDS; r++) {
      const region = await caretRegion(driver);
      const pointer = pointerAt(region);
      keys.push(...sendKeys(oneRound(), { region, pointer, interval: INTERVAL, timeout: TIMEOUT }));
    }
    await new Promise((r) => setTimeout(r, 1500));
    const stages = await driver.executeScript(() => ({ log: window.__keyStages, layouts: window.RuvivUdod.layoutTimesForCheck() }));
    const layouts = stages.layouts.filter((l) => l.start >= keys[0].sent);
    const longestWithin = (a, b) => layouts.filter((l) => l.end > a && l.start < b)
      .reduce((m, l) => Math.max(m, Math.min(l.end, b) - Math.max(l.start, a)), 0);
    const rows = keys.map((k, i) => ({ k, s: stages.log[i] || null }));
    const later = rows.filter(({ k }) => k.key !== 'Return');
    console.log(`\nours, ${pages} pages asked, ${laid} laid out; ${ROUNDS} Enters, ${LETTERS} letters after each; load ${loadBefore}`);
    console.log('  key to pixels        ' + stats(later.map(({ k }) => (k.pixels > 0 ? k.pixels - k.sent : -1))));
    console.log('  key to damage        ' + stats(later.map(({ k }) => (k.damage > 0 ? k.damage - k.sent : -1))));
    console.log('  Enter to pixels      ' + stats(rows.filter(({ k }) => k.key === 'Return')
      .map(({ k }) => (k.pixels > 0 ? k.pixels - k.sent : -1))));
    console.log('  keydown to frame     ' + stats(later.map(({ s }) => (s && s.frame > 0 ? s.frame - s.down : -1))));
    console.log('  layout in the key    ' + stats(later.map(({ k }) => (k.pixels > 0 ? longestWithin(k.sent, k.pixels) : -1))));
    console.log(`  layouts while typing: ${layouts.length}, ` + stats(layouts.map((l) => l.end - l.start)));
    const settledAt = layouts.length ? layouts[layouts.length - 1].end - keys[keys.length - 1].sent : 0;
    console.log(`  last layout ended ${settledAt.toFixed(0)} ms after the last key`);
  } finally {
    await app.quit();
  }
}

async function main() {
  if (!fs.existsSync(KEYS_BIN)) {
    console.error('bench/typing-layout.js needs build/bench/key_to_pixels (the X client libraries XTest and DAMAGE)');
    process.exit(1);
  }
  const office = OFFICE && spawnSync('sh', ['-c', 'command -v soffice']).status === 0;
  console.log(`program ${BINARY}; a key every ${INTERVAL} ms; ${os.cpus().length} cores; environment ${JSON.stringify(EXTRA_ENV)}`);
  for (const pages of SIZES) {
    await ourRun(pages);
    if (office) await officeRun(pages, roundKeys());
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
