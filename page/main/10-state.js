// The main module's shared values and the one record of editor state.
//
// Every file of page/main/ shares one function scope (the build wraps them in
// one strict IIFE), so what is declared here is visible to all of them and to
// nothing else.

const GAP = 24;                 // CSS pixels between pages on screen
const AUTOSAVE_PAUSE = 2000;    // ms of quiet after an edit before the recovery copy is written
const THEME_KEY = 'ruvivudod.theme';
const RIBBON_KEY = 'ruvivudod.ribbonPosition';
const RIBBON_COLLAPSED_KEY = 'ruvivudod.ribbonCollapsed';
// The page layer inside the document frame. Stylesheets, layout and the print
// rules all name it through this one constant.
const PAGES_LAYER_ID = 'ruvivudod-pages';

// Shared values that change. Each is written by one file only (named after
// it); every other file reads it, or calls a function of that file.
let ribbonCollapse = null;      // the ribbon collapse controller (80-ribbon.js, wireRibbon)
let history = null;             // the open document's undo history (60-files.js, loadState)
let repagTimer = null;          // the pending delayed layout pass (70-layout.js)
let autosaveTimer = null;       // the pending recovery-copy write (61-recovery.js)
let fileWatch = null;           // the changed-on-disk bar (90-boot.js, boot): OrvelFileWatch.install
let conversionJob = null;       // the conversion job, when this process runs one (90-boot.js, boot)

// File id -> the name a person chose the file by. Never emptied during the
// page's life. A null-prototype record so an id can never meet an inherited key.
// Written by 40-title.js (remembered) and, for the launch file, 90-boot.js.
const fileNames = Object.create(null);

// The one record of editor state. Nothing replaces it; its fields are
// overwritten. Every field is declared here; the comment names the file that
// writes it (several, where each sets it for its own road).
const state = {
  // The document
  path: '',                     // the open file's id, '' for a document never saved (60-files.js)
  docName: '',                  // the file's own name for display (60-files.js; 90-boot.js for the launch file)
  manifest: null,               // the open document's manifest, changed in place (60-files.js; 50-edit.js for the form lock)
  parsed: null,                 // the document part as read, by PageDoc.parse (60-files.js)
  furniture: {},                // the document's headers and footers by role (60-files.js)
  sectionFurniture: {},         // each section's own headers and footers (60-files.js)
  carried: {},                  // parts of the file the editor does not own (60-files.js)
  carriedAssets: {},            // files carried with those parts, as data addresses (60-files.js)
  comments: [],                 // the document's comment threads (60-files.js)
  changes: {},                  // the document's tracked changes by id (60-files.js; 53-clipboard.js, 83-find.js mark into it)
  importNotes: [],              // what a Word import could not keep (60-files.js)
  lossAcknowledged: new Set(),  // loss sentences already shown for this document (60-files.js)
  openedWithRemovals: '',       // what sanitising took out when the document was opened (60-files.js)
  autoTitle: null,              // a title taken from the first heading, which follows it (40-title.js, 60-files.js)
  fmt: null,                    // the format tracker, OrvelFormats.track (90-boot.js)
  loaded: 0,                    // how many documents this page has loaded (60-files.js)
  revision: 0,                  // how many times the document was marked changed; never reset (40-title.js)
  dirty: false,                 // the document has unsaved changes (40-title.js, markDirty)
  recovered: false,             // the last recovery-copy write succeeded (61-recovery.js; 60-files.js clears it)
  // The frame
  doc: null,                    // the frame's document (20-frame.js, mount)
  flow: null,                   // the flow element, the one region edited and saved (20-frame.js, mount)
  ready: false,                 // a document is mounted and may be edited (60-files.js, loadState)
  spelling: null,               // the page's own spell checker on the frame, or null (76-page-setup.js)
  spellMissing: false,          // the document's language has no dictionary for that checker
  fontsMoved: false,            // a font loaded before the document was ready (20-frame.js; 60-files.js clears it)
  embeddedFontsListed: [],      // faces drawn from the document on screen only (20-frame.js)
  unlocked: false,              // the form lock was unlocked this session (50-edit.js; 51-events.js and 60-files.js reset it)
  // Editing
  pastePlain: false,            // the next paste goes in as plain text (52-shortcuts.js sets; 53-clipboard.js, 82-home.js clear)
  internalDrag: false,          // a drag that began inside the flow is in flight (53-clipboard.js)
  allowRawInput: false,         // the engine's own insertion from a drop is let through (53-clipboard.js)
  converting: null,             // the format a conversion job writes ('pdf', 'docx', 'orvd'), else null (convert.js)
  // Layout, all written by 70-layout.js (repaginate) unless named
  geom: null,                   // the page geometry of the document's page setup (60-files.js)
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
  headTops: null,               // per page, a header moved toward the paper's edge (72-page-furniture.js)
  footBottoms: null,            // per page, a footer moved toward the paper's edge (72-page-furniture.js)
  shortfalls: [],               // headers and footers taller than their reserve (72-page-furniture.js)
  lastLayoutMs: 0,              // how long the last layout took, in ms
  documentHeight: 0,            // the frame's unscaled height in CSS px
  // Zoom, all written by 84-zoom.js
  zoom: 1,                      // the zoom chosen by hand, 0.25 to 2.5
  fitWidth: false,              // zoom to the width of the view
  fitPage: false,               // zoom to show a whole page
  paneFit: false,               // a side pane is open and the page is shown smaller beside it
  effectiveZoom: 1,             // the scale the frame is drawn at now
};

const TOAST_LIFE = 3600;  // ms; a notice cannot be dismissed early

// Shows a notice at the bottom right. kind: "error", "success", "info" or none.
function toast(message, kind) {
  const box = el('toast-container');
  if (!box) return;
  const note = document.createElement('div');
  note.className = kind ? 'toast ' + kind : 'toast';
  note.textContent = String(message);
  if (kind === 'error') note.setAttribute('role', 'alert');
  box.appendChild(note);
  setTimeout(() => note.remove(), TOAST_LIFE);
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
