'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

const F = require('../../page/shell/formats.js');
global.OrvelFormats = F;
const SPEC = require('../../page/formats-page.js');

const WORD = 'docx';
const GAP = 'Fonts are not embedded in Word files yet.';

test('the page registration: two formats, 79 Word rows and the vocabulary in full', () => {
  assert.deepEqual(F.formatsFor('page').map((f) => [f.id, f.label, f.short, f.ext, f.own]),
    [['orvd', 'RuvivUdod document', 'RuvivUdod', 'orvd', true], ['docx', 'Word document', 'Word', 'docx', false]]);
  const rows = SPEC.formats[1].capabilities.features;
  const count = (s) => rows.filter((r) => r.state === s).length;
  assert.deepEqual([rows.length, count('carried'), count('writer-gap'), count('unverified'), count('format-limit')], [79, 65, 2, 12, 0]);
  assert.deepEqual(F.validateTable(SPEC.formats[1].capabilities), []);
  const k = SPEC.known;
  assert.deepEqual([k.tags.length, k.classes.length, k.attrs.length, k.attrPrefixes.length, k.styleProps.length, k.ignoreInside.length], [48, 49, 88, 2, 60, 6]);
  assert.equal(F.label('page', WORD), 'Word document (.docx)');
  assert.equal(F.label('page', 'odt'), 'odt');
  assert.equal(F.fromPath('page', '/a/b/Report.DOCX'), 'docx');
  assert.equal(F.fromPath('page', 'notes'), null);
});

test('states and reasons', async (t) => {
  const cases = [
    ['own format blocks nothing, not even an unknown id', 'orvd', 'no-such-feature', 'carried', false],
    ['Word blocks font-embedding', WORD, 'font-embedding', 'writer-gap', GAP],
    ['a restarted list is written into Word files', WORD, 'list-restart', 'carried', false],
    ['Word blocks an unknown id', WORD, 'typo-feature', 'unknown', 'This control is not in the Word document (.docx) feature list yet.'],
    ['bold stays available', WORD, 'bold', 'carried', false],
    ['an unverified row stays available', WORD, 'gallery', 'unverified', false],
    ['a format nobody registered carries everything', 'odt', 'bold', 'carried', false]
  ];
  for (const [name, fmt, id, st, reason] of cases) {
    await t.test(name, () => {
      assert.equal(F.state('page', fmt, id), st);
      assert.equal(F.blockedReason('page', fmt, id), reason);
    });
  }
  const said = [];
  assert.equal(F.allow('page', WORD, 'font-embedding', (r, id) => said.push([r, id])), false);
  assert.equal(F.allow('page', WORD, 'bold', () => said.push('no')), true);
  assert.deepEqual(said, [[GAP, 'font-embedding']]);
  assert.deepEqual(F.unknownFeatures('page', WORD, ['bold', 'x-y']), ['x-y']);
});

test('table validation lists each problem', () => {
  assert.deepEqual(F.validateTable({}), ['no features list']);
  const problems = F.validateTable({ features: [
    { id: 'a', label: 'A', state: 'carried' },
    { id: 'a', label: 'A', state: 'carried' },
    { label: 'no id', state: 'carried' },
    { id: 'b', label: 'B', state: 'maybe' },
    { id: 'c', label: 'C', state: 'unverified' },
    { id: 'd', label: 'D', state: 'writer-gap', reason: 'Word cannot hold it.', detect: '.d' },
    { id: 'e', label: 'E', state: 'format-limit', reason: 'r', undetectable: 'why' }
  ] });
  assert.deepEqual(problems, [
    'a appears twice',
    'a feature has no id or label',
    'b has state "maybe"',
    'c is unverified and says what is not known (note)',
    'c is unverified and says neither how a document using it is found (detect) nor why it cannot be (undetectable)',
    'd is a writer gap and its reason says the format cannot hold it',
    'e is a format limit with no spec citation',
    'e is a format limit with no negative control'
  ]);
  assert.throws(() => F.register('x', { formats: [] }), /needs at least the suite's own format/);
  assert.throws(() => F.register('x', { formats: [{ id: 'a', label: 'A', ext: 'a' }] }), /the first format of x must be the suite's own/);
  assert.throws(() => F.register('x', { formats: [{ id: 'a', label: 'A', ext: 'a', own: true }, { id: 'a', label: 'B', ext: 'b' }] }), /format a is registered twice for x/);
  assert.throws(() => F.register('x', { formats: [{ id: 'a', label: 'A', own: true }] }), /a format needs id, label and ext/);
});

test('vocabulary with rows accounted', () => {
  const v = F.vocabulary('page');
  for (const c of ['s-gallery', 's-card', 'doc-badge', 's-accordion', 'doc-anchor', 'doc-button']) assert.ok(v.classes.has(c), c);
  assert.ok(v.attrs.has('data-orvelpage-noproof'));
  assert.ok(v.styleProps.has('border') && v.styleProps.has('border-left-color'));
  assert.ok(!v.styleProps.has('border-radius'));
  assert.equal(v.ignoreInside, '.s-chart, .s-equation, .s-math, .s-shape, [data-orvelpage-generated], .s-contents');
});

function dom(body) {
  return new JSDOM('<!doctype html><body>' + body + '</body>').window.document;
}

test('scanning a document before a Word save', () => {
  const doc = dom('<ol start="3"><li>x</li></ol><ol start="2"><li>y</li></ol><div class="s-gallery"></div>' +
    '<p style="border: 1px solid; border-radius: 3px; margin-right: 2em; foo: 1">p</p><td style="border:1px"></td>' +
    '<img style="margin-right: 1em" src="x"><font>f</font><p class="weird" data-x="1" class="">q</p><span class=""></span>' +
    '<div class="s-chart"><unknown-el class="zzz"></unknown-el></div>');
  const losses = F.findInDocument(doc.body, 'page', WORD, { 'embedded-fonts': 2, 'xref-plain': 'x' });
  assert.deepEqual(losses.map((l) => [l.id, l.count]), [['font-embedding', 2]], 'restarted lists are written');
  const unchecked = F.notChecked([doc.body], 'page', WORD, { language: 1 });
  assert.deepEqual(unchecked.map((l) => [l.id, l.count]), [['document-language', 1], ['gallery', 1], ['chart', 1], ['paragraph-border', 1]]);
  assert.deepEqual(F.findInDocument(doc.body, 'page', 'orvd', {}), []);
  const other = F.otherContent(doc.body, 'page');
  assert.deepEqual(other, [
    { item: '<font>', count: 1 },
    { item: '<p> class weird', count: 1 },
    { item: 'attribute data-x', count: 1 },
    { item: 'style border-radius', count: 1 },
    { item: 'style foo', count: 1 },
    { item: 'style margin-right', count: 1 }
  ]);
});

test('sentences of the notice', () => {
  assert.deepEqual(F.lossSentences([{ label: 'Embedded fonts', reason: 'Fonts are not embedded in Word files yet.', count: 2 }]),
    ['Embedded fonts (2): Fonts are not embedded in Word files yet, so it would be left out.']);
  assert.equal(F.notCheckedSentence([{ label: 'Charts', count: 1 }, { label: 'Cards', count: 3 }]), 'RuvivUdod has not checked what Word keeps of: charts, cards (3).');
  assert.equal(F.notCheckedSentence([]), '');
  const eleven = Array.from({ length: 11 }, (_, i) => ({ item: 'i' + i, count: i === 0 ? 2 : 1 }));
  assert.equal(F.otherSentence(eleven), 'This document has formatting RuvivUdod does not make, from a paste, an import or a template: ' +
    'i0 (2), i1, i2, i3, i4, i5, i6, i7, and 3 more. Word may show those parts differently, so look them over in Word after saving.');
  const pics = Array.from({ length: 7 }, (_, i) => ({ number: i + 1, description: i === 0 ? 'logo' : '', what: 'its picture', detail: '', where: 'on page 1' }));
  const s = F.leftOutSentences(pics);
  assert.equal(s.length, 6);
  assert.equal(s[0], 'Picture 1 (logo) will not be in the Word file: its picture. It is on page 1.');
  assert.equal(s[5], '2 more pictures will not be in the Word file either.');
});

test('the tracker and save routing', () => {
  const heard = [];
  const tr = F.track('page', 'orvd', { onChange: (n, p, how) => heard.push([n, p, how]) });
  tr.set('docx');
  tr.set('docx');
  tr.markEdited();
  assert.throws(() => tr.set('orvd'), /the format is set before the first edit; use convert\(\) after it/);
  assert.throws(() => tr.convert('orvd'), /a format change on a document with content goes through Save as/);
  tr.convert('orvd', 'save-as');
  tr.reset('orvd');
  assert.equal(tr.edited(), false);
  const off = tr.subscribe(() => { heard.push('second'); off(); });
  tr.reset('docx');
  tr.reset('orvd');
  assert.deepEqual(heard, [['docx', 'orvd', 'set'], ['orvd', 'docx', 'save-as'], ['docx', 'orvd', 'reset'], 'second', ['orvd', 'docx', 'reset']]);
  assert.throws(() => F.track('page', 'odt'), /unknown format odt for page/);
  assert.deepEqual(F.routeSave({ app: 'page', format: WORD, path: '' }), { action: 'pick', format: WORD, extensions: ['docx', 'orvd'] });
  assert.deepEqual(F.routeSave({ app: 'page', format: WORD, path: 'f1' }), { action: 'write', path: 'f1', format: WORD });
  assert.equal(F.routeSave({ app: 'page', format: 'orvd', path: 'f1', saveAs: true }).action, 'pick');
});

test('controls out of reach and back', async () => {
  const { window } = new JSDOM('<!doctype html><body><button id="b" data-feature="font-embedding" title="Old">N</button>' +
    '<button id="d" data-feature="font-embedding" disabled>D</button><a id="m" data-feature="font-embedding">menu</a>' +
    '<button id="ok" data-feature="bold">B</button></body>');
  const doc = window.document;
  const blocked = [];
  const r = F.apply(doc, 'page', WORD, { onBlocked: (reason, id) => blocked.push(id) });
  assert.deepEqual(r, { blocked: 3, unknown: [] });
  const b = doc.getElementById('b');
  assert.deepEqual([b.disabled, b.title, b.getAttribute('aria-disabled'), b.classList.contains('ov-format-blocked')], [true, GAP, 'true', true]);
  assert.equal(doc.getElementById(b.getAttribute('aria-describedby')).textContent, GAP);
  F.apply(doc, 'page', WORD, {});
  assert.equal(b.dataset.formatTitle, 'Old', 'applying twice keeps the first tooltip');
  const m = doc.getElementById('m');
  const ev = new window.MouseEvent('click', { bubbles: true, cancelable: true });
  let reached = false;
  m.addEventListener('click', () => { reached = true; });
  m.dispatchEvent(ev);
  assert.deepEqual([reached, ev.defaultPrevented, blocked], [false, true, ['font-embedding']]);
  b.disabled = false;
  await new Promise((res) => setTimeout(res, 0));
  assert.equal(b.disabled, true, 'a blocked control stays disabled');
  F.apply(doc, 'page', 'orvd', {});
  assert.deepEqual([b.disabled, b.title, b.hasAttribute('aria-disabled'), b.hasAttribute('aria-describedby')], [false, 'Old', false, false]);
  assert.equal(doc.getElementById('d').disabled, true, 'a control the page disabled itself stays disabled');
  assert.equal(doc.getElementById('ok').disabled, false);
  const stop = F.watch(doc, 'page', () => WORD, {});
  const late = doc.createElement('div');
  late.innerHTML = '<button data-feature="font-embedding">late</button>';
  doc.body.appendChild(late);
  await new Promise((res) => setTimeout(res, 0));
  assert.equal(late.firstChild.disabled, true, 'a control drawn later is put out of reach');
  stop();
});

test('picker, label and the loss notice', async () => {
  const { window } = new JSDOM('<!doctype html><body><div id="p"></div><span id="l"></span></body>');
  global.document = window.document;
  try {
    const chosen = [];
    const picker = F.mountPicker(window.document.getElementById('p'), { app: 'page', onChoose: (id) => chosen.push(id) });
    const cards = window.document.querySelectorAll('.ov-format-card');
    assert.deepEqual([...cards].map((c) => c.getAttribute('aria-checked')), ['true', 'false']);
    cards[1].click();
    assert.deepEqual([chosen, picker.selected(), cards[1].classList.contains('selected')], [['docx'], 'docx', true]);
    const tr = F.track('page', 'orvd');
    const label = window.document.getElementById('l');
    F.bindLabel(label, 'page', tr);
    assert.equal(label.textContent, 'RuvivUdod document (.orvd)');
    tr.reset('docx');
    assert.equal(label.textContent, 'Word document (.docx)');
    assert.equal(await F.confirmLoss({ losses: [] }), 'go');
    const asked = F.confirmLoss({ intent: 'save', losses: [{ label: 'X', reason: 'R.', count: 1 }], offerCopy: true, fileLabel: 'Word file' });
    const dlg = window.document.querySelector('.ov-format-loss');
    assert.equal(dlg.querySelector('h2').textContent, 'Before this replaces the Word file');
    assert.deepEqual([...dlg.querySelectorAll('button')].map((b) => b.textContent), ['Save as another file', 'Save over it', 'Cancel']);
    dlg.querySelectorAll('button')[0].click();
    assert.equal(await asked, 'copy');
    assert.equal(window.document.querySelector('.ov-format-loss'), null);
  } finally {
    delete global.document;
  }
});
