'use strict';
// The editor page's markup: static, every id once, no script outside its files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { JSDOM } = require('jsdom');
const { INDEX, scriptList, loadPage } = require('../lib/page-env.js');
const { PAGE_DIR } = require('../lib/serve-page.js');
const { assembleModule, JOINED_NAMES } = require('../lib/page-main.js');
const { editorScripts } = require('../lib/editor-env.js');

const doc = new JSDOM(INDEX).window.document;

const SCRIPT_ORDER = ['shell/titlebar', 'shell/icons', 'shell/context-menu', 'text', 'shell/account', 'shell/ulid',
  'shell/block-ids', 'page-doc', 'equations', 'charts', 'wrap', 'docmodel', 'markdown', 'spelling', 'spelling-dialog',
  'paste', 'doc-sanitise', 'paginate-geometry', 'paginate-plan', 'paginate-flow', 'paginate-caret', 'paginate-cut',
  'paginate-sections', 'paginate-measure', 'paginate-page-end', 'paginate-resume', 'paginate-pass', 'paginate',
  'page-view', 'margin-select', 'tables', 'table-resize', 'table-styles', 'block-memo', 'picture-sources',
  'commands/flow', 'commands/styles', 'commands/marks', 'commands/lists', 'commands/selecting', 'commands/insert',
  'commands/columns', 'commands/inline', 'commands/citations', 'commands/commands',
  'history', 'shell/clipboard-images', 'font-embed', 'font-producer', 'layout-stamp', 'docio', 'docx-payload',
  'docx-parts', 'outline', 'content-controls', 'doc-protect', 'line-numbers', 'tabs', 'live', 'comments', 'track',
  'shell/update-gate', 'updates', 'shell/ribbon-fit', 'shell/ribbon-collapse', 'shell/ribbon-slots',
  'shell/registry-menu', 'shell/ribbon-mobile', 'shell/loss-notice', 'shell/phone-clipboard', 'phone-commands',
  'page-menu', 'cite-sidebar', 'shell/panes', 'shell/wheel-zoom', 'shell/about', 'shell/close-guard', 'shell/reveal',
  'shell/name-in-documents', 'shell/file-watch', 'shell/formats', 'formats-page', 'phone-ribbon', 'phone-paper',
  'word-fonts', 'embedded-fonts', 'convert', ...editorScripts().map((s) => s.replace(/\.js$/, ''))];

const DIALOGS = ['password', 'note', 'caption', 'equation', 'chart', 'columns', 'xref', 'section', 'table', 'link',
  'anchor', 'setup', 'furniture', 'dictionaries', 'recover', 'import-notes', 'find'];

test('every id in the page is unique', () => {
  const seen = new Map();
  for (const node of doc.querySelectorAll('[id]')) seen.set(node.id, (seen.get(node.id) || 0) + 1);
  const repeated = [...seen].filter(([, n]) => n > 1).map(([id]) => id);
  assert.deepEqual(repeated, []);
  assert.ok(seen.size > 400, 'the page holds the ribbon, panes, File page and dialogs');
});

test('the page carries no inline script, handler attribute or script address', () => {
  for (const script of doc.querySelectorAll('script')) {
    assert.ok(script.getAttribute('src'), 'a script without src');
    assert.equal(script.textContent.trim(), '', 'a script with inline text');
  }
  for (const node of doc.querySelectorAll('*')) {
    for (const attr of node.attributes) {
      assert.ok(!/^on/i.test(attr.name), node.tagName + ' carries ' + attr.name);
      if (['href', 'src', 'action', 'formaction', 'xlink:href'].includes(attr.name)) {
        assert.ok(!/^\s*(javascript|vbscript|data):/i.test(attr.value), node.tagName + ' ' + attr.name + '=' + attr.value);
      }
    }
  }
});

test('the page\'s scripts load in the fixed order, the editor\'s last, and every file exists', () => {
  assert.deepEqual(scriptList(INDEX), SCRIPT_ORDER.map((s) => s + '.js'));
  for (const src of SCRIPT_ORDER) {
    if (JOINED_NAMES.includes(src)) assert.ok(assembleModule(src), src + '.js has no files in page/' + src + '/');
    else assert.ok(fs.existsSync(path.join(PAGE_DIR, src + '.js')), src + '.js is missing');
  }
  const sheets = Array.from(doc.querySelectorAll('head link[rel="stylesheet"]'), (l) => l.getAttribute('href'));
  assert.deepEqual(sheets, ['shell/theme.css', 'shell/ribbon.css', 'shell/chrome.css', 'shell/ribbon-collapse.css',
    'shell/ribbon-mobile.css', 'shell/titlebar.css', 'editor.css', 'phone.css']);
  for (const sheet of sheets) assert.ok(fs.existsSync(path.join(PAGE_DIR, sheet)), sheet + ' is missing');
});

test('the body holds the editor, File page, seventeen dialogs, update bar and notices in order', () => {
  const kids = Array.from(doc.body.children).filter((n) => n.tagName !== 'SCRIPT').map((n) => n.id);
  assert.deepEqual(kids, ['editor', 'backstage', ...DIALOGS.map((d) => 'modal-' + d), 'update-bar', 'toast-container']);
  assert.equal(doc.body.getAttribute('tabindex'), '-1');
  const editor = Array.from(doc.getElementById('editor').children, (n) => n.className);
  assert.deepEqual(editor, ['ribbon', 'update-bar reviewer-bar', 'editor-workspace', 'status-bar']);
  const workspace = Array.from(doc.querySelector('.editor-workspace').children, (n) => n.id || n.className);
  assert.deepEqual(workspace, ['doc-panel', 'outline-handle', 'editor-main', 'cite-handle', 'cite-sidebar', 'comments-pane']);
  assert.equal(doc.getElementById('doc-frame').hasAttribute('sandbox'), false);
});

test('dialogs start hidden by class, close through data-close, and Enter has one main button', () => {
  for (const name of DIALOGS) {
    const modal = doc.getElementById('modal-' + name);
    assert.equal(modal.className, 'modal hidden', name);
    assert.ok(modal.querySelector(':scope > .modal-content > .modal-header h3'), name + ' heading');
    const close = modal.querySelector('.modal-header .modal-close');
    assert.equal(Boolean(close), !['dictionaries', 'recover', 'import-notes'].includes(name), name + ' close button');
    if (close) assert.ok(close.hasAttribute('data-close'));
    for (const button of modal.querySelectorAll('button')) {
      if (button.textContent.trim() === 'Cancel') assert.ok(button.hasAttribute('data-close'), name + ' Cancel');
    }
    const footer = modal.querySelector('.modal-footer');
    assert.ok(footer.lastElementChild.classList.contains('btn-primary'), name + ' main button last');
  }
  assert.equal(doc.getElementById('modal-find').getAttribute('data-enter'), 'find-next');
  assert.equal(doc.querySelectorAll('[data-enter]').length, 1);
  assert.equal(doc.getElementById('modal-chart').querySelector('.modal-content').classList.contains('chart-modal'), true);
  assert.equal(doc.getElementById('modal-furniture').querySelector('.modal-content').classList.contains('modal-large'), true);
});

test('bars, panes and the File page start in their hidden states', () => {
  for (const id of ['reviewer-bar', 'update-bar', 'cite-handle', 'cite-sidebar', 'comments-pane', 'form-lock']) {
    assert.ok(doc.getElementById(id).hasAttribute('hidden'), id);
  }
  assert.ok(doc.getElementById('backstage').classList.contains('hidden'));
  assert.ok(doc.getElementById('backstage').hasAttribute('data-ov-below-caption'));
  assert.ok(doc.querySelector('.ribbon-tabs').hasAttribute('data-ov-caption-host'));
  const contextual = Array.from(doc.querySelectorAll('.ribbon-tab.contextual'), (t) => [t.dataset.tab, t.dataset.context, t.classList.contains('hidden')]);
  assert.deepEqual(contextual, [['ctx-table', 'table', true], ['ctx-textbox', 'textbox', true], ['ctx-image', 'image', true]]);
  const panels = Array.from(doc.querySelectorAll('.ribbon-panel'), (p) => p.dataset.tab);
  assert.deepEqual(panels, ['home', 'insert', 'layout', 'references', 'review', 'view', 'ctx-table', 'ctx-textbox', 'ctx-image']);
  assert.equal(doc.querySelector('.ribbon-panel.active').dataset.tab, 'home');
  const permanent = Array.from(doc.querySelectorAll('details[data-permanent]'), (d) => d.id || d.querySelector('[data-more-menu]').id);
  assert.deepEqual(permanent, ['style-more', 'insert-links-more']);
});

test('every script finds at load the globals it takes at load, and formats-page alone is a quiet no-op', () => {
  const page = loadPage({ only: SCRIPT_ORDER.filter((s) => !s.startsWith('editor/')).map((s) => s + '.js') });
  assert.deepEqual(page.errors, []);
  page.window.close();
  const alone = loadPage({ only: ['formats-page.js'] });
  assert.deepEqual(alone.errors, []);
  alone.window.close();
});

test('the layout test page\'s scripts, in its order, each find at load the globals they take', () => {
  const fixture = fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'paginate', 'index.html'), 'utf8');
  const only = scriptList(fixture).filter((s) => s.startsWith('/page/')).map((s) => s.slice('/page/'.length));
  const page = loadPage({ only });
  assert.deepEqual(page.errors, []);
  page.window.close();
});
