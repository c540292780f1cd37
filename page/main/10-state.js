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

let ribbonCollapse = null;      // the ribbon collapse controller, made by wireRibbon
let history = null;             // the open document's undo history (History.create)
let repagTimer = null;          // the pending delayed layout pass
let autosaveTimer = null;       // the pending recovery-copy write

// File id -> the name a person chose the file by. Never emptied during the
// page's life. A null-prototype record so an id can never meet an inherited key.
const fileNames = Object.create(null);

// The one record of editor state. Nothing replaces it; its fields are
// overwritten. Fields after `allowRawInput` appear when their writer first sets them.
const state = {
  path: '',
  manifest: null,
  parsed: null,
  geom: null,
  doc: null,
  flow: null,
  pages: 1,
  furniture: {},
  headingByPage: [],
  zoom: 1,
  fitWidth: false,
  effectiveZoom: 1,
  documentHeight: 0,
  dirty: false,
  ready: false,
  pastePlain: false,
  internalDrag: false,
  allowRawInput: false,
};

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
  } catch (err) {
    return null;
  }
}

function writeStored(key, value) {
  try {
    window.localStorage.setItem(key, value);
    return true;
  } catch (err) {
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
  if (typeof OrvelFormats === 'undefined' || !OrvelFormats.allow) return true;
  return OrvelFormats.allow('page', formatId(), feature, blockedToast);
}

// Puts every control the current format cannot carry out of reach, with its reason.
function applyFormat() {
  if (typeof OrvelFormats === 'undefined' || !OrvelFormats.apply) return;
  OrvelFormats.apply(document, 'page', formatId(), { onBlocked: blockedToast });
}
