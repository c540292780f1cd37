'use strict';
// Tab stops, wrapped and out-of-flow pictures and line numbers in a real
// layout engine, through the layout driver on the test page of
// tests/fixtures/paginate: stops within half a pixel, a picture behind the
// text on its page's bottom margin, a text box anchored before, numbers by
// count, restart and distance, passes that change nothing writing nothing,
// print's numbers in their blocks, and the pages layer painted in place.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const os = require('node:os');
const H = require('../fixtures/paginate/harness.js');

const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };
const SVG = (w, h) => 'data:image/svg+xml,' + encodeURIComponent(
  `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}"><rect width="${w}" height="${h}" fill="#9ab"/></svg>`);

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const run = (fn, arg) => h.evaluate(fn, arg);

// The document stylesheet's tab rules (the test page's own sheet has none).
async function mountWithTabs(flow, manifest) {
  await h.mount(flow, manifest || LETTER);
  await run(() => {
    const d = TestPage.state.doc;
    const s = d.createElement('style');
    s.textContent = PageDoc.documentStylesheet({}).split('\n').filter((l) => l.includes('doc-tab')).join('\n');
    d.head.appendChild(s);
  });
}

const TAB = '<span class="doc-tab">\t</span>';

test('a right stop in a section narrower than the document ends its text at the line end of the section', async () => {
  // The section's text is 240 px wide (3 in margins on Letter), the stop at
  // 600 px beyond it: the page number keeps to the line, as Word sets it.
  const flow = '<p>Document</p><div class="s-sectionbreak" data-page-break="1" data-section="N"></div>' +
    '<p class="s-body" id="n" data-orvelpage-tabs="right:9000:dot"><span id="nl">Index entry</span>' + TAB + '<span id="nt">12</span></p>';
  await mountWithTabs(flow, Object.assign({ sections: { N: { page: { size: 'Letter', margins: [25.4, 76.2, 25.4, 76.2] } } } }, LETTER));
  const got = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const box = (id) => d.getElementById(id).getBoundingClientRect();
    return { width: box('n').width, end: box('n').right - box('nt').right, drop: box('nt').top - box('nl').top };
  });
  assert.ok(Math.abs(got.width - 240) < 1, 'set in at the section\'s width: ' + got.width);
  assert.ok(Math.abs(got.end) < 1, 'the number ends ' + got.end + ' px before the line end');
  assert.ok(Math.abs(got.drop) < 1, 'the number is on the entry\'s line: ' + got.drop + ' px lower');
});

test('contents lines whose page numbers end at the line end keep them on their line when drawn magnified for paper', async () => {
  // The stop lies past the line's end, so each number ends at the line end
  // exactly. Laid out again magnified, as for paper, the tabs are measured
  // again in the finer fractions the engine then keeps, and leave the number
  // room: filled to the last fraction, or measured at the screen's size,
  // numbers went over to a line of their own.
  const entries = ['Annex', 'Glossary', 'H.\tA way forward', 'G.\tCivil society involvement in governance',
    'Introduction', 'Types of governance mechanisms', 'Special considerations', 'Box 3: Free and open software',
    'Assessing the actors against the criteria', 'Impact of the private sector on governance'];
  let flow = '';
  entries.forEach((text, k) => {
    const parts = text.split('\t');
    flow += '<p class="s-body" style="text-align:justify" data-orvelpage-tabs="left:360:dot left:900 right:12000:dot">' +
      parts.join(TAB) + TAB + '<span class="n">' + (k * 7 + 11) + '</span></p>';
  });
  // A tab with no stop of its own after it goes to the next default stop
  // (every 48 px), however magnified: the engine gives the magnified tab
  // size.
  flow += '<p class="s-body" data-orvelpage-tabs="left:360"><span>a</span>' + TAB + 'b' + TAB + '<span id="dflt">c</span></p>';
  await mountWithTabs(flow);
  const got = await run(() => {
    const root = TestPage.state.doc.documentElement;
    const flowLeft = () => TestPage.state.flow.getBoundingClientRect().left;
    const defaults = [];
    const lines = () => Array.from(TestPage.state.flow.querySelectorAll('p:has(.n)')).map((p) => {
      const n = p.querySelector('.n').getBoundingClientRect();
      const first = p.firstChild.getBoundingClientRect ? p.firstChild.getBoundingClientRect() : p.getBoundingClientRect();
      return Math.round((n.top - first.top) * 100) / 100;
    });
    const dflt = () => defaults.push(Math.round(TestPage.state.doc.getElementById('dflt').getBoundingClientRect().left - flowLeft()));
    TestPage.repaginate();
    const screen = lines();
    dflt();
    const zooms = {};
    for (const zoom of [8, 64]) {
      root.style.zoom = String(zoom);
      TestPage.repaginate();
      zooms[zoom] = lines();
      dflt();
    }
    root.style.removeProperty('zoom');
    TestPage.repaginate();
    return { screen, zooms, after: lines(), defaults };
  });
  assert.deepEqual(got.defaults, [48, 48, 48], 'the default stop at 48 px on screen, magnified 8 and 64 times: ' + got.defaults);
  // A number on its entry's line stands at most a pixel or two off its top.
  const onLine = (drops) => drops.every((d) => Math.abs(d) < 5);
  assert.ok(onLine(got.screen), 'numbers below their entries on screen: ' + got.screen);
  for (const zoom of Object.keys(got.zooms)) assert.ok(onLine(got.zooms[zoom]), 'magnified ' + zoom + ' times: ' + got.zooms[zoom]);
  assert.ok(onLine(got.after), 'on screen again: ' + got.after);
});

test('right, centre and decimal stops place their text within half a pixel, with the leader drawn', async () => {
  // 9000 twips = 600 px, 4320 = 288 px, 6480 = 432 px from the column's left edge.
  await mountWithTabs(
    '<p class="s-body" id="r" data-orvelpage-tabs="right:9000:dot">Chapter one' + TAB + '<span id="rt">12</span></p>' +
    '<p class="s-body" id="c" data-orvelpage-tabs="center:4320">x' + TAB + '<span id="ct">centred text</span></p>' +
    '<p class="s-body" id="d" data-orvelpage-tabs="decimal:6480">Total' + TAB + '<span id="dt">1234.50</span></p>' +
    '<ul><li id="li" data-orvelpage-tabs="left:1440">a' + TAB + '<span id="lt">b</span></li></ul>');
  const got = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const left = TestPage.state.flow.getBoundingClientRect().left;
    const box = (id) => d.getElementById(id).getBoundingClientRect();
    const dt = d.getElementById('dt').firstChild;
    const r = d.createRange();
    r.setStart(dt, 0);
    r.setEnd(dt, 4);
    const ul = d.querySelector('ul').getBoundingClientRect().left - parseFloat(getComputedStyle(d.querySelector('ul')).marginLeft);
    return {
      right: box('rt').right - left,
      centre: (box('ct').left + box('ct').right) / 2 - left,
      decimal: r.getBoundingClientRect().right - left,
      listStop: box('lt').left - ul,
      leader: d.querySelector('#r .doc-tab').getAttribute('data-orvelpage-leader'),
      editable: d.querySelector('#r .doc-tab').getAttribute('contenteditable'),
    };
  });
  assert.ok(Math.abs(got.right - 600) <= 0.5, 'right stop at ' + got.right);
  assert.ok(Math.abs(got.centre - 288) <= 0.5, 'centre stop at ' + got.centre);
  assert.ok(Math.abs(got.decimal - 432) <= 0.5, 'decimal point at ' + got.decimal);
  assert.ok(Math.abs(got.listStop - 96) <= 0.5, 'a list item counts from its list\'s edge: ' + got.listStop);
  assert.equal(got.leader, 'dot');
  assert.equal(got.editable, 'false');

  // A right stop past the line's end (10800 twips = 720 px on a 624 px
  // line) keeps its text on the tab's line, ending at the line's end.
  const past = await run(() => {
    const d = TestPage.state.doc;
    const p = d.createElement('p');
    p.className = 's-body';
    p.setAttribute('data-orvelpage-tabs', 'left:360:dot left:397 right:10800:dot');
    p.setAttribute('style', 'text-align:justify;margin-bottom:6pt;line-height:12.7pt');
    p.innerHTML = '<span><span style="font-size:11pt">I.<span class="doc-tab">\t</span>Introduction<span class="doc-tab">\t</span>12</span></span>';
    d.getElementById('r').after(p);
    TestPage.repaginate();
    const left = TestPage.state.flow.getBoundingClientRect().left;
    const r = d.createRange();
    r.selectNodeContents(p);
    const lines = new Set(Array.from(r.getClientRects()).filter((b) => b.width > 0).map((b) => Math.round(b.bottom)));
    return { right: r.getBoundingClientRect().right - left, lines: lines.size };
  });
  assert.equal(past.lines, 1, 'the entry stays on one line');
  assert.ok(Math.abs(past.right - 624) <= 1, 'its number ends at the line\'s end: ' + past.right);

  // Stops taken away: the tab is plain again.
  const plain = await run(() => {
    const p = TestPage.state.doc.getElementById('r');
    p.removeAttribute('data-orvelpage-tabs');
    TestPage.repaginate();
    const tab = p.querySelector('.doc-tab');
    return ['style', 'contenteditable', 'data-orvelpage-leader'].filter((a) => tab.hasAttribute(a));
  });
  assert.deepEqual(plain, []);
});

test('a picture behind the text sits on its page\'s bottom margin; a text box is placed from the paragraph before it', async () => {
  await h.mount(H.prose(3) +
    '<p class="s-figure"><img id="behind" src="' + SVG(120, 80) + '" width="120" height="80" data-wrap="behind" ' +
    'data-anchor-h="page:align:right" data-anchor-v="margin:align:bottom" ' +
    'style="position:absolute;z-index:-1;left:0px;top:0px;margin:0px"></p>' + H.prose(2) +
    '<p class="s-body" id="host">The box hangs from this paragraph.</p>' +
    '<div class="s-textbox" id="box" data-wrap="front" data-anchor-h="column:offset:30" data-anchor-v="paragraph:offset:10" ' +
    'style="position:absolute;z-index:1;left:0px;top:0px;margin:0px;width:100px;height:40px;border:1px solid #333">box</div>' +
    H.prose(2), LETTER);
  const got = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const page = d.querySelector('.ruvivudod-page').getBoundingClientRect();
    const g = TestPage.pageGeom(0);
    const pic = d.getElementById('behind').getBoundingClientRect();
    const host = d.getElementById('host').getBoundingClientRect();
    const box = d.getElementById('box').getBoundingClientRect();
    const flow = TestPage.state.flow.getBoundingClientRect();
    return {
      bottomGap: page.bottom - g.marginBottom - pic.bottom, rightGap: page.right - pic.right,
      boxTop: box.top - host.top, boxLeft: box.left - flow.left,
    };
  });
  assert.ok(Math.abs(got.bottomGap) <= 0.5, 'bottom on the margin: ' + got.bottomGap);
  assert.ok(Math.abs(got.rightGap) <= 0.5, 'right edge on the page\'s: ' + got.rightGap);
  assert.ok(Math.abs(got.boxTop - 10) <= 0.5, 'box 10 px below its paragraph: ' + got.boxTop);
  assert.ok(Math.abs(got.boxLeft - 30) <= 0.5, 'box 30 px into the column: ' + got.boxLeft);
  await h.screenshot(path.join(os.tmpdir(), 'ruvivudod-wrap-behind.png'));
});

// The numbers of the screen layer: [label, its right edge less the text's left edge].
async function numbers() {
  return run(() => {
    const layer = TestPage.state.doc.getElementById(PageLines.LAYER);
    if (!layer) return [];
    const left = TestPage.state.flow.getBoundingClientRect().left;
    return Array.from(layer.children, (s) => [s.textContent, Math.round((s.getBoundingClientRect().right - left) * 10) / 10]);
  });
}

const LINES = (n, id) => '<p class="s-body" id="' + id + '" style="line-height:20px;text-align:left">' +
  Array.from({ length: n }, (_, i) => 'line' + i).join('<br>') + '</p>';

test('line numbers by count, distance and restart; a suppressed paragraph takes none; sections start afresh', async () => {
  const flow = LINES(12, 'a') + '<p class="s-body" data-orvelpage-no-line-number>not counted<br>at all</p>' + LINES(3, 'b');
  await h.mount(flow, Object.assign({}, LETTER, { lineNumbers: { countBy: 5, distance: 720 } }));
  await run(() => TestPage.repaginate());
  const five = await numbers();
  assert.deepEqual(five.map((n) => n[0]), ['5', '10', '15']);
  for (const [, right] of five) assert.ok(Math.abs(right + 48) <= 0.6, '48 px left of the text: ' + right);

  await h.mount(flow, Object.assign({}, LETTER, { lineNumbers: { countBy: 1, distance: 0, start: 2 } }));
  await run(() => TestPage.repaginate());
  const all = await numbers();
  assert.equal(all[0][0], '3', 'Word\'s start is the number before the first');
  assert.equal(all.length, 15);
  assert.ok(Math.abs(all[0][1] + 24) <= 0.6, 'automatic distance, 24 px: ' + all[0][1]);

  // A picture the text runs round is not a line: each line beside it has its number.
  await h.mount('<p class="s-body" style="line-height:20px;text-align:left"><img src="' + SVG(160, 100) + '" width="160" ' +
    'height="100" data-wrap="square" data-wrap-side="left" style="float:right;margin:0 0 0 12px">' +
    'words beside the picture '.repeat(60) + '</p>', Object.assign({}, LETTER, { lineNumbers: { countBy: 1 } }));
  const beside = await run(() => {
    TestPage.repaginate();
    const p = TestPage.state.flow.querySelector('p');
    return { numbers: TestPage.state.doc.getElementById(PageLines.LAYER).children.length, lines: Math.round(p.getBoundingClientRect().height / 20) };
  });
  assert.equal(beside.numbers, beside.lines, 'one number per line, beside the picture too');

  // Three pages of lines: restarting per page against counting on.
  const long = LINES(50, 'p1') + LINES(50, 'p2') + LINES(50, 'p3');
  const firstOfPages = async (restart) => {
    await h.mount(long, Object.assign({}, LETTER, { lineNumbers: Object.assign({ countBy: 1 }, restart ? { restart } : {}) }));
    return run(() => {
      const r = TestPage.repaginate();
      const layer = TestPage.state.doc.getElementById(PageLines.LAYER);
      const byPage = new Map();
      for (const s of layer.children) {
        const page = Math.floor(s.getBoundingClientRect().top / (TestPage.pageGeom(0).height + 24));
        if (!byPage.has(page)) byPage.set(page, s.textContent);
      }
      return { pages: r.pages, firsts: Array.from(byPage.values()) };
    });
  };
  const perPage = await firstOfPages(null);
  assert.ok(perPage.pages >= 3);
  assert.ok(perPage.firsts.every((n) => n === '1'), 'restarts on every page: ' + perPage.firsts);
  const onward = await firstOfPages('continuous');
  assert.equal(onward.firsts[0], '1');
  assert.ok(Number(onward.firsts[1]) > 1, 'continuous counts on: ' + onward.firsts);

  // Sections: one off, then one restarting.
  const sections = LINES(2, 's0') + '<div class="s-sectionbreak" data-section="A"></div>' + LINES(2, 's1') +
    '<div class="s-sectionbreak" data-section="B"></div>' + LINES(2, 's2');
  await h.mount(sections, Object.assign({}, LETTER, {
    lineNumbers: { countBy: 1, restart: 'newSection' }, sections: { A: { noLineNumbers: true }, B: {} } }));
  await run(() => TestPage.repaginate());
  assert.deepEqual((await numbers()).map((n) => n[0]), ['1', '2', '1', '2']);
  await h.screenshot(path.join(os.tmpdir(), 'ruvivudod-line-numbers.png'));
});

// Numbers are remembered per block between passes: after each of these
// changes the layer must stand where a fresh measurement of the lines puts
// them. Several keep the block's box the same size, so only noticing the
// change itself can move the numbers.
test('numbers follow edits, style changes and hidden lists that leave a block the same size', async () => {
  const pic = '<img src="' + SVG(20, 40) + '" width="20" height="40" alt="" style="display:inline;margin:0;height:40px">';
  const flow = LINES(40, 'lead') +
    '<p class="s-body" id="moved" style="text-align:left;width:300px">' + pic + 'first ' + 'words and more '.repeat(12) + 'last</p>' +
    '<p class="s-body" id="boxed" style="line-height:20px;text-align:left;height:100px;box-sizing:border-box">one<br>two</p>' +
    '<ul id="list" style="line-height:20px"><li>item one</li><li>item two</li></ul>' + LINES(60, 'tail');
  await h.mount(flow, Object.assign({}, LETTER, { lineNumbers: { countBy: 1 } }));
  const check = () => run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const flowEl = TestPage.state.flow;
    const body = d.body.getBoundingClientRect();
    const want = [];
    for (const b of PageLines.blocksIn(flowEl)) {
      const cs = d.defaultView.getComputedStyle(b.el);
      if (cs.visibility === 'hidden' || cs.display === 'none') continue;
      for (const l of PageLines.lineBoxes(b.el)) want.push(Math.round(l.top - body.top));
    }
    const layer = d.getElementById(PageLines.LAYER);
    const got = layer ? Array.from(layer.children, (s) => Math.round(parseFloat(s.style.top))) : [];
    return { want, got, size: d.getElementById('moved').getBoundingClientRect().height };
  });
  const first = await check();
  assert.deepEqual(first.got, first.want);
  const edits = [
    ['a picture moved from the first line to the last', () => {
      const p = TestPage.state.doc.getElementById('moved');
      p.appendChild(p.querySelector('img'));
    }],
    ['a style sheet moves the lines inside a box of fixed size', () => {
      const s = TestPage.state.doc.createElement('style');
      s.textContent = '#boxed { padding-top: 30px; }';
      TestPage.state.doc.head.appendChild(s);
    }],
    ['the list around the items is hidden', () => {
      TestPage.state.doc.getElementById('list').style.visibility = 'hidden';
    }],
    ['typing adds lines to the first paragraph', () => {
      TestPage.state.doc.getElementById('lead').append(' and more words'.repeat(80));
    }],
  ];
  for (const [what, edit] of edits) {
    await run(edit);
    const now = await check();
    if (what.startsWith('a picture')) assert.equal(now.size, first.size, 'the paragraph kept its height');
    assert.deepEqual(now.got, now.want, what);
  }
});

test('a second pass over an unchanged document writes nothing', async () => {
  await mountWithTabs(LINES(30, 'a') + '<p class="s-body" data-orvelpage-tabs="right:9000:dot">Contents' + TAB + '7</p>' +
    H.prose(20), Object.assign({}, LETTER, { lineNumbers: { countBy: 1 } }));
  const seen = await run(async () => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const records = [];
    const obs = new MutationObserver((list) => { for (const m of list) records.push(m.type + ' ' + (m.target.id || m.target.nodeName)); });
    obs.observe(d.getElementById(PageLines.LAYER), { subtree: true, childList: true, attributes: true, characterData: true });
    for (const tab of d.querySelectorAll('.doc-tab')) obs.observe(tab, { attributes: true });
    TestPage.repaginate();
    await new Promise((r) => setTimeout(r, 0));
    obs.disconnect();
    return records;
  });
  assert.deepEqual(seen, []);
});

test('paragraphs with the same Word borders draw one box; a paragraph of other borders starts its own', async () => {
  const box = (fill) => 'single:8:4:000000|single:8:4:000000|single:8:4:000000|single:8:4:000000||' + fill;
  const css = '--box-top:1pt solid #000000;--box-left:1pt solid #000000;--box-bottom:1pt solid #000000;--box-right:1pt solid #000000;' +
    '--box-pt:5pt;--box-pb:5pt;--box-l:5pt;--box-r:5pt;margin:0 0 12pt';
  const p = (id, fill) => '<p class="s-body" id="' + id + '" data-orvelpage-box="' + box(fill) + '" style="' + css + ';--box-fill:#' + fill + '">Boxed ' + id + '</p>';
  await h.mount(p('a', 'FFFFCC') + p('b', 'FFFFCC') + p('c', 'EEEEEE') + '<p id="d">plain</p>', LETTER);
  const got = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const w = d.defaultView;
    return ['a', 'b', 'c'].map((id) => {
      const el = d.getElementById(id);
      const before = w.getComputedStyle(el, '::before');
      return { join: el.getAttribute('data-orvelpage-box-join'), gap: el.getAttribute('data-orvelpage-box-gap'), top: before.top,
        lineTop: before.borderTopStyle, lineBottom: before.borderBottomStyle, padTop: Math.round(parseFloat(w.getComputedStyle(el).paddingTop) * 10) / 10,
        left: Math.round(before.left.replace('px', '')), fill: before.backgroundColor };
    });
  });
  // a and b are one box: no line between them, and b's box reaches up over
  // the 12 pt (16 px) between them; c, of another fill, is a box of its own.
  // The lines' 1 pt and their 4 pt space: 6.7 px of room above the text,
  // and the box 6.7 px out to the left of it.
  assert.deepEqual(got, [
    { join: 'down', gap: null, top: '0px', lineTop: 'solid', lineBottom: 'none', padTop: 6.7, left: -7, fill: 'rgb(255, 255, 204)' },
    { join: 'up', gap: '16', top: '-16px', lineTop: 'none', lineBottom: 'solid', padTop: 0, left: -7, fill: 'rgb(255, 255, 204)' },
    { join: null, gap: null, top: '0px', lineTop: 'solid', lineBottom: 'solid', padTop: 6.7, left: -7, fill: 'rgb(238, 238, 238)' },
  ]);
});

test('boxes of cell paragraphs and list items draw with no box in the flow; an item keeps its marker, its box reaches over the hang', async () => {
  const box = 'single:8:1:FF0000||single:8:1:FF0000|||';
  const css = '--box-top:1pt solid #FF0000;--box-bottom:1pt solid #FF0000;--box-pt:2pt;--box-pb:2pt';
  const boxed = (tag, id) => '<' + tag + ' id="' + id + '" data-orvelpage-box="' + box + '" style="' + css + '">Boxed ' + id + '</' + tag + '>';
  await h.mount('<p id="plain">plain</p><ol>' + boxed('li', 'li') + '</ol><table><tbody><tr><td>' + boxed('p', 'c1') + boxed('p', 'c2') +
    '</td></tr></tbody></table>', LETTER);
  const got = await run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const w = d.defaultView;
    const li = d.getElementById('li');
    const liBox = w.getComputedStyle(li, '::after');
    const out = { marker: w.getComputedStyle(li, '::before').content, liTop: liBox.borderTopStyle,
      liLeft: Math.round(parseFloat(liBox.left)), hang: -Math.round(parseFloat(w.getComputedStyle(li, '::before').marginLeft)) };
    for (const id of ['c1', 'c2']) {
      const b = w.getComputedStyle(d.getElementById(id), '::before');
      out[id] = [d.getElementById(id).getAttribute('data-orvelpage-box-join'), b.borderTopStyle, b.borderBottomStyle];
    }
    return out;
  });
  assert.notEqual(got.marker, 'none', 'the item keeps its number');
  assert.equal(got.liTop, 'solid');
  assert.equal(got.liLeft, -got.hang, "the item's box starts at its marker");
  assert.deepEqual([got.c1, got.c2], [['down', 'solid', 'none'], ['up', 'none', 'solid']], 'the cell paragraphs are one box');
});

test('on a Word line grid each line takes whole grid lines; without one lines keep their height', async () => {
  const flow = '<p class="s-body" id="p" style="font-size:12pt;line-height:1.15">Body text</p>' +
    '<h1 id="h" style="font-size:24pt;line-height:1.15">Heading</h1><ul><li id="li" style="font-size:12pt;line-height:1.15">item</li></ul>';
  const grid = Object.assign({ sectionDirection: { kept: 'docGrid=type:lines,linePitch:312' } }, LETTER);
  const heights = async () => run(() => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    return ['p', 'h', 'li'].map((id) => Math.round(parseFloat(d.defaultView.getComputedStyle(d.getElementById(id)).lineHeight) * 10) / 10);
  });
  await h.mount(flow, grid);
  // 312 twips = 20.8 px a grid line: a line of 12 pt text (18.4 px) takes
  // one, of 24 pt (36.8 px) two; twice over, as a second layout reads the
  // lines it set.
  assert.deepEqual(await heights(), [20.8, 41.6, 20.8]);
  assert.deepEqual(await heights(), [20.8, 41.6, 20.8]);
  await h.mount(flow, LETTER);
  assert.deepEqual(await heights(), [18.4, 36.8, 18.4]);
});

test('each section sets its lines on its own grid, from each block\'s text as it is now', async () => {
  // 312 twips = 20.8 px a grid line in the document's section, 360 = 24 px
  // in section W, none in section N.
  const para = (id, more) => '<p class="s-body" id="' + id + '" style="font-size:12pt;line-height:1.15"' + (more || '') + '>Text ' + id + '</p>';
  const flow = '<p class="s-body" id="big" style="font-size:24pt;line-height:1.15"><span style="font-size:24pt">Large</span></p>' +
    para('free', ' data-orvelpage-kept="kinsoku;snapToGrid=0"') +
    '<table><tbody><tr><td><p class="s-body" id="cell" style="font-size:12pt;line-height:1.15">cell</p></td>' +
    '<td id="plain" style="font-size:12pt;line-height:1.15">text</td></tr></tbody></table>' +
    '<p class="s-body" id="east" style="font-size:12pt;line-height:1.15">\u4e1c\u9633\u5e02</p>' +
    para('exact', ' data-orvelpage-line-exact="1"').replace('line-height:1.15', 'line-height:20.7pt') +
    para('least', ' data-x="1"').replace('line-height:1.15', 'line-height:20.7pt') +
    para('half', ' data-orvelpage-line-multiple="1.5"').replace('line-height:1.15', 'line-height:20.7pt') +
    '<div class="s-sectionbreak" data-page-break="1" data-section="W"></div>' + para('wide') +
    '<div class="s-sectionbreak" data-page-break="1" data-section="N"></div>' + para('none');
  const manifest = Object.assign({
    sectionDirection: { kept: 'docGrid=type:lines,linePitch:312' },
    sections: { W: { direction: { kept: 'docGrid=type:linesAndChars,linePitch:360,charSpace:0' } }, N: { direction: { kept: 'formProt=0' } } },
  }, LETTER);
  await h.mount(flow, manifest);
  const ids = ['big', 'free', 'cell', 'plain', 'east', 'exact', 'least', 'half', 'wide', 'none'];
  const heights = async () => run((list) => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    return list.map((id) => Math.round(parseFloat(d.defaultView.getComputedStyle(d.getElementById(id)).lineHeight) * 10) / 10);
  }, ids);
  // East Asian text takes as many grid lines as a line of its own face needs.
  const eastLine = await run(() => {
    const d = TestPage.state.doc;
    const probe = d.createElement('div');
    probe.style.cssText = 'position:absolute;font-size:12pt;line-height:normal;white-space:nowrap';
    probe.style.fontFamily = d.defaultView.getComputedStyle(d.getElementById('east')).fontFamily;
    probe.textContent = '\u4e1c';
    d.body.appendChild(probe);
    const got = probe.getBoundingClientRect().height;
    probe.remove();
    return got;
  });
  const east = Math.round(Math.max(1, Math.ceil(Math.max(18.4, eastLine) / 20.8 - 0.05)) * 20.8 * 10) / 10;
  // A line of exactly 20.7 pt (27.6 px) keeps its height; one of at least
  // 20.7 pt takes two grid lines; one and a half single lines of 12 pt text
  // (18.4 px, one grid line) take one and a half grid lines.
  const want = [41.6, 18.4, 20.8, 20.8, east, 27.6, 41.6, 31.2, 24, 18.4];
  assert.deepEqual(await heights(), want);
  // The large paragraph's text made small: it takes one grid line again,
  // though its line was marked two.
  await run(() => {
    const big = TestPage.state.doc.getElementById('big');
    big.style.fontSize = '12pt';
    big.firstChild.style.fontSize = '12pt';
  });
  assert.deepEqual(await heights(), [20.8].concat(want.slice(1)));
});

test('print: pages with no gap and numbers in their blocks while the dialog is open, both back after', async () => {
  await h.mount(LINES(80, 'a'), Object.assign({}, LETTER, { lineNumbers: { countBy: 1 } }));
  const got = await run(async () => {
    TestPage.repaginate();
    const d = TestPage.state.doc;
    const host = d.getElementById('a');
    host.setAttribute('style', 'line-height:20px;text-align:left');
    const styleBefore = host.getAttribute('style');
    const during = [];
    d.defaultView.print = () => {
      const gaps = Array.from(d.querySelectorAll('.page-gap[data-page-start]'));
      during.push({
        pageTwo: d.querySelector('.ruvivudod-page:nth-child(2)').style.top,
        inBlocks: TestPage.state.flow.querySelectorAll('[data-orvelpage-generated="line-number"]').length,
        layer: !!d.getElementById(PageLines.LAYER),
        gaps: gaps.length,
      });
    };
    TestPage.printDocument();
    await new Promise((r) => setTimeout(r, 800));
    return {
      during,
      after: {
        inBlocks: TestPage.state.flow.querySelectorAll('[data-orvelpage-generated="line-number"]').length,
        layer: !!d.getElementById(PageLines.LAYER),
        style: host.getAttribute('style') === styleBefore,
        pageTwo: d.querySelector('.ruvivudod-page:nth-child(2)').style.top,
      },
    };
  });
  assert.equal(got.during.length, 1, 'the dialog opened once');
  assert.equal(got.during[0].inBlocks, 80, 'every line numbered, across the cut');
  assert.equal(got.during[0].layer, false);
  assert.ok(got.during[0].gaps >= 1);
  assert.equal(got.during[0].pageTwo, '1056px', 'no gap between pages on paper');
  assert.equal(got.after.inBlocks, 0);
  assert.equal(got.after.layer, true);
  assert.equal(got.after.style, true, 'the host\'s style is as it was');
  assert.equal(got.after.pageTwo, (1056 + 24) + 'px', 'the screen gap is back');
});

test('a header line\'s text runs on over the pieces left empty, and centred text keeps the middle', async () => {
  await h.mount('<p class="s-body">x</p>', LETTER);
  const got = await run(() => {
    const d = TestPage.state.doc;
    const long = 'Identifying public policy issues that are relevant to Internet governance';
    const header = (blocks) => {
      const parts = DocModel.furnitureFromModel({ furniture: [{ role: 'header', blocks }] });
      const html = parts.header;
      const s = d.createElement('style');
      s.textContent = /<style>([\s\S]*?)<\/style>/.exec(html)[1];
      d.head.appendChild(s);
      const box = d.createElement('div');
      box.style.cssText = 'width:600px;font-size:10pt;';
      box.innerHTML = /<body[^>]*>([\s\S]*?)<\/body>/.exec(html)[1];
      d.body.appendChild(box);
      const lineCount = (el) => {
        const r = d.createRange();
        r.selectNodeContents(el);
        return new Set(Array.from(r.getClientRects()).filter((b) => b.width > 0).map((b) => Math.round(b.bottom))).size;
      };
      const spans = Array.from(box.querySelectorAll('.line > span'));
      const out = spans.map((sp) => ({ cls: sp.className, lines: sp.textContent ? lineCount(sp) : 0, mid: (sp.getBoundingClientRect().left + sp.getBoundingClientRect().right) / 2 - box.getBoundingClientRect().left }));
      box.remove();
      s.remove();
      return out;
    };
    return {
      // Two tabs to the right stop, then the text: left and centre empty.
      right: header([{ kind: 'p', tabs: [{ pos: 8306, kind: 'right' }], runs: [{ text: '\t\t' + long }] }]),
      left: header([{ kind: 'p', tabs: [{ pos: 8306, kind: 'right' }], runs: [{ text: long + ' and its adequacy\t' }] }]),
      centred: header([{ kind: 'p', tabs: [{ pos: 4153, kind: 'center' }, { pos: 8306, kind: 'right' }], runs: [{ text: '\tPage one\t' }] }]),
    };
  });
  const texts = (list) => list.filter((s) => s.lines);
  assert.deepEqual(texts(got.right).map((s) => [s.cls, s.lines]), [['right', 1]], JSON.stringify(got.right));
  assert.deepEqual(texts(got.left).map((s) => [s.cls, s.lines]), [['left', 1]], JSON.stringify(got.left));
  const centre = got.centred.find((s) => s.cls === 'center');
  assert.ok(centre && Math.abs(centre.mid - 300) <= 1, 'centred text in the middle: ' + JSON.stringify(got.centred));
});

test('a whole layout paints the pages layer again in place: its boxes and its print-backgrounds mark follow the pages', async () => {
  const pb = '<div class="s-pagebreak" data-page-break="1"></div>';
  await h.mount('<p>a</p>' + pb + '<p>b</p>' + pb + '<p>c</p>', LETTER);
  const r = await run(() => {
    const s = TestPage.state;
    const layerOf = () => s.doc.getElementById('ruvivudod-pages');
    const look = () => ({
      boxes: layerOf().querySelectorAll(':scope > .ruvivudod-page').length,
      prints: layerOf().getAttribute('data-print-backgrounds'),
      stray: layerOf().hasAttribute('style'),
    });
    TestPage.repaginate();
    const layer = layerOf();
    const before = look();
    // Fewer pages, the backgrounds printed, and a mark the painting does not
    // write: a whole layout paints the layer afresh.
    s.flow.lastElementChild.remove();
    s.flow.lastElementChild.remove();
    s.manifest.furniture = Object.assign({}, s.manifest.furniture, { printBackgrounds: true });
    layer.setAttribute('style', 'height:1px');
    TestPage.repaginate();
    return { before, after: look(), same: layerOf() === layer };
  });
  assert.deepEqual(r.before, { boxes: 3, prints: 'off', stray: false });
  assert.deepEqual(r.after, { boxes: 2, prints: 'on', stray: false });
  assert.ok(r.same, 'the layer beside the flow is the one painted before');
});
