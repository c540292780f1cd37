'use strict';
// Printing in our own program (WebKitGTK through WebKitWebDriver): Ctrl+P typed
// into the document and the File page's Print each open the frame's print
// dialog once (the frame's print replaced by a recorder), with the pages laid
// out for paper while it is open and for the screen after.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, BINARY } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// Replaces the frame's print with a recorder of the second page's top.
function record(driver) {
  return driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    window.__printed = [];
    d.defaultView.print = () => {
      const second = d.querySelector('.ruvivudod-page:nth-child(2)');
      window.__printed.push(second ? second.style.top : null);
    };
    const flow = d.getElementById('flow');
    flow.innerHTML = Array.from({ length: 60 }, (_, i) => '<p class="s-body">Paragraph ' + i + ' ' +
      'of words that fill the page. '.repeat(6) + '</p>').join('');
    window.RuvivUdod.repaginate();
  });
}

test('Ctrl+P and the File page\'s Print open the print dialog for paper, then the screen comes back', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  await record(driver);
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  await driver.executeScript(() => document.getElementById('flow').focus());
  await driver.actions().keyDown(Key.CONTROL).sendKeys('p').keyUp(Key.CONTROL).perform();
  await driver.switchTo().defaultContent();
  await until(driver, () => window.__printed.length === 1, 5000);
  await new Promise((r) => setTimeout(r, 700));
  const first = await driver.executeScript(() => ({
    printed: window.__printed.slice(),
    after: document.getElementById('doc-frame').contentDocument.querySelector('.ruvivudod-page:nth-child(2)').style.top,
  }));
  assert.equal(parseFloat(first.after) - parseFloat(first.printed[0]), 24, 'no gap on paper, the screen gap after');

  await driver.findElement(By.css('.ribbon-tab[data-destination], .ribbon-tab[data-tab="file"]')).click();
  await driver.executeScript(() => document.querySelector('.backstage-item[data-page="export"]').click());
  await driver.findElement(By.id('btn-print-dialog')).click();
  await until(driver, () => window.__printed.length === 2, 5000);
  const shown = await driver.executeScript(() => document.getElementById('backstage').classList.contains('hidden'));
  assert.equal(shown, true, 'the File page closed first');
});
