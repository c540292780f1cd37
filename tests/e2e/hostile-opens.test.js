'use strict';
// Documents that used to hold the editor for minutes, opened in the running
// program from the command line: markup nested thousands deep comes up in
// seconds with its text, and the view follows the caret as the person types.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { Key, By } = require('selenium-webdriver');
const { launch, until, booted, makeHome, convertJob, BINARY } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// A package as another writer would make it: the flow's body given whole.
function makePackage(file, body) {
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Deep'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><title>Deep</title></head><body><article class="flow" id="flow">' + sys.stdin.read() + '</article></body></html>')
`;
  execFileSync('python3', ['-c', script, file], { input: body });
}

function opened(driver, marker) {
  return until(driver, (marker) => {
    const frame = document.getElementById('doc-frame');
    const flow = frame && frame.contentDocument && frame.contentDocument.getElementById('flow');
    return !document.getElementById('opening') && flow && flow.textContent.includes(marker) &&
      Array.from(document.querySelectorAll('#toast-container .toast'), (n) => n.textContent);
  }, 120000, marker);
}

test('markup nested thousands deep opens in seconds with its text, and the flattening is named', { skip }, async (t) => {
  const nest = (open, close, n) => open.repeat(n) + 'the deep text' + close.repeat(n);
  const cases = [
    ['200,000 nested divs', nest('<div>', '</div>', 200000)],
    ['100,000 nested bold and italic', nest('<b><i>', '</i></b>', 50000)],
    ['20,000 nested tables', nest('<table><tr><td>', '</td></tr></table>', 20000)],
  ];
  for (const [name, body] of cases) {
    await t.test(name, async () => {
      const home = makeHome();
      const file = path.join(home, 'Deep.orvd');
      makePackage(file, '<p class="s-body">before</p>' + body);
      const app = await launch({ home, args: [file] });
      try {
        const started = Date.now();
        const notes = await opened(app.driver, 'the deep text');
        const seconds = (Date.now() - started) / 1000;
        assert.ok(seconds < 60, name + ' took ' + seconds + ' s');
        assert.ok(notes.some((n) => /nesting past 40 levels/.test(n)), JSON.stringify(notes));
        const pages = await app.driver.executeScript(() => window.RuvivUdod.pages());
        assert.ok(pages >= 1);
      } finally {
        await app.quit();
      }
    });
  }
});

// Nested entities as a hostile sender writes them: each level ten of the one
// below; three levels are 287 bytes.
function entitySvg(levels) {
  let dtd = '<!DOCTYPE svg [<!ENTITY e0 "aaaaaaaaaa">';
  for (let i = 1; i <= levels; i++) dtd += '<!ENTITY e' + i + ' "' + ('&e' + (i - 1) + ';').repeat(10) + '">';
  return dtd + ']><svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><text y="10">&e' + levels + ';</text></svg>';
}

// A package whose one picture is `svg`, kept as its assets/ entry.
function makePicturePackage(file, svg) {
  const script = `
import hashlib, json, sys, zipfile
svg = sys.stdin.buffer.read()
name = 'assets/' + hashlib.sha256(svg).hexdigest() + '.svg'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Drawing'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><title>Drawing</title></head><body><article class="flow" id="flow"><p class="s-body">the words around it</p><p class="s-figure"><img alt="d" src="../' + name + '"></p></article></body></html>')
    z.writestr(name, svg)
`;
  execFileSync('python3', ['-c', script, file], { input: svg });
}

test('an SVG picture with nested entities opens at once as the placeholder, and jobs of it finish', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Drawing.orvd');
  makePicturePackage(file, entitySvg(4));
  await t.test('in the editor', async () => {
    const app = await launch({ home, args: [file] });
    try {
      const started = Date.now();
      const notes = await opened(app.driver, 'the words around it');
      const seconds = (Date.now() - started) / 1000;
      assert.ok(seconds < 20, 'opened in ' + seconds + ' s');
      assert.ok(notes.some((n) => /SVG picture that declares entities, shown as a placeholder/.test(n)), JSON.stringify(notes));
      const src = await app.driver.executeScript(() => document.getElementById('doc-frame').contentDocument.querySelector('#flow img').getAttribute('src'));
      assert.match(src, /A%20picture%20RuvivUdod/);
    } finally {
      await app.quit();
    }
  });
  for (const to of ['docx', 'pdf']) {
    await t.test('to ' + to + ' by a job', async () => {
      const output = path.join(home, 'Drawing.' + to);
      const run = await convertJob(home, { version: 1, input: file, output, from: 'orvd', to, overwrite: true });
      assert.equal(run.status, 0, JSON.stringify(run.outcome));
      assert.ok(run.ms < 60000, 'took ' + run.ms + ' ms');
      assert.ok(fs.statSync(output).size > 0);
    });
  }
});

// A Word file whose main part's checksum is wrong (or, `locked`, whose main
// part is marked as locked with a password), in the local header and in the
// directory alike.
function makeDamagedDocx(file, locked) {
  const script = `
import struct, sys, zipfile
parts = {
  '[Content_Types].xml': '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
  '_rels/.rels': '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
  'word/document.xml': '<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>words</w:t></w:r></w:p></w:body></w:document>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for name, text in parts.items():
        z.writestr(name, text)
data = bytearray(open(sys.argv[1], 'rb').read())
with zipfile.ZipFile(sys.argv[1]) as z:
    info = z.getinfo('word/document.xml')
locked = sys.argv[2] == 'locked'
bad = struct.pack('<I', info.CRC ^ 0xFFFF)
if locked:
    data[info.header_offset + 6] |= 1
else:
    data[info.header_offset + 14:info.header_offset + 18] = bad
for i in range(len(data) - 4):
    if data[i:i + 4] == b'PK\\x01\\x02' and data[i + 46:i + 46 + 17] == b'word/document.xml':
        if locked:
            data[i + 8] |= 1
        else:
            data[i + 16:i + 20] = bad
open(sys.argv[1], 'wb').write(bytes(data))
`;
  execFileSync('python3', ['-c', script, file, locked ? 'locked' : 'damaged']);
}

test('a Word file with a locked main part is refused naming that part, never as a broken archive or in the zip reader\'s words', { skip }, async () => {
  const home = makeHome();
  const file = path.join(home, 'Locked.docx');
  makeDamagedDocx(file, true);
  const locked = 'The part word/document.xml cannot be read (it is locked with a password, and Ruze opens no locked files).';
  // A conversion job names the file once, in its own words, then the refusal.
  const dir = fs.mkdtempSync(path.join(home, 'job-'));
  const { status, outcome } = await convertJob(dir, { version: 1, input: file, output: path.join(dir, 'out.orvd'),
    from: 'docx', to: 'orvd', hidden_window: true });
  assert.equal(status, 1);
  assert.deepEqual([outcome.code, outcome.error], ['unreadable', 'Ruze could not open ' + file + ': ' + locked]);
  const app = await launch({ home, args: [file] });
  try {
    await booted(app.driver);
    const said = await until(app.driver, () => {
      const n = Array.from(document.querySelectorAll('#toast-container .toast.error'), (e) => e.textContent);
      return n.length && n;
    }, 30000);
    assert.ok(said.includes('Locked.docx was not opened: ' + locked), JSON.stringify(said));
    assert.ok(!said.some((n) => /no word\/document\.xml|readable zip archive|password provided/i.test(n)), JSON.stringify(said));
  } finally {
    await app.quit();
  }
});

test('a damaged Word file is refused in a sentence that says so, and the refusal stays until dismissed', { skip }, async () => {
  const home = makeHome();
  const file = path.join(home, 'Damaged.docx');
  makeDamagedDocx(file);
  const app = await launch({ home, args: [file] });
  try {
    await booted(app.driver);
    const errors = () => app.driver.executeScript(() => Array.from(document.querySelectorAll('#toast-container .toast.error'), (n) => n.textContent));
    const said = await until(app.driver, () => {
      const n = Array.from(document.querySelectorAll('#toast-container .toast.error'), (e) => e.textContent);
      return n.length && n;
    }, 30000);
    assert.ok(said.some((n) => n.includes('The part word/document.xml cannot be read (its contents do not match their checksum, so the file is damaged).')), JSON.stringify(said));
    assert.ok(!said.some((n) => /no word\/document\.xml|CRC/.test(n)), JSON.stringify(said));
    await new Promise((r) => setTimeout(r, 5000));
    assert.deepEqual(await errors(), said, 'still there after 5 s');
    await app.driver.executeScript(() => document.querySelector('#toast-container .toast.error .toast-dismiss').click());
    assert.equal((await errors()).length, said.length - 1);
  } finally {
    await app.quit();
  }
});

test('the view follows the caret through repeated Enter and paste', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await driver.switchTo().frame(await driver.findElement(By.id('doc-frame')));
  const p = await driver.findElement(By.css('#flow p'));
  await p.click();
  // A paragraph long enough that the pages cut it, copied and pasted again and again.
  await driver.actions().sendKeys(Key.END, Key.ENTER, 'Pasted words run on and on. '.repeat(30)).perform();
  await driver.executeScript(() => {
    const sel = document.getSelection();
    sel.selectAllChildren(sel.focusNode.nodeType === 1 ? sel.focusNode : sel.focusNode.parentNode);
  });
  await driver.actions().keyDown(Key.CONTROL).sendKeys('c').keyUp(Key.CONTROL).sendKeys(Key.END).perform();
  for (let i = 0; i < 12; i++) await driver.actions().sendKeys(Key.ENTER).keyDown(Key.CONTROL).sendKeys('v').keyUp(Key.CONTROL).perform();
  await driver.actions().sendKeys(Key.ENTER, 'the last line').perform();
  await driver.switchTo().defaultContent();
  // Once the pages are laid out, the caret is inside the view.
  const where = await until(driver, () => {
    const doc = document.getElementById('doc-frame').contentDocument;
    const sel = doc.getSelection();
    if (!sel.rangeCount || !sel.focusNode.textContent.includes('the last line')) return null;
    const r = sel.getRangeAt(0).getClientRects()[0];
    const z = 1;
    const f = document.getElementById('doc-frame').getBoundingClientRect();
    const view = document.getElementById('doc-scroll').getBoundingClientRect();
    const top = f.top + r.top * z;
    const bottom = f.top + r.bottom * z;
    const pages = window.RuvivUdod.pages();
    return pages > 1 && top >= view.top && bottom <= view.bottom ? { top, bottom, view: [view.top, view.bottom], pages } : null;
  }, 20000);
  assert.ok(where.pages > 1);
});
