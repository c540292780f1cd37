'use strict';
// Inserting into the flow: blocks and units after the caret's block, tables, charts
// and equations redrawn in place, text boxes, page and section breaks by where the
// caret stands; columns and sidebars; badges, buttons, anchors, links, dates and
// numbered notes. Each case writes its flow with the selection in it ("|" a caret,
// "{" "}" a selection) and reads the flow back with the caret marked the same way.
const test = require('node:test');
const assert = require('node:assert/strict');
require('../../page/equations.js');
require('../../page/charts.js');
const { makeFlow } = require('./helpers/flow.js');

// The flow's markup with the selection marked, a unit's drawing left out.
function marked(f) {
  const r = f.range();
  const marks = [];
  if (r && f.flow.contains(r.startContainer)) {
    const put = (node, offset, text) => {
      const m = f.doc.createTextNode(text);
      const at = f.doc.createRange();
      at.setStart(node, offset);
      at.insertNode(m);
      marks.push(m);
    };
    if (r.collapsed) put(r.startContainer, r.startOffset, '|');
    else {
      const [sc, so, ec, eo] = [r.startContainer, r.startOffset, r.endContainer, r.endOffset];
      put(ec, eo, '}');
      put(sc, so, '{');
    }
  }
  const copy = f.flow.cloneNode(true);
  marks.forEach((m) => m.remove());
  copy.querySelectorAll('.s-equation, .s-chart').forEach((u) => { u.innerHTML = '…'; });
  return copy.innerHTML.replace(/ contenteditable="false"/g, ' ce').replace(/ data-keep-together="1"/g, ' kt');
}

const P = (t) => '<p class="s-body">' + t + '</p>';
const EMPTY = '<p class="s-body">|<br></p>';

test('blocks and units go after the caret\'s block; a unit never ends the text and the caret moves past it', async (t) => {
  const cases = [
    ['a rule with the caret in the second of three paragraphs', P('a') + P('b|') + P('c'), (C) => C.insertRule(),
      P('a') + P('b|') + '<hr>' + P('c')],
    ['a rule with the caret in a table cell goes after the table', '<table><tbody><tr><td>x|</td></tr></tbody></table>' + P('c'),
      (C) => C.insertRule(), '<table><tbody><tr><td>x|</td></tr></tbody></table><hr>' + P('c')],
    ['a rule in a column block stays inside it, after the paragraph', '<div class="s-columns" data-columns="2">' + P('a|') + P('b') + '</div>',
      (C) => C.insertRule(), '<div class="s-columns" data-columns="2">' + P('a|') + '<hr>' + P('b') + '</div>'],
    ['an equation after the last paragraph brings a paragraph that takes the caret', P('a|'), (C) => C.insertEquation('x^2'),
      P('a') + '<div class="s-equation" kt ce data-tex="x^2">…</div>' + EMPTY],
    ['a chart straight after that equation lands between the equation and its paragraph', P('a|'),
      (C) => { C.insertEquation('x'); C.insertChart(globalThis.PageCharts.sample('pie'), ''); },
      P('a') + '<div class="s-equation" kt ce data-tex="x">…</div><div class="s-chart" kt ce data-chart="' +
        JSON.stringify(globalThis.PageCharts.normalise(globalThis.PageCharts.sample('pie'))).replace(/"/g, '&quot;') + '">…</div>' + EMPTY],
    ['once the caret moved elsewhere the next unit goes after the caret\'s block', P('a|') + P('b'),
      (C, f) => { C.insertEquation('x'); f.select(f.$$('p')[1].firstChild, 1); C.insertEquation('y'); },
      P('a') + '<div class="s-equation" kt ce data-tex="x">…</div>' + P('b') +
        '<div class="s-equation" kt ce data-tex="y">…</div>' + EMPTY],
    ['a unit before a paragraph adds none and puts the caret at that paragraph\'s start', P('a|') + P('b'),
      (C) => C.insertGallery([{ url: 'data:image/png;base64,AA', alt: '' }, { url: 'data:image/png;base64,BB', alt: 'two' }]),
      P('a') + '<div class="s-gallery" kt ce><img src="data:image/png;base64,AA"><img src="data:image/png;base64,BB" alt="two"></div>' +
        P('|b')],
    ['a unit at the end of the text before the notes list brings a paragraph before the notes',
      P('a|') + '<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol>', (C) => C.insertEquation('x'),
      P('a') + '<div class="s-equation" kt ce data-tex="x">…</div>' + EMPTY + '<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol>'],
    ['a unit before another unit adds no paragraph and leaves the caret', P('a|') + '<hr contenteditable="false">',
      (C) => C.insertEquation('z'), P('a|') + '<div class="s-equation" kt ce data-tex="z">…</div><hr ce>'],
    ['without a selection a block goes to the flow\'s end, past what layout put there', P('a') + '<div data-orvelpage-generated="gap"></div>',
      (C, f) => { f.win.getSelection().removeAllRanges(); C.insertRule(); },
      P('a') + '<hr><div data-orvelpage-generated="gap"></div>'],
    ['a card takes the caret; a picture does not and keeps no empty description', P('a|'),
      (C) => { C.insertImage('data:image/png;base64,AA', ''); C.insertCard(); },
      P('a') + '<div class="s-card">|<br></div><p class="s-figure"><img src="data:image/png;base64,AA"></p>'],
    ['an accordion is written open with its heading selected', P('a|'), (C) => C.insertAccordion(),
      P('a') + '<details class="s-accordion" open="" kt><summary>{Heading}</summary><p class="s-body"><br></p></details>'],
  ];
  for (const [name, html, act, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      act(f.Commands, f);
      assert.equal(marked(f), want);
    });
  }
});

test('tables count the header row among the rows and put the caret in the first cell', async (t) => {
  const cases = [
    [3, 4, true, { head: 1, body: 2, cols: 4, caret: 'TH' }],
    [3, 4, false, { head: 0, body: 3, cols: 4, caret: 'TD' }],
    [1, 2, true, { head: 1, body: 1, cols: 2, caret: 'TH' }],
    [0, -2, false, { head: 0, body: 1, cols: 1, caret: 'TD' }],
  ];
  for (const [rows, cols, header, want] of cases) {
    await t.test(`${rows} × ${cols}${header ? ' with a header' : ''}`, () => {
      const f = makeFlow(P('a|'));
      const table = f.Commands.insertTable(rows, cols, header);
      assert.equal(table.querySelectorAll('thead tr').length, want.head);
      assert.equal(table.querySelectorAll('tbody tr').length, want.body);
      for (const tr of table.querySelectorAll('tr')) {
        assert.equal(tr.children.length, want.cols);
        for (const cell of tr.children) assert.equal(cell.innerHTML, '<br>');
      }
      assert.equal(f.range().startContainer, table.querySelector('th, td'));
      assert.equal(f.range().startContainer.tagName, want.caret);
      assert.equal(table.nextElementSibling, null, 'a table is not a unit: no paragraph is added');
    });
  }
});

test('charts and equations are redrawn in place from their source', () => {
  const charts = globalThis.PageCharts;
  const f = makeFlow(P('a|') + '<div class="s-chart" contenteditable="false" data-orvelpage-chart="c7" data-png="OLD"' +
    ' data-orvelpage-size="300,200"></div><p class="s-body">x<span class="s-math" contenteditable="false" data-tex="a">a</span></p>');
  const C = f.Commands;
  const box = f.$('.s-chart');
  const spec = charts.sample('line');
  box.setAttribute('data-chart', JSON.stringify(charts.normalise(spec)));
  C.setChart(box, spec, 'PNG1');
  assert.equal(box.getAttribute('data-orvelpage-chart'), 'c7', 'an unchanged table keeps the kept chart');
  assert.equal(box.hasAttribute('data-orvelpage-chart-changed'), false);
  assert.equal(box.getAttribute('data-png'), 'PNG1');
  assert.match(box.innerHTML, /^<svg[^>]*viewBox="0 0 300 200"/, 'drawn at the box\'s own size');
  const changed = JSON.parse(JSON.stringify(spec));
  changed.rows[0][1] = '9';
  C.setChart(box, changed, '');
  assert.equal(box.hasAttribute('data-orvelpage-chart'), false);
  assert.equal(box.getAttribute('data-orvelpage-chart-changed'), 'c7');
  assert.equal(box.hasAttribute('data-png'), false, 'an empty picture removes the old one');
  assert.deepEqual(Object.keys(JSON.parse(box.getAttribute('data-chart'))), ['type', 'title', 'columns', 'rows']);
  const inline = f.$('.s-math');
  inline.setAttribute('data-orvelpage-omml', '<m:oMath><m:r><m:t>a</m:t></m:r></m:oMath>');
  C.setEquation(inline, '\\frac{1}{2}');
  assert.equal(inline.getAttribute('data-tex'), '\\frac{1}{2}');
  assert.equal(inline.hasAttribute('data-orvelpage-omml'), false, "Word's markup was of the old source");
  assert.equal(inline.querySelector('math').getAttribute('display'), 'inline', 'an equation in the text stays inline');
  const shown = C.insertEquation('x');
  assert.equal(shown.querySelector('math').getAttribute('display'), 'block');
});

test('a text box goes into the flow after the column block or box the caret is in, placed by the wrap it is given', () => {
  const f = makeFlow('<div class="s-columns" data-columns="2">' + P('a|') + P('b') + '</div>');
  const calls = [];
  const wrap = { mode: 'square' };
  const box = f.Commands.insertTextBox(wrap, (b, w) => calls.push([b, w]));
  assert.deepEqual(calls, [[box, wrap]]);
  assert.equal(marked(f), '<div class="s-columns" data-columns="2">' + P('a') + P('b') + '</div>' +
    '<div class="s-textbox" style="width:288px">' + EMPTY + '</div><p class="s-body"><br></p>');
  assert.equal(f.Commands.textBoxOf(f.range().startContainer), box);
  assert.equal(f.Commands.textBoxOf(f.$('p').firstChild), null);
  f.select(f.$('.s-textbox p'), 0);
  f.Commands.insertTextBox(null, null);
  assert.equal(f.$$('.s-textbox').length, 2);
  assert.equal(f.flow.children[2].className, 's-textbox', 'a box asked for inside a box goes after it, in the flow');
});

test('a page break goes where the caret stands in its block', async (t) => {
  const BR = '<div class="s-pagebreak" data-page-break="1" ce></div>';
  const cases = [
    ['at the start of a heading: before it, the caret stays', P('a') + '<h2 class="s-h2">|Head</h2>', () => {},
      P('a') + BR + '<h2 class="s-h2">|Head</h2>'],
    ['at the end of a paragraph: after it, the caret into the next', P('ab|') + P('c'), () => {},
      P('ab') + BR + P('|c')],
    ['at the end of the last paragraph: a new paragraph takes the caret', P('ab|'), () => {}, P('ab') + BR + EMPTY],
    ['at the end of a paragraph before a unit: a new paragraph before the unit', P('ab|') + '<hr contenteditable="false">', () => {},
      P('ab') + BR + EMPTY + '<hr ce>'],
    ['at the end of the last paragraph, after a note marker, before the notes: a new paragraph before the notes',
      P('a<sup class="footnote-ref" contenteditable="false">1</sup>|') + '<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol>',
      () => {}, P('a<sup class="footnote-ref" ce>1</sup>') + BR + EMPTY + '<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol>'],
    ['the same before endnotes drawn at the end of the text', P('a|') + '<ol class="s-footnotes"><li>n</li></ol>', () => {},
      P('a') + BR + EMPTY + '<ol class="s-footnotes"><li>n</li></ol>'],
    ['inside a table: before the table, the caret does not move', '<table><tbody><tr><td>x|y</td></tr></tbody></table>', () => {},
      BR + '<table><tbody><tr><td>x|y</td></tr></tbody></table>'],
    ['in a list: before the list', '<ul><li>x|y</li></ul>', () => {}, BR + '<ul><li>x|y</li></ul>'],
    ['in the middle: the block is split, the second half without the ids',
      '<p class="s-body" style="color: red;" id="n" data-block-id="B1" data-merged-ids="B0">ab<b>c|d</b>e</p>', () => {},
      '<p class="s-body" style="color: red;" id="n" data-block-id="B1" data-merged-ids="B0">ab<b>c</b></p>' + BR +
        '<p class="s-body" style="color: red;">|<b>d</b>e</p>'],
    ['over a selection in the middle: the selection goes, then the split', P('a{bc}d'), () => {}, P('a') + BR + P('|d')],
    ['a paragraph holding a picture is no text block: before it', P('ab|<img src="x.png">'), () => {},
      BR + P('ab|<img src="x.png">')],
    ['a picture alone with the caret after it: before it', '<p class="s-figure"><img src="x.png">|</p>', () => {},
      BR + '<p class="s-figure"><img src="x.png">|</p>'],
    ['at the end of words written after a picture: after the paragraph, the caret on the new page',
      '<p class="s-figure"><img src="x.png">Words after it.|</p>', () => {},
      '<p class="s-figure"><img src="x.png">Words after it.</p>' + BR + EMPTY],
    ['the same when a citation ends the paragraph', '<p class="s-figure"><img src="x.png">Words ' +
      '<span class="doc-field" data-field="cite" data-cite="k">(A, 2020)</span>.|</p>' + P('next'), () => {},
      '<p class="s-figure"><img src="x.png">Words <span class="doc-field" data-field="cite" data-cite="k">(A, 2020)</span>.</p>' +
        BR + P('|next')],
    ['without a selection: at the flow\'s end with a paragraph for the caret', P('a'),
      (f) => f.win.getSelection().removeAllRanges(), P('a') + BR + EMPTY],
  ];
  for (const [name, html, setup, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      setup(f);
      const br = f.Commands.insertPageBreak();
      assert.equal(br.className, 's-pagebreak');
      assert.equal(marked(f), want);
    });
  }
  await t.test('a section break names its section', () => {
    const f = makeFlow(P('ab|'));
    const br = f.Commands.insertPageBreak('X');
    assert.equal(br.getAttribute('class'), 's-pagebreak s-sectionbreak');
    assert.equal(br.getAttribute('data-section'), 'X');
    assert.equal(br.getAttribute('data-page-break'), '1');
  });
});

test('columns: counts, gaps and rules as written, the selected blocks taken in', async (t) => {
  const cases = [
    ['two columns at a caret make a column block after the paragraph', P('a|') + P('b'), (C) => C.insertColumns(2),
      P('a') + '<div class="s-columns" data-columns="2">' + EMPTY + '</div>' + P('b')],
    ['two columns over three paragraphs take them in, ids and all; a page break stays outside',
      '<p class="s-body" data-block-id="1">{a</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>' +
        P('b') + P('c}'), (C) => C.insertColumns(2),
      '<div class="s-columns" data-columns="2"><p class="s-body" data-block-id="1">{a</p>' + P('b') + P('c}') + '</div>' +
        '<div class="s-pagebreak" data-page-break="1" ce></div>'],
    ['three columns inside two change that block', '<div class="s-columns" data-columns="2">' + P('a|') + '</div>',
      (C) => C.insertColumns(3), '<div class="s-columns" data-columns="3">' + P('a|') + '</div>'],
    ['a count of 7 gives 4, and a gap of 8 is written', P('a|'), (C) => C.insertColumns(7, { gapMm: 8, rule: true }),
      P('a') + '<div class="s-columns" data-columns="4" style="column-gap: 8mm;" data-rule="1">' + EMPTY + '</div>'],
    ['"x" gives 2 and the default gap of 6 writes none', P('a|'), (C) => C.insertColumns('x', { gapMm: 6 }),
      P('a') + '<div class="s-columns" data-columns="2">' + EMPTY + '</div>'],
    ['2.6 gives 3; gaps of 31 and 0 write none', '<div class="s-columns" data-columns="2" style="column-gap: 8mm;" data-rule="1">' + P('a|') + '</div>',
      (C, f) => { C.setColumns(f.$('.s-columns'), 2.6, { gapMm: 31 }); C.setColumns(f.$('.s-columns'), 2.6, { gapMm: 0 }); },
      '<div class="s-columns" data-columns="3">' + P('a|') + '</div>'],
    ['called without options, columns drop the gap and the rule', '<div class="s-columns" data-columns="2" style="column-gap: 8mm;" data-rule="1">' + P('a|') + '</div>',
      (C) => C.insertColumns(3), '<div class="s-columns" data-columns="3">' + P('a|') + '</div>'],
  ];
  for (const [name, html, act, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      act(f.Commands, f);
      assert.equal(marked(f), want);
    });
  }
});

test('sidebars: made round the selection, moved keeping gap and rule, given back to the text', async (t) => {
  const SIDE = (side, strip, text, extra = '') => '<div class="s-columns" data-sidebar="' + side + '"' + extra + '><div class="s-side">' +
    strip + '</div>' + text + '</div>';
  const cases = [
    ['left over two paragraphs: the first is the sidebar, the second the text', P('{a') + P('b}'), (C) => C.insertSidebar('left'),
      SIDE('left', P('{a'), P('b}'))],
    ['left over one paragraph: it is the sidebar and a new paragraph the text', P('{a}'), (C) => C.insertSidebar('left'),
      SIDE('left', P('{a}'), '<p class="s-body"><br></p>')],
    ['at a caret: an empty strip and text, the caret in the text', P('a|'), (C) => C.insertSidebar('up'),
      P('a') + SIDE('left', '<p class="s-body"><br></p>', EMPTY)],
    ['right inside a two-column block of three paragraphs: the first goes into a strip made first',
      '<div class="s-columns" data-columns="2" style="column-gap: 9mm;">' + P('a') + P('b|') + P('c') + '</div>',
      (C) => C.insertSidebar('right'), SIDE('right', P('a'), P('b|') + P('c'))],
    ['right from the ribbon on a left sidebar with a gap and a rule keeps both',
      SIDE('left', P('a'), P('b|'), ' style="--side-gap: 10mm;" data-rule="1"'), (C) => C.insertSidebar('right'),
      SIDE('right', P('a'), P('b|'), ' style="--side-gap: 10mm;" data-rule="1"')],
    ['the dialog\'s options replace them', SIDE('left', P('a'), P('b|'), ' style="--side-gap: 10mm;" data-rule="1"'),
      (C, f) => C.setSidebar(f.$('.s-columns'), 'left', { gapMm: 6, rule: false }), SIDE('left', P('a'), P('b|'))],
    ['two columns in a left sidebar put the sidebar\'s blocks first', SIDE('left', P('s1') + P('s2'), P('t|')),
      (C) => C.insertColumns(2), '<div class="s-columns" data-columns="2">' + P('s1') + P('s2') + P('t|') + '</div>'],
    ['two columns in a right sidebar put them last', SIDE('right', P('s1'), P('t|') + P('u')),
      (C) => C.insertColumns(2), '<div class="s-columns" data-columns="2">' + P('t|') + P('u') + P('s1') + '</div>'],
  ];
  for (const [name, html, act, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      act(f.Commands, f);
      assert.equal(marked(f), want);
    });
  }
  await t.test('removing a left sidebar leaves its blocks, then the text\'s, and answers the first', () => {
    const f = makeFlow(P('x') + SIDE('left', '<p class="s-body" id="s">s</p>', P('t|')) + P('y'));
    const C = f.Commands;
    assert.equal(C.columnsAtSelection(), f.$('.s-columns'));
    const first = C.removeColumns(f.$('.s-columns'));
    assert.equal(first.id, 's');
    assert.equal(marked(f), P('x') + '<p class="s-body" id="s">s</p>' + P('t|') + P('y'));
    assert.equal(C.columnsAtSelection(), null);
    assert.equal(C.removeColumns(f.$('p')), null, 'not a column block: nothing');
    assert.equal(C.removeColumns(null), null);
  });
});

test('inline insertions: badges, buttons, anchors and links at the caret or round the selection', async (t) => {
  const cases = [
    ['a badge at a caret in a word', P('wo|rd'), (C) => C.insertBadge(), P('wo<span class="doc-badge">Badge</span>|rd')],
    ['a badge round a selected word', P('a {word} b'), (C) => C.insertBadge(), P('a <span class="doc-badge">word</span>| b')],
    ['a button round a selection ignores its text', P('{go}'), (C) => C.insertButton('https://x.org', 'Go'),
      P('<a class="doc-button" href="https://x.org">go</a>|')],
    ['a button at a caret without text reads Button', P('a|'), (C) => C.insertButton('https://x.org', ''),
      P('a<a class="doc-button" href="https://x.org">Button</a>|')],
    ['a link at a caret without text shows its address; the caret stays', P('a|b'), (C) => C.insertLink('mailto:a@b.org', ''),
      P('a|<a href="mailto:a@b.org">mailto:a@b.org</a>b')],
    ['a link round a selection', P('a{bc}d'), (C) => C.insertLink('#top', 'ignored'), P('a{<a href="#top">bc</a>}d')],
    ['an anchor goes before a selected text, which stays', P('a{bc}d'), (C) => C.insertAnchor('B C'),
      P('a{<a class="doc-anchor" id="b-c"></a>bc}d')],
  ];
  for (const [name, html, act, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      act(f.Commands, f);
      assert.equal(marked(f), want);
    });
  }
  await t.test('without a selection in the flow nothing is inserted; a link is still made', () => {
    const f = makeFlow(P('a'));
    const C = f.Commands;
    assert.equal(C.insertBadge(), null);
    assert.equal(C.insertButton('https://x.org', 'x'), null);
    assert.equal(C.insertAnchor('x'), null);
    assert.equal(C.insertDate(true, ''), null);
    assert.equal(C.insertLink('https://x.org', '').outerHTML, '<a href="https://x.org">https://x.org</a>');
    assert.equal(f.html(), P('a'));
  });
});

test('anchor names are lower case, joined by one hyphen, and unique in the document', () => {
  const f = makeFlow(P('a') + '<p id="methods">x</p><p id="taken">y</p><p id="taken-2">z</p>');
  const cases = [
    ['  Methods & Data  ', 'methods-data'],
    ['---', 'anchor'],
    ['', 'anchor'],
    [null, 'anchor'],
    ['Methods', 'methods-2'],
    ['taken', 'taken-3'],
    ['Été 2024!', 't-2024'],
  ];
  for (const [name, id] of cases) assert.equal(f.Commands.anchorName(name), id, String(name));
});

test('dates: fixed as text, live as a field in its locale; opening rewrites the live ones only', () => {
  const today = (locale) => new Intl.DateTimeFormat(locale, { year: 'numeric', month: 'long', day: 'numeric' }).format(new Date());
  const f = makeFlow(P('a {word} b'));
  const C = f.Commands;
  const fixed = C.insertDate(false, 'en-GB');
  assert.equal(fixed.nodeType, 3);
  assert.equal(f.$('p').textContent, 'a ' + today('en-GB') + ' b');
  const live = C.insertDate(true, 'en-GB');
  assert.equal(live.outerHTML, '<span class="doc-field" data-field="date" data-field-locale="en-GB">' + today('en-GB') + '</span>');
  const plain = C.insertDate(true, '');
  assert.equal(plain.getAttribute('data-field-locale'), '');
  assert.equal(plain.textContent, today(undefined));
  const bad = C.insertDate(true, 'not a locale!');
  assert.equal(bad.textContent, today(undefined), 'a locale the engine refuses is written in the default one');
  // A document saved yesterday: its live dates move to today, the rest stays.
  [live, plain, bad].forEach((d) => { d.textContent = '1 January 2000'; });
  const cite = f.doc.createElement('span');
  cite.className = 'doc-field';
  cite.setAttribute('data-field', 'cite');
  cite.textContent = '(Old, 2000)';
  f.$('p').appendChild(cite);
  assert.equal(C.refreshFields(), 3);
  assert.deepEqual([live, plain, bad].map((d) => d.textContent), [today('en-GB'), today(undefined), today(undefined)]);
  assert.equal(cite.textContent, '(Old, 2000)');
  fixed.data = '2 January 2000';
  C.refreshFields();
  assert.equal(fixed.data, '2 January 2000', 'a fixed date stays as written');
  C.init(null, f.doc);
  assert.equal(C.refreshFields(), 0);
});

test('numbered notes: a list at the flow\'s end, markers 1 and 2, the text or "Note n"', () => {
  const f = makeFlow(P('a|b'));
  const C = f.Commands;
  const one = C.insertFootnote('');
  const two = C.insertFootnote('Second');
  assert.equal(one.outerHTML, '<sup class="footnote-ref" data-footnote="1">1</sup>');
  assert.equal(two.getAttribute('data-footnote'), '2');
  assert.equal(f.flow.lastElementChild.outerHTML, '<ol class="s-footnotes"><li>Note 1</li><li>Second</li></ol>');
  assert.equal(f.$('p').innerHTML, 'a<sup class="footnote-ref" data-footnote="2">2</sup><sup class="footnote-ref" data-footnote="1">1</sup>b');
  f.win.getSelection().removeAllRanges();
  C.insertFootnote('');
  assert.equal(f.$$('ol.s-footnotes li').length, 3, 'without a selection the note text is still appended');
  assert.equal(f.$$('sup').length, 2);
});
