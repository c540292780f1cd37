// The dialogs that open from the document itself: an equation or a chart by
// a double click, a section break or a note by a click. None is built in this
// build; each says so. (A header or footer opens its own dialog from the page
// setup section.)

function openEquation() {
  notAvailable();
}

function openChart() {
  notAvailable();
}

function openSectionDialog() {
  notAvailable();
}

function openNoteEditor() {
  notAvailable();
}
