'use strict';
// A page with the ribbon's markup, its shell scripts and the editor's files up
// to the ribbon (page/editor/, all but boot), in jsdom or as text for a real
// engine. The test's context and doubles on the loaded files' objects record
// what the ribbon asked of the rest (edit, toast, the undo history, the
// command layer) instead of doing it.
const fs = require('fs');
const path = require('path');
const { docModelWith } = require('./page-main.js');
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

const SHELL_SCRIPTS = ['page/shell/ribbon-fit.js', 'page/shell/ribbon-collapse.js', 'page/shell/wheel-zoom.js',
  'page/shell/phone-clipboard.js', 'page/page-view.js', 'page/margin-select.js', 'page/track.js',
  'page/shell/ulid.js', 'page/shell/block-ids.js', 'page/equations.js', 'page/charts.js', 'page/wrap.js', 'page/live.js',
  'page/tables.js', 'page/shell/registry-menu.js', 'page/phone-commands.js', 'page/page-menu.js', 'page/paginate-flow.js', 'page/outline.js'];

// The page modules the editor's files read as they load, after the shell
// scripts and before the docmodel and the editor.
const MODULE_SCRIPTS = ['page/block-memo.js', 'page/picture-sources.js', 'page/commands.js'];

// The doubles, run in a scope of their own once the context has loaded and
// before the other files: the context's members among them are put on the
// context, the answers to a lower group's emits are registered in place of the
// higher group's, and the rest go on the loaded files' objects (doubled.js
// below). `window.__log` records every undo step, modified mark, layout
// request and toast in order.
const PRELUDE = String.raw`
const ctx = EditorContext;
const state = Object.assign(ctx.state, { manifest: {} });
const log = window.__log = [];
ctx.history = {
  commit(label) { log.push(['commit', label]); },
  undo() { log.push(['undo']); },
  redo() { log.push(['redo']); },
};
function el(id) { return document.getElementById(id); }
function toast(message) { log.push(['toast', message]); }
function openModal(id) { el(id).classList.remove('hidden'); }
function closeModal(id) { el(id).classList.add('hidden'); }
function markDirty(flag) { log.push(['dirty', flag]); }
function scheduleRepaginate() { log.push(['layout']); }
function whenShown(fn) { fn(); }
function mathFaceNow() { log.push(['math face']); return Promise.resolve(); }
function mathFontFace() { return Promise.resolve(null); }
function focusFlow() { log.push(['focus']); if (state.flow) state.flow.focus(); }
function invoke(cmd, args) { return window.__invoke ? window.__invoke(cmd, args) : Promise.reject(new Error('no native side')); }
function pickFile(name, extensions) { log.push(['pick', name, extensions]); return Promise.resolve(window.__picked || null); }
function repaginate() { log.push(['repaginate']); }
function readStored(key) { try { return window.localStorage.getItem(key); } catch { return null; } }
function writeStored(key, value) { try { window.localStorage.setItem(key, value); return true; } catch { return false; } }
function cutToLimit(text, limit) { return text.slice(0, limit); }
function failureText(err) { return err && typeof err.message === 'string' ? err.message : String(err); }
const FORM_LOCKED_MESSAGE = 'This form is locked. Only its fields can be filled in.';
function formLocked() { return !!window.__locked; }
function tracking() { return !!window.__tracking; }
function trackAuthor() { return window.__author || ''; }
// The Review tab's tracking and comment controls are bound by the review work,
// tested with the whole page.
function wireReview() {}
function currentPage() { return 1; }
function frameWidth() { return state.geom ? state.geom.width : 0; }
const BUNDLED_FAMILY = 'Noto Sans';
const RIBBON_COLLAPSED_KEY = 'ruvivudod.ribbonCollapsed';
const NOT_AVAILABLE = 'Not available yet.';
function notAvailable(what) { toast(what ? what + ' is not available in this build yet.' : NOT_AVAILABLE); }
// A feature named in window.__refused is one the document's format cannot carry.
function featureAllowed(feature) {
  if (!(window.__refused || []).includes(feature)) return true;
  toast('refused: ' + feature);
  return false;
}
function applySpelling() { log.push(['spelling']); }
function toggleTheme() { log.push(['theme']); }
function setRibbonPosition(where) { log.push(['ribbon', where]); }
function showBackstage(show) { log.push(['file page', show]); }
function backstageOpen() { return false; }
function forgetTabBeforeBackstage() {}
function scrollToElement() {}
function wirePageSetup() {}
const GAP = 24;
function repaginate() { log.push(['repaginate']); }
function paintPages(gap) { log.push(['paint', gap]); }
function openDictionaries() { log.push(['dictionaries']); }
function languageName() { return 'Welsh'; }
function captureCiteSelection() { log.push(['capture']); }
function frameSelection() { return state.doc ? state.doc.defaultView.getSelection() : null; }
function selectRange(range) { const sel = frameSelection(); sel.removeAllRanges(); sel.addRange(range); }
function selectUnit(unit) { const r = state.doc.createRange(); r.selectNode(unit); selectRange(r); }
// The engine's caret at a point: jsdom lays nothing out, so a test puts it.
function caretRangeAt() { return window.__caretAt ? window.__caretAt() : null; }
// The derived content: the real module, with its placing and captions
// doubled for the contents list and caption tests.
const Live = {
  ...window.Live,
  newContents(doc) { const n = doc.createElement('nav'); n.className = 's-contents'; return n; },
  placeAtCaret(flow, doc, node) {
    const block = Commands.selectedBlocks()[0];
    if (block) block.after(node); else flow.appendChild(node);
  },
  insertCaption(flow, doc, kind, text) { log.push(['caption', kind, text]); },
};
function pickedImage() {
  const sel = state.doc && state.doc.defaultView.getSelection();
  if (!sel || !sel.rangeCount) return null;
  const r = sel.getRangeAt(0);
  if (r.startContainer !== r.endContainer || r.endOffset - r.startOffset !== 1) return null;
  const node = r.startContainer.childNodes[r.startOffset];
  return node && node.nodeName === 'IMG' && state.flow.contains(node) ? node : null;
}
const syncRibbonState = () => EditorRibbonState.syncRibbonState();
function edit(label, fn) {
  return function (...args) {
    if (!state.ready) return;
    if (formLocked()) { toast(FORM_LOCKED_MESSAGE); return; }
    ctx.history.commit(label);
    fn(...args);
    markDirty(true);
    scheduleRepaginate();
    syncRibbonState();
  };
}
const BLOCK_TABLE = {
  title: { tag: 'H1', cls: 's-title', label: 'Title' }, subtitle: { tag: 'P', cls: 's-subtitle', label: 'Subtitle' },
  h1: { tag: 'H1', cls: 's-h1', label: 'Heading 1' }, h2: { tag: 'H2', cls: 's-h2', label: 'Heading 2' },
  h3: { tag: 'H3', cls: 's-h3', label: 'Heading 3' }, h4: { tag: 'H4', cls: 's-h4', label: 'Heading 4' },
  h5: { tag: 'H5', cls: 's-h5', label: 'Heading 5' }, h6: { tag: 'H6', cls: 's-h6', label: 'Heading 6' },
  body: { tag: 'P', cls: 's-body', label: 'Body' }, quote: { tag: 'BLOCKQUOTE', cls: 's-quote', label: 'Quote' },
  code: { tag: 'PRE', cls: 's-code', label: 'Code' }, caption: { tag: 'P', cls: 's-caption', label: 'Caption' },
};
// The command layer's selection reading, as far as the ribbon uses it; every
// operation that edits is recorded, not performed.
const Commands = window.Commands = (function (real) {
  const calls = window.__commands = [];
  function range() {
    const sel = state.doc && state.doc.defaultView.getSelection();
    if (!sel || !sel.rangeCount) return null;
    const r = sel.getRangeAt(0);
    return state.flow.contains(r.commonAncestorContainer) || r.commonAncestorContainer === state.flow ? r : null;
  }
  function blockOf(node) {
    let n = node && node.nodeType === 3 ? node.parentNode : node;
    while (n && n.parentNode && n.parentNode !== state.flow) n = n.parentNode;
    return n && n.parentNode === state.flow ? n : null;
  }
  function selectedBlocks() {
    const r = range();
    if (!r) return [];
    const a = blockOf(r.startContainer);
    const b = blockOf(r.endContainer) || a;
    if (!a) return [];
    const out = [];
    for (let n = a; n; n = n.nextElementSibling) {
      if (!n.hasAttribute('data-orvelpage-generated')) out.push(n);
      if (n === b) break;
    }
    return out;
  }
  function currentStyle() {
    const b = selectedBlocks()[0];
    if (!b) return null;
    return Object.keys(BLOCK_TABLE).find((k) => BLOCK_TABLE[k].tag === b.nodeName && b.classList.contains(BLOCK_TABLE[k].cls)) || null;
  }
  // Selecting, counting, list numbering and citation fields are the command
  // layer's own, run on the mounted flow.
  const own = (op) => (...args) => { real.init(state.flow, state.doc); return real[op](...args); };
  const api = { BLOCK_STYLES: BLOCK_TABLE, blockOf, selectedBlocks, currentStyle,
    selectAll: own('selectAll'), selectSimilar: own('selectSimilar'), wordCount: own('wordCount'),
    columnsAtSelection: own('columnsAtSelection'), anchorName: own('anchorName'),
    numbering: own('numbering'), citationKeys: own('citationKeys'), citationPart: own('citationPart'),
    removeFromCitation: own('removeFromCitation'),
    copyFormat() { return range() ? { bold: true } : null; } };
  ['applyStyle', 'align', 'bold', 'italic', 'underline', 'strike', 'superscript', 'subscript', 'clearFormat',
    'fontFamily', 'fontSize', 'textColour', 'highlight', 'toggleList', 'indent', 'pasteFormat',
    'insertBlock', 'insertImage', 'insertTable', 'insertRule', 'insertCard', 'insertAccordion', 'insertGallery',
    'insertEquation', 'setEquation', 'insertChart', 'setChart', 'insertTextBox', 'insertPageBreak', 'insertColumns',
    'setColumns', 'insertSidebar', 'setSidebar', 'removeColumns', 'insertBadge', 'insertButton', 'insertAnchor',
    'insertLink', 'insertDate', 'lineHeight', 'firstLine', 'spaceAfter', 'keepWithNext', 'keepTogether']
    .forEach((op) => { api[op] = (...args) => { calls.push([op, ...args]); }; });
  return api;
})(window.Commands);
const Paginate = { saveCaret() { return null; }, restoreCaret() {}, normalise() {}, keepWithNext(b) { return /^H[1-6]$/.test(b.nodeName) || b.classList.contains('s-title') || b.classList.contains('s-subtitle') || b.hasAttribute('data-keep-with-next'); } };
`;

// Every function the doubles declare, by name, is put where the editor keeps
// that name: on the context before the files read it, as the answer to its
// emit, and on the loaded object that publishes it.
function doubled(prelude) {
  const names = Array.from(prelude.matchAll(/^(?:function (\w+)|const (\w+) = )/gm), (m) => m[1] || m[2])
    .filter((n) => !['ctx', 'state', 'log', 'Commands', 'Paginate', 'Live', 'BLOCK_TABLE', 'syncRibbonState'].includes(n));
  return {
    before: 'const doubles = { ' + names.join(', ') + ' };\n' +
      'for (const [k, v] of Object.entries(doubles)) if (k in ctx) ctx[k] = v;\n' +
      'const on = ctx.on;\nctx.on = (k, h) => { if (!(k in doubles)) on(k, h); };\n' +
      'for (const [k, v] of Object.entries(doubles)) if (typeof v === \'function\') on(k, v);\nwindow.__doubles = doubles;\n' +
      'window.Paginate = Paginate;\nwindow.Live = Live;\n',
    after: 'for (const [k, v] of Object.entries(window.__doubles)) {\n' +
      '  for (const name of Object.keys(window)) if (/^Editor/.test(name) && name !== \'EditorContext\' && window[name] && k in window[name]) window[name][k] = v;\n}\n',
  };
}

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

// The editor's scripts up to the ribbon, as text: the context, the doubles,
// every other file, the doubles put on the files' objects, the test's handle.
function mainText() {
  const [context, ...rest] = scriptsFor(['ribbon']);
  const { before, after } = doubled(PRELUDE);
  return [read('page/' + context), '(function () {\n' + PRELUDE + before + '})();',
    ...rest.map((src) => read('page/' + src)), '(function () {\n' + after + '})();', EXPORTS].join('\n');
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
  if (o.beforeScripts) o.beforeScripts(win);
  SHELL_SCRIPTS.forEach((s) => win.eval(read(s)));
  MODULE_SCRIPTS.forEach((s) => win.eval(read(s)));
  docModelWith(win);
  win.eval(mainText());
  return win;
}

// Mounts a flow into the page's frame and marks the document ready.
function mountFlow(win, html) {
  const frame = win.document.getElementById('doc-frame');
  const doc = frame.contentDocument;
  doc.body.innerHTML = '<div id="flow" contenteditable="true">' + html + '</div>';
  // jsdom has no window focus; the page only needs the call to exist.
  doc.defaultView.focus = () => {};
  // Nor editing commands: they are recorded.
  doc.execCommand = (command) => { win.__log.push(['exec', command]); return true; };
  const m = win.__main;
  m.state.doc = doc;
  m.state.flow = doc.getElementById('flow');
  m.state.ready = true;
  return doc;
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

module.exports = { ROOT, bodyHtml, mainText, makePage, mountFlow, select, MODULE_SCRIPTS, SHELL_SCRIPTS, read };
