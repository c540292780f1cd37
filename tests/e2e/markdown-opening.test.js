'use strict';
// A long Markdown file imported into the running program takes typing once
// its first pages are in, while the rest of its flow goes in behind: what is
// typed then stays, the count of words is the whole document's or none, an undo never
// takes away blocks that came in after the step, and once the flow is whole it
// is laid out as a fresh layout lays it out.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { launch, booted, until, typeAtEnd, BINARY } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

const SECTIONS = 6000;
function markdown() {
  const out = [];
  for (let k = 0; k < SECTIONS; k++) out.push('## Section ' + k, 'Paragraph ' + k + ' with **bold** words and a [link](https://example.org/' + k + ').');
  return out.join('\n\n') + '\n';
}

// Imports the text; answers what holds once the import says it is done.
function importLong(driver, text) {
  return driver.executeAsyncScript((text, done) => {
    const loaded = DocIO.fromMarkdown(text, 'Long.md');
    window.RuvivUdod.loadForCheck(loaded).then((ok) => {
      const { state } = window.EditorContext;
      const sel = state.doc.getSelection();
      done({
        ok, ready: state.ready, toCome: window.EditorFrame.restToCome(),
        headings: state.flow.querySelectorAll('h2').length,
        status: document.getElementById('status-words').textContent,
        caret: sel.rangeCount > 0 && state.flow.contains(sel.anchorNode),
      });
    }, (e) => done({ failed: String(e) }));
  }, text);
}

const whole = (driver) => until(driver, () => !window.RuvivUdod.layoutPendingForCheck() && !window.EditorFrame.mountingRest, 240000);

const facts = (driver) => driver.executeScript(() => {
  const { state } = window.EditorContext;
  return {
    toCome: window.EditorFrame.restToCome(),
    headings: state.flow.querySelectorAll('h2').length,
    first: state.flow.querySelector('p').textContent,
    words: Commands.wordCount().words,
    status: document.getElementById('status-words').textContent,
    pages: window.RuvivUdod.pages(),
  };
});

test('a long Markdown import takes typing before its flow is whole, and loses nothing of it', { skip, timeout: 600000 }, async (t) => {
  const text = markdown();
  const app = await launch();
  try {
    const { driver } = app;
    await booted(driver, 60000);
    await driver.manage().setTimeouts({ script: 240000 });

    await t.test('typed while the rest goes in, kept, counted, undone and redone with every block there', async () => {
      const opened = await importLong(driver, text);
      assert.equal(opened.ok, true, JSON.stringify(opened));
      assert.equal(opened.ready, true);
      assert.equal(opened.toCome, true, 'the import answered before the whole flow was in');
      assert.ok(opened.headings < SECTIONS, `${opened.headings} headings in at once`);
      assert.equal(opened.caret, true, 'the caret is in the flow');
      await typeAtEnd(driver, ' typed early', 'p');
      await whole(driver);
      const after = await facts(driver);
      assert.equal(after.headings, SECTIONS);
      assert.ok(after.first.endsWith('typed early'), after.first);
      // No count while the file is still being read, then the whole document's:
      // ten words a section, and the two typed.
      assert.equal(opened.status, '');
      assert.equal(after.words, SECTIONS * 10 + 2);
      await until(driver, () => document.getElementById('status-words').textContent === '60,002 words', 10000);
      // Laid out as a whole layout lays the same flow out.
      const again = await driver.executeScript(() => { window.RuvivUdod.repaginate(); return window.RuvivUdod.pages(); });
      assert.equal(after.pages, again);
      assert.ok(again > 100, `${again} pages`);
      // The step was taken before most blocks were in: undo keeps them.
      await driver.executeScript(() => window.EditorContext.history.undo());
      const undone = await facts(driver);
      assert.equal(undone.headings, SECTIONS);
      assert.ok(!undone.first.includes('typed'), undone.first);
      await driver.executeScript(() => window.EditorContext.history.redo());
      const redone = await facts(driver);
      assert.equal(redone.headings, SECTIONS);
      assert.ok(redone.first.endsWith('typed early'), redone.first);
    });

    await t.test('an undo while the rest goes in puts the rest in first', async () => {
      const opened = await importLong(driver, text);
      assert.equal(opened.toCome, true);
      await typeAtEnd(driver, ' again', 'p');
      const undone = await driver.executeScript(() => {
        const h = window.EditorContext.history;
        h.flush();
        h.undo();
        const { state } = window.EditorContext;
        return { toCome: window.EditorFrame.restToCome(), headings: state.flow.querySelectorAll('h2').length,
          first: state.flow.querySelector('p').textContent };
      });
      assert.equal(undone.toCome, false);
      assert.equal(undone.headings, SECTIONS);
      assert.ok(!undone.first.includes('again'), undone.first);
      await whole(driver);
      const after = await facts(driver);
      assert.equal(after.headings, SECTIONS);
      // The Markdown written from it holds every section, the last one too.
      const md = await driver.executeScript(() => PageMarkdown.toMarkdown(window.EditorFiles.flowModel(window.EditorContext.state.flow)));
      assert.ok(md.includes('## Section ' + (SECTIONS - 1) + '\n'), 'the last section is written');
      assert.equal((md.match(/^## Section /gm) || []).length, SECTIONS);
    });
  } finally {
    await app.quit();
  }
});
