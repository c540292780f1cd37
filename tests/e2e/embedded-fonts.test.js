'use strict';
// A document set in a font installed only for its author: saved with the font
// embedded, it opens on an account without that font and its text is drawn in
// the author's font, not a stand-in. A Word file that embeds its fonts is
// drawn in the faces it carries, not in the metric-compatible stand-ins.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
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

test('a document saved in a font of its author\'s own opens in that font on an account without it', { skip, timeout: 180000 }, async (t) => {
  const author = makeHome();
  installProbeFont(author);
  const file = path.join(author, 'Fonts.orvd');
  writeOrvd(file, 'Fonts', '<p class="s-body" style="font-family:\'' + FAMILY + '\'">The quick brown fox iiii MMMM.</p>');

  let here;
  const first = await launch({ home: author, args: [file] });
  try {
    const { driver } = first;
    await booted(driver);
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
  await booted(driver);
  const there = await until(driver, (family) => {
    const d = document.getElementById('doc-frame').contentDocument;
    return d.fonts.check('20px "' + family + '"') && d.getElementById('flow').textContent.includes('Saved');
  }, 15000, FAMILY).then(() => widths(driver));
  assert.ok(there.family > there.serif * 1.3, 'the reader sees the embedded face: ' + JSON.stringify(there));
  assert.ok(Math.abs(there.family - here.family) < 0.5, 'drawn as wide as on the author\'s account');
});

const WORD_FILE = path.join(ROOT, '..', 'shared', 'corpus', 'docx', 'docx4j__FontEmbedded.docx');
const wordSkip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(WORD_FILE) ? '../shared/corpus is absent' : false;

// The face the Word file embeds for `family`, de-obfuscated here with the key
// its font table gives, as Base64.
function embeddedFace(family) {
  return execFileSync('/usr/bin/python3', ['-c', [
    'import sys, zipfile, re, base64',
    'z = zipfile.ZipFile(sys.argv[1])',
    'table = z.read("word/fontTable.xml").decode()',
    'rels = z.read("word/_rels/fontTable.xml.rels").decode()',
    'font = re.search(r\'<w:font w:name="\' + re.escape(sys.argv[2]) + r\'">.*?</w:font>\', table).group(0)',
    'rid, guid = re.search(r\'r:id="([^"]+)" w:fontKey="([^"]+)"\', font).groups()',
    'target = re.search(r\'Id="\' + rid + r\'"[^>]*Target="([^"]+)"\', rels).group(1)',
    'b = bytearray(z.read("word/" + target))',
    'h = guid.strip("{}").replace("-", "")',
    'key = [int(h[30 - 2 * i:32 - 2 * i], 16) for i in range(16)]',
    'for i in range(32): b[i] ^= key[i % 16]',
    'sys.stdout.write(base64.b64encode(bytes(b)).decode())'].join('\n'), WORD_FILE, family], { maxBuffer: 64 << 20 }).toString();
}

test('a Word file that embeds its fonts is drawn in the faces it carries', { skip: wordSkip, timeout: 180000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'FontEmbedded.docx');
  fs.copyFileSync(WORD_FILE, file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    return /It uses Calibri/.test(d.getElementById('flow').textContent) && Boolean(d.getElementById('ruvivudod-embedded-fonts'));
  }, 60000);
  // The body's family, Calibri, drawn in the document is compared pixel for
  // pixel with the file's own face loaded here under a name of its own: the
  // stand-in, Carlito, shares its widths but not its shapes. The file also
  // embeds Cambria and Times New Roman, which its text never names: those
  // get no rules.
  const face = embeddedFace('Calibri');
  const r = await driver.executeAsyncScript((face, done) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const bytes = Uint8Array.from(atob(face), (c) => c.charCodeAt(0));
    const probe = new d.defaultView.FontFace('Probe Calibri', bytes);
    d.fonts.add(probe);
    Promise.all([probe.load(), d.fonts.load('24px "Calibri"')]).then(() => {
      const text = 'Quick wafting zephyrs vex bold Jim 0123 fi';
      const draw = (font) => {
        const c = d.createElement('canvas');
        c.width = 700;
        c.height = 40;
        const g = c.getContext('2d');
        g.font = '24px ' + font;
        g.fillText(text, 2, 30);
        return c.toDataURL();
      };
      const own = draw('"Probe Calibri"');
      const style = d.getElementById('ruvivudod-embedded-fonts').textContent;
      const src = /url\("data:font\/ttf;base64,([^"]+)"\)/.exec(style);
      done({
        // The rule carries the face as HarfBuzz rewrote it (cut), not the file's.
        rewritten: Boolean(src) && src[1] !== face && src[1].length < face.length,
        same: draw('"Calibri"') === own,
        standIn: draw('"Carlito"') === own,
        families: (style.match(/font-family:"[^"]+"/g) || []),
      });
    }, (err) => done({ error: String(err) }));
  }, face);
  assert.equal(r.error, undefined, r.error);
  assert.deepEqual(r.families, ['font-family:"Calibri"']);
  assert.ok(r.rewritten, 'the engine meets the face HarfBuzz cut, not the raw one');
  assert.ok(r.same, 'Calibri is drawn in the embedded face');
  assert.ok(!r.standIn, 'the stand-in draws other shapes, so the comparison tells them apart');
  // The body text is set in Calibri, the face compared above.
  const body = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = Array.from(d.querySelectorAll('#flow p')).find((e) => /It uses Calibri/.test(e.textContent));
    return d.defaultView.getComputedStyle(p).fontFamily;
  });
  assert.match(body, /Calibri/);
  fs.mkdirSync(path.join(ROOT, 'build', 'screenshots'), { recursive: true });
  await screenshot(driver, path.join(ROOT, 'build', 'screenshots', 'word-embedded-fonts.png'));
});
