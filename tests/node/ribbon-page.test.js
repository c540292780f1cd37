'use strict';
// The ribbon wired into a page (jsdom): tabs and contextual tabs, the menus'
// closing rules, the controls of later tabs, one undo step per Home edit,
// the colour palettes, the Select box, find and replace, zoom, the painter
// and the collapsed ribbon.
const test = require('node:test');
const assert = require('node:assert/strict');
const env = require('../lib/ribbon-env.js');

const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));
// Values made in the page's realm, as plain values of this one.
const plain = (x) => JSON.parse(JSON.stringify(x));

function page(flowHtml, options) {
  const win = env.makePage(options);
  win.__main.wireRibbon();
  const doc = flowHtml === undefined ? null : env.mountFlow(win, flowHtml);
  const log = win.__log;
  const commits = () => plain(log.filter((e) => e[0] === 'commit').map((e) => e[1]));
  const toasts = () => plain(log.filter((e) => e[0] === 'toast').map((e) => e[1]));
  const $ = (id) => win.document.getElementById(id);
  return { win, doc, m: win.__main, log, commits, toasts, $ };
}

function key(win, target, k, extra) {
  const ev = new win.KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...extra });
  target.dispatchEvent(ev);
  return ev;
}

test('every id in the wired ribbon exists once, and the Styles panel lists the untiled styles in order', () => {
  const { win, $ } = page();
  const ids = Array.from(win.document.querySelectorAll('[id]')).map((n) => n.id);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), []);
  const items = Array.from($('style-menu').children).map((b) => [b.id, b.textContent, b.className]);
  assert.deepEqual(items, [
    ['btn-style-h4', 'Heading 4', 'style-menu-item s-h4'], ['btn-style-h5', 'Heading 5', 'style-menu-item s-h5'],
    ['btn-style-h6', 'Heading 6', 'style-menu-item s-h6'], ['btn-style-quote', 'Quote', 'style-menu-item s-quote'],
    ['btn-style-code', 'Code', 'style-menu-item s-code'], ['btn-style-caption', 'Caption', 'style-menu-item s-caption'],
  ]);
  assert.equal($('ribbon-content').className, 'ribbon-content', 'the collapse controller names the panels');
});

test('tabs: a click shows its panel; contextual tabs follow the caret and leave the open panel alone', () => {
  const { win, m, $ } = page('<p class="s-body">text</p><table><tr><td>cell</td></tr></table>');
  const tab = (name) => win.document.querySelector(`.ribbon-tab[data-tab="${name}"]`);
  const panel = (name) => win.document.querySelector(`.ribbon-panel[data-tab="${name}"]`);
  tab('view').click();
  assert.ok(tab('view').classList.contains('active') && panel('view').classList.contains('active'));
  assert.ok(!tab('home').classList.contains('active') && !panel('home').classList.contains('active'));
  const cell = m.state.flow.querySelector('td').firstChild;
  env.select(m.state.doc, cell, 2);
  m.syncRibbonState();
  assert.ok(!tab('ctx-table').classList.contains('hidden'));
  tab('ctx-table').click();
  assert.ok(panel('ctx-table').classList.contains('active'));
  env.select(m.state.doc, m.state.flow.querySelector('p').firstChild, 1);
  m.syncRibbonState();
  assert.ok(tab('ctx-table').classList.contains('hidden'));
  assert.ok(panel('ctx-table').classList.contains('active'), 'the panel stays open until another tab is chosen');
  assert.equal($('status-style').textContent, 'Body');
});

test('the status bar names the style at the caret, and the list in a list item', () => {
  const { m, $ } = page('<p class="s-body" id="p">text</p><ul><li id="b">bullet</li></ul>' +
    '<ol><li>one<ul><li id="n">nested</li></ul></li><li id="o">two</li></ol><div id="d">plain</div>');
  const doc = m.state.doc;
  const cases = [['p', 'Body'], ['b', 'Bulleted list'], ['o', 'Numbered list'], ['n', 'Bulleted list'], ['d', '']];
  for (const [id, want] of cases) {
    env.select(doc, doc.getElementById(id).firstChild, 1);
    m.syncRibbonState();
    assert.equal($('status-style').textContent, want, id);
  }
});

test('the context at the caret: picture before table before text box', () => {
  const { m } = page('<table><tr><td><img id="i1" src="data:,"></td></tr></table>' +
    '<div class="s-textbox"><table><tr><td id="c2">x</td></tr></table><p id="tb">in box</p></div><p id="p">plain</p>');
  const doc = m.state.doc;
  const img = doc.getElementById('i1');
  env.select(doc, img.parentNode, 0, img.parentNode, 1);
  assert.equal(m.contextAt(), 'image');
  env.select(doc, doc.getElementById('c2').firstChild, 0);
  assert.equal(m.contextAt(), 'table');
  env.select(doc, doc.getElementById('tb').firstChild, 1);
  assert.equal(m.contextAt(), 'textbox');
  env.select(doc, doc.getElementById('p').firstChild, 0, doc.getElementById('p').firstChild, 3);
  assert.equal(m.contextAt(), '');
  // A selection across the picture's cell and on counts as a picture.
  env.select(doc, doc.querySelector('td'), 0, doc.getElementById('p').firstChild, 2);
  assert.equal(m.contextAt(), 'image');
  m.syncRibbonState();
  assert.equal(img.hasAttribute('data-orvelpage-picked'), false, 'a range over a picture is not a picked picture');
  env.select(doc, img.parentNode, 0, img.parentNode, 1);
  m.syncRibbonState();
  assert.equal(img.getAttribute('data-orvelpage-picked'), '');
});

test('menus: opening one closes the others but not the More holding it; clicks outside and Escape close', async () => {
  const { win, $ } = page();
  const doc = win.document;
  $('paste-menu').open = true;
  await tick();
  $('text-colour-menu').open = true;
  await tick();
  assert.equal($('paste-menu').open, false);
  // A palette inside an open More: one Escape closes the palette and focuses
  // its chevron, a second closes the More.
  const more = doc.querySelectorAll('details.group-more')[1];
  more.hidden = false;
  more.querySelector('[data-more-menu]').appendChild($('text-colour-split'));
  more.open = true;
  await tick();
  $('text-colour-menu').open = true;
  await tick();
  assert.equal(more.open, true);
  key(win, doc.body, 'Escape');
  assert.equal($('text-colour-menu').open, false);
  assert.equal(more.open, true);
  assert.equal(doc.activeElement, $('text-colour-menu').querySelector('summary'));
  key(win, doc.body, 'Escape');
  assert.equal(more.open, false);
  $('highlight-menu').open = true;
  await tick();
  $('btn-bold').click();
  assert.equal($('highlight-menu').open, false, 'a click elsewhere closes it');
  $('highlight-menu').open = true;
  await tick();
  $('highlight-menu').querySelector('summary').dispatchEvent(new win.MouseEvent('click', { bubbles: true, cancelable: true }));
  assert.equal($('highlight-menu').open, false, 'its own chevron toggles it');
});

test('an open menu\'s chevron has no tooltip to cover the first entry; it comes back on closing', async () => {
  const { $ } = page();
  const chevron = $('text-colour-menu').querySelector('summary');
  assert.equal(chevron.title, 'Text colours');
  $('text-colour-menu').open = true;
  await tick();
  assert.equal(chevron.hasAttribute('title'), false);
  assert.equal(chevron.getAttribute('aria-label'), 'Text colours', 'its name stays for assistive tools');
  $('text-colour-menu').open = false;
  await tick();
  assert.equal(chevron.title, 'Text colours');
});

test('no control waits any more: the review controls are live and unmarked; zoom and theme work', () => {
  const { $, log } = page('<p class="s-body">text</p>');
  log.length = 0;
  for (const id of ['btn-track', 'btn-comment-new', 'btn-change-accept', 'btn-comments-pane', 'btn-comment-delete']) {
    assert.equal($(id).hasAttribute('aria-disabled'), false, id);
    assert.equal($(id).hasAttribute('data-not-ready'), false, id);
    assert.notEqual($(id).title, 'Not available yet.', id);
  }
  for (const id of ['btn-zoom-in', 'btn-zoom-out', 'zoom-select', 'btn-theme', 'line-height', 'chk-keep-together', 'btn-image-earlier']) {
    assert.equal($(id).disabled, false, id);
    assert.equal($(id).hasAttribute('data-not-ready'), false, id);
  }
  const theme = () => $('btn-theme').ownerDocument.documentElement.getAttribute('data-theme');
  $('btn-theme').click();
  assert.equal(theme(), 'dark');
  $('btn-theme').click();
  assert.equal(theme(), null);
  assert.equal(log.length, 0, 'a preference is no edit');
});

test('each Home control that edits makes exactly one undo step with its label; the direct ones none', () => {
  const { m, $, commits, win } = page('<p class="s-body">Some text</p>');
  env.select(m.state.doc, m.state.flow.querySelector('p').firstChild, 0, m.state.flow.querySelector('p').firstChild, 4);
  const edits = [
    ['btn-bold', 'bold', ['bold']], ['btn-italic', 'italic', ['italic']], ['btn-underline', 'underline', ['underline']],
    ['btn-strike', 'strike', ['strike']], ['btn-superscript', 'superscript', ['superscript']],
    ['btn-subscript', 'subscript', ['subscript']], ['btn-clear-format', 'clear', ['clearFormat']],
    ['btn-style-h2', 'style', ['applyStyle', 'h2']], ['btn-style-quote', 'style', ['applyStyle', 'quote']],
    ['btn-align-justify', 'align', ['align', 'justify']], ['btn-align-center', 'align', ['align', 'center']],
    ['btn-bullets', 'list', ['toggleList', 'bullet']], ['btn-numbering', 'list', ['toggleList', 'ordered']],
    ['btn-indent-less', 'indent', ['indent', -2]], ['btn-indent-more', 'indent', ['indent', 2]],
    ['btn-text-colour', 'colour', ['textColour', '#c62828']], ['btn-highlight', 'highlight', ['highlight', '#fff176']],
    ['btn-text-colour-auto', 'colour', ['textColour', '#16181d']], ['btn-highlight-none', 'highlight', ['highlight', 'transparent']],
    ['btn-cut', 'cut', null],
  ];
  for (const [id, label, call] of edits) {
    const before = commits().length;
    const calls = win.__commands.length;
    const logged = win.__log.length;
    $(id).click();
    assert.deepEqual(commits().slice(before), [label], id);
    if (call) assert.deepEqual(plain(win.__commands.slice(calls)), [call], id);
    else assert.deepEqual(plain(win.__log.slice(logged).filter((e) => e[0] === 'exec')), [['exec', 'cut']], id);
  }
  for (const [id, value, label, op] of [['font-family', 'Georgia, \'Times New Roman\', serif', 'font', 'fontFamily'], ['font-size', '14', 'size', 'fontSize']]) {
    const before = commits().length;
    $(id).value = value;
    $(id).dispatchEvent(new win.Event('change'));
    assert.deepEqual(commits().slice(before), [label]);
    assert.deepEqual(plain(win.__commands[win.__commands.length - 1]), [op, value]);
  }
  const before = commits().length;
  const logged = win.__log.length;
  m.state.flow.addEventListener('focus', () => win.__log.push(['focus']));
  // Undo and Redo start disabled; the history enables them once it has steps.
  $('btn-undo').disabled = false;
  $('btn-redo').disabled = false;
  for (const id of ['btn-paste', 'btn-paste-keep', 'btn-copy', 'btn-undo', 'btn-redo', 'btn-home-find']) {
    m.state.flow.blur();
    $(id).click();
  }
  $('select-menu').value = 'all';
  $('select-menu').dispatchEvent(new win.Event('change'));
  assert.deepEqual(commits().slice(before), []);
  assert.ok(!win.__log.slice(logged).some((e) => e[0] === 'dirty'), 'direct controls do not mark the document modified');
  // Paste and Copy give the focus back to the document, where Ctrl+V is to
  // land, and so does Select all, whose selection is there.
  assert.deepEqual(plain(win.__log.slice(logged).filter((e) => e[0] !== 'toast')),
    [['focus'], ['focus'], ['exec', 'copy'], ['focus'], ['undo'], ['redo'], ['focus']]);
});

test('nothing happens before a document is ready, and a locked form refuses edits', () => {
  const { $, commits, toasts, win } = page();
  $('btn-bold').click();
  $('select-menu').value = 'similar';
  $('select-menu').dispatchEvent(new win.Event('change'));
  assert.deepEqual(commits(), []);
  assert.deepEqual(toasts(), []);
  env.mountFlow(win, '<p class="s-body">x</p>');
  env.lockForm(win);
  $('btn-italic').click();
  assert.deepEqual(commits(), []);
  assert.deepEqual(toasts(), ['This form is locked. Only its fields can be filled in.']);
});

test('the colour palettes keep a current colour; "none" applies without changing it', () => {
  const { $, win } = page('<p class="s-body">x</p>');
  const swatches = Array.from($('highlight-swatches').children).map((b) => b.id);
  assert.deepEqual(swatches, ['btn-highlight-yellow', 'btn-highlight-green', 'btn-highlight-cyan', 'btn-highlight-pink',
    'btn-highlight-orange', 'btn-highlight-violet', 'btn-highlight-grey', 'btn-highlight-red', 'btn-highlight-none']);
  assert.equal($('btn-text-colour-red').getAttribute('aria-label'), 'Red text');
  assert.equal($('btn-highlight').style.getPropertyValue('--split-colour'), '#fff176');
  $('highlight-menu').open = true;
  $('btn-highlight-green').click();
  assert.equal($('highlight-menu').open, false);
  assert.equal($('btn-highlight').style.getPropertyValue('--split-colour'), '#b9f6ca');
  assert.equal($('btn-highlight-green').getAttribute('aria-pressed'), 'true');
  assert.equal($('btn-highlight-yellow').getAttribute('aria-pressed'), 'false');
  $('btn-highlight-none').click();
  $('btn-highlight').click();
  const applied = win.__commands.filter((c) => c[0] === 'highlight').map((c) => c[1]);
  assert.deepEqual(plain(applied), ['#b9f6ca', 'transparent', '#b9f6ca']);
});

test('the Select box resets at once and words what Select similar did', () => {
  const { m, $, win, toasts } = page('<h2 class="s-h2">Head</h2><p class="s-body">a</p><p class="s-body">b</p><h2 class="s-h2">x</h2><p class="s-body">c</p>');
  const choose = (v) => { $('select-menu').value = v; $('select-menu').dispatchEvent(new win.Event('change')); };
  env.select(m.state.doc, m.state.flow.children[1].firstChild, 0);
  choose('similar');
  assert.equal($('select-menu').value, '');
  choose('similar');
  env.select(m.state.doc, m.state.flow.children[0].firstChild, 1);
  choose('similar');
  m.state.doc.defaultView.getSelection().removeAllRanges();
  choose('similar');
  assert.deepEqual(toasts(), [
    '2 blocks selected. 1 more like it are elsewhere in the document, and a selection can only hold one run.',
    '2 blocks selected. 1 more like it are elsewhere in the document, and a selection can only hold one run.',
    'One block selected. 1 more like it are elsewhere in the document, and a selection can only hold one run.',
    'Nothing here is formatted like the block the caret is in.',
  ]);
});

test('find next selects across formatting, wraps round and counts; hidden and generated text are never found', () => {
  const { m, $ } = page('<p class="s-body">A pa<b>ge</b> here.</p><div data-orvelpage-generated="notes"><p>page</p></div>' +
    '<p class="s-body"><span data-orvelpage-hidden="1">page</span> and Page.</p>');
  m.setFindFrom(0);
  $('find-what').value = 'page';
  const sel = () => m.state.doc.defaultView.getSelection();
  $('find-next').click();
  assert.equal(sel().toString(), 'page');
  assert.equal(sel().getRangeAt(0).startContainer.data, 'A pa');
  assert.equal($('find-status').textContent, 'Match 1 of 2.');
  $('find-next').click();
  assert.equal(sel().toString(), 'Page');
  assert.equal(sel().getRangeAt(0).startContainer.data, ' and Page.');
  assert.equal($('find-status').textContent, 'Match 2 of 2.');
  $('find-next').click();
  assert.equal($('find-status').textContent, 'Match 1 of 2.', 'wraps to the first');
  $('find-case').checked = true;
  $('find-what').value = 'Page';
  $('find-next').click();
  assert.equal($('find-status').textContent, 'Match 1 of 1.');
  $('find-what').value = 'nowhere';
  $('find-next').click();
  assert.equal($('find-status').textContent, 'Not found.');
});

test('replace and replace all: one undo step each, literal text, the form lock respected', () => {
  const { m, $, commits, toasts, win } = page('<p class="s-body">aaa <i>a.b</i> axb</p><div data-orvelpage-generated="notes">aaa</div>' +
    '<p><span data-orvelpage-hidden="1">aaa</span></p>');
  m.setFindFrom(0);
  $('find-what').value = 'aa';
  $('find-with').value = '$&';
  $('find-replace').click();
  assert.deepEqual(commits(), ['replace']);
  assert.equal(m.state.flow.querySelector('p').textContent, '$&a a.b axb');
  $('find-what').value = 'a.b';
  $('find-with').value = 'X';
  $('find-replace-all').click();
  assert.deepEqual(commits(), ['replace', 'replace all']);
  assert.equal($('find-status').textContent, '1 replaced.');
  assert.equal(m.state.flow.querySelector('p').textContent, '$&a X axb');
  $('find-what').value = 'aa';
  $('find-with').value = 'b';
  $('find-replace-all').click();
  assert.equal($('find-status').textContent, '0 replaced.');
  assert.equal(m.state.flow.querySelector('[data-orvelpage-generated]').textContent, 'aaa', 'generated text untouched');
  assert.equal(m.state.flow.querySelector('[data-orvelpage-hidden]').textContent, 'aaa', 'hidden text untouched');
  env.lockForm(win);
  $('find-replace-all').click();
  $('find-replace').click();
  assert.deepEqual(commits(), ['replace', 'replace all', 'replace all']);
  assert.deepEqual(toasts(), ['This form is locked. Only its fields can be filled in.', 'This form is locked. Only its fields can be filled in.']);
});

test('replace all of aa by b in aaa gives ba, and an empty query does nothing', () => {
  const { m, $, commits } = page('<p>aaa</p>');
  $('find-what').value = '';
  $('find-replace-all').click();
  $('find-next').click();
  assert.deepEqual(commits(), []);
  $('find-what').value = 'aa';
  $('find-with').value = 'b';
  $('find-replace-all').click();
  assert.equal(m.state.flow.textContent, 'ba');
  assert.equal($('find-status').textContent, '1 replaced.');
});

test('zoom: steps, limits, the controls shown, and the top line kept', () => {
  const { m, $, win } = page('<p>x</p>');
  m.setZoom(1);                                 // no page geometry yet: nothing drawn
  assert.equal($('zoom-label').textContent, '100%');
  m.state.geom = { width: 794, height: 1123 };
  m.state.documentHeight = 11230;
  m.setZoom(1);
  $('btn-zoom-in').click();
  assert.equal($('zoom-label').textContent, '110%');
  assert.equal($('zoom-select').selectedIndex, -1, 'no entry for 110%');
  for (let i = 0; i < 20; i++) $('btn-zoom-in').click();
  assert.equal(m.state.zoom, 2.5);
  assert.equal($('zoom-label').textContent, '250%');
  assert.equal($('zoom-slider').value, '200', 'the slider stays at its end');
  for (let i = 0; i < 30; i++) $('btn-zoom-out').click();
  assert.equal($('zoom-label').textContent, '25%');
  $('zoom-select').value = '1.5';
  $('zoom-select').dispatchEvent(new win.Event('change'));
  assert.equal(m.state.zoom, 1.5);
  assert.equal($('zoom-select').value, '1.5');
  assert.equal($('doc-frame').style.transform, 'scale(1.5)');
  assert.equal($('doc-stage').style.width, 794 * 1.5 + 'px');
  assert.equal($('doc-stage').style.height, 11230 * 1.5 + 'px');
  $('zoom-slider').value = '75';
  $('zoom-slider').dispatchEvent(new win.Event('input'));
  assert.equal(m.state.zoom, 0.75);
  // The line at the top stays there: 3000 scaled pixels at 0.75 are 4000 at 1.
  const scroller = $('doc-scroll');
  Object.defineProperty(scroller, 'scrollTop', { configurable: true, writable: true, value: 3000 });
  m.setZoom(1);
  assert.equal(scroller.scrollTop, 4000);
  // Fit width follows the room; the list says so.
  Object.defineProperty(scroller, 'clientWidth', { configurable: true, value: 850 });
  m.setZoom('fit');
  assert.equal(m.state.fitWidth, true);
  assert.equal($('zoom-select').value, 'fit');
  assert.ok(Math.abs(m.state.effectiveZoom - (850 - 56) / 794) < 1e-6);
  assert.equal(m.state.zoom, 1, 'the chosen zoom is kept for later');
  assert.ok(Math.abs(scroller.scrollTop - (4000 * m.state.effectiveZoom)) < 1e-6);
});

test('the painter: one click paints once, a double click keeps painting until Escape', () => {
  const { m, $, commits, toasts, win } = page('<p class="s-body">source text</p><p class="s-body">target</p>');
  const doc = m.state.doc;
  m.bindPainter(doc);
  m.bindPainter(doc);                          // a second binding must not paint twice
  doc.defaultView.getSelection().removeAllRanges();
  $('btn-format-painter').click();
  assert.deepEqual(toasts(), ['Put the caret in the text whose formatting you want first']);
  env.select(doc, doc.querySelector('p').firstChild, 2);
  const copied = plain(win.Commands.copyFormat());
  $('btn-format-painter').click();
  assert.ok($('btn-format-painter').classList.contains('active'));
  assert.ok(m.state.flow.classList.contains('painting'));
  assert.equal($('status-paginate').textContent, 'Select the text to paint.');
  doc.dispatchEvent(new doc.defaultView.MouseEvent('mouseup'));   // a plain click: nothing to paint
  assert.deepEqual(commits(), []);
  const target = doc.querySelectorAll('p')[1].firstChild;
  env.select(doc, target, 0, target, 6);
  doc.dispatchEvent(new doc.defaultView.MouseEvent('mouseup'));
  assert.deepEqual(commits(), ['paint']);
  assert.deepEqual(plain(win.__commands.filter((c) => c[0] === 'pasteFormat')), [['pasteFormat', copied]]);
  assert.equal(copied.style, 'body', 'the source\'s formatting');
  assert.ok(!$('btn-format-painter').classList.contains('active'), 'one-shot painter stops');
  assert.equal($('status-paginate').textContent, '');
  // Sticky: two clicks then the double click.
  env.select(doc, doc.querySelector('p').firstChild, 2);
  $('btn-format-painter').click();
  $('btn-format-painter').click();
  $('btn-format-painter').dispatchEvent(new win.MouseEvent('dblclick', { bubbles: true }));
  assert.equal($('status-paginate').textContent, 'Painting formatting. Escape to stop.');
  for (let i = 0; i < 3; i++) {
    env.select(doc, target, 0, target, 3);
    doc.dispatchEvent(new doc.defaultView.KeyboardEvent('keyup', { key: 'End', shiftKey: true }));
  }
  assert.deepEqual(commits(), ['paint', 'paint', 'paint', 'paint']);
  doc.dispatchEvent(new doc.defaultView.KeyboardEvent('keydown', { key: 'Escape' }));
  assert.ok(!m.state.flow.classList.contains('painting'));
});

test('the collapsed ribbon: Ctrl+F1, stored state, a dropped panel that Escape and outside clicks close', () => {
  const { win, $ } = page(undefined, { beforeScripts: (w) => w.localStorage.setItem('ruvivudod.ribbonCollapsed', '1') });
  const doc = win.document;
  const ribbon = doc.querySelector('.ribbon');
  const content = $('ribbon-content');
  assert.ok(ribbon.classList.contains('ov-collapsed'));
  assert.equal(content.style.display, 'none');
  doc.querySelector('.ribbon-tab[data-tab="view"]').click();
  assert.ok(ribbon.classList.contains('ov-overlay-open'));
  assert.equal(content.style.display, '');
  const ev = key(win, doc.body, 'Escape');
  assert.ok(ev.defaultPrevented, 'marked as handled');
  assert.ok(!ribbon.classList.contains('ov-overlay-open'));
  doc.querySelector('.ribbon-tab[data-tab="home"]').click();
  assert.ok(ribbon.classList.contains('ov-overlay-open'));
  $('doc-scroll').dispatchEvent(new win.MouseEvent('pointerdown', { bubbles: true }));
  assert.ok(!ribbon.classList.contains('ov-overlay-open'));
  key(win, doc.body, 'F1', { ctrlKey: true });
  assert.ok(!ribbon.classList.contains('ov-collapsed'));
  assert.equal(win.localStorage.getItem('ruvivudod.ribbonCollapsed'), '0');
  key(win, doc.body, 'F1', { ctrlKey: true });
  assert.equal(win.localStorage.getItem('ruvivudod.ribbonCollapsed'), '1');
  assert.equal(doc.querySelector('.ov-collapse-btn').getAttribute('aria-label'), 'Keep the ribbon open (Ctrl+F1)');
});

test('installed fonts replace the page list, Noto Sans first when the machine lacks it', async () => {
  const { $, win } = page('<p>x</p>');
  win.__invoke = async () => ['DejaVu Serif', "O'Brien Sans"];
  await win.__main.loadInstalledFonts();
  const opts = plain(Array.from($('font-family').options).map((o) => [o.value, o.textContent]));
  assert.deepEqual(opts, [['', 'Font'], ["'Noto Sans'", 'Noto Sans'], ["'DejaVu Serif'", 'DejaVu Serif'], ["'O\\'Brien Sans'", "O'Brien Sans"]]);
  const { $: $2, win: w2 } = page('<p>x</p>');
  w2.__invoke = async () => { throw new Error('no'); };
  await w2.__main.loadInstalledFonts();
  assert.equal($2('font-family').options.length, 9, 'a failure keeps the page list');
});

test('with changes tracked, replace marks the old text deleted and the new inserted', async () => {
  const { m, $, commits } = page('<p class="s-body">aaa and aa</p>');
  m.state.manifest.trackChanges = true;
  m.keepReviewer('Ana');
  $('find-what').value = 'aa';
  $('find-with').value = 'b';
  $('find-replace-all').click();
  // Each match: its text marked deleted, the new text inserted after it.
  const marks = () => plain(Array.from(m.state.flow.querySelectorAll('[data-change]'),
    (n) => [n.nodeName, n.textContent, n.getAttribute('data-change')]));
  const ids = marks().map((x) => x[2]);
  assert.equal(new Set(ids).size, 4, 'four changes');
  assert.deepEqual(marks().map((x) => x.slice(0, 2)), [['DEL', 'aa'], ['INS', 'b'], ['DEL', 'aa'], ['INS', 'b']]);
  assert.equal(m.state.flow.textContent, 'aaba and aab');
  assert.equal($('find-status').textContent, '2 replaced.');
  assert.deepEqual(commits(), ['replace all']);
  // Made before the account answered, as "Unknown"; named once the reviewer is known.
  await tick(10);
  assert.deepEqual(plain(ids.map((id) => [m.state.changes[id].kind, m.state.changes[id].author])),
    [['del', 'Ana'], ['ins', 'Ana'], ['del', 'Ana'], ['ins', 'Ana']]);
  // Find next skips nothing visible (the deleted text is still text) and
  // finds the first b; replacing the person's own insertion takes it out.
  m.setFindFrom(0);
  $('find-what').value = 'b';
  $('find-with').value = '';
  $('find-replace').click();
  assert.deepEqual(marks().map((x) => x.slice(0, 2)), [['DEL', 'aa'], ['DEL', 'aa'], ['INS', 'b']]);
  assert.equal(m.state.flow.textContent, 'aaa and aab');
});
