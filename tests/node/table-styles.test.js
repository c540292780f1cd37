'use strict';
// Word table styles drawn as CSS: reading the kept pairs (borders, theme
// tints, based-on chains and cycles, band sizes), the usage triples of a
// flow, the rules written for each look, and hostile ids and values that
// must never reach the sheet.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

const host = new JSDOM('<!doctype html><body><article class="flow"></article></body>');
global.DOMParser = host.window.DOMParser;
const TableStyles = require('../../page/table-styles.js');

// A kept style pair: id, the style's own XML inside w:style.
function style(id, inner, basedOn) {
  return [id, '<w:style w:type="table" w:styleId="' + id + '">' + (basedOn ? '<w:basedOn w:val="' + basedOn + '"/>' : '') +
    inner + '</w:style>'];
}
const borders = (inner) => '<w:tblPr><w:tblBorders>' + inner + '</w:tblBorders></w:tblPr>';
const cond = (type, inner) => '<w:tblStylePr w:type="' + type + '">' + inner + '</w:tblStylePr>';
const fill = (hex) => '<w:tcPr><w:shd w:val="clear" w:fill="' + hex + '"/></w:tcPr>';

// One rule of the sheet: the selector and declarations, every text fixed or
// checked. A hostile value that closed a string or a block breaks this shape.
const RULE = /^\.flow table(\[data-orvelpage-tb-edges\]|\[data-orvelpage-table-style="[\p{Alphabetic}\p{N}_.-]{1,64}"\](:not\(\[data-orvelpage-look\]\)|\[data-orvelpage-look="\d{1,5}"\]))?(:where\([^{}"]*("[^"{}\\]*"[^{}"]*)*\))? ?(> :where\([^{}"]*("[^"{}\\]*"[^{}"]*)*\) ?)*\{[a-zA-Z-]+:[^{};"\\]+(;[a-zA-Z-]+:[^{};"\\]+)*\}$/u;

function checkSheet(sheet) {
  for (const line of sheet.split('\n')) assert.match(line, RULE, line);
}

test('css is empty without pairs or without usage', () => {
  const pairs = [style('Grid', borders('<w:top w:val="single"/>'))];
  for (const [list, usage] of [[[], [['Grid', null, 0]]], [pairs, []], [null, [['Grid', null, 0]]], [pairs, 'Grid']]) {
    assert.equal(TableStyles.css(list, usage), '');
  }
  assert.equal(TableStyles.css(pairs, [['Other', null, 0]]), '', 'a used id without a style writes nothing');
});

test('theme tints and shades are worked out only for the theme colour itself', () => {
  const cases = [
    ['4472C4', 'accent1', '99', undefined, '8FAADC'],
    ['4472c4', 'accent1', undefined, 'BF', '335593'],
    ['4472C4', 'accent1', 'zz', undefined, '4472C4'],
    ['8FAADC', 'accent1', '99', undefined, '8FAADC'],
    ['4472C4', 'accent2', '99', undefined, '4472C4'],
    ['FFFFFF', 'background1', undefined, '80', '808080'],
    ['auto', 'accent1', '99', undefined, 'auto'],
  ];
  for (const [hex, theme, tint, shade, expected] of cases) assert.equal(TableStyles.themed(hex, theme, tint, shade), expected, hex + ' ' + theme);
});

test('a style\'s borders, padding, fill and text are read as CSS', () => {
  const pairs = [style('S', '<w:rPr><w:b w:val="off"/><w:i/><w:color w:val="4472C4" w:themeColor="accent1" w:themeShade="BF"/><w:sz w:val="21"/></w:rPr>' +
    '<w:tblPr><w:tblBorders>' +
      '<w:top w:val="double" w:sz="4" w:color="auto"/><w:left w:val="single" w:sz="0"/><w:start w:val="dotDash" w:sz="200" w:color="ff0000"/>' +
      '<w:bottom w:val="nil"/><w:insideH w:val="wave" w:sz="12" w:color="00FF00"/><w:insideV w:val=""/>' +
    '</w:tblBorders><w:tblCellMar><w:top w:w="100" w:type="dxa"/><w:left w:w="3000"/><w:end w:w="115"/><w:bottom w:w="50" w:type="pct"/></w:tblCellMar></w:tblPr>' +
    '<w:tcPr><w:shd w:val="clear" w:fill="auto"/><w:tcBorders><w:top w:val="single" w:sz="8" w:themeColor="accent1" w:color="4472C4" w:themeTint="99"/></w:tcBorders></w:tcPr>')];
  const s = TableStyles.parse(pairs).get('S').whole;
  assert.deepEqual(s.borders, { top: '2.25pt double #000000', left: '12pt dashed #FF0000', bottom: 'none', insideH: '1.5pt solid #00FF00' });
  assert.deepEqual(s.mar, { top: 5, right: 5.75 });
  assert.deepEqual(s.cell, { top: '1pt solid #8FAADC' });
  assert.equal(s.fill, 'transparent');
  assert.deepEqual([s.bold, s.italic, s.color, s.size], [false, true, '#335593', 10.5]);
  assert.equal(TableStyles.parse([style('T', borders('<w:top w:val="single" w:sz="0"/>'))]).get('T').whole.borders.top, '0.5pt solid #000000');
});

test('based-on chains merge under the style; a cycle is cut at the link that closes it', () => {
  const pairs = [
    style('A', fill('AAAAAA') + cond('firstRow', '<w:rPr><w:b/></w:rPr>'), 'B'),
    style('B', '<w:rPr><w:i/></w:rPr>' + cond('firstRow', fill('BBBBBB')), 'A'),
    style('C', '<w:tblPr><w:tblStyleRowBandSize w:val="3"/></w:tblPr>', 'Missing'),
    style('D', '<w:tblPr><w:tblStyleRowBandSize w:val="9"/><w:tblStyleColBandSize w:val="0"/></w:tblPr>', 'C'),
    style('E', '<w:tblPr><w:tblStyleRowBandSize w:val="0"/></w:tblPr>'),
  ];
  const parsed = TableStyles.parse(pairs);
  const a = parsed.get('A');
  assert.deepEqual([a.whole.fill, a.whole.italic], ['#AAAAAA', true], 'A takes B\'s properties under its own');
  assert.deepEqual([a.cond.firstRow.fill, a.cond.firstRow.bold], ['#BBBBBB', true]);
  const b = parsed.get('B');
  assert.deepEqual([b.whole.fill, b.whole.italic, b.cond.firstRow.bold], [undefined, true, undefined], 'B keeps its own');
  assert.equal(parsed.get('C').rowBand, 3);
  assert.deepEqual([parsed.get('D').rowBand, parsed.get('D').colBand], [3, 1], 'out of range falls back to the base');
  assert.equal(parsed.get('E').rowBand, 1);
});

test('pairs that are not table styles are skipped', () => {
  const pairs = [
    ['Bad"]{', style('x', '')[1]],
    ['Para', '<w:style w:type="paragraph" w:styleId="Para"/>'],
    ['Broken', '<w:style w:type="table"><w:tblPr>'],
    ['Two', '<w:style w:type="table"/><w:style w:type="table"/>'],
    ['NotStyle', '<w:tbl w:type="table"/>'],
    ['Entity', '<!DOCTYPE x [<!ENTITY e "x">]><w:style w:type="table"/>'],
    'nonsense', [1, 2], ['Late', 5],
    style('Good', ''),
  ];
  assert.deepEqual(Array.from(TableStyles.parse(pairs).keys()), ['Two', 'Good']);
  // A comment opened in one pair and closed in the next: each pair is read
  // on its own ("-->" is only text there), and the pairs after them keep
  // their own XML.
  const spanning = [['Open', '<w:style w:type="table"/><!--'], ['Close', '--><w:style w:type="table"/>'],
    style('After', fill('ABCDEF')), style('Last', fill('123456'))];
  const parsed = TableStyles.parse(spanning);
  assert.deepEqual(Array.from(parsed.keys()), ['Close', 'After', 'Last']);
  assert.deepEqual([parsed.get('After').whole.fill, parsed.get('Last').whole.fill], ['#ABCDEF', '#123456']);
});

test('plain and unusual XML of one style read alike', () => {
  const inner = '<w:tcPr><w:shd w:val="clear" w:fill="ABCDEF"/></w:tcPr><w:rPr><w:b w:val="0"/></w:rPr>';
  const cases = [
    ['plain', style('A', inner)[1], '#ABCDEF'],
    ['a comment', style('A', '<!-- note -->' + inner)[1], '#ABCDEF'],
    ['a section of text', style('A', '<![CDATA[ <x> ]]>' + inner)[1], '#ABCDEF'],
    ['the prefix declared again', style('A', inner.replace('<w:tcPr>', '<w:tcPr xmlns:w="' + 'http://schemas.openxmlformats.org/wordprocessingml/2006/main">'))[1], '#ABCDEF'],
    ['single quotes and spaces', "<w:style  w:type = 'table'  w:styleId='A' >" + inner.replace('"ABCDEF"', "'ABCDEF' ") + '</w:style >', '#ABCDEF'],
    ['a numeric reference', style('A', inner.replace('ABCDEF', 'ABCDE&#70;'))[1], '#ABCDEF'],
    ['an undeclared prefix', style('A', '<x:y/>' + inner)[1], null],
    ['a tag left open', style('A', '<w:pPr>' + inner)[1], null],
    ['a reference in a value', style('A', inner.replace('ABCDEF', 'AB&amp;DEF'))[1], undefined],
    ['two attributes alike', style('A', inner.replace('w:val="clear"', 'w:fill="000000"'))[1], null],
  ];
  for (const [name, xml, fill] of cases) {
    const s = TableStyles.parse([['A', xml]]).get('A');
    if (fill === null) assert.equal(s, undefined, name);
    else assert.deepEqual([s.whole.fill, s.whole.bold], [fill, false], name);
  }
});

test('usage lists each distinct triple once, sorted, at most 200', () => {
  const flow = host.window.document.querySelector('.flow');
  const tables = [
    ['B', '1184', null], ['A', '70000', '3'], ['A', '1184', '2'], ['A', null, null], ['A', '1184', '2'],
    ['A', '0x20', 'x'], ['bad id', '1', null], ['A', '1184', '1234567'],
  ];
  flow.innerHTML = tables.map(([id, look, offset]) => '<table data-orvelpage-table-style="' + id + '"' +
    (look !== null ? ' data-orvelpage-look="' + look + '"' : '') + (offset !== null ? ' data-orvelpage-row-offset="' + offset + '"' : '') +
    '><tr><td>x</td></tr></table>').join('') + '<table><tr><td>plain</td></tr></table>';
  assert.deepEqual(TableStyles.usageOf(flow), [['A', null, 0], ['A', null, 3], ['A', 1184, 0], ['A', 1184, 2], ['B', 1184, 0]]);
  flow.innerHTML = Array.from({ length: 201 }, (_, i) => '<table data-orvelpage-table-style="S' + String(i).padStart(3, '0') + '"></table>').join('');
  const usage = TableStyles.usageOf(flow);
  assert.equal(usage.length, 200);
  assert.equal(usage.some((t) => t[0] === 'S200'), false, 'the 201st is not listed');
});

test('a table without a look gets the whole table only: no bands, header, total row or columns', () => {
  const pairs = [style('Grid', borders('<w:top w:val="single" w:sz="4" w:color="4472C4"/>') + fill('EEEEEE') +
    cond('band1Horz', fill('D9E2F3')) + cond('firstRow', fill('111111')) + cond('lastRow', fill('222222')) +
    cond('firstCol', fill('333333')) + cond('band1Vert', fill('444444')) + cond('nwCell', fill('555555')))];
  const sheet = TableStyles.css(pairs, [['Grid', null, 0]]);
  checkSheet(sheet);
  assert.match(sheet, /:not\(\[data-orvelpage-look\]\)/);
  assert.match(sheet, /background-color:#EEEEEE/);
  assert.match(sheet, /border-top:0\.5pt solid #4472C4/);
  assert.doesNotMatch(sheet, /nth-child|#D9E2F3|#111111|#222222|#333333|#444444|#555555/);
  assert.match(sheet, /border-top:var\(--ovb-top\)/, 'direct borders are drawn');
});

test('each look flag writes its part, in Word\'s order', () => {
  const pairs = [style('Grid', cond('firstRow', fill('111111') + '<w:rPr><w:b/></w:rPr>') + cond('lastRow', fill('222222')) +
    cond('firstCol', fill('333333')) + cond('lastCol', fill('444444')) + cond('band1Horz', fill('AAAAAA')) +
    cond('band2Horz', fill('BBBBBB')) + cond('band1Vert', fill('CCCCCC')) + cond('band2Vert', fill('DDDDDD')) +
    cond('neCell', fill('E1E1E1')) + cond('nwCell', fill('E2E2E2')) + cond('seCell', fill('E3E3E3')) + cond('swCell', fill('E4E4E4')))];
  const cases = [
    // look, colours present, colours absent
    [0x20 | 0x40 | 0x80 | 0x100, ['111111', '222222', '333333', '444444', 'AAAAAA', 'BBBBBB', 'CCCCCC', 'DDDDDD', 'E1E1E1', 'E2E2E2', 'E3E3E3', 'E4E4E4'], []],
    [0x20 | 0x600, ['111111'], ['222222', 'AAAAAA', 'CCCCCC', 'E1E1E1', 'E2E2E2']],
    [0x40 | 0x100, ['222222', '444444', 'E3E3E3', 'AAAAAA', 'CCCCCC'], ['111111', 'E1E1E1', 'E4E4E4']],
  ];
  for (const [look, present, absent] of cases) {
    const sheet = TableStyles.css(pairs, [['Grid', look, 0]]);
    checkSheet(sheet);
    for (const c of present) assert.match(sheet, new RegExp('#' + c), look.toString(16) + ' ' + c);
    for (const c of absent) assert.doesNotMatch(sheet, new RegExp('#' + c), look.toString(16) + ' ' + c);
  }
  // Word's order: bands, first and last column, first row, last row, corners.
  const sheet = TableStyles.css(pairs, [['Grid', 0x1e0, 0]]);
  const at = (c) => sheet.indexOf('#' + c);
  const order = ['CCCCCC', 'AAAAAA', '333333', '444444', '111111', '222222', 'E1E1E1', 'E2E2E2', 'E3E3E3', 'E4E4E4'];
  for (let i = 1; i < order.length; i++) assert.ok(at(order[i - 1]) < at(order[i]), order[i - 1] + ' before ' + order[i]);
  assert.ok(sheet.indexOf('#E4E4E4') < sheet.indexOf('--ovb-insideH'), 'direct borders last');
  // The total row and the bottom corners stay off a piece cut before its end.
  assert.match(sheet, /:where\(:not\(\[data-orvelpage-cut\]\)\) > :where\(thead:last-child,tbody:last-child,tfoot:last-child\) > :where\(tr:last-child\) > :where\(td,th\)\{background-color:#222222\}/);
});

test('banded rows carry on through the row offsets of a cut table', () => {
  const pairs = [style('Grid', '<w:tblPr><w:tblStyleRowBandSize w:val="2"/></w:tblPr>' + cond('band1Horz', fill('AAAAAA')) + cond('band2Horz', fill('BBBBBB')))];
  const sheet = TableStyles.css(pairs, [['Grid', 0x20 | 0x400, 0], ['Grid', 0x20 | 0x400, 3], ['Grid', 0x20 | 0x400, 1]]);
  checkSheet(sheet);
  const lines = sheet.split('\n');
  const band = (offset, sections, colour) => lines.filter((l) => l.includes(offset) && l.includes(sections) && l.includes(colour))
    .map((l) => /> :where\((tr:nth-child[^)]*\)[^)]*(\))?(,tr:nth-child[^)]*\)[^)]*(\))?)*)\) > /.exec(l)[1]);
  // n = 2, firstRow: body rows 2-3 band 1, 4-5 band 2; not the header row.
  assert.deepEqual(band(':not([data-orvelpage-row-offset]):not([data-orvelpage-cont])', 'tbody:first-of-type', 'AAAAAA'),
    ['tr:nth-child(4n+2):not(:first-child),tr:nth-child(4n+3):not(:first-child)']);
  assert.deepEqual(band('[data-orvelpage-row-offset="3"][data-orvelpage-cont]', 'tbody:first-of-type', 'AAAAAA'),
    ['tr:nth-child(4n+3),tr:nth-child(4n+0)']);
  assert.deepEqual(band('[data-orvelpage-row-offset="1"]', 'thead + tbody', 'BBBBBB'), ['tr:nth-child(4n+2),tr:nth-child(4n+3)']);
  // Without a header row, a head row is the first banded row.
  const plain = TableStyles.css(pairs, [['Grid', 0x400, 0]]);
  assert.match(plain, /> :where\(thead:first-of-type\) > :where\(tr:first-child\) > :where\(td,th\)\{background-color:#AAAAAA\}/);
});

test('hostile ids and values never reach the sheet', () => {
  const evil = ['x"]{}body{background:red}', 'a;b', 'a\\62', 'a}b', 'a b', 'a]', '{x', 'x'.repeat(65)];
  const pairs = evil.map((id) => [id, '<w:style w:type="table" w:styleId="x"><w:tcPr><w:shd w:fill="FF0000"/></w:tcPr></w:style>']);
  pairs.push(style('Ok', '<w:rPr><w:color w:val="FF0000;}body{x:y"/><w:sz w:val="20;}"/></w:rPr>' +
    '<w:tcPr><w:shd w:fill="12345G"/><w:tcBorders><w:top w:val="single&quot;;}x{" w:sz="4}" w:color="red}"/></w:tcBorders></w:tcPr>' +
    borders('<w:left w:val="single" w:color="00000000"/>') + cond('firstRow x', fill('111111'))));
  const usage = evil.map((id) => [id, null, 0]).concat([['Ok', 32, 0], ['Ok', '32"]', 0], ['Ok', 32, '1"]'], ['Ok', 1e9, 0]]);
  const sheet = TableStyles.css(pairs, usage);
  checkSheet(sheet);
  for (const id of evil) assert.equal(sheet.includes(id), false, id);
  assert.match(sheet, /font-size:10pt/, 'a size is its leading integer');
  assert.match(sheet, /border-top:0\.5pt solid #000000/, 'a border of an unknown style and colour is solid black');
  assert.match(sheet, /border-left:0\.5pt solid #000000/);
  assert.doesNotMatch(sheet, /#111111|#FF0000|12345G/);
});
