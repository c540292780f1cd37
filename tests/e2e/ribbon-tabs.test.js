'use strict';
// The Layout, References, Review and View tabs, the Table and Picture tabs
// and the document's right-click menu in the real program: each control once
// with its effect and the undo steps it makes, the review controls live, a
// form protected and unprotected from the ribbon, the menu drawn for text, a
// list, a table, a picture and a link, and at the pointer from the first
// right-click on, and the keys given back to the document after a choice in a
// ribbon box.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By, Key } = require('selenium-webdriver');
const { until, newDocument, startWith, screenshot, BINARY, ROOT } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';
const SCREENS = path.join(ROOT, 'build', 'screens');

// A 40 by 20 picture, so a picture has a drawn size.
const PNG = 'data:image/svg+xml;base64,' + Buffer.from(
  '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><rect width="40" height="20" fill="#36c"/></svg>').toString('base64');

const BODY = '<h1 class="s-h1" id="head">Heading</h1>' +
  '<p class="s-body" id="p1">First paragraph with a <a href="https://example.org" id="link">link in it</a> here.</p>' +
  '<ol id="o1"><li>one</li><li>two</li></ol><p class="s-body" id="gap">Between.</p><ol id="o2"><li id="o2a">three</li></ol>' +
  '<table id="t"><tbody><tr><td id="c1">alpha</td><td id="c2">beta</td></tr><tr><td id="c3">gamma</td><td id="c4">delta</td></tr></tbody></table>' +
  '<p class="s-body" id="p2">Picture <img id="pic" class="doc-inline-picture" src="' + PNG + '" alt="blue"> in a line.</p>' +
  '<p class="s-figure"><img id="crop" src="' + PNG + '" style="width:50%" data-orvelpage-crop="10 0 10 0"></p>' +
  '<div class="s-gallery" id="g"><img id="g1" src="' + PNG + '"><img id="g2" src="' + PNG + '"></div>' +
  '<p class="s-body" id="p3">Kept <del data-change="c1" data-author="A">gone</del> and <ins data-change="c2" data-author="A">new</ins>.</p>' +
  '<p class="s-body" id="last">Last words.</p>';

// Runs `fn` in the page with the frame's document as `d`; answers what it returns.
function inPage(driver, fn, ...args) {
  return driver.executeScript(`const d = document.getElementById('doc-frame').contentDocument;
    const $ = (id) => document.getElementById(id);
    return (${fn}).apply(null, [d, $].concat(Array.from(arguments)));`, ...args);
}

// Puts the caret (or a selection) in the document, as a click would leave it.
function caret(driver, id, offset = 1, endOffset) {
  return inPage(driver, (d, $, id, offset, endOffset) => {
    const node = d.getElementById(id);
    const text = node.firstChild && node.firstChild.nodeType === 3 ? node.firstChild : node;
    const r = d.createRange();
    r.setStart(text, offset);
    r.setEnd(text, endOffset === null ? offset : endOffset);
    d.getElementById('flow').focus();
    const sel = d.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  }, id, offset, endOffset === undefined ? null : endOffset);
}

function pick(driver, id) {
  return inPage(driver, (d, $, id) => {
    const r = d.createRange();
    r.selectNode(d.getElementById(id));
    d.getElementById('flow').focus();
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
  }, id);
}

const depth = (driver) => driver.executeScript(() => window.RuvivUdod.historyDepthForCheck());
const toasts = (driver) => driver.executeScript(() => Array.from(document.querySelectorAll('#toast-container .toast'), (n) => n.textContent));
const clearToasts = (driver) => driver.executeScript(() => { document.getElementById('toast-container').textContent = ''; });

// What each live control does: how to press it, what it changed, and how many
// undo steps it made.
const click = (id) => ['click', id];
const choose = (id, value) => ['change', id, value];

// Presses a control as a person would: a click, or a choice and its change event.
function press(driver, [how, id, value]) {
  return driver.executeScript((how, id, value) => {
    const c = document.getElementById(id);
    if (how === 'click') {
      c.click();
      return;
    }
    if (c.type === 'checkbox') c.checked = value;
    else c.value = value;
    c.dispatchEvent(new Event('change', { bubbles: true }));
  }, how, id, value);
}

const LIVE = [
  // tab, where the caret is, the press, what is read after it, what it should be, undo steps
  ['layout', 'p1', choose('line-height', '2'), (d) => d.getElementById('p1').style.lineHeight, '2', 1],
  ['layout', 'p1', choose('first-line', '1.5em'), (d) => d.getElementById('p1').style.textIndent, '1.5em', 1],
  ['layout', 'p1', choose('space-after', '1'), (d) => d.getElementById('p1').style.marginBottom, '1em', 1],
  ['layout', 'p1', choose('chk-keep-together', true), (d) => d.getElementById('p1').getAttribute('data-keep-together'), '1', 1],
  ['layout', 'o2a', choose('numbering-mode', 'continue'), (d) => d.getElementById('o2').getAttribute('start'), '3', 1],
  ['references', 'gap', click('btn-toc'), (d) => d.querySelectorAll('#flow nav.s-contents').length, 1, 1],
  ['references', 'gap', click('btn-toc-refresh'), (d) => d.querySelectorAll('#flow nav.s-contents').length, 1, 0],
  ['review', 'p1', click('btn-word-count'), () => /^\d+ words, \d+ characters, \d+ pages$/.test(
    document.querySelector('#toast-container .toast:last-child').textContent), true, 0],
  ['review', 'p3', choose('changes-final', true), (d) => getComputedStyle(d.querySelector('#p3 del')).display, 'none', 0],
  ['review', 'p3', choose('changes-final', false), (d) => getComputedStyle(d.querySelector('#p3 del')).display, 'inline', 0],
  ['view', 'p1', choose('show-outline', false), (d, $) => $('doc-panel').classList.contains('hidden'), true, 0],
  ['view', 'p1', choose('show-outline', true), (d, $) => $('doc-panel').classList.contains('hidden'), false, 0],
  ['view', 'p1', choose('ribbon-bottom', true), (d, $) => $('editor').classList.contains('ribbon-bottom'), true, 0],
  ['view', 'p1', choose('ribbon-bottom', false), (d, $) => $('editor').classList.contains('ribbon-bottom'), false, 0],
  ['view', 'p1', click('btn-theme'), () => document.documentElement.getAttribute('data-theme'), 'dark', 0],
  ['view', 'p1', click('btn-theme'), () => document.documentElement.getAttribute('data-theme') || '', '', 0],
  ['view', 'p1', click('btn-view-pages'), (d, $) => $('btn-view-pages').getAttribute('aria-pressed'), 'true', 0],
  ['view', 'p1', click('btn-view-scroll'), (d, $) => $('btn-view-scroll').getAttribute('aria-pressed'), 'true', 0],
];

const REVIEW = ['btn-track', 'btn-change-accept', 'btn-change-next', 'btn-comment-new', 'btn-comments-pane'];

test('the later tabs: each live control once with its effect and its steps; the review controls are live', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  for (const [tab, at, control, read, want, steps] of LIVE) {
    await driver.executeScript((tab) => document.querySelector(`.ribbon-tab[data-tab="${tab}"]`).click(), tab);
    await caret(driver, at);
    const before = await depth(driver);
    await press(driver, control);
    assert.deepEqual(await inPage(driver, read), want, control.join(' '));
    assert.equal(await depth(driver) - before, steps, control.join(' ') + ': undo steps');
  }
  await screenshot(driver, path.join(SCREENS, 'tabs-review.png'));

  // Ctrl+Z takes the last edit (the contents list's move is its own step).
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow nav.s-contents').length === 0, 5000);

  // The review controls: none greyed; Track changes and Ctrl+Shift+E in the
  // document turn tracking on and off.
  await clearToasts(driver);
  const live = await driver.executeScript((ids) => ids.map((id) => [id, document.getElementById(id).getAttribute('aria-disabled')]), REVIEW);
  assert.deepEqual(live, REVIEW.map((id) => [id, null]));
  await driver.executeScript(() => document.getElementById('btn-track').click());
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'true');
  await caret(driver, 'p1');
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('e').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
  await driver.switchTo().defaultContent();
  await until(driver, () => document.querySelectorAll('#toast-container .toast').length >= 2, 5000);
  assert.deepEqual(await toasts(driver), ['Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.',
    'Changes are no longer tracked.']);
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'false');
});

test('Layout\'s margins and page setup, and Keep with next on a heading', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  await driver.executeScript(() => document.querySelector('.ribbon-tab[data-tab="layout"]').click());
  await caret(driver, 'head');
  assert.deepEqual(await driver.executeScript(() => {
    const box = document.getElementById('chk-keep-with-next');
    return [box.checked, box.disabled, box.title];
  }), [true, true, 'A heading always keeps with the paragraph after it']);

  await press(driver, choose('page-margins', '20,30,20,30'));
  await press(driver, choose('page-margins', 'custom'));
  assert.deepEqual(await driver.executeScript(() => [
    document.getElementById('modal-setup').classList.contains('hidden'),
    ['setup-top', 'setup-right', 'setup-bottom', 'setup-left'].map((id) => Number(document.getElementById(id).value)),
    document.getElementById('page-margins').value]), [false, [20, 30, 20, 30], '20,30,20,30']);
  await screenshot(driver, path.join(SCREENS, 'tabs-page-setup.png'));
  // An emptied field applies 0.
  const margins = await driver.executeScript(() => {
    document.getElementById('setup-top').value = '';
    document.getElementById('setup-ok').click();
    return [document.getElementById('modal-setup').classList.contains('hidden'), document.getElementById('page-margins').value];
  });
  assert.deepEqual(margins, [true, 'custom']);
  await until(driver, () => window.RuvivUdod.pageMarginsForCheck()[0][0] === 0, 5000);
});

test('Review: Protect form lets only the form\'s fields take typing, until the protection is removed', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  await newDocument(driver, '<p class="s-body" id="a">Name: <span id="f" data-orvelpage-sdt-pr="&lt;w:text/&gt;">field</span></p>');
  await driver.executeScript(() => {
    document.querySelector('.ribbon-tab[data-tab="review"]').click();
    document.getElementById('btn-protect-form').click();
  });
  await until(driver, () => !document.getElementById('modal-password').classList.contains('hidden'), 5000);
  await driver.executeScript(() => document.getElementById('password-ok').click());
  await until(driver, () => window.RuvivUdod.isFormLocked(), 5000);
  assert.equal(await driver.executeScript(() => document.querySelector('.ribbon-panel[data-tab="review"]').hasAttribute('inert')), true);
  assert.equal(await driver.executeScript(() => document.querySelector('.ribbon-panel[data-tab="view"]').hasAttribute('inert')), false);

  const typeAt = async (id, offset, text) => {
    await caret(driver, id, offset);
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.actions().sendKeys(text).perform();
    await driver.switchTo().defaultContent();
  };
  await typeAt('a', 2, 'xy');
  await typeAt('f', 5, '!');
  const text = () => inPage(driver, (d) => d.getElementById('a').textContent);
  await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('f').textContent === 'field!', 5000);
  assert.equal(await text(), 'Name: field!');
  await screenshot(driver, path.join(SCREENS, 'tabs-form-locked.png'));

  await driver.executeScript(() => document.getElementById('form-remove-lock').click());
  await until(driver, () => !window.RuvivUdod.isFormLocked(), 5000);
  assert.equal(await driver.executeScript(() => document.querySelector('.ribbon-panel[data-tab="review"]').hasAttribute('inert')), false);
  await typeAt('a', 2, 'xy');
  await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('a').textContent.startsWith('Naxyme'), 5000);
});

test('the Table and Picture tabs follow the caret and act in one step each', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  const visible = (tab) => driver.executeScript((tab) => !document.querySelector(`.ribbon-tab[data-tab="${tab}"]`).classList.contains('hidden'), tab);
  await caret(driver, 'c1');
  await until(driver, () => !document.querySelector('.ribbon-tab[data-tab="ctx-table"]').classList.contains('hidden'), 5000);
  await driver.executeScript(() => document.querySelector('.ribbon-tab[data-tab="ctx-table"]').click());
  await screenshot(driver, path.join(SCREENS, 'tabs-table.png'));
  let before = await depth(driver);
  await driver.executeScript(() => {
    document.getElementById('btn-row-below').click();
    document.getElementById('btn-col-right').click();
  });
  assert.deepEqual(await inPage(driver, (d) => [d.getElementById('t').rows.length, d.getElementById('t').rows[0].cells.length]), [3, 3]);
  await clearToasts(driver);
  await caret(driver, 'c4');
  await driver.executeScript(() => document.getElementById('btn-cell-merge').click());
  assert.deepEqual(await toasts(driver), ['Select two or more cells to merge.']);
  assert.equal(await depth(driver) - before, 3);

  // Square on a picture in a line of text: a figure of its own before that paragraph, aligned left.
  await pick(driver, 'pic');
  await until(driver, () => !document.querySelector('.ribbon-tab[data-tab="ctx-image"]').classList.contains('hidden'), 5000);
  assert.equal(await visible('ctx-table'), false);
  await driver.executeScript(() => document.querySelector('.ribbon-tab[data-tab="ctx-image"]').click());
  await driver.executeScript(() => document.getElementById('btn-wrap-square').click());
  // A step is the state an edit starts from, pushed by the next edit; whether the
  // state before Square was pushed already depends on when the last layout ran,
  // so the count starts after it: the four edits below push one step each.
  before = await depth(driver);
  assert.deepEqual(await inPage(driver, (d) => {
    const img = d.getElementById('pic');
    return [img.parentElement.className, img.parentElement.nextElementSibling.id, getComputedStyle(img).float];
  }), ['s-figure', 'p2', 'left']);
  await until(driver, () => !document.querySelector('.ribbon-tab[data-tab="ctx-image"]').classList.contains('hidden'), 5000);
  await screenshot(driver, path.join(SCREENS, 'tabs-picture.png'));

  // Uncrop of a picture 50 % wide with 10 % cut each side: 62.5 %, no crop left.
  await pick(driver, 'crop');
  await driver.executeScript(() => document.getElementById('btn-image-uncrop').click());
  assert.deepEqual(await inPage(driver, (d) => [d.getElementById('crop').style.width, d.getElementById('crop').hasAttribute('data-orvelpage-crop')]),
    ['62.5%', false]);

  // Earlier in the gallery keeps the photo picked; deleting both photos takes the gallery.
  await pick(driver, 'g2');
  await driver.executeScript(() => document.getElementById('btn-image-earlier').click());
  assert.deepEqual(await inPage(driver, (d) => Array.from(d.getElementById('g').children, (n) => n.id)), ['g2', 'g1']);
  await driver.executeScript(() => document.getElementById('btn-image-delete').click());
  await pick(driver, 'g1');
  await driver.executeScript(() => document.getElementById('btn-image-delete').click());
  assert.equal(await inPage(driver, (d) => d.getElementById('g')), null);
  assert.equal(await depth(driver) - before, 4);
  assert.equal(await visible('ctx-image'), false);
});

// Right-clicks `id` (its middle) with a synthetic event in the frame; answers
// the drawn menu as labels (a disabled item with its sentence).
async function rightClick(driver, id) {
  await still(driver);
  await inPage(driver, (d, $, id) => {
    const node = d.getElementById(id);
    const r = node.getBoundingClientRect();
    node.dispatchEvent(new MouseEvent('contextmenu', {
      bubbles: true, cancelable: true, clientX: r.left + Math.min(10, r.width / 2), clientY: r.top + r.height / 2, button: 2,
    }));
  }, id);
  return drawnMenu(driver);
}

// Waits until the document has the focus and the view stops scrolling (the
// engine moves the focus into the frame and brings the caret into view a
// little later; either closes an open menu).
async function still(driver) {
  let last = null;
  let same = 0;
  for (let i = 0; i < 40; i++) {
    const now = await driver.executeScript(() => document.getElementById('doc-scroll').scrollTop + ',' +
      document.getElementById('doc-frame').contentWindow.scrollY + ',' + document.getElementById('doc-frame').contentDocument.hasFocus());
    same = now === last && now.endsWith('true') ? same + 1 : 0;
    if (same >= 3) return;
    last = now;
    await driver.sleep(120);
  }
}

async function drawnMenu(driver) {
  await driver.sleep(150);
  return driver.executeScript(() => {
    const menu = document.querySelector('.ov-context-layer .ov-context-menu');
    if (!menu) return null;
    return Array.from(menu.children, (n) => {
      if (n.classList.contains('ov-context-sep')) return '-';
      const label = n.querySelector('.ov-context-label').textContent;
      return n.disabled ? label + ' [' + (n.title || 'disabled') + ']' : label;
    });
  });
}

// Escape in the menu (which holds the focus while it is open) closes it.
async function closeMenu(driver) {
  await driver.executeScript(() => {
    const layer = document.querySelector('.ov-context-layer');
    if (layer) (layer.contains(document.activeElement) ? document.activeElement : layer)
      .dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
  });
  assert.equal(await drawnMenu(driver), null, 'the menu closed');
}

test('the document menu: what a right-click offers on text, a list, a table, a picture and a link, and Remove link', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  await caret(driver, 'last', 2);
  const cases = [
    ['last', ['Cut [Select some text to cut it.]', 'Copy [Select some text to copy it.]', 'Paste', 'Paste as plain text', '-',
      'Font', 'Paragraph', '-', 'Link…', '-', 'New comment [Select some text to comment on it.]', 'Insert citation…']],
    ['o2a', ['Cut [Select some text to cut it.]', 'Copy [Select some text to copy it.]', 'Paste', 'Paste as plain text', '-',
      'Font', 'Paragraph', '-', 'Link…', '-', 'New comment [Select some text to comment on it.]', 'Insert citation…']],
    ['c2', ['Cut [Select some text to cut it.]', 'Copy [Select some text to copy it.]', 'Paste', 'Paste as plain text', '-',
      'Font', 'Paragraph', '-', 'Insert', 'Delete', 'Select', '-', 'New comment [Select some text to comment on it.]', 'Insert citation…']],
    ['pic', ['Cut', 'Copy', 'Paste', '-', 'Alt text…', 'Position', 'Delete picture', '-', 'New comment']],
    ['link', ['Cut [Select some text to cut it.]', 'Copy [Select some text to copy it.]', 'Paste', 'Paste as plain text', '-',
      'Font', 'Paragraph', '-', 'Edit link…', 'Remove link', '-', 'New comment [Select some text to comment on it.]', 'Insert citation…']],
  ];
  for (const [id, want] of cases) {
    // A collapsed caret elsewhere.
    if (id !== 'pic') await caret(driver, 'last', 2);
    const started = Date.now();
    const got = await rightClick(driver, id);
    assert.deepEqual(got, want, id);
    if (id === 'c2') {
      // The caret went into that cell; the Table tab follows it.
      assert.equal(await inPage(driver, (d) => d.getSelection().anchorNode.parentElement.closest('td').id), 'c2');
      await screenshot(driver, path.join(SCREENS, 'menu-table.png'));
    }
    if (id === 'pic') {
      assert.equal(await inPage(driver, (d) => d.getSelection().getRangeAt(0).cloneContents().firstChild.id), 'pic');
      await screenshot(driver, path.join(SCREENS, 'menu-picture.png'));
    }
    assert.ok(Date.now() - started < 5000);
    await closeMenu(driver);
  }

  // Remove link keeps the text, in one step.
  const before = await depth(driver);
  assert.ok((await rightClick(driver, 'link')).includes('Remove link'));
  await driver.executeScript(() => Array.from(document.querySelectorAll('.ov-context-item'))
    .find((n) => n.textContent.includes('Remove link')).click());
  assert.deepEqual(await inPage(driver, (d) => [d.getElementById('link'), d.getElementById('p1').textContent]),
    [null, 'First paragraph with a link in it here.']);
  assert.equal(await depth(driver) - before, 1);

  // Outside the flow (the page's margin): neither this menu nor the engine's.
  assert.equal(await inPage(driver, (d) => {
    const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 2, clientY: 2 });
    d.body.dispatchEvent(e);
    return e.defaultPrevented;
  }), true);
  assert.equal(await drawnMenu(driver), null);

  // From the keyboard: Shift+F10 with the caret in the text.
  await caret(driver, 'last', 2, 6);
  await still(driver);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.F10).keyUp(Key.SHIFT).perform();
  await driver.switchTo().defaultContent();
  const keyed = await drawnMenu(driver);
  assert.equal(keyed[0], 'Cut');
  await screenshot(driver, path.join(SCREENS, 'menu-keyboard.png'));
  await closeMenu(driver);
});

// The first paragraph's text, and what has the keys: the document, or a control's id.
const typedInto = (driver) => inPage(driver, (d, $) => [d.getElementById('p1').textContent,
  document.activeElement === $('doc-frame') && d.activeElement === d.getElementById('flow') ? 'document' : document.activeElement.id]);

async function typeKeys(driver, ...keys) {
  await driver.actions().sendKeys(...keys).perform();
  await driver.sleep(150);
}

test('after a choice in the language, font or style box, by the pointer or the keys, the keys go to the document at its caret', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  const tab = (name) => driver.executeScript((n) => document.querySelector(`.ribbon-tab[data-tab="${n}"]`).click(), name);
  const pick = async (id, option) => {
    await driver.findElement(By.id(id)).click();
    await driver.sleep(300);
    await driver.findElement(By.css(`#${id} option:nth-child(${option})`)).click();
  };
  const roads = [
    ['the language box by the pointer', 'review', () => pick('doc-language', 4)],
    ['the language box by the keys', 'review', () => driver.findElement(By.id('doc-language')).sendKeys(Key.ARROW_DOWN)],
    ['the font box by the pointer', 'home', () => pick('font-family', 4)],
    ['the font box by the keys', 'home', () => driver.findElement(By.id('font-size')).sendKeys(Key.ARROW_DOWN)],
    ['the Styles panel by the pointer', 'home', async () => {
      await driver.findElement(By.css('#style-more > summary')).click();
      await driver.findElement(By.id('btn-style-quote')).click();
    }],
    ['a style tile by the keys', 'home', async () => {
      await driver.executeScript(() => document.querySelector('.style-tile[data-style="h2"]').focus());
      await typeKeys(driver, Key.ENTER);
    }],
  ];
  for (const [road, name, choose] of roads) {
    await tab(name);
    await caret(driver, 'p1', 5);
    const before = await typedInto(driver);
    await choose();
    await driver.sleep(300);
    await typeKeys(driver, 'Q');
    assert.deepEqual(await typedInto(driver), ['FirstQ' + before[0].slice(5), 'document'], road);
    await typeKeys(driver, Key.BACK_SPACE);
  }

  // The issue's own keys: French chosen, then End and a word.
  await tab('review');
  await caret(driver, 'p1', 5);
  await pick('doc-language', 4);
  assert.equal(await driver.executeScript(() => document.getElementById('doc-language').value), 'fr');
  await typeKeys(driver, Key.END, ' Merci');
  assert.equal(await driver.executeScript(() => document.getElementById('doc-language').value), 'fr');
  assert.match((await typedInto(driver))[0], / Merci$/);
});

test('the first right-click after the program starts opens its menu at the pointer, as later ones do', { skip }, async (t) => {
  const { driver } = await startWith(t, BODY);
  await caret(driver, 'last', 2);
  await still(driver);
  for (const [id, dx] of [['p1', -200], ['gap', 10]]) {
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.executeScript(() => {
      document.addEventListener('contextmenu', (e) => { window.top.lastPointer = [e.clientX, e.clientY]; }, { once: true, capture: true });
    });
    await driver.actions().move({ origin: await driver.findElement(By.id(id)), x: dx, y: 0 }).contextClick().perform();
    await driver.switchTo().defaultContent();
    assert.ok((await drawnMenu(driver)).length > 3, id);
    const [menu, pointer] = await driver.executeScript(() => {
      const frame = document.getElementById('doc-frame');
      const f = frame.getBoundingClientRect();
      const scale = f.width / frame.clientWidth;
      const m = document.querySelector('.ov-context-layer .ov-context-menu').getBoundingClientRect();
      return [[m.left, m.top], [f.left + window.lastPointer[0] * scale, f.top + window.lastPointer[1] * scale]];
    });
    assert.ok(Math.abs(menu[0] - pointer[0]) <= 1 && Math.abs(menu[1] - pointer[1]) <= 1,
      `${id}: the menu's corner ${menu} is not at the pointer ${pointer}`);
    if (id === 'p1') await screenshot(driver, path.join(SCREENS, 'menu-first.png'));
    await closeMenu(driver);
  }
});
