'use strict';
// The Insert tab and its dialogs wired into the page (jsdom), the command layer
// recorded rather than run: each control's undo step and the operation it asks
// for, the table dialog's counts, the symbol menu and its recent list, the link
// dialog's addresses, the anchor preview, the chart, columns and equation
// dialogs, section settings, a fresh note's cancel, pictures and galleries.
const test = require('node:test');
const assert = require('node:assert/strict');
const env = require('../lib/ribbon-env.js');

const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));
const plain = (x) => JSON.parse(JSON.stringify(x));

// jsdom loads no pictures: an SVG "loads" at once, and its canvas cannot paint,
// so a chart's picture comes out as the empty text.
function loadingImages(win) {
  win.Image = class {
    set src(v) { this.url = v; setTimeout(() => this.onload && this.onload(), 0); }
  };
  win.CSS = { escape: (s) => String(s).replace(/["\\]/g, '\\$&') };
}

function page(flowHtml, options) {
  const win = env.makePage(Object.assign({ beforeScripts: loadingImages }, options));
  win.localStorage.clear();
  win.__main.wireRibbon();
  const doc = env.mountFlow(win, flowHtml === undefined ? '<p class="s-body">text</p>' : flowHtml);
  const m = win.__main;
  const log = win.__log;
  const $ = (id) => win.document.getElementById(id);
  const calls = () => plain(win.__commands);
  const commits = () => plain(log.filter((e) => e[0] === 'commit').map((e) => e[1]));
  const toasts = () => plain(log.filter((e) => e[0] === 'toast').map((e) => e[1]));
  const caret = (node, offset) => env.select(doc, node, offset);
  const shown = (id) => !$(id).classList.contains('hidden');
  return { win, doc, m, log, $, calls, commits, toasts, caret, shown };
}

function reset(p) {
  p.log.length = 0;
  p.win.__commands.length = 0;
}

test('each Insert control that edits is one undo step with its label and asks for its operation', () => {
  const p = page();
  const { $, m } = p;
  const rows = [
    ['btn-columns-two', 'columns', [['insertColumns', 2]]],
    ['btn-columns-three', 'columns', [['insertColumns', 3]]],
    ['btn-columns-left', 'columns', [['insertSidebar', 'left']]],
    ['btn-columns-right', 'columns', [['insertSidebar', 'right']]],
    ['btn-insert-rule', 'rule', [['insertRule']]],
    ['btn-page-break', 'break', [['insertPageBreak']]],
    ['btn-insert-card', 'card', [['insertCard']]],
    ['btn-insert-badge', 'badge', [['insertBadge']]],
    ['btn-insert-accordion', 'accordion', [['insertAccordion']]],
  ];
  for (const [id, label, want] of rows) {
    reset(p);
    $('insert-columns').open = true;
    $(id).click();
    assert.deepEqual(p.commits(), [label], id);
    assert.deepEqual(p.calls(), want, id);
    assert.equal($('insert-columns').open, false, id + ' leaves the Columns menu closed');
  }
  reset(p);
  $('btn-line-break').click();
  assert.deepEqual(p.commits(), ['line break']);
  assert.deepEqual(plain(p.log.filter((e) => e[0] === 'exec')), [['exec', 'insertLineBreak']]);
  reset(p);
  $('btn-insert-code').click();
  const [[op, pre]] = p.win.__commands;
  assert.equal(op, 'insertBlock');
  assert.equal(pre.outerHTML, '<pre class="s-code"><br></pre>');
  assert.deepEqual(p.commits(), ['code']);
  reset(p);
  $('btn-insert-textbox').click();
  assert.deepEqual(p.commits(), ['text box']);
  const [[tb, wrap]] = p.win.__commands;
  assert.equal(tb, 'insertTextBox');
  assert.deepEqual(plain(wrap), { mode: 'square', side: '', dist: [0, 0, 12, 12], h: { from: 'column', align: 'right', offset: 0 },
    v: { from: 'paragraph', align: '', offset: 0 }, extra: '' });
  // The section break: a new section id in the manifest and a break naming it.
  m.state.manifest = { sections: { old: { break: 'nextPage', page: { size: 'A5' } } } };
  reset(p);
  $('btn-section-break').click();
  assert.deepEqual(p.commits(), ['section break']);
  const [[br, id]] = p.calls();
  assert.equal(br, 'insertPageBreak');
  assert.match(id, /^[0-9A-HJKMNP-TV-Z]{26}$/, 'a new block id names the section');
  assert.deepEqual(plain(m.state.manifest.sections), { old: { break: 'nextPage', page: { size: 'A5' } }, [id]: { break: 'nextPage' } });
  m.state.manifest = {};
  $('btn-section-break').click();
  assert.deepEqual(Object.values(plain(m.state.manifest.sections)), [{ break: 'nextPage' }], 'a document without sections gets the record');
});

test('the Date box inserts the kind chosen in the document\'s language and goes back to "Date"', () => {
  const p = page();
  p.m.state.manifest = { lang: 'de' };
  const box = p.$('insert-date');
  for (const kind of ['fixed', 'fixed', 'live', '']) {
    box.value = kind;
    box.dispatchEvent(new p.win.Event('change'));
    assert.equal(box.value, '');
  }
  assert.deepEqual(p.calls(), [['insertDate', false, 'de'], ['insertDate', false, 'de'], ['insertDate', true, 'de']]);
  assert.deepEqual(p.commits(), ['date', 'date', 'date']);
});

test('the table dialog clamps its counts; an empty, zero or wrong count gives 3', () => {
  const p = page();
  const cases = [
    ['3', '4', true, [3, 4, true]],
    ['', '0', false, [3, 3, false]],
    ['x', '-4', true, [3, 1, true]],
    ['10000000', '25', true, [60, 20, true]],
    ['2.9', '1e3', false, [2, 1, false]],
  ];
  for (const [rows, cols, header, want] of cases) {
    reset(p);
    p.$('btn-insert-table').click();
    assert.ok(p.shown('modal-table'));
    p.$('table-rows').value = rows;
    p.$('table-cols').value = cols;
    p.$('table-header').checked = header;
    p.$('table-ok').click();
    assert.deepEqual(p.calls(), [['insertTable', ...want]], `${rows} × ${cols}`);
    assert.deepEqual(p.commits(), ['table']);
    assert.equal(p.shown('modal-table'), false);
  }
  env.lockForm(p.win);
  reset(p);
  p.$('btn-insert-table').click();
  p.$('table-ok').click();
  assert.deepEqual(p.calls(), [], 'a locked form refuses');
  assert.ok(p.shown('modal-table'), 'and the dialog stays open');
});

test('the symbol menu: categories numbered from 0, a recent row of at most 12, most recent first', () => {
  const p = page();
  const { $, win } = p;
  const menu = $('symbol-menu');
  const headings = () => Array.from(menu.querySelectorAll('.symbol-heading'), (h) => h.textContent);
  const recent = () => Array.from(menu.querySelectorAll('[id^="btn-symbol-recent-"]'), (b) => b.textContent);
  assert.deepEqual(headings(), ['Currency', 'Math', 'Arrows', 'Greek', 'General punctuation']);
  assert.deepEqual(Array.from(menu.querySelectorAll('.symbol-grid'), (g) => g.children.length), [12, 38, 16, 32, 25]);
  assert.equal($('btn-symbol-0').textContent, '€');
  assert.equal($('btn-symbol-0').title, 'Insert €');
  assert.equal($('btn-symbol-100').textContent, '\u2011', 'the non-breaking hyphen');
  const arrow = Array.from(menu.querySelectorAll('.symbol-tile')).find((b) => b.textContent === '→');
  $('symbol-more').open = true;
  arrow.click();
  assert.equal($('symbol-more').open, false, 'a tile closes the menu');
  assert.deepEqual(p.commits(), ['symbol']);
  assert.deepEqual(plain(p.log.filter((e) => e[0] === 'exec')), [['exec', 'insertText']]);
  assert.equal(headings()[0], 'Recent symbols');
  assert.equal($('btn-symbol-recent-0').textContent, '→');
  assert.equal($('btn-symbol-1').textContent, '€', 'category ids go on from the recent row');
  // Thirteen different symbols: the oldest goes; one already there moves to the front.
  const tiles = Array.from(menu.querySelectorAll('.symbol-grid:last-child .symbol-tile')).slice(0, 13).map((b) => b.textContent);
  for (const sym of tiles) Array.from(menu.querySelectorAll('[id^="btn-symbol-"]:not([id^="btn-symbol-recent"])')).find((b) => b.textContent === sym).click();
  assert.deepEqual(recent(), tiles.slice(1).reverse());
  $('btn-symbol-recent-5').click();
  assert.equal(recent()[0], tiles[7]);
  assert.equal(recent().length, 12);
  assert.equal(new Set(recent()).size, 12, 'no symbol twice');
  // What storage holds decides the row.
  const stored = [['{not json', []], ['"→"', []], ['[1, "α", null, "β"]', ['α', 'β']], ['{"0": "α"}', []]];
  for (const [text, want] of stored) {
    win.localStorage.setItem('ruvivudod.symbols.recent', text);
    p.m.buildSymbolMenu();
    assert.deepEqual(recent(), want, text);
    assert.equal(headings()[0], want.length ? 'Recent symbols' : 'Currency', text);
  }
  // A storage that refuses the write: the symbol still goes in, the row stays.
  win.localStorage.setItem('ruvivudod.symbols.recent', '["α"]');
  p.m.buildSymbolMenu();
  const setItem = win.Storage.prototype.setItem;
  win.Storage.prototype.setItem = () => { throw new Error('quota'); };
  try {
    reset(p);
    $('btn-symbol-3').click();
    assert.deepEqual(p.commits(), ['symbol']);
    assert.deepEqual(recent(), ['α']);
  } finally {
    win.Storage.prototype.setItem = setItem;
  }
});

test('the link dialog takes web, mail, phone and in-document addresses only, and stays open on any other', () => {
  const p = page('<p class="s-body">text</p>');
  const { $ } = p;
  const refusal = 'A link can go to a web address (http: or https:), an email address (mailto:), a phone number (tel:) ' +
    'or a place in this document (#name).';
  const cases = [
    ['https://example.org/a?b', true], ['HTTP://EXAMPLE.ORG', true], ['mailto:a@b.org', true], ['tel:+4412345', true],
    ['#methods', true], ['  https://x.org  ', true],
    ['javascript:alert(1)', false], ['JavaScript:alert(1)', false], ['data:text/html,<b>x</b>', false],
    ['file:///etc/passwd', false], ['vbscript:x', false], ['example.org', false], ['//evil.org', false], ['ftp://x.org', false],
  ];
  for (const [href, ok] of cases) {
    reset(p);
    p.m.openLinkModal('link');
    $('link-href').value = href;
    $('link-text').value = 'Go';
    $('link-ok').click();
    if (ok) {
      assert.deepEqual(p.calls(), [['insertLink', href.trim(), 'Go']], href);
      assert.deepEqual(p.commits(), ['link'], href);
      assert.equal(p.shown('modal-link'), false, href);
    } else {
      assert.deepEqual(p.calls(), [], href);
      assert.deepEqual(p.commits(), [], href + ': no undo step');
      assert.ok(p.shown('modal-link'), href + ': the dialog stays open');
      assert.equal($('link-error').hidden, false);
      assert.equal($('link-error').textContent, refusal);
    }
  }
  // The button form; an empty address closes with nothing done.
  reset(p);
  p.m.openLinkModal('button');
  assert.equal($('link-heading').textContent, 'Button');
  assert.equal($('link-error').hidden, true, 'a fresh opening shows no refusal');
  assert.equal($('link-text').placeholder, 'leave empty to use the selection, or Button');
  $('link-href').value = 'https://x.org';
  $('link-text').value = '';
  $('link-ok').click();
  assert.deepEqual(p.calls(), [['insertButton', 'https://x.org', '']]);
  p.m.openLinkModal('link');
  $('link-href').value = '  ';
  reset(p);
  $('link-ok').click();
  assert.deepEqual([p.calls(), p.commits(), p.shown('modal-link')], [[], [], false]);
});

test('the link dialog edits a link in place; a cancelled edit leaves the next new link empty', () => {
  const p = page('<p class="s-body">see <a href="https://old.org">old</a> here</p>');
  const { $ } = p;
  const link = p.m.state.flow.querySelector('a');
  p.m.openLinkModal('link', link);
  assert.deepEqual([$('link-href').value, $('link-text').value], ['https://old.org', 'old']);
  $('link-href').value = 'javascript:void(0)';
  $('link-ok').click();
  assert.equal(link.getAttribute('href'), 'https://old.org', 'a refused address changes nothing');
  $('link-href').value = 'https://new.org';
  $('link-text').value = 'new';
  $('link-ok').click();
  assert.equal(link.outerHTML, '<a href="https://new.org">new</a>');
  p.m.openLinkModal('link');
  assert.deepEqual([$('link-href').value, $('link-text').value], ['https://new.org', 'new'], 'after a confirmed edit the fields stay');
  p.m.openLinkModal('link', link);
  p.m.closeRibbonMenus(null);
  $('modal-link').classList.add('hidden');
  p.m.openLinkModal('link');
  assert.deepEqual([$('link-href').value, $('link-text').value], ['', ''], 'after a cancelled edit they are emptied');
});

test('the anchor dialog takes its name from the selection and previews the id it will get', () => {
  const p = page('<p class="s-body">Our Methods and data here</p><p id="methods-and-data">x</p>');
  const text = p.m.state.flow.querySelector('p').firstChild;
  p.caret(text, 4);
  env.select(p.doc, text, 4, text, 20);
  p.$('btn-insert-anchor').click();
  assert.equal(p.$('anchor-name').value, 'Methods and data');
  assert.equal(p.$('anchor-preview').textContent, '#methods-and-data-2');
  p.$('anchor-name').value = '  Results & Discussion ';
  p.$('anchor-name').dispatchEvent(new p.win.Event('input'));
  assert.equal(p.$('anchor-preview').textContent, '#results-discussion');
  reset(p);
  p.$('anchor-ok').click();
  assert.deepEqual(p.calls(), [['insertAnchor', '  Results & Discussion ']]);
  assert.deepEqual(p.commits(), ['anchor']);
  env.select(p.doc, text, 0, text, 0);
  p.$('btn-insert-anchor').click();
  assert.equal(p.$('anchor-preview').textContent, '#anchor');
});

test('the chart dialog: samples by type, the grid, notes, OK and its picture', async () => {
  const p = page('<p class="s-body">a</p><div class="s-chart" contenteditable="false" data-orvelpage-size="400,200" data-chart="' +
    '{&quot;type&quot;:&quot;pie&quot;,&quot;title&quot;:&quot;T&quot;,&quot;columns&quot;:[&quot;K&quot;,&quot;V&quot;],&quot;rows&quot;:[[&quot;a&quot;,&quot;1&quot;]]}"></div>');
  const { $, m } = p;
  const grid = () => Array.from($('chart-grid').querySelectorAll('tbody tr'), (tr) => Array.from(tr.querySelectorAll('input'), (i) => i.value));
  const names = () => Array.from($('chart-grid').querySelectorAll('thead tr:first-child input'), (i) => i.value);
  const removers = () => Array.from($('chart-grid').querySelectorAll('.chart-remove'), (b) => [b.getAttribute('aria-label'), b.disabled]);
  $('insert-chart').open = true;
  $('btn-chart-line').click();
  assert.equal($('insert-chart').open, false);
  assert.ok(p.shown('modal-chart'));
  assert.deepEqual([$('chart-heading').textContent, $('chart-ok').textContent, $('chart-type').value], ['Chart', 'Insert', 'line']);
  assert.deepEqual(names(), ['Category', 'Series 1', 'Series 2']);
  assert.deepEqual(grid(), [['A', '4', '2'], ['B', '7', '5'], ['C', '3', '6'], ['D', '5', '4']]);
  assert.deepEqual(Array.from($('chart-type').options, (o) => [o.value, o.textContent]).slice(0, 5), [['bar', 'Bar chart'],
    ['column', 'Column chart'], ['line', 'Line chart'], ['area', 'Area chart'], ['pie', 'Pie chart']]);
  assert.deepEqual(Array.from($('chart-type').options).slice(-1).map((o) => [o.value, o.textContent]), [['scatter', 'Scatter chart']]);
  assert.equal($('chart-note').textContent, 'Numbers use a dot for decimals.');
  // An untouched sample swaps into and out of scatter; an edited one stays.
  $('chart-type').value = 'scatter';
  $('chart-type').dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(names(), ['X', 'Series 1', 'Series 2']);
  $('chart-type').value = 'column';
  $('chart-type').dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(names(), ['Category', 'Series 1', 'Series 2']);
  const cell = $('chart-grid').querySelector('tbody tr input:nth-child(1)');
  cell.value = 'Apples';
  cell.dispatchEvent(new p.win.Event('input'));
  $('chart-type').value = 'scatter';
  $('chart-type').dispatchEvent(new p.win.Event('change'));
  assert.equal(grid()[0][0], 'Apples', 'an edited table is kept');
  // Rows without numbers are noted; with none at all OK is off.
  $('chart-type').value = 'column';
  $('chart-type').dispatchEvent(new p.win.Event('change'));
  for (const r of [0, 1]) {
    for (const input of Array.from($('chart-grid').querySelectorAll('tbody tr')[r].querySelectorAll('input')).slice(1)) {
      input.value = 'n/a';
      input.dispatchEvent(new p.win.Event('input'));
    }
  }
  assert.equal($('chart-note').textContent, '2 rows have no number and are left out.');
  assert.equal($('chart-ok').disabled, false);
  $('chart-add-series').click();
  assert.equal(names()[3], 'Series 3');
  $('chart-type').value = 'pie';
  $('chart-type').dispatchEvent(new p.win.Event('change'));
  assert.equal($('chart-note').textContent, '2 rows have no number and are left out; a pie shows only the first series.');
  for (const input of $('chart-grid').querySelectorAll('tbody input')) {
    if (input.getAttribute('aria-label').endsWith('column 1')) continue;
    input.value = '';
    input.dispatchEvent(new p.win.Event('input'));
  }
  assert.equal($('chart-ok').disabled, true);
  assert.match($('chart-preview').textContent, /No numbers to draw yet/);
  // The last series and the last row cannot go.
  m.openChart('bar');
  for (let i = 0; i < 3; i++) $('chart-grid').querySelector('tbody tr .chart-remove').click();
  $('chart-grid').querySelector('thead .chart-remove').click();
  assert.deepEqual(removers(), [['Remove series Series 2', true], ['Remove row 1', true]]);
  // A chart in the document opens on its own table; Save rewrites it, one step.
  const box = m.state.flow.querySelector('.s-chart');
  m.openChart(undefined, box);
  assert.deepEqual([$('chart-heading').textContent, $('chart-ok').textContent, $('chart-title').value], ['Edit chart', 'Save', 'T']);
  assert.deepEqual(grid(), [['a', '1']]);
  reset(p);
  $('chart-ok').click();
  assert.equal(p.shown('modal-chart'), false, 'the dialog closes before the picture is made');
  await tick(20);
  assert.deepEqual(p.commits(), ['chart']);
  const [[op, target, spec, png]] = p.win.__commands;
  assert.deepEqual([op, target === box, spec.type, png], ['setChart', true, 'pie', '']);
  // A stored table that does not parse opens on the column sample.
  box.setAttribute('data-chart', '{broken');
  m.openChart(undefined, box);
  assert.equal($('chart-type').value, 'column');
  assert.deepEqual(names(), ['Category', 'Series 1', 'Series 2']);
  m.state.flow.removeChild(box);
  reset(p);
  $('chart-ok').click();
  await tick(20);
  assert.equal(p.win.__commands[0][0], 'insertChart', 'a chart removed meanwhile is inserted anew');
});

test('the columns dialog opens on the block at the caret and applies the choice', () => {
  const p = page('<p class="s-body" id="out">x</p><div class="s-columns" data-columns="3" style="column-gap: 8mm;" data-rule="1">' +
    '<p class="s-body" id="in">y</p></div><div class="s-columns" data-sidebar="right" style="--side-gap: 1in;">' +
    '<div class="s-side"><p class="s-body" id="side">s</p></div><p class="s-body">t</p></div>');
  const { $, m } = p;
  const at = (id) => p.caret(m.state.flow.querySelector('#' + id).firstChild, 0);
  const opened = () => [$('columns-count').value, $('columns-gap').value, $('columns-rule').checked, $('columns-scope').textContent];
  at('in');
  $('insert-columns').open = true;
  $('btn-columns-custom').click();
  assert.equal($('insert-columns').open, false);
  assert.deepEqual(opened(), ['3', '8', true, 'Changes the columns the cursor is in.']);
  $('columns-count').value = '1';
  reset(p);
  $('columns-ok').click();
  assert.deepEqual(p.commits(), ['columns']);
  assert.deepEqual(p.calls().map((c) => c[0]), ['removeColumns']);
  at('side');
  m.openColumns();
  assert.deepEqual(opened().slice(0, 3), ['right', '6', false], 'a gap in other units shows as 6');
  $('columns-gap').value = '10';
  $('columns-rule').checked = true;
  reset(p);
  $('columns-ok').click();
  assert.deepEqual(plain(p.calls().map((c) => [c[0], c[2], c[3]])), [['setSidebar', 'right', { gapMm: 10, rule: true }]]);
  at('out');
  m.openColumns();
  assert.deepEqual(opened(), ['2', '6', false, 'Puts the selected paragraphs in columns, or starts columns at the cursor.']);
  $('columns-count').value = '1';
  reset(p);
  $('columns-ok').click();
  assert.deepEqual([p.commits(), p.calls()], [['columns'], []], '"One" on no block: nothing, still one step');
  m.openColumns();
  $('columns-count').value = '4';
  reset(p);
  $('columns-ok').click();
  assert.deepEqual(plain(p.calls()), [['insertColumns', 4, { gapMm: 6, rule: false }]]);
});

test('the equation dialog: examples, the palette\'s pieces and spacing, the preview and OK', () => {
  const p = page('<p class="s-body">a</p><div class="s-equation" contenteditable="false" data-tex="x^2"></div>');
  const { $, m } = p;
  const tex = $('equation-tex');
  const press = (name) => $('equation-palette').querySelector(`[aria-label="${name}"]`).click();
  $('btn-insert-equation').click();
  assert.deepEqual([$('equation-heading').textContent, $('equation-ok').textContent, tex.value, $('equation-ok').disabled],
    ['Equation', 'Insert', '', true]);
  assert.equal($('equation-preset').options.length, 10);
  assert.equal($('equation-palette').children.length, 22);
  const cases = [
    ['x', 'Fraction', 'x \\frac{a}{b}', 'a'],
    ['(', 'Fraction', '(\\frac{a}{b}', 'a'],
    ['y ', 'Root', 'y \\sqrt[n]{x}', 'n'],
    ['2', 'Sum', '2 \\sum_{i=1}^{n} x_{i}', 'i=1'],
    ['a]', 'Times', 'a] \\times', ''],
    ['', 'Integral', '\\int_{a}^{b} f(x) \\, dx', 'a'],
  ];
  for (const [before, name, after, selected] of cases) {
    tex.value = before;
    tex.setSelectionRange(before.length, before.length);
    press(name);
    assert.equal(tex.value, after, name + ' after ' + JSON.stringify(before));
    assert.equal(tex.value.slice(tex.selectionStart, tex.selectionEnd), selected, name);
    if (!selected) assert.equal(tex.selectionStart, after.length);
  }
  tex.value = '   ';
  tex.dispatchEvent(new p.win.Event('input'));
  assert.equal($('equation-ok').disabled, true, 'only spaces cannot be confirmed');
  tex.value = '\\foo + \\bar{x} + \\foo';
  tex.dispatchEvent(new p.win.Event('input'));
  assert.equal($('equation-unknown').hidden, false);
  assert.equal($('equation-unknown').textContent, 'Not understood, so shown as typed: \\foo');
  $('equation-preset').value = $('equation-preset').options[1].value;
  $('equation-preset').dispatchEvent(new p.win.Event('change'));
  assert.equal(tex.value, '\\frac{a}{b}');
  assert.equal($('equation-unknown').hidden, true);
  reset(p);
  $('equation-ok').click();
  assert.deepEqual(p.calls(), [['insertEquation', '\\frac{a}{b}']]);
  const box = m.state.flow.querySelector('.s-equation');
  m.openEquation(box);
  assert.deepEqual([$('equation-heading').textContent, $('equation-ok').textContent, tex.value], ['Edit equation', 'Save', 'x^2']);
  tex.value = ' y^2 ';
  env.lockForm(p.win);
  reset(p);
  $('equation-ok').click();
  assert.ok(p.shown('modal-equation'), 'a locked form refuses, and the dialog stays open');
  env.lockForm(p.win, false);
  $('equation-ok').click();
  assert.equal(p.calls()[0][0], 'setEquation');
  assert.equal(p.calls()[0][2], 'y^2');
});

test('section settings: four keys owned, every other kept; settings of removed breaks pruned', () => {
  const p = page('<p class="s-body">a</p><div class="s-pagebreak s-sectionbreak" data-section="S1" data-page-break="1" contenteditable="false"></div>' +
    '<p class="s-body">b</p>');
  const { $, m } = p;
  const apply = (set) => {
    m.openSectionDialog('S1');
    for (const [id, v] of Object.entries(set)) {
      if (typeof v === 'boolean') $(id).checked = v;
      else $(id).value = v;
    }
    $('section-ok').click();
    return plain(m.state.manifest.sections.S1);
  };
  m.state.manifest = { sections: { S1: { break: 'nextPage', page: { size: 'A5' } }, gone: { break: 'nextPage' } } };
  assert.deepEqual(apply({ 'section-numbering': 'restart', 'section-restart': '', 'section-format': 'lowerRoman' }),
    { break: 'nextPage', page: { size: 'A5' }, numbering: { restart: 0, format: 'lowerRoman' } });
  m.openSectionDialog('S1');
  assert.deepEqual([$('section-numbering').value, $('section-restart').value, $('section-format').value], ['restart', '0', 'lowerRoman']);
  assert.deepEqual(apply({ 'section-numbering': 'restart', 'section-restart': '-5' }).numbering, { restart: 0, format: 'lowerRoman' });
  assert.deepEqual(apply({ 'section-numbering': 'restart', 'section-restart': '12' }).numbering.restart, 12);
  assert.deepEqual(apply({ 'section-numbering': 'continue' }).numbering, { format: 'lowerRoman' }, 'Continue keeps a chosen format');
  assert.deepEqual(apply({ 'section-format': '', 'section-hide-furniture': true, 'section-first-page': true }),
    { break: 'nextPage', page: { size: 'A5' }, furniture: { hidden: true, differentFirstPage: true } });
  assert.deepEqual(apply({ 'section-hide-furniture': false, 'section-first-page': false }), { break: 'nextPage', page: { size: 'A5' } });
  assert.equal(p.log.filter((e) => e[0] === 'commit').length, 0, 'settings are no undo step');
  m.pruneSections();
  assert.deepEqual(Object.keys(m.state.manifest.sections), ['S1']);
  reset(p);
  m.openSectionDialog('S1');
  $('section-remove').click();
  assert.deepEqual(p.commits(), ['remove section break']);
  assert.equal(m.state.flow.querySelector('[data-section]'), null);
  assert.ok(m.state.manifest.sections.S1, 'the settings stay for an undo');
  m.pruneSections();
  assert.equal('sections' in m.state.manifest, false, 'the save drops them with the break');
});

test('a fresh note closed unsaved is taken back by one undo, leaving an unmodified document unmodified', async () => {
  const p = page('<p class="s-body">ab</p>');
  const { $, m } = p;
  m.watchNoteCancel();
  const dirty = () => plain(p.log.filter((e) => e[0] === 'dirty').map((e) => e[1]));
  const closers = [
    ['Cancel', () => $('modal-note').querySelector('.modal-footer [data-close]').click()],
    ['×', () => $('modal-note').querySelector('.modal-close').click()],
    ['Escape', () => $('modal-note').classList.add('hidden')],
  ];
  for (const [how, close] of closers) {
    p.caret(m.state.flow.querySelector('p').firstChild, 1);
    reset(p);
    m.insertNote('foot');
    assert.deepEqual(p.commits(), ['footnote'], how);
    assert.ok(p.shown('modal-note'), how);
    assert.equal($('note-title').textContent, 'Footnote');
    close();
    await tick();
    assert.deepEqual(plain(p.log.filter((e) => e[0] === 'undo')), [['undo']], how + ': one undo');
    assert.deepEqual(dirty().slice(-1), [false], how + ': unmodified again');
  }
  // Saved with its text: kept; the text is a second step, "note".
  p.caret(m.state.flow.querySelector('p').firstChild, 1);
  reset(p);
  m.insertNote('end');
  assert.equal($('note-title').textContent, 'Endnote');
  $('note-text').value = 'See the appendix.';
  $('note-ok').click();
  await tick();
  assert.deepEqual(p.commits(), ['endnote', 'note']);
  assert.equal(p.log.filter((e) => e[0] === 'undo').length, 0);
  const item = m.state.flow.querySelector('ol.s-footnotes:not([data-note-kind="foot"]) > li');
  assert.equal(item.textContent, 'See the appendix.');
  // Opened again and saved unchanged: no step.
  reset(p);
  m.openNoteEditor(item.getAttribute('data-note-id'));
  assert.equal($('note-text').value, 'See the appendix.');
  $('note-ok').click();
  assert.deepEqual(p.commits(), []);
  // Outside the text: said, and nothing to take back.
  p.win.getSelection();
  m.state.doc.defaultView.getSelection().removeAllRanges();
  reset(p);
  m.insertNote('foot');
  assert.deepEqual(p.toasts(), ['Put the caret in the text where the note goes.']);
  assert.equal(p.shown('modal-note'), false);
});

test('pictures and galleries: read before the one undo step; a failed read inserts nothing', async () => {
  const p = page();
  const { $, win } = p;
  const reads = [];
  const picks = [];
  let picked = null;
  win.__invoke = (cmd, args) => {
    if (cmd === 'pick_file') {
      picks.push([args.name, args.extensions]);
      return Promise.resolve(picked);
    }
    if (cmd === 'pick_files') return Promise.resolve(win.__files);
    if (cmd === 'read_as_data_url') {
      reads.push(args.id);
      return args.id === 'bad' ? Promise.reject(new Error('big.png is larger than the 64 MB a picture may be'))
        : Promise.resolve('data:image/png;base64,' + args.id);
    }
    return Promise.reject(new Error('unknown ' + cmd));
  };
  picked = { id: 'one', name: 'one.png' };
  $('btn-insert-image').click();
  await tick(10);
  assert.deepEqual(plain(picks.pop()), ['Images', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg']]);
  assert.deepEqual(p.calls(), [['insertImage', 'data:image/png;base64,one', '']]);
  assert.deepEqual(p.commits(), ['picture']);
  reset(p);
  $('btn-insert-svg').click();
  await tick(10);
  assert.deepEqual(plain(picks.pop()), ['SVG drawings', ['svg']]);
  reset(p);
  picked = { id: 'bad', name: 'big.png' };
  $('btn-insert-image').click();
  await tick(10);
  assert.deepEqual(p.toasts(), ['Could not insert that picture: big.png is larger than the 64 MB a picture may be']);
  assert.deepEqual([p.calls(), p.commits()], [[], []]);
  reset(p);
  picked = null;
  $('btn-insert-image').click();
  await tick(10);
  assert.deepEqual([p.calls(), p.commits(), p.toasts()], [[], [], []], 'a cancelled chooser does nothing');
  win.__files = [{ id: 'c', name: 'c.png' }, { id: 'a', name: 'a.png' }, { id: 'b', name: 'b.png' }];
  reset(p);
  $('btn-insert-gallery').click();
  await tick(10);
  assert.deepEqual(p.calls(), [['insertGallery', ['c', 'a', 'b'].map((id) => ({ url: 'data:image/png;base64,' + id, alt: '' }))]]);
  assert.deepEqual(p.commits(), ['gallery']);
  win.__files = [{ id: 'a', name: 'a.png' }, { id: 'bad', name: 'big.png' }];
  reset(p);
  $('btn-insert-gallery').click();
  await tick(10);
  assert.deepEqual([p.calls(), p.commits()], [[], []]);
  assert.deepEqual(p.toasts(), ['Could not insert those pictures: big.png is larger than the 64 MB a picture may be']);
  win.__files = [];
  reset(p);
  $('btn-insert-gallery').click();
  await tick(10);
  assert.deepEqual([p.calls(), p.commits(), p.toasts()], [[], [], []]);
});

test('redrawing stored charts at opening: stale drawings replaced, tables never changed, hostile tables passed over', async () => {
  const p = page('<p class="s-body">a</p>');
  const { m, win } = p;
  const charts = win.PageCharts;
  const flow = m.state.flow;
  const spec = charts.normalise(charts.sample('line'));
  const json = JSON.stringify(spec);
  const add = (table, inner, png) => {
    const box = p.doc.createElement('div');
    box.className = 's-chart';
    box.setAttribute('data-chart', table);
    if (png) box.setAttribute('data-png', png);
    box.innerHTML = inner;
    flow.appendChild(box);
    return box;
  };
  const hostile = ['{broken', 'null', '[1, 2]', '"text"', '7', '['.repeat(200000) + ']'.repeat(200000),
    JSON.stringify({ type: 'pie', columns: ['K', 'V'], rows: [['a', 'none'], ['b', '']] })]
    .map((t) => add(t, '<svg id="kept"></svg>', 'OLD'));
  const current = add(json, charts.toSvg(spec, charts.sizeOf({ getAttribute: () => null })), 'PNG');
  const stale = add(json, '<svg><text>drawn by an older routine</text></svg>', 'PNG');
  assert.equal(await m.redrawCharts(), 1);
  assert.match(stale.innerHTML, /^<svg/);
  assert.doesNotMatch(stale.innerHTML, /older routine/);
  assert.equal(current.getAttribute('data-png'), 'PNG');
  for (const box of hostile) assert.equal(box.innerHTML, '<svg id="kept"></svg>', box.getAttribute('data-chart').slice(0, 20));
  assert.deepEqual([stale, current].map((b) => b.getAttribute('data-chart')), [json, json], 'the tables are as stored');
  m.state.flow = null;
  assert.equal(await m.redrawCharts(), 0);
});
