'use strict';
// The editor's typing group and every group below it (page/editor/) loaded into a
// jsdom page with a context made for the test, and a document frame mounted
// beside it. For the logic of the frame's events, the shortcuts, the clipboard,
// the caret keeper and the form lock; what needs layout or the engine's editing
// commands is tested in the real engine.
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { loadEditor } = require('../../lib/editor-env.js');
const { paginateScripts } = require('../../lib/page-env.js');

const ROOT = path.join(__dirname, '..', '..', '..');
const read = (p) => fs.readFileSync(path.join(ROOT, p), 'utf8');

const MODULES = ['page/base64.js', 'page/page-doc.js', 'page/shell/ulid.js', 'page/shell/block-ids.js', 'page/paste.js', 'page/doc-sanitise.js', ...paginateScripts(), 'page/page-view.js',
  'page/margin-select.js', 'page/wrap.js', 'page/tables.js', 'page/table-resize.js', 'page/block-memo.js', 'page/picture-sources.js', 'page/commands.js', 'page/history.js',
  'page/shell/clipboard-images.js', 'page/tabs.js', 'page/content-controls.js', 'page/doc-protect.js', 'page/comments.js',
  'page/track.js', 'page/outline.js'];

const PAGE = `<!doctype html><html><body>
<div id="form-lock" hidden><button id="form-unlock">Unlock for editing</button><button id="form-remove-lock">Remove protection</button></div>
<div class="ribbon-panel" data-tab="home"></div><div class="ribbon-panel" data-tab="review"></div><div class="ribbon-panel" data-tab="view"></div>
<button id="btn-protect-form">Protect form</button><button id="btn-unprotect-form" disabled>Remove protection</button>
<button id="btn-undo"></button><button id="btn-redo"></button><input id="image-alt">
<div id="doc-scroll"></div>
<div class="modal hidden" id="modal-password"><h3 id="password-title">Password</h3><p id="password-message"></p>
<input type="password" id="password-input"><label id="password-again-row"><input type="password" id="password-again"></label>
<p id="password-error" role="alert" hidden></p><button id="password-ok">OK</button></div>
</body></html>`;

// What the typing group's tests watch, and the doubles for the work that needs
// the real engine: a layout pass, the dialogs, the ribbon, the files.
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
      EditorLayout: { repaginate: note('repaginate'), layoutAfterFrame: note('layout'), noteInputLag() {}, blockAtCaret: () => null },
      EditorPageSetup: { printDocument: note('print'), openFurnitureDialog(kind) { log.push(['dialog', kind]); } },
      EditorFrame: { keepTripleClickInBlock: note('triple') },
      EditorCitations: { rememberCitationSignature() {} },
      EditorInsertDialogs: { openEquation: note('dialog', 'equation'), openChart: note('dialog', 'chart') },
      EditorDocumentDialogs: { openSectionDialog(id) { log.push(['dialog', 'section', id]); }, openNoteEditor(id) { log.push(['dialog', 'note', id]); } },
      EditorZoom: { setZoom(z) { log.push(['zoom', Math.round(z * 100) / 100]); } },
    },
  };
}

function makeEditor(options = {}) {
  const page = new JSDOM(PAGE, { runScripts: 'outside-only', pretendToBeVisual: true });
  const win = page.window;
  for (const m of MODULES) win.eval(read(m));
  const log = [];
  const made = editorOptions(log, win);
  Object.assign(made.context, options.context);
  const { ctx, E: published } = loadEditor(win, made);
  // The published members, the undo history of the open document and the log.
  const own = { state: ctx.state, log, history: () => ctx.history };
  const E = new Proxy({}, { get: (_, key) => (key in own ? own[key] : published[key]) });
  const editor = { page, win, E, ctx, log, state: ctx.state };

  // Mounts a document part in a frame of its own, as the page core's mount does.
  editor.mount = (flowHtml, manifest = { page: { size: 'A4' } }) => {
    const frame = new JSDOM('<!doctype html><html lang="en"><head><style>.flow ol.s-footnotes[data-note-kind="foot"]{display:none}</style></head>' +
      '<body><div id="flow" class="flow" contenteditable="true">' + flowHtml + '</div></body></html>', { pretendToBeVisual: true });
    frame.window.focus = () => {};
    // The engine keeps a selection that already lies in the editing host it focuses;
    // jsdom moves it to the host's start.
    const focus = frame.window.HTMLElement.prototype.focus;
    frame.window.HTMLElement.prototype.focus = function (...args) {
      const sel = frame.window.getSelection();
      const kept = sel.rangeCount && this.contains(sel.getRangeAt(0).startContainer) ? sel.getRangeAt(0).cloneRange() : null;
      focus.apply(this, args);
      if (kept) { sel.removeAllRanges(); sel.addRange(kept); }
    };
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
