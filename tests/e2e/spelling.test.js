'use strict';
// The page's own spell checker in the running program: underlines drawn as
// custom highlights (the document untouched), a correction from the menu as
// one undo step, Add to dictionary kept in the suite's store, and the
// dictionaries dialog listing the system's dictionaries.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { Key } = require('selenium-webdriver');
const { launch, until, screenshot, BINARY, ROOT } = require('../lib/engine');

const hasDictionary = fs.existsSync('/usr/share/hunspell/en_GB.aff') || fs.existsSync('/usr/share/hunspell/en_US.aff');
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !hasDictionary ? 'no English Hunspell dictionary (tools/deps installs hunspell-en-gb)' : false;

function booted(driver) {
  return until(driver, () => Boolean(window.RuvivUdod && window.RuvivUdod.bootedForCheck && window.RuvivUdod.bootedForCheck()), 30000);
}

// The words the highlight underlines, in document order.
function underlined(driver) {
  return driver.executeScript(() => {
    const win = document.getElementById('doc-frame').contentWindow;
    const h = win.CSS.highlights.get('ruvivudod-misspelt');
    if (!h) return null;
    const ranges = Array.from(h).filter((r) => r.startContainer.isConnected);
    ranges.sort((a, b) => a.compareBoundaryPoints(win.Range.START_TO_START, b));
    return ranges.map((r) => r.toString());
  });
}

// Runs the checker's menu item with that label for the first underlined
// `word`, at the word's place on screen, as a right-click there would.
function menuAction(driver, word, label) {
  return driver.executeAsyncScript((word, label, done) => {
    const win = document.getElementById('doc-frame').contentWindow;
    const h = win.CSS.highlights.get('ruvivudod-misspelt');
    const range = Array.from(h).find((r) => r.toString() === word);
    if (!range) return done({ error: 'no underline on ' + word });
    const box = range.getBoundingClientRect();
    const items = window.RuvivUdod.spellingForCheck().menuItems(box.left + box.width / 2, box.top + box.height / 2);
    if (!items) return done({ error: 'no items at ' + word });
    items.then((list) => {
      const labels = list.map((i) => (i.separator ? '---' : i.label));
      const item = list.find((i) => i.label === label);
      if (item) item.action();
      done({ labels });
    }, (e) => done({ error: String(e) }));
  }, word, label);
}

test('misspelt words are underlined without touching the document, corrected as one undo step and added for good', { skip }, async (t) => {
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await driver.executeAsyncScript((html, done) => {
    window.RuvivUdod.newDocumentForCheck(html).then(() => done(true), (e) => done(String(e)));
  }, '<p class="s-body">This sentense has one mistake, and https://exampel.org or 2nd are not words to check.</p>' +
    '<p class="s-body">Our zorblax and their zorblax stay until added.</p>');
  const before = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML);
  const words = await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    return h && h.size >= 3 ? true : false;
  }, 15000).then(() => underlined(driver));
  assert.deepEqual(words, ['sentense', 'zorblax', 'zorblax']);
  const after = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML);
  assert.equal(after, before, 'the checker adds nothing to the document');
  // The underline is drawn: the engine kept the rule's wavy line.
  const rule = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.adoptedStyleSheets
    .map((s) => Array.from(s.cssRules).map((r) => r.cssText).join('')).join(''));
  assert.match(rule, /text-decoration(-line)?: underline;.*text-decoration-style: wavy/);
  await screenshot(driver, path.join(ROOT, 'build/screenshots/spelling-squiggles.png'));

  const menu = await menuAction(driver, 'sentense', 'sentence');
  assert.ok(!menu.error, menu.error);
  assert.equal(menu.labels[0], 'sentence');
  assert.ok(menu.labels.length <= 9);
  assert.deepEqual(menu.labels.slice(-4), ['---', 'Ignore', 'Add to dictionary', '---']);
  const fixed = () => driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);
  await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('This sentence has'), 5000);
  await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    return !Array.from(h).some((r) => r.toString() === 'sentense');
  }, 5000);
  await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').focus());
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('This sentense has'), 5000)
    .catch(async () => assert.fail('one undo did not take the correction back: ' + await fixed()));

  const add = await menuAction(driver, 'zorblax', 'Add to dictionary');
  assert.ok(!add.error, add.error);
  await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    return !Array.from(h).some((r) => r.toString() === 'zorblax');
  }, 5000);
  const folder = path.join(app.home, '.local/state/vazovoduzed/spelling/words');
  const kept = fs.readdirSync(folder).map((f) => fs.readFileSync(path.join(folder, f), 'utf8')).join('');
  assert.equal(kept, 'zorblax\n');
  await screenshot(driver, path.join(ROOT, 'build/screenshots/spelling-after-add.png'));
});

test('the dictionaries dialog lists the system dictionaries and the package for a missing language', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await driver.executeScript(() => document.getElementById('btn-dictionaries').click());
  const rows = await until(driver, () => {
    const list = document.querySelectorAll('#dict-list .dict-row');
    return list.length ? Array.from(list).map((r) => r.textContent) : false;
  }, 10000);
  assert.ok(rows.some((r) => /\(en_(GB|US)\)Installed with the system \(hunspell-en-(gb|us)\)/.test(r)), rows.join('\n'));
  assert.ok(rows.some((r) => /hunspell-de-de package adds it/.test(r)), rows.join('\n'));
  await screenshot(driver, path.join(ROOT, 'build/screenshots/spelling-dictionaries.png'));
  await driver.executeScript(() => document.getElementById('dict-close').click());
  assert.ok(await driver.executeScript(() => document.getElementById('modal-dictionaries').classList.contains('hidden')));
});
