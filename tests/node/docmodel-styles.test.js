'use strict';
// A Word document's style looks and heading numbering in its stylesheet and
// back, and its manifest and kept settings.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, plain } = require('../lib/docmodel-env.js');

const env = modelEnv(['headingNumberCss', 'defaultTabOf', 'modelPage', 'cleanDirection']);
const { DocModel: M, inner: I, flowOf } = env;
const six = (over) => [1, 2, 3, 4, 5, 6].map((n) => Object.assign({ fmt: 'decimal', text: '%' + n }, (over || {})[n] || {}));

test('looks: written as rules and read back, every look but the table text', () => {
  const looks = [{ style: 'Body', font: 'Calibri', sizePt: 12, lineHeight: '1.15', beforePt: 0, afterPt: 8 },
    { style: 'Heading1', font: 'Calibri Light', sizePt: 16, color: '2F5496', bold: true, italic: false, align: 'center', beforePt: 12, afterPt: 0,
      lineHeight: '18pt', firstLinePt: -6, kept: 'w:keepNext=1;w:outlineLvl=val:0' },
    { style: 'Title', sizePt: 28, bold: false, italic: true }, { style: 'Caption', italic: true, color: '44546A' },
    { style: 'TOC2', bold: true, beforePt: 6, afterPt: 2, sizePt: 10.5 }, { style: 'Table', sizePt: 10, font: 'Arial' }, { style: 'Unknown', bold: true }];
  const css = M.styleCss({ looks: looks });
  assert.match(css, /^\.flow > \.s-body, \.flow \.s-textbox > \.s-body \{ font-family: 'Calibri', var\(--body-font\); margin: 0pt 0 8pt; line-height: 1\.15; \}$/m, 'no size on the body');
  assert.match(css, /\.flow table \{ font-size: 10pt; \}\n\.flow table td, \.flow table th \{ font-family: 'Arial', var\(--body-font\); padding: 0 5\.4pt; \}/);
  const back = plain(M.looksOfCss(css));
  assert.deepEqual(back.map((l) => l.style), ['Body', 'Heading1', 'Title', 'Caption', 'TOC2']);
  assert.deepEqual(back[1], { style: 'Heading1', font: 'Calibri Light', sizePt: 16, color: '2F5496', bold: true, italic: false, align: 'center',
    beforePt: 12, afterPt: 0, lineHeight: '18pt', firstLinePt: -6, kept: 'w:keepNext=1;w:outlineLvl=val:0' });
  assert.deepEqual(back[2], { style: 'Title', sizePt: 28, bold: false, italic: true });
  assert.deepEqual(back[4], { style: 'TOC2', sizePt: 10.5, bold: true, beforePt: 6, afterPt: 2 });
  assert.deepEqual(plain(M.looksOfCss(M.styleCss({ looks: [{ style: 'Heading1' }] }))), [{ style: 'Heading1', bold: false, italic: false }]);
  assert.deepEqual(plain(M.looksOfCss(M.styleCss({ looks: [{ style: 'Quote', beforePt: 6 }] }))), [{ style: 'Quote', beforePt: 6, afterPt: 0 }]);
  assert.equal(M.styleCss({}), '');
  assert.deepEqual(plain(M.looksOfCss('')), []);
  const hostile = M.styleCss({ looks: [{ style: 'Body', font: "Evil'; } body { background: url(x) } .a {", color: 'red;}' }] });
  assert.equal(hostile, ".flow > .s-body, .flow .s-textbox > .s-body { font-family: 'Evil', 'body  background urlx  .a', var(--body-font); }");
});

// A Normal paragraph with an outline level comes in as a heading; in a file
// without that heading style it was drawn as the editor's own heading, bigger,
// in capitals and letter-spaced.
test('a heading the file has no style for looks as the body text does', () => {
  const model = { bodySizePt: 11, looks: [{ style: 'Body', font: 'Arial', sizePt: 11, beforePt: 0, afterPt: 6, lineHeight: '1.15' },
    { style: 'Heading1', font: 'Arial', sizePt: 16, bold: true }],
  blocks: [{ kind: 'p', style: 'Heading3', runs: [{ text: 'Goal' }] }, { kind: 'p', style: 'Heading1', runs: [{ text: 'One' }] },
    { kind: 'columns', blocks: [{ kind: 'p', style: 'Heading5', runs: [{ text: 'Deep' }] }] }] };
  const css = M.styleCss(model);
  const h3 = /\.flow > \.s-h3:where\(\*\), [^{]*\{([^}]*)\}/.exec(css);
  assert.ok(h3, css);
  assert.ok(css.includes('.flow > .s-h3:where(*), .flow .s-textbox > .s-h3:where(*) {'), 'in text boxes too');
  for (const d of ["font-family: 'Arial', var(--heading-font)", 'font-size: 11pt', 'font-weight: 400', 'font-style: normal',
    'margin: 0pt 0 6pt', 'line-height: 1.15', 'text-transform: none', 'letter-spacing: normal']) assert.ok(h3[1].includes(d), d + ' in ' + h3[1]);
  assert.ok(/\.flow > \.s-h5:where\(\*\), /.test(css), 'a heading in a column block too');
  assert.equal((css.match(/\.flow > \.s-h1, /g) || []).length, 1, 'a heading with a look of its own keeps it alone');
  assert.ok(!/\.flow > \.s-h2, /.test(css), 'an unused heading is left to the editor');
  assert.deepEqual(Array.from(M.looksOfCss(css), (l) => l.style), ['Body', 'Heading1'], 'the drawn rules are not read back as looks');
});

// A Word font named with its alternatives, as LibreOffice writes them, was
// read as one family that is nowhere: a run in it fell to the engine's serif.
test('a font named with its alternatives is each of them in turn, then the document\'s text font', () => {
  assert.equal(M.styleCss({ looks: [{ style: 'Quote', font: 'Open Sans;Arial;sans-serif' }] }),
    ".flow > .s-quote, .flow .s-textbox > .s-quote { font-family: 'Open Sans', 'Arial', sans-serif; }");
  assert.equal(M.bodyLook({ bodyFont: 'Open Sans;Arial' }).bodyFont, "'Open Sans', 'Arial', 'Noto Sans', 'DejaVu Sans', 'Noto Naskh Arabic', sans-serif");
  const flow = M.toFlow({ blocks: [{ kind: 'p', style: 'Body', runs: [{ text: 'a', font: 'Open Sans;Arial;sans-serif' }, { text: 'b', font: 'IRNazli' }] }] });
  assert.match(flow, /<span style="font-family:'Open Sans', 'Arial', sans-serif">a<\/span>/);
  assert.match(flow, /<span style="font-family:'IRNazli', var\(--body-font\)">b<\/span>/);
});

// Liberation Sans, drawn for Aptos, has spaces 0.276 em wide where Aptos has
// 0.203: a line of Aptos text ran longer than Word's and lost its last word.
test('a style in a Word font whose stand-in has wider spaces draws its spaces as narrow as the Word font\'s', () => {
  const css = (font) => M.styleCss({ looks: [{ style: 'Quote', font }] });
  assert.equal(css('Aptos'), ".flow > .s-quote, .flow .s-textbox > .s-quote { font-family: 'Aptos', var(--body-font); word-spacing: -0.073em; }");
  assert.match(css('Cambria'), /word-spacing: -0\.0065em;/);
  for (const font of ['Calibri', 'Arial', 'Open Sans;Aptos']) assert.doesNotMatch(css(font), /word-spacing/, font);
});

test('the body look: a cleaned font, a size to the half point, a leading only as a multiple', () => {
  assert.deepEqual(plain(M.bodyLook({ bodyFont: 'Calibri Light', bodySizePt: 10.7, looks: [{ style: 'Body', lineHeight: '1.15' }] })),
    { bodyFont: "'Calibri Light', 'Noto Sans', 'DejaVu Sans', 'Noto Naskh Arabic', sans-serif", bodySize: '10.5pt', bodyLeading: '1.15' });
  assert.deepEqual(plain(M.bodyLook({ bodyFont: '宋体', bodySizePt: 3, looks: [{ style: 'Body', lineHeight: '14pt' }] })),
    { bodyFont: "'宋体', 'Noto Sans', 'DejaVu Sans', 'Noto Naskh Arabic', sans-serif" }, 'a face named in its own script is a face');
  assert.deepEqual(plain(M.bodyLook({ bodyFont: '{}();', bodySizePt: 3 })), {});
  assert.deepEqual(plain(M.bodyLook({ bodySizePt: 80 })), {});
});

// A Word body set at least 12 pt spaced its list items by the page's own
// leading, as the items say no line of their own when theirs is the body's.
test('a body line in points spaces the list items too, and reads back as the body look alone', () => {
  const looks = [{ style: 'Body', lineHeight: '12pt' }];
  const css = M.styleCss({ looks });
  assert.match(css, /^\.flow > :is\(ol, ul\) li \{ line-height: 12pt; \}$/m);
  assert.deepEqual(plain(M.looksOfCss(css)), [{ style: 'Body', lineHeight: '12pt' }]);
  assert.doesNotMatch(M.styleCss({ looks: [{ style: 'Body', lineHeight: '1.15' }] }), /li \{/, 'a multiple is the page leading the items take');
});

test('the default tab stop comes only from the exact settings element', () => {
  const tab = (v) => I.defaultTabOf({ settings: { items: [['w:defaultTabStop', v]] } });
  assert.equal(tab('<w:defaultTabStop w:val="720"/>'), 720);
  assert.match(M.styleCss({ settings: { items: [['w:defaultTabStop', '<w:defaultTabStop  w:val="720" />']] } }), /^\.flow \.doc-tab, \.flow li \{ tab-size: 0\.5in; \}$/);
  for (const bad of ['<w:defaultTabStop w:val="100"/>', '<w:defaultTabStop w:val="720" w:x="1"/>', '<w:defaultTabStop w:val=720/>']) assert.equal(tab(bad), 0, bad);
});

test('heading numbers: the worked example, restarts, levels, steps and what is left out', () => {
  const rules = I.headingNumberCss(six({ 2: { text: '%1.%2' } }), [], []);
  assert.equal(rules[0], '.flow { counter-reset: ovhn1 0 ovhn2 0 ovhn3 0 ovhn4 0 ovhn5 0 ovhn6 0; }');
  assert.ok(rules.includes('.flow .s-h2:not([data-orvelpage-nonumber]) { counter-increment: ovhn2; counter-reset: ovhn3 0 ovhn4 0 ovhn5 0 ovhn6 0; }'));
  assert.ok(rules.includes('.flow .s-h2:not([data-orvelpage-nonumber])::before { content: counter(ovhn1, decimal) "." counter(ovhn2, decimal) " "; }'));
  assert.deepEqual(plain(I.headingNumberCss(six().slice(0, 5), [], [six()])), [], 'five levels: no numbering at all');
  const none = I.headingNumberCss(six({ 1: { fmt: 'none' }, 2: { text: '%1.', fmt: 'upperRoman', legal: true }, 3: { text: '"\\' } }), [], []);
  assert.ok(none.some((r) => r.endsWith('::before { content: counter(ovhn1, decimal) ". "; }')), 'legal draws every level in decimal');
  const zero = I.headingNumberCss(six({ 1: { text: '%1.', fmt: 'upperRoman' }, 2: { text: 'Section %1.%2', fmt: 'decimalZero', legal: true } }), [], []);
  assert.ok(zero.some((r) => r.includes('counter(ovhn1, decimal) "." counter(ovhn2, decimal-leading-zero)')), 'legal keeps a level\'s leading zero: ' + zero.join('\n'));
  assert.ok(none.includes('.flow .s-h1:not([data-orvelpage-nonumber])::before { content: counter(ovhn1, none) " "; }'));
  assert.ok(none.includes('.flow .s-h3:not([data-orvelpage-nonumber])::before { content: "\\22 \\5c  "; }'));
  const blocks = [{ style: 'Heading1', numberAt: 5 }, { style: 'Heading1', numberAt: 5 }, { style: 'Heading3', numberLevel: 2 },
    { style: 'Body', numberStep: 2, numberList: 1 }, { style: 'Heading2', numberOff: true, numberAt: 9 }, { style: 'Heading2', numberList: 7 }];
  const lists = [six({ 2: { left: 720, hanging: 360 } })];
  const all = I.headingNumberCss(six({ 3: { restart: 0 } }), blocks, lists.concat(Array(12).fill(six())));
  assert.equal(all.filter((r) => r.includes('counter-set')).length, 1, 'one restart rule for two headings alike');
  assert.ok(all.includes('.flow .s-h1[data-orvelpage-number-at="5"]:not([data-orvelpage-number-list]):not([data-orvelpage-nonumber]) { counter-set: ovhn1 5; }'));
  assert.ok(all.includes('.flow [data-orvelpage-number-step="2"][data-orvelpage-number-list="1"]:not([data-orvelpage-cont="1"]) { counter-increment: ovhl1n2; ' +
    'counter-reset: ovhl1n3 0 ovhl1n4 0 ovhl1n5 0 ovhl1n6 0; padding-left: 36pt; text-indent: -18pt; }'));
  assert.ok(all.some((r) => r.startsWith('.flow .s-h3[data-orvelpage-number-level="2"]:not([data-orvelpage-number-list])')));
  assert.ok(!all.some((r) => r.includes('ovhl12')), 'a thirteenth list is left out');
  assert.ok(all.includes('.flow .s-h1:not([data-orvelpage-number-list]):not([data-orvelpage-nonumber]) { counter-increment: ovhn1; counter-reset: ovhn2 0 ovhn4 0 ovhn5 0 ovhn6 0; }'),
    'a level that restarts after none is not reset');
  const flow = M.toFlow({ headingNumbers: six(), headingLists: [six()], blocks: [{ kind: 'p', style: 'Heading1', numberList: 1, runs: [{ text: 'a' }] },
    { kind: 'p', style: 'Heading1', numberList: 5, runs: [{ text: 'b' }] }] });
  assert.match(flow, /data-orvelpage-number-list="1">a/);
  assert.doesNotMatch(flow, /number-list="5"/, 'a heading naming a list the document does not have counts in the main list');
});

test('languages: a Word file\'s tags go back while the language box leaves them, and the script languages always', () => {
  // [model, manifest keys, what the save gives with the box untouched, with the box set to fr]
  const cases = [
    [{ lang: 'EN-gb' }, { lang: 'en-GB', wordLang: 'EN-gb' }, 'EN-gb', 'fr'],
    [{ lang: 'ja' }, { wordLang: 'ja' }, 'ja', 'fr'],
    [{ lang: 'fa-IR', langBidi: 'fa-IR', langEastAsia: 'zh-CN' }, { wordLang: 'fa-IR', wordLangEastAsia: 'zh-CN', wordLangBidi: 'fa-IR' }, 'fa-IR', 'fr'],
    [{ lang: 'fr-CA' }, { lang: 'fr', wordLang: 'fr-CA' }, 'fr-CA', 'fr-CA'],
    [{ lang: 'en_GB', langEastAsia: 'ja_JP', langBidi: 'x' }, {}, '', 'fr'],
    [{ langBidi: 'he-IL' }, { wordLangBidi: 'he-IL' }, '', 'fr'],
  ];
  const KEYS = ['lang', 'wordLang', 'wordLangEastAsia', 'wordLangBidi'];
  for (const [model, keys, untouched, chosen] of cases) {
    const m = M.toManifest(model, 'NOW');
    const got = {};
    for (const k of KEYS) if (k in m) got[k] = m[k];
    assert.deepEqual(got, keys, JSON.stringify(model));
    assert.equal(M.wordLanguage(m), untouched, JSON.stringify(model));
    assert.equal(M.wordLanguage(Object.assign({}, m, { lang: 'fr' })), chosen, JSON.stringify(model) + ' with fr chosen');
    const script = {};
    if (keys.wordLangEastAsia) script.langEastAsia = keys.wordLangEastAsia;
    if (keys.wordLangBidi) script.langBidi = keys.wordLangBidi;
    assert.deepEqual(plain(M.scriptLanguagesOf(m)), script, JSON.stringify(model));
  }
  // A tag that does not check is never given back, whatever the manifest says.
  assert.deepEqual(plain(M.scriptLanguagesOf({ wordLangEastAsia: 'ja JP', wordLangBidi: 7 })), {});
  assert.equal(M.wordLanguage({ wordLang: '"/><x', lang: '' }), '');
  // The box set to English over a file whose tag no offered language is near.
  assert.equal(M.wordLanguage({ wordLang: 'ja', lang: 'en' }), 'en');
});

test('the manifest: pages by name, numbering, languages and the kept settings cleaned', () => {
  const m = M.toManifest({ title: '', page: { widthMm: 297, heightMm: 210, landscape: true, margins: [10, 20, 30, 40] }, numberFrom: -3, numberFormat: 'decimal',
    lang: 'EN-gb', lineNumbers: { countBy: 0, start: 40000, restart: 'sometimes' }, sectionDirection: {},
    sections: [{ id: 's', break: 'page', restart: -2, format: 'decimal', direction: {}, page: { widthMm: 200, heightMm: 250 } }, { break: 'oddPage' }],
    protection: { edit: 'forms', kept: Array(25).fill(['w:hash', 'AAAA']) }, settings: { attrs: [['xmlns:w', 'x']], items: [['bad', 'x']] } }, 'NOW');
  assert.deepEqual(plain([m.title, m.created, m.modified, m.page, m.furniture.numberFrom, 'numberFormat' in m.furniture]),
    ['Untitled document', 'NOW', 'NOW', { size: 'A4', orientation: 'landscape', margins: [10, 20, 30, 40] }, 1, false]);
  assert.deepEqual(plain(I.modelPage(m.page)), { widthMm: 297, heightMm: 210, margins: [10, 20, 30, 40], landscape: true });
  assert.deepEqual([m.lang, m.wordLang, M.wordLanguage(m), M.wordLanguage(Object.assign({}, m, { lang: 'fr' }))], ['en-GB', 'EN-gb', 'EN-gb', 'fr']);
  assert.deepEqual(plain(m.lineNumbers), { countBy: 1 });
  assert.equal(m.sectionDirection, undefined);
  assert.deepEqual(plain(m.sections), { s: { break: 'nextPage', numbering: { restart: 0, format: 'decimal' },
    page: { size: 'Custom', orientation: 'portrait', margins: [25, 25, 25, 25], widthMm: 200, heightMm: 250 }, direction: {} } });
  assert.equal(m.protection.kept.length, 20);
  assert.equal(m.settings, undefined, 'settings without a valid item are dropped whole');
  const pages = [[{ widthMm: 215.9, heightMm: 279.4 }, 'Letter'], [{ widthMm: 279.4, heightMm: 431.8 }, 'Custom'], [{ widthMm: 40, heightMm: 250 }, 'A4'], [{}, 'A4']];
  for (const [page, size] of pages) assert.equal(M.toManifest({ page: page }).page.size, size, JSON.stringify(page));
  assert.equal(M.toManifest({ numberFrom: 5 }).furniture.numberFrom, 5);
  // Page numbers in each format Word prints them in; one it has no letters for is decimal.
  for (const [format, kept] of [['lowerRoman', 'lowerRoman'], ['upperLetter', 'upperLetter'], ['lowerLetter', 'lowerLetter'],
    ['decimal', undefined], ['arabicAbjad', 'arabicAbjad'], ['hindiNumbers', undefined]]) {
    const n = M.toManifest({ numberFormat: format, sections: [{ id: 's', format: format }] });
    assert.deepEqual([n.furniture.numberFormat, n.sections.s.numbering && n.sections.s.numbering.format],
      [kept, format === 'hindiNumbers' ? undefined : format], format);
  }
  assert.deepEqual([M.nearestLanguage('de-CH'), M.nearestLanguage('ja'), M.nearestLanguage('en-us')], ['de', '', 'en-US']);
  assert.equal(M.toManifest({ protection: { edit: 'none' } }).protection, undefined);
  // Page borders, the document's and each section's, kept only as they hold,
  // and given back to the model from the manifest.
  const borders = M.toManifest({ pageBorders: 'text|firstPage|basicWideMidline:14:1:auto|||single:4:4:2F5496',
    sections: [{ id: 's', pageBorders: 'page|allPages|single:4:24:auto|||' }, { id: 't', pageBorders: 'page|allPages|single:4:32:auto|||' },
      { id: 'u', pageBorders: 'page|allPages||||' }, { id: 'v', pageBorders: 'page|sometimes|single:4:1:auto|||' }] });
  assert.deepEqual([borders.pageBorders, borders.sections.s.pageBorders, borders.sections.t.pageBorders, borders.sections.u.pageBorders,
    borders.sections.v.pageBorders], ['text|firstPage|basicWideMidline:14:1:auto|||single:4:4:2F5496', 'page|allPages|single:4:24:auto|||',
    undefined, undefined, undefined]);
  const back = M.fromFlow(flowOf('<p>x</p>'), borders);
  assert.deepEqual(plain(back.sections.map((s) => s.pageBorders || '')), ['page|allPages|single:4:24:auto|||', '', '', '']);
  assert.deepEqual(plain(M.pageBordersOf(borders)), { pageBorders: 'text|firstPage|basicWideMidline:14:1:auto|||single:4:4:2F5496' });
  assert.deepEqual(plain(M.tableStylesOf({ tableStyles: [['Grid', '<w:style x/>'], ['bad id', '<w:style/>'], ['Λ1', '<w:p/>']] })), { tableStyles: [['Grid', '<w:style x/>']] });
  assert.deepEqual(plain(M.widowDefaultOf({ widowDefault: '' })), {});
  assert.deepEqual(plain(M.sectionDirectionOf({ sectionDirection: { bidi: 1, textDirection: 'tbRl', kept: 'x y' } })), { sectionDirection: { textDirection: 'tbRl' } });
});

test('a Word page keeps its header and footer distances through the manifest and back; others are dropped', () => {
  const m = M.toManifest({ page: { widthMm: 140, heightMm: 210, margins: [10, 15, 15, 15], headerMm: 8, footerMm: 0 },
    sections: [{ id: 's', break: 'page', page: { widthMm: 140, heightMm: 210, headerMm: -1, footerMm: 'x' } }] }, 'NOW');
  assert.deepEqual(plain(m.page), { size: 'Custom', orientation: 'portrait', margins: [10, 15, 15, 15], widthMm: 140, heightMm: 210, headerMm: 8, footerMm: 0 });
  assert.deepEqual(plain(I.modelPage(m.page)), { widthMm: 140, heightMm: 210, margins: [10, 15, 15, 15], landscape: false, headerMm: 8, footerMm: 0 });
  assert.deepEqual(plain(I.modelPage(m.sections.s.page)), { widthMm: 140, heightMm: 210, margins: [25, 25, 25, 25], landscape: false });
});

test('a style\'s left and right alignment count from the start of the line, so right-to-left paragraphs take the right edge', () => {
  const css = M.styleCss({ looks: [{ style: 'Body', align: 'left' }, { style: 'Quote', align: 'right' }, { style: 'Title', align: 'center' }] });
  assert.match(css, /\.s-body[^{]*\{[^}]*text-align: start;/);
  assert.match(css, /\.s-quote[^{]*\{[^}]*text-align: end;/);
  assert.match(css, /\.s-title[^{]*\{[^}]*text-align: center;/);
  assert.deepEqual(plain(M.looksOfCss(css)).map((l) => l.align), ['left', 'right', 'center']);
});

test('note looks: drawn on the notes in their direction, a hanging indent standing in, the number keeping its size, and read back', () => {
  const looks = [
    { style: 'FootnoteText', font: 'IRNazli', sizePt: 12, align: 'justify', beforePt: 0, afterPt: 0, lineHeight: '1', firstLinePt: -13.6, rtl: true },
    { style: 'FootnoteReference', font: 'B Lotus', sizePt: 11, bold: true },
    { style: 'EndnoteText', sizePt: 10, firstLinePt: 14.2 },
    { style: 'EndnoteReference', color: 'C00000' },
  ];
  const css = M.styleCss({ looks: looks });
  assert.equal(css, [
    ".flow .page-notes > .page-note { font-family: 'IRNazli', var(--body-font); font-size: 12pt; text-align: justify; margin: 0pt 0 0pt; line-height: 1; " +
      'text-indent: -13.6pt; padding-inline-start: 13.6pt; direction: rtl; }',
    ".flow .page-notes > .page-note > .page-note-number { font-family: 'B Lotus', var(--body-font); font-weight: 700; --orvelpage-size: 11pt; }",
    '.flow ol.s-footnotes:not([data-note-kind]) > li { font-size: 10pt; text-indent: 14.2pt; }',
    '.flow ol.s-footnotes:not([data-note-kind]) > li::marker { color: #C00000; }',
  ].join('\n'));
  assert.deepEqual(plain(M.looksOfCss(css)), [
    { style: 'FootnoteText', font: 'IRNazli', sizePt: 12, align: 'justify', beforePt: 0, afterPt: 0, lineHeight: '1', firstLinePt: -13.6, rtl: true },
    { style: 'FootnoteReference', font: 'B Lotus', sizePt: 11, bold: true },
    { style: 'EndnoteText', sizePt: 10, firstLinePt: 14.2 },
    { style: 'EndnoteReference', color: 'C00000' },
  ]);
  // A note number look with nothing the page keeps writes no rule; a rule
  // for another list is no note look.
  assert.equal(M.styleCss({ looks: [{ style: 'FootnoteReference', font: '' }] }), '');
  assert.deepEqual(plain(M.looksOfCss('.flow ol.s-footnotes > li { font-size: 10pt; }')), []);
});
