'use strict';
// The page's spell checker on a 300-page document in the real engine:
//
//   tests/engine-run node bench/spelling-page.js [PARAGRAPHS]
//
// A new document of PARAGRAPHS paragraphs (3000 by default) of 50 words each,
// about 150,000 words, one word in ten misspelt, is checked from its mount:
// prints the time to the first underlines (the page on screen comes first),
// to the whole document, and the longest slice of checking work on the
// page's thread (the checker's own figures).
const { launch, until, booted, newDocument, BINARY } = require('../tests/lib/engine');
const fs = require('node:fs');

const vocabulary = ('the of and to in that is was for on with as by at from this which have are be not or ' +
  'document paragraph written careful measure between reading morning evening question answer garden window ' +
  'letter number country people government example business company history village mountain river').split(' ');

function misspell(word) {
  if (word.length < 4) return word + 'x';
  return word.slice(0, 1) + word[2] + word[1] + word.slice(3);
}

async function main() {
  if (!fs.existsSync(BINARY)) throw new Error('build the program first');
  const paragraphs = Number(process.argv[2] || 3000);
  let n = 0;
  const body = Array.from({ length: paragraphs }, () => '<p class="s-body">' + Array.from({ length: 50 }, () => {
    n += 1;
    const w = vocabulary[(n * 7919) % vocabulary.length];
    return n % 10 === 0 ? misspell(w) : w;
  }).join(' ') + '.</p>').join('');
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  try {
    const { driver } = app;
    await booted(driver);
    await newDocument(driver, body);
    const stats = await until(driver, () => {
      const s = window.RuvivUdod.spellingForCheck();
      return s && s.stats.done && (s.stats.firstPaint || !s.misspelt()) ? Object.assign({}, s.stats) : false;
    }, 120000).catch(() => driver.executeScript(() => Object.assign({ unfinished: true }, window.RuvivUdod.spellingForCheck().stats)));
    if (stats.unfinished) console.log('  not finished in 120 s: ' + JSON.stringify(stats));
    const pages = await driver.executeScript(() => window.RuvivUdod.pages());
    const load = fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
    console.log(`spelling in the page: ${paragraphs} paragraphs, ${n} words, ${pages} pages (load ${load})`);
    console.log(`  first underlines: ${stats.firstPaint.toFixed(0)} ms from the checker's start (aim: under 200 ms)`);
    console.log(`  whole document: ${stats.done.toFixed(0)} ms (aim: under 1 s)`);
    console.log(`  longest checking slice on the page's thread: ${stats.longest.toFixed(1)} ms (aim: none over 16 ms)`);
    console.log(`  spell_check_words calls: ${stats.checks}, distinct words asked: ${stats.words}`);
    console.log(`  dictionary known: ${(stats.resolved || 0).toFixed(0)} ms, blocks ordered: ${(stats.marked || 0).toFixed(0)} ms, ` +
      `first answer: ${(stats.answered || 0).toFixed(0)} ms, page's thread first free: ${(stats.free || 0).toFixed(0)} ms; ${stats.slices} slices, ${(stats.busy || 0).toFixed(0)} ms of work`);
  } finally {
    await app.quit();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
