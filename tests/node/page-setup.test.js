'use strict';
// The page setup, furniture and printing commands of the editor in jsdom,
// on the editor page's own markup: the margins and size controls, the page
// setup dialog, the header and footer boxes and switches, the furniture
// dialog, spelling's commands, printing's hand-over, and the File page's Info.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { scriptList, INDEX } = require('../lib/page-env.js');
const { pageScript, PAGE_DIR } = require('../lib/page-main.js');
const { loadEditor } = require('../lib/editor-env.js');

const plain = (x) => JSON.parse(JSON.stringify(x));
const read = (p) => pageScript(p.replace(/^page\//, ''), PAGE_DIR);
// The page modules, in the page's own order.
const MODULES = scriptList(INDEX).filter((src) => !src.startsWith('editor/'));
// The layout group and the core below it, for real, with every page module;
// the test's context logs the notices, the modified marks and what is asked of
// the native side, and the doubles log what the commands ask of a layout pass
// and of painting the laid-out pages (both need the engine).
function editorOptions(w, log) {
  return {
    groups: ['layout'],
    context: {
      toast(m, kind) { log.push(['toast', m, kind || '']); },
      markDirty(d) { log.push(['dirty', d]); },
      invoke(cmd, args) { log.push(['invoke', cmd, args]); return w.__invoke ? w.__invoke(cmd, args) : Promise.reject('no'); },
    },
    doubles: {
      EditorLayout: { repaginate(o) { log.push(['layout', o && o.gap]); } },
      EditorFurniture: { paintPages() { log.push(['paint']); } },
    },
  };
}

function body() {
  const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
  return new JSDOM(html).window.document.body.innerHTML.replace(/<script[^>]*><\/script>/g, '');
}
const BODY = body();

function page(manifest, furniture) {
  const dom = new JSDOM('<!doctype html><body>' + BODY + '</body>', { runScripts: 'outside-only', pretendToBeVisual: true });
  const w = dom.window;
  Object.defineProperty(w, 'crypto', { value: globalThis.crypto, configurable: true });
  w.TextEncoder = TextEncoder;
  for (const src of MODULES) w.eval(read(src) + '\n//# sourceURL=' + src);
  const log = [];
  const { ctx, E } = loadEditor(w, editorOptions(w, log));
  Object.assign(ctx.state, { ready: true, pages: 3 });
  ctx.history = { commit: (label) => (w.__commit ? w.__commit(label) : log.push(['commit', label])), typed: () => log.push(['typed']) };
  const own = { state: ctx.state, log };
  const t = new Proxy({}, { get: (_, key) => (key in own ? own[key] : E[key]) });
  const part = w.PageDoc.blank({ title: 'T', page: manifest.page, bodyFont: 'Georgia, serif', bodySize: '12pt', bodyLeading: '1.3' });
  t.state.parsed = w.PageDoc.parse(part);
  t.state.manifest = manifest;
  t.state.furniture = furniture || {};
  t.state.geom = w.Paginate.geometry(manifest.page);
  t.wirePageSetup();
  t.syncPageSize();
  t.syncMarginControl();
  t.syncFurnitureControls();
  return { w, t, $: (id) => w.document.getElementById(id), change: (id) => w.document.getElementById(id).dispatchEvent(new w.Event('change')) };
}

test('the margins control names a preset only when the document has it; Custom... opens the dialog and claims nothing', () => {
  const { t, $, change } = page({ page: { size: 'A4', margins: [24, 32, 24, 32] } });
  assert.equal($('page-margins').value, 'custom');
  t.applyPage({ margins: [20, 30, 20, 30] });
  assert.equal($('page-margins').value, '20,30,20,30');
  t.log.length = 0;
  $('page-margins').value = 'custom';
  change('page-margins');
  assert.equal($('modal-setup').classList.contains('hidden'), false);
  assert.equal($('setup-right').value, '30');
  assert.equal($('page-margins').value, '20,30,20,30', 'the control is back on what the document has');
  $('modal-setup').classList.add('hidden');
  assert.deepEqual(plain(t.log), [], 'a cancelled dialog records no step');
  // Apply: each field as a decimal number, 0 when empty or not a number.
  $('setup-top').value = '';
  $('setup-right').value = 'wide';
  $('setup-bottom').value = '12.5';
  $('setup-left').value = '90';
  $('setup-ok').click();
  assert.deepEqual(plain(t.state.manifest.page.margins), [0, 0, 12.5, 90]);
  assert.deepEqual(plain(t.log.slice(0, 3)), [['commit', 'page setup'], ['dirty', true], ['layout', null]]);
  assert.equal($('modal-setup').classList.contains('hidden'), true);
});

test('page setup records its step before the change and rewrites the theme keeping the body font', () => {
  const { t, w, $, change } = page({ page: { size: 'A4', margins: [25, 25, 25, 25] } });
  const seen = [];
  t.state.doc = w.document.implementation.createHTMLDocument('frame');
  w.__commit = (label) => seen.push([label, JSON.stringify(t.state.manifest.page)]);
  $('page-size').value = 'Letter';
  change('page-size');
  assert.deepEqual(seen, [['page setup', JSON.stringify({ size: 'A4', margins: [25, 25, 25, 25] })]]);
  assert.equal(t.state.manifest.page.size, 'Letter');
  const theme = t.state.doc.getElementById('ruvivudod-doc-theme');
  assert.equal(theme.getAttribute('data-orvelpage-generated'), 'theme');
  for (const css of [theme.textContent, t.state.parsed.themeCss]) {
    assert.match(css, /--page-width: 215\.9mm;/);
    assert.match(css, /--body-font: Georgia, serif;/);
    assert.match(css, /--body-size: 12pt;/);
    assert.match(css, /--body-leading: 1\.3;/);
  }
  assert.equal(t.state.geom.size, 'Letter');
});

test('a custom paper is named in the size control until another is chosen', () => {
  const { t, $ } = page({ page: { size: 'Custom', widthMm: 200, heightMm: 250.04, margins: [25, 25, 25, 25] } });
  const custom = Array.from($('page-size').options).find((o) => o.value === 'Custom');
  assert.equal(custom.textContent, 'Custom, 200 \u00d7 250 mm');
  assert.equal($('page-size').value, 'Custom');
  t.applyPage({ size: 'A4' });
  assert.equal(Array.from($('page-size').options).some((o) => o.value === 'Custom'), false);
  assert.equal(t.state.manifest.page.widthMm, 200, 'a named size keeps the stored custom size');
});

test('the footer box: a simple footer with the number, kept for the number, removed without it', () => {
  const { w, t, $ } = page({ page: {}, furniture: { pageNumbers: true } });
  const type = (text) => {
    $('footer-text').value = text;
    $('footer-text').dispatchEvent(new w.Event('input'));
  };
  type('Draft');
  const footer = t.state.furniture.footer;
  assert.match(footer, /data-orvelpage-simple="1"/);
  assert.match(footer, /<span class="left">Draft<\/span>/);
  assert.match(footer, /<span class="right"><span data-field="page"><\/span><\/span>/);
  type('');
  assert.equal(typeof t.state.furniture.footer, 'string', 'kept for the number');
  t.setPageNumbers(false);
  assert.equal(t.state.furniture.footer, undefined, 'numbers off with no text removes it');
  type('Only text');
  assert.doesNotMatch(t.state.furniture.footer, /data-field="page"/);
  type('');
  assert.equal(t.state.furniture.footer, undefined);
  type('');
  assert.equal(t.state.furniture.header, undefined);
  // Each change is typing of the undo history, the switch a step of its
  // own; the box's last input, which changed nothing, records nothing.
  const steps = t.log.filter((e) => e[0] === 'typed' || e[0] === 'commit').map((e) => e.join(' '));
  assert.deepEqual(plain(steps), ['typed', 'typed', 'commit header and footer', 'typed', 'typed']);
});

test('a written footer disables its box, and turning numbers off leaves it alone', () => {
  const written = page({ page: {}, furniture: {} }).w.PageDoc.buildFurniture({ title: 'Footer', body: '<p>Mine <b>own</b></p>' });
  const { t, $ } = page({ page: {}, furniture: { pageNumbers: true } }, { footer: written });
  assert.equal($('footer-text').disabled, true);
  assert.equal($('footer-text').title, 'This footer is written as markup; use the button beside it');
  assert.equal($('header-text').title, 'Running header');
  t.setPageNumbers(false);
  assert.equal(t.state.furniture.footer, written);
  assert.equal($('page-numbers').checked, false);
});

test('the furniture dialog: roles by the switches, a section keeps an empty part, the document loses it', () => {
  const manifest = { page: {}, furniture: { pageNumbers: true }, sections: { S1: { furniture: {} } } };
  const { w, t, $ } = page(manifest);
  const roles = () => Array.from($('furniture-role').options).map((o) => o.textContent);
  t.openFurnitureDialog('footer', 0);
  assert.deepEqual(plain(roles()), ['Header', 'Footer']);
  assert.equal($('furniture-title').textContent, 'Edit footer');
  assert.match($('furniture-body').value, /data-field="page"/, 'a blank footer carries the number');
  t.setFurniture({ differentFirstPage: true, differentOddEven: true });
  t.openFurnitureDialog('headerEven', 0);
  assert.deepEqual(plain(roles()), ['Header', 'Footer', 'Header, first page', 'Footer, first page', 'Header, even pages',
    'Footer, even pages']);
  assert.equal($('furniture-role').value, 'headerEven');
  // The document's header: written, then emptied.
  t.openFurnitureDialog('header', 0);
  $('furniture-body').value = '<p>Top</p>';
  $('furniture-ok').click();
  assert.match(t.state.furniture.header, /<p>Top<\/p>/);
  t.openFurnitureDialog('header', 0);
  $('furniture-body').value = '  ';
  $('furniture-ok').click();
  assert.equal(t.state.furniture.header, undefined);
  // A section with parts of its own owns the dialog; emptying keeps an empty part.
  t.state.sectionFurniture = { S1: { footer: w.PageDoc.blankFurniture({ title: 'Footer', text: 'S' }) } };
  t.state.pageInfo = [{ index: 0, section: 'S1', first: true, number: 1, label: '1' }];
  t.openFurnitureDialog('header', 0);
  assert.equal($('furniture-title').textContent, 'Edit header, this section');
  $('furniture-body').value = '';
  $('furniture-ok').click();
  assert.equal(typeof t.state.sectionFurniture.S1.header, 'string');
  assert.equal(w.PageDoc.parseFurniture(t.state.sectionFurniture.S1.header).body, '');
});

test('the dialog\'s Apply cleans the part and says what it took out', () => {
  const { t, $ } = page({ page: {}, furniture: {} });
  t.openFurnitureDialog('header', 0);
  $('furniture-body').value = '<p onclick="x()">Top</p>';
  $('furniture-css').value = '@import url(https://example.com/x.css); .a { background: url(https://example.com/b.png); color: red }';
  t.log.length = 0;
  $('furniture-ok').click();
  const part = t.state.furniture.header;
  assert.doesNotMatch(part, /example\.com/);
  assert.doesNotMatch(part, /onclick/);
  assert.match(part, /color: red/);
  const said = t.log.filter((e) => e[0] === 'toast').map((e) => e[1]);
  assert.equal(said.length, 1);
  assert.match(said[0], /^Taken out of the header: .*@import/);
});

test('spelling: a failing command changes nothing; a missing dictionary is said', async () => {
  const { w, t, $ } = page({ page: {}, lang: 'fr' });
  t.state.flow = w.document.createElement('div');
  t.startSpelling(w.document);
  const label = $('spellcheck').closest('label');
  const before = label.title;
  await t.applySpelling();
  assert.equal(label.title, before);
  assert.equal(t.state.flow.getAttribute('spellcheck'), 'true');
  assert.deepEqual(plain(t.log.filter((e) => e[0] === 'toast')), []);
  w.__invoke = () => Promise.resolve({ enabled: true, languages: [], missing: 'No French dictionary is installed' });
  await t.applySpelling();
  assert.equal(label.title, 'No French dictionary is installed.');
  assert.deepEqual(plain(t.log.filter((e) => e[0] === 'toast').map((e) => e[1])), ['No French dictionary is installed.']);
  w.__invoke = () => Promise.resolve({ enabled: true, languages: ['fr_FR'], missing: null });
  await t.applySpelling();
  assert.equal(label.title, 'Checking spelling in fr_FR');
});

test('spelling with the page\'s own checker: it takes the document\'s language, and a language without a dictionary is said once, with its package where nothing is downloaded', async () => {
  const { w, t, $ } = page({ page: {}, lang: 'de' });
  t.state.flow = w.document.createElement('div');
  const told = [];
  t.state.spelling = { setLanguage: (l) => told.push(['language', l]), setEnabled: (on) => told.push(['on', on]), refresh: () => told.push(['refresh']) };
  const label = $('spellcheck').closest('label');
  const notices = () => plain(t.log.filter((e) => e[0] === 'toast').map((e) => e[1]));
  const cases = [
    { lang: 'de', prepared: { code: null, wanted: 'de', package: 'hunspell-de-de', downloads: false },
      tip: 'There is no German dictionary yet. The system\'s hunspell-de-de package adds it.',
      said: 'There is no German dictionary yet. The system\'s hunspell-de-de package adds it.' },
    { lang: 'es', prepared: { code: null, wanted: 'es', package: 'hunspell-es', downloads: true },
      tip: 'There is no Spanish dictionary yet. Dictionaries on the Review tab lists the ones to download.',
      said: 'There is no Spanish dictionary yet. Dictionaries on the Review tab can download it.' },
  ];
  for (const c of cases) {
    t.state.manifest.lang = c.lang;
    $('doc-language').value = c.lang;
    told.length = 0;
    t.log.length = 0;
    w.__invoke = (cmd, args) => (cmd === 'spell_resolve' && args.lang === c.lang ? Promise.resolve(c.prepared) : Promise.reject('no'));
    await t.applySpelling();
    // What the checker kept is dropped before it is switched on, so it starts once.
    assert.deepEqual(told, [['language', c.lang], ['refresh'], ['on', true]]);
    assert.equal(label.title, c.tip);
    assert.deepEqual(notices(), [c.said]);
    // Once a language.
    t.log.length = 0;
    await t.applySpelling();
    assert.equal(label.title, c.tip);
    assert.deepEqual(notices(), []);
  }
  w.__invoke = () => Promise.resolve({ code: 'fr', wanted: 'fr', package: 'hunspell-fr', downloads: false });
  t.state.manifest.lang = 'fr';
  $('doc-language').value = 'fr';
  await t.applySpelling();
  assert.equal(label.title, 'Checking spelling in French');
});

test('print across papers exports a PDF; the File page\'s Info shows a name with markup as text', async () => {
  // A section on Letter in an A4 document: the PDF is asked for a file to go to.
  const { w, t, $ } = page({ page: { size: 'A4' }, sections: { S1: { page: { size: 'Letter' } } } });
  t.state.flow = w.document.createElement('div');
  t.state.flow.innerHTML = '<p>Three short words.</p><p>And four more here.</p>';
  w.Commands.init(t.state.flow, w.document);
  w.__invoke = (cmd) => (cmd === 'pick_save' ? Promise.resolve(null) : Promise.reject('unexpected ' + cmd));
  t.printDocument();
  await new Promise((r) => setTimeout(r, 0));
  assert.deepEqual(plain(t.log.map((e) => e.slice(0, 2))), [['toast', w.EditorExport.PAPER_NOTICE], ['invoke', 'pick_save']]);
  t.state.path = 'id1';
  t.state.docName = '<b>Report</b>.orvd';
  t.showBackstageStats();
  assert.deepEqual(plain(Array.from($('backstage-stats').children, (c) => c.textContent)),
    ['Pages: 3', 'Words: 7', 'Characters: 37', 'File: <b>Report</b>.orvd']);
  assert.equal($('backstage-stats').querySelector('b'), null);
  t.state.path = '';
  t.showBackstageStats();
  assert.equal($('backstage-stats').lastElementChild.textContent, 'File: not saved yet');
});

test('opening a document saved on A4 that is now Letter says so once, with what moved in the tooltip', async () => {
  const { w, t, $ } = page({ page: { size: 'A4' } });
  const saved = await w.LayoutStamp.stamp({ size: 'A4' }, {});
  t.state.manifest.layout = saved;
  t.state.manifest.page = { size: 'Letter' };
  t.state.flow = w.document.createElement('div');
  await t.compareLayoutStamp();
  assert.equal($('status-saved').title, 'Layout differs from when it was saved: the page setup was A4 portrait 25/25/25/25, ' +
    'now Letter portrait 25/25/25/25');
  assert.deepEqual(plain(t.log.filter((e) => e[0] === 'toast').map((e) => e[1])), ['The pages may break in different places ' +
    'than when this document was saved, because the fonts or settings on this computer differ. Check the layout before printing.']);
  // The same page: nothing said; a stamp holding only fonts: nothing compared.
  t.log.length = 0;
  t.state.manifest.page = { size: 'A4' };
  await t.compareLayoutStamp();
  t.state.manifest.layout = { fonts: [] };
  await t.compareLayoutStamp();
  assert.deepEqual(plain(t.log.filter((e) => e[0] === 'toast')), []);
});
