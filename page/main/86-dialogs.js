// The dialogs that open from the document itself: an equation or a chart by
// a double click, a section break or a note by a click, a header or footer by
// a double click in a page's margin. None is built in this build; each says so.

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

function openFurnitureDialog() {
  notAvailable();
}
