'use strict';
// Model facts in the flow's markup: the shared checks (the page's column of
// the twins table both sides read), and the edge cases of each fact written
// into the markup and read back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, fixture, plain } = require('../lib/docmodel-env.js');

const INNER = ['fnvHex', 'locatorsFor', 'borderOk', 'floatOk', 'tableWidthOf', 'tableTextOf', 'LEVEL_MARK', 'LEVEL_BULLET',
  'TOC_ANCHOR', 'TOC_PAGEREF', 'LANG_TAG', 'paraIdOk', 'TEXT_DIRECTIONS', 'levelMarksAttr', 'levelKeptAttr', 'levelBulletsOf',
  'bulletGlyph', 'sdtLayers', 'marginList', 'tabsAttr', 'mergeRuns'];
const env = modelEnv(INNER);
const { DocModel: M, inner: I, flowOf } = env;

// The page's own function for each row of the twins table.
const PAGE_TWIN = {
  fnv_hex: (parts) => I.fnvHex(parts),
  cite_print: (style, run) => {
    const keys = run.cite.split(/\s+/).filter(Boolean);
    return M.citePrint(style, keys, I.locatorsFor(keys, run.citeLocators));
  },
  bib_print: (style, ids) => M.bibPrint(style, ids),
  cell_border_ok: (b) => I.borderOk(b),
  table_float_ok: (name, value) => I.floatOk(name, value),
  table_pct: (v) => I.tableWidthOf(v),
  level_mark_parts: (v) => I.LEVEL_MARK.test(v),
  level_bullet_parts: (v) => I.LEVEL_BULLET.test(v),
  toc_name_ok: (v) => I.TOC_ANCHOR.test(v) && I.TOC_PAGEREF.test('PAGEREF ' + v + ' \\h'),
  lang_tag_ok: (v) => I.LANG_TAG.test(v),
  paragraph_id_ok: (v) => I.paraIdOk(v),
  text_direction_ok: (v) => I.TEXT_DIRECTIONS.includes(v),
  table_text_clean: (v) => I.tableTextOf(v),
};

test('the twins table: every row gives the page column', () => {
  for (const row of fixture('twins.json')) {
    const fn = PAGE_TWIN[row.fn];
    assert.ok(fn, 'no page function for ' + row.fn);
    assert.deepEqual(plain(fn(...row.input)), row.page, row.fn + ' ' + JSON.stringify(row.input).slice(0, 80));
  }
});

function read(html) { return plain(M.fromFlow(flowOf(html), {}).blocks); }
function write(blocks, extra) { return M.toFlow(Object.assign({ blocks: blocks }, extra || {})); }

test('paragraph spacing, line height, first line and alignment read as the model says them', () => {
  const cases = [
    ['<p style="margin-top:14pt;margin-bottom:6pt" data-orvelpage-space-auto="both">x</p>', { spaceBeforePt: 14, spaceAfterPt: 6, spaceAuto: 'before' }],
    ['<p style="margin-top:15pt;margin-bottom:6pt" data-orvelpage-space-auto="both">x</p>', { spaceBeforePt: 15, spaceAfterPt: 6 }],
    ['<p style="text-indent:0pt;padding-left:0pt">x</p>', { firstLinePt: 0 }],
    ['<p style="line-height:150%">x</p>', { lineHeight: '1.5' }],
    ['<p style="line-height:1.50">x</p>', { lineHeight: '1.5' }],
    ['<p style="line-height:12pt">x</p>', { lineHeight: '12pt' }],
    // A height in points that stands for a multiple of the text's single line.
    ['<p style="line-height:20.7pt" data-orvelpage-line-multiple="1.5">x</p>', { lineHeight: '20.7pt', lineMultiple: 1.5 }],
    ['<p style="line-height:1.72" data-orvelpage-line-multiple="1.5">x</p>', { lineHeight: '1.72' }],
    ['<p style="line-height:20.7pt" data-orvelpage-line-multiple="9">x</p>', { lineHeight: '20.7pt' }],
    // Word's "exactly", which a line grid leaves alone.
    ['<p style="line-height:17pt" data-orvelpage-line-exact="1">x</p>', { lineHeight: '17pt', lineExact: true }],
    ['<p style="line-height:1.2" data-orvelpage-line-exact="1">x</p>', { lineHeight: '1.2' }],
    ['<p style="line-height:9">x</p>', {}],
    ['<p style="margin-top:201pt">x</p>', {}],
    ['<p style="text-indent:-36pt">x</p>', { firstLinePt: -36 }],
  ];
  for (const [html, want] of cases) {
    const b = read(html)[0];
    const got = {};
    for (const k of ['spaceBeforePt', 'spaceAfterPt', 'spaceAuto', 'firstLinePt', 'lineHeight', 'lineMultiple', 'lineExact']) if (k in b) got[k] = b[k];
    assert.deepEqual(got, want, html);
    if (want.lineMultiple) assert.match(write([Object.assign({ kind: 'p', runs: [{ text: 'x' }] }, want)]), / data-orvelpage-line-multiple="1.5"/);
    if (want.lineExact) assert.match(write([Object.assign({ kind: 'p', runs: [{ text: 'x' }] }, want)]), / data-orvelpage-line-exact="1"/);
  }
  assert.doesNotMatch(write([{ kind: 'p', runs: [{ text: 'x' }], lineHeight: '1.72', lineMultiple: 1.5 }]), /line-multiple/);
});

test('a right-to-left paragraph keeps its alignment counted from the start of the line', () => {
  for (const [align, css] of [['right', 'left'], ['left', 'right'], ['center', 'center'], ['justify', 'justify']]) {
    const html = write([{ kind: 'p', style: 'Body', rtl: true, align: align, runs: [{ text: 'x' }] }]);
    assert.match(html, new RegExp('text-align:' + css + '[;"]'), align);
    assert.match(html, /dir="rtl"/);
    assert.equal(read(html)[0].align, align, align);
  }
  assert.doesNotMatch(write([{ kind: 'p', align: 'left;color:red', runs: [{ text: 'x' }] }]), /color/, 'an alignment that is no alignment word is not written');
});

test('a paragraph of nothing but spaces takes a line, as Word sets it, and keeps its spaces', () => {
  const cases = [
    [[{ text: ' ' }], / <br><\/p>$/],
    [[{ text: '  ' }, { text: ' ', b: true }], /<br><\/p>$/],
    [[{ text: ' a ' }], / a <\/p>$/],
    [[{ text: ' ' }, { text: '', br: true }], /<br><br><\/p>$/],
  ];
  for (const [runs, want] of cases) {
    const html = write([{ kind: 'p', style: 'Body', runs: runs }]);
    assert.match(html, want, JSON.stringify(runs));
    assert.deepEqual(read(html)[0].runs.map((r) => r.text + (r.br ? '\n' : '')), runs.map((r) => r.text + (r.br ? '\n' : '')).filter(Boolean), JSON.stringify(runs));
  }
});

test('runs merge on equal marks only; citations and comment orders stay apart', () => {
  const cites = read('<p><span class="doc-field" data-field="cite" data-cite="a" data-cite-locators="{&quot;a&quot;:{&quot;locator&quot;:&quot;3&quot;}}">(A, p. 3)</span>' +
    '<span class="doc-field" data-field="cite" data-cite="a">(A)</span></p>')[0].runs;
  assert.equal(cites.length, 2, 'a citation run never merges: its locators would be lost');
  assert.deepEqual(cites[0].citeLocators, { a: { locator: '3', label: 'page' } });
  const comments = read('<p><span data-comment="1 2">a</span><span data-comment="2 1">b</span><span data-comment="2 1">c</span></p>')[0].runs;
  assert.deepEqual(comments.map((r) => r.text), ['a', 'bc']);
  const plain = read('<p><span style="font-weight:bold">a</span><b>b</b>c</p>')[0].runs;
  assert.deepEqual(plain.map((r) => [r.text, Boolean(r.b)]), [['ab', true], ['c', false]]);
});

test('list levels: hangs, level marks, bullets, numbers and picture bullets', () => {
  const list = read('<ul data-orvelpage-hang="18"><li>a<ul data-orvelpage-hang="36"><li>b</li></ul></li></ul>')[0];
  assert.deepEqual(list.items.map((i) => i.hangPt), [18, 18], 'the outer hang stands for every level');
  // A hang of nothing goes into the flow and comes back as one; half a point
  // is no hang the model keeps.
  const flush = write([{ kind: 'list', ordered: true, items: [{ runs: [{ text: 'a' }], hangPt: 0 }] }]);
  assert.match(flush, /data-orvelpage-hang="0"[^>]*--hang:0pt/);
  assert.deepEqual(read(flush)[0].items.map((i) => i.hangPt), [0]);
  assert.doesNotMatch(write([{ kind: 'list', ordered: true, items: [{ runs: [{ text: 'a' }], hangPt: 0.4 }] }]), /orvelpage-hang/);
  // A hang below nothing (a Word first-line indent: the marker stands in
  // from the later lines) goes into the flow and comes back; past 200 it is none.
  const inset = write([{ kind: 'list', ordered: true, items: [{ runs: [{ text: 'a' }], hangPt: -18 }] }]);
  assert.match(inset, /data-orvelpage-hang="-18"[^>]*--hang:-18pt/);
  assert.deepEqual(read(inset)[0].items.map((i) => i.hangPt), [-18]);
  assert.doesNotMatch(write([{ kind: 'list', ordered: true, items: [{ runs: [{ text: 'a' }], hangPt: -201 }] }]), /orvelpage-hang/);
  // An item's Word borders and fill go into the flow as a paragraph's do, and come back.
  const sides = ['single:8:1:FF0000', '', 'single:8:1:FF0000', '', ''];
  const boxed = write([{ kind: 'list', items: [{ runs: [{ text: 'a' }], paraBorders: sides, paraShade: 'FFFFCC' }] }]);
  assert.match(boxed, /<li style="[^"]*--box-top:1pt solid #FF0000[^"]*--box-fill:#FFFFCC" data-orvelpage-box="/);
  assert.deepEqual(read(boxed)[0].items.map((i) => [i.paraBorders, i.paraShade]), [[sides, 'FFFFCC']]);
  assert.equal(I.levelMarksAttr(['right:space:', '', '::']), ' data-orvelpage-level-marks="right:space:"');
  assert.equal(I.levelMarksAttr(['::', 'middle::']), '');
  assert.equal(I.levelKeptAttr(['dstrike', '', 'bdr=val:single,sz:4']), ' data-orvelpage-level-kept="dstrike||bdr=val:single,sz:4"');
  const glyphs = [['F0A7:Symbol', "'\\2663 '"], ['B7:Symbol', "'\\2022 '"], ['F0B7:Symbol', "'\\2022 '"], ['41:Wingdings', ''],
    ['2022:Arial', "'\\2022 '"], ['6F:Wingdings', "'\\25A1 '"], ['1F:Symbol', ''], ['D800:x', ''], ['E000:x', ''], ['f0b7:Symbol', ''],
    ['2022,25E6:', "'\\2022 \\25E6 '"]];
  for (const [entry, want] of glyphs) assert.equal(I.bulletGlyph(entry), want, entry);
  const png = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  const html = write([{ kind: 'list', ordered: false, bulletMime: 'image/png', bulletData: png, levelBullets: ['F0A7:Symbol'], items: [{ runs: [{ text: 'a' }] }] }]);
  assert.match(html, /--bullet-0:'\\2663 '/);
  assert.match(html, /--bullet-picture:url\(data:image\/png;base64,iVBOR/);
  const back = read(html)[0];
  assert.deepEqual([back.bulletMime, back.bulletData, back.levelBullets], ['image/png', png, ['F0A7:Symbol']]);
  // A Symbol bullet raises its item's line to the bullet's height; a bullet
  // of another face, or of a deeper level, does not.
  const risen = (bullets) => /--bullet-rise-0:/.test(write([{ kind: 'list', levelBullets: bullets, items: [{ runs: [{ text: 'a' }] }] }]));
  assert.deepEqual([['F0B7:Symbol'], ['2022:Arial'], ['', 'F0B7:Symbol']].map(risen), [true, false, false]);
  // Number formats and level texts go through the flow; an entry holding a
  // separator or a control character does not.
  const numbered = read(write([{ kind: 'list', ordered: true, listFormat: 'lowerRoman',
    levelNumbers: ['lowerRoman:(%1)', '', 'chineseCounting:%3、', 'decimal:%4|x', 'decimal:%5#', 'decimal:\u0007'],
    items: [{ runs: [{ text: 'a' }] }] }]))[0];
  assert.deepEqual([numbered.listFormat, numbered.levelNumbers], ['lowerRoman', ['lowerRoman:(%1)', '', 'chineseCounting:%3、']]);
  // The levels a list numbers itself are drawn from custom properties: each
  // placeholder of the level or one above it in that level's format, a
  // deeper one left out, Chinese counting in the engine's counter style, a
  // format the page has no style for in decimal, the rest of the text
  // escaped; the other levels are the stylesheet's own.
  const drawn = write([{ kind: 'list', ordered: true, listFormat: 'upperRoman',
    levelNumbers: ['', 'decimal:%1.%2.', 'lowerLetter:(%3)%4', 'chineseCounting:%4、', 'decimalZero:"%5\';<', 'bahtText:%6'],
    items: [{ runs: [{ text: 'a' }] }] }]);
  const style = /^<ol [^>]*style="([^"]*)"/.exec(drawn)[1];
  assert.deepEqual(style.split(';--').slice(1), ["marker-1:counter(level0, upper-roman) '.' counter(level1, decimal) '.'",
    "marker-2:'(' counter(level2, lower-alpha) ')'", "marker-3:counter(level3, simp-chinese-informal) '\\3001 '",
    "marker-4:'\\22 ' counter(level4, decimal-leading-zero) '\\27 \\3B \\3C '", 'marker-5:counter(level5, decimal)']);
  assert.doesNotMatch(write([{ kind: 'list', ordered: false, levelNumbers: ['decimal:%1)'], items: [{ runs: [{ text: 'a' }] }] }]), /--marker/);
  // Each deeper level starts at its own first number, and a legal level
  // writes every number in it in decimal; both go through the flow, and
  // what fails its check does not.
  const legal = write([{ kind: 'list', ordered: true, listFormat: 'upperRoman', levelNumbers: ['', 'upperLetter:%1.%2', 'ordinalText:%3'],
    levelStarts: [1, 2, 1, 0, 40000, -1, 1.5], levelLegal: [1, 9, 1, -2], items: [{ runs: [{ text: 'a' }] }] }]);
  const legalStyle = /^<ol [^>]*style="([^"]*)"/.exec(legal)[1];
  assert.deepEqual(legalStyle.split(';--').slice(1), ['marker-1:counter(level0, decimal) \'.\' counter(level1, decimal)',
    'marker-2:counter(level2, word-ordinal-text)', 'start-1:2', 'start-3:0']);
  // A legal level keeps a level's leading zero: "Section 1.01".
  const zero = write([{ kind: 'list', ordered: true, listFormat: 'upperRoman', levelNumbers: ['upperRoman:Article %1.', 'decimalZero:Section %1.%2'],
    levelLegal: [1], items: [{ runs: [{ text: 'a' }] }] }]);
  assert.match(/^<ol [^>]*style="([^"]*)"/.exec(zero)[1], /marker-1:'Section ' counter\(level0, decimal\) '\.' counter\(level1, decimal-leading-zero\)/);
  const legalBack = read(legal)[0];
  assert.deepEqual([legalBack.levelStarts, legalBack.levelLegal], [[1, 2, 1, 0], [1]]);
  assert.doesNotMatch(write([{ kind: 'list', ordered: true, levelStarts: [1, 1], levelLegal: [], items: [{ runs: [{ text: 'a' }] }] }]), /level-starts|level-legal|--start/);
  for (const [mime, data] of [['image/png', '/9j/abcd'], ['image/bmp', png], ['image/png', ''], ['image/png', png + '"']]) {
    assert.doesNotMatch(write([{ kind: 'list', bulletMime: mime, bulletData: data, items: [{ runs: [{ text: 'a' }] }] }]), /bullet-picture|data-orvelpage-bullet/, mime + ' ' + data.slice(0, 8));
  }
});

test('tables: widths, kept borders, float pairs and row facts', () => {
  const share = write([{ kind: 'table', tableWidth: 'pct:2500', colWidths: [1000, 3000], rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }] }]] }]);
  // Word fits a table's columns to their words unless its layout is fixed.
  assert.match(share, /<table style="width:50%;table-layout:auto"/);
  const laidFixed = write([{ kind: 'table', tableLayout: 'fixed', colWidths: [1000, 3000], rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }] }]] }]);
  assert.match(laidFixed, /<table style="width:200pt;table-layout:fixed"[^>]* data-orvelpage-layout="fixed"/);
  assert.equal(read(laidFixed)[0].tableLayout, 'fixed');
  assert.match(share, /<col style="width:25%"><col style="width:75%">/);
  const shareBack = read(share)[0];
  assert.deepEqual(shareBack.colWidths, [1000, 3000], 'a share-wide table keeps its columns in twips');
  assert.equal(shareBack.tableWidth, 'pct:2500');
  // A narrow first column whose share does not come out even (a Word table
  // of switches and what they do, 79 % wide).
  const uneven = read(write([{ kind: 'table', tableWidth: 'pct:3938', colWidths: [1107, 6184], rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }] }]] }]))[0];
  assert.deepEqual(uneven.colWidths, [1107, 6184]);
  const cols = '<colgroup><col style="width:25%"><col style="width:75%"></colgroup><tr><td>a</td><td>b</td></tr></table>';
  for (const [grid, want] of [['4000', [1000, 3000]], ['', undefined], ['-4000', undefined], ['4e3', undefined], ['0', undefined], ['99999999999', undefined]]) {
    assert.deepEqual(read('<table style="width:50%" data-orvelpage-grid="' + grid + '">' + cols)[0].colWidths, want, 'grid ' + grid);
  }
  // A width in points wins over a kept sum (a share-wide table whose
  // columns were then dragged).
  assert.deepEqual(read('<table style="width:100pt" data-orvelpage-grid="4000">' + cols)[0].colWidths, [500, 1500]);
  const fixed = read(write([{ kind: 'table', colWidths: [1000, 3001], rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }] }]] }]))[0];
  assert.deepEqual(fixed.colWidths, [1000, 3001]);

  const auto = write([{ kind: 'table', rows: [[{ runs: [{ text: 'a' }], borders: ['single:4:auto', '', '', ''] }]] }]);
  assert.match(auto, /border-top:0.5pt solid #000000/);
  const flow = flowOf(auto);
  assert.deepEqual(plain(M.fromFlow(flow, {}).blocks[0].rows[0][0].borders), ['single:4:auto', '', '', '']);
  flow.querySelector('td').style.borderTopColor = 'rgb(255, 0, 0)';
  assert.deepEqual(plain(M.fromFlow(flow, {}).blocks[0].rows[0][0].borders), ['single:4:FF0000', '', '', '']);

  const floats = read('<table data-orvelpage-float="tblpY:200 vertAnchor:page tblpY:300 bogus overlap:sometimes"><tr><td>a</td></tr></table>')[0];
  assert.deepEqual(floats.tableFloat, [['vertAnchor', 'page'], ['tblpY', '200']]);

  const rows = write([{ kind: 'table', head: [[{ runs: [{ text: 'h' }] }]], rows: [[{ runs: [{ text: 'a' }] }]],
    rowHeights: [0, 400], rowExact: [1], rowNoSplit: [0], rowKept: [[1, 'trHeight=x']] }]);
  assert.match(rows, /<tbody><tr style="height:20pt" data-orvelpage-row-exact="1" data-orvelpage-kept="trHeight=x">/,
    'the first body row takes the second height when one header row stands before it');
  const rowsBack = read(rows)[0];
  assert.deepEqual([rowsBack.rowHeights, rowsBack.rowExact, rowsBack.rowNoSplit, rowsBack.rowKept], [[0, 400], [1], [0], [[1, 'trHeight=x']]]);
});

test('cell fills: a header row keeps its own, and text of the automatic colour turns white on a dark one', () => {
  const html = write([{ kind: 'table', head: [[{ runs: [{ text: 'h' }], shade: '1F3864', head: true }, { runs: [{ text: 'g' }], head: true }]],
    rows: [[{ runs: [{ text: 'a' }], shade: 'FFF2CC' }, { runs: [{ text: 'b' }], shade: '404040' }]] }]);
  const cells = [...html.matchAll(/<(td|th)(?=[ >])( style="([^"]*)")?/g)].map((m) => m[1] + ' ' + (m[3] || ''));
  assert.deepEqual(cells, ['th background-color:#1F3864;color:#FFFFFF', 'th ', 'td background-color:#FFF2CC', 'td background-color:#404040;color:#FFFFFF']);
  const back = read(html)[0];
  assert.deepEqual([back.head[0][0].shade, back.head[0][1].shade, back.rows[0][0].shade, back.rows[0][1].shade], ['1F3864', undefined, 'FFF2CC', '404040']);
  assert.deepEqual(plain(back.rows[0][1].runs), [{ text: 'b' }], 'the white is the cell\'s, never a run\'s colour');
});

test('the space before and after the table text\'s style is room inside a Word cell holding one paragraph', () => {
  const table = (blocks) => ({ kind: 'table', cellMargins: [0, 108, 0, 108],
    rows: [[{ runs: [{ text: 'a' }] }, blocks ? { blocks: [{ kind: 'p', style: 'Body', runs: [{ text: 'b' }], spaceAfterPt: 3 }] } : { runs: [] }]] });
  const pads = (looks, block) => {
    const html = write([block], { looks: looks });
    return [[...html.matchAll(/<td style="([^"]*)"/g)].map((m) => m[1].split(';').filter((d) => d.startsWith('padding-top') || d.startsWith('padding-bottom')).join(';')),
      read(html)[0].rows[0].map((c) => c.margins)];
  };
  const spaced = [{ style: 'Table', beforePt: 2, afterPt: 10 }];
  assert.deepEqual(pads(spaced, table(false)), [['padding-top:2pt;padding-bottom:10pt', 'padding-top:2pt;padding-bottom:10pt'], [undefined, undefined]]);
  // A cell of paragraphs spaces them itself.
  assert.deepEqual(pads(spaced, table(true))[0], ['padding-top:2pt;padding-bottom:10pt', 'padding-top:0pt;padding-bottom:0pt']);
  assert.deepEqual(pads([{ style: 'Table', afterPt: 0 }], table(false))[0], ['padding-top:0pt;padding-bottom:0pt', 'padding-top:0pt;padding-bottom:0pt']);
  // A table of no Word cell room is the editor's own: its cells keep the stylesheet's room.
  assert.deepEqual(pads(spaced, { kind: 'table', rows: [[{ runs: [{ text: 'a' }] }]] })[0], []);
});

test('a table of a Word file older than 2013 stands out by its left cell room; its indent stays its own', () => {
  const compat = (mode) => ({ attrs: [['xmlns:w', 'http://schemas.openxmlformats.org/wordprocessingml/2006/main']],
    items: [['w:compat', mode ? '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="' + mode + '"/></w:compat>' : '<w:compat/>']] });
  const table = (indent) => ({ kind: 'table', cellMargins: [0, 108, 0, 108], tableIndent: indent, rows: [[{ runs: [{ text: 'a' }] }]] });
  const edge = (settings, indent) => {
    const html = write([table(indent)], settings ? { settings: settings } : {});
    const m = /<table style="[^"]*margin-left:(-?[\d.]+)pt/.exec(html);
    return [m ? Number(m[1]) : 0, read(html)[0].tableIndent];
  };
  assert.deepEqual(edge(compat(14), 0), [-5.4, undefined]);
  assert.deepEqual(edge(compat(14), 400), [14.6, 400]);
  assert.deepEqual(edge(compat(''), 0), [-5.4, undefined], 'Word files that name no mode are older still');
  assert.deepEqual(edge(compat(15), 400), [20, 400]);
  assert.deepEqual(edge(null, 0), [0, undefined], 'a document not from Word keeps its tables at their indent');
});

test('a floating table stands where its pairs place it: by its border across, below its paragraph\'s space down', () => {
  const compat = { attrs: [['xmlns:w', 'http://schemas.openxmlformats.org/wordprocessingml/2006/main']], items: [['w:compat', '<w:compat/>']] };
  const table = (pairs, extra) => Object.assign({ kind: 'table', cellMargins: [0, 108, 0, 108], colWidths: [3120, 3120], tableFloat: pairs,
    rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }] }]] }, extra || {});
  const before = { kind: 'p', style: 'Body', runs: [{ text: 'x' }] };
  const place = (blocks) => {
    const css = /<table style="([^"]*)"/.exec(write(blocks, { settings: compat, looks: [{ style: 'Body', afterPt: 10 }] }))[1];
    return css.split(';').filter((d) => d.startsWith('margin')).join(';');
  };
  const cases = [
    ['centred in its column, below the space after the paragraph before', [before, table([['vertAnchor', 'text'], ['tblpXSpec', 'center'], ['tblpY', '200']])],
      'margin-left:max(0pt, (100% - 312pt) / 2);margin-top:20pt'],
    ['the paragraph\'s own space wins over its style\'s', [Object.assign({}, before, { spaceAfterPt: 4 }), table([['vertAnchor', 'text'], ['tblpXSpec', 'right'], ['tblpY', '100']])],
      'margin-left:max(0pt, 100% - 312pt);margin-top:9pt'],
    ['a share of the column, set left, first in the flow', [table([['tblpXSpec', 'left'], ['vertAnchor', 'text'], ['tblpY', '200']], { tableWidth: 'pct:2500' })],
      'margin-left:0pt;margin-top:10pt'],
    // Placed against the page or the margin, or by an offset across: the
    // table stays in the flow as a table of its indent.
    ['placed against the page', [before, table([['vertAnchor', 'page'], ['tblpY', '2000'], ['tblpX', '500']])], 'margin-left:-5.4pt'],
    ['not floating', [before, table([])], 'margin-left:-5.4pt'],
  ];
  for (const [what, blocks, want] of cases) assert.equal(place(blocks), want, what);
  // The float pairs, not the place drawn, go back to the model.
  const back = read(write([before, table([['vertAnchor', 'text'], ['tblpXSpec', 'center'], ['tblpY', '200']])], { settings: compat }))[1];
  assert.deepEqual(back.tableFloat, [['vertAnchor', 'text'], ['tblpXSpec', 'center'], ['tblpY', '200']]);
  assert.equal(back.tableIndent, undefined);
});

test('kept table borders go with a kept table style only, and the guessed colour draws no edge', () => {
  const style = ['TableGrid', '<w:style w:type="table" w:styleId="TableGrid"/>'];
  const block = { kind: 'table', tableStyle: 'TableGrid', tableStyleBorder: 'A5A5A5', borderColor: 'A5A5A5', rows: [[{ runs: [{ text: 'a' }] }]] };
  assert.doesNotMatch(write([block], { tableStyles: [style] }), /border-color/);
  assert.match(write([block]), /<td style="border-color:#A5A5A5">/);
  const borders = Object.assign({}, block, { borderColor: '', tableBorders: ['single:4:auto', '', 'nil', '', 'single:2:00FF00', ''] });
  const html = write([borders], { tableStyles: [style] });
  assert.match(html, /data-orvelpage-table-borders="single:4:auto\|\|nil\|\|single:2:00FF00\|" data-orvelpage-tb-edges="top bottom insideH"/);
  assert.match(html, /--doz-top:0.5pt solid #000000;--doz-bottom:none;--doz-insideH:0.25pt solid #00FF00/);
  assert.deepEqual(read(html)[0].tableBorders, ['single:4:auto', '', 'nil', '', 'single:2:00FF00', '']);
  assert.doesNotMatch(write([borders]), /table-borders/, 'without the style kept the borders are not written');
});

test('paragraph borders and fill are drawn from their mark and read back from it alone', () => {
  const sides = ['single:4:1:auto', 'dotted:8:4:ff0000', '', 'thinThickSmallGap:12:31:1F3864', 'double:6:0:auto'];
  const html = write([{ kind: 'p', style: 'Body', paraBorders: sides, paraShade: 'deeaf6', indentEm: 1, runs: [{ text: 'boxed' }] }]);
  assert.match(html, /data-orvelpage-box="single:4:1:auto\|dotted:8:4:FF0000\|\|thinThickSmallGap:12:31:1F3864\|double:6:0:auto\|DEEAF6"/);
  // The top and bottom lines' room is the paragraph's, the left and right
  // lines' stands out of it; a compound line is drawn double.
  assert.match(html, /margin-left:1em;--box-top:0.5pt solid #000000;--box-left:1pt dotted #FF0000;--box-right:1.5pt double #1F3864;--box-between:0.75pt double #000000;--box-pt:1.5pt;--box-l:5pt;--box-r:32.5pt;--box-bt:0.75pt;--box-fill:#DEEAF6/);
  const back = read(html)[0];
  assert.deepEqual([back.paraBorders, back.paraShade, back.indentEm], [['single:4:1:auto', 'dotted:8:4:FF0000', '', 'thinThickSmallGap:12:31:1F3864', 'double:6:0:auto'], 'DEEAF6', 1]);
  // A fill alone; sides that do not hold draw nothing; four sides are not five.
  const cases = [
    [{ paraShade: 'FFFFCC' }, 'data-orvelpage-box="|||||FFFFCC"', { paraShade: 'FFFFCC' }],
    [{ paraBorders: ['wavy:4:1:auto', 'single:1:0:auto', 'single:4:32:auto', 'single:4:0:red', ''] }, null, {}],
    [{ paraBorders: ['single:4:1:auto', '', '', ''] }, null, {}],
  ];
  for (const [given, mark, want] of cases) {
    const out = write([Object.assign({ kind: 'p', style: 'Body', runs: [{ text: 'x' }] }, given)]);
    if (mark) assert.ok(out.includes(mark), out);
    else assert.doesNotMatch(out, /data-orvelpage-box|--box-/);
    const b = read(out)[0];
    assert.deepEqual({ paraBorders: b.paraBorders, paraShade: b.paraShade }, Object.assign({ paraBorders: undefined, paraShade: undefined }, want));
  }
  // A mark made by hand that does not hold is no box.
  const bad = flowOf(write([{ kind: 'p', style: 'Body', paraShade: 'FFFFCC', runs: [{ text: 'x' }] }]));
  bad.firstElementChild.setAttribute('data-orvelpage-box', 'single:4:1:auto|FFFFCC');
  assert.equal(plain(M.fromFlow(bad, {}).blocks)[0].paraShade, undefined);
});

test('kept fields: contents lists, reference lists, citations and content control layers', () => {
  const contents = { kind: 'contents', tocInstr: ' TOC \\o "1-3" ', tocPrint: '0123456789abcdef', unpopulated: true, tocPlaceholder: 'No entries',
    tocLines: [{ level: 1, text: 'One', anchor: '_Toc1', pageref: 'PAGEREF _Toc1 \\h' }, { level: 2, text: 'Two', breakBefore: true }] };
  const back = read(write([contents]))[0];
  assert.deepEqual([back.tocInstr, back.tocPlaceholder, back.tocLines, back.tocPrint],
    ['TOC \\o "1-3"', 'No entries', [{ level: 1, text: 'One', anchor: '_Toc1', pageref: 'PAGEREF _Toc1 \\h' }, { level: 2, text: 'Two', breakBefore: true }], '0123456789abcdef']);
  const badPrint = read(write([Object.assign({}, contents, { tocPrint: 'ABCDEF0123456789' })]))[0];
  assert.deepEqual([badPrint.tocInstr, badPrint.tocPlaceholder, badPrint.tocLines], ['TOC \\o "1-3"', 'No entries', undefined]);
  // A heading only by its Word outline level stays one through the page; the
  // mark means nothing on a paragraph that is not a heading.
  const byOutline = read(write([{ kind: 'p', style: 'Heading2', outlineHeading: true, runs: [{ text: 'Verse' }] },
    { kind: 'p', style: 'Heading2', runs: [{ text: 'Chapter' }] }, { kind: 'p', style: 'Body', outlineHeading: true, runs: [{ text: 'x' }] }]));
  assert.deepEqual(byOutline.map((b) => b.outlineHeading), [true, undefined, undefined]);

  const bib = { kind: 'bibliography', bibOriginal: 'ADDIN ZOTERO_BIBL {}', bibPrint: 'fedcba9876543210',
    bibItems: [{ runs: [{ text: 'Smith. ', b: true }, { text: 'Title', i: true, link: 'https://example.org/a' }] }] };
  const bibBack = read(write([bib]))[0];
  assert.deepEqual(bibBack.bibItems, [{ runs: [{ text: 'Smith. ', b: true }, { text: 'Title', i: true, link: 'https://example.org/a' }], level: 0 }]);
  const oneBad = flowOf(write([bib]));
  oneBad.firstElementChild.setAttribute('data-orvelpage-bib-entries', '[[["ok"],[5]]]');
  assert.equal(M.fromFlow(oneBad, {}).blocks[0].bibOriginal, undefined, 'one malformed run keeps none of the kept facts');
  assert.deepEqual(plain(M.keptBibliography(flowOf(write([bib])).firstElementChild).entries),
    [{ text: 'Smith. Title', html: '<b>Smith. </b><i>Title</i>' }]);
  const shown = flowOf(write([bib])).firstElementChild;
  assert.deepEqual(Array.from(shown.children, (p) => [p.className, p.getAttribute('data-cite-entry'), p.innerHTML]),
    [['cite-bibliography-entry', 'kept-0', '<b>Smith. </b><i>Title</i>']], 'the kept entries are the list until it is drawn live');
  assert.equal(flowOf(write([{ kind: 'bibliography' }])).firstElementChild.children.length, 0, 'a list that keeps nothing starts empty');

  const cite = { text: '(Smith 2020)', cite: 'smith2020', citeOriginal: 'ADDIN ZOTERO_ITEM CSL_CITATION {}', citeShown: '(Smith 2020)',
    citePrint: '0011223344556677', citeData: 'QUJD' };
  const citeBack = read(write([{ kind: 'p', runs: [cite] }]))[0].runs[0];
  assert.deepEqual([citeBack.citeOriginal, citeBack.citePrint, citeBack.citeData], [cite.citeOriginal, cite.citePrint, undefined],
    'data beside an instruction that is not EndNote\'s is dropped, the rest kept');
  const endnote = read(write([{ kind: 'p', runs: [Object.assign({}, cite, { citeOriginal: 'ADDIN EN.CITE <x/>' })] }]))[0].runs[0];
  assert.equal(endnote.citeData, 'QUJD');

  const pr = '<w:sdtPr><w:id w:val="1"/></w:sdtPr>';
  assert.deepEqual(plain(I.sdtLayers([['a', pr]])), [{ id: 'a', pr: pr }]);
  assert.deepEqual(plain(I.sdtLayers(JSON.stringify([['a', pr], { id: 'b', pr: pr }]))), [{ id: 'a', pr: pr }, { id: 'b', pr: pr }]);
  for (const bad of [Array(5).fill(['a', pr]), [['a', '<w:rPr/>']], [['a b', pr]], '[', '', 'x'.repeat(70001)]) assert.deepEqual(plain(I.sdtLayers(bad)), []);
});

test('margins, tab stops and the locator filter keep only what passes', () => {
  assert.deepEqual(plain(I.marginList('0,-1,100,31680')), [0, -1, 100, 31680]);
  for (const bad of ['-1,-1,-1,-1', '1,2,3', '1,2,3,31681', '1, 2,3,4', [1.5, 0, 0, 0]]) assert.equal(I.marginList(bad), null, String(bad));
  assert.equal(I.tabsAttr([{ kind: 'left', pos: 720 }, { kind: 'right', pos: '9000', leader: 'dot' }, { kind: 'wide', pos: 1 },
    { kind: 'left', pos: 40000 }, { kind: 'bar', pos: -5, leader: 'wavy' }]), ' data-orvelpage-tabs="left:720 right:9000:dot bar:-5"');
  assert.deepEqual(read('<p data-orvelpage-tabs="left:720 nonsense right:9000:dot center:123456">x</p>')[0].tabs,
    [{ pos: 720, kind: 'left' }, { pos: 9000, kind: 'right', leader: 'dot' }]);
  assert.deepEqual(plain(I.locatorsFor(['a', 'b', 'c'], { a: { locator: ' 12 ', label: 'Page' }, b: { locator: ' ' }, c: { locator: 'iv', label: 'chapter' } })),
    { a: { locator: '12', label: 'page' }, c: { locator: 'iv', label: 'chapter' } });
  assert.equal(I.locatorsFor(['a'], [{ locator: '1' }]), null);
});

// A paragraph or item is set in the size of most of its text when every text
// run says its size, so its strut matches its runs; never when a run would
// take that size as its own on the way back.
test('a paragraph takes the size of most of its text only when every text run has one', () => {
  const p = (runs, more) => Object.assign({ kind: 'p', style: 'Body', runs: runs }, more || {});
  const cases = [
    ['one size', p([{ text: 'a', sizePt: 14 }, { text: 'b', sizePt: 14 }]), '14pt'],
    ['the size of most characters', p([{ text: 'short', sizePt: 12 }, { text: 'much longer text', sizePt: 14 }, { text: '', br: true }]), '14pt'],
    ['a run without a size', p([{ text: 'a', sizePt: 14 }, { text: ' ' }]), ''],
    ['a note reference', p([{ text: 'a', sizePt: 14 }, { noteId: 'n1' }]), ''],
    ['raised text', p([{ text: 'a', sizePt: 14 }, { text: '2', sizePt: 14, sup: true }]), ''],
    ['an indent in ems', p([{ text: 'a', sizePt: 14 }], { indentEm: 2 }), '14pt'],
  ];
  for (const [what, block, size] of cases) {
    const el = flowOf(write([block])).firstElementChild;
    assert.equal(el.style.getPropertyValue('font-size'), size, what);
    const sizes = (runs) => runs.flatMap((r) => Array.from(r.text || '', () => r.sizePt || 0));
    assert.deepEqual(sizes(read(write([block]))[0].runs), sizes(block.runs), what + ': each character keeps its size');
  }
  // An indent stays in ems of the body's text beside a size of the
  // paragraph's own, and reads back as it was.
  for (const [runs, css] of [[[{ text: 'a', sizePt: 11 }], 'calc(1.5 * var(--body-size))'], [[{ text: 'a' }], '1.5em']]) {
    const block = p(runs, { indentEm: 1.5 });
    assert.equal(flowOf(write([block])).firstElementChild.style.getPropertyValue('margin-left'), css);
    assert.equal(read(write([block]))[0].indentEm, 1.5, css);
  }
  const list = flowOf(write([{ kind: 'list', items: [{ runs: [{ text: 'outer', sizePt: 11 }] }, { level: 1, runs: [{ text: 'inner' }] },
    { runs: [{ text: 'last', sizePt: 11 }] }] }]));
  assert.deepEqual(Array.from(list.querySelectorAll('li'), (li) => li.style.getPropertyValue('font-size')), ['', '', '11pt'],
    'an item that holds deeper items leaves them their own size');
  // Below a list whose last item says its space after, that space alone.
  const spaced = { kind: 'list', items: [{ runs: [{ text: 'a' }] }, { spaceAfterPt: 0, runs: [{ text: 'b' }] }] };
  const unspaced = { kind: 'list', items: [{ runs: [{ text: 'a' }] }] };
  assert.deepEqual([spaced, unspaced].map((b) => flowOf(write([b])).firstElementChild.style.getPropertyValue('margin-bottom')), ['0pt', '']);
  assert.deepEqual(read(write([spaced]))[0].items.map((i) => i.spaceAfterPt), [undefined, 0]);
});
