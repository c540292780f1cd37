'use strict';
// The model written into the flow and read back: the block kinds, sections
// and their room, runs in groups, review marks, lists and tables, and the
// reader's choices for markup the editor made itself.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, plain } = require('../lib/docmodel-env.js');

const env = modelEnv(['mainSize']);
const { DocModel: M, inner: I, flowOf } = env;
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function write(blocks, extra) { return M.toFlow(Object.assign({ blocks: blocks }, extra || {})); }
function read(html, manifest) { return plain(M.fromFlow(flowOf(html), manifest || {})); }
const p = (text, more) => Object.assign({ kind: 'p', style: 'Body', runs: [{ text: text }] }, more || {});

test('the whole flow: empty, notes after the body, footnotes first', () => {
  assert.equal(write([]), '');
  const html = M.toFlow({ blocks: [p('x')], notes: [{ id: 'e', kind: 'end', runs: [{ text: 'E' }] }, { id: 'f', kind: 'foot', runs: [{ text: 'F' }] }, { kind: 'foot' }] });
  assert.equal(html, '<p class="s-body">x</p>\n<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f">F</li></ol>\n' +
    '<ol class="s-footnotes"><li data-note-id="e">E</li></ol>');
  const back = M.fromFlow(flowOf(html), {});
  assert.deepEqual(plain(back.notes), [{ id: 'f', kind: 'foot', runs: [{ text: 'F' }] }, { id: 'e', kind: 'end', runs: [{ text: 'E' }] }]);
  assert.deepEqual(read('').blocks, []);
  assert.deepEqual(read('').notes, []);
  const marker = write([{ kind: 'p', runs: [{ text: '', noteId: 'gone' }] }]);
  assert.match(marker, /<sup class="footnote-ref" data-note-id="gone" contenteditable="false">\*<\/sup>/, 'a marker of a note not in the model is an endnote marker');
});

test('sections: breaks carry odd and even pages, a continuing section draws its room up to the next marker', () => {
  const sections = [{ id: 'odd', break: 'oddPage' }, { id: 'next', break: 'nextPage' },
    { id: 'wide', page: { margins: [25, 25, 25, 35] } }, { id: 'same', page: { margins: [25, 25.1, 25, 25.1] } }];
  const html = write([{ kind: 'pagebreak', section: 'odd' }, { kind: 'pagebreak', section: 'next' }, { kind: 'sectionmark' },
    { kind: 'sectionmark', section: 'wide' }, p('a'), { kind: 'table', rows: [[{ runs: [{ text: 'b' }] }]] }, { kind: 'sectionmark', section: 'same' }, p('c')],
  { sections: sections, page: { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25] } }).split('\n');
  assert.match(html[0], /data-section="odd" data-break="oddPage"/);
  assert.doesNotMatch(html[1], /data-break/);
  assert.equal(html[2], '', 'a section mark without a section writes nothing');
  assert.equal(html[4], '<p class="s-body" data-orvelpage-region="wide" style="--region-left:10mm;--region-right:0mm">a</p>');
  assert.match(html[5], /^<table data-orvelpage-region="wide" style="--region-left:10mm;--region-right:0mm"/);
  assert.equal(html[7], '<p class="s-body">c</p>', 'a difference of 0.1 mm gives no room');
  const back = read(html.join('\n'), { sections: { odd: { break: 'oddPage' }, wide: { break: 'page', numbering: { restart: 3, format: 'x' } } } });
  assert.deepEqual(back.blocks.slice(0, 3).map((b) => b.kind + ':' + (b.section || '')), ['pagebreak:odd', 'pagebreak:next', 'sectionmark:wide']);
  assert.deepEqual(back.sections.map((s) => [s.id, s.break, s.restart, s.format]), [['odd', 'oddPage', undefined, ''], ['wide', 'nextPage', 3, 'x']]);
});

test('block kinds: charts, columns, sidebars, text boxes, shapes and captions', (t) => {
  // The chart's own start tag (the chart module is a stand-in here: the box
  // holds the placeholder picture).
  const chart = (w, h) => /^<div[^>]*>/.exec(write([{ kind: 'chart', chart: { type: 'bar', columns: ['C', 'S'], rows: [['a', '1']] }, widthPx: w, heightPx: h }]))[0];
  assert.doesNotMatch(chart(560, 300), /data-orvelpage-size|style=/);
  assert.match(chart(600, 300), /data-orvelpage-size="600,300" style="width:600px"/);
  assert.doesNotMatch(chart(20, 300), /data-orvelpage-size/);
  const cols = write([{ kind: 'columns', count: 7, gapMm: 6, blocks: [p('a')] }]);
  assert.match(cols, /^<div class="s-columns" data-columns="4"><p class="s-body">a<\/p><\/div>$/);
  const side = write([{ kind: 'columns', sidebar: 'right', sideBlocks: 1, gapMm: 9, blocks: [p('one'), p('two'), p('three')] }]);
  assert.equal(side, '<div class="s-columns" data-sidebar="right" style="--side-gap: 9mm;"><div class="s-side"><p class="s-body">three</p></div>' +
    '<p class="s-body">one</p><p class="s-body">two</p></div>');
  const sideBack = read(side).blocks[0];
  assert.deepEqual([sideBack.sidebar, sideBack.sideBlocks, sideBack.gapMm, sideBack.blocks.map((b) => b.runs[0].text)], ['right', 1, 9, ['one', 'two', 'three']]);
  const box = write([{ kind: 'textbox', blocks: [{ kind: 'textbox', blocks: [p('inner')] }] }]);
  assert.equal(box, '<div class="s-textbox" style="width:288px"><p class="s-body"><br></p></div>');
  // A Word text box drawn as Word draws it: its shape under the text, the
  // text inset and anchored as the shape says; read back for the next save.
  const look = 'data:image/svg+xml;base64,PHN2Zy8+';
  const drawn = write([{ kind: 'textbox', preview: look, cellMargins: [15, 30, 0, 45], align: 'middle', widthPx: 120, heightPx: 60, blocks: [p('in')] }]);
  assert.equal(drawn, '<div class="s-textbox" style="width:120px;background:url(' + look + ') 0 0 / 100% 100% no-repeat;' +
    '-webkit-print-color-adjust:exact;print-color-adjust:exact;border:none;box-sizing:border-box;padding:1px 2px 0px 3px;min-height:60px;' +
    'display:flex;flex-direction:column;justify-content:safe center"><p class="s-body">in</p></div>');
  assert.match(write([{ kind: 'textbox', preview: look, heightPx: 60, wrap: { mode: 'front' }, blocks: [p('in')] }]), /;height:60px/,
    'a floating box keeps the shape\'s height');
  const lookBack = read(drawn).blocks[0];
  assert.deepEqual([lookBack.preview, lookBack.cellMargins, lookBack.align], [look, [15, 30, 0, 45], 'middle']);
  assert.equal(write([{ kind: 'textbox', preview: 'data:image/png;base64,AAAA', blocks: [p('x')] }]),
    '<div class="s-textbox" style="width:288px"><p class="s-body">x</p></div>', 'only an SVG preview is a look');
  // A picture alone in its line takes its paragraph's spacing.
  const roomy = write([{ kind: 'image', mime: 'image/png', data: PNG, widthPx: 200, heightPx: 100, spaceBeforePt: 0, spaceAfterPt: 10 }]);
  assert.match(roomy, /^<p class="s-figure" style="margin:0pt 0 10pt"><img alt="" style="width:200px;aspect-ratio:200 \/ 100;margin-top:0px;margin-bottom:0px"/);
  assert.match(write([{ kind: 'image', mime: 'image/png', data: PNG, widthPx: 200, heightPx: 100 }]), /^<p class="s-figure"><img/,
    'nothing said, nothing written');
  // So does a chart, through a read of the flow; a floating one has none.
  const spaced = write([{ kind: 'chart', chart: { type: 'bar', columns: ['C', 'S'], rows: [['a', '1']] }, widthPx: 600, heightPx: 300, spaceBeforePt: 0, spaceAfterPt: 10 }]);
  assert.match(spaced, /^<div class="s-chart"[^>]* style="width:600px;margin:0pt 0 10pt"/);
  assert.deepEqual([read(spaced).blocks[0].spaceBeforePt, read(spaced).blocks[0].spaceAfterPt], [0, 10]);
  assert.doesNotMatch(write([{ kind: 'chart', chart: { type: 'bar', columns: ['C', 'S'], rows: [['a', '1']] }, spaceAfterPt: 10, wrap: { mode: 'front' } }]), /margin:0pt/);
  assert.equal(write([{ kind: 'shape', shape: { id: 'bad id', svg: 'data:image/svg+xml;base64,PHN2Zy8+' } }]), '');
  const noPicture = write([{ kind: 'shape', shape: { id: 's1', svg: 'data:image/png;base64,AAAA' } }]);
  assert.match(noPicture, /data-orvelpage-shape="s1" data-orvelpage-unshown="shape"/, 'a shape without a usable picture keeps its id in a placeholder box');
  assert.deepEqual(read(noPicture).blocks[0], { kind: 'shape', shape: { id: 's1' }, widthPx: 96, heightPx: 96 });
  const unshownChart = write([{ kind: 'chart', chartPart: { id: 'chart2' }, widthPx: 400, heightPx: 200 }]);
  assert.match(unshownChart, /data-orvelpage-chart="chart2" data-orvelpage-unshown="chart"/, 'a chart without its table keeps its id');
  assert.deepEqual(read(unshownChart).blocks[0].chartPart, { id: 'chart2' });
  // A chart kept from Word is drawn as Word prints it (a pie's legend names
  // its slices alone); the editor's own chart keeps its shares.
  const pie = { type: 'pie', title: '', columns: ['k', 'v'], rows: [['a', '3'], ['b', '1']] };
  assert.match(write([{ kind: 'chart', chartPart: { id: 'chart3' }, chart: pie }]), />a<\/text>.*>b<\/text>/);
  assert.match(write([{ kind: 'chart', chart: pie }]), />a \(75%\)<\/text>/);
  // Its text in the face it came with, which stays with it.
  const faced = write([{ kind: 'chart', chartPart: { id: 'chart3' }, chart: { ...pie, font: 'Cambria' } }]);
  assert.match(faced, /font-family="'Cambria', /);
  assert.equal(read(faced).blocks[0].chart.font, 'Cambria');
  const caption = write([p('Cap', { captionKind: 'table', keepNext: true, style: 'Caption' })]);
  assert.equal(caption, '<p class="s-caption" data-caption-kind="table"><span data-field="caption-label" contenteditable="false">Table</span>Cap</p>');
  t.diagnostic('a caption with keepNext carries no keep group');
});

test('pictures keep their place: the figure`s alignment as margins, one block per picture, a figure`s words as its caption', () => {
  const html = write([{ kind: 'image', mime: 'image/png', data: PNG, alt: 'r', widthPx: 10, heightPx: 10, align: 'right' }]);
  assert.match(html, /style="width:10px;aspect-ratio:10 \/ 10;margin-left:auto;margin-right:0px"/);
  assert.equal(read(html).blocks[0].align, 'right');
  const pair = read('<p class="s-body"><img src="data:image/png;base64,' + PNG + '"> <img alt="b" src="data:image/png;base64,' + PNG + '"></p>').blocks;
  assert.deepEqual(pair.map((b) => b.kind + ':' + b.alt), ['image:', 'image:b']);
  // Two pictures of one line in the model stay in their paragraph.
  const line = read(write([{ kind: 'p', runs: [{ picture: { mime: 'image/png', data: PNG, widthPx: 8, heightPx: 8 } }, { picture: { mime: 'image/png', data: PNG, alt: 'b' } }] }])).blocks;
  assert.deepEqual(line.map((b) => b.kind + ':' + (b.runs || []).map((r) => (r.picture ? 'picture ' + r.picture.alt : r.text)).join(',')), ['p:picture ,picture b']);
  const figure = read('<p class="s-figure"><img alt="f" src="data:image/png;base64,' + PNG + '">Figure words</p>').blocks;
  assert.deepEqual(figure.map((b) => b.kind + ':' + (b.style || '')), ['image:', 'p:Caption']);
  assert.equal(figure[1].runs[0].text, 'Figure words');
  const inline = read('<p class="s-body">text <img src="data:image/png;base64,' + PNG + '" style="width:16px;aspect-ratio:2 / 1"></p>').blocks[0];
  assert.deepEqual(inline.runs.map((r) => r.picture ? [r.picture.widthPx, r.picture.heightPx] : r.text), ['text ', [16, 8]]);
  assert.equal(write([{ kind: 'p', runs: [{ picture: { mime: 'text/html', data: PNG } }, { picture: { mime: 'image/png', data: 'not base64!' } }] }]),
    '<p class="s-body"><br></p>', 'an inline picture of another type or without base64 writes nothing');
});

test('runs: groups of content controls and fields, bookmarks, review marks, the marks nested in order', () => {
  const pr = '<w:sdtPr><w:id w:val="1"/></w:sdtPr>';
  const html = write([{ kind: 'p', runs: [{ text: 'a', sdt: 'g', sdtPr: pr }, { text: 'b', sdt: 'g', fld: 'f1', fldCode: 'DATE' },
    { text: 'c', sdt: 'g', fld: 'f1', mark: 'inside' }, { text: 'd', mark: 'bm' }] }]);
  assert.equal(html, '<p class="s-body"><span data-orvelpage-sdt="g" data-orvelpage-sdt-pr="&lt;w:sdtPr&gt;&lt;w:id w:val=&quot;1&quot;/&gt;&lt;/w:sdtPr&gt;">a' +
    '<span data-orvelpage-field-code="DATE">bc</span></span><span data-orvelpage-bookmark="bm">d</span></p>');
  const runs = read(html).blocks[0].runs;
  assert.deepEqual(runs.map((r) => [r.text, r.sdt, r.sdtPr ? 'pr' : '', r.fld, r.fldCode, r.mark]),
    [['a', 'g', 'pr', undefined, undefined, undefined], ['bc', 'g', '', 'fld1', 'DATE', undefined], ['d', undefined, '', undefined, undefined, 'bm']]);
  // A form field lying whole in its bookmark keeps it, round the field.
  const form = write([{ kind: 'p', runs: [{ text: 'Name: ' }, { text: 'John', fld: 'f1', fldCode: 'FORMTEXT', mark: 'Text1' },
    { text: ' Smith', b: true, fld: 'f1', mark: 'Text1' }, { text: '.' }] }]);
  assert.equal(form, '<p class="s-body">Name: <span data-orvelpage-bookmark="Text1"><span data-orvelpage-field-code="FORMTEXT">John<strong> Smith</strong></span></span>.</p>');
  assert.deepEqual(read(form).blocks[0].runs.map((r) => [r.text, r.fldCode, r.mark]),
    [['Name: ', undefined, undefined], ['John', 'FORMTEXT', 'Text1'], [' Smith', undefined, 'Text1'], ['.', undefined, undefined]]);
  const two = read('<p><span data-orvelpage-sdt="g1" data-orvelpage-sdt-pr="' + M.esc(pr) + '">x</span><span data-orvelpage-sdt="g2" data-orvelpage-sdt-pr="' + M.esc(pr) + '">y</span>' +
    '<span data-orvelpage-sdt="g2" data-orvelpage-sdt-pr="' + M.esc(pr) + '"><b>z</b></span></p>').blocks[0].runs;
  assert.deepEqual(two.map((r) => [r.text, Boolean(r.sdtPr)]), [['x', true], ['y', true], ['z', false]]);
  const marked = write([{ kind: 'p', runs: [{ text: 'x', b: true, i: true, u: true, strike: true, sub: true, sup: true, mono: true, link: 'https://e.org/',
    color: 'FF0000', lang: 'de', change: 'c', comments: ['k'] }] }], { changes: [{ id: 'c', kind: 'del', author: 'A<' }] });
  assert.equal(marked, '<p class="s-body"><span data-comment="k"><del data-change="c" data-author="A&lt;"><a href="https://e.org/"><strong><em><u><s><sub><sup><code>' +
    '<span lang="de"><span style="color:#FF0000">x</span></span></code></sup></sub></s></u></em></strong></a></del></span></p>');
  const back = read(marked).blocks[0].runs[0];
  assert.deepEqual([back.change, back.strike, back.comments], ['c', true, ['k']], 'a struck run in a deletion keeps its strike');
  const del = read('<p><del data-change="c">gone</del><del>struck</del></p>').blocks[0].runs;
  assert.deepEqual(del.map((r) => [r.text, r.change, r.strike]), [['gone', 'c', undefined], ['struck', undefined, true]], 'a tracked deletion is not strike through');
  assert.doesNotMatch(write([{ kind: 'p', runs: [{ text: 'x', change: 'nowhere' }] }]), /<ins|<del/);
  assert.doesNotMatch(write([{ kind: 'p', runs: [{ picture: { mime: 'image/png', data: PNG }, comments: ['k'] }] }]), /data-comment/);
  const nested = read('<p><span data-comment="a b"><span data-comment="c a">x</span></span></p>').blocks[0].runs[0];
  assert.deepEqual(nested.comments, ['a', 'b', 'c']);
  assert.equal(write([{ kind: 'p', runs: [{ text: 'x', cite: 'bad! key?' }] }]), '<p class="s-body">x</p>', 'a citation with no valid key is plain text');
});

// A face named in another script keeps its name through the flow: cut to
// ASCII, "宋体" was no face at all and "方正大标宋_GBK" became "_GBK", which
// a save then wrote to the file.
test('runs: faces named in any script keep their names, and nothing else gets into the stylesheet', () => {
  for (const [font, css, back] of [
    ['宋体', "font-family:'宋体', var(--body-font)", '宋体'],
    ['方正大标宋_GBK', "font-family:'方正大标宋_GBK', var(--body-font)", '方正大标宋_GBK'],
    ['ＭＳ 明朝', "font-family:'ＭＳ 明朝', var(--body-font)", 'ＭＳ 明朝'],
    ["Evil'); } * { x: url(y", "font-family:'Evil', 'x urly', var(--body-font)", 'Evil'],
  ]) {
    const html = write([{ kind: 'p', runs: [{ text: 'x', font }] }]);
    assert.ok(html.includes(css), font + ': ' + html);
    assert.equal(read(html).blocks[0].runs[0].font, back, font);
  }
});

// A Word file's links are drawn as their runs say; the editor's own links
// (and a Markdown file's) keep the editor's link look.
test('links: a Word model\'s carry their own look, which reads back as the runs\' marks', () => {
  const blocks = [{ kind: 'p', runs: [{ text: 'blue', link: 'https://e.org/', u: true, color: '0563C1' }, { text: ' plain', link: 'https://f.org/' }] }];
  const own = M.toFlow({ blocks: blocks }, { ownLinkLook: true });
  assert.equal(own, '<p class="s-body"><a href="https://e.org/" data-orvelpage-own-look="1"><u><span style="color:#0563C1">blue</span></u></a>' +
    '<a href="https://f.org/" data-orvelpage-own-look="1"> plain</a></p>');
  assert.doesNotMatch(M.toFlow({ blocks: blocks }), /own-look/);
  assert.doesNotMatch(M.toFlow({ blocks: blocks }, { ownLinkLook: 'yes' }), /own-look/);
  assert.doesNotMatch(write([p('after')]), /own-look/, 'the next call starts without it');
  assert.deepEqual(read(own).blocks[0].runs.map((r) => [r.text, r.link, Boolean(r.u), r.color, r.linkOwnLook]),
    [['blue', 'https://e.org/', true, '0563C1', true], [' plain', 'https://f.org/', false, undefined, true]],
    'the look goes on to the Word writer, which writes the runs\' marks alone');
  assert.equal(write(read(own).blocks), own, 'and comes back in the flow of a model read from it');
  const mixed = read('<p><a href="https://e.org/" data-orvelpage-own-look="1">a</a><a href="https://e.org/">b</a></p>').blocks[0].runs;
  assert.deepEqual(mixed.map((r) => [r.text, r.linkOwnLook]), [['a', true], ['b', undefined]], 'an editor\'s link beside it keeps the editor\'s look');
});

test('reading: styles by class, sizes on the paragraph, tabs, details, blocks inside a list item', () => {
  const blocks = read('<h2>plain</h2><h1 class="s-title">t</h1><p style="font-size:12pt">x<span style="font-size:9pt">y</span><br>z</p>' +
    '<p>a<span class="doc-tab">\t</span>b</p><details><summary>S</summary><p>one</p><p class="s-quote">two</p></details>' +
    '<div><p>first</p><p>second</p></div>').blocks;
  assert.deepEqual(blocks.slice(0, 2).map((b) => b.style), ['Body', 'Title']);
  assert.deepEqual(blocks[2].runs.map((r) => [r.text, r.sizePt]), [['x', 12], ['y', 9], ['', undefined], ['z', 12]]);
  assert.equal(blocks[3].runs[0].text, 'a\tb');
  assert.deepEqual(blocks.slice(4, 7).map((b) => [b.style, b.keepNext, b.runs[0].text, Boolean(b.runs[0].b)]),
    [['Body', true, 'S', true], ['Body', false, 'one', false], ['Quote', false, 'two', false]]);
  assert.deepEqual(blocks[7].runs.map((r) => r.br ? 'br' : r.text), ['first', 'br', 'second'], 'two paragraphs of a div are two lines, not one word');
  const runs = read('<p><a href="https://e.org"><em><strong>x</strong></em></a><span>y</span><span>y</span></p>').blocks[0].runs;
  assert.deepEqual(runs, [{ text: 'x', b: true, i: true, link: 'https://e.org' }, { text: 'yy' }]);
});

test('lists: levels come back as they went, heading items, several blocks in an item, ten deep', () => {
  const lv = (levels) => write([{ kind: 'list', items: levels.map((l, i) => ({ runs: [{ text: 'i' + i }], level: l })) }]);
  const html = lv([0, 2, 2, 0]);
  assert.equal(html, '<ul><li data-orvelpage-level="0">i0<ul><li data-orvelpage-level="2">i1<ul><li data-orvelpage-level="2">i2</li></ul></li></ul></li>' +
    '<li data-orvelpage-level="0">i3</li></ul>');
  for (const levels of [[0, 2, 2, 0], [1, 0], [0, 1, 3, 1, 0], [2, 2, 2]]) {
    assert.deepEqual(read(lv(levels)).blocks[0].items.map((i) => i.level), levels, levels.join(','));
  }
  const ol = write([{ kind: 'list', ordered: true, start: 150, items: [{ runs: [{ text: 'a' }], style: 'Heading2' }] }]);
  assert.match(ol, /^<ol start="150" style="--hang-start:150"><li data-orvelpage-level="0"><h2>a<\/h2><\/li><\/ol>$/);
  assert.doesNotMatch(write([{ kind: 'list', ordered: true, start: 5, items: [] }]), /--hang-start/);
  assert.equal(write([{ kind: 'list', ordered: true, start: 5, listFormat: 'upperLetter', items: [] }]), '<ol start="5" type="A" style="--hang-format:upper-alpha"></ol>',
    'the format is said as a property too: the engine cannot tell "a" from "A" by a selector');
  const items = read('<ul><li><p>para</p><h2>head</h2></li><li><p>one</p><p>two</p></li></ul>').blocks[0].items;
  assert.deepEqual(items.map((i) => [i.style, i.runs.map((r) => r.br ? 'br' : r.text).join('|')]),
    [[undefined, 'para'], ['Heading2', 'head'], [undefined, 'one|br|two']]);
  const deep = read('<ul><li>x'.repeat(10) + '</li></ul>'.repeat(10)).blocks[0].items.map((i) => i.level);
  assert.deepEqual(deep, [0, 1, 2, 3, 4, 5, 6, 7, 8, 8]);
});

test('tables: rows in order, spans held, padding from the cell or the table, the main size', () => {
  const rows = read('<table><thead><tr><th>h</th></tr></thead><tr><td>direct</td></tr><tbody><tr><td>body</td></tr></tbody>' +
    '<tfoot><tr><td>foot</td></tr></tfoot></table>').blocks[0];
  assert.deepEqual([rows.head.map((r) => r[0].runs[0].text), rows.rows.map((r) => r[0].runs[0].text)], [['h'], ['direct', 'body', 'foot']]);
  const spans = write([{ kind: 'table', rows: [[{ runs: [], colspan: 0, rowspan: 2000 }]] }]);
  assert.match(spans, /<td rowspan="1000"><br><\/td>/);
  const pad = write([{ kind: 'table', cellMargins: [0, 108, 0, 108], rows: [[{ runs: [{ text: 'a' }] }, { runs: [{ text: 'b' }], margins: [-1, 0, 20, -1] }]] }]);
  assert.match(pad, /<td style="padding-top:0pt;padding-left:5.4pt;padding-bottom:0pt;padding-right:5.4pt">a/);
  assert.match(pad, /<td style="padding-left:0pt;padding-bottom:1pt" data-orvelpage-mar="-1,0,20,-1">b/);
  const diag = write([{ kind: 'table', rows: [[{ runs: [{ text: 'x' }], borders: ['', '', 'single:4:auto', '', 'dashed:8:FF0000', ''] }]] }]);
  assert.match(diag, /border-bottom:0.5pt solid #000000;background-image:url\(data:image\/svg\+xml,%3Csvg/);
  assert.match(decodeURIComponent(/url\(data:image\/svg\+xml,([^)]*)\)/.exec(diag)[1]), /<line x1="0" y1="0" x2="100" y2="100" stroke="#FF0000" stroke-width="1.3" stroke-dasharray="6 3"/);
  assert.match(diag, /data-orvelpage-borders="\|\|single:4:auto\|\|dashed:8:FF0000\|"/);
  assert.deepEqual(read(diag).blocks[0].rows[0][0].borders, ['', '', 'single:4:auto', '', 'dashed:8:FF0000', '']);
  const size = (runs) => I.mainSize(runs);
  assert.equal(size([{ text: 'x'.repeat(99), sizePt: 9.5 }, { text: 'y', sizePt: 12 }]), 9.5);
  assert.equal(size([{ text: 'x'.repeat(75), sizePt: 9.5 }, { text: 'y'.repeat(25) }]), null);
  assert.equal(size([]), null);
  const cells = read('<table><tr><td>only<br></td><td><p>one</p><p>two</p></td><td><p>x<br></p><ul><li>l</li></ul></td></tr></table>').blocks[0].rows[0];
  assert.deepEqual(cells[0].runs, [{ text: 'only' }]);
  assert.deepEqual([cells[1].runs, cells[1].blocks.map((b) => b.runs[0].text)], [[], ['one', 'two']]);
  assert.deepEqual(cells[2].blocks.map((b) => b.kind), ['p', 'list']);
});

test('tables: a cell of one paragraph with a look of its own keeps it through the flow; one of plain text stays text', () => {
  const cellOf = (html) => read('<table><tr><td>' + html + '</td></tr></table>').blocks[0].rows[0][0];
  for (const html of ['one<br>', '<p>one</p>', '<div>one<br></div>', '<p style="">one</p>', '<p style="font-weight:bold">one</p>']) {
    const c = cellOf(html);
    assert.deepEqual([c.runs.map((r) => r.text), c.blocks], [['one'], undefined], html);
  }
  const kept = [
    ['<p style="margin-top:4pt;margin-bottom:6pt">t</p>', { spaceBeforePt: 4, spaceAfterPt: 6 }],
    ['<p style="margin-top:0pt">t</p>', { spaceBeforePt: 0 }],
    ['<p style="text-align:right">t</p>', { align: 'right' }],
    ['<p style="line-height:1.5">t</p>', { lineHeight: '1.5' }],
    ['<p style="margin-left:2em">t</p>', { indentEm: 2 }],
  ];
  for (const [html, look] of kept) {
    const c = cellOf(html);
    assert.deepEqual(c.runs, [], html);
    assert.equal(c.blocks.length, 1, html);
    const b = c.blocks[0];
    assert.deepEqual([b.kind, b.runs], ['p', [{ text: 't' }]], html);
    for (const [k, v] of Object.entries(look)) assert.equal(b[k], v, html + ' ' + k);
  }
  // Written from the model and read again, the cell's paragraph is the same
  // paragraph, and the cell is drawn without the table text's own spacing.
  const cell = { runs: [], align: 'center', blocks: [p('Title', { align: 'center', spaceBeforePt: 12, spaceAfterPt: 3 })] };
  const html = write([{ kind: 'table', rows: [[cell, { runs: [{ text: 'plain' }] }]] }]);
  const [back, other] = read(html).blocks[0].rows[0];
  assert.deepEqual([back.align, back.runs, back.blocks.map((b) => [b.runs[0].text, b.align, b.spaceBeforePt, b.spaceAfterPt])], ['center', [], [['Title', 'center', 12, 3]]]);
  assert.deepEqual([other.runs, other.blocks], [[{ text: 'plain' }], undefined]);
  assert.equal(write(read(html).blocks), html, 'the flow written again is the same flow');
});

// Word's own markup of an equation rides on its box and comes back as it
// went, in the text and on a line of its own; what is not one OMML equation
// is not kept, and the page makes the markup of the source instead.
test('an equation read from Word keeps its own markup through the flow', () => {
  const word = '<m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e><m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath>';
  const html = write([{ kind: 'equation', tex: 'x^2', omml: word },
    { kind: 'p', runs: [{ text: 'so ' }, { text: '', math: 'x^2', omml: word }] },
    { kind: 'equation', tex: 'y', omml: '<w:p/>' }]);
  assert.match(html, /data-orvelpage-omml="&lt;m:oMath&gt;/);
  const back = read(html);
  assert.equal(back.blocks[0].omml, word);
  assert.equal(back.blocks[1].runs[1].omml, word);
  assert.notEqual(back.blocks[2].omml, '<w:p/>');
  assert.match(back.blocks[2].omml, /^<m:oMath>.*<m:t[^>]*>y<\/m:t>/, 'made of the source instead');
});

test('without its neighbours the model keeps its fallbacks', () => {
  const bare = modelEnv([], { without: ['Equations', 'PageCharts', 'PageWrap', 'BlockIds', 'PageDoc', 'DocxPayload'] });
  const B = bare.DocModel;
  const wrap = { mode: 'square', side: 'both', dist: [0, 0, 0, 0], h: { from: 'column', align: 'left' }, v: { from: 'paragraph', offset: 0 } };
  const html = B.toFlow({ blocks: [{ kind: 'equation', tex: 'a<b' }, { kind: 'chart', chart: { type: 'bar' } }, { kind: 'chart', chartPart: { id: 'c1' }, chart: { type: 'bar' } },
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 10, heightPx: 10, wrap: wrap }, p('target', { id: '_Ref1' }),
    { kind: 'p', runs: [{ text: 'x', xref: '_Ref1' }, { text: '', math: 'x^2' }] }] }).split('\n');
  assert.match(html[0], /data-tex="a&lt;b">a&lt;b<\/div>$/, 'the equation shows its source');
  assert.equal(html[1], '', 'a chart without the chart module and without kept parts is dropped');
  assert.match(html[2], /data-orvelpage-chart="c1" data-orvelpage-unshown="chart"/);
  assert.match(html[3], /<img alt="" style="width:10px;aspect-ratio:10 \/ 10" src=/, 'a wrapped picture gets its base style only');
  assert.match(html[4], /data-block-id="_Ref1"/, 'model ids stand without the id minter');
  assert.match(html[5], /data-xref="_Ref1"/);
  assert.match(html[5], /<span class="s-math" data-tex="x\^2" contenteditable="false">x\^2<\/span>/);
  const back = plain(B.fromFlow(bare.flowOf(html.join('\n')), {}));
  assert.deepEqual([back.blocks[0].omml, back.blocks[4].runs[1].omml], ['', '']);
  assert.deepEqual([back.blocks[1].kind, back.blocks[1].chartPart], ['chart', { id: 'c1' }]);
  assert.deepEqual([back.blocks[2].kind, back.blocks[2].data, 'wrap' in back.blocks[2]], ['image', '', false],
    'without the picture reader a picture keeps its place with empty data; without the wrap module it has no wrap');
  assert.deepEqual(plain(B.furnitureFromModel({ furniture: [{ role: 'header', blocks: [p('h')] }] })), {});
  assert.deepEqual(plain(B.furnitureToModel({ header: '<div class="furniture">h</div>' }, bare.parse)), []);
});

test('a failing id minter fails the writing with its own error, and the next writing starts clean', () => {
  const failing = modelEnv([]);
  failing.window.BlockIds.mint = () => { const e = new Error('no id minter is loaded'); e.code = 'NO_MINTER'; throw e; };
  assert.throws(() => failing.DocModel.toFlow({ notes: [{ id: 'n', kind: 'foot', runs: [] }], blocks: [p('x', { id: 'a' })] }), (e) => e.code === 'NO_MINTER');
  const after = failing.DocModel.toFlow({ blocks: [{ kind: 'p', runs: [{ text: '', noteId: 'n' }] }] });
  assert.doesNotMatch(after, /data-note-kind="foot"/, 'no note kind of the failed call is left behind');
});

// The Word writer names a cross-reference target "_Ref" and the block's page
// id; read back, that bookmark gives the same page id, so a file saved twice
// names its targets the same. Any other bookmark gets a new id.
test('a target named by the Word writer keeps its page id, and other bookmarks get new ones', () => {
  const page = '01MB092R7VWPKMG0NRS5GPEWHP';
  const html = M.toFlow({ blocks: [p('mine', { id: '_Ref' + page }), p('theirs', { id: 'targetBM' }),
    { kind: 'p', runs: [{ text: 'see', xref: '_Ref' + page }, { text: 'and', xref: 'targetBM' }] }] }).split('\n');
  assert.match(html[0], new RegExp('data-block-id="' + page + '"'));
  const theirs = /data-block-id="([^"]+)"/.exec(html[1])[1];
  assert.notEqual(theirs, 'targetBM');
  assert.match(theirs, /^[0-9A-HJKMNP-TV-Z]{26}$/);
  assert.match(html[2], new RegExp('data-xref="' + page + '"[^]*data-xref="' + theirs + '"'));
});

test('a Word file\'s links in its headers and footers look as their runs say, as its flow\'s do, and keep it through a read', () => {
  const model = { furniture: [{ role: 'footer', blocks: [{ kind: 'p', style: 'Body', runs: [{ text: 'site', link: 'https://example.com', colour: '#123456' }] }] }] };
  const own = M.furnitureFromModel(model, { ownLinkLook: true }).footer;
  assert.match(own, /<a href="https:\/\/example\.com" data-orvelpage-own-look="1">/);
  assert.match(own, /\.furniture a\[data-orvelpage-own-look\] \{ color: inherit; text-decoration: none; \}/);
  assert.doesNotMatch(M.furnitureFromModel(model).footer, /<a [^>]*data-orvelpage-own-look/, 'the editor\'s own links keep its look');
  assert.doesNotMatch(write([p('x', { runs: [{ text: 'x', link: 'https://example.com' }] })]), /own-look/, 'nor does it stay set for the flow after');
  const back = plain(M.furnitureToModel({ footer: own.replace(/^[\s\S]*?(<div class="furniture">)/, '$1').replace(/<\/body>[\s\S]*$/, '') }, env.parse));
  assert.equal(back[0].blocks[0].runs[0].linkOwnLook, true);
  const sections = M.sectionFurnitureFromModel({ sections: [{ id: 's1', furniture: model.furniture }] }, { ownLinkLook: true });
  assert.match(sections.s1.footer, /<a [^>]*data-orvelpage-own-look="1"/);
});
