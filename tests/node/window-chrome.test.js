'use strict';
// The window's own caption and the changed-on-disk bar, on the real markup
// with a fake native side: which buttons are drawn where, what they ask of
// the window, what happens when the native side cannot ready the window; and
// what the bar says and does for each outside change.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, fakeShell, until } = require('../lib/page-env.js');

// A fake current window that records the operations asked of it.
function fakeWindow() {
  const asked = [];
  const listeners = {};
  let maximised = false;
  const win = {
    asked,
    listeners,
    minimize: () => { asked.push('minimize'); },
    toggleMaximize: () => { asked.push('toggleMaximize'); maximised = !maximised; },
    close: () => { asked.push('close'); },
    startDragging: () => { asked.push('startDragging'); },
    isMaximized: () => Promise.resolve(maximised),
    setBackgroundColor: () => Promise.resolve(),
    onResized: (h) => { listeners.resize = h; return Promise.resolve(() => {}); },
    onFocusChanged: (h) => { listeners.focus = h; return Promise.resolve(() => {}); },
  };
  return win;
}

function captionPage(answers) {
  const win = fakeWindow();
  const shell = fakeShell(Object.assign({ titlebar_default: true, titlebar_install: null }, answers));
  shell.window = { getCurrent: () => win };
  const page = loadPage({ shell, only: ['shell/titlebar.js', 'shell/icons.js'] });
  return Object.assign(page, { win, shell });
}

function stripOrder(document) {
  const host = document.querySelector('[data-ov-caption-host]');
  return Array.from(host.children, (c) => {
    if (c.classList.contains('ov-titlebar-controls')) {
      return Array.from(c.children, (b) => b.getAttribute('data-ov-window-button')).join('+');
    }
    return c.classList.contains('ribbon-tab') ? 'tab' : c.className;
  }).filter((x, i, all) => x !== 'tab' || all[i - 1] !== 'tab');
}

test('the caption draws the desktop\'s buttons at their ends of the tab strip and readies the window', async () => {
  const { window, document, win, shell } = captionPage({
    titlebar_appearance: { platform: 'linux', left: ['close'], right: ['minimize', 'maximize', 'menu'], rounded: true },
  });
  await until(() => document.documentElement.classList.contains('ov-caption-drawn'), 2000, 'the caption');
  assert.deepEqual(stripOrder(document), ['close', 'tab', 'ov-titlebar-drag', 'minimize+maximize']);
  assert.deepEqual(shell.calls.map((c) => c.cmd), ['titlebar_default', 'titlebar_appearance', 'titlebar_install']);
  assert.ok(document.documentElement.classList.contains('ov-caption-rounded'));
  assert.equal(document.querySelector('span.ov-titlebar-title').textContent, 'Ruze', 'no name yet: the product');

  const button = (kind) => document.querySelector(`[data-ov-window-button="${kind}"]`);
  button('minimize').click();
  button('maximize').click();
  button('close').click();
  assert.deepEqual(win.asked, ['minimize', 'toggleMaximize', 'close']);
  assert.equal(button('maximize').getAttribute('aria-label'), 'Maximise');
  win.listeners.resize({ payload: {} });
  await until(() => button('maximize').getAttribute('aria-label') === 'Restore', 2000, 'Restore');
  assert.ok(button('maximize').querySelector('svg'), 'its icon is drawn');

  // The strip's free space drags the window and a double press maximises;
  // the tabs and the buttons do neither.
  win.asked.length = 0;
  const press = (el, detail) => el.dispatchEvent(new window.MouseEvent('mousedown', { bubbles: true, button: 0, detail }));
  press(document.querySelector('.ov-titlebar-drag'), 1);
  press(document.querySelector('.ov-titlebar-title'), 2);
  press(document.querySelector('.ribbon-tab'), 1);
  press(button('close'), 1);
  assert.deepEqual(win.asked, ['startDragging', 'toggleMaximize']);

  window.OrvelTitlebar.setTitle('Report.orvd');
  assert.equal(document.querySelector('span.ov-titlebar-title').textContent, 'Report.orvd');
  win.listeners.focus({ payload: false });
  assert.ok(document.documentElement.classList.contains('ov-window-inactive'));
  win.listeners.focus({ payload: true });
  assert.ok(!document.documentElement.classList.contains('ov-window-inactive'));
  window.close();
});

test('when the window cannot be readied, or the desktop draws the caption, the strip stays as it was', async () => {
  const cases = [
    { what: 'install refused', answers: { titlebar_appearance: { left: [], right: ['close'] }, titlebar_install: new Error('the window main has no native window') } },
    { what: 'appearance refused', answers: { titlebar_appearance: new Error('no') } },
    { what: 'not the default', answers: { titlebar_default: false } },
  ];
  for (const c of cases) {
    const { window, document, shell } = captionPage(c.answers);
    const before = document.querySelector('[data-ov-caption-host]').innerHTML;
    await until(() => shell.calls.length >= 1, 2000, 'the first question');
    await new Promise((r) => setTimeout(r, 30));
    assert.equal(document.querySelector('[data-ov-caption-host]').innerHTML, before, c.what);
    assert.ok(!document.documentElement.classList.contains('ov-caption-drawn'), c.what);
    window.OrvelTitlebar.setTitle('Kept.orvd');
    assert.equal(document.querySelector('span.ov-titlebar-title').textContent, 'Kept.orvd', 'kept for later, hidden by the stylesheet');
    window.close();
  }
});

// The changed-on-disk bar with a fake native side and one open document.
function barPage(docOverrides) {
  const invoked = [];
  let heard = null;
  const shell = { event: { listen: (name, h) => { if (name === 'file-changed') heard = h; return Promise.resolve(() => {}); } } };
  const { window, document } = loadPage({ only: ['shell/close-guard.js', 'shell/file-watch.js'] });
  const doc = Object.assign({
    name: 'notes.orvd',
    dirtyNow: false,
    reloads: 0,
    marked: 0,
    dirty() { return doc.dirtyNow; },
    reload() { doc.reloads += 1; return Promise.resolve(true); },
    markDirty() { doc.marked += 1; },
  }, docOverrides || {});
  const watch = window.OrvelFileWatch.install({
    invoke: (cmd, args) => { invoked.push([cmd, args.id]); return Promise.resolve(null); },
    after: document.querySelector('.ribbon'),
    doc: (id) => (id === 'f1' ? doc : null),
    shell,
  });
  const bar = document.querySelector('.ov-file-watch-bar');
  const send = (id, change) => heard({ event: 'file-changed', payload: { id, change } });
  return { window, document, watch, bar, send, doc, invoked };
}

test('the bar follows the ribbon and answers the outside changes of the file on screen only', async () => {
  const { window, document, watch, bar, send, doc, invoked } = barPage();
  assert.equal(bar.previousElementSibling, document.querySelector('.ribbon'));
  assert.equal(bar.hidden, true);
  watch.track('f1');
  watch.track('f1');
  watch.track('f2');
  watch.track('f1');
  assert.deepEqual(invoked, [['file_watch', 'f1'], ['file_unwatch', 'f1'], ['file_watch', 'f2'], ['file_unwatch', 'f2'], ['file_watch', 'f1']]);

  send('f2', 'changed');
  send('f1', 'nonsense');
  assert.equal(bar.hidden, true, 'another file and unknown changes are not shown');
  send('f1', 'changed');
  assert.equal(bar.hidden, false);
  assert.equal(bar.querySelector('.ov-file-watch-text').textContent, 'notes.orvd was changed by another program.');
  send('f1', 'same');
  assert.equal(bar.hidden, true, 'the file went back as it was');
  assert.equal(watch.pending(), null);

  doc.dirtyNow = true;
  send('f1', 'changed');
  assert.match(bar.querySelector('.ov-file-watch-text').textContent, /Reloading drops the changes made here\.$/);
  bar.querySelector('.ov-file-watch-reload').click();
  await until(() => bar.hidden, 2000, 'the bar to go after a reload');
  assert.equal(doc.reloads, 1);
  assert.equal(watch.pending(), null);

  send('f1', 'removed');
  assert.equal(bar.querySelector('.ov-file-watch-reload').hidden, true, 'nothing to reload');
  assert.match(bar.querySelector('.ov-file-watch-text').textContent, /^notes\.orvd was moved or deleted by another program\./);
  bar.querySelector('.ov-file-watch-keep').click();
  assert.equal(bar.hidden, true);
  assert.equal(doc.marked, 1, 'kept: marked changed, so a save writes it again');
  assert.deepEqual({ ...watch.pending() }, { id: 'f1', change: 'removed' }, 'still unanswered for the save');

  watch.track(null);
  assert.equal(watch.pending(), null);
  window.close();
});

test('a reload that reads nothing leaves the bar up', async () => {
  const { window, bar, send, watch, doc } = barPage({ reload() { doc.reloads += 1; return Promise.resolve(false); } });
  watch.track('f1');
  send('f1', 'changed');
  bar.querySelector('.ov-file-watch-reload').click();
  await until(() => doc.reloads === 1 && !bar.querySelector('.ov-file-watch-reload').disabled, 2000, 'the reload');
  assert.equal(bar.hidden, false);
  assert.deepEqual({ ...watch.pending() }, { id: 'f1', change: 'changed' });
  window.close();
});

test('a save over an unanswered outside change asks first; "Save over it" keeps the file as it now is', async () => {
  const { window, document, watch, send, invoked } = barPage();
  watch.track('f1');
  assert.equal(await watch.beforeSave('f1'), true, 'nothing waiting: at once');
  send('f1', 'changed');
  assert.equal(await watch.beforeSave('f2'), true, 'another file: at once');

  let answer = watch.beforeSave('f1');
  let dialog = await until(() => document.querySelector('dialog.ov-file-watch-ask'), 2000, 'the question');
  assert.equal(dialog.querySelector('h2').textContent, 'Changed by another program');
  dialog.querySelector('.ov-close-guard-cancel').click();
  assert.equal(await answer, false);
  assert.ok(!document.querySelector('dialog.ov-file-watch-ask'));
  assert.ok(!invoked.some(([cmd]) => cmd === 'file_keep'));

  answer = watch.beforeSave('f1');
  dialog = await until(() => document.querySelector('dialog.ov-file-watch-ask'), 2000, 'the question again');
  const buttons = Array.from(dialog.querySelectorAll('button'), (b) => b.textContent);
  assert.deepEqual(buttons, ['Save over it', 'Cancel']);
  dialog.querySelector('.ov-close-guard-save').click();
  assert.equal(await answer, true);
  assert.deepEqual(invoked.at(-1), ['file_keep', 'f1']);
  assert.equal(watch.pending(), null);
  assert.equal(await watch.beforeSave('f1'), true, 'answered: the next save goes at once');
  window.close();
});
