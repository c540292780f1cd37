// Least form of the editing core (its own issue replaces this file): typing in
// the frame marks the document changed and lays it out again, and the common
// shortcuts reach the engine's own editing commands.

function formLocked() {
  return false;
}

function isFormLocked() {
  return false;
}

function unlockForm() {
  return false;
}

function protectForm() {
  toast('Form protection is not available in this build yet.');
}

function removeProtection() {
  toast('Form protection is not available in this build yet.');
}

function showFormLock() {}

// One edit of the flow: record the undo step, change the flow, mark the
// document changed, schedule a layout.
function edit(label, fn) {
  return function editHandler() {
    if (!state.ready) return;
    if (history && history.commit) history.commit(label);
    if (state.flow) state.flow.focus();
    fn.apply(this, arguments);
    markDirty(true);
    scheduleRepaginate();
  };
}

const SHORTCUT_MARKS = { b: 'bold', i: 'italic', u: 'underline' };

function handleShortcut(e) {
  if (!(e.ctrlKey || e.metaKey)) return false;
  const key = String(e.key).toLowerCase();
  if (key === 'v') {
    if (e.shiftKey) state.pastePlain = true;
    return false;
  }
  if (SHORTCUT_MARKS[key]) {
    e.preventDefault();
    if (!state.ready || !state.doc) return true;
    state.doc.execCommand(SHORTCUT_MARKS[key]);
    markDirty(true);
    scheduleRepaginate();
    return true;
  }
  if (key === 'f') {
    e.preventDefault();
    openModal('modal-find');
    return true;
  }
  if (key === 's') {
    e.preventDefault();
    save(e.shiftKey);
    return true;
  }
  return false;
}

function wireFrame(doc) {
  doc.addEventListener('input', () => {
    if (!state.ready || doc !== state.doc) return;
    markDirty(true);
    scheduleRepaginate();
  });
  doc.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') closeAllModals();
    if ((e.ctrlKey || e.metaKey) && handleShortcut(e)) e.stopPropagation();
  });
  doc.addEventListener('mouseup', (e) => {
    if (e.detail === 3) keepTripleClickInBlock();
  });
}
