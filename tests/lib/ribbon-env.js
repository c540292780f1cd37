'use strict';
// A page with the ribbon's markup, every page module and the editor's files up
// to the ribbon (page/editor/, all but boot), in jsdom or as text for a real
// engine. The files run for real; the test's context records the services it
// watches (notices, modified marks, delayed layouts, undo steps, the native
// side), the command layer's edits are recorded as they run, and a layout
// pass, which needs the engine, is recorded instead of done.
const fs = require('fs');
const path = require('path');
const { pageScript, PAGE_DIR } = require('./page-main.js');
const { scriptList, installGeometry, keepSelectionOnFocus, INDEX } = require('./page-env.js');
const { scriptsFor } = require('./editor-env.js');

const ROOT = path.join(__dirname, '..', '..');

function read(rel) {
  return fs.readFileSync(path.join(ROOT, rel), 'utf8');
}

// The editor column (the ribbon, the workspace and the status bar), the
// dialogs and the toasts, cut from page/index.html: the tests follow the
// product's markup instead of a copy of it.
function bodyHtml() {
  const { JSDOM } = require('jsdom');
  const doc = new JSDOM(read('page/index.html')).window.document;
  const part = (selector) => {
    const node = doc.querySelector(selector);
    if (!node) throw new Error('page/index.html has no ' + selector);
    return node.outerHTML;
  };
  const dialogs = Array.from(doc.querySelectorAll('body > .modal'), (m) => m.outerHTML).join('');
  return '<div id="editor">' + part('#editor > .ribbon') + part('#editor > .editor-workspace') +
    part('#editor > .status-bar') + '</div>' + dialogs + part('#toast-container');
}

// The page modules, in the page's own order: every script page/index.html
// lists but the editor's files (the joined DocModel as it is served).
const PAGE_SCRIPTS = scriptList(INDEX).filter((src) => !src.startsWith('editor/'));

// The test's context, run once the real context has loaded and before any
// other editor file reads it: the services a test watches are recorded in
// `window.__log` in order (each notice, modified mark, delayed layout and undo
// step), and the native side is the test's `window.__invoke` (none: every
// command is refused), each call logged as ['invoke', command].
const CONTEXT = String.raw`
const ctx = EditorContext;
const log = window.__log = [];
ctx.state.manifest = {};
ctx.history = {
  commit(label) { log.push(['commit', label]); },
  undo() { log.push(['undo']); },
  redo() { log.push(['redo']); },
};
// A format that cannot carry a feature named in window.__refused refuses it
// (the page's two formats carry every control's feature).
const allowed = ctx.featureAllowed;
Object.assign(ctx, {
  featureAllowed(feature) {
    if (!(window.__refused || []).includes(feature)) return allowed(feature);
    ctx.toast('refused: ' + feature);
    return false;
  },
  toast(message) { log.push(['toast', String(message)]); },
  markDirty(flag) { log.push(['dirty', flag]); },
  scheduleLayout() { log.push(['layout']); },
  invoke(cmd, args) {
    log.push(['invoke', cmd]);
    return window.__invoke ? Promise.resolve().then(() => window.__invoke(cmd, args)) : Promise.reject('no native side');
  },
});
`;

// The command layer's operations that edit, each call recorded in
// `window.__commands` as [operation, ...arguments] before the real one runs.
const RECORDED = ['applyStyle', 'align', 'bold', 'italic', 'underline', 'strike', 'superscript', 'subscript', 'clearFormat',
  'fontFamily', 'fontSize', 'textColour', 'highlight', 'toggleList', 'indent', 'pasteFormat',
  'insertBlock', 'insertImage', 'insertTable', 'insertRule', 'insertCard', 'insertAccordion', 'insertGallery',
  'insertEquation', 'setEquation', 'insertChart', 'setChart', 'insertTextBox', 'insertPageBreak', 'insertColumns',
  'setColumns', 'insertSidebar', 'setSidebar', 'removeColumns', 'insertBadge', 'insertButton', 'insertAnchor',
  'insertLink', 'insertDate', 'lineHeight', 'firstLine', 'spaceAfter', 'keepWithNext', 'keepTogether'];

const RECORD = String.raw`
const calls = window.__commands = [];
for (const op of ${JSON.stringify(RECORDED)}) {
  const real = Commands[op];
  Commands[op] = (...args) => {
    calls.push([op, ...args]);
    return real(...args);
  };
}
`;

// What needs the engine, put on the loaded files' objects: a layout pass
// (jsdom lays nothing out), logged as ['repaginate'].
const DOUBLES = String.raw`
EditorLayout.repaginate = () => { window.__log.push(['repaginate']); };
`;

// The test's handle: every member the editor's files publish, by name, and
// the context's state and undo history.
const EXPORTS = String.raw`
window.__main = new Proxy({
  state: EditorContext.state,
  setCiteSidebar: (v) => { EditorCitations.citeSidebar = v; },
  getFindFrom: () => EditorFind.findFrom,
  setFindFrom: (v) => { EditorFind.findFrom = v; },
  setHistory: (h) => { EditorContext.history = h; },
}, {
  get(own, key) {
    if (key in own) return own[key];
    for (const name of Object.keys(window)) {
      if (/^Editor/.test(name) && name !== 'EditorContext' && window[name] && key in window[name]) return window[name][key];
    }
    return undefined;
  },
});
`;

// The editor's scripts up to the ribbon, as text, to run after the page
// modules: the command layer's recording, the context, the test's context,
// every other file, the doubles, the test's handle.
function mainText() {
  const [context, ...rest] = scriptsFor(['ribbon']);
  return ['(function () {\n' + RECORD + '})();', read('page/' + context), '(function () {\n' + CONTEXT + '})();',
    ...rest.map((src) => read('page/' + src)), '(function () {\n' + DOUBLES + '})();', EXPORTS].join('\n');
}

// A jsdom window with the page (the fixture's, or `body` given as markup),
// the shell scripts run and the editor loaded (not yet wired).
function makePage(options) {
  const { JSDOM } = require('jsdom');
  const o = options || {};
  const body = o.body === undefined ? bodyHtml() : o.body;
  const dom = new JSDOM('<!DOCTYPE html><html><head></head><body>' + body + '</body></html>', {
    runScripts: 'outside-only', pretendToBeVisual: true, url: 'http://localhost/',
  });
  const win = dom.window;
  installGeometry(win);
  // The page's own files, as the program's scheme serves them; nothing else.
  win.fetch = (url) => {
    const rel = new win.URL(String(url), win.location.href).pathname.replace(/^\/+/, '');
    const file = path.join(ROOT, 'page', rel);
    const ok = file.startsWith(path.join(ROOT, 'page') + path.sep) && fs.existsSync(file);
    const bytes = ok ? fs.readFileSync(file) : Buffer.alloc(0);
    return Promise.resolve({
      ok, status: ok ? 200 : 404,
      text: () => Promise.resolve(bytes.toString('utf8')),
      arrayBuffer: () => Promise.resolve(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)),
    });
  };
  if (o.beforeScripts) o.beforeScripts(win);
  for (const src of PAGE_SCRIPTS) win.eval(pageScript(src, PAGE_DIR) + '\n//# sourceURL=' + src);
  win.eval(mainText());
  return win;
}

// Mounts a flow into the page's frame and marks the document ready, in place of
// the frame's mount (which waits for the engine to load the part): the state
// and the command layer are given the flow.
function mountFlow(win, html) {
  const frame = win.document.getElementById('doc-frame');
  const doc = frame.contentDocument;
  installGeometry(frame.contentWindow);
  doc.body.innerHTML = '<div id="flow" contenteditable="true">' + html + '</div>';
  // jsdom has no window focus; the page only needs the call to exist.
  doc.defaultView.focus = () => {};
  keepSelectionOnFocus(doc.defaultView);
  // Nor editing commands: they are recorded.
  doc.execCommand = (command) => { win.__log.push(['exec', command]); return true; };
  const m = win.__main;
  m.state.doc = doc;
  m.state.flow = doc.getElementById('flow');
  m.state.ready = true;
  win.Commands.init(m.state.flow, doc);
  return doc;
}

// Gives the open document a Word form lock that is on (the manifest's
// protection, as a Word form carries it), or takes it away.
function lockForm(win, locked = true) {
  const state = win.__main.state;
  if (locked) state.manifest.protection = { edit: 'forms', enforced: true };
  else delete state.manifest.protection;
}

function select(doc, startNode, startOffset, endNode, endOffset) {
  const r = doc.createRange();
  r.setStart(startNode, startOffset);
  r.setEnd(endNode === undefined ? startNode : endNode, endOffset === undefined ? startOffset : endOffset);
  const sel = doc.defaultView.getSelection();
  sel.removeAllRanges();
  sel.addRange(r);
  return r;
}

module.exports = { ROOT, bodyHtml, mainText, makePage, mountFlow, lockForm, select, PAGE_SCRIPTS, read };
