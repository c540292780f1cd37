// The editor's hooks for the snapshot history: what a snapshot of the open document is,
// how one is put back, and the Undo and Redo buttons kept in step.

// The flow's markup (tab layout hints taken out, so a tab's drawn width alone is never a
// difference), the caret as offsets without node references, and the page setup.
function historySnapshot() {
  if (!state.flow) return null;
  const html = PageTabs.plain(state.flow.innerHTML);
  const caret = Paginate.saveCaret(state.flow);
  const page = state.manifest && state.manifest.page ? JSON.parse(JSON.stringify(state.manifest.page)) : null;
  return { html, caret, page };
}

function historyWrite(snapshot) {
  if (!state.flow) return;
  const now = state.manifest && state.manifest.page ? state.manifest.page : null;
  if (snapshot.page && JSON.stringify(snapshot.page) !== JSON.stringify(now)) {
    applyPage(snapshot.page);
  }
  state.flow.innerHTML = snapshot.html;
  repaginate();
  Paginate.restoreCaret(state.flow, snapshot.caret);
  markDirty(true);
  syncRibbon();
}

function historyChanged(st) {
  const undo = el('btn-undo');
  const redo = el('btn-redo');
  if (undo) undo.disabled = !st.canUndo;
  if (redo) redo.disabled = !st.canRedo;
}

// A new history for the document that has just become current.
function editorHistory() {
  return History.create({ read: historySnapshot, write: historyWrite, onChange: historyChanged });
}
