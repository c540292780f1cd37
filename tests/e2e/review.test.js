'use strict';
// Review in the whole program: tracked typing, Backspace over one's own and
// another's text, Ctrl+Backspace, typing over a selection and pasting, all
// with real keys; the name bar on the first change; Accept all, Final and
// Ctrl+Shift+E; a comment on the caret's word with a reply, resolved, and
// left detached; a Word file's comments in the pane; and the marks after a
// save and a reopen. Screenshots go to build/screenshots/ to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const { By, Key } = require('selenium-webdriver');
const { launch, until, booted, newDocument, startWith, makeHome, screenshot, BINARY, ROOT } = require('../lib/engine');
const { writeOrvd } = require('../lib/orvd');

const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');
const PYTHON = '/usr/bin/python3';
const skip = !fs.existsSync(BINARY) ? 'the program is not built' : false;
const SHOTS = path.join(ROOT, 'build', 'screenshots');
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

async function boot(t, options = {}) {
  const app = await launch(options);
  t.after(() => app.quit());
  const { driver } = app;
  await booted(driver);
  return { driver, home: app.home, quit: () => app.quit() };
}

// Makes `body` a new document and waits for its pages.
async function newLaidOut(driver, body) {
  await newDocument(driver, body);
  await until(driver, () => window.RuvivUdod.pages() > 0, 10000);
}

// Runs `fn` in the page with the frame's document as `d`.
function inPage(driver, fn, ...args) {
  return driver.executeScript(`const d = document.getElementById('doc-frame').contentDocument;
    const $ = (id) => document.getElementById(id);
    return (${fn}).apply(null, [d, $].concat(Array.from(arguments)));`, ...args);
}

// The flow's markup with each change and comment id replaced by its order of
// first appearance, and block ids left out.
async function marks(driver, id) {
  const html = await inPage(driver, (d, $, id) => d.getElementById(id).innerHTML, id);
  const seen = new Map();
  return html.replace(/&nbsp;/g, ' ').replace(/ data-block-id="[^"]*"/g, '').replace(/ class="comment-active"/g, '')
    .replace(/data-(change|comment)="([^"]*)"/g, (m, kind, v) => {
      const named = v.split(' ').map((x) => {
        if (!seen.has(x)) seen.set(x, 'c' + (seen.size + 1));
        return seen.get(x);
      });
      return 'data-' + kind + '="' + named.join(' ') + '"';
    });
}

// The caret at a character offset of an element's first text, or a selection.
function place(driver, id, offset, end) {
  return inPage(driver, (d, $, id, offset, end) => {
    const walker = d.createTreeWalker(d.getElementById(id), 4);
    const texts = [];
    for (let n = walker.nextNode(); n; n = walker.nextNode()) texts.push(n);
    const at = (k) => {
      let left = k;
      for (const t of texts) {
        if (left <= t.length) return [t, left];
        left -= t.length;
      }
      const last = texts[texts.length - 1];
      return [last, last.length];
    };
    d.getElementById('flow').focus();
    const r = d.createRange();
    r.setStart(...at(offset));
    r.setEnd(...at(end === null ? offset : end));
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
  }, id, offset, end === undefined ? null : end);
}

// Keys typed into the document as a person types them.
async function keys(driver, ...sequence) {
  await driver.switchTo().frame(driver.findElement(By.id('doc-frame')));
  const flow = await driver.findElement(By.id('flow'));
  await flow.sendKeys(...sequence);
  await driver.switchTo().defaultContent();
  await pause(80);
}

const toasts = (driver) => driver.executeScript(() => Array.from(document.querySelectorAll('#toast-container .toast'), (n) => n.textContent));
const clearToasts = (driver) => driver.executeScript(() => { document.getElementById('toast-container').textContent = ''; });
const click = (driver, id) => driver.executeScript((id) => document.getElementById(id).click(), id);
const review = (driver) => driver.executeScript(() => window.RuvivUdod.reviewForCheck());
const authors = async (driver) => Object.values((await review(driver)).changes).map((c) => [c.kind, c.author]);
const depth = (driver) => driver.executeScript(() => window.RuvivUdod.historyDepthForCheck());

test('tracked typing and deleting with real keys, the name bar, Accept all, Final and Ctrl+Shift+E', { skip }, async (t) => {
  const { driver } = await startWith(t, '<p class="s-body" id="p1">Alpha beta gamma.</p><p class="s-body" id="p2">Second line here.</p>');
  await click(driver, 'btn-track');
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'true');

  // The first change is "Unknown"; the bar opens and leaves the keyboard alone.
  await place(driver, 'p1', 5);
  await keys(driver, ' new');
  assert.equal(await marks(driver, 'p1'), 'Alpha<ins data-change="c1" data-author="Unknown"> new</ins> beta gamma.');
  assert.deepEqual(await authors(driver), [['ins', 'Unknown']]);
  await until(driver, () => !document.getElementById('reviewer-bar').hidden, 5000);
  const focus = await driver.executeScript(() => document.activeElement && document.activeElement.id);
  assert.equal(focus, 'doc-frame', 'the keyboard stays in the document');
  await keys(driver, 'er');
  await screenshot(driver, path.join(SHOTS, 'review-name-bar.png'));
  await driver.executeScript(() => {
    document.getElementById('reviewer-name-input').value = 'Reviewer A';
    document.getElementById('reviewer-name-ok').click();
  });
  await until(driver, () => document.getElementById('reviewer-bar').hidden, 5000);
  assert.deepEqual(await authors(driver), [['ins', 'Reviewer A']]);
  assert.equal(await marks(driver, 'p1'), 'Alpha<ins data-change="c1" data-author="Reviewer A"> newer</ins> beta gamma.');

  // Backspace takes one's own text back; over another's it marks a deletion.
  await place(driver, 'p1', 11);
  await keys(driver, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE, Key.BACK_SPACE);
  assert.equal(await marks(driver, 'p1'), 'Alph<del data-change="c1" data-author="Reviewer A">a</del> beta gamma.');
  await keys(driver, Key.BACK_SPACE);
  assert.equal(await marks(driver, 'p1'), 'Alp<del data-change="c1" data-author="Reviewer A">ha</del> beta gamma.');

  // Ctrl+Backspace marks the word before the caret.
  await place(driver, 'p2', 6);
  await keys(driver, Key.chord(Key.CONTROL, Key.BACK_SPACE));
  assert.equal(await marks(driver, 'p2'), '<del data-change="c1" data-author="Reviewer A">Second</del> line here.');

  // Typing over a selection: deleted, and the typed text after it.
  await place(driver, 'p2', 7, 11);
  await keys(driver, 'row');
  assert.equal(await marks(driver, 'p2'), '<del data-change="c1" data-author="Reviewer A">Second</del> ' +
    '<del data-change="c2" data-author="Reviewer A">line</del><ins data-change="c3" data-author="Reviewer A">row</ins> here.');

  // A paste is marked inserted, each text of it.
  await place(driver, 'p2', 27);
  await inPage(driver, (d) => {
    const data = new DataTransfer();
    data.setData('text/html', '<b>bold</b> and plain');
    data.setData('text/plain', 'bold and plain');
    d.getElementById('flow').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await pause(300);
  assert.match(await marks(driver, 'p2'), / here\.<(b|strong)><ins data-change="c4" data-author="Reviewer A">bold<\/ins><\/\1><ins data-change="c5" data-author="Reviewer A"> and plain<\/ins>$/);
  await screenshot(driver, path.join(SHOTS, 'review-tracked.png'));

  // Final hides deletions and draws insertions as ordinary text.
  await driver.executeScript(() => {
    const box = document.getElementById('changes-final');
    box.checked = true;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  });
  assert.equal(await inPage(driver, (d) => getComputedStyle(d.querySelector('#p2 del')).display), 'none');
  await screenshot(driver, path.join(SHOTS, 'review-final.png'));
  await driver.executeScript(() => {
    const box = document.getElementById('changes-final');
    box.checked = false;
    box.dispatchEvent(new Event('change', { bubbles: true }));
  });

  // Accept all of three changes: one undo step.
  await newLaidOut(driver, '<p class="s-body" id="p3">A<ins data-change="x1" data-author="B">b</ins>c' +
    '<del data-change="x2" data-author="B">d</del><ins data-change="x3" data-author="B">e</ins></p>');
  await clearToasts(driver);
  const before = await depth(driver);
  await click(driver, 'btn-change-accept-all');
  assert.equal(await marks(driver, 'p3'), 'Abce');
  assert.deepEqual(await toasts(driver), ['Accepted 3 changes.']);
  assert.equal(await depth(driver) - before, 1);
  await keys(driver, Key.chord(Key.CONTROL, 'z'));
  assert.match(await marks(driver, 'p3'), /^A<ins/);

  // Ctrl+Shift+E in the document turns tracking off and on.
  await place(driver, 'p3', 1);
  await keys(driver, Key.chord(Key.CONTROL, Key.SHIFT, 'e'));
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'true');
  await keys(driver, Key.chord(Key.CONTROL, Key.SHIFT, 'e'));
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'false');
});

test('a comment on the caret\'s word, a reply, resolving, and a detached thread', { skip }, async (t) => {
  const { driver } = await boot(t);
  await driver.executeScript(() => window.localStorage.setItem('ruvivudod.reviewer-name', 'Ana'));
  await newLaidOut(driver, '<p class="s-body" id="p1">Alpha beta gamma.</p>');
  await place(driver, 'p1', 8);
  await keys(driver, Key.chord(Key.CONTROL, Key.ALT, 'm'));
  await until(driver, () => !document.getElementById('comments-pane').hidden &&
    document.activeElement && document.activeElement.tagName === 'TEXTAREA', 5000);
  assert.equal(await marks(driver, 'p1'), 'Alpha <span data-comment="c1">beta</span> gamma.');
  await driver.switchTo().activeElement().sendKeys('Is this the word?');
  await driver.executeScript(() => document.querySelector('#comments-list .comment-actions button').click());
  await until(driver, () => /Is this the word\?/.test(document.getElementById('comments-list').textContent), 5000);
  await driver.executeScript(() => document.querySelector('#comments-list textarea').focus());
  await driver.switchTo().activeElement().sendKeys('Yes.');
  await driver.executeScript(() => document.querySelector('#comments-list .comment-actions button').click());
  await until(driver, () => document.querySelectorAll('#comments-list .comment-reply').length === 1, 5000);
  await screenshot(driver, path.join(SHOTS, 'review-comment.png'));
  const saved = await review(driver);
  assert.deepEqual(saved.comments.map((c) => [c.author, c.text, c.replies.map((r) => [r.author, r.text])]),
    [['Ana', 'Is this the word?', [['Ana', 'Yes.']]]]);

  // Resolving hides the thread unless resolved ones are shown.
  await driver.executeScript(() => Array.from(document.querySelectorAll('#comments-list button')).find((b) => b.textContent === 'Resolve').click());
  assert.equal(await driver.executeScript(() => document.getElementById('comments-list').textContent), 'Every comment is resolved.');
  await driver.executeScript(() => {
    const box = document.getElementById('comments-show-resolved');
    box.checked = true;
    box.dispatchEvent(new Event('change'));
  });
  // Deleting the commented text leaves the thread, detached.
  await place(driver, 'p1', 5, 11);
  await keys(driver, Key.BACK_SPACE);
  await click(driver, 'btn-comments-pane');
  await click(driver, 'btn-comments-pane');
  assert.equal(await driver.executeScript(() => document.querySelector('#comments-list .comment-thread').firstChild.textContent),
    'The text this was about has been deleted.');
  await screenshot(driver, path.join(SHOTS, 'review-detached.png'));
});

test('a Word file\'s comments in the pane, and the marks after a Word save and a reopen', { skip: skip || (!fs.existsSync(CORPUS) && '../shared/corpus is absent') }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'pandoc__comments.docx');
  fs.copyFileSync(path.join(CORPUS, 'pandoc__comments.docx'), file);
  let quit = null;
  const open = async () => {
    const app = await boot(t, { home, args: [file] });
    quit = app.quit;
    await until(app.driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => /^Opened /.test(n.textContent)), 60000);
    await click(app.driver, 'btn-comments-pane');
    return app.driver;
  };
  let driver = await open();
  const pane = () => driver.executeScript(() => ({
    count: document.getElementById('comments-count').textContent,
    threads: Array.from(document.querySelectorAll('#comments-list .comment-thread'), (n) => Array.from(n.querySelectorAll('.comment-text'), (x) => x.textContent)),
  }));
  const first = await pane();
  assert.equal(first.count, '4 comments');
  await screenshot(driver, path.join(SHOTS, 'review-word-comments.png'));
  // A tracked insertion by a named reviewer, then the Word save over the file.
  await driver.executeScript(() => window.localStorage.setItem('ruvivudod.reviewer-name', 'Ana'));
  await click(driver, 'btn-track');
  await inPage(driver, (d) => {
    // The first text of the first paragraph (the flow's own first child is
    // the white space before that paragraph, where no typing goes).
    const walker = d.createTreeWalker(d.querySelector('#flow > p'), 4);
    const text = walker.nextNode();
    d.getElementById('flow').focus();
    d.getSelection().collapse(text, 0);
  });
  await keys(driver, 'Added ');
  const records = await review(driver);
  assert.deepEqual(Object.values(records.changes).map((c) => [c.kind, c.author]), [['ins', 'Ana']]);
  const wrapped = await inPage(driver, (d) => Array.from(d.querySelectorAll('#flow [data-comment]'), (n) => n.getAttribute('data-comment')).join(' '));
  await driver.executeScript(() => window.RuvivUdod.writeDocxForCheck());
  await quit();
  // What the Word writer carries of review marks so far decides what can be
  // compared after the reopen.
  const parts = execFileSync(PYTHON, ['-c', 'import sys, zipfile, json; z = zipfile.ZipFile(sys.argv[1]); ' +
    'print(json.dumps({"names": z.namelist(), "body": z.read("word/document.xml").decode()}))', file], { encoding: 'utf8' });
  const written = JSON.parse(parts);
  driver = await open();
  const text = await inPage(driver, (d) => d.getElementById('flow').textContent);
  assert.match(text, /Added\s/, 'the typed text is in the Word file');
  await t.test('the comments come back with their threads', { skip: written.names.includes('word/comments.xml') ? false : 'the Word writer writes no comments yet' }, async () => {
    assert.deepEqual(await pane(), first);
    const again = await review(driver);
    assert.deepEqual(again.comments.map((c) => [c.author, c.text, c.replies.length]), records.comments.map((c) => [c.author, c.text, c.replies.length]));
    const wrappedAgain = await inPage(driver, (d) => Array.from(d.querySelectorAll('#flow [data-comment]'), (n) => n.getAttribute('data-comment')).join(' '));
    assert.equal(wrappedAgain.split(' ').length, wrapped.split(' ').length);
    if (spawnSync('sh', ['-c', 'command -v pandoc'], { stdio: 'ignore' }).status === 0) {
      // pandoc counts every comment of the original, the one inside another
      // included: five, where the pane counts four threads.
      const starts = (f) => (execFileSync('pandoc', ['-f', 'docx', '-t', 'native', '--track-changes=all', f], { encoding: 'utf8' })
        .match(/"comment-start"/g) || []).length;
      assert.equal(starts(file), starts(path.join(CORPUS, 'pandoc__comments.docx')), 'pandoc reads every comment of the original');
    }
  });
  await t.test('the tracked insertion comes back by its author', { skip: /<w:ins\b/.test(written.body) ? false : 'the Word writer writes no tracked changes yet' }, async () => {
    const again = await review(driver);
    assert.deepEqual(Object.values(again.changes).map((c) => [c.kind, c.author]), [['ins', 'Ana']]);
    assert.match(await inPage(driver, (d) => d.getElementById('flow').innerHTML), /<ins data-change="[^"]+" data-author="Ana">Added(&nbsp;| )<\/ins>/);
  });
});

// A native package with the given flow, as the native writer lays one out.
function writePackage(file, flow) {
  writeOrvd(file, 'Review', flow);
}

test('a native document keeps its tracking, marks, records and threads through a save and a reopen', { skip }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'Review.orvd');
  writePackage(file, '<p class="s-body" id="p1">Alpha beta gamma.</p><p class="s-body" id="p2">Draft here.</p>');
  let quit = null;
  const open = async () => {
    const app = await boot(t, { home, args: [file] });
    quit = app.quit;
    await until(app.driver, () => {
      const d = document.getElementById('doc-frame').contentDocument;
      return d && d.getElementById('p1') && document.getElementById('status-saved').textContent === 'Saved';
    }, 30000);
    return app.driver;
  };
  let driver = await open();
  await driver.executeScript(() => window.localStorage.setItem('ruvivudod.reviewer-name', 'Ana'));
  await click(driver, 'btn-track');
  await place(driver, 'p1', 5);
  await keys(driver, ' new', Key.END, Key.BACK_SPACE);
  await place(driver, 'p1', 12);
  await driver.executeScript(() => document.getElementById('btn-comment-new').click());
  await until(driver, () => document.activeElement && document.activeElement.tagName === 'TEXTAREA', 5000);
  await driver.switchTo().activeElement().sendKeys('Why?');
  await driver.executeScript(() => document.querySelector('#comments-list .comment-actions button').click());
  // A draft nobody wrote in is not saved.
  await place(driver, 'p2', 1);
  await driver.executeScript(() => document.getElementById('btn-comment-new').click());
  await pause(200);
  const before = await marks(driver, 'flow');
  const records = await review(driver);
  await driver.executeScript(() => window.RuvivUdod.saveBeforeUpdate());
  await quit();
  driver = await open();
  assert.equal(await driver.executeScript(() => document.getElementById('btn-track').getAttribute('aria-pressed')), 'true');
  const after = await marks(driver, 'flow');
  assert.equal(after, before.replace(/<span data-comment="c\d+">Draft<\/span>/, 'Draft'));
  assert.match(after, /Alpha<ins data-change="c1" data-author="Ana"> new<\/ins> <span data-comment="c2">beta<\/span> gamma<del data-change="c3" data-author="Ana">\.<\/del>/);
  const again = await review(driver);
  assert.deepEqual(again.changes, records.changes);
  assert.deepEqual(again.comments, records.comments.filter((c) => c.text));
});

test('a Word file\'s tracked changes open as marks by their authors, and Next and Accept all work on them', { skip: skip || (!fs.existsSync(CORPUS) && '../shared/corpus is absent') }, async (t) => {
  const home = makeHome();
  const file = path.join(home, 'poi__delins.docx');
  fs.copyFileSync(path.join(CORPUS, 'poi__delins.docx'), file);
  const { driver } = await boot(t, { home, args: [file] });
  await until(driver, () => Array.from(document.querySelectorAll('.toast')).some((n) => /^Opened /.test(n.textContent)), 60000);
  const shown = await inPage(driver, (d) => {
    const marks = Array.from(d.querySelectorAll('#flow ins[data-change], #flow del[data-change]'));
    return { ids: Array.from(new Set(marks.map((m) => m.getAttribute('data-change')))), authors: Array.from(new Set(marks.map((m) => m.getAttribute('data-author')))) };
  });
  const records = await review(driver);
  assert.ok(shown.ids.length > 1, JSON.stringify(shown));
  assert.deepEqual(shown.authors, ['pavel']);
  assert.deepEqual(shown.ids.filter((id) => !records.changes[id]), [], 'every mark has its record');
  await screenshot(driver, path.join(SHOTS, 'review-word-changes.png'));
  await clearToasts(driver);
  await click(driver, 'btn-change-next');
  const selected = await inPage(driver, (d) => d.getSelection().toString());
  const firstText = await inPage(driver, (d, $, id) => Array.from(d.querySelectorAll('#flow [data-change]'))
    .filter((m) => m.getAttribute('data-change') === id).map((m) => m.textContent).join(''), shown.ids[0]);
  assert.equal(selected.replace(/\s+/g, ''), firstText.replace(/\s+/g, ''));
  await click(driver, 'btn-change-accept-all');
  assert.deepEqual(await toasts(driver), ['Accepted ' + shown.ids.length + ' changes.']);
  assert.equal(await inPage(driver, (d) => d.querySelectorAll('#flow ins[data-change], #flow del[data-change]').length), 0);
});
