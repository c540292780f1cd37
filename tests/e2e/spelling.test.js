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
const { launch, until, booted, newDocument, screenshot, BINARY, ROOT } = require('../lib/engine');

const hasDictionary = fs.existsSync('/usr/share/hunspell/en_GB.aff') || fs.existsSync('/usr/share/hunspell/en_US.aff');
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !hasDictionary ? 'no English Hunspell dictionary (tools/deps installs hunspell-en-gb)' : false;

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

// Words of another script than the dictionary's (Persian, Russian in an
// English check) are not judged: no dictionary for them is at hand.
test('misspelt words are underlined without touching the document, corrected as one undo step and added for good', { skip }, async (t) => {
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await newDocument(driver, '<p class="s-body">This sentense has one mistake, and https://exampel.org or 2nd are not words to check.</p>' +
    '<p class="s-body">Our zorblax and their zorblax stay until added, but کتابخانهٔ عقیده and Пушкин are not English.</p>');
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

test('typing keeps up while a long document is being checked, and what was typed is checked too', { skip, timeout: 120000 }, async (t) => {
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  // About 120 pages, one word in ten misspelt and each misspelling its own,
  // so the dictionary is asked about thousands of words: the whole check takes
  // many slices (with a few dozen words to ask about, 120 pages were checked
  // within 0.3 s, before the first key could be sent).
  const words = 'the careful reader measures every paragraph written between morning and evening'.split(' ');
  const letters = (n) => { let out = ''; do { out += 'bcdfghjklmnpqrstvwxz'[n % 20]; n = Math.floor(n / 20); } while (n); return out; };
  const body = Array.from({ length: 1200 }, (_, i) => '<p class="s-body">' + Array.from({ length: 50 }, (_, k) => {
    const w = words[(i * 3 + k) % words.length];
    const n = i * 50 + k;
    return n % 10 === 9 && w.length > 3 ? w.slice(0, 1) + w[2] + w[1] + w.slice(3) + letters(n) : w;
  }).join(' ') + '.</p>').join('');
  await newDocument(driver, body);
  // Each key's delay from the event's making to the page having handled it.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    window.keyDelays = [];
    let down = 0;
    const origin = d.defaultView.performance.timeOrigin;
    d.addEventListener('keydown', (e) => { down = e.timeStamp; }, true);
    flow.addEventListener('input', () => {
      const checking = !window.RuvivUdod.spellingForCheck().stats.done;
      if (down) window.keyDelays.push({ from: origin + down, to: origin + d.defaultView.performance.now(), checking });
      down = 0;
    });
    const p = flow.querySelector('p');
    const r = d.createRange();
    r.setStart(p.firstChild, 0);
    r.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
    flow.focus();
    // The whole check again from its start, with nothing known, so that the
    // keys land while it runs however fast the first one went.
    window.RuvivUdod.spellingForCheck().refresh();
  });
  const typed = 'Quikly typed wordz ';
  await driver.actions().sendKeys(typed).perform();
  const state = await until(driver, (want) => {
    const s = window.RuvivUdod.spellingForCheck();
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return s.stats.done && flow.querySelector('p').textContent.startsWith(want)
      ? { delays: window.keyDelays.slice(), longest: s.stats.longest } : false;
  }, 60000, typed).catch(async (e) => {
    const seen = await driver.executeScript(() => ({ stats: window.RuvivUdod.spellingForCheck().stats,
      start: document.getElementById('doc-frame').contentDocument.querySelector('#flow p').textContent.slice(0, 60) }));
    throw new Error(e.message.split('\n')[0] + ': ' + JSON.stringify(seen));
  });
  assert.equal(state.delays.length, typed.length, 'every key reached the document');
  assert.ok(state.delays.filter((k) => k.checking).length >= 3, 'keys typed while the document was being checked');
  // A key held up by the layout that follows a pause in typing waited for
  // that, not for the checker: those keys are left out.
  const layouts = await driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck());
  const waits = state.delays.filter((k) => !layouts.some((l) => l.start < k.to && l.end > k.from)).map((k) => k.to - k.from);
  assert.ok(waits.length >= typed.length / 2, waits.length + ' keys typed outside layouts');
  const worst = Math.max(...waits);
  const median = waits.slice().sort((a, b) => a - b)[Math.floor(waits.length / 2)];
  // Checking works in slices of a few milliseconds, so most keys wait for
  // nothing and none waits behind a long piece of checking; the whole check at
  // once would hold the page for seconds. Generous bounds for a shared machine,
  // where a process can be held off the processor for a few hundred
  // milliseconds at any point (so the slowest key is only reported).
  const said = 'median ' + median.toFixed(0) + ' ms, slowest ' + worst.toFixed(0) + ' ms; the longest slice ' +
    state.longest.toFixed(0) + ' ms; all keys: ' + state.delays.map((k) => (k.to - k.from).toFixed(0)).join(' ');
  assert.ok(median < 80 && state.longest < 1000, said);
  // The underlines near the screen are drawn; those of the whole document
  // are known to the checker and drawn as they come near.
  const marked = await until(driver, () => {
    const win = document.getElementById('doc-frame').contentWindow;
    const h = win.CSS.highlights.get('ruvivudod-misspelt');
    const texts = Array.from(h).map((r) => r.toString());
    return texts.includes('Quikly') && texts.includes('wordz') ? window.RuvivUdod.spellingForCheck().misspelt() : false;
  }, 10000);
  assert.ok(marked > 1000, marked + ' misspelt words in the document');
  const drawn = await driver.executeScript(() => document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt').size);
  assert.ok(drawn < marked, drawn + ' of ' + marked + ' drawn');
  // Scrolled to the end, the last paragraph's words are drawn.
  const last = await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    const ps = d.querySelectorAll('#flow p');
    ps[ps.length - 1].scrollIntoView();
    document.getElementById('doc-scroll').scrollTop = document.getElementById('doc-scroll').scrollHeight;
    const end = ps[ps.length - 1];
    const h = d.defaultView.CSS.highlights.get('ruvivudod-misspelt');
    return Array.from(h).some((r) => end.contains(r.startContainer));
  }, 10000).catch(() => false);
  assert.ok(last, 'the underlines at the end of the document are drawn once it is scrolled there');
  // Zoomed out, more pages show at once and their underlines are drawn.
  const drawnNow = () => driver.executeScript(() => document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt').size);
  const atEnd = await drawnNow();
  await driver.executeScript(() => {
    const slider = document.getElementById('zoom-slider');
    slider.value = '25';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    slider.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const zoomed = await until(driver, (was) => {
    const n = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt').size;
    return n > was ? n : false;
  }, 5000, atEnd).catch(() => atEnd);
  assert.ok(zoomed > atEnd, 'zoomed out, ' + zoomed + ' underlines drawn against ' + atEnd);
});

const hasFrench = fs.existsSync('/usr/share/hunspell/fr.aff') || fs.existsSync('/usr/share/hunspell/fr_FR.aff');
const skipFrench = skip || (!hasFrench ? 'no French Hunspell dictionary (tools/deps installs hunspell-fr)' : false);
const hasGerman = fs.readdirSync('/usr/share/hunspell', { withFileTypes: true }).some((e) => /^de([_-]|\.aff$)/.test(e.name));

function toasts(driver) {
  return driver.executeScript(() => Array.from(document.querySelectorAll('#toast-container > *'), (n) => n.textContent));
}

// A letter in English with a paragraph and a run in French and a paragraph
// in German, for which no dictionary is installed.
test('each paragraph and run is checked in its own language, and a language without a dictionary names its package', { skip: skipFrench }, async (t) => {
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await newDocument(driver, '<p class="s-body">This letter has one mistke in English.</p>' +
    '<p class="s-body" lang="fr">Je vous écris pour vous remercier de votre lettre et de votre patience, bonjuor à tous.</p>' +
    '<p class="s-body">She said <span lang="fr-FR">merci beaucoup, chère amie</span> and lefft.</p>' +
    '<p class="s-body" lang="de">Sehr geehrte Damen und Herren,</p><p class="s-body" lang="de-DE">mit freundlichen Grüßen.</p>' +
    '<p class="s-body" lang="de-AT">Grüß Gott.</p>');
  const words = await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    return h && h.size >= 3 && window.RuvivUdod.spellingForCheck().stats.done ? true : false;
  }, 15000).then(() => underlined(driver), async () => underlined(driver));
  assert.deepEqual(words, ['mistke', 'bonjuor', 'lefft']);
  // The French word's corrections are French.
  const menu = await menuAction(driver, 'bonjuor', '');
  assert.ok(!menu.error, menu.error);
  assert.equal(menu.labels[0], 'bonjour');
  const english = await menuAction(driver, 'mistke', '');
  assert.ok(english.labels.includes('mistake'), english.labels.join(', '));
  if (!hasGerman) {
    // Downloads are not set up in this build: the notice names the package,
    // once for each.
    const said = await until(driver, () => {
      const all = Array.from(document.querySelectorAll('#toast-container > *'), (n) => n.textContent);
      return all.filter((s) => /German/.test(s)).length >= 2 ? all : false;
    }, 10000).catch(() => toasts(driver));
    assert.deepEqual(said.filter((s) => /dictionary/.test(s)).sort(), [
      'There is no Austrian German dictionary yet. The system\'s hunspell-de-at package adds it.',
      'There is no German dictionary yet. The system\'s hunspell-de-de package adds it.']);
  }
  await screenshot(driver, path.join(ROOT, 'build/screenshots/spelling-languages.png'));
});

test('the document\'s language chosen in the language box is the one its paragraphs are checked in', { skip: skipFrench }, async (t) => {
  const app = await launch({ env: { LANG: 'en_GB.UTF-8' } });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await newDocument(driver, '<p class="s-body">Je vous écris pour vous remercier de votre lettre, avec une petite fôte.</p>');
  // Checked in English at first: the French words are underlined.
  await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    return h && h.size > 5;
  }, 15000);
  await driver.executeScript(() => {
    const box = document.getElementById('doc-language');
    box.value = 'fr';
    box.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const words = await until(driver, () => {
    const h = document.getElementById('doc-frame').contentWindow.CSS.highlights.get('ruvivudod-misspelt');
    const s = window.RuvivUdod.spellingForCheck();
    return h && s.stats.done && h.size === 1 ? true : false;
  }, 15000).then(() => underlined(driver), async () => underlined(driver));
  assert.deepEqual(words, ['fôte']);
  const menu = await menuAction(driver, 'fôte', '');
  assert.ok(!menu.error, menu.error);
  assert.ok(menu.labels.includes('côte'), menu.labels.join(', '));
  const tip = await driver.executeScript(() => document.getElementById('spellcheck').closest('label').title);
  assert.equal(tip, 'Checking spelling in French');
});
