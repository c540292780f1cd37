'use strict';
// Word files of the corpus saved as Word from the editor, as a person does:
// opened, then File > Save as with a name ending in ".docx" (or Ctrl+S over
// the opened file). The long files are judged by tools/docx-roundtrip-check
// against their originals (pandoc's text, kept parts, xmllint, python3-docx,
// LibreOffice's page count) with the reviewed exceptions; a word typed into
// an opened Word file is there when the saved file is opened again; a save
// over a Word file on a read-only file system leaves it byte for byte.
// Skipped, with the reason, without the program, the corpus or the tools.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, makeHome, typeAtEnd, answerSave, BINARY, ROOT } = require('../lib/engine');

const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const CHECKER = path.join(ROOT, 'tools', 'docx-roundtrip-check');
const EXCEPTIONS = path.join(ROOT, 'orvel-docx', 'tests', 'export', 'roundtrip-exceptions.tsv');
const LONG = ['oxsdk__complex2005_12rtm', 'oxsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE',
  'poi__stress004'];

const have = (cmd) => spawnSync('sh', ['-c', cmd], { stdio: 'ignore' }).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(CORPUS) ? 'no ../shared/corpus here'
    : !have('command -v xdotool') ? 'xdotool is not installed (tools/deps installs it)' : false;
const skipPages = skip || (!have('command -v pandoc') ? 'pandoc is not installed (tools/deps installs it)'
  : !have('command -v soffice') ? 'LibreOffice (soffice) is not installed'
    : !have('command -v pdfinfo') ? 'pdfinfo is not installed (tools/deps installs it)'
      : !have('/usr/bin/python3 -c "import docx"') ? 'python3-docx is not installed (tools/deps installs it)' : false);


// Launches the program on a Word file and waits until it is opened and laid
// out in more than `pages` pages.
async function openWord(t, home, file, pages) {
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 180000 });
  const said = await until(driver, () => {
    const error = document.querySelector('.toast.error');
    if (error) return error.textContent;
    return Array.from(document.querySelectorAll('.toast')).some((n) => /^Opened /.test(n.textContent)) ? 'opened' : null;
  }, 120000);
  assert.equal(said, 'opened');
  await until(driver, (least) => window.RuvivUdod.pages() > least, 120000, pages);
  return app;
}

// The toast after a save ("Saved ..." or an error), once the loss question,
// when the save asks it, was answered with saving all the same.
async function saveOutcome(driver) {
  return until(driver, () => {
    const go = document.querySelector('.ov-close-guard-save');
    if (go) go.click();
    const toasts = Array.from(document.querySelectorAll('.toast'));
    const error = toasts.find((n) => n.classList.contains('error'));
    if (error) return 'error: ' + error.textContent;
    const saved = toasts.find((n) => /^Saved /.test(n.textContent));
    return saved ? saved.textContent : null;
  }, 240000);
}

async function saveAs(driver, target) {
  // What came with an opened file is said in a dialog; OK closes it.
  await driver.executeScript(() => {
    const modal = document.getElementById('modal-import-notes');
    if (modal && !modal.classList.contains('hidden')) document.getElementById('import-notes-ok').click();
  });
  await driver.findElement(By.css('.ribbon-tab[data-tab="file"]')).click();
  await driver.findElement(By.id('btn-save-as')).click();
  await answerSave(target);
  return saveOutcome(driver);
}

test('the long corpus files saved as Word from the editor open in LibreOffice with their text and page count',
  { skip: skipPages, timeout: 3600000 }, async (t) => {
    const home = makeHome();
    const saved = path.join(home, 'saved');
    fs.mkdirSync(saved);
    const pairs = [];
    for (const stem of LONG) {
      const original = path.join(CORPUS, stem + '.docx');
      if (!fs.existsSync(original)) continue;
      await t.test(stem, async (st) => {
        const file = path.join(home, stem + '.docx');
        fs.copyFileSync(original, file);
        fs.chmodSync(file, 0o644);
        const { driver } = await openWord(st, home, file, 10);
        // Under the original's own name, which the exceptions are listed by.
        const target = path.join(saved, stem + '.docx');
        assert.match(await saveAs(driver, target), /^Saved /);
        assert.ok(fs.existsSync(target));
        pairs.push(original, target);
      });
    }
    assert.ok(pairs.length > 0, 'none of the long files is in the corpus');
    const run = spawnSync(CHECKER, ['--exceptions', EXCEPTIONS, '--pages', ...pairs], { encoding: 'utf8', timeout: 1800000 });
    assert.equal(run.status, 0, run.stdout + run.stderr);
    for (const line of run.stdout.split('\n').filter((l) => /^(pages|excepted|now passes) /.test(l))) t.diagnostic(line);
  });

test('a word typed into an opened Word file is there when the file saved as Word opens again', { skip, timeout: 600000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'docx4j__Docx4j_GettingStarted.docx');
  fs.copyFileSync(path.join(CORPUS, 'docx4j__Docx4j_GettingStarted.docx'), file);
  fs.chmodSync(file, 0o644);
  const target = path.join(home, 'again.docx');
  await t.test('opened, typed into and saved as Word', async (st) => {
    const { driver } = await openWord(st, home, file, 10);
    await typeAtEnd(driver, ' Zanzibar');
    await until(driver, () => /Zanzibar/.test(document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent));
    assert.equal(await saveAs(driver, target), 'Saved again.docx');
  });
  await t.test('opened again', async (st) => {
    const { driver } = await openWord(st, home, target, 10);
    const text = await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent);
    assert.match(text, /Zanzibar/);
    assert.match(text, /This guide covers docx4j 8\.3\.x and 11\.4\.x\./);
  });
});

// A tmpfs of its own, made read-only once the file is in it; root may write
// anywhere else. Unmounted after the test.
function readOnlyFolder(t, dir, file) {
  fs.mkdirSync(dir);
  if (spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=8m,mode=755', 'tmpfs', dir], { stdio: 'ignore' }).status !== 0) return false;
  t.after(() => spawnSync('umount', ['-l', dir], { stdio: 'ignore' }));
  fs.copyFileSync(file, path.join(dir, path.basename(file)));
  fs.chmodSync(path.join(dir, path.basename(file)), 0o644);
  return spawnSync('mount', ['-o', 'remount,ro', dir], { stdio: 'ignore' }).status === 0;
}

test('saving over a Word file on a read-only file system says so and leaves the file as it was', { skip, timeout: 600000 }, async (t) => {
  const home = makeHome();
  const dir = path.join(home, 'readonly');
  const original = path.join(CORPUS, 'docx4j__Docx4j_GettingStarted.docx');
  if (!readOnlyFolder(t, dir, original)) {
    t.skip('no read-only tmpfs may be mounted here');
    return;
  }
  const file = path.join(dir, path.basename(original));
  const before = fs.readFileSync(file);
  const { driver } = await openWord(t, home, file, 10);
  await typeAtEnd(driver, ' Zanzibar');
  await until(driver, () => /Zanzibar/.test(document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent));
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
  await driver.switchTo().defaultContent();
  const said = await saveOutcome(driver);
  assert.match(said, /^error: .*(Read-only file system|read-only)/i);
  assert.ok(before.equals(fs.readFileSync(file)), 'the file changed');
  assert.deepEqual(fs.readdirSync(dir), [path.basename(file)]);
});
