'use strict';
// Word files opened in the whole program: launched, and chosen with Import
// Word in the native chooser; a file with comments says so; what is no Word
// package (plain text, an older .doc, an encrypted file) is refused in the
// reader's words, by a conversion job and in the editor, where the document
// on screen stays. Each writes a screenshot beside the build
// (build/screenshots/) to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFile, execFileSync } = require('node:child_process');
const { By } = require('selenium-webdriver');
const { launch, until, booted, makeHome, screenshot, answerSave, convertJob, BINARY, ROOT } = require('../lib/engine');

const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(CORPUS) ? '../shared/corpus is absent' : false;
const SHOTS = path.join(ROOT, 'build', 'screenshots');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const xdotool = (args) => new Promise((resolve, reject) => {
  execFile('xdotool', args, (err, out) => (err ? reject(err) : resolve(out)));
});

function copyIn(home, stem) {
  const file = path.join(home, stem + '.docx');
  fs.copyFileSync(path.join(CORPUS, stem + '.docx'), file);
  return file;
}

// Once the file was opened ("Opened ..." said) or refused (an error notice):
// the window's title, the flow's text and the notices, or the error said.
function openedOrSaid(driver) {
  return until(driver, () => {
    const notices = Array.from(document.querySelectorAll('.toast')).map((n) => n.textContent);
    const said = document.querySelector('.toast.error');
    if (said) return { error: said.textContent };
    if (!notices.some((n) => /^Opened /.test(n))) return null;
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return { title: document.title, text: flow.textContent, toasts: notices };
  }, 60000);
}

function notesShown(driver) {
  return driver.executeScript(() => {
    const modal = document.getElementById('modal-import-notes');
    if (!modal || modal.classList.contains('hidden')) return null;
    return Array.from(document.querySelectorAll('#import-notes-list li')).map((li) => li.textContent);
  });
}

test('a launched Word file opens as the document, laid out in pages', { skip }, async (t) => {
  const home = makeHome();
  const file = copyIn(home, 'docx4j__Docx4j_GettingStarted');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  const r = await openedOrSaid(driver);
  assert.equal(r.error, undefined, r.error);
  assert.equal(r.title, 'Docx4j - Getting Started — Ruze');
  assert.match(r.text, /This guide covers docx4j 8\.3\.x and 11\.4\.x\./);
  assert.ok(r.toasts.includes('Opened docx4j__Docx4j_GettingStarted.docx'), JSON.stringify(r.toasts));
  fs.mkdirSync(SHOTS, { recursive: true });
  await screenshot(driver, path.join(SHOTS, 'word-launched.png'));
  const pages = await until(driver, () => (window.RuvivUdod.pages() > 10 ? window.RuvivUdod.pages() : null), 30000);
  assert.ok(pages > 10, 'pages: ' + pages);
  // Its links are drawn as the file's Hyperlink style sets them (blue,
  // underlined), not in the editor's accent.
  const link = await driver.executeScript(() => {
    const frame = document.getElementById('doc-frame').contentDocument;
    const a = Array.from(frame.querySelectorAll('#flow a[href]')).find((n) => n.textContent === 'docx4j on GitHub in /docs');
    if (!a) return null;
    const text = a.querySelector('span[style]') || a;
    const view = frame.defaultView;
    const lined = (n) => { for (let e = n; e && e !== a.parentElement; e = e.parentElement) if (/underline/.test(view.getComputedStyle(e).textDecorationLine)) return true; return false; };
    return { color: view.getComputedStyle(text).color, underlined: lined(text) };
  });
  assert.deepEqual(link, { color: 'rgb(0, 0, 255)', underlined: true });
});

test('Import Word opens the chosen file, says what came with it and lists the notes', { skip }, async (t) => {
  const home = makeHome();
  const comments = copyIn(home, 'pandoc__comments');
  const app = await launch({ home });
  t.after(() => app.quit());
  const { driver } = app;
  // Start-up ends with its new document; the import replaces that.
  await until(driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => n.textContent === 'New document'), 30000);
  // The window's controls answer once start-up is done; typing comes before.
  await booted(driver);
  await driver.executeScript(() => document.getElementById('btn-import-docx').click());
  await xdotool(['search', '--sync', '--onlyvisible', '--name', '^Open$', 'windowfocus', '--sync', '%1']);
  for (const step of [['key', '--clearmodifiers', 'ctrl+l'], ['type', '--delay', '20', comments], ['key', 'Return']]) {
    await pause(300);
    await xdotool(step);
  }
  const said = await until(driver, () => {
    const t = Array.from(document.querySelectorAll('.toast')).map((n) => n.textContent).find((x) => /^Opened |was not opened/.test(x));
    return t || null;
  }, 60000);
  assert.match(said, /^Opened pandoc__comments\.docx, with \d+ comments?/);
  const shown = await driver.executeScript(() => ({ title: document.title,
    text: document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent }));
  assert.equal(shown.title, 'I want some text to have a comment on it. — Ruze');
  assert.match(shown.text, /This is a new paragraph\./);
  assert.doesNotMatch(shown.text, /Start writing\./);
  fs.mkdirSync(SHOTS, { recursive: true });
  await screenshot(driver, path.join(SHOTS, 'word-imported-comments.png'));
  const notes = await notesShown(driver);
  if (notes) {
    for (const n of notes) assert.match(n, /^[A-Z0-9].*[^.]\.$|^[A-Z0-9].*\.$/);
  }
});

test('a Word file with notes opens the notes dialog, one sentence a line', { skip }, async (t) => {
  const home = makeHome();
  const file = copyIn(home, 'tika__testWORD_2006ml');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  const r = await openedOrSaid(driver);
  assert.equal(r.error, undefined, r.error);
  const notes = await until(driver, () => {
    const modal = document.getElementById('modal-import-notes');
    if (!modal || modal.classList.contains('hidden')) return null;
    return Array.from(document.querySelectorAll('#import-notes-list li')).map((li) => li.textContent);
  }, 20000);
  assert.ok(notes.length >= 2, JSON.stringify(notes));
  for (const n of notes) {
    assert.match(n, /^[A-Z0-9]/, n);
    assert.match(n, /[^.]\.$/, n);
  }
  fs.mkdirSync(SHOTS, { recursive: true });
  await screenshot(driver, path.join(SHOTS, 'word-notes.png'));
});

// An older Word document (.doc) given the name of a Word file: a compound
// file holding a WordDocument stream, made from the compound-file reader's
// fixture by renaming its stream "Small".
function olderWordFile(file) {
  const b = fs.readFileSync(path.join(ROOT, 'orvel-embed', 'tests', 'fixtures', 'streams-512.cfb'));
  const dir = (b.readUInt32LE(48) + 1) * 512;
  const name = 'WordDocument';
  for (let at = dir; at + 128 <= b.length; at += 128) {
    if (b.toString('utf16le', at, at + 10) !== 'Small') continue;
    b.fill(0, at, at + 64);
    b.write(name, at, 'utf16le');
    b.writeUInt16LE(2 * name.length + 2, at + 64);
    fs.writeFileSync(file, b);
    return file;
  }
  throw new Error('the fixture has no stream named Small');
}

// What is no Word package is refused in the Word reader's own words, once:
// by a conversion job after the job's "Ruze could not open " and the input,
// and in the editor after the same words and the file's name, the document on
// screen a new, working one.
test('a Word file that cannot be opened is refused in the reader\'s words, by a conversion job and in the editor', { skip, timeout: 240000 }, async (t) => {
  const home = makeHome();
  const compound = 'not a .docx: this is an older Word file or one protected with a password, and RuvivUdod cannot open those ' +
    '(there is no end-of-directory record at its end)';
  const cases = [
    { file: path.join(home, 'letter.docx'), make: (f) => fs.writeFileSync(f, 'Dear council, this letter was saved as plain text.\n'),
      cause: 'not a .docx: there is no end-of-directory record at its end' },
    { file: path.join(home, 'old.docx'), make: olderWordFile, cause: compound },
    { file: path.join(home, 'poi__protected_agile.docx'), make: () => copyIn(home, 'poi__protected_agile'), cause: compound },
  ];
  for (const c of cases) c.make(c.file);

  await t.test('by a conversion job', async () => {
    for (const c of cases) {
      const dir = fs.mkdtempSync(path.join(home, 'job-'));
      const { status, outcome } = await convertJob(dir, { version: 1, input: c.file, output: path.join(dir, 'out.orvd'),
        from: 'docx', to: 'orvd', hidden_window: true });
      assert.equal(status, 1, c.file);
      assert.deepEqual({ ok: outcome.ok, code: outcome.code, error: outcome.error },
        { ok: false, code: 'unreadable', error: 'Ruze could not open ' + c.file + ': ' + c.cause });
    }
  });

  await t.test('in the editor', async () => {
    for (const c of cases) {
      const app = await launch({ home, args: [c.file] });
      try {
        const { driver } = app;
        const said = await until(driver, () => {
          const n = document.querySelector('.toast.error');
          return n ? n.textContent : null;
        }, 30000);
        assert.equal(said, 'Ruze could not open ' + path.basename(c.file) + ': ' + c.cause);
        // A new, working document is on screen instead.
        await until(driver, () => {
          const frame = document.getElementById('doc-frame');
          const flow = frame && frame.contentDocument && frame.contentDocument.getElementById('flow');
          return flow && flow.getAttribute('contenteditable') === 'true';
        }, 20000);
        assert.equal(await driver.executeScript(() => document.title), 'Untitled document — Ruze');
      } finally {
        await app.quit();
      }
    }
  });
});

test('a long report with notes, sections and a table across pages opens in bounded time, its table cut to fit the pages', { skip }, async (t) => {
  // 84 pages, 50 notes, a table of 124 rows cut over six pages. One layout
  // pass took 30 to 50 s here when every notes block made the engine lay the
  // whole flow out again; it takes about 4 s on a loaded machine now, so the
  // bounds are generous and still catch that.
  const home = makeHome();
  const file = copyIn(home, 'oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE');
  const started = Date.now();
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 120000 });
  const r = await openedOrSaid(driver);
  assert.equal(r.error, undefined, r.error);
  const pages = await until(driver, () => (window.RuvivUdod.pages() > 50 ? window.RuvivUdod.pages() : null), 90000);
  const opened = Date.now() - started;
  assert.ok(opened < 90000, `opened and laid out in ${opened} ms`);
  const seen = await driver.executeScript(() => {
    const t0 = performance.now();
    window.RuvivUdod.repaginate();
    const pass = performance.now() - t0;
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    // A piece of a table of several rows fits in the page's text area.
    const box = d.querySelector('#ruvivudod-pages > .ruvivudod-page');
    const [, , top, bottom] = window.RuvivUdod.pageMarginsForCheck()[0];
    const textHeight = box.getBoundingClientRect().height - top - bottom;
    const tallest = Math.max(...Array.from(flow.querySelectorAll(':scope > table'))
      .filter((tb) => tb.rows.length > 1).map((tb) => tb.getBoundingClientRect().height));
    return { pass, textHeight, tallest, pieces: flow.querySelectorAll(':scope > table[data-orvelpage-cont]').length };
  });
  assert.ok(seen.pass < 20000, `one layout took ${Math.round(seen.pass)} ms over ${pages} pages`);
  assert.ok(seen.pieces >= 5, `${seen.pieces} continued table pieces`);
  assert.ok(seen.tallest <= seen.textHeight + 1, `a table piece of ${seen.tallest} px in a text area of ${seen.textHeight} px`);
});
function readZip(file, name) {
  return execFileSync('python3', ['-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n' +
    'n = sys.argv[2]\nprint(z.read(n).decode() if n in z.namelist() else "<absent>", end="")', file, name]).toString();
}

test('a reference manager\'s citations open live, drawn by the citation processor, and keep Word\'s fields when saved',
  { skip, timeout: 180000 }, async (t) => {
    const home = makeHome();
    const file = copyIn(home, 'pandoc__zotero_citations');
    const app = await launch({ home, args: [file] });
    t.after(() => app.quit());
    const { driver } = app;
    const r = await openedOrSaid(driver);
    assert.equal(r.error, undefined, r.error);
    // Three citations, and the reference list the processor writes from the
    // works the file carries, in the style the file recorded (APA).
    const shown = await until(driver, () => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const cites = Array.from(flow.querySelectorAll('[data-field="cite"]')).map((f) => f.textContent);
      const entries = Array.from(flow.querySelectorAll('section[data-cite-bibliography] [data-cite-entry]'))
        .map((e) => e.textContent);
      return cites.length === 3 && entries.length === 3 ? { cites, entries } : null;
    }, 60000);
    assert.equal(shown.cites[0], '(Smith et al., 2013)');
    assert.match(shown.cites[1], /Boer et al\., 2016; Smith et al\., 2013/);
    assert.match(shown.entries[0], /^Bellomo, K\., Clement, A\. C\./);
    assert.match(shown.entries[2], /^Smith, D\. M\., Eade, R\., & Pohlmann, H\. \(2013\)/);
    fs.mkdirSync(SHOTS, { recursive: true });
    await screenshot(driver, path.join(SHOTS, 'word-citations.png'));

    // Saved untouched as the editor's own file: each citation keeps Word's
    // instruction, the works and the style go with it.
    const saved = path.join(home, 'cited.orvd');
    await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
    await driver.findElement(By.id('btn-save-as')).click();
    await answerSave(saved);
    await until(driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => /^Saved cited\.orvd/.test(n.textContent)), 60000);
    const html = readZip(saved, 'content/document.html');
    const originals = html.match(/data-orvelpage-cite-original="ADDIN ZOTERO_ITEM CSL_CITATION \{/g) || [];
    assert.equal(originals.length, 3);
    assert.match(html, /ADDIN ZOTERO_BIBL/);
    const part = JSON.parse(readZip(saved, 'data/citations.json'));
    assert.equal(part.works.length, 3);
    assert.equal(JSON.parse(readZip(saved, 'manifest.json')).citations.style, 'apa');
  });
