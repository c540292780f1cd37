// The layout's neighbours that this build does not have: printing on one
// paper, Word export, page setup, line numbers, the saved page index and section
// tidying. Spelling is the engine's own, switched by the View tab's box.
//
// Each does the least that is sound: printing and the Word export refuse with
// one sentence naming what is missing; the rest change nothing and answer empty.

// Spelling: the page's own checker where the engine can draw its underlines,
// else the engine's own, as the Spelling box says.
function startSpelling(frameDocument) {
  if (state.spelling) state.spelling.destroy();
  state.spelling = Spelling.attach({
    doc: frameDocument, flow: state.flow, invoke,
    language: (state.manifest && state.manifest.lang) || 'en',
    edit, say: (text) => toast(text, 'error'),
  });
  applySpelling();
}

function applySpelling() {
  const box = el('spellcheck');
  const on = !box || box.checked;
  if (!state.flow) return;
  if (state.spelling) {
    state.flow.setAttribute('spellcheck', 'false');
    state.spelling.setEnabled(on);
    state.spelling.refresh();
  } else {
    state.flow.setAttribute('spellcheck', on ? 'true' : 'false');
  }
}

// The dictionaries dialog; spelling is applied again when the set changes.
function openDictionaries() {
  SpellingDialog.open({ invoke, changed: () => applySpelling() });
}

// Printing (Ctrl+P, the File page's Print). A document on more than one
// paper is exported as a PDF instead, which keeps each page on its paper.
function printDocument() {
  if (onSeveralPapers()) {
    toast(PAPER_NOTICE, 'info');
    exportPdf();
    return;
  }
  notAvailable('Printing');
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

// Line numbers beside the text are not drawn in this build, so none are
// put into the blocks for paper either; the answer takes them out again.
function drawLineNumbers() {}

function attachLineNumbers() {
  return () => {};
}

// Sections whose break is gone keep their manifest entry in this build.
function pruneSections() {}
