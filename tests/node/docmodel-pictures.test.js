'use strict';
// Pictures in the page: crops and turns on the element and drawn by its
// style, the picture's own data behind a preview or the placeholder, image
// tags read from text as the engine reads them, previews filled into old
// documents, and picture elements and drawings read back into blocks.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, plain } = require('../lib/docmodel-env.js');

const env = modelEnv(['sourceAttrs', 'imageBlock', 'drawingBlock', 'drawingsIn', 'STAND_IN', 'MOST_ORIGINAL']);
const { DocModel: M, inner: I, flowOf, window: w } = env;
const C = M.crop;
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

function img(attrs) {
  const el = w.document.createElement('img');
  for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, v);
  return el;
}

test('crops: the limits, the attribute text both ways, and the example drawn exactly', () => {
  const crops = [[[0, 0, 0, 0], null], [[1, 2, 3], null], [[49500, 0, 49500, 0], null], [[49500, 0, 49499, 0], [49500, 0, 49499, 0]],
    [[1000001, 0, 0, 0], null], [[-1000000, 0, 0, 0], [-1000000, 0, 0, 0]], [[0.5, 0, 0, 0], [1, 0, 0, 0]], [[-0.5, 0, 0, 1], [0, 0, 0, 1]],
    [['1', 0, 0, 0], null], [[NaN, 0, 0, 1], null]];
  for (const [c, want] of crops) assert.deepEqual(plain(C.cropValue(c)), want, JSON.stringify(c));
  const texts = [['0.0005 0 0 0', [1, 0, 0, 0]], ['+5 0 0 0', null], ['5. 0 0 0', null], ['10 5 10 15', [10000, 5000, 10000, 15000]],
    ['  12.345  0 0   1 ', [12345, 0, 0, 1000]], ['1 2 3', null], ['a b c d', null]];
  for (const [t, want] of texts) assert.deepEqual(plain(C.cropOf(img({ 'data-orvelpage-crop': t }))), want, t);
  for (const c of [[10000, 5000, 10000, 15000], [12345, -20000, 1, 0]]) {
    const el = C.setCrop(img(), c);
    assert.deepEqual(plain(C.cropOf(el)), c);
  }
  assert.equal(C.setCrop(img(), [12345, 0, 0, 10000]).getAttribute('data-orvelpage-crop'), '12.345 0 0 10');
  assert.equal(C.pictureCss([10000, 5000, 10000, 15000], null),
    'transform-origin:0 0;transform:translate(-12.5%, -6.25%) scale(1.25, 1.25);clip-path:inset(5% 10% 15% 10%)');
  assert.equal(C.pictureCss([10000, 5000, 10000, 15000], { rot: 5400000, flipH: true }),
    'transform-origin:0 0;transform:translate(50%, 50%) rotate(90deg) scale(-1, 1) translate(-50%, -50%) translate(-12.5%, -6.25%) scale(1.25, 1.25);' +
    'clip-path:inset(5% 10% 15% 10%)');
  assert.doesNotMatch(C.pictureCss(null, { rot: 60000 }), /clip-path/);
  assert.match(C.pictureCss([-10000, 0, 0, 0], null), /clip-path:inset\(0% 0% 0% 0%\)$/, 'a crop that only adds space clips nothing');
  assert.equal(C.pictureCss(null, null), '');
});

test('turns: one turn at most, flips by exact tokens, and the markup of each', () => {
  const t = (attrs) => plain(C.turnOf(img(attrs)));
  assert.deepEqual(t({ 'data-orvelpage-rotate': '-90' }), { rot: 16200000 });
  assert.equal(C.setTurn(img(), { rot: -5400000 }).getAttribute('data-orvelpage-rotate'), '270');
  assert.equal(t({ 'data-orvelpage-rotate': '360' }), null);
  assert.equal(t({ 'data-orvelpage-flip': 'hv' }), null);
  assert.deepEqual(t({ 'data-orvelpage-flip': 'v  h' }), { rot: 0, flipH: true, flipV: true });
  assert.deepEqual(t({ 'data-orvelpage-rotate': '0.000017' }), { rot: 1 });
  const flipOnly = C.setTurn(img(), { rot: 'x', flipV: true });
  assert.deepEqual(plain(C.turnOf(flipOnly)), { rot: 0, flipV: true });
  assert.equal(flipOnly.hasAttribute('data-orvelpage-rotate'), false);
  assert.equal(flipOnly.getAttribute('data-orvelpage-flip'), 'v');
  assert.equal(C.turnValue({ rot: 1e13 }), null);
  assert.equal(C.turnValue({ rot: 60000, flipH: 1 }).flipH, undefined, 'a flip counts only when it is exactly true');
});

test('setCrop keeps every other style property and leaves no empty style behind', () => {
  const el = img({ style: 'width:120px;aspect-ratio:120 / 60;margin-left:auto' });
  C.setCrop(el, [10000, 0, 0, 0]);
  assert.match(el.getAttribute('style'), /width: 120px.*clip-path/);
  C.setCrop(el, null);
  assert.equal(el.getAttribute('style'), 'width: 120px; aspect-ratio: 120 / 60; margin-left: auto;');
  const bare = C.setCrop(img(), [10000, 0, 0, 0]);
  C.setCrop(bare, null);
  assert.equal(bare.hasAttribute('style'), false);
});

test('sources: a picture the engine cannot draw shows its preview or the placeholder, never its data', () => {
  assert.equal(I.sourceAttrs('image/png', PNG, ''), ' src="data:image/png;base64,' + PNG + '"');
  const cases = [
    ['image/tiff', 'data:image/png;base64,' + PNG, 'data:image/png;base64,' + PNG],
    ['image/tiff', 'data:image/jpeg;base64,' + PNG, I.STAND_IN],
    ['image/x-emf', 'data:image/svg+xml;base64,PHN2Zy8+', 'data:image/svg+xml;base64,PHN2Zy8+'],
    ['IMAGE/X-WMF', '', I.STAND_IN],
    ['image/vnd.ms-photo', 'data:image/png;base64,"><script>', I.STAND_IN],
  ];
  for (const [mime, preview, shown] of cases) {
    const el = flowOf('<img' + I.sourceAttrs(mime, 'AAAA', preview) + '>').firstElementChild;
    assert.equal(el.getAttribute('src'), shown, mime);
    assert.equal(el.getAttribute('data-orvelpage-original'), 'data:' + mime + ';base64,AAAA');
  }
  assert.match(decodeURIComponent(I.STAND_IN), /viewBox="0 0 240 120".*A picture RuvivUdod.*cannot show/);
});

test('image tags are read as the engine reads them', () => {
  const html = '<p><IMG alt=">" src="a.png" data-x=\'q"r\' src="second"><img src=b.png/x alt=c>' +
    '<img\tsrc = "c" bare =d><imgx src="no"><img src="open';
  const tags = plain(M.imgTags(html));
  assert.equal(tags.length, 4);
  assert.deepEqual([tags[0].attrs.alt.value, tags[0].attrs.src.value, tags[0].attrs['data-x'].value], ['>', 'a.png', 'q"r']);
  assert.equal(html.slice(tags[0].start, tags[0].end), '<IMG alt=">" src="a.png" data-x=\'q"r\' src="second">');
  assert.deepEqual([tags[1].attrs.src.value, tags[1].attrs.src.quoted, tags[1].attrs.alt.value], ['b.png/x', false, 'c']);
  assert.deepEqual([tags[2].attrs.src.value, tags[2].attrs.bare.value], ['c', 'd']);
  assert.equal(tags[3].attrs.src.value, 'open');
  assert.equal(tags[3].end, html.length);
  // Each closed tag agrees with the parser on what its attributes hold (the
  // parser drops a tag the text ends inside).
  const doc = new w.DOMParser().parseFromString(html, 'text/html');
  const parsed = Array.from(doc.querySelectorAll('img'), (el) => Object.fromEntries(Array.from(el.attributes, (a) => [a.name, a.value])));
  tags.slice(0, 3).forEach((tag, i) => {
    for (const [name, a] of Object.entries(tag.attrs)) assert.equal(parsed[i][name], a.value, i + ' ' + name);
  });
});

test('previews: asked once per picture, one at a time, put where the source stands', async () => {
  const tiff = 'data:image/tiff;base64,SUkqAA==';
  const emf = 'data:image/x-emf;base64,AQAAAA==';
  const preview = 'data:image/png;base64,' + PNG;
  const html = '<p><img src="x" data-orvelpage-original="' + tiff + '" width="40"><img style="width:30px" data-orvelpage-original="' + tiff + '">' +
    '<img src data-orvelpage-original="' + emf + '"><img src=' + preview + ' data-orvelpage-original="' + emf + '"><img src="data:image/png;base64,' + PNG + '"></p>';
  const asked = [];
  let busy = false;
  const r = await M.fillPreviews(html, async (original, width) => {
    assert.equal(busy, false, 'one ask at a time');
    busy = true;
    asked.push([original, width]);
    await new Promise((res) => setTimeout(res, 1));
    busy = false;
    return original === tiff ? preview : 'data:image/jpeg;base64,AAAA';
  });
  assert.deepEqual(asked, [[tiff, 40], [emf, 0]], 'the same original once; an image whose source is a preview not at all');
  assert.equal(r.made, 2);
  assert.equal(r.html, html.replace('src="x"', 'src="' + preview + '"').replace('<img style', '<img src="' + preview + '" style'));
  const failing = await M.fillPreviews(html, () => Promise.reject(new Error('no')));
  assert.deepEqual([failing.html, failing.made], [html, 0]);
  const unquoted = await M.fillPreviews('<img src=x data-orvelpage-original="' + tiff + '">', () => preview);
  assert.equal(unquoted.html, '<img src="' + preview + '" data-orvelpage-original="' + tiff + '">');
  const bare = await M.fillPreviews('<img src data-orvelpage-original="' + tiff + '">', () => preview);
  assert.equal(bare.html, '<img src="' + preview + '" data-orvelpage-original="' + tiff + '">');
  let calls = 0;
  const big = 'data:image/tiff;base64,' + 'A'.repeat(I.MOST_ORIGINAL);
  assert.equal((await M.fillPreviews('<img data-orvelpage-original="' + big + '">', () => { calls++; return preview; })).made, 0);
  assert.equal(calls, 0, 'an original over 64 MiB is not asked for');
  let open = true;
  const closed = await M.fillPreviews(html, () => { open = false; return preview; }, () => open);
  assert.deepEqual([closed.html, closed.made], [html, 0], 'a document closed while it was opened gets nothing more');
  assert.deepEqual(plain(await M.fillPreviews('<p>no pictures</p>', () => preview)), { html: '<p>no pictures</p>', made: 0 });
});

test('a picture that shows an embedded object keeps its id through the flow, in a block and in a line', () => {
  const model = { blocks: [
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20, object: 'object3' },
    { kind: 'p', runs: [{ text: 'see ' }, { text: '', picture: { mime: 'image/png', data: PNG, widthPx: 10, heightPx: 10, object: 'object4' } }] },
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20, object: 'shape1' },
    { kind: 'shape', shape: { id: 'shape2' }, widthPx: 40, heightPx: 20, object: 'diagram5' },
  ] };
  const html = M.toFlow(model);
  assert.equal(html.split('data-orvelpage-object=').length - 1, 3, 'only an object or diagram id is written');
  const back = plain(M.fromFlow(flowOf(html), {}).blocks);
  assert.equal(back[0].object, 'object3');
  assert.equal(back[1].runs.find((r) => r.picture).picture.object, 'object4');
  assert.equal(back[2].object, undefined);
  assert.deepEqual([back[3].kind, back[3].object], ['shape', 'diagram5'], 'a drawing keeps the diagram it shows');
});

test('a picture\'s outline is drawn centred on its edge and comes back through the flow; a bad one is none', () => {
  const line = { widthEmu: 76200, color: '1f2e3d' };
  const model = { blocks: [
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20, line: line },
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20,
      wrap: { mode: 'square', hRel: 'column', vRel: 'paragraph', x: 0, y: 0 }, line: line },
    { kind: 'p', runs: [{ text: 'see ' }, { text: '', picture: { mime: 'image/png', data: PNG, widthPx: 10, heightPx: 10, line: line } }] },
    { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20 },
  ] };
  const html = M.toFlow(model);
  const holder = flowOf(html);
  const pictures = [...holder.querySelectorAll('img')];
  for (const el of pictures.slice(0, 3)) {
    assert.equal(el.getAttribute('data-orvelpage-line'), '76200 1F2E3D');
    assert.equal(el.style.getPropertyValue('outline-offset'), '-4px', '8 px wide, half of it outside');
    assert.match(el.getAttribute('style'), /outline:8px solid #1F2E3D/);
  }
  assert.equal(pictures[3].hasAttribute('data-orvelpage-line'), false);
  assert.doesNotMatch(pictures[3].getAttribute('style'), /outline/, 'a picture without a line draws none');
  const back = plain(M.fromFlow(holder, {}).blocks);
  const want = { widthEmu: 76200, color: '1F2E3D' };
  assert.deepEqual(back[0].line, want);
  assert.deepEqual(back[1].line, want);
  assert.deepEqual(back[2].runs.find((r) => r.picture).picture.line, want);
  assert.equal(back[3].line, undefined);
  for (const bad of [{ widthEmu: 0, color: '000000' }, { widthEmu: 1.5, color: '000000' }, { widthEmu: 20116801, color: '000000' },
    { widthEmu: 9525, color: '#00000' }, { widthEmu: 9525, color: '000000" onload="x' }, { widthEmu: '9525', color: '000000' }]) {
    const out = M.toFlow({ blocks: [{ kind: 'image', mime: 'image/png', data: PNG, widthPx: 4, heightPx: 4, line: bad }] });
    assert.doesNotMatch(out, /outline|data-orvelpage-line/, JSON.stringify(bad));
  }
  for (const text of ['76200', '76200 00000', '-5 000000', '123456789 000000', '0 000000'])
    assert.equal(plain(M.fromFlow(flowOf('<p class="s-figure"><img data-orvelpage-line="' + text + '" src="data:image/png;base64,' + PNG +
      '" style="width:4px"></p>'), {}).blocks)[0].line, undefined, text);
});

test('picture elements read into image blocks at the size they are drawn', () => {
  const holder = flowOf('<p data-keep-with-next="1"><img alt="a" style="width:200px;aspect-ratio:200 / 100;margin-left:0px;margin-right:auto" ' +
    'data-orvelpage-crop="10 5 10 15" data-orvelpage-rotate="90" data-orvelpage-chart="chartex7" src="data:image/png;base64,' + PNG + '"></p>');
  const b = plain(I.imageBlock(holder.querySelector('img')));
  assert.deepEqual(b, { kind: 'image', align: 'left', mime: 'image/png', data: PNG, alt: 'a', widthPx: 200, heightPx: 100,
    crop: [10000, 5000, 10000, 15000], turn: { rot: 5400000 }, chartPart: { id: 'chartex7' }, keepNext: true });
  const standIn = flowOf('<img style="width:120px;aspect-ratio:3 / 2" src="' + I.STAND_IN + '" data-orvelpage-original="data:image/tiff;base64,SUkqAA==" data-orvelpage-chart="chart3">').firstElementChild;
  const s = plain(I.imageBlock(standIn));
  assert.deepEqual([s.mime, s.data, s.widthPx, s.heightPx, s.preview, s.chartPart], ['image/tiff', 'SUkqAA==', 120, 80, undefined, undefined],
    'a placeholder has the size it is drawn at, never its own 240 by 120');
  const web = plain(I.imageBlock(img({ src: 'https://example.org/a.png' })));
  assert.deepEqual([web.mime, web.data], ['image/png', ''], 'a source that cannot be carried leaves empty data for the notice');
  // The editor's pictures can be shown by short addresses; the reader it is given reads
  // their data, in blocks and in runs, and nothing else.
  const shown = flowOf('<p><img alt="block" src="blob:test/1"></p><p>Run <img alt="run" src="blob:test/1"> on</p>');
  const read = (o) => JSON.stringify(plain(M.fromFlow(shown, {}, o).blocks));
  const given = read({ pictureSource: (el) => (el.getAttribute('src') === 'blob:test/1' ? 'data:image/png;base64,' + PNG : el.getAttribute('src')) });
  assert.equal(given.split(PNG).length - 1, 2, 'both pictures carry their data');
  assert.ok(!read({}).includes(PNG), 'without the reader, the address is all the element holds');
});

test('drawings: an svg of a chart or of the editor is none; one not drawn by the caller is named in brackets', () => {
  const flow = flowOf('<div class="s-chart"><svg xmlns="http://www.w3.org/2000/svg"></svg></div><p><svg xmlns="http://www.w3.org/2000/svg"><title> Sales </title></svg>' +
    '<svg xmlns="http://www.w3.org/2000/svg" aria-label="Map"></svg><span data-orvelpage-generated="x"><svg xmlns="http://www.w3.org/2000/svg"></svg></span></p>');
  assert.equal(I.drawingsIn(flow.firstElementChild).length, 0);
  const drawings = I.drawingsIn(flow.lastElementChild);
  assert.equal(drawings.length, 2);
  assert.deepEqual(plain(I.drawingBlock(drawings[0])).runs, [{ text: '[Sales]' }]);
  const pictures = new w.Map([[drawings[1], { data: PNG, widthPx: 30, heightPx: 20 }]]);
  const read = plain(M.fromFlow(flow, {}, { drawings: pictures }).blocks);
  assert.deepEqual(read.map((b) => b.kind + ':' + (b.alt || b.runs[0].text)), ['p:[Chart]', 'p:[Sales]', 'image:Map'],
    'a chart without its picture, and a paragraph of drawings only, give their bracketed names and pictures');
  assert.deepEqual(plain(I.drawingBlock(w.document.createElementNS('http://www.w3.org/2000/svg', 'svg'))).runs, [{ text: '[Drawing]' }]);
});

test('hex reads the colour forms the page meets', () => {
  for (const [v, want] of [['rgb(10, 11, 12)', '0A0B0C'], ['RGBA(255 0 16 / 0.5)', 'FF0010'], ['#abc', 'AABBCC'], ['#A1b2C3', 'A1B2C3'],
    ['red', ''], ['', ''], [null, ''], ['#abcd', '']]) assert.equal(M.hex(v), want, String(v));
  assert.equal(M.esc('a&<>"\''), 'a&amp;&lt;&gt;&quot;\'');
});

// A size read from Word (EMU over 9525) goes to the page and back to the same
// EMU, so a picture saved twice is written at the same size; whole pixels
// would move it by up to half a pixel on every save.
test('a picture read from Word comes back from the page at its size to the EMU', () => {
  const cases = [[5274310, 943702], [8675819, 1548000], [5760720, 3459972], [5731510, 2094206], [952500, 952500]];
  for (const [cx, cy] of cases) {
    const html = M.toFlow({ blocks: [{ kind: 'image', mime: 'image/png', data: PNG, widthPx: cx / 9525, heightPx: cy / 9525 }] });
    const back = plain(M.fromFlow(flowOf(html), {})).blocks[0];
    assert.deepEqual([Math.round(back.widthPx * 9525), Math.round(back.heightPx * 9525)], [cx, cy], html);
  }
});

// A picture that is a link stands inside an element a, in its figure or in
// its line, and comes back with its link; a link of any other scheme than
// the flow carries is left out, the picture kept.
test('a picture that is a link stands in its link in the flow and comes back with it', () => {
  const pic = (link) => Object.assign({ text: '', picture: { mime: 'image/png', data: PNG, widthPx: 10, heightPx: 10 } }, link ? { link } : {});
  const cases = [
    ['https://example.org/a?b=1&c=2', 'https://example.org/a?b=1&c=2'],
    ['mailto:someone@example.org', 'mailto:someone@example.org'],
    ['javascript:alert(1)', undefined],
    ['file:///etc/passwd', undefined],
    ['data:text/html,<b>x</b>', undefined],
    ['', undefined],
  ];
  for (const [link, want] of cases) {
    const model = { blocks: [
      { kind: 'image', mime: 'image/png', data: PNG, widthPx: 40, heightPx: 20, keepNext: true, link: link },
      { kind: 'p', runs: [{ text: 'see ' }, pic(link), { text: ' here' }] },
    ] };
    const html = M.toFlow(model);
    assert.equal(html.split('<a ').length - 1, want ? 2 : 0, link + ': ' + html);
    if (want) {
      const flow = flowOf(html);
      assert.equal(flow.querySelector('p.s-figure > a > img').parentElement.getAttribute('href'), want);
      assert.ok(flow.querySelector('p:not(.s-figure) > a > img.doc-inline-picture'), html);
    }
    assert.doesNotMatch(html, /javascript:|file:|data:text/, link);
    const back = plain(M.fromFlow(flowOf(html), {}).blocks);
    assert.deepEqual([back[0].kind, back[0].link, back[0].keepNext, back[0].data], ['image', want, true, PNG], link);
    const runs = back[1].runs;
    assert.deepEqual(runs.map((r) => r.text), ['see ', '', ' here'], link);
    assert.equal(runs[1].picture.data, PNG);
    assert.equal(runs[1].link, want, link);
    assert.equal(runs[0].link, undefined, 'the text beside the picture is no link');
  }
});

// A picture in a footnote or an endnote stands in its note's item, in its
// link, and comes back from the flow in its place in the note.
test('a picture in a note stands in the note and comes back with its link', () => {
  const pic = (link) => Object.assign({ text: '', picture: { mime: 'image/png', data: PNG, widthPx: 100, heightPx: 50, alt: 'logo' } },
    link ? { link } : {});
  const notes = [
    { id: 'f', kind: 'foot', runs: [{ text: 'see ' }, pic('https://example.org/one'), { text: ' and' }, { text: '', br: true }, pic()] },
    { id: 'e', kind: 'end', runs: [pic('https://example.org/two')] },
  ];
  const html = M.toFlow({ blocks: [{ kind: 'p', runs: [{ text: 'x' }, { text: '', noteId: 'f' }, { text: '', noteId: 'e' }] }], notes });
  const flow = flowOf(html);
  assert.equal(flow.querySelectorAll('ol.s-footnotes[data-note-kind="foot"] > li img.doc-inline-picture').length, 2, html);
  assert.equal(flow.querySelector('ol.s-footnotes:not([data-note-kind]) > li > a > img').parentElement.getAttribute('href'),
    'https://example.org/two');
  const back = plain(M.fromFlow(flow, {}).notes);
  assert.deepEqual(back.map((n) => n.runs.map((r) => (r.picture ? 'picture ' + r.picture.widthPx + 'x' + r.picture.heightPx + ' ' +
    r.picture.alt + ' ' + (r.link || '') : r.br ? 'br' : r.text))),
  [['see ', 'picture 100x50 logo https://example.org/one', ' and', 'br', 'picture 100x50 logo '],
    ['picture 100x50 logo https://example.org/two']]);
  assert.equal(back[0].runs[1].picture.data, PNG);
});
