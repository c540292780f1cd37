'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

// The neighbours Live reads from the page's globals.
const Outline = globalThis.Outline = require('../../page/outline.js');
const Live = require('../../page/live.js');

function page(html, options = {}) {
  const dom = new JSDOM('<!doctype html><body><div id="flow" contenteditable="true">' + html + '</div></body>',
    { runScripts: options.scripts ? 'dangerously' : undefined });
  const doc = dom.window.document;
  const flow = doc.getElementById('flow');
  return { dom, doc, flow, win: dom.window };
}

// Every change the call makes to the flow, counted.
function mutations(flow, fn) {
  const win = flow.ownerDocument.defaultView;
  const obs = new win.MutationObserver(() => {});
  obs.observe(flow, { subtree: true, childList: true, attributes: true, characterData: true });
  const result = fn();
  const n = obs.takeRecords().length;
  obs.disconnect();
  return { result, n };
}

function caretIn(doc, node, offset) {
  const r = doc.createRange();
  r.setStart(node, offset);
  r.collapse(true);
  const sel = doc.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
}

const rows = (flow) => Array.from(flow.querySelectorAll('nav.s-contents li'), (li) =>
  [li.className, li.querySelector('.toc-text').textContent, li.querySelector('.toc-page').textContent, li.getAttribute('data-toc-target')]);

test('a contents list follows the headings and takes its pages after layout', () => {
  Outline.setNumbering(null, null);
  const { doc, flow } = page('<p class="s-body">x</p>');
  flow.insertBefore(Live.newContents(doc), flow.firstChild);
  assert.equal(Live.structure(flow, doc), true);
  assert.deepEqual(rows(flow), [['toc-empty', 'Headings appear here as you add them.', '', null]]);

  flow.insertAdjacentHTML('beforeend', '<h2 class="s-h1" data-block-id="A">Start</h2><h3 class="s-h2" data-block-id="B">Part</h3>' +
    '<h4 class="s-h3" data-block-id="C">Deep</h4><h1 class="s-title">Title</h1><h2 class="s-h1"> </h2>');
  Live.structure(flow, doc);
  assert.deepEqual(rows(flow), [['toc-h1', 'Start', '', 'A'], ['toc-h2', 'Part', '', 'B'], ['toc-h3', 'Deep', '', 'C']]);

  const pages = new Map([['A', 1], ['B', 2], ['C', 2]]);
  const pageOf = (el) => pages.get(el.getAttribute('data-block-id')) || null;
  assert.equal(Live.pages(flow, doc, pageOf), true);
  assert.deepEqual(rows(flow).map((r) => r[2]), ['1', '2', '2']);

  // A keystroke that changes no heading changes nothing, before or after layout.
  flow.querySelector('p').textContent = 'xy';
  const quiet = mutations(flow, () => Live.structure(flow, doc) || Live.pages(flow, doc, pageOf));
  assert.deepEqual([quiet.result, quiet.n], [false, 0]);
  // The structure pass keeps the pages the rows show.
  assert.deepEqual(rows(flow).map((r) => r[2]), ['1', '2', '2']);

  // Headings moving to other pages change only the page texts.
  pages.set('B', 3);
  const li = flow.querySelectorAll('nav li')[1];
  const moved = mutations(flow, () => Live.pages(flow, doc, pageOf));
  assert.equal(moved.result, true);
  assert.equal(flow.querySelectorAll('nav li')[1], li);
  assert.equal(li.querySelector('.toc-page').textContent, '3');

  // data-levels keeps the list to its depth.
  flow.querySelector('nav').setAttribute('data-levels', '2');
  Live.structure(flow, doc);
  assert.deepEqual(rows(flow).map((r) => r[1]), ['Start', 'Part']);
});

test("a Word contents list that names styles alone leaves out headings only by their outline level", () => {
  Outline.setNumbering(null, null);
  const heads = '<h2 class="s-h1" data-block-id="A">Chapter</h2><h2 class="s-h1" data-block-id="B" data-orvelpage-outline-heading="1">Verse</h2>';
  for (const [instr, listed] of [['TOC \\h \\z \\t "Chapter,1"', ['Chapter']], ['TOC \\t "Chapter,1" \\u', ['Chapter', 'Verse']],
    ['TOC \\o "1-3" \\h', ['Chapter', 'Verse']], [null, ['Chapter', 'Verse']]]) {
    const { doc, flow } = page(heads);
    const nav = Live.newContents(doc);
    if (instr) nav.setAttribute('data-orvelpage-toc-instr', instr);
    flow.insertBefore(nav, flow.firstChild);
    Live.structure(flow, doc);
    assert.deepEqual(rows(flow).map((r) => r[1]), listed, String(instr));
  }
});

test('a contents list cut across pages is written again whole when its rows change', () => {
  const { doc, flow } = page('<nav class="s-contents" contenteditable="false"><ol><li class="toc-h1"><span class="toc-text">A</span><span class="toc-page">1</span></li></ol></nav>' +
    '<div data-orvelpage-generated="1">page foot</div>' +
    '<nav class="s-contents" data-orvelpage-cont="1"><ol><li class="toc-h1"><span class="toc-text">B</span><span class="toc-page">2</span></li></ol></nav>' +
    '<h2 class="s-h1">A</h2><h2 class="s-h1">B</h2>');
  // Same rows across the two pieces: the pages stay where they are.
  assert.equal(Live.structure(flow, doc), false);
  flow.querySelectorAll('h2')[1].textContent = 'C';
  assert.equal(Live.structure(flow, doc), true);
  assert.equal(flow.querySelectorAll('nav').length, 1);
  assert.deepEqual(rows(flow).map((r) => r.slice(1, 3)), [['A', '1'], ['C', '']]);
});

const sup = (id, kind) => '<sup class="footnote-ref" data-note-id="' + id + '"' + (kind ? ' data-note-kind="foot"' : '') + ' contenteditable="false">*</sup>';

test('notes are numbered, endnotes in Roman numerals while there are footnotes', () => {
  const { doc, flow } = page('<p>a' + sup('e1') + ' b' + sup('f1', 'foot') + ' c' + sup('e2') + '</p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f1">foot</li></ol>' +
    '<ol class="s-footnotes"><li data-note-id="e2">second</li><li data-note-id="e1">first</li></ol>');
  Live.structure(flow, doc);
  const marks = () => Array.from(flow.querySelectorAll('sup'), (s) => s.textContent + (s.getAttribute('data-footnote') || ''));
  assert.deepEqual(marks(), ['i1', '1', 'ii2']);
  const endList = () => flow.querySelector('ol.s-footnotes:not([data-note-kind])');
  assert.equal(endList().getAttribute('type'), 'i');
  assert.deepEqual(Array.from(endList().children, (li) => li.textContent), ['first', 'second']);

  flow.querySelector('sup[data-note-kind]').remove();
  Live.structure(flow, doc);
  assert.deepEqual(marks(), ['11', '22']);
  assert.equal(endList().hasAttribute('type'), false);
  // The footnote's item went with its marker, and its emptied list with it.
  assert.equal(flow.querySelector('ol[data-note-kind="foot"]'), null);
  assert.equal(Live.takeRecoveredNotes(), 0);
  assert.equal(Live.structure(flow, doc), false);
});

test('a note that came without a marker gets one at the end of the text, once', () => {
  const { doc, flow } = page('<p>one</p><p>two</p><p contenteditable="false">fixed</p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">orphan</li><li>no id yet</li><li data-note-id="n3"></li></ol>');
  Live.structure(flow, doc);
  const made = flow.querySelectorAll('p')[1].querySelectorAll('sup.footnote-ref');
  assert.equal(made.length, 2);
  assert.equal(made[0].getAttribute('data-note-kind'), 'foot');
  assert.equal(Live.takeRecoveredNotes(), 2);
  assert.equal(Live.takeRecoveredNotes(), 0);
  // The empty note without a marker is dropped; the given-back ones keep their text.
  assert.deepEqual(Array.from(flow.querySelectorAll('ol li'), (li) => li.textContent), ['orphan', 'no id yet']);
  // Deleting a marker that was seen deletes its note; nothing is given back again.
  made[0].remove();
  Live.structure(flow, doc);
  assert.equal(Live.takeRecoveredNotes(), 0);
  assert.deepEqual(Array.from(flow.querySelectorAll('ol li'), (li) => li.textContent), ['no id yet']);
  assert.equal(flow.querySelector('sup').textContent, '1');
});

test('old endnote markers that carry only a number are tied to their items', () => {
  const { doc, flow } = page('<p>a<sup class="footnote-ref" data-footnote="2">2</sup>b<sup class="footnote-ref" data-footnote="1">1</sup></p>' +
    '<ol class="s-footnotes"><li>one</li><li>two</li></ol>');
  Live.structure(flow, doc);
  const [a, b] = flow.querySelectorAll('sup');
  assert.equal(Live.noteFor(flow, a).textContent, 'two');
  assert.equal(Live.noteFor(flow, b).textContent, 'one');
  assert.deepEqual([a.textContent, b.textContent], ['1', '2']);
  assert.deepEqual(Array.from(flow.querySelectorAll('li'), (li) => li.textContent), ['two', 'one']);
});

test('inserting a note puts its marker at the caret and its item in the list; the paginator gets its text', () => {
  const { doc, flow } = page('<p>hello world</p>');
  caretIn(doc, flow.querySelector('p').firstChild, 5);
  const li = Live.insertNote(flow, doc, 'foot');
  li.textContent = 'a note';
  assert.equal(flow.querySelector('p').innerHTML.replace(/ data-note-id="[^"]+"/, ''),
    'hello<sup class="footnote-ref" contenteditable="false" data-note-kind="foot">1</sup> world');
  assert.equal(li.parentNode.getAttribute('data-note-kind'), 'foot');
  const notes = Live.footnotesIn(flow, doc, flow.querySelector('p'));
  assert.equal(notes.length, 1);
  assert.equal(notes[0].outerHTML.replace(/ data-note-id="[^"]+"/, ''), '<p class="page-note"><span class="page-note-number">1</span>a note</p>');
  const end = Live.insertNote(flow, doc, 'end');
  assert.equal(end.parentNode.hasAttribute('data-note-kind'), false);
  doc.getSelection().removeAllRanges();
  assert.equal(Live.insertNote(flow, doc, 'foot'), null);
});

// A picture in a footnote, in its link, is drawn in the note at the page's
// foot; the stored note keeps it.
test('a footnote\'s picture and its link are drawn in the note at the page\'s foot', () => {
  const picture = '<a href="https://example.org/one"><img class="doc-inline-picture" alt="logo" src="data:image/png;base64,AAAA" ' +
    'style="width:100px;height:50px"></a>';
  const { doc, flow } = page('<p>x<sup class="footnote-ref" data-note-id="f" data-note-kind="foot">1</sup></p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f">see ' + picture + ' here</li></ol>');
  const [note] = Live.footnotesIn(flow, doc, flow.querySelector('p'));
  assert.equal(note.innerHTML, '<span class="page-note-number">1</span>see ' + picture + ' here');
  assert.equal(flow.querySelector('ol.s-footnotes img').getAttribute('alt'), 'logo');
});

test('the notes of each block are found without a walk over every note list for each marker, and follow edits', () => {
  // The paginator asks for the notes of every block: a walk over the note
  // lists for each marker made a layout grow with the square of the notes.
  const n = 300;
  const body = Array.from({ length: n }, (_, i) =>
    `<p>text ${i}<sup class="footnote-ref" data-note-kind="foot" data-note-id="n${i}">${i + 1}</sup></p>`).join('');
  const items = Array.from({ length: n }, (_, i) => `<li data-note-id="n${i}">note ${i}</li>`).join('');
  const { doc, flow } = page(body + `<ol class="s-footnotes" data-note-kind="foot">${items}</ol>`);
  let queries = 0;
  const query = flow.querySelectorAll;
  flow.querySelectorAll = function (...a) {
    queries += 1;
    return query.apply(this, a);
  };
  const texts = Array.from(flow.querySelectorAll(':scope > p'), (p) => Live.footnotesIn(flow, doc, p)[0].textContent);
  queries = 0;
  const again = Array.from(flow.querySelectorAll(':scope > p'), (p) => Live.footnotesIn(flow, doc, p)[0].textContent);
  assert.deepEqual(again, texts);
  assert.equal(texts[7], '8note 7');
  assert.ok(queries <= 2, queries + ' queries of the flow for ' + n + ' blocks');
  // A note edited, moved to a list of its own or taken out is found as it is now.
  const li = flow.querySelector('li[data-note-id="n7"]');
  li.textContent = 'changed';
  const p7 = flow.querySelectorAll(':scope > p')[7];
  assert.equal(Live.footnotesIn(flow, doc, p7)[0].textContent, '8changed');
  const other = doc.createElement('ol');
  other.className = 's-footnotes';
  other.setAttribute('data-note-kind', 'foot');
  other.appendChild(li);
  flow.appendChild(other);
  assert.equal(Live.noteFor(flow, p7.querySelector('sup')), li);
  const furniture = doc.createElement('div');
  furniture.setAttribute('data-orvelpage-generated', 'notes');
  furniture.appendChild(other);
  flow.appendChild(furniture);
  assert.equal(Live.noteFor(flow, p7.querySelector('sup')), null);
  assert.equal(Live.footnotesIn(flow, doc, p7)[0].textContent, '8');
});

test('captions are numbered by kind and references follow their targets', () => {
  const { doc, flow } = page('<p><span data-field="xref" data-xref="T1" data-xref-show="label">old</span> ' +
    '<span data-field="xref" data-xref="F2" data-xref-show="position">x</span> ' +
    '<span data-field="xref" data-xref="H" data-xref-show="number">x</span> ' +
    '<span data-field="xref" data-xref="F2" data-xref-show="text">x</span> ' +
    '<span data-field="xref" data-xref="H" data-xref-show="page">p?</span> ' +
    '<span data-field="xref" data-xref="gone" data-xref-show="text">kept text</span> ' +
    '<span data-field="xref" data-xref="gone2" data-xref-show="label"></span></p>' +
    '<h2 class="s-h1">First</h2><h2 class="s-h1" data-block-id="H">Second</h2>' +
    '<p class="s-caption" data-caption-kind="figure" data-block-id="F1">: one</p>' +
    '<p class="s-caption" data-caption-kind="chart" data-block-id="F2"><span data-field="caption-label">x</span> – A chart </p>' +
    '<p class="s-caption" data-caption-kind="table" data-block-id="T1">: tab</p>' +
    '<div data-orvelpage-generated="1"><p class="s-caption" data-caption-kind="table">furniture</p></div>');
  Live.structure(flow, doc);
  const caps = Array.from(flow.querySelectorAll('p.s-caption'), (p) => [p.firstChild.textContent, p.getAttribute('data-caption-number')]);
  assert.deepEqual(caps.slice(0, 3), [['Figure 1', '1'], ['Figure 2', '2'], ['Table 1', '1']]);
  const refs = () => Array.from(flow.querySelectorAll('span[data-field="xref"]'), (s) => [s.textContent, s.getAttribute('data-xref-broken')]);
  assert.deepEqual(refs(), [['Table 1', null], ['below', null], ['2', null], ['A chart', null], ['p?', null],
    ['kept text', '1'], ['[missing reference]', '1']]);
  Live.pages(flow, doc, () => 4);
  assert.equal(refs()[4][0], '4');
  // A deleted target: the reference keeps its text and is marked broken; a new one mends it.
  flow.querySelector('[data-block-id="T1"]').remove();
  Live.structure(flow, doc);
  assert.deepEqual(refs()[0], ['Table 1', '1']);
  flow.insertAdjacentHTML('beforeend', '<p class="s-caption" data-caption-kind="table" data-block-id="T1">: again</p>');
  Live.structure(flow, doc);
  assert.deepEqual(refs()[0], ['Table 1', null]);

  assert.deepEqual(Live.targets(flow).map((t) => [t.id, t.kind, t.text, t.label]), [
    ['', 'heading', 'First', 'First'], ['H', 'heading', 'Second', 'Second'], ['F1', 'figure', 'one', 'Figure 1'],
    ['F2', 'figure', 'A chart', 'Figure 2'], ['T1', 'table', 'again', 'Table 1']]);
});

test('inserting a caption places it by what it describes, and a cross-reference at the caret', () => {
  const { doc, flow, win } = page('<p>text</p><table><tbody><tr><td>c</td></tr></tbody></table><div class="s-figure"><img src="data:,"></div>');
  globalThis.BlockIds = { mint: () => 'ID' + (++globalThis.mints) };
  globalThis.mints = 0;
  try {
    caretIn(doc, flow.querySelector('p').firstChild, 2);
    const t = Live.insertCaption(flow, doc, 'table', 'Results');
    assert.equal(t.nextElementSibling.localName, 'table');
    assert.equal(t.getAttribute('data-keep-with-next'), '1');
    assert.equal(t.textContent, 'Table 1: Results');
    caretIn(doc, flow.querySelector('.s-figure'), 0);
    const f = Live.insertCaption(flow, doc, 'nonsense', 'Pic');
    assert.equal(f.previousElementSibling.className, 's-figure');
    assert.equal(f.previousElementSibling.getAttribute('data-keep-with-next'), '1');
    assert.equal(f.getAttribute('data-block-id'), 'ID2');
    assert.equal(win.getSelection().anchorNode === f || f.contains(win.getSelection().anchorNode), true);
    caretIn(doc, flow.querySelector('p').firstChild, 4);
    const x = Live.insertXref(flow, doc, 'ID2', 'bogus');
    assert.equal(x.getAttribute('data-xref-show'), 'label');
    assert.equal(x.textContent, 'Figure 1');
    assert.equal(Live.insertXref(flow, doc, 'none', 'text').textContent, '[missing reference]');
  } finally {
    delete globalThis.BlockIds;
  }
});

test('a block placed at the caret goes before an empty line and leaves a line to write on', () => {
  const { doc, flow } = page('<p>full</p><p></p><nav contenteditable="false"></nav>');
  caretIn(doc, flow.children[1], 0);
  const a = Live.placeAtCaret(flow, doc, Live.newContents(doc));
  assert.equal(flow.children[1], a);
  caretIn(doc, flow.children[0].firstChild, 1);
  const b = Live.placeAtCaret(flow, doc, doc.createElement('section'));
  assert.equal(flow.children[1], b);
  // Placed before a block that is not editable, a new paragraph follows it.
  caretIn(doc, flow.querySelectorAll('p')[1], 0);
  const c = Live.placeAtCaret(flow, doc, doc.createElement('aside'));
  assert.equal(c.nextElementSibling.localName, 'p');
  assert.equal(c.nextElementSibling.nextElementSibling.localName, 'nav');
  // An existing block moves rather than being copied.
  caretIn(doc, flow.firstChild.firstChild, 0);
  Live.placeAtCaret(flow, doc, a);
  assert.equal(flow.querySelectorAll('nav.s-contents').length, 1);
});

test('cleaned citation HTML keeps emphasis and nothing that runs or loads', () => {
  const { doc, win } = page('', { scripts: true });
  const clean = (h) => Live.cleanHtml(doc, h).innerHTML;
  assert.equal(clean('<span style="font-weight:bold">B</span><div>x</div>y  <span class="csl-entry">e</span>'),
    '<b>B</b>x y <span class="csl-entry">e</span>');
  assert.equal(clean('<span style="font-style: italic; font-weight: 700">both</span>'), '<i><b>both</b></i>');
  assert.equal(clean('<div class="csl-left-margin">1.</div><div class="csl-right-inline">A</div>'), '1. A ');
  win.hit = 0;
  const attacks = ['<img src=x onerror="window.hit=1">', '<script>window.hit=1</script>', '<svg onload="window.hit=1"></svg>',
    '<iframe src="javascript:window.hit=1"></iframe>', '<a href="javascript:window.hit=1">link</a>',
    '<span onclick="x" style="background:url(https://e.example/)" class="a&quot;b">s</span>', '<style>*{x:url(https://e.example)}</style>',
    '<b class="ok-1">b</b><i class="x y">i</i><em data-x="1">e</em>'];
  const out = Live.cleanHtml(doc, attacks.join(''));
  assert.equal(win.hit, 0);
  for (const el of out.querySelectorAll('*')) {
    assert.ok(['i', 'b', 'em', 'strong', 'sup', 'sub', 'span', 'small'].includes(el.localName), el.localName);
    for (const a of el.attributes) assert.equal(a.name, 'class');
  }
  assert.equal(out.querySelector('[class*="&"], [class*="\\""]'), null);
  // Deep markup is copied without recursion.
  assert.equal(Live.cleanHtml(doc, '<span>'.repeat(5000) + 'deep').textContent, 'deep');
});

test('citations switch between note and running text', () => {
  const { doc, flow } = page('<p>Text <span class="doc-field" data-field="cite" data-cite="w1 w2" data-cite-locators=\'{"w1":{"locator":" 12 ","label":"chapter"},"w2":{"locator":" "}}\'>[1]</span></p>' +
    '<section data-cite-bibliography="" contenteditable="false"><h2>References</h2></section>');
  const { fields, groups } = Live.citationGroups(flow);
  assert.deepEqual(groups, [[{ id: 'w1', locator: '12', label: 'chapter' }, 'w2']]);
  const entries = [{ id: 'w1', text: 'Doe 2020', html: '<div class="csl-entry">Doe <i>2020</i></div>' }];
  Live.applyCitations(flow, doc, fields, { noteStyle: true, citations: ['Doe, p. 12'], citationsHtml: ['Doe, p. 12'], bibliography: entries }, 'note');
  const f = flow.querySelector('[data-field="cite"]');
  assert.equal(f.textContent, '1');
  assert.equal(f.previousSibling.data, 'Text');
  assert.equal(f.getAttribute('data-cite-note'), 'Doe, p. 12');
  assert.equal(flow.querySelector('.cite-bibliography-entry').innerHTML, 'Doe <i>2020</i> ');
  Live.applyCitations(flow, doc, fields, { noteStyle: false, citations: ['(Doe 2020)'], bibliography: [] }, 'apa');
  assert.equal(flow.querySelector('p').textContent, 'Text (Doe 2020)');
  assert.equal(f.hasAttribute('data-note-number'), false);
  assert.equal(flow.querySelector('.cite-bibliography-empty').textContent, 'No citations yet.');
  assert.equal(Live.applyCitations(flow, doc, fields, { noteStyle: false, citations: ['(Doe 2020)'], bibliography: [] }, 'apa'), false);
});

test('page numbers come from the page-start spacers before an element', () => {
  const { doc, flow } = page('<p id="a">a</p><div class="page-gap" data-page-start="1"></div><p id="b"><b id="c">c</b></p>' +
    '<div class="page-gap" data-page-start="2"></div><p id="d">d</p>');
  const pageOf = Live.pageFinder(flow);
  assert.deepEqual(['a', 'b', 'c', 'd'].map((id) => pageOf(doc.getElementById(id))), [1, 2, 2, 3]);
  assert.equal(pageOf(doc.createElement('p')), null);
  assert.equal(pageOf(null), null);
});

test('after a whole pass, only edits that change derived content bring the next one', () => {
  const DOC = '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' +
    '<h2 class="s-h1" data-block-id="H">Alpha</h2>' +
    '<p class="s-body" data-block-id="T">Target text</p>' +
    '<p class="s-body">Plain text</p>' +
    '<p class="s-body">See <span class="doc-field" data-field="xref" data-xref="T" data-xref-show="text" contenteditable="false">x</span>' +
    sup('f1', 'foot') + ' and' + sup('f2', 'foot') + '.</p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="f1">One.</li><li data-note-id="f2">Two.</li></ol>';
  const text = (flow, sel) => Array.from(flow.querySelectorAll(sel), (e) => e.textContent);
  // [what the edit is, the edit, whether the pass must run, what it must show after]
  const CASES = [
    ['typing in a plain paragraph', (f) => { f.querySelectorAll('p')[1].firstChild.data += 'abc'; }, false],
    ['a new plain paragraph split off by the paginator', (f, d) => {
      const piece = d.createElement('p');
      piece.setAttribute('data-orvelpage-cont', '1');
      piece.textContent = 'rest';
      const gap = d.createElement('div');
      gap.className = 'page-gap';
      gap.setAttribute('data-page-start', '2');
      f.insertBefore(gap, f.querySelectorAll('p')[2]);
      f.insertBefore(piece, gap);
    }, false],
    ['typing around a reference and a note marker', (f) => { f.querySelectorAll('p')[2].lastChild.data = ' and more.'; }, false],
    ['a reference pasted into a plain paragraph', (f) => {
      f.querySelectorAll('p')[1].insertAdjacentHTML('beforeend', ' <span class="doc-field" data-field="xref" data-xref="H" data-xref-show="text" contenteditable="false">?</span>');
    }, true, (f) => assert.deepEqual(text(f, '[data-field="xref"]'), ['Alpha', 'Target text'])],
    ['a plain paragraph restyled as body text', (f) => { f.querySelectorAll('p')[1].className = 's-body s-quote'; }, false],
    ['typing in a heading', (f) => { f.querySelector('h2').firstChild.data = 'Alphabet'; }, true,
      (f) => assert.deepEqual(text(f, '.toc-text'), ['Alphabet'])],
    ['typing in a reference\'s target', (f) => { f.querySelector('[data-block-id="T"]').firstChild.data = 'New target'; }, true,
      (f) => assert.deepEqual(text(f, '[data-field="xref"]'), ['New target'])],
    ['a heading restyled as body text', (f) => { f.querySelector('h2').className = 's-body'; }, true,
      (f) => assert.deepEqual(text(f, '.toc-text'), ['Headings appear here as you add them.'])],
    ['a paragraph restyled as a heading', (f) => { f.querySelectorAll('p')[1].className = 's-h1'; }, true,
      (f) => assert.deepEqual(text(f, '.toc-text'), ['Alpha', 'Plain text'])],
    ['a note marker deleted', (f) => { f.querySelector('sup[data-note-id="f1"]').remove(); }, true,
      (f) => assert.deepEqual([text(f, 'sup'), text(f, 'ol.s-footnotes li')], [['1'], ['Two.']])],
    ['a block deleted', (f) => { f.querySelector('[data-block-id="T"]').remove(); }, true,
      (f) => assert.equal(f.querySelector('[data-field="xref"]').getAttribute('data-xref-broken'), '1')],
    ['a heading pasted in', (f) => { f.insertAdjacentHTML('beforeend', '<h2 class="s-h1">Beta</h2>'); }, true,
      (f) => assert.deepEqual(text(f, '.toc-text'), ['Alpha', 'Beta'])],
  ];
  for (const [name, edit, runs, after] of CASES) {
    const { doc, flow } = page(DOC);
    assert.equal(Live.structure(flow, doc), true, name);
    Live.pages(flow, doc, () => 1);
    let scans = 0;
    const scan = Outline.scan;
    Outline.scan = (...a) => { scans += 1; return scan(...a); };
    try {
      edit(flow, doc);
      Live.structure(flow, doc);
    } finally {
      Outline.scan = scan;
    }
    assert.equal(scans > 0, runs, name + (runs ? ': the pass ran' : ': the pass was skipped'));
    if (after) after(flow);
  }
});

test('after layout, typing that changes nothing derived has the pages of what the last pass wrote asked again, and only those that moved written', () => {
  const DOC = '<nav class="s-contents" contenteditable="false"><ol></ol></nav>' +
    '<h2 class="s-h1" data-block-id="A">Alpha</h2><p class="s-body">Plain text</p>' +
    '<h2 class="s-h1" data-block-id="B">Beta</h2>' +
    '<p class="s-body">See page <span class="doc-field" data-field="xref" data-xref="B" data-xref-show="page" contenteditable="false">?</span>.</p>';
  const look = (flow) => [Array.from(flow.querySelectorAll('nav li'), (li) => li.textContent).join('|'),
    flow.querySelector('[data-field="xref"]').textContent];
  const cut = (f, d) => {
    const p = f.querySelector('p');
    p.setAttribute('data-orvelpage-cut', '1');
    const piece = d.createElement('p');
    piece.setAttribute('data-orvelpage-cont', '1');
    piece.appendChild(p.firstChild.splitText(5));
    p.after(piece);
  };
  const typed = (f) => { f.querySelector('p').firstChild.data += 'abc'; };
  // [what happens, an edit before the structure pass, what the layout does after it, the pages then,
  //  whether the pass after layout reads the flow again, whether it writes, the rows and the reference after]
  const CASES = [
    ['typing in a plain paragraph', typed, null, { A: 1, B: 2 }, false, false, ['Alpha1|Beta2', '2']],
    ['the layout cutting a paragraph across two pages', null, cut, { A: 1, B: 2 }, false, false, ['Alpha1|Beta2', '2']],
    ['typing that moves a heading to the next page', typed, cut, { A: 1, B: 3 }, false, true, ['Alpha1|Beta3', '3']],
    ['typing that leaves a heading\'s target off every page', typed, null, { A: 1, B: null }, true, true, ['Alpha1|Beta', '2']],
    ['typing in a heading', (f) => { f.querySelector('h2').firstChild.data = 'Alphabet'; }, null, { A: 1, B: 2 }, true, true,
      ['Alphabet1|Beta2', '2']],
  ];
  for (const [name, edit, layout, moved, reads, writes, after] of CASES) {
    const { doc, flow } = page(DOC);
    let pages = { A: 1, B: 2 };
    const pageOf = (el) => { const id = el.getAttribute('data-block-id'); return id ? pages[id] : 1; };
    Live.structure(flow, doc);
    Live.pages(flow, doc, pageOf);
    assert.deepEqual(look(flow), ['Alpha1|Beta2', '2'], name);
    if (edit) edit(flow, doc);
    Live.structure(flow, doc);
    if (layout) layout(flow, doc);
    pages = moved;
    let scans = 0;
    const scan = Outline.scan;
    Outline.scan = (...a) => { scans += 1; return scan(...a); };
    try {
      const done = mutations(flow, () => Live.pages(flow, doc, pageOf));
      if (!reads) assert.deepEqual([done.result, done.n > 0], [writes, writes], name);
    } finally {
      Outline.scan = scan;
    }
    assert.equal(scans > 0, reads, name + (reads ? ': the flow was read again' : ': only the pages were asked'));
    assert.deepEqual(look(flow), after, name);
  }
});

test('a cut the layout made in an earlier task than the next pass is no edit; a reference deleted then is', async () => {
  const DOC = '<nav class="s-contents" contenteditable="false"><ol></ol></nav><h2 class="s-h1" data-block-id="H">Alpha</h2>' +
    '<p class="s-body">See <span class="doc-field" data-field="xref" data-xref="H" data-xref-show="text" contenteditable="false">x</span> here.</p>';
  for (const [name, edit, runs] of [
    ['the tail of a paragraph moved into a piece', (f, d) => {
      const p = f.querySelector('p');
      p.setAttribute('data-orvelpage-cut', '1');
      const piece = d.createElement('p');
      piece.setAttribute('data-orvelpage-cont', '1');
      p.after(piece);
      while (p.childNodes.length > 1) piece.appendChild(p.childNodes[1]);
    }, false],
    ['a reference deleted', (f) => { f.querySelector('[data-field="xref"]').remove(); }, true],
  ]) {
    const { doc, flow } = page(DOC);
    Live.structure(flow, doc);
    Live.pages(flow, doc, () => 1);
    edit(flow, doc);
    // The watch hears of it before the next pass.
    await new Promise((r) => setTimeout(r, 0));
    let scans = 0;
    const scan = Outline.scan;
    Outline.scan = (...a) => { scans += 1; return scan(...a); };
    try {
      Live.structure(flow, doc);
    } finally {
      Outline.scan = scan;
    }
    assert.equal(scans > 0, runs, name);
  }
});

test('a reference the layout cut across two pages comes back whole, with its text once', () => {
  const P = require('../../page/paginate.js');
  const ref = (text) => '<span class="doc-field" data-field="xref" data-xref="H" data-xref-show="text" contenteditable="false">' + text + '</span>';
  // The heading's text, as the structure pass wrote it on the whole flow,
  // cut by the layout after its first word.
  const { doc, flow } = page('<h2 class="s-h1" data-block-id="H">General strategy for stuff</h2>' +
    '<p class="s-body" data-orvelpage-cut="1">See ' + ref('General') + '</p>' +
    '<div class="page-gap" data-orvelpage-generated="gap" data-page-start="1"></div>' +
    '<p class="s-body" data-orvelpage-cont="1">' + ref(' strategy for stuff') + ' above.</p>');
  P.useDocument(doc);
  Live.pages(flow, doc, () => 1);
  assert.equal(P.normalise(flow), true);
  assert.deepEqual(Array.from(flow.querySelectorAll('[data-field="xref"]'), (s) => s.textContent), ['General strategy for stuff']);
  // The heading renamed: the next pass, on the whole flow, writes it.
  flow.querySelector('h2').textContent = 'Strategy';
  Live.structure(flow, doc);
  assert.equal(flow.querySelector('[data-field="xref"]').textContent, 'Strategy');
});

test('the layout\'s cuts and their joins are not edits', () => {
  const P = require('../../page/paginate.js');
  const ref = (text) => '<span class="doc-field" data-field="xref" data-xref="H" data-xref-show="text" contenteditable="false">' + text + '</span>';
  const { doc, flow } = page('<h2 class="s-h1" data-block-id="H">Alpha beta</h2><p class="s-body">One ' + ref('x') + ' two</p>');
  P.useDocument(doc);
  Live.structure(flow, doc);
  // The layout cuts the paragraph with the reference across two pages, in
  // the reference...
  const p = flow.querySelector('p');
  p.innerHTML = 'One ' + ref('Alpha');
  p.setAttribute('data-orvelpage-cut', '1');
  p.insertAdjacentHTML('afterend', '<div class="page-gap" data-orvelpage-generated="gap" data-page-start="1"></div>' +
    '<p class="s-body" data-orvelpage-cont="1">' + ref(' beta') + ' two</p>');
  Live.pages(flow, doc, () => 1);
  // ...and puts it back before the next pass, which has nothing to do.
  assert.equal(P.normalise(flow), true);
  let scans = 0;
  const scan = Outline.scan;
  Outline.scan = (...a) => { scans += 1; return scan(...a); };
  try {
    assert.equal(Live.structure(flow, doc), false);
  } finally {
    Outline.scan = scan;
  }
  assert.equal(scans, 0);
  assert.equal(flow.querySelector('p').textContent, 'One Alpha beta two');
});
