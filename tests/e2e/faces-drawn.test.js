'use strict';
// The page's own faces are drawn in every style: bold, italic and bold italic
// text, and a heading with no style of ours (bold by the engine's own rule), in
// a document as it is mounted and in text made bold with Ctrl+B. Read from a
// screenshot: each word's box must hold ink. (Once, a face the document's text
// set loading itself was refused by the frame's policy and drawn as nothing.)
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { Key } = require('selenium-webdriver');
const { launch, until, booted, newDocument, steadyScreenshot, BINARY } = require('../lib/engine');
const { readPng, marksOf } = require('../lib/ink');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// The window's pixels of each element the selectors name in the frame.
function boxesOf(driver, selectors) {
  return driver.executeScript((selectors) => {
    const frame = document.getElementById('doc-frame');
    const d = frame.contentDocument;
    d.getSelection().removeAllRanges();
    const f = frame.getBoundingClientRect();
    const zoom = (f.height / frame.offsetHeight || 1) * (window.devicePixelRatio || 1);
    const ratio = window.devicePixelRatio || 1;
    return selectors.map((sel) => {
      const r = d.querySelector(sel).getBoundingClientRect();
      return { sel, x: f.x * ratio + r.x * zoom, y: f.y * ratio + r.y * zoom, width: r.width * zoom, height: r.height * zoom };
    });
  }, selectors);
}

function inked(shot, boxes) {
  const image = readPng(shot);
  return Object.fromEntries(boxes.map((b) => [b.sel, marksOf(image, b).reduce((n, m) => n + m.pixels, 0) > 20]));
}

test('bold, italic and bold italic text and a plain heading are drawn, as mounted and as typed', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await newDocument(driver, '<h2 id="h">A heading of no style</h2><p class="s-body" id="p">Plain <b id="b">bold words</b> then ' +
    '<i id="i">italic words</i> and <b><i id="bi">both at once</i></b> end.</p><p class="s-body" id="typed">Typed </p>');
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    let pending = false;
    d.fonts.forEach((f) => { if (f.family === 'Noto Sans' && f.status !== 'loaded') pending = true; });
    return !pending && d.fonts.status === 'loaded';
  }, 10000);
  const selectors = ['#h', '#b', '#i', '#bi'];
  let drawn = inked(await steadyScreenshot(driver), await boxesOf(driver, selectors));
  assert.deepEqual(drawn, Object.fromEntries(selectors.map((s) => [s, true])), 'every styled word of the mounted document has ink');

  // Bold typed after Ctrl+B, at the end of the last paragraph.
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = d.getElementById('typed');
    d.getElementById('flow').focus();
    const r = d.createRange();
    r.selectNodeContents(p);
    r.collapse(false);
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
  });
  await driver.actions().keyDown(Key.CONTROL).sendKeys('b').keyUp(Key.CONTROL).sendKeys('bold by key').perform();
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    const p = d.getElementById('typed');
    const bold = Array.from(p.querySelectorAll('*')).find((n) => n.textContent === 'bold by key');
    if (!bold) return false;
    bold.id = 'keyed';
    return true;
  }, 10000);
  drawn = inked(await steadyScreenshot(driver), await boxesOf(driver, ['#keyed']));
  assert.deepEqual(drawn, { '#keyed': true }, 'bold typed after Ctrl+B has ink');
});
