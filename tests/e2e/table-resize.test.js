'use strict';
// Dragging a table's column border with the mouse in the real program: the
// border between columns of 100 and 50 pt moved 40 pt to the right gives 126
// and 24 pt, a press that does not move records nothing, and one Ctrl+Z
// after the drag gives the widths back.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By, Key, Origin } = require('selenium-webdriver');
const { launch, until, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

function widths(driver) {
  return driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const w = PageTables.columnWidths(d.querySelector('#flow table'));
    return w && w.map((x) => Math.round(x * 100) / 100);
  });
}

// The border right of the first column in the top window's pixels, and how
// many of them one point is.
function border(driver) {
  return driver.executeScript(() => {
    const frame = document.getElementById('doc-frame');
    const d = frame.contentDocument;
    const cell = d.querySelector('#flow td');
    const f = frame.getBoundingClientRect();
    const zoom = f.width / frame.offsetWidth;
    const r = cell.getBoundingClientRect();
    return { x: Math.round(f.left + r.right * zoom), y: Math.round(f.top + (r.top + r.height / 2) * zoom), perPt: zoom / 0.75 };
  });
}

const saved = (driver) => driver.executeScript(() => document.getElementById('status-saved').textContent);

test('a column border dragged 40 pt is one undo step; a press without a move is none', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Widths.orvd');
  writeOrvd(file, 'Widths', '<h1 class="s-title">Widths</h1><table style="width:150pt;table-layout:fixed">' +
    '<colgroup><col style="width:66.667%"><col style="width:33.333%"></colgroup>' +
    '<tbody><tr><td>wide</td><td>narrow</td></tr><tr><td>a</td><td>b</td></tr></tbody></table><p class="s-body">After.</p>');
  const app = await launch({ home, args: [file] });
  t.after(() => app.quit());
  const { driver } = app;
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    return Boolean(d && d.querySelector('#flow td') && window.RuvivUdod && window.RuvivUdod.pages && window.RuvivUdod.pages() > 0);
  }, 30000);
  await driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').focus());
  const before = await widths(driver);
  assert.ok(Math.abs(before[0] - 100) < 0.01 && Math.abs(before[1] - 50) < 0.01, String(before));
  const status = await saved(driver);

  // Pressed and released on the border without moving: nothing changes.
  let at = await border(driver);
  await driver.actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).press().release().perform();
  assert.deepEqual(await widths(driver), before);
  assert.equal(await saved(driver), status, 'a press without a move leaves the document unchanged');

  // A second press soon after the first on the same spot is a double click,
  // which never starts a drag: wait out the double-click time.
  await new Promise((resolve) => setTimeout(resolve, 800));
  at = await border(driver);
  const steps = 8;
  const distance = 40 * at.perPt;
  let chain = driver.actions().move({ x: at.x, y: at.y, origin: Origin.VIEWPORT }).press();
  for (let i = 1; i <= steps; i++) chain = chain.move({ x: Math.round(at.x + distance * i / steps), y: at.y, origin: Origin.VIEWPORT, duration: 30 });
  await chain.release().perform();
  await until(driver, () => document.getElementById('status-saved').textContent === 'Unsaved', 5000);
  const after = await widths(driver);
  await screenshot(driver, path.join(ROOT, 'build', 'screens', 'table-resize.png'));
  assert.deepEqual(after, [126, 24], 'the right column stops at the narrowest');

  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.actions().keyDown(Key.CONTROL).sendKeys('z').keyUp(Key.CONTROL).perform();
  await driver.switchTo().defaultContent();
  await until(driver, () => {
    const d = document.getElementById('doc-frame').contentDocument;
    const w = PageTables.columnWidths(d.querySelector('#flow table'));
    return w && Math.abs(w[0] - 100) < 0.01;
  }, 5000);
  const undone = await widths(driver);
  assert.ok(Math.abs(undone[0] - 100) < 0.01 && Math.abs(undone[1] - 50) < 0.01, 'one Ctrl+Z gives back the widths: ' + undone);
});
