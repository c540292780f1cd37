'use strict';
// The shell kit pieces the editor page relies on: icons, resizable panes and
// the context menu.
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage } = require('../lib/page-env.js');

function kit() {
  return loadPage({ only: ['shell/icons.js', 'shell/panes.js', 'shell/context-menu.js'] });
}

test('an icon takes the element\'s title or words as its name, and keeps the words only when asked', () => {
  const { window, document } = kit();
  const { Icons } = window;
  Icons.apply('btn-bold', 'bold');
  const bold = document.getElementById('btn-bold');
  assert.equal(bold.textContent, '');
  assert.ok(bold.querySelector('svg path'));
  assert.equal(bold.title, 'Bold (Ctrl+B)');
  assert.equal(bold.getAttribute('aria-label'), 'Bold (Ctrl+B)');
  assert.ok(bold.classList.contains('ribbon-icon-btn'));
  assert.ok(!bold.classList.contains('with-label'));

  Icons.apply('btn-save', 'save', { keepText: true });
  const save = document.getElementById('btn-save');
  assert.equal(save.querySelector('span').textContent, 'Save');
  assert.equal(save.title, 'Save', 'no title: the words name it');
  assert.ok(save.classList.contains('with-label'));

  const before = document.getElementById('btn-italic').outerHTML;
  Icons.apply('btn-italic', 'no-such-icon');
  Icons.apply('no-such-element', 'bold');
  assert.equal(document.getElementById('btn-italic').outerHTML, before);
  window.close();
});

test('every icon the ribbon and status bar name is in the set', () => {
  const { window, document } = kit();
  const names = new Set(window.Icons.names());
  const wanted = Array.from(document.querySelectorAll('[data-icon]'), (n) => n.getAttribute('data-icon')).concat([
    'cut', 'copy', 'paste', 'pastePlain', 'undo', 'redo', 'bold', 'italic', 'underline', 'strike', 'clear', 'superscript',
    'subscript', 'alignLeft', 'alignCenter', 'alignRight', 'justify', 'bullets', 'numbering', 'indentMore', 'indentLess',
    'header', 'footer', 'painter', 'image', 'table', 'hr', 'link', 'tocPage', 'refresh', 'commentAdd', 'commentPrevious',
    'commentNext', 'comments', 'commentDelete', 'trackChanges', 'acceptChange', 'rejectChange', 'changePrevious',
    'changeNext', 'acceptAll', 'rejectAll', 'citation', 'bibliography', 'endnote', 'footnoteMark', 'rowAbove', 'rowBelow',
    'columnLeft', 'columnRight', 'deleteRow', 'deleteColumn', 'tableDelete', 'cellMerge', 'cellSplit', 'rowHeader',
    'pictureAlignLeft', 'pictureAlignCenter', 'pictureAlignRight', 'pictureEarlier', 'pictureLater', 'pictureDelete',
    'wordCount', 'theme', 'save', 'open', 'exportPdf', 'pageSetup', 'folderExport', 'zoomIn', 'zoomOut',
    'continuousScroll', 'singlePage', 'twoPages', 'pagePrevious', 'pageNext', 'find', 'replace', 'select',
    'text', 'trash', 'tableAdd', 'wrapText', 'altText', 'quote']);
  const missing = wanted.filter((n) => !names.has(n));
  assert.deepEqual(missing, []);
  window.close();
});

test('a pane handle is a keyboard separator that clamps, remembers and resets its width', () => {
  const { window, document } = kit();
  window.localStorage.setItem('vazovoduzed.pane.page.cite', '9999');
  const handle = document.getElementById('cite-handle');
  const root = document.documentElement;
  const pane = window.Panes.resizable({ handle, variable: '--pane-cite', key: 'page.cite', min: 300, max: 400, initial: 320, edge: 'end' });
  assert.equal(handle.getAttribute('role'), 'separator');
  assert.equal(handle.tabIndex, 0);
  assert.equal(root.style.getPropertyValue('--pane-cite'), '400px', 'a remembered width is clamped on the way in');
  const key = (k, shiftKey) => handle.dispatchEvent(new window.KeyboardEvent('keydown', { key: k, shiftKey, bubbles: true, cancelable: true }));
  key('ArrowRight');
  assert.equal(pane.width(), 390, 'a pane after its handle shrinks as the handle moves right');
  key('ArrowLeft', true);
  assert.equal(pane.width(), 400);
  key('Home');
  assert.equal(pane.width(), 300);
  assert.equal(handle.getAttribute('aria-valuenow'), '300');
  assert.equal(window.localStorage.getItem('vazovoduzed.pane.page.cite'), '300');
  handle.dispatchEvent(new window.MouseEvent('dblclick', { bubbles: true }));
  assert.equal(pane.width(), 320);
  assert.equal(window.localStorage.getItem('vazovoduzed.pane.page.cite'), null);
  pane.destroy();
  key('End');
  assert.equal(pane.width(), 320, 'a destroyed resizer no longer listens');
  assert.equal(window.Panes.resizable({ handle: null }), null);
  window.close();
});

test('a text field with no items gets Cut, Copy, Paste and Select All; other places get no menu', async () => {
  const { window, document } = kit();
  window.ContextMenu.install({ doc: document, frame: null, provide: () => [], label: 'Page' });
  const field = document.getElementById('meta-title');
  field.value = 'Title';
  field.focus();
  field.setSelectionRange(0, 2);
  field.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 10, clientY: 10 }));
  await new Promise((r) => setTimeout(r, 10));
  const items = Array.from(document.querySelectorAll('.ov-context-item'), (b) => [b.querySelector('.ov-context-label').textContent, b.disabled]);
  assert.deepEqual(items, [['Cut', false], ['Copy', false], ['Paste', false], ['Select All', false]]);
  assert.equal(document.querySelectorAll('.ov-context-sep').length, 1);
  assert.equal(document.querySelector('.ov-context-menu').getAttribute('aria-label'), 'Page');
  document.activeElement.dispatchEvent(new window.KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
  assert.equal(document.querySelector('.ov-context-menu'), null);
  assert.equal(document.activeElement, field, 'the focus goes back');

  const e = new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  document.getElementById('status-words').dispatchEvent(e);
  await new Promise((r) => setTimeout(r, 10));
  assert.equal(e.defaultPrevented, true, 'the engine\'s menu never appears');
  assert.equal(document.querySelector('.ov-context-menu'), null);
  window.close();
});

test('a scroll that moves the place the menu came from closes it; a scroll event that moves nothing does not', async () => {
  const { window, document } = kit();
  window.ContextMenu.install({ doc: document, frame: null, provide: () => [{ label: 'Bold', action() {} }], label: 'Page' });
  const scroller = document.getElementById('doc-scroll');
  const inside = document.getElementById('doc-stage');
  inside.tabIndex = -1;
  const open = async (from) => {
    from.focus();
    from.dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
    await new Promise((r) => setTimeout(r, 10));
    return document.querySelector('.ov-context-menu') !== null;
  };
  const scroll = () => scroller.dispatchEvent(new window.Event('scroll'));
  // Opened from inside the scroller: an event that moved nothing leaves it open.
  assert.equal(await open(inside), true);
  scroll();
  assert.ok(document.querySelector('.ov-context-menu'), 'a scroll event that moved nothing');
  Object.defineProperty(scroller, 'scrollTop', { configurable: true, get: () => 40 });
  scroll();
  assert.equal(document.querySelector('.ov-context-menu'), null, 'moved: closed');
  // Opened from outside it: any scroll there closes the menu.
  const outside = document.getElementById('status-words');
  outside.tabIndex = -1;
  assert.equal(await open(outside), true);
  scroll();
  assert.equal(document.querySelector('.ov-context-menu'), null);
  window.close();
});

test('the provider\'s items are tidied, a later request wins, and a pick runs its action once', async () => {
  const { window, document } = kit();
  const ran = [];
  let slow = null;
  const provide = (event, target) => {
    if (target.id === 'status-page') return new Promise((resolve) => { slow = resolve; });
    return [{ separator: true }, { label: 'Bold', shortcut: 'Mod+B', action: () => ran.push('bold') },
      { separator: true }, { separator: true }, { label: 'Gone', disabled: 'Select some text first.' }, { separator: true }];
  };
  window.ContextMenu.install({ doc: document, provide, label: 'Document' });
  document.getElementById('status-page').dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  document.getElementById('status-words').dispatchEvent(new window.MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
  await new Promise((r) => setTimeout(r, 10));
  slow([{ label: 'Late' }]);
  await new Promise((r) => setTimeout(r, 10));
  const labels = Array.from(document.querySelectorAll('.ov-context-menu > *'), (n) => (n.classList.contains('ov-context-sep') ? '-' : n.querySelector('.ov-context-label').textContent));
  assert.deepEqual(labels, ['Bold', '-', 'Gone']);
  assert.equal(document.querySelector('.ov-context-item kbd').textContent, 'Ctrl+B');
  const gone = document.querySelectorAll('.ov-context-item')[1];
  assert.equal(gone.disabled, true);
  assert.equal(gone.title, 'Select some text first.');
  document.querySelector('.ov-context-item').click();
  assert.deepEqual(ran, ['bold']);
  assert.equal(document.querySelector('.ov-context-menu'), null);
  window.close();
});

test('About lists the build\'s facts in order, the update answer and the credits with their licences', async () => {
  const { window, document } = loadPage({ only: ['updates.js', 'shell/about.js'] });
  const record = { app: 'Ruze', version: '0.8.1', suiteVersion: '1', release: '', build: '', commit: 'abc1234',
    commitDate: '2026-12-01', modified: false, gitState: 'clean', built: '2026-12-18', target: 'x86_64-linux-gnu',
    profile: 'release', orvelShell: '0.3.0' };
  window.__ORVEL__ = { invoke: async (cmd) => { assert.equal(cmd, 'about_info'); return record; } };
  const body = document.getElementById('about-body');
  await window.OrvelAbout.fill(body);
  assert.equal(body.querySelector('.about-name').textContent, 'Ruze 0.8.1');
  assert.deepEqual(Array.from(body.querySelectorAll('.about-facts dt'), (n) => n.textContent),
    ['Version', 'Commit', 'Commit date', 'Built', 'Target', 'Profile', 'Web-view shell'], 'an empty build number is left out');
  assert.equal(body.querySelector('.about-update').textContent, 'No update is available.');
  const credits = Array.from(body.querySelectorAll('.about-credits li'), (n) => n.textContent);
  for (const want of [/citeproc-js.*Common Public Attribution License 1\.0 or GNU Affero General Public License/,
    /Citation Style Language styles and locales.*Creative Commons Attribution-ShareAlike 3\.0/,
    /Latin Modern Math.*GUST Font License/, /Noto Sans.*SIL Open Font License 1\.1/]) {
    assert.ok(credits.some((c) => want.test(c)), String(want));
  }
  // Every licence text it links to is a file the page carries.
  const fs = require('node:fs');
  const path = require('node:path');
  const shown = body.querySelectorAll('.about-credits [data-licence]');
  assert.ok(shown.length >= 4);
  for (const b of shown) {
    assert.ok(fs.existsSync(path.join(__dirname, '..', '..', 'page', b.getAttribute('data-licence'))), b.getAttribute('data-licence'));
  }

  // Without the native side the credits still show.
  window.__ORVEL__ = { invoke: async () => { throw new Error('gone'); } };
  await window.OrvelAbout.fill(body);
  assert.match(body.textContent, /The build's facts could not be read\./);
  assert.ok(body.querySelectorAll('.about-credits li').length > 0);
  window.close();
});
