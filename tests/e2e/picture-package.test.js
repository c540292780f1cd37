'use strict';
// A package of large pictures in the real program: its answer is far over the size the
// shell sends through the message channel (the page fetches it from our scheme), the
// pictures draw, an undo of an edit beside one puts it back from the history (which
// keeps pictures apart from its markup),
// and a save writes every picture byte for byte under its digest. The text holds characters
// past Latin-1, which once doubled every picture in the reply and in the page. The pictures
// are shown by short addresses of their bytes, and a copy of one takes its data along.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, makeHome, typeAtEnd } = require('../lib/engine');

// Two PNGs of random pixels, 1500 by 1000 (4.5 MB each: about 12 MB of Base64 together),
// stored in a package as another writer would, the second inline in the last paragraph.
function writePackage(file) {
  const script = `
import json, os, struct, sys, zipfile, zlib, hashlib
def png(w, h, seed):
    rows = b''.join(b'\\x00' + os.urandom(w * 3) for _ in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows, 0)) + chunk(b'IEND', b'')
pics = [png(1500, 1000, k) for k in range(2)]
names = ['assets/first.png', 'assets/second.png']
body = ('<h1 class="s-title">Pictures</h1><p class="s-figure"><img src="../assets/first.png" alt="one" style="width:12cm"></p>'
        '<p class="s-body">Text \u2014 caf\u00e9 \u2014 between <img src="data:image/png;orvel-picture-0" alt="look-alike">.</p><p class="s-body">Last <img src="../assets/second.png" alt="two" style="width:4cm"> line</p>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Pictures'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Pictures</title></head><body><article class="flow" id="flow">' + body + '</article></body></html>')
    for n, p in zip(names, pics): z.writestr(n, p, zipfile.ZIP_STORED)
print(json.dumps([hashlib.sha256(p).hexdigest() for p in pics]))
`;
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

function assetDigests(file) {
  const out = execFileSync('python3', ['-c', `
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps({n: hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist() if n.startswith('assets/')}))
`, file], { encoding: 'utf8' });
  return JSON.parse(out);
}

// Each picture of the flow but the look-alike: its description, whether the source the
// editor holds for it is its data, whether the engine was given a short address of its
// bytes instead, its decoded width.
function pictures(driver) {
  return driver.executeScript(() => Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow img'))
    .map((img) => ({
      alt: img.alt,
      data: PictureSources.source(img).startsWith('data:image/png;base64,'),
      address: img.getAttribute('src').startsWith('blob:'),
      width: img.naturalWidth,
    }))
    .filter((p) => p.alt !== 'look-alike'));
}

test('a package of large pictures opens, undoes beside a picture and saves its pictures byte for byte', { timeout: 180000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Pictures.orvd');
  const digests = writePackage(file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  const drawn = [{ alt: 'one', data: true, address: true, width: 1500 }, { alt: 'two', data: true, address: true, width: 1500 }];
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    const imgs = d ? Array.from(d.querySelectorAll('#flow img:not([alt="look-alike"])')) : [];
    return imgs.length === 2 && imgs.every((i) => i.complete && i.naturalWidth > 0);
  }, 60000);
  assert.deepEqual(await pictures(driver), drawn);
  // A source of the document's own that looks like the page's stand-ins stays as written.
  assert.equal(await driver.executeScript(() => document.getElementById('doc-frame').contentDocument
    .querySelector('img[alt="look-alike"]').getAttribute('src')), 'data:image/png;orvel-picture-0');

  await typeAtEnd(driver, ' typed');
  await new Promise((r) => setTimeout(r, 900)); // past the pause that ends a burst of typing
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 'z'));
  await driver.switchTo().defaultContent();
  await until(driver, () => !document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('typed'), 10000);
  await until(driver, () => Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow img:not([alt="look-alike"])'))
    .every((i) => i.complete && i.naturalWidth > 0), 20000);
  assert.deepEqual(await pictures(driver), drawn, 'the paragraph put back by the undo holds its picture');

  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 30000);
  const saved = assetDigests(file);
  for (const digest of digests) assert.equal(saved['assets/' + digest + '.png'], digest, 'saved byte for byte under its digest');
  const part = execFileSync('python3', ['-c', 'import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("content/document.html").decode())', file], { encoding: 'utf8' });
  assert.match(part, /<title>Pictures<\/title>/, 'the part keeps its head');
  assert.ok(part.includes('Last <img') && !part.includes('typed'), 'the flow is the one on screen');

  // What leaves the page carries the pictures' data, never their short addresses: a copy
  // of the last paragraph, and the model the Word and Markdown writers are given.
  const left = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const last = d.querySelector('#flow img[alt="two"]').closest('p');
    const range = d.createRange();
    range.selectNodeContents(last);
    const sel = d.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    const clipboardData = new DataTransfer();
    d.getElementById('flow').dispatchEvent(new ClipboardEvent('copy', { clipboardData, bubbles: true, cancelable: true }));
    const html = clipboardData.getData('text/html');
    const model = JSON.stringify(window.RuvivUdod.model());
    return {
      copied: html.includes('data:image/png;base64,') && !html.includes('blob:'),
      modelled: (model.match(/iVBORw0KGgo/g) || []).length,
      addresses: model.includes('blob:'),
    };
  });
  assert.deepEqual(left, { copied: true, modelled: 2, addresses: false });
});
