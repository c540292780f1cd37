'use strict';
// A package of large pictures in the real program: its answer is far over the size the
// shell sends through the message channel (the page fetches it from our scheme, its long
// strings apart: one picture in two pieces, and a paragraph's text with escapes), the
// pictures draw, an undo of an edit beside one puts it back from the history (which
// keeps pictures apart from its markup),
// and a save writes every picture byte for byte under its digest. The text holds characters
// past Latin-1, which once doubled every picture in the reply and in the page. The pictures
// are shown by short addresses of their bytes, and a copy of one takes its data along. A
// picture copied, pasted, undone and redone stays whole through a save, a Word file and back.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, makeHome, typeAtEnd, convertJob } = require('../lib/engine');

// Two PNGs of random pixels, 2100 by 2100 and 1500 by 1000 (13 and 4.5 MB: about 24 MB
// of Base64 together), stored in a package as another writer would, the second inline in
// the last paragraph; and a paragraph of 400 KB with quotes and line ends.
function writePackage(file) {
  const script = `
import json, os, struct, sys, zipfile, zlib, hashlib
def png(w, h, seed):
    rows = b''.join(b'\\x00' + os.urandom(w * 3) for _ in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows, 0)) + chunk(b'IEND', b'')
pics = [png(2100, 2100, 0), png(1500, 1000, 1)]
names = ['assets/first.png', 'assets/second.png']
body = ('<h1 class="s-title">Pictures</h1><p class="s-figure"><img src="../assets/first.png" alt="one" style="width:12cm"></p>'
        '<p class="s-body" id="long">' + 'He said "caf\u00e9" \u2014 twice.\\n' * 20000 + '</p>'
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
// bytes instead, its width (the original's, when a copy for the screen is shown).
function pictures(driver) {
  return driver.executeScript(() => Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow img'))
    .map((img) => ({
      alt: img.alt,
      data: PictureSources.source(img).startsWith('data:image/png;base64,'),
      address: img.getAttribute('src').startsWith('blob:'),
      width: PictureSources.naturalSize(img).width,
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
  const drawn = [{ alt: 'one', data: true, address: true, width: 2100 }, { alt: 'two', data: true, address: true, width: 1500 }];
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    const imgs = d ? Array.from(d.querySelectorAll('#flow img:not([alt="look-alike"])')) : [];
    return imgs.length === 2 && imgs.every((i) => i.complete && i.naturalWidth > 0);
  }, 60000);
  assert.deepEqual(await pictures(driver), drawn);
  assert.equal(await driver.executeScript(() => (document.getElementById('doc-frame').contentDocument
    .getElementById('flow').textContent.match(/He said "café" — twice\.\n/g) || []).length), 20000, 'the long text arrives whole');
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
  // The undo gave back the document as it was opened, which may count as saved
  // again; a change that stays gives the save something to write.
  // Typed at the end of the last paragraph itself: undo leaves what layout put
  // between blocks after them until a layout places it again.
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.executeScript(() => {
    const flow = document.getElementById('flow');
    const range = document.createRange();
    range.selectNodeContents(flow.querySelector('img[alt="two"]').closest('p'));
    range.collapse(false);
    flow.focus();
    document.getSelection().removeAllRanges();
    document.getSelection().addRange(range);
  });
  await driver.findElement(By.css('#flow')).sendKeys(' kept');
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('kept') &&
    document.getElementById('status-saved').textContent === 'Unsaved', 10000);

  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 30000);
  const saved = assetDigests(file);
  for (const digest of digests) assert.equal(saved['assets/' + digest + '.png'], digest, 'saved byte for byte under its digest');
  const part = execFileSync('python3', ['-c', 'import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("content/document.html").decode())', file], { encoding: 'utf8' });
  assert.match(part, /<title>Pictures<\/title>/, 'the part keeps its head');
  assert.ok(part.includes('Last <img') && part.includes('kept') && !part.includes('typed'), 'the flow is the one on screen');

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

// A package holding one photo-sized PNG of random pixels, 1600 by 1200, drawn 3 cm wide
// inside a paragraph, after an animated PNG of the same size: the photo's digest.
function writeLargePicture(file) {
  const script = `
import json, os, struct, sys, zipfile, zlib, hashlib
w, h = 1600, 1200
rows = b''.join(b'\\x00' + os.urandom(w * 3) for _ in range(h))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
ihdr = chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
pic = b'\\x89PNG\\r\\n\\x1a\\n' + ihdr + chunk(b'IDAT', zlib.compress(rows, 1)) + chunk(b'IEND', b'')
still = zlib.compress(b''.join(b'\\x00' + bytes(w * 3) for _ in range(h)), 9)
frame = struct.pack('>IIIIIHHBB', 0, w, h, 0, 0, 1, 10, 0, 0)
moving = b'\\x89PNG\\r\\n\\x1a\\n' + ihdr + chunk(b'acTL', struct.pack('>II', 1, 0)) + chunk(b'fcTL', frame) + chunk(b'IDAT', still) + chunk(b'IEND', b'')
body = '<p class="s-body">Moving <img src="../assets/moving.png" alt="moving" style="width:3cm"></p><p class="s-body">Before <img src="../assets/photo.png" alt="photo" style="width:3cm"> after</p><p class="s-body">Second paragraph</p>'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Photo'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Photo</title></head><body><article class="flow" id="flow">' + body + '</article></body></html>')
    z.writestr('assets/photo.png', pic, zipfile.ZIP_STORED)
    z.writestr('assets/moving.png', moving)
print(json.dumps(hashlib.sha256(pic).hexdigest()))
`;
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

// The photo as the engine has it: the size it decoded, the box it is drawn in, the
// original's size and whether the editor's source for it is the original's data.
function photo(driver) {
  return driver.executeScript(() => {
    const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="photo"]');
    if (!img) return null;
    const box = img.getBoundingClientRect();
    return {
      src: img.getAttribute('src'),
      complete: img.complete,
      decoded: [img.naturalWidth, img.naturalHeight],
      box: [box.width, box.height],
      original: PictureSources.naturalSize(img),
      data: PictureSources.source(img).length,
    };
  });
}

test('a large picture is shown by a smaller copy of the same shape, and every road still reads the original', { timeout: 180000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Photo.orvd');
  const digest = writeLargePicture(file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="photo"]');
    return img && img.complete && img.naturalWidth > 0;
  }, 60000);
  const first = await photo(driver);
  await driver.executeScript(() => { window.modelBefore = JSON.stringify(window.RuvivUdod.model()); });

  // 3 cm is 113 CSS pixels; at the largest zoom 284 are drawn: a fifth of each side.
  await until(driver, () => {
    const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="photo"]');
    return img.complete && img.naturalWidth === 320;
  }, 30000);
  const shown = await photo(driver);
  assert.notEqual(shown.src, first.src, 'a new address for the copy');
  assert.deepEqual(shown.decoded, [320, 240]);
  assert.deepEqual(shown.box, first.box, 'drawn in the same box, so nothing moves');
  assert.deepEqual(shown.original, { width: 1600, height: 1200 });
  assert.deepEqual(await driver.executeScript(() => {
    const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="moving"]');
    return [img.naturalWidth, PictureSources.source(img).startsWith('data:image/png;base64,')];
  }), [1600, true], 'a picture that moves keeps its own');
  assert.equal(shown.data, first.data, "the editor's source is still the original's data");
  assert.equal(await driver.executeScript(() => JSON.stringify(window.RuvivUdod.model()) === window.modelBefore), true,
    'the model the writers are given is the same');
  assert.equal(await driver.executeAsyncScript((old, done) => {
    fetch(old).then(() => done('still held'), () => done('let go'));
  }, first.src), 'let go', "the original's bytes are no longer held for the engine");

  // The printer is given the original, and the copy comes back after.
  const printed = await driver.executeAsyncScript((done) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const img = d.querySelector('#flow img[alt="photo"]');
    PictureSources.atFullSize(d).then((back) => {
      const during = img.naturalWidth;
      back();
      img.decode().then(() => done([during, img.naturalWidth]), () => done([during, -1]));
    });
  });
  assert.deepEqual(printed, [1600, 320]);

  // The state undo goes back to was read while the original's address was shown: the
  // paragraph it puts back shows the copy.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const text = d.querySelector('#flow img[alt="photo"]').nextSibling;
    const range = d.createRange();
    range.setStart(text, text.data.length);
    range.collapse(true);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(range);
  });
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(' typed');
  await new Promise((r) => setTimeout(r, 900)); // past the pause that ends a burst of typing
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 'z'));
  await driver.switchTo().defaultContent();
  await until(driver, () => !document.getElementById('doc-frame').contentDocument.getElementById('flow').textContent.includes('typed'), 10000);
  await until(driver, () => {
    const img = document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="photo"]');
    return img.complete;
  }, 10000);
  const back = await photo(driver);
  assert.deepEqual([back.decoded, back.original, back.data], [[320, 240], { width: 1600, height: 1200 }, first.data],
    'the picture put back draws, by its copy');

  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.findElement(By.css('#flow')).sendKeys(Key.chord(Key.CONTROL, 's'));
  await driver.switchTo().defaultContent();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 30000);
  assert.equal(assetDigests(file)['assets/' + digest + '.png'], digest, 'saved byte for byte: the original, not the copy');
});

// A package of a photo-sized PNG (1600 by 1200, drawn 3 cm wide, so the screen is
// given a copy of it) and a small one, each of random pixels: their digests.
function writeTwoPictures(file) {
  const script = `
import json, os, struct, sys, zipfile, zlib, hashlib
def png(w, h):
    rows = b''.join(b'\\x00' + os.urandom(w * 3) for _ in range(h))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    return b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(rows, 1)) + chunk(b'IEND', b'')
pics = [png(1600, 1200), png(300, 200)]
body = ('<p class="s-body" id="photo-para">Photo <img src="../assets/photo.png" alt="photo" style="width:3cm"> here</p>'
        '<p class="s-body">Small <img src="../assets/small.png" alt="small" style="width:2cm"></p><p class="s-body" id="last">Last</p>')
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Roads'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><meta charset="utf-8"><title>Roads</title></head><body><article class="flow" id="flow">' + body + '</article></body></html>')
    z.writestr('assets/photo.png', pics[0], zipfile.ZIP_STORED)
    z.writestr('assets/small.png', pics[1])
print(json.dumps([hashlib.sha256(p).hexdigest() for p in pics]))
`;
  return JSON.parse(execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }));
}

// The digests of a Word file's media, by name.
function mediaDigests(file) {
  return JSON.parse(execFileSync('python3', ['-c', `
import hashlib, json, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(json.dumps(sorted(hashlib.sha256(z.read(n)).hexdigest() for n in z.namelist() if n.startswith('word/media/'))))
`, file], { encoding: 'utf8' }));
}

// The flow's pictures by description, once each has loaded.
function loadedPictures(driver, count) {
  return until(driver, (n) => {
    const imgs = Array.from(document.getElementById('doc-frame').contentDocument.querySelectorAll('#flow img'));
    return imgs.length === n && imgs.every((i) => i.complete && i.naturalWidth > 0);
  }, 30000, count);
}

async function flowKeys(driver, keys) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  try {
    await driver.findElement(By.css('#flow')).sendKeys(keys);
  } finally {
    await driver.switchTo().defaultContent();
  }
}

test('a picture copied and pasted, undone and redone, is saved, written to Word and read back byte for byte', { timeout: 240000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Roads.orvd');
  const [photoDigest, smallDigest] = writeTwoPictures(file);
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await loadedPictures(driver, 2);
  // Copied once the screen shows the photo by its copy, so the copy's address is
  // what the flow holds.
  await until(driver, () => document.getElementById('doc-frame').contentDocument.querySelector('#flow img[alt="photo"]').naturalWidth < 1600, 30000);

  // Copy the photo's paragraph and paste it at the end of the last one.
  const pasted = await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const sel = d.getSelection();
    const range = d.createRange();
    range.selectNodeContents(d.getElementById('photo-para'));
    sel.removeAllRanges();
    sel.addRange(range);
    const data = new DataTransfer();
    flow.dispatchEvent(new ClipboardEvent('copy', { clipboardData: data, bubbles: true, cancelable: true }));
    const html = data.getData('text/html');
    const end = d.createRange();
    end.selectNodeContents(d.getElementById('last'));
    end.collapse(false);
    flow.focus();
    sel.removeAllRanges();
    sel.addRange(end);
    flow.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return { data: html.includes('data:image/png;base64,'), addresses: html.includes('blob:') };
  });
  assert.deepEqual(pasted, { data: true, addresses: false }, 'the copy carries the data, not the address');
  await loadedPictures(driver, 3);
  await flowKeys(driver, Key.chord(Key.CONTROL, 'z'));
  await loadedPictures(driver, 2);
  await flowKeys(driver, Key.chord(Key.CONTROL, 'y'));
  await loadedPictures(driver, 3);
  await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved', 10000);

  await flowKeys(driver, Key.chord(Key.CONTROL, 's'));
  await until(driver, () => document.getElementById('status-saved').textContent === 'Saved', 30000);
  const want = [photoDigest, smallDigest].sort();
  const saved = assetDigests(file);
  assert.deepEqual(Object.values(saved).sort(), want, 'each picture saved once, byte for byte');
  for (const [name, digest] of Object.entries(saved)) assert.equal(name, 'assets/' + digest + '.png');
  const part = execFileSync('python3', ['-c', 'import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read("content/document.html").decode())', file], { encoding: 'utf8' });
  assert.equal(part.split('assets/' + photoDigest + '.png').length - 1, 2, 'the pasted photo names the same asset');
  assert.ok(!part.includes('blob:') && !part.includes('data:image/png'), 'the part names assets only');

  // Written to Word and read back, each picture stays whole.
  const docx = path.join(home, 'Roads.docx');
  const back = path.join(home, 'Back.orvd');
  for (const job of [{ input: file, output: docx, from: 'orvd', to: 'docx' }, { input: docx, output: back, from: 'docx', to: 'orvd' }]) {
    const done = await convertJob(home, Object.assign({ version: 1, overwrite: true }, job));
    assert.equal(done.outcome && done.outcome.ok, true, job.to + ': ' + JSON.stringify(done.outcome));
  }
  assert.deepEqual(mediaDigests(docx), want, 'the Word file holds each picture once, byte for byte');
  assert.deepEqual(Object.values(assetDigests(back)).sort(), want, 'read back from Word, byte for byte');
});
