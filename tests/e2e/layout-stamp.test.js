'use strict';
// The layout stamp through the whole program: a letter with a page break
// typed into it is saved with Ctrl+S, the program quit and started again
// with the same home, and the file opened: nothing that changes a page break
// changed, so nothing is said. A file saved before every block carried an id
// (its stamp names no block where such a block begins a page) is opened as
// quietly. Skipped, with the reason, without the program, xdotool or python3.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, newDocument, makeHome, answerSave, BINARY } = require('../lib/engine');
const { unzip, zipMissing } = require('../lib/zip.js');

const have = (cmd) => spawnSync('sh', ['-c', cmd], { stdio: 'ignore' }).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !have('command -v xdotool') ? 'xdotool is not installed (tools/deps installs it)' : zipMissing;

const DIFFERS = /^The pages may break in different places/;
const para = (i) => '<p class="s-body">Paragraph ' + i + ' of the letter, long enough to take two lines of the page ' +
  'at the body size, so that the pages fill as a letter of some length does.</p>';
const LETTER = '<h1 class="s-title">Letter</h1>' + Array.from({ length: 12 }, (_, i) => para(i + 1)).join('') +
  '<h2 class="s-h1">Terms</h2>' + Array.from({ length: 12 }, (_, i) => para(i + 13)).join('') +
  '<p class="s-body">The last words before the break.</p>';

// Once the file is open and laid out, and the comparison (on the turn after
// the opening layout) has had time to speak: the notices and the status
// tooltip.
async function openedQuietly(driver) {
  await until(driver, () => {
    const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
    return !!flow && /Yours sincerely/.test(flow.textContent) && window.RuvivUdod.pages() >= 2 &&
      Array.from(document.querySelectorAll('#toast-container > *')).some((n) => /^Opened /.test(n.textContent));
  }, 30000);
  await new Promise((r) => setTimeout(r, 2000));
  const said = await driver.executeScript(() => Array.from(document.querySelectorAll('#toast-container > *'), (n) => n.textContent));
  const title = await driver.executeScript(() => document.getElementById('status-saved').title);
  assert.ok(!said.some((s) => DIFFERS.test(s)), 'said on open: ' + JSON.stringify(said) + '; the status says: ' + title);
  assert.doesNotMatch(title || '', /Layout differs/);
}

// A copy of the package `from` at `to`, with its manifest and document part
// rewritten by `change` (given and answering { manifest, html }).
function rewritten(from, to, change) {
  const { manifest, html } = change({ manifest: JSON.parse(unzip(from, 'manifest.json')), html: unzip(from, 'content/document.html') });
  execFileSync('python3', ['-c', [
    'import json, sys, zipfile',
    'src = zipfile.ZipFile(sys.argv[1])',
    'out = zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED)',
    'given = json.loads(sys.stdin.read())',
    'for info in src.infolist():',
    '    data = given.get(info.filename)',
    '    out.writestr(info, data.encode() if data is not None else src.read(info.filename))',
    'out.close()'].join('\n'), from, to], { input: JSON.stringify({ 'manifest.json': JSON.stringify(manifest), 'content/document.html': html }) });
}

test('a letter saved with a page break and opened again on the same machine says nothing of its layout', { skip, timeout: 240000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Letter.orvd');

  const first = await launch({ home });
  try {
    const { driver } = first;
    await booted(driver);
    await newDocument(driver, LETTER);
    // Ctrl+Enter at the end of the letter and two lines typed on the new
    // page: the break and the paragraph after it are made by the editor.
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    try {
      await driver.executeScript(() => {
        const p = document.getElementById('flow').lastElementChild;
        const r = document.createRange();
        r.selectNodeContents(p);
        r.collapse(false);
        document.getElementById('flow').focus();
        document.getSelection().removeAllRanges();
        document.getSelection().addRange(r);
      });
      await driver.findElement(By.css('#flow')).sendKeys(Key.END);
    } finally {
      await driver.switchTo().defaultContent();
    }
    await driver.actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
    await driver.actions().sendKeys('After the break.', Key.ENTER, 'Yours sincerely.').perform();
    await until(driver, () => /Yours sincerely\./.test(document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent) &&
      window.RuvivUdod.pages() >= 3, 20000);
    await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
    await answerSave(file);
    await until(driver, () => Array.from(document.querySelectorAll('#toast-container > *'))
      .some((n) => /^Saved Letter\.orvd/.test(n.textContent)), 30000);
  } finally {
    await first.quit();
  }
  await t.test('opened again', async (t) => {
    const again = await launch({ home, args: [file] });
    t.after(() => again.quit());
    await openedQuietly(again.driver);
  });

  const stamp = JSON.parse(unzip(file, 'manifest.json')).layout;
  assert.ok(stamp && Array.isArray(stamp.pages) && stamp.pages.length >= 3, 'the stamp has a page index: ' + JSON.stringify(stamp));
  // The page after the break begins with the paragraph typed there, a whole
  // block, which the stamp names by the id the file gives it.
  const html = unzip(file, 'content/document.html');
  const after = /<p [^>]*data-block-id="([^"]+)"[^>]*>After the break\./.exec(html);
  assert.ok(after, 'the paragraph typed after the break is saved with an id');
  assert.ok(stamp.pages.includes(after[1]), 'the stamp names it as a page start: ' + JSON.stringify(stamp.pages));

  await t.test('a file whose blocks had no ids when it was saved', async (t) => {
    // As this build saved it before: the break and the paragraph after it
    // without ids, and the stamp naming no block for that page.
    const older = path.join(home, 'Older.orvd');
    rewritten(file, older, ({ manifest, html: part }) => {
      manifest.layout.pages = manifest.layout.pages.map((id) => (id === after[1] ? null : id));
      const strip = (text, id) => text.replace(new RegExp(' data-block-id="' + id + '"'), '');
      const breakId = /<div [^>]*data-page-break[^>]*>/.exec(part)[0].match(/data-block-id="([^"]+)"/)[1];
      return { manifest, html: strip(strip(part, after[1]), breakId) };
    });
    assert.doesNotMatch(unzip(older, 'content/document.html'), new RegExp(after[1]));
    const again = await launch({ home, args: [older] });
    t.after(() => again.quit());
    await openedQuietly(again.driver);
  });
});
