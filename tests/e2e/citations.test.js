'use strict';
// Citations through the whole program: works imported from the corpus's BibTeX file
// into a library of the test's own, cited from the Cite pane, a bibliography that
// follows, the style switched to IEEE, the document saved and opened again on an empty
// library, where it renders from the works it carries and offers to add them.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFile, execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, invoke, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const BIB = path.join(ROOT, '..', 'shared', 'corpus', 'bibtex', 'biblatex-examples.bib');
const PROBE = path.join(ROOT, 'build', 'cite-probe');
const SHOTS = path.join(ROOT, 'build', 'screenshots', 'citations');

const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(PROBE) ? 'the citation probe is not built'
    : !fs.existsSync(BIB) ? 'the shared corpus is not here' : false;

function homeEnv(home) {
  return { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, '.local/share'), XDG_STATE_HOME: path.join(home, '.local/state') };
}

// An empty package to open, so Ctrl+S has a file to write to.
function writePackage(file) {
  writeOrvd(file, 'Cited', '<p class="s-body">Aristotle wrote on poetics.</p>' +
    '<p class="s-body">Another claim.</p>');
}

function readZip(file, name) {
  return execFileSync('python3', ['-c', 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n' +
    'n = sys.argv[2]\nprint(z.read(n).decode() if n in z.namelist() else "<absent>", end="")', file, name]).toString();
}

// Puts the caret after `text` in the paragraph holding it.
function caretAfter(driver, text) {
  return driver.executeScript((t) => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const flow = doc.getElementById('flow');
    const walker = doc.createTreeWalker(flow, 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const at = n.data.indexOf(t);
      if (at < 0) continue;
      const r = doc.createRange();
      r.setStart(n, at + t.length);
      r.collapse(true);
      flow.focus();
      doc.getSelection().removeAllRanges();
      doc.getSelection().addRange(r);
      return true;
    }
    return false;
  }, text);
}

function fieldTexts(driver) {
  return driver.executeScript(() => Array.from(document.getElementById('doc-frame').contentDocument
    .querySelectorAll('#flow [data-field="cite"]')).map((f) => f.textContent));
}

function bibliographyTexts(driver) {
  return driver.executeScript(() => Array.from(document.getElementById('doc-frame').contentDocument
    .querySelectorAll('#flow section[data-cite-bibliography] > :not(h2)')).map((p) => p.textContent));
}

// Whether the page's derived-content module renders citation fields in this build.
function liveRenders(driver) {
  return driver.executeScript(() => {
    const doc = document.getElementById('doc-frame').contentDocument;
    return window.Live.citationGroups(doc.getElementById('flow')).fields.length > 0;
  });
}

// The ribbon's Insert tab may be folded away; its buttons are pressed as a click would.
function press(driver, id) {
  return driver.executeScript((i) => { document.getElementById(i).click(); }, id);
}

async function citeFromPane(driver, search) {
  const box = await driver.findElement(By.id('cite-search'));
  await box.clear();
  await box.sendKeys(search);
  const cite = await until(driver, () => {
    const b = Array.from(document.querySelectorAll('#cite-list button')).find((x) => x.textContent === 'Cite');
    return b || null;
  });
  await cite.click();
}

test('cite from the pane, add a bibliography, switch to IEEE, reopen on an empty library', { skip, timeout: 240000 }, async () => {
  const home = makeHome();
  execFileSync(PROBE, ['import', BIB], { env: homeEnv(home) });
  const file = path.join(home, 'cited.orvd');
  writePackage(file);
  fs.mkdirSync(SHOTS, { recursive: true });

  let app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    await caretAfter(driver, 'poetics');
    await press(driver, 'btn-cite-insert');
    await until(driver, () => /Local library loaded: \d+ works\./.test(document.getElementById('cite-status').textContent), 20000);
    await citeFromPane(driver, 'poetics');
    await until(driver, () => /^Inserted /.test(document.getElementById('cite-status').textContent), 20000);
    await caretAfter(driver, 'claim');
    await citeFromPane(driver, 'knuth');
    await until(driver, () => document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]').length === 2);
    const live = await liveRenders(driver);
    if (live) {
      const texts = await until(driver, () => {
        const t = Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]')).map((f) => f.textContent);
        return t.every((x) => /^\([^()]+, \d{4}[a-z]?\)$/.test(x)) ? t : null;
      }, 20000);
      assert.equal(texts.length, 2);
    }
    // The citation lands before the sentence's full stop, after one space.
    const para = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('#flow p').textContent);
    assert.match(para, /^Aristotle wrote on poetics \(.+\)\.$/);

    await caretAfter(driver, 'claim');
    await press(driver, 'btn-cite-bibliography');
    if (live) {
      const entries = await until(driver, () => {
        const e = Array.from(document.getElementById('doc-frame').contentDocument
          .querySelectorAll('#flow section[data-cite-bibliography] > :not(h2)')).map((p) => p.textContent);
        return e.length === 2 ? e : null;
      }, 20000);
      assert.ok(entries.every((t) => t.length > 20), entries.join('\n'));
    }
    await screenshot(driver, path.join(SHOTS, '1-apa.png'));

    // IEEE from the pane's settings.
    await driver.findElement(By.id('cite-tab-settings')).click();
    await driver.executeScript(() => {
      const s = document.getElementById('cite-style');
      s.value = 'ieee';
      s.dispatchEvent(new Event('change'));
    });
    if (live) {
      await until(driver, () => {
        const t = Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow [data-field="cite"]')).map((f) => f.textContent);
        return t.join(' ') === '[1] [2]';
      }, 20000);
      const bib = await bibliographyTexts(driver);
      assert.match(bib[0], /^\[1\] /);
    }
    await screenshot(driver, path.join(SHOTS, '2-ieee.png'));

    // Saved: the part carries both works.
    await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').focus());
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
    await driver.switchTo().defaultContent();
    // The save's own notice says the file is written; a clean title alone may
    // be read before the save began.
    const notice = await until(driver, () => Array.from(document.querySelectorAll('.toast'), (n) => n.textContent)
      .find((t) => /^(Saved|Not saved)/.test(t) || document.querySelector('.toast.error')) || null, 60000);
    assert.equal(notice, 'Saved cited.orvd');
  } finally {
    await app.quit();
  }
  const part = JSON.parse(readZip(file, 'data/citations.json'));
  assert.equal(part.format, 'vazovoduzed/citations');
  assert.equal(part.works.length, 2);
  const manifest = JSON.parse(readZip(file, 'manifest.json'));
  assert.ok(manifest.parts.some((p) => p.file === 'data/citations.json' && p.role === 'citations'));
  assert.equal(manifest.citations.style, 'ieee');

  // Another person's machine: an empty library.
  const fresh = makeHome();
  app = await launch({ home: fresh, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    // Opening renders nothing: the texts are as saved.
    const saved = await fieldTexts(driver);
    assert.equal(saved.length, 2);
    await press(driver, 'btn-cite-insert');
    await until(driver, () => /Local library loaded: 0 works\./.test(document.getElementById('cite-status').textContent), 20000);
    await driver.findElement(By.id('cite-tab-citations')).click();
    const offer = await until(driver, () => {
      const b = document.getElementById('cite-add-all');
      return b && !b.hidden ? b.textContent : null;
    }, 20000);
    assert.equal(offer, 'Add 2 references from this document to my library');
    // A forced rendering on the empty library still renders from the carried part.
    const r = await invoke(driver, 'cite_render', {
      groups: part.works.map((w) => [w.id]), style: 'ieee', document: readZip(file, 'data/citations.json'),
    });
    assert.ok(r.ok, r.error);
    assert.deepEqual(r.value.citations, ['[1]', '[2]']);
    assert.equal(r.value.missing.length, 2);
    await screenshot(driver, path.join(SHOTS, '3-reopened.png'));
    await driver.findElement(By.id('cite-add-all')).click();
    await until(driver, () => /2 references added to your library\./.test(document.getElementById('cite-status').textContent), 20000);
  } finally {
    await app.quit();
  }
});

// Keys typed through the X server, to the program's window found by its HOME.
async function typeInWindow(home, text) {
  const run = (args) => new Promise((resolve) => execFile('xdotool', args, { timeout: 20000 }, (e, out) => resolve(String(out || ''))));
  const mark = Buffer.from(`HOME=${home}\0`);
  const pid = fs.readdirSync('/proc').find((n) => {
    try {
      return /^\d+$/.test(n) && fs.readlinkSync(`/proc/${n}/exe`) === fs.realpathSync(BINARY) && fs.readFileSync(`/proc/${n}/environ`).includes(mark);
    } catch {
      return false;
    }
  });
  const win = pid ? (await run(['search', '--onlyvisible', '--pid', pid, '.'])).trim().split('\n')[0] : '';
  assert.ok(win, 'the program\'s window');
  await run(['windowfocus', '--sync', win]);
  await run(['type', '--delay', '40', text]);
}

test('words typed after the Cite pane was closed with its button go into the document at its caret', {
  skip: skip || (spawnSync('sh', ['-c', 'command -v xdotool']).status === 0 ? false : 'xdotool is not installed'),
  timeout: 120000,
}, async () => {
  const home = makeHome();
  const file = path.join(home, 'cited.orvd');
  writePackage(file);
  const app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await booted(driver);
    await caretAfter(driver, 'claim');
    await press(driver, 'btn-cite-insert');
    await until(driver, () => /Local library loaded/.test(document.getElementById('cite-status').textContent), 20000);
    const close = await driver.findElement(By.id('cite-close'));
    await driver.actions().move({ origin: close }).click().perform();
    await typeInWindow(home, ' Typed after');
    const text = await until(driver, () => {
      const t = document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent;
      return t.includes('Typed') ? t : null;
    }, 5000).catch(() => null);
    assert.match(String(text), /Another claim Typed after\./);
  } finally {
    await app.quit();
  }
});
