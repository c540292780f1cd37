'use strict';
// A Word file with many footnotes in the whole program: every note is drawn
// once, at the foot of its reference's page and inside its text area, and
// typing on a page with notes gives the pages a whole layout gives (this
// file has sections, so it is laid out whole; a layout going on from an edit
// among notes is tested on the layout's test page). Writes a screenshot
// beside the build (build/screenshots/).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');

const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const STEM = 'poi__stress004';
const skip = !fs.existsSync(BINARY) ? 'the program is not built'
  : !fs.existsSync(path.join(CORPUS, STEM + '.docx')) ? '../shared/corpus is absent' : false;
const SHOTS = path.join(ROOT, 'build', 'screenshots');

// In the page: each notes block's page, ids and how far its bottom lies past
// its page's text area, whether it follows a block that begins its page
// with no fill between (a block too tall for its page with its notes), the
// page of every reference, and the text each page begins with.
function layoutSeen() {
  const d = document.getElementById('doc-frame').contentDocument;
  const flow = d.getElementById('flow');
  const boxes = Array.from(d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page'), (b) => b.getBoundingClientRect());
  const pageOf = (y) => boxes.findIndex((b) => y >= b.top && y < b.bottom);
  const margins = window.RuvivUdod.pageMarginsForCheck();
  const notes = Array.from(flow.querySelectorAll(':scope > .page-notes'), (n) => {
    const r = n.getBoundingClientRect();
    const page = pageOf(r.top + 1);
    const bottom = (margins[page] || margins[0])[3];
    const prev = n.previousElementSibling;
    const head = prev && !prev.classList.contains('page-note-fill') && prev.previousElementSibling &&
      prev.previousElementSibling.matches('.page-gap[data-page-start]');
    return { page, past: r.bottom - (boxes[page].bottom - bottom), head,
      ids: Array.from(n.querySelectorAll('[data-note-id]'), (p) => p.getAttribute('data-note-id')) };
  });
  const refs = {};
  for (const s of flow.querySelectorAll('sup.footnote-ref[data-note-kind="foot"]')) {
    refs[s.getAttribute('data-note-id')] = pageOf(s.getBoundingClientRect().top + 1);
  }
  const starts = Array.from(flow.querySelectorAll(':scope > .page-gap[data-page-start]'),
    (g) => g.nextElementSibling.textContent.slice(0, 24));
  return { pages: window.RuvivUdod.pages(), notes, refs, starts };
}

// Once no layout has been made for a second and none waits (the fonts of an
// opened file arrive after its first layout and lay it out again).
async function settled(driver) {
  let last = -1;
  for (let i = 0; i < 60; i++) {
    const [n, waiting] = await driver.executeScript(() =>
      [window.RuvivUdod.layoutTimesForCheck().length, window.RuvivUdod.layoutPendingForCheck()]);
    if (n === last && !waiting) return;
    last = n;
    await new Promise((r) => setTimeout(r, 1000));
  }
}

function checkNotes(seen, what) {
  const drawn = {};
  for (const n of seen.notes) {
    assert.ok(n.past <= 0.5 || n.head, `${what}: the notes on page ${n.page + 1} end ${n.past} px past its text area`);
    for (const id of n.ids) {
      assert.equal(drawn[id], undefined, `${what}: note ${id} is drawn twice`);
      drawn[id] = n.page;
    }
  }
  for (const [id, page] of Object.entries(seen.refs)) {
    assert.equal(drawn[id], page, `${what}: note ${id} is not drawn on its reference's page ${page + 1}`);
  }
}

test('a Word file with many notes draws each at the foot of its page, also after typing there',
  { skip, timeout: 240000 }, async (t) => {
    const home = makeHome();
    const file = path.join(home, STEM + '.docx');
    fs.copyFileSync(path.join(CORPUS, STEM + '.docx'), file);
    const app = await launch({ home, args: [file] });
    t.after(() => app.quit());
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 120000 });
    await until(driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => /^Opened /.test(n.textContent)) || null,
      90000);
    await settled(driver);
    const opened = await driver.executeScript(layoutSeen);
    assert.ok(Object.keys(opened.refs).length > 100, `${Object.keys(opened.refs).length} references`);
    assert.ok(opened.notes.length > 40, `${opened.notes.length} notes blocks`);
    checkNotes(opened, 'opened');

    // A page with several notes, shown and photographed.
    const shown = opened.notes.find((n) => n.ids.length >= 3) || opened.notes[0];
    await driver.executeScript((p) => {
      const d = document.getElementById('doc-frame').contentDocument;
      d.querySelectorAll('#ruvivudod-pages > .ruvivudod-page')[p].scrollIntoView({ block: 'end' });
    }, shown.page);
    await new Promise((r) => setTimeout(r, 400));
    fs.mkdirSync(SHOTS, { recursive: true });
    await screenshot(driver, path.join(SHOTS, 'word-notes.png'));

    // The caret in a paragraph with a reference on a page with notes, past
    // the middle.
    const target = opened.notes.find((n) => n.page > opened.pages / 2 && !n.head).ids[0];
    const before = await driver.executeScript((id) => {
      const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      const sup = flow.querySelector(`sup.footnote-ref[data-note-id="${id}"]`);
      const r = d.createRange();
      r.setStartBefore(sup);
      r.collapse(true);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      flow.focus();
      return { text: flow.textContent.length, layouts: window.RuvivUdod.layoutTimesForCheck().length };
    }, target);
    const typed = ' and a few words more';
    await driver.actions().sendKeys(typed).perform();
    await until(driver, (n) => document.getElementById('doc-frame').contentDocument.getElementById('flow')
      .textContent.length === n || null, 10000, before.text + typed.length);
    await settled(driver);
    const layouts = await driver.executeScript(() => window.RuvivUdod.layoutTimesForCheck().length);
    assert.ok(layouts > before.layouts, 'laid out again after typing');
    const afterTyping = await driver.executeScript(layoutSeen);
    checkNotes(afterTyping, 'after typing');
    await driver.executeScript(() => window.RuvivUdod.repaginate());
    const whole = await driver.executeScript(layoutSeen);
    assert.deepEqual(afterTyping, whole);
  });
