'use strict';
// A document set in a font installed only for its author: saved with the font
// embedded, it opens on an account without that font and its text is drawn in
// the author's font, not a stand-in.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, makeHome, BINARY } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const FAMILY = 'Orvel Probe Mono';
const SOURCE = '/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf';
const fontTools = spawnSync('/usr/bin/python3', ['-c', 'import fontTools']).status === 0;
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(SOURCE) ? 'DejaVu Sans Mono is not installed (fonts-dejavu-core)'
    : !fontTools ? 'fontTools is not installed (tools/deps installs fonttools)' : false;

// A copy of DejaVu Sans Mono under a family name no system has, installed in
// `home`'s own font folder.
function installProbeFont(home) {
  const dir = path.join(home, '.local', 'share', 'fonts');
  fs.mkdirSync(dir, { recursive: true });
  const out = path.join(dir, 'OrvelProbeMono.ttf');
  execFileSync('/usr/bin/python3', ['-c', [
    'import sys',
    'from fontTools.ttLib import TTFont',
    'f = TTFont(sys.argv[1])',
    'for r in f["name"].names:',
    '    if r.nameID in (1, 16): r.string = sys.argv[3]',
    '    elif r.nameID == 4: r.string = sys.argv[3]',
    '    elif r.nameID == 6: r.string = sys.argv[3].replace(" ", "")',
    'f.save(sys.argv[2])'].join('\n'), SOURCE, out, FAMILY]);
  return out;
}

// How wide a run of narrow letters is drawn in the family and in the page's
// serif: a monospaced face draws "iiii" as wide as "MMMM".
function widths(driver) {
  return driver.executeScript((family) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const measure = (font) => {
      const s = d.createElement('span');
      s.style.cssText = 'position:absolute;visibility:hidden;white-space:pre;font-size:20px;font-family:' + font;
      s.textContent = 'iiiiiiiiii';
      d.body.appendChild(s);
      const w = s.getBoundingClientRect().width;
      s.remove();
      return w;
    };
    return { family: measure('"' + family + '", serif'), serif: measure('serif'), loaded: d.fonts.check('20px "' + family + '"') };
  }, FAMILY);
}

const flowReady = (driver) => until(driver, () => window.RuvivUdod && window.RuvivUdod.bootedForCheck &&
  window.RuvivUdod.bootedForCheck() && !!document.getElementById('doc-frame').contentDocument.getElementById('flow'), 30000);

test('a document saved in a font of its author\'s own opens in that font on an account without it', { skip, timeout: 180000 }, async (t) => {
  const author = makeHome();
  installProbeFont(author);
  const file = path.join(author, 'Fonts.orvd');
  writeOrvd(file, 'Fonts', '<p class="s-body" style="font-family:\'' + FAMILY + '\'">The quick brown fox iiii MMMM.</p>');

  let here;
  const first = await launch({ home: author, args: [file] });
  try {
    const { driver } = first;
    await flowReady(driver);
    here = await until(driver, (family) => {
      const d = document.getElementById('doc-frame').contentDocument;
      return d.fonts.check('20px "' + family + '"') ? true : false;
    }, 10000, FAMILY).then(() => widths(driver));
    assert.ok(here.family > here.serif * 1.3, 'the author sees the installed face: ' + JSON.stringify(here));
    // A word typed and the document saved: the save embeds the body's font.
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    const flow = await driver.findElement(By.css('#flow'));
    await flow.sendKeys(Key.END, ' Saved');
    await flow.sendKeys(Key.chord(Key.CONTROL, 's'));
    await driver.switchTo().defaultContent();
    await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 30000);
  } finally {
    await first.quit();
  }
  const names = execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile\nprint("\\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))', file])
    .toString();
  const part = execFileSync('/usr/bin/python3', ['-c', 'import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("content/document.html").decode())', file])
    .toString();
  assert.match(part, new RegExp('@font-face[^}]*' + FAMILY), 'the saved markup carries the face: ' + names);

  // Another account: the family is installed nowhere, yet the text is drawn in it.
  const reader = makeHome();
  const copy = path.join(reader, 'Fonts.orvd');
  fs.copyFileSync(file, copy);
  const second = await launch({ home: reader, args: [copy] });
  t.after(() => second.quit());
  const { driver } = second;
  await flowReady(driver);
  const there = await until(driver, (family) => {
    const d = document.getElementById('doc-frame').contentDocument;
    return d.fonts.check('20px "' + family + '"') && d.getElementById('flow').textContent.includes('Saved');
  }, 15000, FAMILY).then(() => widths(driver));
  assert.ok(there.family > there.serif * 1.3, 'the reader sees the embedded face: ' + JSON.stringify(there));
  assert.ok(Math.abs(there.family - here.family) < 0.5, 'drawn as wide as on the author\'s account');
});
