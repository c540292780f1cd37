'use strict';
// The editor's typing group and every group below it (page/editor/) loaded into a
// jsdom page with a context made for the test, and a document frame mounted
// beside it. For the logic of the frame's events, the shortcuts, the clipboard,
// the caret keeper and the form lock; what needs layout or the engine's editing
// commands is tested in the real engine.
const { JSDOM } = require('jsdom');
const { loadEditor } = require('../../lib/editor-env.js');
const { scriptList, keepSelectionOnFocus, INDEX } = require('../../lib/page-env.js');
const { pageScript, PAGE_DIR } = require('../../lib/page-main.js');
const { bodyHtml } = require('../../lib/ribbon-env.js');

// The page modules, in the page's own order (the editor's files are loaded by loadEditor).
const MODULES = scriptList(INDEX).filter((src) => !src.startsWith('editor/'));

// The product's own markup: the editor column, the dialogs and the toasts of
// page/index.html, as the ribbon's tests read it.
const PAGE = '<!doctype html><html><body>' + bodyHtml() + '</body></html>';

// What the typing group's tests watch, the answers of the groups not loaded
// (the ribbon, the files), and the doubles for the work that needs the real
// engine or a person: a layout pass, printing, the dialogs.
function editorOptions(log, win) {
  const note = (...entry) => () => { log.push(entry); };
  return {
    groups: ['typing'],
    context: {
      toast(message, kind) { log.push(['toast', message, kind || '']); },
      // The document is marked changed; the title and the recovery copy are not this test's.
      markDirty(flag) { win.EditorContext.state.dirty = flag; log.push(['dirty', flag]); },
      scheduleLayout: note('layout'),
    },
    answers: {
      save(as) { log.push(['save', Boolean(as)]); },
      openBrowse: note('open'),
      closeAllModals() { win.document.querySelectorAll('.modal').forEach((m) => m.classList.add('hidden')); },
      syncRibbonState() {},
      closeRibbonMenus() {},
      bindPainter() {},
      layoutIfPending() {},
      dialogKeyInFrame() {},
      openFind(field) { log.push(['find', field]); },
    },
    doubles: {
      EditorLayout: { repaginate: note('repaginate'), layoutAfterFrame: note('layout') },
      EditorPageSetup: { printDocument: note('print'), openFurnitureDialog(kind) { log.push(['dialog', kind]); } },
      EditorInsertDialogs: { openEquation: note('dialog', 'equation'), openChart: note('dialog', 'chart') },
      EditorDocumentDialogs: { openSectionDialog(id) { log.push(['dialog', 'section', id]); }, openNoteEditor(id) { log.push(['dialog', 'note', id]); } },
    },
  };
}

function makeEditor(options = {}) {
  const page = new JSDOM(PAGE, { runScripts: 'outside-only', pretendToBeVisual: true });
  const win = page.window;
  for (const src of MODULES) win.eval(pageScript(src, PAGE_DIR) + '\n//# sourceURL=' + src);
  const log = [];
  const made = editorOptions(log, win);
  Object.assign(made.context, options.context);
  const { ctx, E: published } = loadEditor(win, made);
  // The published members, the undo history of the open document and the log.
  const own = { state: ctx.state, log, history: () => ctx.history };
  const E = new Proxy({}, { get: (_, key) => (key in own ? own[key] : published[key]) });
  const editor = { page, win, E, ctx, log, state: ctx.state };

  // Mounts a document part in a frame of its own, with the frame's rules for the
  // live parts, as the page core's mount does.
  editor.mount = (flowHtml, manifest = { page: { size: 'A4' } }) => {
    const frame = new JSDOM('<!doctype html><html lang="en"><head><style>' + E.liveCss + '</style></head>' +
      '<body><div id="flow" class="flow" contenteditable="true">' + flowHtml + '</div></body></html>', { pretendToBeVisual: true });
    frame.window.focus = () => {};
    keepSelectionOnFocus(frame.window);
    const doc = frame.window.document;
    const flow = doc.getElementById('flow');
    editor.frame = frame;
    editor.doc = doc;
    editor.flow = flow;
    editor.engine = [];
    doc.execCommand = (cmd, ui, value) => { editor.engine.push(value === undefined ? [cmd] : [cmd, value]); return false; };
    doc.queryCommandState = () => false;
    E.state.doc = doc;
    E.state.flow = flow;
    E.state.manifest = manifest;
    E.state.loaded += 1;
    win.Commands.init(flow, doc);
    E.wireFrame(doc);
    E.state.ready = true;
    E.state.unlocked = false;
    const h = E.editorHistory();
    ctx.history = h;
    h.reset();
    E.showFormLock();
    editor.log.length = 0;
    return editor;
  };

  editor.select = (node, offset, endNode, endOffset) => {
    const sel = editor.frame.window.getSelection();
    const r = editor.doc.createRange();
    r.setStart(node, offset);
    if (endNode) r.setEnd(endNode, endOffset); else r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  };
  editor.range = () => {
    const sel = editor.frame.window.getSelection();
    return sel.rangeCount ? sel.getRangeAt(0) : null;
  };
  // Puts the caret at the "|" in the flow's text (removing the mark).
  editor.caretAtMark = () => {
    const walker = editor.doc.createTreeWalker(editor.flow, 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const i = n.data.indexOf('|');
      if (i >= 0) { n.deleteData(i, 1); editor.select(n, i); return; }
    }
    throw new Error('no caret mark');
  };
  editor.key = (key, init = {}, target) => {
    const W = editor.frame.window;
    const e = new W.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
    if (init.keyCode !== undefined) Object.defineProperty(e, 'keyCode', { value: init.keyCode });
    (target || editor.flow).dispatchEvent(e);
    return e;
  };
  editor.input = (type, init = {}) => {
    const W = editor.frame.window;
    const e = new W.InputEvent('beforeinput', { inputType: type, bubbles: true, cancelable: true, ...init });
    editor.flow.dispatchEvent(e);
    return e;
  };
  editor.html = () => editor.flow.innerHTML;
  editor.toasts = () => JSON.parse(JSON.stringify(editor.log.filter((l) => l[0] === 'toast').map((l) => l[1])));
  return editor;
}

module.exports = { makeEditor };
