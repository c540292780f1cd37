'use strict';
// What a Word save adds to the model (the export payload), the questions the
// notice before a Word save asks, the review records of an imported model,
// and headers and footers as furniture parts and back.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, plain } = require('../lib/docmodel-env.js');

const env = modelEnv(['shapePlace', 'furnitureShape']);
const { DocModel: M, inner: I, flowOf, parse, window: w } = env;
const P = w.DocxPayload;
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const SVG = 'data:image/svg+xml;base64,PHN2Zy8+';

test('the module publishes exactly its four operations, and DocModel exactly its names', () => {
  assert.deepEqual(Object.keys(P).sort(), ['build', 'facts', 'pictureSource', 'picturesLeftOut']);
  assert.deepEqual(Object.keys(M).sort(), ['STYLES', 'bibPrint', 'bodyLook', 'citeFits', 'citePrint', 'crop', 'esc', 'fillPreviews', 'fromFlow', 'fromHandover',
    'furnitureFromModel', 'furnitureToModel', 'hex', 'imgTags', 'keptBibliography', 'lineNumbersOf', 'looksOfCss', 'nearestLanguage', 'pageBordersOf', 'protectionOf',
    'reviewOf', 'runsOf', 'scriptFontsOf', 'scriptLanguagesOf', 'sectionDirectionOf', 'sectionFurnitureFromModel', 'settingsOf', 'styleByName', 'styleCss',
    'styleForClass', 'tableStylesOf', 'toFlow', 'toManifest', 'widowDefaultOf', 'wordLanguage'].sort());
});

test('build: the context wins where it says something, the model keeps the rest', () => {
  const model = () => ({ headingNumbers: [1, 2, 3, 4, 5, 6], lineNumbers: { countBy: 2 }, lang: 'de', widowDefault: 'on', tableStyles: [['a', 'b']],
    sections: [{ id: 's', furniture: [{ role: 'header', blocks: [] }] }, { id: 't' }] });
  const empty = plain(P.build(model(), undefined));
  assert.deepEqual([empty.citationsPart, empty.bodyFont, empty.bodySizePt, empty.looks, empty.changes, empty.keptCharts, empty.headingNumbers, empty.lineNumbers, empty.lang],
    ['', '', 0, [], [], [], [1, 2, 3, 4, 5, 6], { countBy: 2 }, 'de']);
  const full = plain(P.build(Object.assign(model(), { langBidi: 'ar-SA' }), { headingNumbers: [], widowDefault: '', tableStyles: [], lang: 'fr',
    langEastAsia: 'ja-JP', langBidi: '', bodySizePt: NaN, sectionFurniture: { s: [], t: [{ role: 'footer', blocks: [] }] } }));
  assert.deepEqual([full.headingNumbers, full.widowDefault, full.tableStyles, full.lang, full.langEastAsia, full.langBidi, full.bodySizePt],
    [[], 'on', [], 'fr', 'ja-JP', 'ar-SA', 0]);
  assert.deepEqual(full.sections.map((s) => s.furniture), [[{ role: 'header', blocks: [] }], [{ role: 'footer', blocks: [] }]]);
  const m = {};
  assert.equal(P.build(m, { title: 'x\uD800' }), m, 'the same model, changed in place');
  assert.ok(JSON.stringify(P.build({ blocks: [{ runs: [{ text: 'a\uDC00' }] }] }, {})).isWellFormed());
});

test('picture sources: what a Word file can carry, and why not in words', () => {
  const cases = [
    ['', { left: 'it has no source' }],
    ['data:image/svg+xml;charset=UTF-8,%3Csvg%3E%C3%A9%', { mime: 'image/svg+xml', data: Buffer.from('<svg>é%').toString('base64') }],
    ['data:image/svg+xml,%E9%ZZ', { mime: 'image/svg+xml', data: Buffer.from('%E9%ZZ').toString('base64') }],
    ['data:image/png;base64,', { left: 'its data is empty' }],
    ['data:image/png;base64,abc', { left: 'its data is damaged (not valid base64)' }],
    ['data:image/png;base64, ' + PNG.slice(0, 8) + '\n' + PNG.slice(8), { mime: 'image/png', data: PNG }],
    ['data:text/plain;base64,AAAA', { left: 'its data is of type text/plain, not an image' }],
    ['data:,x', { left: 'its data is not marked as an image' }],
    ['data:image/svg+xml;charset=latin1,x', { left: 'its text is in the latin1 encoding, which is not read' }],
    ['data:image/svg+xml;charset="utf-8",x', { mime: 'image/svg+xml', data: 'eA==' }],
    ['https://example.org/' + 'a'.repeat(50), { left: 'its source is a web address, which is not read into the file', detail: 'https://example.org/' + 'a'.repeat(50) }],
    ['https://example.org/' + 'a'.repeat(51), { left: 'its source is a web address, which is not read into the file', detail: 'https://example.org/' + 'a'.repeat(47) + '...' }],
    ['blob:x', { left: 'its source is a temporary browser address that cannot be read into the file', detail: 'blob:x' }],
    ['C:\\pics\\a.png', { left: 'its source is a file path, which is not read into the file', detail: 'C:\\pics\\a.png' }],
    ['./a.png', { left: 'its source is a file path, which is not read into the file', detail: './a.png' }],
    ['\\\\share\\a.png', { left: 'its source is a file path, which is not read into the file', detail: '\\\\share\\a.png' }],
    ['ftp://x/a.png', { left: 'its source is not picture data RuvivUdod can read', detail: 'ftp://x/a.png' }],
  ];
  for (const [src, want] of cases) assert.deepEqual(plain(P.pictureSource(src)), want, src.slice(0, 40));
});

test('pictures left out: counted among all, placed by the heading before them', () => {
  const flow = flowOf('<img src="data:image/png;base64,' + PNG + '"><img src=""><h2 class="s-h2">First heading</h2><p>x</p>' +
    '<h3>Second <img alt="in" src="https://e.org/a.png"></h3><p><img alt="a" src="file:///a.png"></p>');
  const header = parse('<div class="furniture"><img src="blob:z"></div>');
  const left = plain(P.picturesLeftOut([flow, null, header]));
  assert.deepEqual(left.map((p) => [p.n, p.alt, p.where]), [[2, '', 'before the first heading'], [3, 'in', 'after the heading "Second"'],
    [4, 'a', 'after the heading "Second"'], [5, '', 'in a header or footer']]);
  assert.equal(left[0].detail, '');
  // A reader of sources, when given, reads the editor's short addresses as their data.
  const shown = (el) => (el.getAttribute('src') === 'blob:z' ? 'data:image/png;base64,' + PNG : el.getAttribute('src'));
  assert.deepEqual(plain(P.picturesLeftOut([flow, null, header], shown)).map((p) => p.n), [2, 3, 4]);
});

test('facts: the counts the format table asks for', () => {
  const flow = flowOf('<p class="s-caption" data-caption-kind="figure" data-block-id="c">Figure</p><h2 data-block-id="h">H</h2>' +
    '<p><span data-field="xref" data-xref="c" data-xref-show="number"></span><span data-field="xref" data-xref="h" data-xref-show="number"></span>' +
    '<span data-field="xref" data-xref="h"></span><span data-field="xref" data-xref="gone" data-xref-show="text"></span></p>');
  assert.deepEqual(plain(P.facts({ lang: 'en-GB', fontEmbedding: { embedSelected: false }, layout: { fonts: [1, 2] }, furniture: { differentFirstPage: true, printBackgrounds: 'yes' } }, flow)),
    { language: 1, 'embedded-fonts': 0, 'different-first-page': 1, 'odd-even-pages': 0, 'print-backgrounds': 0, 'xref-plain': 2 });
  assert.deepEqual(plain(P.facts(undefined, null)), { language: 0, 'embedded-fonts': 0, 'different-first-page': 0, 'odd-even-pages': 0, 'print-backgrounds': 0, 'xref-plain': 0 });
  assert.equal(P.facts({ lang: 'en', layout: { fonts: [1, 2, 3] } }).language, 0);
  assert.equal(P.facts({ layout: { fonts: [{ embedded: true }, { embedded: true }, { embedded: true }] } })['embedded-fonts'], 3);
});

// A note before a Word save names only what the save loses: fonts the page
// did not embed are not lost, and the Word file's own language goes back as
// it came; a Word file embeds its fonts in the page only when it asked Word to.
test('facts: no embedded fonts or document language to note when nothing is lost', () => {
  const records = [{ family: 'Carlito', embedded: true }, { family: 'Calibri', embedded: false, reason: 'not installed' }, 7];
  assert.equal(P.facts({ layout: { fonts: records } })['embedded-fonts'], 1);
  const cases = [
    [{ lang: 'en-US', wordLang: 'en-US' }, 0],
    [{ lang: 'fr', wordLang: 'fr-FR' }, 0],
    [{ lang: 'en-GB', wordLang: 'EN-gb' }, 0],
    [{ lang: 'de', wordLang: 'fr-FR' }, 1],
    [{ lang: 'fr' }, 1],
    [{ lang: 'en', wordLang: 'de-DE' }, 0],
  ];
  for (const [m, want] of cases) assert.equal(P.facts(m).language, want, JSON.stringify(m));
  const settings = (items) => ({ settings: { attrs: [['xmlns:w', 'x']], items } });
  assert.equal(M.toManifest(settings([['w:zoom', '<w:zoom w:percent="100"/>']]), 't').fontEmbedding.embedSelected, false);
  assert.equal(M.toManifest(settings([['w:embedTrueTypeFonts', '<w:embedTrueTypeFonts/>']]), 't').fontEmbedding.embedSelected, true);
  assert.equal(M.toManifest(settings([['w:embedTrueTypeFonts', '<w:embedTrueTypeFonts w:val="0"/>']]), 't').fontEmbedding.embedSelected, false);
  assert.equal(M.toManifest({}, 't').fontEmbedding.embedSelected, true);
});

test('review records of an imported model', () => {
  const r = plain(M.reviewOf({ comments: [{ id: 'a', author: 'A', at: 't', text: 'x', resolved: 1, para: '7FFFFFFF' },
    { id: 'b', para: '80000000', replies: [{ id: 'r', para: '0000001', text: 5 }, { text: 'no id' }] }, { text: 'no id' }],
  changes: [{ id: 'c', kind: 'format', author: 'A' }, { id: 'd', kind: 'del' }, { id: 'c', kind: 'del' }, { kind: 'ins' }] }));
  assert.deepEqual(r.comments, [{ id: 'a', author: 'A', at: 't', text: 'x', resolved: true, para: '7FFFFFFF', replies: [] },
    { id: 'b', author: '', at: '', text: '', resolved: false, replies: [{ id: 'r', author: '', at: '', text: '' }] }]);
  assert.deepEqual(r.changes, { c: { id: 'c', kind: 'del', author: '', at: '' }, d: { id: 'd', kind: 'del', author: '', at: '' } });
  assert.deepEqual(plain(M.reviewOf({ changes: [{ id: 'x', kind: 'format' }] }).changes.x.kind), 'ins');
});

test('furniture: tabs make left, centre and right pieces, pictures share a line, and the parts read back', () => {
  const part = (blocks, role) => M.furnitureFromModel({ furniture: [{ role: role || 'header', blocks: blocks }] })[role || 'header'];
  const body = (html) => w.PageDoc.parseFurniture(html).body;
  const line = (text, tabs) => ({ kind: 'p', runs: [{ text: text }], tabs: tabs });
  assert.equal(body(part([line('Title\tPage 3')])), '<div class="furniture"><div class="line"><span class="left">Title</span><span class="right">Page 3</span></div></div>');
  assert.equal(body(part([line('\tTitle\tPage 3')])), body(part([line('Title\tPage 3')])), 'without stops a leading tab only pushes text right');
  const stops = [{ kind: 'center', pos: 4680 }, { kind: 'right', pos: 9360 }];
  const withStops = part([line('\tTitle\tPage 3', stops)]);
  assert.match(body(withStops), /<span class="left"><\/span><span class="center">Title<\/span><span class="right">Page 3<\/span>/);
  assert.deepEqual(plain(M.furnitureToModel({ header: withStops }, parse))[0].blocks[0].runs, [{ text: '\tTitle\tPage 3' }]);
  const pic = { kind: 'image', mime: 'image/png', data: PNG, widthPx: 10, heightPx: 5 };
  assert.equal((body(part([pic, pic])).match(/class="line"/g) || []).length, 1);
  assert.equal((body(part([pic, line('x'), pic])).match(/class="line"/g) || []).length, 3);
  // An empty part stands for its role as Word named it, so it comes back.
  for (const role of ['header', 'headerFirst', 'footerEven']) assert.ok(part([], role), 'an empty part is a part: ' + role);
  const sections = M.sectionFurnitureFromModel({ sections: [{ id: 's', furniture: [{ role: 'footer', blocks: [] }] }, { id: 'n' }] });
  assert.deepEqual(Object.keys(sections), ['s']);
  assert.equal(body(sections.s.footer), '<div class="furniture"></div>', 'an empty footer of a section stands in for the document footer');
  assert.deepEqual(plain(M.furnitureToModel({ footer: sections.s.footer }, parse)), [{ role: 'footer', blocks: [] }]);
  assert.deepEqual(plain(M.furnitureToModel({ footer: part([pic, line('  ')], 'footer') }, parse)),
    [{ role: 'footer', blocks: [{ kind: 'image', align: 'left', mime: 'image/png', data: PNG, alt: '', widthPx: 10, heightPx: 5 }] }]);
  assert.deepEqual(plain(M.furnitureToModel({ footer: w.PageDoc.buildFurniture({ body: '<div class="furniture"><div class="line"><span class="left"> </span></div></div>' }) }, parse)),
    [{ role: 'footer', blocks: [] }]);
  // A header's text is the body text's size, as its runs' sizes are told from it.
  const css = (model) => /\.furniture \{[^}]*font-size: ([^;]+);/.exec(M.furnitureFromModel(model).header)[1];
  assert.equal(css({ bodySizePt: 11, furniture: [{ role: 'header', blocks: [line('h')] }] }), '11pt');
  assert.equal(css({ furniture: [{ role: 'header', blocks: [line('h')] }] }), '9pt', 'without a body size the part is 9 pt');
});

test('furniture drawings: only a drawing with its id and picture, placed on the page from the part`s box', () => {
  const place = I.shapePlace({ widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] }, false);
  assert.equal(I.furnitureShape({ kind: 'shape', shape: { id: 'a b', svg: SVG } }, place), '');
  assert.equal(I.furnitureShape({ kind: 'shape', shape: { id: 'a', svg: 'data:image/png;base64,AAAA' } }, place).includes('data-orvelpage-unshown'), true,
    'a drawing without its picture keeps its id in a placeholder box');
  const mm = 96 / 25.4;
  const centred = I.furnitureShape({ kind: 'shape', shape: { id: 'a', svg: SVG }, widthPx: 100, heightPx: 50,
    wrap: { mode: 'front', h: { from: 'page', align: 'center' }, v: { from: 'paragraph', offset: 12 } } }, place);
  const left = Math.round(((210 * mm - 100) / 2 - 25 * mm) * 100) / 100;
  assert.match(centred, new RegExp('^<div class="s-shape"[^>]*style="width:100px;height:50px;position:absolute;left:' + left + 'px;top:12px;z-index:1;"'));
  const footPlace = I.shapePlace({ widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] }, true);
  assert.match(I.furnitureShape({ kind: 'shape', shape: { id: 'a', svg: SVG }, heightPx: 20, wrap: { mode: 'behind', h: {}, v: { from: 'page', align: 'bottom' } } }, footPlace),
    /top:calc\(100% \+ [\d.]+px\);"/);
  const box = I.furnitureShape({ kind: 'shape', shape: { id: 'p', svg: SVG }, pageBox: { align: 'right', valign: 'bottom', sizePt: 12, color: 'FF0000', bold: true } }, place);
  assert.match(box, /<span class="shape-page" style="[^"]*justify-content:flex-end;align-items:flex-end;line-height:1;font-size:12pt;color:#FF0000;font-weight:bold"><span data-field="page"><\/span><\/span>/);
  assert.match(box, /^<span class="s-shape"/, 'a drawing in line is a span');
});

test('furniture: a field keeps the look of its run, drawn and read back, beside text of another look', () => {
  const back = (runs) => plain(M.furnitureToModel({ header: M.furnitureFromModel({ furniture: [{ role: 'header', blocks: [{ kind: 'p', runs: runs }] }] }).header }, parse))[0].blocks[0].runs;
  const cases = [
    [[{ text: 'Page ' }, { text: '', field: 'page', sizePt: 14, b: true, font: 'IRNazli', rtl: true }], 1],
    [[{ text: '', field: 'pages', sizePt: 8, color: '7A8291' }], 0],
    [[{ text: '', field: 'date', i: true, sizePt: 11 }], 0],
  ];
  for (const [runs, at] of cases) {
    const got = back(runs)[at];
    for (const [k, v] of Object.entries(runs[at])) if (k !== 'text') assert.equal(got[k], v, runs[at].field + ' keeps ' + k);
  }
  const drawn = M.furnitureFromModel({ furniture: [{ role: 'header', blocks: [{ kind: 'p', runs: cases[0][0] }] }] }).header;
  assert.match(drawn, /<strong><span[^>]*data-orvelpage-rtl="1"><span style="font-size:14pt;font-family:[^"]*IRNazli[^"]*"><span data-field="page"><\/span><\/span><\/span><\/strong>/);
  assert.equal(back([{ text: 'Page ', u: true }, { text: '', field: 'page' }])[1].u, undefined, 'a field takes no look of its own from the text before it');
});

test('furniture: a header table is drawn as a table in its place and comes back with its cells, fills, borders and widths', () => {
  const table = { kind: 'table', tableWidth: 'pct:5000', colWidths: [6713, 2877], cellMargins: [72, 115, 72, 115], borderColor: 'none',
    rows: [[{ runs: [{ text: 'Title', b: true }], align: 'right', valign: 'bottom', borders: ['', '', 'single:4:auto', ''] },
      { runs: [{ text: 'August 20, 2008' }], shade: '943634' }]] };
  const blocks = [{ kind: 'p', runs: [{ text: 'Above' }] }, table, { kind: 'p', runs: [{ text: 'Below' }] }];
  const html = M.furnitureFromModel({ furniture: [{ role: 'header', blocks: blocks }] }).header;
  assert.match(html, /Above<\/span><\/div><table[^>]*>.*943634.*<\/table><div class="line"><span class="left">Below/);
  const back = plain(M.furnitureToModel({ header: html }, parse))[0].blocks;
  assert.deepEqual(back.map((b) => b.kind), ['p', 'table', 'p']);
  const t = back[1];
  assert.deepEqual(t.colWidths, [6713, 2877]);
  assert.equal(t.borderColor, 'none');
  const [title, date] = t.rows[0];
  assert.deepEqual([title.align, title.valign, title.borders[2], title.runs[0].text, title.runs[0].b], ['right', 'bottom', 'single:4:auto', 'Title', true]);
  assert.deepEqual([date.shade, date.runs[0].text], ['943634', 'August 20, 2008']);
  // A cell of one paragraph with space around it, as the Word reader makes
  // it, keeps that paragraph and its space.
  const spaced = { kind: 'table', colWidths: [4000], rows: [[{ runs: [], align: 'right',
    blocks: [{ kind: 'p', style: 'Body', align: 'right', runs: [{ text: 'Page' }], spaceBeforePt: 18, spaceAfterPt: 6 }] }]] };
  const cell = plain(M.furnitureToModel({ header: M.furnitureFromModel({ furniture: [{ role: 'header', blocks: [spaced] }] }).header }, parse))[0].blocks[0].rows[0][0];
  assert.deepEqual([cell.runs, cell.blocks.map((b) => [b.runs[0].text, b.align, b.spaceBeforePt, b.spaceAfterPt])], [[], [['Page', 'right', 18, 6]]]);
});

test('furniture: the space around a line and an empty line with space come back; empty lines alone are no footer', () => {
  const back = (blocks) => plain(M.furnitureToModel({ footer: M.furnitureFromModel({ furniture: [{ role: 'footer', blocks: blocks }] }).footer }, parse));
  const page = { kind: 'p', runs: [{ text: '', field: 'page' }], spaceBeforePt: 10, spaceAfterPt: 10 };
  const gap = { kind: 'p', runs: [], spaceBeforePt: 10, spaceAfterPt: 10 };
  const footer = back([gap, page])[0].blocks;
  assert.deepEqual(footer.map((b) => [b.runs.length, b.spaceBeforePt, b.spaceAfterPt]), [[0, 10, 10], [1, 10, 10]]);
  assert.deepEqual(back([gap, gap]), [{ role: 'footer', blocks: [] }]);
  assert.deepEqual(back([{ kind: 'p', runs: [], spaceBeforePt: 0 }, page])[0].blocks.length, 1, 'an empty line without space is left out');
});
