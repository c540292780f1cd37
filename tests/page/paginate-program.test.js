'use strict';
// Pagination in our own program (WebKitGTK through WebKitWebDriver): a long
// document laid out into pages with the status bar's "Page N of M", typing
// that moves text across pages, and a picture of three pages.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { By, Key } = require('selenium-webdriver');
const { launch, until, screenshot, BINARY, ROOT } = require('../lib/engine');
const H = require('../fixtures/paginate/harness.js');

const ARTIFACTS = path.join(ROOT, 'tests', 'artifacts');
const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

function booted(driver) {
  return until(driver, () => {
    const frame = document.getElementById('doc-frame');
    return frame.contentDocument && frame.contentDocument.getElementById('flow') && window.RuvivUdod &&
      window.RuvivUdod.mountForCheck;
  }, 20000);
}

async function mountAndLayOut(driver, flowHtml) {
  await driver.executeAsyncScript((flow, done) => {
    window.RuvivUdod.mountForCheck(PageDoc.serialise(PageDoc.parse(PageDoc.blank({ title: 'Test' })), { flow })).then(() => {
      window.RuvivUdod.repaginate();
      done(true);
    }, (e) => done(String(e)));
  }, flowHtml);
}

const facts = (driver) => driver.executeScript(() => {
  const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  return {
    pages: window.RuvivUdod.pages(),
    boxes: d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page').length,
    starts: flow.querySelectorAll(':scope > .page-gap[data-page-start]').length,
    status: document.getElementById('status-page').textContent,
    ms: document.getElementById('status-paginate').textContent,
    frame: Math.round(document.getElementById('doc-frame').getBoundingClientRect().height),
  };
});

test('a long document is laid out into pages, and typing moves text across them', { skip }, async () => {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await mountAndLayOut(driver, '<h1 class="s-title">Report</h1>' + H.prose(40));
    const before = await facts(driver);
    assert.ok(before.pages >= 3, `${before.pages} pages`);
    assert.equal(before.boxes, before.pages);
    assert.equal(before.starts, before.pages - 1);
    assert.equal(before.status, `Page 1 of ${before.pages}`);
    assert.match(before.ms, /^\d+\.\d ms$/);

    // Type into the first paragraph: the text that no longer fits on a page
    // moves on to the next, so every page after the first begins elsewhere.
    const tops = () => driver.executeScript(() => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      return Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'))
        .map((g) => g.nextElementSibling.textContent.slice(0, 40)).join('|');
    });
    const was = await tops();
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    const first = await driver.findElement(By.css('#flow > p[data-n="0"]'));
    await first.click();
    await driver.actions().sendKeys(Key.END, ' ' + 'more words typed into the first page '.repeat(8)).perform();
    await driver.switchTo().defaultContent();
    await until(driver, (before) => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const now = Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'))
        .map((g) => g.nextElementSibling.textContent.slice(0, 40)).join('|');
      return now !== before && !window.RuvivUdod.layoutPendingForCheck();
    }, 10000, was);
    const now = await facts(driver);
    assert.ok(now.pages >= before.pages);
    assert.equal(now.boxes, now.pages);
    assert.equal(now.starts, now.pages - 1);
    assert.equal(now.status.replace(/^Page \d+/, 'Page 1'), `Page 1 of ${now.pages}`);
    const caret = await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const sel = d.getSelection();
      const node = sel.anchorNode && (sel.anchorNode.nodeType === 1 ? sel.anchorNode : sel.anchorNode.parentElement);
      return node ? node.closest('p').getAttribute('data-n') : null;
    });
    assert.equal(caret, '0', 'the caret stays where the typing was');
  } finally {
    await app.quit();
  }
});

test('a layout after typing mid-document gives the pages a whole layout gives, and rewrites no style sheet', { skip }, async () => {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await mountAndLayOut(driver, '<h1 class="s-title">Report</h1>' + H.prose(90));
    const starts = () => driver.executeScript(() => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      return Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'))
        .map((g) => g.nextElementSibling.textContent.slice(0, 40));
    });
    const layouts = () => driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
    const was = await starts();
    assert.ok(was.length >= 10, `${was.length + 1} pages`);

    // Words typed into a paragraph past the middle, laid out once typing pauses.
    const count = await layouts();
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    const target = await driver.findElement(By.css('#flow > p[data-n="50"]'));
    await target.click();
    await driver.actions().sendKeys(Key.END, ' ' + 'words typed in the middle of the document '.repeat(12)).perform();
    await driver.switchTo().defaultContent();
    // Done when every key has landed and the layout after them has run, with
    // none waiting: polled, however long a loaded machine takes.
    await until(driver, (n, words) => {
      // The paragraph may be cut across pages by now: the flow's text holds it whole.
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      const plain = (text) => text.replace(/\s+/g, ' ').trim();
      const typedIn = plain(flow.textContent).includes(plain(words));
      return typedIn && window.RuvivUdod.layoutTimesForCheck().length > n && !window.RuvivUdod.layoutPendingForCheck();
    }, 30000, count, 'words typed in the middle of the document '.repeat(12));
    const typed = await starts();
    assert.notDeepEqual(typed, was, 'the typing moved text across pages');

    // The same flow laid out whole, watched for changes to the frame's head: a
    // style sheet moved or written again has the engine restyle every element.
    const { whole, sheetChanges } = await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const seen = [];
      const watch = new MutationObserver((list) => {
        for (const m of list) seen.push(m.type + ' ' + (m.target.id || m.target.nodeName));
      });
      watch.observe(d.head, { childList: true, characterData: true, subtree: true });
      window.RuvivUdod.repaginate();
      seen.push(...watch.takeRecords().map((m) => m.type + ' ' + (m.target.id || m.target.nodeName)));
      watch.disconnect();
      const flow = d.getElementById('flow');
      return {
        whole: Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'))
          .map((g) => g.nextElementSibling.textContent.slice(0, 40)),
        sheetChanges: seen,
      };
    });
    assert.deepEqual(typed, whole);
    assert.deepEqual(sheetChanges, []);
  } finally {
    await app.quit();
  }
});

test('the outline shows a heading as it is typed while the layout after it still goes on in slices', { skip }, async () => {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await mountAndLayOut(driver, H.prose(300) + '<h2 class="s-h2" id="mid">Middle heading</h2>' + H.prose(300));
    const count = await driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
    await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
    await driver.findElement(By.id('mid')).click();
    // Long enough to wrap: every page after the heading moves a line.
    const words = ' and what the chapter holds'.repeat(4);
    await driver.actions().sendKeys(Key.END, words).perform();
    await driver.switchTo().defaultContent();
    // The first layout after the keys: its slice has laid out the heading's
    // page; the rest of the document follows in later slices.
    await until(driver, (n, typed) => {
      const mid = document.getElementById('doc-frame').contentDocument.getElementById('mid');
      return mid.textContent.endsWith(typed) && window.RuvivUdod.layoutTimesForCheck().length > n;
    }, 30000, count, words);
    const shown = await driver.executeScript(() => Array.from(document.querySelectorAll('#outline-list .outline-item'))
      .map((b) => b.textContent));
    assert.deepEqual(shown, ['Middle heading' + ' and what the chapter holds'.repeat(4)]);
  } finally {
    await app.quit();
  }
});

test('letters typed inside a line lay nothing out; a new line, or a paragraph joined to it, lays the pages out again', { skip }, async () => {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await mountAndLayOut(driver, H.prose(40) + '<p class="s-body" id="short">Short line.</p><p class="s-body" id="empty"><br></p>' +
      '<h2 class="s-h2" id="head">Short head</h2>' + H.prose(40));
    const starts = () => driver.executeScript(() => {
      const flow = document.getElementById('doc-frame').contentDocument.getElementById('flow');
      return Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'))
        .map((g) => g.nextElementSibling.textContent.slice(0, 40));
    });
    const layouts = () => driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
    // Polled until the keys are in and no layout waits, then a second more.
    const typedAndQuiet = async (text, id = 'short') => {
      await until(driver, (want, where) => {
        const d = document.getElementById('doc-frame').contentDocument;
        return d.getElementById(where).textContent.includes(want) && !window.RuvivUdod.layoutPendingForCheck();
      }, 20000, text, id);
      await new Promise((r) => setTimeout(r, 1000));
    };
    const caret = (id, where) => driver.executeScript((target, at) => {
      const d = document.getElementById('doc-frame').contentDocument;
      const block = d.getElementById(target);
      const r = d.createRange();
      r.setStart(at === 'end' ? block.lastChild : block, at === 'end' ? block.lastChild.length : 0);
      r.collapse(true);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      d.getElementById('flow').focus();
    }, id, where);
    const whole = async () => {
      const seen = await starts();
      await driver.executeScript(() => window.RuvivUdod.repaginate());
      assert.deepEqual(seen, await starts(), 'the pages a whole layout gives');
    };

    // One layout after the first letters (the caret's block is noted by a layout).
    await caret('short', 'end');
    await driver.actions().sendKeys(' x').perform();
    await typedAndQuiet('Short line. x');
    let count = await layouts();
    await driver.actions().sendKeys('yz').perform();
    await typedAndQuiet('Short line. xyz');
    assert.equal(await layouts(), count, 'letters inside the line made no layout');
    await whole();

    count = await layouts();
    await caret('short', 'end');
    const more = ' and more words until the short line runs over onto a second line of its own';
    await driver.actions().sendKeys(more).perform();
    await typedAndQuiet(more);
    assert.ok(await layouts() > count, 'a new line made a layout');
    await whole();

    // The empty paragraph after it joined to it: its height stays, the flow does not.
    count = await layouts();
    await caret('empty', 'start');
    await driver.actions().sendKeys(Key.BACK_SPACE).perform();
    await until(driver, () => !document.getElementById('doc-frame').contentDocument.getElementById('empty') &&
      !window.RuvivUdod.layoutPendingForCheck(), 20000);
    await new Promise((r) => setTimeout(r, 1000));
    assert.ok(await layouts() > count, 'the join made a layout');
    await whole();

    // A heading's words run in the headers of the pages after it: a letter
    // typed into one is laid out, the second as the first.
    await caret('head', 'end');
    await driver.actions().sendKeys('s').perform();
    await typedAndQuiet('Short heads', 'head');
    count = await layouts();
    await driver.actions().sendKeys('s').perform();
    await typedAndQuiet('Short headss', 'head');
    assert.ok(await layouts() > count, 'a letter typed into a heading made a layout');
  } finally {
    await app.quit();
  }
});

test('three pages drawn by the program', { skip }, async () => {
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver);
    await mountAndLayOut(driver, '<h1 class="s-title">Three pages</h1>' + H.prose(9) + '<h2>Table</h2><table><thead><tr><th>Item</th><th>Value</th></tr></thead><tbody>' +
      Array.from({ length: 24 }, (_, i) => `<tr><td>Row ${i + 1}</td><td>${i * 3}</td></tr>`).join('') + '</tbody></table>' + H.prose(3));
    const f = await facts(driver);
    assert.equal(f.pages, 3);
    await driver.executeScript(() => {
      const stage = document.getElementById('doc-stage');
      const frame = document.getElementById('doc-frame');
      const scroll = document.getElementById('doc-scroll');
      stage.style.transformOrigin = 'top center';
      stage.style.transform = 'scale(' + Math.min(1, (scroll.clientHeight - 20) / frame.getBoundingClientRect().height) + ')';
    });
    await screenshot(driver, path.join(ARTIFACTS, 'paginate-three-pages.png'));
  } finally {
    await app.quit();
  }
});
