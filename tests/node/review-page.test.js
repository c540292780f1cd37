'use strict';
// Review in the whole page (jsdom): tracked typing and deleting through the
// frame's own events, accepting and rejecting, comments and their pane, the
// reviewer's name with its bar, and what a save keeps. Each test loads its own
// page, since the reviewer's name lives for the life of a window.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, started } = require('../lib/page-env.js');

const KEY = 'ruvivudod.reviewer-name';
const TRACKING_ON = 'Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.';
const EXPOSE = ['state', 'setTracking', 'decideChange', 'stepChange', 'newComment', 'deleteComment', 'stepComment',
  'setCommentPane', 'renderComments', 'savedComments', 'writeOrvd', 'trackAuthor', 'whoIsCommenting', 'insertFragment',
  'insertPlainText'];
const plain = (x) => JSON.parse(JSON.stringify(x));
const tick = (ms = 0) => new Promise((r) => setTimeout(r, ms));

// Change and comment ids are new each time: the markup is compared with each
// replaced by its order of first appearance.
function shape(html) {
  const seen = new Map();
  return html.replace(/ data-block-id="[^"]*"/g, '').replace(/data-(change|comment)="([^"]*)"/g, (m, kind, v) => {
    const named = v.split(' ').map((id) => {
      if (!seen.has(id)) seen.set(id, 'c' + (seen.size + 1));
      return seen.get(id);
    });
    return 'data-' + kind + '="' + named.join(' ') + '"';
  });
}

// Options: storage (local storage entries), account (what Account.entitlements
// does: a value, or an Error to fail with), storageThrows.
async function openPage(t, options = {}) {
  const page = loadPage({
    expose: EXPOSE,
    storage: options.storage,
    beforeMain(w) {
      if ('account' in options) {
        w.Account.entitlements = () => (options.account instanceof Error ? Promise.reject(options.account) : Promise.resolve(options.account));
      }
      // jsdom scrolls nothing.
      w.HTMLElement.prototype.scrollTo = function scrollTo() {};
      if (options.storageThrows) {
        Object.defineProperty(w, 'localStorage', { configurable: true, get() { throw new w.DOMException('denied', 'SecurityError'); } });
      }
    },
  });
  t.after(() => page.window.close());
  const c = page.window.__core;
  await started(page);
  await tick(5);
  const w = page.window;
  const p = {
    page, c, w,
    $: (id) => w.document.getElementById(id),
    $$: (q) => Array.from(c.state.flow.querySelectorAll(q)),
    flow: () => c.state.flow,
    toasts: () => Array.from(w.document.querySelectorAll('#toast-container .toast'), (n) => n.textContent),
    clearToasts: () => w.document.querySelectorAll('#toast-container .toast').forEach((n) => n.remove()),
    html: () => shape(c.state.flow.innerHTML),
    records: () => plain(Object.values(c.state.changes).map((r) => [r.kind, r.author])),
  };
  // The flow's blocks from markup with the selection in it: "|" a caret,
  // "{" and "}" the ends of a selection.
  p.set = (html) => {
    c.state.flow.innerHTML = html;
    const doc = c.state.doc;
    const found = {};
    for (;;) {
      const walker = doc.createTreeWalker(c.state.flow, 4);
      let hit = null;
      for (let n = walker.nextNode(); n && !hit; n = walker.nextNode()) {
        const m = /[|{}]/.exec(n.data);
        if (m) hit = { node: n, offset: m.index, mark: m[0] };
      }
      if (!hit) break;
      hit.node.deleteData(hit.offset, 1);
      found[hit.mark] = hit;
    }
    const a = found['|'] || found['{'];
    if (a) p.select(a.node, a.offset, found['}'] ? found['}'].node : a.node, found['}'] ? found['}'].offset : a.offset);
  };
  p.select = (node, offset, endNode, endOffset) => {
    const doc = c.state.doc;
    const r = doc.createRange();
    r.setStart(node, offset);
    r.setEnd(endNode === undefined ? node : endNode, endOffset === undefined ? offset : endOffset);
    const sel = doc.defaultView.getSelection();
    sel.removeAllRanges();
    sel.addRange(r);
  };
  p.caret = () => {
    const sel = c.state.doc.defaultView.getSelection();
    const r = sel.getRangeAt(0);
    const n = r.startContainer;
    return n.nodeType === 3 ? n.data.slice(0, r.startOffset) + '|' + n.data.slice(r.startOffset) : n.nodeName + '@' + r.startOffset;
  };
  // Typing as the engine does it: its beforeinput, the text put in at the
  // caret (unless the input was prevented), its input.
  p.type = (text) => {
    const W = c.state.doc.defaultView;
    for (const ch of text) {
      const before = new W.InputEvent('beforeinput', { inputType: 'insertText', data: ch, bubbles: true, cancelable: true });
      c.state.flow.dispatchEvent(before);
      if (before.defaultPrevented) continue;
      const sel = W.getSelection();
      const r = sel.getRangeAt(0);
      let node = r.startContainer;
      let at = r.startOffset;
      if (node.nodeType === 3) {
        node.insertData(at, ch);
      } else {
        const t = c.state.doc.createTextNode(ch);
        node.insertBefore(t, node.childNodes[at] || null);
        node = t;
        at = 0;
      }
      p.select(node, at + 1);
      c.state.flow.dispatchEvent(new W.InputEvent('input', { inputType: 'insertText', data: ch, bubbles: true }));
    }
  };
  p.typeOver = (text) => {
    const W = c.state.doc.defaultView;
    const e = new W.InputEvent('beforeinput', { inputType: 'insertText', data: text, bubbles: true, cancelable: true });
    c.state.flow.dispatchEvent(e);
    return e.defaultPrevented;
  };
  p.key = (key, init = {}) => {
    const W = c.state.doc.defaultView;
    const e = new W.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    c.state.flow.dispatchEvent(e);
    return e;
  };
  p.click = (id) => p.$(id).click();
  p.track = () => {
    p.clearToasts();
    c.setTracking(true);
    assert.deepEqual(p.toasts(), [TRACKING_ON]);
    assert.equal(c.state.dirty, true);
    p.clearToasts();
  };
  return p;
}

test('tracked typing and deleting through the frame\'s events, as one reviewer', async (t) => {
  const p = await openPage(t, { storage: { [KEY]: 'Ana' } });
  p.track();
  assert.equal(p.$('btn-track').getAttribute('aria-pressed'), 'true');
  assert.ok(p.$('btn-track').classList.contains('active'));

  // Typing "abc": one mark, one record; the caret stays after it.
  p.set('<p>x|y</p>');
  p.type('abc');
  assert.equal(p.html(), '<p>x<ins data-change="c1" data-author="Ana">abc</ins>y</p>');
  assert.deepEqual(p.records(), [['ins', 'Ana']]);
  assert.equal(p.caret(), 'abc|');
  assert.match(Object.values(p.c.state.changes)[0].at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

  // Backspace over one's own insertion takes it back without a deletion.
  p.key('Backspace');
  assert.equal(p.html(), '<p>x<ins data-change="c1" data-author="Ana">ab</ins>y</p>');
  p.key('Backspace');
  p.key('Backspace');
  assert.equal(p.html(), '<p>xy</p>');
  assert.equal(p.caret(), 'x|y');

  // Over anybody else's text it marks a deletion and the caret goes before it;
  // a second Backspace joins the same mark.
  p.key('Backspace');
  assert.equal(p.html(), '<p><del data-change="c1" data-author="Ana">x</del>y</p>');
  p.set('<p>one two|</p>');
  p.key('Backspace');
  p.key('Backspace');
  assert.equal(p.html(), '<p>one t<del data-change="c1" data-author="Ana">wo</del></p>');
  assert.equal(p.caret(), 'P@1', 'just before the mark');

  // Ctrl+Backspace marks the word before the caret.
  p.set('<p>one two|</p>');
  p.key('Backspace', { ctrlKey: true });
  assert.equal(p.html(), '<p>one <del data-change="c1" data-author="Ana">two</del></p>');

  // Delete goes forward, the caret after the mark; text already deleted stays as it is.
  p.set('<p>a|bc<del data-change="z" data-author="Ben">d</del></p>');
  p.key('Delete');
  assert.equal(p.html(), '<p>a<del data-change="c1" data-author="Ana">b</del>c<del data-change="c2" data-author="Ben">d</del></p>');
  p.set('<p>a<del data-change="z" data-author="Ben">{d}</del>e</p>');
  p.key('Delete');
  assert.equal(p.html(), '<p>a<del data-change="c1" data-author="Ben">d</del>e</p>');

  // Typing over a selection: the selection deleted, the text after it inserted.
  p.set('<p>a{bc}d</p>');
  assert.equal(p.typeOver('X'), true);
  assert.equal(p.html(), '<p>a<del data-change="c1" data-author="Ana">bc</del><ins data-change="c2" data-author="Ana">X</ins>d</p>');

  // Joining paragraphs is not tracked: said once in eight seconds.
  p.clearToasts();
  p.set('<p>a</p><p>|b</p>');
  assert.equal(p.key('Backspace').defaultPrevented, true);
  assert.equal(p.html(), '<p>a</p><p>b</p>');
  p.key('Backspace');
  p.key('Enter');
  assert.deepEqual(p.toasts(), ['Joining paragraphs is not tracked yet, so it is not marked for review.']);

  // A cut the page makes itself (text in capitals) leaves the text, marked deleted.
  p.set('<p>a<span data-orvelpage-caps="1">{bc}</span>d</p>');
  const cut = new p.c.state.doc.defaultView.Event('cut', { bubbles: true, cancelable: true });
  const copied = {};
  Object.defineProperty(cut, 'clipboardData', { value: { setData: (type, v) => { copied[type] = v; } } });
  p.c.state.flow.dispatchEvent(cut);
  assert.equal(p.html(), '<p>a<span data-orvelpage-caps="1"><del data-change="c1" data-author="Ana">bc</del></span>d</p>');
  assert.equal(copied['text/plain'], 'bc');

  // A move by drag: deleted where it stood, inserted where it was let go.
  p.set('<p>one {two} three</p>');
  const doc = p.c.state.doc;
  const at = doc.createRange();
  at.setStart(p.c.state.flow.querySelector('p').lastChild, 13);
  doc.caretRangeFromPoint = () => at;
  p.c.state.internalDrag = true;
  const drop = new doc.defaultView.Event('drop', { bubbles: true, cancelable: true });
  const dragged = { 'text/html': 'two', 'text/plain': 'two' };
  Object.defineProperty(drop, 'dataTransfer', { value: { getData: (type) => dragged[type] || '', files: [], items: [], types: Object.keys(dragged) } });
  p.c.state.flow.dispatchEvent(drop);
  p.c.state.internalDrag = false;
  delete doc.caretRangeFromPoint;
  assert.equal(drop.defaultPrevented, true);
  assert.equal(p.html(), '<p>one <del data-change="c1" data-author="Ana">two</del> three<ins data-change="c2" data-author="Ana">two</ins></p>');

  // A paste: each text marked inserted, all with one time.
  p.set('<p>a|b</p>');
  const frag = p.c.state.doc.createDocumentFragment();
  const para = p.c.state.doc.createElement('p');
  para.className = 's-body';
  para.innerHTML = 'one <b>two</b>';
  frag.appendChild(para);
  p.c.insertFragment(frag);
  assert.equal(p.html(), '<p>a<ins data-change="c1" data-author="Ana">one </ins><b><ins data-change="c2" data-author="Ana">two</ins></b>b</p>');
  const stamps = Object.values(p.c.state.changes).slice(-2).map((r) => r.at);
  assert.equal(stamps[0], stamps[1], 'one time for the whole paste');
  p.set('<p>a{x}b</p>');
  p.c.insertPlainText('pasted');
  assert.equal(p.html(), '<p>a<del data-change="c1" data-author="Ana">x</del><ins data-change="c2" data-author="Ana">pasted</ins>b</p>');
});

test('accepting and rejecting from the ribbon: at the caret, the one shown, all of them, with what is said', async (t) => {
  const p = await openPage(t, { storage: { [KEY]: 'Ana' } });
  const three = '<p>a<ins data-change="i1" data-author="B">b</ins>c<del data-change="d1" data-author="B">d</del>' +
    '<ins data-change="i2" data-author="B">e</ins></p>';
  const cases = [
    ['btn-change-accept', '<p>a<ins data-change="i1" data-author="B">b|</ins>c</p>', '<p>abc</p>'],
    ['btn-change-reject', '<p>a<ins data-change="i1" data-author="B">b|</ins>c</p>', '<p>ac</p>'],
    ['btn-change-accept', '<p>a<del data-change="d1" data-author="B">b|</del>c</p>', '<p>ac</p>'],
    ['btn-change-reject', '<p>a<del data-change="d1" data-author="B">b|</del>c</p>', '<p>abc</p>'],
  ];
  for (const [button, html, want] of cases) {
    p.set(html);
    p.click(button);
    assert.equal(p.html(), want, button + ' ' + html);
  }
  p.clearToasts();
  p.set(three.replace('a<ins', 'a|<ins'));
  p.click('btn-change-accept-all');
  assert.equal(p.html(), '<p>abce</p>');
  p.set('<p>|a<ins data-change="i1" data-author="B">b</ins></p>');
  p.click('btn-change-reject-all');
  p.set('<p>|a</p>');
  p.click('btn-change-accept-all');
  p.click('btn-change-accept');
  assert.deepEqual(p.toasts(), ['Accepted 3 changes.', 'Rejected 1 change.', 'There are no tracked changes.',
    'Put the caret in a change, or use Next to find one.']);

  // Next shows each change in turn and wraps; Accept then acts on the one shown
  // and moves on to the next.
  p.set(three.replace('a<ins', 'a|<ins'));
  const selected = () => p.c.state.doc.defaultView.getSelection().toString();
  const seen = [];
  for (let i = 0; i < 4; i++) {
    p.click('btn-change-next');
    seen.push(selected());
  }
  assert.deepEqual(seen, ['b', 'd', 'e', 'b']);
  p.click('btn-change-prev');
  assert.equal(selected(), 'e');
  p.click('btn-change-prev');
  p.click('btn-change-accept');
  assert.equal(p.html(), '<p>a<ins data-change="c1" data-author="B">b</ins>c<ins data-change="c2" data-author="B">e</ins></p>');
  assert.equal(selected(), 'e', 'the next change is shown');
});

test('the reviewer\'s name signed out: the first change is "Unknown", the bar asks without the keyboard, the answer renames', async (t) => {
  const p = await openPage(t);
  p.track();
  p.set('<p>x|</p>');
  p.$('reviewer-name-input').value = 'left over';
  p.type('ab');
  assert.deepEqual(p.records(), [['ins', 'Unknown']]);
  await tick(5);
  assert.equal(p.$('reviewer-bar').hidden, false);
  assert.equal(p.$('reviewer-bar-account').textContent, 'You are not signed in.');
  assert.equal(p.$('reviewer-name-input').value, '', 'the field starts empty');
  assert.notEqual(p.w.document.activeElement, p.$('reviewer-name-input'), 'typing in the document never lands in the bar');

  // Blanks are no name: the bar stays and the field takes the keyboard.
  p.$('reviewer-name-input').value = '   ';
  p.click('reviewer-name-ok');
  assert.equal(p.$('reviewer-bar').hidden, false);
  assert.equal(p.w.document.activeElement, p.$('reviewer-name-input'));

  // A comment meanwhile waits for the same answer.
  p.set('<p>some wo|rd</p>');
  const commenting = p.c.newComment();
  await tick(5);
  assert.equal(p.c.state.comments.length, 0, 'not recorded before the name');
  assert.equal(p.w.document.activeElement, p.$('reviewer-name-input'), 'a comment\'s question takes the keyboard');
  p.$('reviewer-name-input').value = '  Reviewer A ';
  p.click('reviewer-name-ok');
  await commenting;
  await tick(5);
  assert.equal(p.$('reviewer-bar').hidden, true);
  assert.equal(p.w.localStorage.getItem(KEY), 'Reviewer A');
  assert.equal(p.$('reviewer-name').value, 'Reviewer A', 'the File page\'s field follows');
  assert.deepEqual(plain(p.c.state.comments.map((c) => c.author)), ['Reviewer A']);
  assert.equal(p.c.trackAuthor(), 'Reviewer A');
});

test('renaming "Unknown" changes touches only the marks this window made', async (t) => {
  const p = await openPage(t);
  p.set('<p><ins data-change="old" data-author="Unknown">theirs</ins> x|</p>');
  p.c.state.changes = { old: { id: 'old', kind: 'ins', author: 'Unknown', at: new Date().toISOString() } };
  p.track();
  p.type('mine');
  p.key('Backspace');
  await tick(5);
  p.$('reviewer-name-input').value = 'Reviewer A';
  p.$('reviewer-name-input').dispatchEvent(new p.w.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  await tick(5);
  assert.equal(p.html(), '<p><ins data-change="c1" data-author="Unknown">theirs</ins> x<ins data-change="c2" data-author="Reviewer A">min</ins></p>');
  assert.deepEqual(p.records(), [['ins', 'Unknown'], ['ins', 'Reviewer A']]);
  // Backspace over another "Unknown" reviewer's insertion marks it, never erases it.
  p.set('<p><ins data-change="old" data-author="Reviewer A">theirs|</ins></p>');
  p.key('Backspace');
  assert.equal(p.html(), '<p><ins data-change="c1" data-author="Reviewer A">their<del data-change="c2" data-author="Reviewer A">s</del></ins></p>');
});

test('"Not now", Escape, a cleared name, a throwing storage and a failing account', async (t) => {
  await t.test('Not now: "Unknown" for the rest of the window, asked no more', async (t) => {
    const p = await openPage(t);
    p.track();
    p.set('<p>|</p>');
    p.type('a');
    await tick(5);
    p.click('reviewer-name-later');
    await tick(5);
    assert.equal(p.$('reviewer-bar').hidden, true);
    p.type('b');
    assert.equal(p.c.trackAuthor(), 'Unknown');
    assert.equal(await p.c.whoIsCommenting(), 'Unknown');
    await tick(5);
    assert.equal(p.$('reviewer-bar').hidden, true);
    assert.equal(p.w.localStorage.getItem(KEY), null, 'nothing stored: a new window asks again');
  });
  await t.test('Escape in the field is "Not now" and goes no further', async (t) => {
    const p = await openPage(t);
    const asking = p.c.whoIsCommenting();
    await tick(5);
    assert.equal(p.w.document.activeElement, p.$('reviewer-name-input'), 'a comment\'s question takes the keyboard');
    const e = new p.w.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true });
    let reached = false;
    p.w.document.addEventListener('keydown', () => { reached = true; });
    p.$('reviewer-name-input').dispatchEvent(e);
    assert.equal(await asking, 'Unknown');
    assert.equal(reached, false);
  });
  await t.test('a cleared name on the File page: "Unknown" and never asked', async (t) => {
    const p = await openPage(t, { storage: { [KEY]: '' } });
    p.track();
    p.set('<p>|</p>');
    p.type('a');
    assert.equal(await p.c.whoIsCommenting(), 'Unknown');
    await tick(5);
    assert.deepEqual(p.records(), [['ins', 'Unknown']]);
    assert.equal(p.$('reviewer-bar').hidden, true);
  });
  await t.test('a storage that throws: asked once, and the answer holds for the window', async (t) => {
    const p = await openPage(t, { storageThrows: true });
    p.track();
    p.set('<p>|</p>');
    p.type('a');
    await tick(5);
    p.$('reviewer-name-input').value = 'Reviewer A';
    p.click('reviewer-name-ok');
    await tick(5);
    assert.deepEqual(p.records(), [['ins', 'Reviewer A']]);
    p.set('<p>|</p>');
    p.type('b');
    await tick(5);
    assert.deepEqual(p.records(), [['ins', 'Reviewer A'], ['ins', 'Reviewer A']]);
    assert.equal(p.$('reviewer-bar').hidden, true);
  });
  await t.test('a failing account: the bar says the account could not be checked', async (t) => {
    const p = await openPage(t, { account: new Error('offline') });
    const asking = p.c.whoIsCommenting();
    await tick(5);
    assert.equal(p.$('reviewer-bar-account').textContent, 'The account could not be checked, so this device needs a name of its own.');
    p.$('reviewer-name-input').value = 'Dee';
    p.click('reviewer-name-ok');
    assert.equal(await asking, 'Dee');
  });
});

test('signed in: the account\'s name, or its user name, and the bar never shows', async (t) => {
  const cases = [[{ signedIn: true, name: 'Dana Lee', username: 'dana' }, 'Dana Lee'], [{ signedIn: true, name: '', username: 'dana' }, 'dana']];
  for (const [account, want] of cases) {
    const p = await openPage(t, { account, storage: { [KEY]: 'Device name' } });
    p.track();
    p.set('<p>a|</p>');
    p.type('b');
    assert.deepEqual(p.records(), [['ins', want]]);
    assert.equal(await p.c.whoIsCommenting(), want);
    assert.equal(p.$('reviewer-bar').hidden, true);
  }
});

test('comments: on the caret\'s word, the pane drawn as text, replies, resolving, detached threads, deleting', async (t) => {
  const p = await openPage(t, { storage: { [KEY]: 'Ana' } });
  p.set('<p>one tw|o three</p>');
  await p.c.newComment();
  assert.equal(p.html(), '<p>one <span data-comment="c1" class="comment-active">two</span> three</p>');
  assert.equal(p.$('comments-pane').hidden, false);
  assert.equal(p.$('btn-comments-pane').getAttribute('aria-expanded'), 'true');
  const box = p.$('comments-list').querySelector('textarea');
  assert.equal(p.w.document.activeElement, box, 'the new thread\'s box takes the keyboard');
  assert.equal(box.placeholder, 'Write a comment');
  const thread = p.c.state.comments[0];
  assert.deepEqual(plain([thread.author, thread.text, thread.replies, thread.resolved]), ['Ana', '', [], false]);
  // An empty draft is not saved; its wrapper stays on screen.
  assert.deepEqual(plain(p.c.savedComments()), []);

  box.value = '<img src=x onerror="window.__owned=1">';
  const buttons = () => Array.from(p.$('comments-list').querySelectorAll('button'), (b) => b.textContent);
  assert.deepEqual(buttons(), ['Comment', 'Cancel']);
  p.$('comments-list').querySelector('button').click();
  await tick(5);
  assert.equal(p.$('comments-list').querySelector('img'), null, 'a comment is text, never markup');
  assert.equal(p.$('comments-list').querySelector('.comment-text').textContent, '<img src=x onerror="window.__owned=1">');
  assert.deepEqual(buttons(), ['Reply', 'Resolve', 'Delete']);
  const reply = p.$('comments-list').querySelector('textarea');
  reply.value = '  a reply  ';
  p.$('comments-list').querySelector('button').click();
  await tick(5);
  assert.deepEqual(plain(p.c.state.comments[0].replies.map((r) => [r.author, r.text])), [['Ana', 'a reply']]);
  assert.equal(p.$('comments-list').querySelectorAll('.comment-entry.comment-reply').length, 1);
  assert.equal(p.$('comments-count').textContent, '1 comment');

  // A long quote is cut at 140 characters; a thread whose text went is
  // detached and listed last; resolved threads hide unless asked for.
  const long = 'w'.repeat(150);
  p.set('<p>' + long + ' <span data-comment="dt">x</span> <span data-comment="' + thread.id + '">two</span></p>');
  p.c.state.comments.push({ id: 'dt', author: 'B', at: '2026-01-01T00:00:00.000Z', text: 'detach me', replies: [], resolved: false });
  p.c.state.comments.push({ id: 'lq', author: '', at: 'not a time', text: 'long', replies: [], resolved: false });
  p.c.state.flow.querySelector('p').firstChild.remove();
  const span = p.c.state.doc.createElement('span');
  span.setAttribute('data-comment', 'lq');
  span.textContent = long;
  p.c.state.flow.querySelector('p').prepend(span);
  p.c.state.flow.querySelector('[data-comment="dt"]').remove();
  p.c.renderComments();
  const threads = () => Array.from(p.$('comments-list').querySelectorAll('.comment-thread'),
    (n) => n.firstChild.className + ': ' + n.firstChild.textContent);
  assert.deepEqual(threads(), ['comment-quote: ' + 'w'.repeat(140) + '…', 'comment-quote: two',
    'comment-detached: The text this was about has been deleted.']);
  assert.equal(p.$('comments-list').querySelector('.comment-meta').textContent, 'Author · not a time');
  assert.equal(p.$('comments-count').textContent, '3 comments');
  // Next and Previous skip the detached thread.
  p.clearToasts();
  const shown = [];
  for (let i = 0; i < 3; i++) {
    p.c.stepComment(1);
    shown.push(p.c.state.doc.defaultView.getSelection().toString().slice(0, 3));
  }
  assert.deepEqual(shown, ['www', 'two', 'www']);
  for (const t2 of p.c.state.comments) t2.resolved = true;
  p.c.renderComments();
  assert.equal(p.$('comments-list').textContent, 'Every comment is resolved.');
  p.c.stepComment(1);
  assert.deepEqual(p.toasts(), ['There are no comments to go to.']);
  p.$('comments-show-resolved').checked = true;
  p.$('comments-show-resolved').dispatchEvent(new p.w.Event('change'));
  assert.equal(p.$('comments-list').querySelectorAll('.comment-thread.is-resolved').length, 3);

  // Deleting one of two overlapping comments leaves the other whole.
  p.set('<p><span data-comment="a b">x<span data-comment="b">|y</span></span></p>');
  p.c.state.comments = [{ id: 'a', text: 'A', replies: [] }, { id: 'b', text: 'B', replies: [] }];
  // A click in commented text makes its innermost comment the active one.
  p.c.state.flow.querySelector('span span').dispatchEvent(new p.w.MouseEvent('click', { bubbles: true }));
  assert.deepEqual(p.$$('.comment-active').map((n) => n.textContent), ['xy', 'y']);
  p.click('btn-comment-delete');
  assert.equal(p.html(), '<p><span data-comment="c1">xy</span></p>');
  assert.deepEqual(plain(p.c.state.comments.map((c) => c.id)), ['a']);
  p.set('<p>|plain</p>');
  p.clearToasts();
  p.c.deleteComment();
  p.set('<p>one | two</p>');
  await p.c.newComment();
  p.c.state.doc.defaultView.getSelection().removeAllRanges();
  await p.c.newComment();
  assert.deepEqual(p.toasts(), ['Put the caret in commented text, or pick a comment in the pane.', 'Select some text to comment on.',
    'Select the text to comment on first.']);
});

test('a save keeps the live changes and the comments that say something, without the wrappers of drafts', async (t) => {
  const p = await openPage(t, { storage: { [KEY]: 'Ana' } });
  p.set('<p><span data-comment="draft" class="comment-active">kept text</span> <span data-comment="said draft">both</span> ' +
    '<ins data-change="live" data-author="B">new</ins></p>');
  p.c.state.comments = [{ id: 'draft', author: 'Ana', at: '', text: '  ', replies: [], resolved: false },
    { id: 'said', author: 'Ana', at: '', text: 'a point', replies: [], resolved: false }];
  p.c.state.changes = { gone: { id: 'gone', kind: 'del', author: 'B', at: '' }, live: { id: 'live', kind: 'ins', author: 'B', at: '' } };
  let saved = null;
  p.w.DocIO.save = (request) => {
    saved = request;
    return Promise.resolve({ id: 'x.orvd' });
  };
  await p.c.writeOrvd('x.orvd');
  assert.deepEqual(plain(saved.comments.map((c) => c.id)), ['said']);
  assert.deepEqual(Object.keys(saved.changes), ['live']);
  assert.match(saved.html, /<p[^>]*>kept text <span data-comment="said">both<\/span> <ins data-change="live" data-author="B">new<\/ins><\/p>/);
  assert.match(p.c.state.flow.innerHTML, /<span data-comment="draft" class="comment-active">kept text<\/span>/,
    'the screen keeps the draft\'s highlight');
});
