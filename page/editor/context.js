// The editor's context: the one record of editor state, the values every
// group of page/editor/ shares, and the few services each of them uses (the
// native side, notices, marking the document changed, a delayed layout) with
// the event hook through which a higher group serves a lower one. Loaded
// before every other file of page/editor/; publishes `EditorContext`.
(function (root) {
  'use strict';

  const GAP = 24;                 // CSS pixels between pages on screen
  const AUTOSAVE_PAUSE = 2000;    // ms of quiet after an edit before the recovery copy is written
  const THEME_KEY = 'ruvivudod.theme';
  const RIBBON_KEY = 'ruvivudod.ribbonPosition';
  const RIBBON_COLLAPSED_KEY = 'ruvivudod.ribbonCollapsed';
  // The page layer inside the document frame. Stylesheets, layout and the print
  // rules all name it through this one constant.
  const PAGES_LAYER_ID = 'ruvivudod-pages';

  // File id -> the name a person chose the file by. Never emptied during the
  // page's life. A null-prototype record so an id can never meet an inherited key.
  // Written by core/title.js (remembered) and, for the launch file, boot/boot.js.
  const fileNames = Object.create(null);

  // The one record of editor state. Nothing replaces it; its fields are
  // overwritten. Every field is declared here; the comment names the file that
  // writes it (several, where each sets it for its own road).
  const state = {
    // The document
    path: '',                     // the open file's id, '' for a document never saved (files/files.js)
    docName: '',                  // the file's own name for display (files/files.js; boot/boot.js for the launch file)
    manifest: null,               // the open document's manifest, changed in place (files/files.js; core/edit.js for the form lock)
    parsed: null,                 // the document part as read, by PageDoc.parse (files/files.js)
    furniture: {},                // the document's headers and footers by role (files/files.js)
    sectionFurniture: {},         // each section's own headers and footers (files/files.js)
    carried: {},                  // parts of the file the editor does not own (files/files.js)
    carriedAssets: {},            // files carried with those parts, as data addresses (files/files.js)
    comments: [],                 // the document's comment threads (files/files.js)
    changes: {},                  // the document's tracked changes by id (files/files.js; typing/clipboard.js, ribbon/find.js mark into it)
    importNotes: [],              // what a Word import could not keep (files/files.js)
    lossAcknowledged: new Set(),  // loss sentences already shown for this document (files/files.js)
    openedWithRemovals: '',       // what sanitising took out when the document was opened (files/files.js)
    autoTitle: null,              // a title taken from the first heading, which follows it (core/title.js, files/files.js)
    fmt: null,                    // the format tracker, OrvelFormats.track (boot/boot.js)
    loaded: 0,                    // how many documents this page has loaded (files/files.js)
    revision: 0,                  // how many times the document was marked changed; never reset (core/title.js)
    dirty: false,                 // the document has unsaved changes (core/title.js, markDirty)
    recovered: false,             // the last recovery-copy write succeeded (files/recovery.js; files/files.js clears it)
    // The frame
    doc: null,                    // the frame's document (core/frame.js, mount)
    flow: null,                   // the flow element, the one region edited and saved (core/frame.js, mount)
    ready: false,                 // a document is mounted and may be edited (files/files.js, loadState)
    controlsWired: false,         // the ribbon, the File page and the panels answer (boot/boot.js; a new document takes typing before)
    spelling: null,               // the page's own spell checker on the frame, or null (layout/page-setup.js)
    spellMissing: false,          // the document's language has no dictionary for that checker
    fontsMoved: false,            // a font loaded before the document was ready (core/frame.js; files/files.js clears it)
    embeddedFontsListed: [],      // faces drawn from the document on screen only (core/frame.js)
    unlocked: false,              // the form lock was unlocked this session (core/edit.js; typing/events.js and files/files.js reset it)
    // Editing
    pastePlain: false,            // the next paste goes in as plain text (typing/shortcuts.js sets; typing/clipboard.js, ribbon/home.js clear)
    internalDrag: false,          // a drag that began inside the flow is in flight (typing/clipboard.js)
    allowRawInput: false,         // the engine's own insertion from a drop is let through (typing/clipboard.js)
    converting: null,             // the format a conversion job writes ('pdf', 'docx', 'orvd'), else null (convert.js)
    // Layout, all written by layout/layout.js (repaginate) unless named
    geom: null,                   // the page geometry of the document's page setup (files/files.js)
    pages: 1,                     // the number of pages of the last layout
    pageGeoms: null,              // the geometry each page was laid out with
    pageSections: null,           // the section of each page
    pageStarts: [],               // the blocks that begin the pages after the first
    unnamedAtOpen: null,          // the blocks the opened file gave no id, named as it opened (identifyBlocks)
    pageInfo: [],                 // per page: index, section, first of its section, number, label
    pageFinder: null,             // element -> its page number, from the last layout
    sectionLayout: null,          // where sections with their own paper are placed, or null
    reserveKey: '',               // the header and footer reserve of the last layout, as JSON
    headingByPage: [],            // the heading running at the top of each page
    headTops: null,               // per page, a header moved toward the paper's edge (layout/page-furniture.js)
    footBottoms: null,            // per page, a footer moved toward the paper's edge (layout/page-furniture.js)
    shortfalls: [],               // headers and footers taller than their reserve (layout/page-furniture.js)
    lastLayoutMs: 0,              // how long the last layout took, in ms
    documentHeight: 0,            // the frame's unscaled height in CSS px
    // Zoom, all written by layout/zoom.js
    zoom: 1,                      // the zoom chosen by hand, 0.25 to 2.5
    fitWidth: false,              // zoom to the width of the view
    fitPage: false,               // zoom to show a whole page
    paneFit: false,               // a side pane is open and the page is shown smaller beside it
    effectiveZoom: 1,             // the scale the frame is drawn at now
  };

  const TOAST_LIFE = 3600;  // ms; an error stays until it is dismissed

  // Shows a notice at the bottom right. kind: "error", "success", "info" or none.
  // Other notices go after TOAST_LIFE; an error (a refusal, a failure) stays until
  // the person dismisses it, so one that came while they looked away is still
  // there to read. Its dismiss button draws its cross from the stylesheet, so the
  // notice's text is the message alone.
  function toast(message, kind) {
    const box = el('toast-container');
    if (!box) return;
    const note = document.createElement('div');
    note.className = kind ? 'toast ' + kind : 'toast';
    note.textContent = String(message);
    box.appendChild(note);
    if (kind !== 'error') {
      setTimeout(() => note.remove(), TOAST_LIFE);
      return;
    }
    note.setAttribute('role', 'alert');
    const dismiss = document.createElement('button');
    dismiss.type = 'button';
    dismiss.className = 'toast-dismiss';
    dismiss.title = 'Dismiss';
    dismiss.setAttribute('aria-label', 'Dismiss');
    dismiss.addEventListener('click', () => note.remove());
    note.appendChild(dismiss);
  }

  function el(id) {
    return document.getElementById(id);
  }

  // The native side, through the page's one gateway. Resolves with the reply,
  // rejects with the command's error text.
  function invoke(cmd, args) {
    return DocIO.invoke(cmd, args || {});
  }

  function readStored(key) {
    try {
      return window.localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  function writeStored(key, value) {
    try {
      window.localStorage.setItem(key, value);
      return true;
    } catch {
      return false;
    }
  }

  // ---------------------------------------------------------------- document format

  function formatId() {
    return state.fmt ? state.fmt.get() : 'orvd';
  }

  function blockedToast(reason) {
    toast(reason, 'error');
  }

  // Whether the current format carries a feature; a blocked one is said as a toast.
  function featureAllowed(feature) {
    return OrvelFormats.allow('page', formatId(), feature, blockedToast);
  }

  // Puts every control the current format cannot carry out of reach, with its reason.
  function applyFormat() {
    OrvelFormats.apply(document, 'page', formatId(), { onBlocked: blockedToast });
  }

  // ---------------------------------------------------------------- the event hook

  // Handlers by name. A group answers a lower group's call by registering its
  // handler here when it loads; the lower group emits the name and gets the
  // last handler's result (undefined while none is registered).
  const handlers = Object.create(null);

  function on(name, handler) {
    if (!handlers[name]) handlers[name] = [];
    handlers[name].push(handler);
  }

  function emit(name, ...args) {
    let out;
    for (const handler of handlers[name] || []) out = handler(...args);
    return out;
  }

  // Marks the document changed (true) or unchanged (false): the title group's
  // markDirty keeps the save status and the window title in step.
  function markDirty(flag) {
    return emit('markDirty', flag);
  }

  // A layout pass after typing pauses (the layout group's scheduleRepaginate).
  function scheduleLayout(from) {
    return emit('scheduleLayout', from);
  }

  root.EditorContext = {
    GAP, AUTOSAVE_PAUSE, THEME_KEY, RIBBON_KEY, RIBBON_COLLAPSED_KEY, PAGES_LAYER_ID, fileNames, state,
    toast, el, invoke, readStored, writeStored, formatId, blockedToast, featureAllowed, applyFormat,
    markDirty, scheduleLayout, on, emit,
    // Shared values that change. Each is written by one file only (named after
    // it); every other file reads it, or calls a function of that file.
    ribbonCollapse: null,   // the ribbon collapse controller (ribbon/ribbon.js, wireRibbon)
    history: null,          // the open document's undo history (files/files.js, loadState)
    repagTimer: null,       // the pending delayed layout pass (layout/layout.js)
    autosaveTimer: null,    // the pending recovery-copy write (files/recovery.js)
    fileWatch: null,        // the changed-on-disk bar (boot/boot.js, boot): OrvelFileWatch.install
  conversionJob: null,    // the conversion job, when this process runs one (boot/boot.js, boot)
  };
})(typeof window !== 'undefined' ? window : globalThis);
