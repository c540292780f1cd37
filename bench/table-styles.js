'use strict';
// Table styles and column resizing in the program itself (build first; run
// under tests/engine-run):
//   - the table-style sheet per layout with the 100 table styles of
//     python3-docx's default.docx and 200 (style, look) triples in the flow:
//     unchanged (the flow's triples read and compared, no sheet written) and
//     cold (every style parsed and the sheet written);
//   - pointer moves over a 2,000-row table: each mousemove handler of the
//     column resizer, timed around its dispatch (the first builds the grid).
// No peer does these steps alone, so the figures are ours only, with the load.
//   tests/engine-run node bench/table-styles.js
const fs = require('node:fs');
const os = require('node:os');
const { execFileSync } = require('node:child_process');
const { launch, booted, newDocument } = require('../tests/lib/engine');

const DEFAULT_DOCX = '/usr/lib/python3/dist-packages/docx/templates/default.docx';
const ROWS = 2000;
const MOVES = 400;

function load() {
  return os.loadavg().map((x) => x.toFixed(1)).join(' ');
}

// The table styles of the styles part as kept pairs.
function stylePairs() {
  if (!fs.existsSync(DEFAULT_DOCX)) return null;
  const xml = execFileSync('unzip', ['-p', DEFAULT_DOCX, 'word/styles.xml'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  return Array.from(xml.matchAll(/<w:style w:type="table"[^>]*w:styleId="([^"]+)"[^>]*>[\s\S]*?<\/w:style>/g), (m) => [m[1], m[0]]);
}

async function main() {
  const pairs = stylePairs();
  if (!pairs) {
    console.log('python3-docx is not installed: ' + DEFAULT_DOCX + ' is missing');
    return;
  }
  const looks = [0x4a0, 0x420, 0x5e0, 0x600];
  const triples = [];
  for (let i = 0; triples.length < 200; i++) triples.push([pairs[i % pairs.length][0], looks[Math.floor(i / pairs.length) % looks.length]]);
  const tables = triples.map(([id, look]) => '<table data-orvelpage-table-style="' + id + '" data-orvelpage-look="' + look + '">' +
    '<thead><tr><th>a</th><th>b</th></tr></thead><tbody><tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></tbody></table>').join('');
  const long = '<table><tbody>' + Array.from({ length: ROWS }, (_, i) => '<tr><td>row ' + i + '</td><td>b</td><td>c</td></tr>').join('') +
    '</tbody></table>';

  const app = await launch();
  const { driver } = app;
  try {
    await booted(driver);
    console.log(`load before ${load()}; ${os.cpus().length} cores; ${pairs.length} styles from default.docx, ${triples.length} triples`);
    await newDocument(driver, '<p class="s-body">Styled tables.</p>' + tables);
    // The engine's clock is coarse (1 ms), so each figure is a batch's time
    // over its size.
    const sheet = await driver.executeScript((pairs) => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      // Two lists that differ in one pair, so that each parse starts afresh.
      const other = pairs.map((p) => p.slice());
      other[0][1] = other[0][1].replace('<w:name ', '<w:name w:x="1" ');
      const batch = (n, fn) => {
        const t0 = performance.now();
        for (let i = 0; i < n; i++) fn(i);
        return (performance.now() - t0) / n;
      };
      const usage = TableStyles.usageOf(flow);
      const out = {};
      out.cold = batch(20, (i) => TableStyles.css(i % 2 ? other : pairs, TableStyles.usageOf(flow)));
      out.parse = batch(20, (i) => TableStyles.parse(i % 2 ? other : pairs));
      TableStyles.parse(pairs);
      out.rules = batch(20, () => TableStyles.css(pairs, usage));
      out.usage = batch(200, () => TableStyles.usageOf(flow));
      const last = JSON.stringify(usage);
      out.unchanged = batch(200, () => {
        const now = JSON.stringify(TableStyles.usageOf(flow));
        if (now !== last) TableStyles.css(pairs, JSON.parse(now));
      });
      const text = TableStyles.css(pairs, usage);
      out.bytes = text.length;
      out.rulesCount = text.split('\n').length;
      return out;
    }, pairs);
    const ms = (x) => x.toFixed(3) + ' ms';
    console.log(`table-style sheet, cold      ${ms(sheet.cold)} (parsing the styles ${ms(sheet.parse)}, the rules ${ms(sheet.rules)}); ` +
      `${sheet.rulesCount} rules, ${sheet.bytes} bytes`);
    console.log(`table-style sheet, unchanged ${ms(sheet.unchanged)} (reading the flow's triples ${ms(sheet.usage)})`);

    await newDocument(driver, '<p class="s-body">A long table.</p>' + long);
    // Moves inside cells, moves along borders (the resize pointer stays),
    // and moves that cross a border each time (the pointer comes and goes).
    const moves = await driver.executeScript((count) => {
      const doc = document.getElementById('doc-frame').contentDocument;
      const cells = Array.from(doc.querySelectorAll('#flow td'));
      let seed = 11;
      const rand = (k) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % k; };
      const eventsFor = (where) => {
        const out = [];
        for (let i = 0; i < count; i++) {
          const cell = cells[rand(cells.length)];
          const r = cell.getBoundingClientRect();
          const border = where === 'border' || (where === 'crossing' && i % 2 === 1);
          const x = border ? r.right - 2 : r.left + r.width / 2;
          out.push([cell, new MouseEvent('mousemove', { bubbles: true, clientX: x, clientY: r.top + r.height / 2, buttons: 0 })]);
        }
        return out;
      };
      const run = (events) => {
        const t0 = performance.now();
        for (const [cell, e] of events) cell.dispatchEvent(e);
        return (performance.now() - t0) / events.length;
      };
      const first = eventsFor('inside').slice(0, 1);
      const out = { first: run(first) };
      for (const where of ['inside', 'border', 'crossing']) out[where] = run(eventsFor(where));
      return out;
    }, MOVES);
    console.log(`pointer moves over ${ROWS} rows: the first ${moves.first.toFixed(3)} ms (the grid is built); ${MOVES} moves each ` +
      `inside cells ${moves.inside.toFixed(3)} ms, along borders ${moves.border.toFixed(3)} ms, crossing a border each time ` +
      `${moves.crossing.toFixed(3)} ms`);
    console.log(`load after ${load()}`);
  } finally {
    await app.quit();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
