'use strict';
// Dialogs and the keyboard in the whole program: a shown dialog takes the
// keys (Enter presses its main button, Escape closes it, nothing reaches the
// document behind it), and once it closes the keys go back to the document
// with its caret where it was. Keys are sent as a person types them: to
// whatever has the focus, never to a chosen element.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Key } = require('selenium-webdriver');
const { launch, until, booted, laidOut, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');

const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(CORPUS) ? '../shared/corpus is absent' : false;
const SHOTS = path.join(ROOT, 'build', 'screenshots');
const NOTED = 'oxsdk__complex2005_12rtm';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function copyIn(home, stem) {
  const file = path.join(home, stem + '.docx');
  fs.copyFileSync(path.join(CORPUS, stem + '.docx'), file);
  return file;
}

// What a person sees: which dialogs are up, what the status bar says, the
// flow's text length and where its caret is.
function looks(driver) {
  return driver.executeScript(() => {
    const frame = document.getElementById('doc-frame');
    const idoc = frame.contentDocument;
    const flow = idoc.getElementById('flow');
    const sel = idoc.getSelection();
    let caret = null;
    if (sel && sel.rangeCount) {
      const r = sel.getRangeAt(0);
      const pre = idoc.createRange();
      pre.setStart(flow, 0);
      pre.setEnd(r.startContainer, r.startOffset);
      caret = pre.toString().length;
    }
    return {
      shown: Array.from(document.querySelectorAll('.modal')).filter((m) => !m.classList.contains('hidden')).map((m) => m.id),
      saved: document.getElementById('status-saved').textContent,
      undo: !document.getElementById('btn-undo').disabled,
      text: flow.textContent.length,
      blocks: flow.querySelectorAll('p').length,
      caret: caret,
      flowFocused: document.activeElement === frame && idoc.activeElement === flow,
      active: document.activeElement ? document.activeElement.id || document.activeElement.tagName : null,
    };
  });
}

async function openNoted(t) {
  const home = makeHome();
  const file = copyIn(home, NOTED);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const m = document.getElementById('modal-import-notes');
    return m && !m.classList.contains('hidden') && document.querySelectorAll('#import-notes-list li').length > 0;
  }, 60000);
  // The dialog comes up with the first pages; the rest of a long file goes
  // in behind it, and what the tests compare is the whole document.
  await laidOut(driver, 60000);
  await pause(300);
  return driver;
}

test('the import notes dialog takes the keys: Enter presses OK, and typing then goes to the document', { skip }, async (t) => {
  const driver = await openNoted(t);
  const before = await looks(driver);
  await driver.actions().sendKeys(Key.ENTER).perform();
  await pause(300);
  const after = await looks(driver);
  assert.deepEqual(after.shown, [], 'Enter closed the dialog');
  assert.equal(after.blocks, before.blocks, 'Enter added no paragraph behind the dialog');
  assert.equal(after.saved, before.saved);
  assert.equal(after.undo, false, 'nothing to undo');
  assert.ok(after.flowFocused, 'the document has the focus again: ' + after.active);
  await driver.actions().sendKeys('Zq').perform();
  await pause(300);
  const typed = await looks(driver);
  assert.equal(typed.text, before.text + 2, 'the letters typed went into the document');
  assert.equal(typed.caret, before.caret + 2, 'where the caret was');
});

test('keys never reach the document behind the import notes dialog, and OK clicked gives them back', { skip }, async (t) => {
  const driver = await openNoted(t);
  const before = await looks(driver);
  // Letters never reach the document while the dialog is up, and Tab goes
  // round inside it.
  await driver.actions().sendKeys('xy', Key.TAB, Key.TAB).perform();
  await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
  await pause(300);
  const blocked = await looks(driver);
  assert.equal(blocked.text, before.text, 'keys never reach the document while the dialog is up');
  assert.equal(blocked.undo, false, 'nothing to undo');
  assert.equal(blocked.active, 'import-notes-ok', 'Tab goes round inside the dialog');
  assert.deepEqual(blocked.shown, ['modal-import-notes']);
  const ok = await driver.findElement({ id: 'import-notes-ok' });
  await driver.actions().move({ origin: ok }).click().perform();
  await pause(300);
  const clicked = await looks(driver);
  assert.deepEqual(clicked.shown, []);
  assert.ok(clicked.flowFocused, 'the document has the focus after OK: ' + clicked.active);
  await driver.actions().sendKeys('ab').perform();
  await pause(300);
  assert.equal((await looks(driver)).text, before.text + 2);
  fs.mkdirSync(SHOTS, { recursive: true });
  await screenshot(driver, path.join(SHOTS, 'dialog-focus-typed.png'));
});

// The view's top as a page number (1-based) and what the status bar says.
function viewAt(driver) {
  return driver.executeScript(() => {
    const scroller = document.getElementById('doc-scroll');
    const idoc = document.getElementById('doc-frame').contentDocument;
    const sel = idoc.getSelection();
    return {
      scrollTop: scroller.scrollTop,
      status: document.getElementById('status-page').textContent,
      focus: sel.rangeCount ? [sel.focusNode.nodeName, sel.focusNode.id || sel.focusNode.className || '', sel.focusOffset] : null,
    };
  });
}

test('Enter with the caret at the very start of a long Word file keeps the view on page 1', { skip }, async (t) => {
  const driver = await openNoted(t);
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  await pause(300);
  const before = await viewAt(driver);
  await driver.actions().sendKeys(Key.ENTER).perform();
  await pause(1500);
  const after = await viewAt(driver);
  assert.deepEqual(before.focus, ['ARTICLE', 'flow', 1], 'the caret is before the first table');
  assert.match(after.status, /^Page 1 of /);
  assert.ok(Math.abs(after.scrollTop - before.scrollTop) < 100, 'the view stayed on the first page: ' + JSON.stringify([before, after]));
  // Enter there made an empty body paragraph before the table, and text typed
  // there goes into a paragraph of its own, never bare into the flow.
  await driver.actions().sendKeys('Hi').perform();
  await pause(800);
  const start = await driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    const kids = Array.from(flow.childNodes).filter((n) => n.nodeType === 1 || /\S/.test(n.data));
    return kids.slice(0, 3).map((n) => (n.nodeType === 1 ? n.tagName + '.' + n.className + ':' + n.textContent.slice(0, 10) : '#text'));
  });
  assert.deepEqual(start.slice(0, 2), ['P.s-body:', 'P.s-body:Hi'], JSON.stringify(start));
  assert.match(start[2], /^TABLE/, JSON.stringify(start));
  assert.ok(Math.abs((await viewAt(driver)).scrollTop - before.scrollTop) < 100, 'typing kept the view too');
  // Undo takes them back: the rest of the word, the paragraph made for its
  // first letter, the Enter.
  for (let i = 0; i < 3; i++) {
    await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
    await pause(400);
  }
  const undone = await driver.executeScript(() => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return flow.firstElementChild.tagName;
  });
  assert.equal(undone, 'TABLE');
});

// Dialogs opened from the ribbon and the status bar, closed by
// each road: the letter typed after lands at the caret the document had.
// The program started on a new document and `text` typed into it: the
// driver, and a reader of the flow's text.
async function typedIntoNewDocument(t, text) {
  const app = await launch({ home: makeHome() });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => n.textContent === 'New document'), 30000);
  // The window's controls answer once start-up is done; typing comes before.
  await booted(driver);
  await pause(300);
  await driver.actions().sendKeys(text).perform();
  const flowText = () => driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);
  return { driver, flowText };
}

const ROADS = [
  ['layout', 'btn-page-setup', 'modal-setup', 'Escape'],
  ['layout', 'btn-page-setup', 'modal-setup', 'Cancel'],
  ['layout', 'btn-page-setup', 'modal-setup', 'Enter'],
  ['insert', 'btn-insert-table', 'modal-table', 'close box'],
  [null, 'btn-find', 'modal-find', 'Escape'],
  [null, 'btn-find', 'modal-find', 'close box'],
  ['file', null, 'backstage', 'Escape'],
];

test('a dialog opened from the ribbon or the status bar and closed by any road gives the keys back at the caret', { skip }, async (t) => {
  const { driver, flowText } = await typedIntoNewDocument(t, 'Start');
  assert.match(await flowText(), /Start/);
  let typed = 'Start';
  for (const [tab, opener, modal, road] of ROADS) {
    const what = (opener || tab) + ' closed by ' + road;
    if (tab) await driver.findElement({ css: '.ribbon-tab[data-tab="' + tab + '"]' }).click();
    // A press on the control, which takes the focus as a click does (the
    // ribbon's fitter may have moved it into a group's overflow).
    if (opener) await driver.executeScript((id) => { const b = document.getElementById(id); b.focus(); b.click(); }, opener);
    await until(driver, (id) => !document.getElementById(id).classList.contains('hidden'), 5000, modal);
    await pause(100);
    // The File page takes no focus of its own: its tab pressed has it.
    const inside = await driver.executeScript((id) => document.getElementById(id).contains(document.activeElement), modal);
    assert.ok(inside || !opener, what + ': the dialog has the focus');
    if (road === 'Escape') await driver.actions().sendKeys(Key.ESCAPE).perform();
    else if (road === 'Enter') await driver.actions().sendKeys(Key.ENTER).perform();
    else {
      const button = await driver.findElement({ css: '#' + modal + (road === 'Cancel' ? ' .modal-footer [data-close]' : ' .modal-close') });
      await driver.actions().move({ origin: button }).click().perform();
    }
    await until(driver, (id) => document.getElementById(id).classList.contains('hidden'), 5000, modal);
    await pause(200);
    await driver.actions().sendKeys('x').perform();
    typed += 'x';
    await pause(200);
    assert.ok((await flowText()).includes(typed), what + ': the letter went in at the caret: ' + JSON.stringify(await flowText()));
  }
});

test('the close question answered Cancel or Escape gives the keys back to the document', { skip }, async (t) => {
  const { driver, flowText } = await typedIntoNewDocument(t, 'Kept');
  let typed = 'Kept';
  for (const road of ['Cancel', 'Escape']) {
    await driver.executeScript(() => { window.__ORVEL__.window.getCurrent().close(); });
    await until(driver, () => Boolean(document.querySelector('.ov-close-guard')), 10000);
    if (road === 'Escape') await driver.actions().sendKeys(Key.ESCAPE).perform();
    else await driver.actions().move({ origin: await driver.findElement({ css: '.ov-close-guard-cancel' }) }).click().perform();
    await until(driver, () => !document.querySelector('.ov-close-guard'), 5000);
    await driver.actions().sendKeys('z').perform();
    typed += 'z';
    await pause(200);
    assert.ok((await flowText()).includes(typed), road + ': the letter went in at the caret: ' + JSON.stringify(await flowText()));
  }
});
