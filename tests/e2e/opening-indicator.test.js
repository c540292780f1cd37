'use strict';
// The Opening card while a file opens in the running program: the window
// draws nothing while a long document is mounted and laid out, so the card
// must already be shown when that starts, or it only comes once the document
// is on screen; a short document never shows it.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, until, makeHome, BINARY } = require('../lib/engine');

const skip = fs.existsSync(BINARY) ? false : 'the program is not built';

// `breaks`: a page break after every paragraph.
function makePackage(file, paragraphs, breaks) {
  let body = '';
  for (let i = 0; i < paragraphs; i++) {
    body += `<p class="s-body">Paragraph ${i + 1} of a document that goes on for a while, with words enough to fill a line.</p>`;
    if (breaks) body += '<div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>';
  }
  const script = `
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.vazovoduzed.page')
    z.writestr('manifest.json', json.dumps({'format': 'vazovoduzed/page', 'title': 'Long'}))
    z.writestr('content/document.html', '<!DOCTYPE html><html><head><title>Long</title></head><body><article class="flow" id="flow">' + sys.stdin.read() + '</article></body></html>')
`;
  execFileSync('python3', ['-c', script, file], { input: body });
}

// Opens the launched file again, noting the card as the mount begins.
function reopen(driver) {
  return driver.executeAsyncScript((done) => {
    const notices = window.EditorNotices;
    const show = notices.opening.show;
    const mount = window.EditorFrame.mount;
    let shownAt = 0;
    let seen = null;
    notices.opening.show = function (...args) {
      shownAt = performance.now();
      return show.apply(this, args);
    };
    window.EditorFrame.mount = function (...args) {
      const box = document.getElementById('opening');
      seen = box
        ? { opacity: getComputedStyle(box).opacity, text: box.querySelector('.opening-text').textContent, after: performance.now() - shownAt }
        : { opacity: null };
      return mount.apply(this, args);
    };
    window.EditorFiles.openPath(window.EditorContext.state.path).then((ok) => {
      notices.opening.show = show;
      window.EditorFrame.mount = mount;
      done({ ok, seen, gone: !document.getElementById('opening') });
    });
  });
}

test('the Opening card is on screen before a long document is laid out, never for a short one', { skip, timeout: 180000 }, async (t) => {
  const cases = [
    ['3,000 paragraphs', 3000, true],
    ['three paragraphs', 3, false],
  ];
  for (const [name, paragraphs, long] of cases) {
    await t.test(name, async () => {
      const home = makeHome();
      const file = path.join(home, 'Long.orvd');
      makePackage(file, paragraphs);
      const app = await launch({ home, args: [file] });
      try {
        await until(app.driver, () => window.EditorContext && window.EditorContext.state.ready &&
          !document.getElementById('opening') && window.RuvivUdod.pages() > 0, 60000);
        await app.driver.manage().setTimeouts({ script: 60000 });
        const r = await reopen(app.driver);
        assert.equal(r.ok, true);
        // The card stays while the rest of a long flow goes in and is laid out.
        await until(app.driver, () => !document.getElementById('opening') && !window.RuvivUdod.layoutPendingForCheck(), 60000);
        assert.equal(r.seen.text, 'Laying out the pages of Long.orvd');
        if (long) assert.equal(r.seen.opacity, '1', JSON.stringify(r.seen));
        // Its fade-in waits 0.4 s: a machine slow enough to read this short
        // document for longer than that shows the card rightly.
        else if (r.seen.after < 350) assert.equal(r.seen.opacity, '0', JSON.stringify(r.seen));
      } finally {
        await app.quit();
      }
    });
  }
});

test('Cancel on the Opening card stops a long layout within about a second, and a new document takes its place', { skip, timeout: 240000 }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Breaks.orvd');
  // Thousands of pages, each a paragraph and a page break: one pass over them
  // held the page for many seconds, and a click on Cancel waited for its end.
  makePackage(file, 9000, true);
  const app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await until(driver, () => window.EditorContext && window.EditorContext.state.ready && !document.getElementById('opening') &&
      window.RuvivUdod.pages() > 2000, 120000);
    // Opened again, as the first test does: the file's id is the open one's.
    await driver.executeScript(() => {
      const id = window.EditorContext.state.path;
      const watch = { slices: 0, times: [], started: 0, clicked: 0, ended: 0, answer: null };
      window.__cancelWatch = watch;
      const layout = window.EditorLayout;
      const open = layout.layOutOpening;
      layout.layOutOpening = function (...args) {
        watch.started = performance.now();

        return open.apply(this, args);
      };
      const slice = window.Paginate.inSlices;
      window.Paginate.inSlices = function (...args) {
        const pass = slice.apply(this, args);
        const one = pass.slice;
        pass.slice = (...a) => {
          watch.slices += 1;
          const t = performance.now();
          const res = one(...a);
          watch.times.push([Math.round(t), Math.round(performance.now() - t)]);
          return res;
        };
        return pass;
      };
      document.addEventListener('click', (e) => {
        if (e.target.closest && e.target.closest('.opening-cancel')) watch.clicked = performance.now();
      }, true);
      // Given up: a new document in its place, the card gone (the open may
      // have answered already, once its first pages took typing).
      window.EditorFiles.openPath(id).then((ok) => { watch.answer = ok; });
      const gone = () => {
        if (watch.clicked && !window.EditorContext.state.path && !document.getElementById('opening')) watch.ended = performance.now();
        else setTimeout(gone, 10);
      };
      gone();
    });
    // Once the pages are being laid out, and some of them are, press Cancel.
    await until(driver, () => window.__cancelWatch.slices >= 2, 60000);
    // The page takes the command between two slices, as it takes a click.
    await driver.executeScript(() => document.querySelector('#opening .opening-cancel').click());
    await until(driver, () => window.__cancelWatch.ended > 0, 60000);
    const r = await driver.executeScript(() => Object.assign({}, window.__cancelWatch, {
      title: window.EditorContext.state.docName, path: window.EditorContext.state.path,
      pages: window.RuvivUdod.pages(), card: !!document.getElementById('opening'),
      toasts: Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => t.textContent),
    }));
    t.diagnostic(`Cancel took ${Math.round(r.ended - r.clicked)} ms after ${r.slices} slices`);
    assert.ok(r.clicked > 0, 'the click reached the card');
    // Loosely: a slice is at most 0.4 s, then the blank document's own layout.
    assert.ok(r.ended - r.clicked < 1500, `Cancel took ${Math.round(r.ended - r.clicked)} ms`);
    assert.equal(r.card, false);
    assert.equal(r.path, '', 'the half-opened file gave way to a new document');
    assert.ok(r.pages < 10, `${r.pages} pages on screen`);
    assert.ok(r.toasts.includes('Opening Breaks.orvd was cancelled'), r.toasts.join(' | '));
  } finally {
    await app.quit();
  }
});

// What the package at `file` holds: how many of the test's paragraphs, and the last.
function savedParagraphs(file) {
  const script = `
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    html = z.read('content/document.html').decode('utf-8')
found = re.findall(r'Paragraph (\\d+) of a document', html)
print(len(found), found[-1] if found else 0)
`;
  const [count, last] = execFileSync('python3', ['-c', script, file], { encoding: 'utf8' }).trim().split(' ').map(Number);
  return { count, last };
}

function savedText(file) {
  const script = `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.stdout.write(z.read('content/document.html').decode('utf-8'))
`;
  return execFileSync('python3', ['-c', script, file], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

test('a long document draws its first page before its whole flow is in, takes an edit meanwhile, a save meanwhile or after writes it all, and Cancel gives it up', { skip, timeout: 180000 }, async () => {
  const home = makeHome();
  const file = path.join(home, 'Pieces.orvd');
  const paragraphs = 3000;
  makePackage(file, paragraphs);
  const app = await launch({ home, args: [file] });
  try {
    const { driver } = app;
    await until(driver, () => window.EditorContext && window.EditorContext.state.ready && !document.getElementById('opening') &&
      window.RuvivUdod.pages() > 0 && !window.RuvivUdod.layoutPendingForCheck(), 120000);
    await driver.manage().setTimeouts({ script: 120000 });
    // Opened again, a watch on the new frame document: when its page layer
    // first holds pages, how many paragraphs the flow holds, whether it takes
    // typing, and the same once the window has drawn a frame; then a save.
    const r = await driver.executeAsyncScript((done) => {
      const frame = document.getElementById('doc-frame');
      const { state, PAGES_LAYER_ID } = window.EditorContext;
      const watch = { first: null, drawn: null, saved: null, opened: null };
      const count = (doc) => doc.querySelectorAll('#flow > p').length;
      let saving = null;
      frame.addEventListener('load', () => {
        const doc = frame.contentDocument;
        const seen = new MutationObserver(() => {
          const layer = doc.getElementById(PAGES_LAYER_ID);
          if (watch.first || !layer || !layer.firstElementChild) return;
          seen.disconnect();
          watch.first = { paragraphs: count(doc) };
          requestAnimationFrame(() => {
            watch.drawn = { paragraphs: count(doc), ready: state.ready, editable: state.flow.isContentEditable };
            // An edit in the first pages, then a save, both before the rest is in.
            const p = state.flow.querySelector('p');
            p.textContent = 'Paragraph 1 of a document that goes on for a while, edited early.';
            window.EditorContext.markDirty(true);
            saving = window.EditorFiles.save(false);
          });
        });
        seen.observe(doc.documentElement, { childList: true, subtree: true });
      }, { once: true });
      window.EditorFiles.openPath(state.path).then(async (ok) => {
        watch.opened = { ok, paragraphs: count(state.doc) };
        watch.saved = saving ? await saving : 'no save';
        done(watch);
      });
    });
    assert.equal(r.opened.ok, true);
    assert.equal(r.opened.paragraphs, paragraphs);
    assert.ok(r.first && r.first.paragraphs > 0 && r.first.paragraphs < paragraphs, JSON.stringify(r));
    assert.ok(r.drawn && r.drawn.paragraphs < paragraphs, `a frame drawn with the first pages alone: ${JSON.stringify(r)}`);
    assert.deepEqual([r.drawn.ready, r.drawn.editable], [true, true], 'the first pages take typing before the rest is in');
    assert.equal(r.saved, true);
    assert.deepEqual(savedParagraphs(file), { count: paragraphs, last: paragraphs }, 'the save during the opening');
    assert.match(savedText(file), /edited early/);
    // And after it, a change saved with the rest.
    const after = await driver.executeAsyncScript((done) => {
      const { state } = window.EditorContext;
      const last = state.flow.querySelector('#flow > p:last-of-type');
      last.textContent = 'Paragraph 3001 of a document that ends here.';
      window.EditorFiles.save(false).then((ok) => done({ ok, editable: state.flow.isContentEditable }));
    });
    assert.deepEqual(after, { ok: true, editable: true });
    assert.deepEqual(savedParagraphs(file), { count: paragraphs, last: paragraphs + 1 }, 'the save after the opening');
    // Cancel while the rest goes in gives the open up for a new document.
    const cancelled = await driver.executeAsyncScript((all, done) => {
      const frame = document.getElementById('doc-frame');
      const { state, PAGES_LAYER_ID } = window.EditorContext;
      let whole = null;
      frame.addEventListener('load', () => {
        const doc = frame.contentDocument;
        const seen = new MutationObserver(() => {
          const layer = doc.getElementById(PAGES_LAYER_ID);
          if (!layer || !layer.firstElementChild) return;
          seen.disconnect();
          whole = doc.querySelectorAll('#flow > p').length === all;
          document.querySelector('#opening .opening-cancel').click();
        });
        seen.observe(doc.documentElement, { childList: true, subtree: true });
      }, { once: true });
      window.EditorFiles.openPath(state.path).then((ok) => done({ ok, whole, path: state.path,
        toasts: Array.from(document.querySelectorAll('#toast-container .toast')).map((t) => t.textContent) }));
    }, paragraphs);
    assert.equal(cancelled.ok, false);
    assert.equal(cancelled.whole, false, 'Cancel came while the flow was going in');
    assert.equal(cancelled.path, '');
    assert.ok(cancelled.toasts.includes('Opening Pieces.orvd was cancelled'), cancelled.toasts.join(' | '));
    assert.deepEqual(savedParagraphs(file), { count: paragraphs, last: paragraphs + 1 }, 'the file is as saved');
  } finally {
    await app.quit();
  }
});
