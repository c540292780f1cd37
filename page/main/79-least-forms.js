// Least forms of what later issues bring to the layout glue: spelling in the
// frame, printing, the exports and the advisory page index. Each issue
// replaces its part of this file.

function startSpelling() {
  applySpelling();
}

function applySpelling() {
  const box = el('spellcheck');
  if (state.flow) state.flow.setAttribute('spellcheck', box && box.checked ? 'true' : 'false');
}

function paginatedDocument() {
  throw new Error('Printing' + NOT_YET);
}

function paginatedDocuments() {
  throw new Error('Printing' + NOT_YET);
}

function pageStartIds() {
  return null;
}

function writePdf() {
  return Promise.reject(new Error('PDF export' + NOT_YET));
}

function writeDocx() {
  return Promise.reject(new Error('Word export' + NOT_YET));
}
