// OrvelNameInDocuments: the switch that puts the person's name in documents
// they save ("Put my name in documents I save", the suite's `nameInDocuments`
// preference, shared with the suite's other programs), with the name a save
// would record now under it.
(function (root) {
  'use strict';

  const LABEL = 'Put my name in documents I save';

  function text(err) {
    return String(err && err.message !== undefined ? err.message : err);
  }

  // Draws the switch into `into` and resolves { refresh } once it shows the
  // stored state; `invoke` sends a native command.
  async function mount(options) {
    const into = options && options.into;
    const invoke = options && options.invoke;
    if (!into || typeof invoke !== 'function') return { refresh() {} };
    const doc = into.ownerDocument;
    const label = doc.createElement('label');
    label.className = 'modal-check name-in-documents';
    const box = doc.createElement('input');
    box.type = 'checkbox';
    box.id = 'name-in-documents';
    label.append(box, doc.createTextNode(' ' + LABEL));
    const note = doc.createElement('p');
    note.className = 'backstage-note name-in-documents-note';
    note.setAttribute('aria-live', 'polite');
    into.replaceChildren(label, note);

    let drawing = 0;
    async function refresh() {
      const mine = ++drawing;
      let on = true;
      let name = null;
      try {
        on = Boolean(await invoke('name_in_documents_get', {}));
        name = await invoke('name_in_documents_preview', {});
      } catch (err) {
        if (mine === drawing) note.textContent = 'The switch could not be read: ' + text(err);
        return;
      }
      if (mine !== drawing) return;
      box.checked = on;
      note.textContent = !on
        ? 'Documents you save record no name.'
        : name ? 'Documents you save record the name ' + name + '.' : 'Documents you save record no name: none is known on this computer.';
    }

    box.addEventListener('change', async () => {
      const wanted = box.checked;
      box.disabled = true;
      try {
        await invoke('name_in_documents_set', { on: wanted });
        await refresh();
      } catch (err) {
        box.checked = !wanted;
        note.textContent = text(err);
      } finally {
        box.disabled = false;
      }
    });
    await refresh();
    return { refresh };
  }

  const OrvelNameInDocuments = { mount };

  root.OrvelNameInDocuments = OrvelNameInDocuments;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelNameInDocuments;
})(typeof window !== 'undefined' ? window : globalThis);
