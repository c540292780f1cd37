// Word documents: opening and importing them (the reader's section) and
// writing them (below).

// ---- Writing Word files ------------------------------------------------------

// The review records the Word file carries: the live change records and the
// comment threads that say something.
function wordReview() {
  const changes = Object.values(Track.live(state.flow, state.changes || {}) || {});
  const comments = (Array.isArray(state.comments) ? state.comments : []).filter((t) => {
    return (t && typeof t.text === 'string' && t.text.trim() !== '') || (t && Array.isArray(t.replies) && t.replies.length > 0);
  });
  return { changes, comments };
}

// Writes the open document as a Word file to a target id and gives the
// sentences of what the Word file could not hold (in a conversion,
// `options.collect` also receives each as "lost"). A failure is thrown, the
// file being left as it was.
async function writeDocx(id, options) {
  const o = options || {};
  if (state.flow) Paginate.normalise(state.flow);
  try {
    const model = DocModel.fromFlow(state.flow, state.manifest);
    const review = wordReview();
    model.changes = review.changes;
    model.comments = review.comments;
    const reply = await invoke('export_docx', { id, doc: model });
    const notes = reply && Array.isArray(reply.notes) ? reply.notes.map(String) : [];
    if (Array.isArray(o.collect)) for (const what of notes) o.collect.push({ kind: 'lost', what });
    return notes;
  } finally {
    repaginate();
  }
}

// The toast after a Word file was written: the notes follow "Saved".
function wordSaved(label, notes) {
  return 'Saved ' + label + (notes && notes.length ? '. ' + notes.join(' ') : '');
}

// Export as Word: choose a target, then write it.
async function exportDocx() {
  if (!state.ready) return;
  const chosen = await pickSave('Word', ['docx'], (adoptTitle() || 'document') + '.docx');
  if (!chosen) return;
  try {
    toast(wordSaved(fileLabel(chosen.id), await writeDocx(chosen.id)), 'success');
  } catch (err) {
    toast(failureText(err), 'error');
  }
}
