'use strict';
// A Word table style kept in an .orvd document, drawn by the real engine:
// the computed style of chosen cells for each look flag, direct borders over
// the style's, a cell's own border left alone, and banded rows that carry on
// across a table cut over three pages (the first piece without its total
// row, no tail drawing a header row from its body).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

const STYLE = ['GridTable4-Accent1', '<w:style w:type="table" w:styleId="GridTable4-Accent1"><w:name w:val="Grid Table 4 Accent 1"/>' +
  '<w:tblPr><w:tblStyleRowBandSize w:val="1"/><w:tblStyleColBandSize w:val="1"/><w:tblBorders>' +
  '<w:top w:val="single" w:sz="12" w:color="8EAADB"/><w:left w:val="single" w:sz="12" w:color="8EAADB"/>' +
  '<w:bottom w:val="single" w:sz="12" w:color="8EAADB"/><w:right w:val="single" w:sz="12" w:color="8EAADB"/>' +
  '<w:insideH w:val="single" w:sz="12" w:color="8EAADB"/><w:insideV w:val="single" w:sz="12" w:color="8EAADB"/></w:tblBorders>' +
  '<w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>' +
  '<w:tblStylePr w:type="firstRow"><w:rPr><w:b/><w:color w:val="FFFFFF"/></w:rPr><w:tcPr><w:shd w:val="clear" w:fill="4472C4"/></w:tcPr></w:tblStylePr>' +
  '<w:tblStylePr w:type="lastRow"><w:rPr><w:b/></w:rPr><w:tcPr><w:tcBorders><w:top w:val="double" w:sz="4" w:color="4472C4"/></w:tcBorders></w:tcPr></w:tblStylePr>' +
  '<w:tblStylePr w:type="firstCol"><w:rPr><w:b/></w:rPr></w:tblStylePr>' +
  '<w:tblStylePr w:type="lastCol"><w:rPr><w:i/></w:rPr></w:tblStylePr>' +
  '<w:tblStylePr w:type="band1Vert"><w:tcPr><w:shd w:val="clear" w:fill="B4C6E7"/></w:tcPr></w:tblStylePr>' +
  '<w:tblStylePr w:type="band1Horz"><w:tcPr><w:shd w:val="clear" w:fill="D9E2F3"/></w:tcPr></w:tblStylePr>' +
  '</w:style>'];

const BLUE = 'rgb(68, 114, 196)';
const BAND = 'rgb(217, 226, 243)';
const VBAND = 'rgb(180, 198, 231)';
const CLEAR = 'rgba(0, 0, 0, 0)';

// A styled table: `look` (a number, or null for none), a head row and body
// rows of texts; `extra` attributes on the table.
function styled(name, look, bodyRows, extra) {
  // Each text is named after its table: the cleaner keeps no attribute of a test's own.
  const cells = (tag, texts) => '<tr>' + texts.map((t) => '<' + tag + '>' + (t && name + '.' + t) + '</' + tag + '>').join('') + '</tr>';
  return '<table data-orvelpage-table-style="' + STYLE[0] + '"' +
    (look === null ? '' : ' data-orvelpage-look="' + look + '"') + (extra || '') + '>' +
    '<thead>' + cells('th', ['H1', 'H2', 'H3']) + '</thead><tbody>' +
    bodyRows.map((r) => cells('td', r)).join('') + '</tbody></table><p class="s-body">Between.</p>';
}

const BODY = [['a1', 'a2', 'a3'], ['b1', 'b2', 'b3'], ['c1', 'c2', 'c3']];

function opened(driver) {
  return until(driver, () => {
    const frame = document.getElementById('doc-frame');
    const d = frame && frame.contentDocument;
    // The opening layout goes in slices: wait for the last one, so that a long table is cut over all its pages.
    return Boolean(d && d.getElementById('flow') && window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() > 0 &&
      d.getElementById('ruvivudod-table-styles') && !window.RuvivUdod.layoutPendingForCheck());
  }, 30000);
}

// The computed look of the cell holding `text` in the table named `name`.
function cellLook(driver, name, text) {
  return driver.executeScript((name, text) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const cell = Array.from(d.querySelectorAll('#flow td, #flow th')).find((c) => c.textContent === name + '.' + text);
    const s = d.defaultView.getComputedStyle(cell);
    return { bg: s.backgroundColor, weight: s.fontWeight, style: s.fontStyle, color: s.color,
      top: s.borderTopStyle + ' ' + s.borderTopWidth + ' ' + s.borderTopColor, bottom: s.borderBottomStyle + ' ' + s.borderBottomColor,
      left: s.borderLeftStyle, padLeft: s.paddingLeft };
  }, name, text);
}

test('each look flag of a kept Word table style draws its cells', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Styled.orvd');
  const flow = '<h1 class="s-title">Styled tables</h1>' +
    styled('rows', 0x20 | 0x40 | 0x400, BODY) +
    styled('cols', 0x80 | 0x100 | 0x200, BODY) +
    styled('vbands', 0x20 | 0x200, BODY) +
    styled('none', null, BODY) +
    styled('bad-look', null, BODY).replace('<table ', '<table data-orvelpage-look="0x20" ') +
    styled('plain', null, BODY).replace(/ data-orvelpage-table-style="[^"]*"/, '') +
    styled('direct', 0x20 | 0x600, [['d1', 'd2', 'd3'], ['e1', 'e2', 'e3']],
      ' data-orvelpage-tb-edges="top insideH" style="--doz-top:3pt solid #FF0000;--doz-insideH:1.5pt dashed #00AA00"')
      .replace('<td>direct.e1</td>', '<td style="border-top: 3px dotted rgb(0, 0, 255)">direct.e1</td>');
  writeOrvd(file, 'Styled', flow, { tableStyles: [STYLE] });
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await opened(driver);

  const cases = [
    // table, cell, what its computed style must hold
    ['rows', 'H1', { bg: BLUE, weight: '700', color: 'rgb(255, 255, 255)' }],
    ['rows', 'a2', { bg: BAND, weight: '400' }],
    ['rows', 'b2', { bg: CLEAR }],
    ['rows', 'c2', { bg: BAND, weight: '700', top: 'double 3px rgb(68, 114, 196)' }],
    ['cols', 'a1', { weight: '700', style: 'normal', bg: CLEAR }],
    ['cols', 'a2', { weight: '400', bg: VBAND }],
    ['cols', 'a3', { style: 'italic', bg: CLEAR }],
    ['cols', 'H1', { bg: CLEAR, weight: '700' }],
    ['vbands', 'b1', { bg: VBAND }],
    ['vbands', 'b2', { bg: CLEAR }],
    ['vbands', 'H2', { bg: BLUE }],
    ['none', 'H1', { bg: CLEAR, weight: '400', left: 'solid', padLeft: '7.2px' }],
    ['none', 'a1', { bg: CLEAR, weight: '400', style: 'normal' }],
    ['direct', 'H1', { top: 'solid 4px rgb(255, 0, 0)', bg: BLUE }],
    ['direct', 'd1', { top: 'dashed 2px rgb(0, 170, 0)' }],
    ['direct', 'e1', { top: 'dotted 3px rgb(0, 0, 255)' }],
  ];
  const failures = [];
  for (const [name, text, want] of cases) {
    const got = await cellLook(driver, name, text);
    for (const [key, value] of Object.entries(want)) if (got[key] !== value) failures.push(name + ' ' + text + ' ' + key + ': ' + got[key] + ' (want ' + value + ')');
  }
  // A look that is not a number draws as a table without a style.
  for (const text of ['H1', 'a1', 'c3']) {
    assert.deepEqual(await cellLook(driver, 'bad-look', text), await cellLook(driver, 'plain', text), 'bad-look ' + text);
  }
  await screenshot(driver, path.join(ROOT, 'build', 'screens', 'table-styles.png'));
  assert.deepEqual(failures, []);
});

test('banded rows carry on across a table cut over three pages', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Long table.orvd');
  const rows = Array.from({ length: 90 }, (_, i) => ['r' + (i + 1), 'x', 'y']);
  rows.push(['Total', '', '']);
  writeOrvd(file, 'Long table', '<h1 class="s-title">Long table</h1>' + styled('long', 0x20 | 0x40 | 0x400, rows), { tableStyles: [STYLE] });
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await opened(driver);
  const pieces = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const tables = Array.from(d.querySelectorAll('#flow table[data-orvelpage-table-style]'));
    return tables.map((table) => ({
      cont: table.hasAttribute('data-orvelpage-cont'),
      cut: table.hasAttribute('data-orvelpage-cut'),
      offset: table.getAttribute('data-orvelpage-row-offset'),
      head: Array.from(table.querySelectorAll(':scope > thead th')).map((c) => d.defaultView.getComputedStyle(c).backgroundColor),
      body: Array.from(table.querySelectorAll(':scope > tbody > tr')).map((r) => {
        const s = d.defaultView.getComputedStyle(r.cells[1]);
        return [r.cells[0].textContent, s.backgroundColor, s.fontWeight];
      }),
    }));
  });
  // Where the first piece ends and the second begins, for a person to look at.
  await driver.executeScript(() => {
    const frame = document.getElementById('doc-frame');
    const scroller = document.getElementById('doc-scroll');
    const second = frame.contentDocument.querySelectorAll('#flow table[data-orvelpage-cont]')[0];
    const z = frame.getBoundingClientRect().width / frame.offsetWidth;
    scroller.scrollTop += frame.getBoundingClientRect().top + second.getBoundingClientRect().top * z - scroller.getBoundingClientRect().top - 300;
  });
  await new Promise((r) => setTimeout(r, 500));
  await screenshot(driver, path.join(ROOT, 'build', 'screens', 'table-styles-cut.png'));
  assert.ok(pieces.length >= 3, 'the table is cut over three pages: ' + pieces.length + ' pieces');
  const all = [];
  pieces.forEach((p, i) => {
    assert.equal(p.cont, i > 0);
    assert.equal(p.cut, i < pieces.length - 1);
    for (const bg of p.head) assert.equal(bg, BLUE, 'every piece repeats the header row');
    for (const row of p.body) all.push(row);
  });
  assert.deepEqual(all.map((r) => r[0]), rows.map((r) => 'long.' + r[0]), 'the pieces hold the body rows in order');
  const wrong = [];
  all.forEach(([text, bg, weight], i) => {
    const last = i === all.length - 1;
    // Body row i (from 0) is the table's row i + 2: band 1 on odd body rows.
    const want = i % 2 === 0 ? BAND : CLEAR;
    if (bg !== want) wrong.push(text + ': ' + bg);
    if ((weight === '700') !== last) wrong.push(text + ' weight ' + weight);
  });
  assert.deepEqual(wrong, [], 'bands carry on and only the real last row is the total row');
});
