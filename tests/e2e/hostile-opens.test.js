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
const { launch, until, booted, makeHome, BINARY } = require('../lib/engine');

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
