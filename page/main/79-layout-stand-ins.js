// The layout's neighbours that this build does not have: printing, PDF and
// Word export, page setup, line numbers, the saved page index and section
// tidying. Spelling is the engine's own, switched by the View tab's box.
//
// Each does the least that is sound: printing and the exports refuse with one
// sentence naming what is missing; the rest change nothing and answer empty.

// The engine's spelling check on the flow, as the View tab's box says.
function startSpelling() {
  applySpelling();
}

function applySpelling() {
  const box = el('spellcheck');
  if (state.flow) state.flow.setAttribute('spellcheck', box && box.checked ? 'true' : 'false');
}

// Printing (Ctrl+P, the File page's Print).
function printDocument() {
  notAvailable('Printing');
}

// The document laid out for printing: refused, as printing is.
function paginatedDocument() {
  throw new Error('Printing' + NOT_YET);
}

function paginatedDocuments() {
  throw new Error('Printing' + NOT_YET);
}

function writePdf() {
  return Promise.reject(new Error('PDF export' + NOT_YET));
}

function writeDocx() {
  return Promise.reject(new Error('Word export' + NOT_YET));
}

// The advisory page index a save stores: none, so an opened file's pages are
// never compared with a stale one.
function pageStartIds() {
  return null;
}

function compareLayoutStamp() {}

// A page setup taken back by undo: the manifest's page as it was.
function applyPage(page) {
  if (state.manifest) state.manifest.page = page;
}

// Line numbers beside the text are not drawn in this build.
function drawLineNumbers() {}

// Sections whose break is gone keep their manifest entry in this build.
function pruneSections() {}
