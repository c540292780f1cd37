// The small dialogs and choosers behind the Insert and References tabs and a
// click in the document: a section's settings, a note's text, a
// cross-reference, a link or button, a named anchor, and pictures and
// galleries chosen from files. The edits of the flow run through edit() (one
// undo step each, refused in a locked form); a section's settings live in the
// manifest and are not undo steps.
(function (root) {
  'use strict';

  const { el, invoke, markDirty, state, toast } = EditorContext;

  const PICTURE_TYPES = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg'];

  // The addresses a link or button may carry: the same as the exports keep. Any
  // other (javascript:, data:, file: …) is refused in the dialog with this.
  const LINK_ALLOWED = /^(https?:|mailto:|tel:|#)/i;
  const LINK_REFUSED = 'A link can go to a web address (http: or https:), an email address (mailto:), ' +
    'a phone number (tel:) or a place in this document (#name).';

  const NOTE_KINDS = { foot: 'Footnote', end: 'Endnote' };
  const XREF_GROUPS = [['heading', 'Headings'], ['figure', 'Figures'], ['table', 'Tables'], ['equation', 'Equations']];

  let sectionEditing = null; // the id of the section the section dialog shows
  let noteEditing = null;    // the id of the note the note dialog shows
  let freshNote = null;      // a note just inserted and not yet saved: { id, dirty, loaded }
  let linkEditing = null;    // the link the link dialog edits, or null for a new one
  let linkKind = 'link';     // "link" or "button"

  function wireDocumentDialogs() {
    EditorInsert.insertTabClick('section-ok', applySectionDialog);
    EditorInsert.insertTabClick('section-remove', removeSectionBreak);
    EditorInsert.insertTabClick('note-ok', applyNoteEditor);
    EditorInsert.insertTabClick('xref-ok', EditorEdit.edit('cross-reference', insertXrefFromDialog));
    EditorInsert.insertTabClick('link-ok', confirmLink);
    const name = el('anchor-name');
    if (name) name.addEventListener('input', showAnchorPreview);
    EditorInsert.insertTabClick('anchor-ok', EditorEdit.edit('anchor', insertAnchorFromDialog));
  }

  // ---- a section's settings ----------------------------------------------------

  function sectionRecord(id) {
    const secs = state.manifest && state.manifest.sections;
    const rec = secs && typeof secs === 'object' ? secs[id] : null;
    return rec && typeof rec === 'object' ? rec : {};
  }

  function ownRecord(value) {
    return value && typeof value === 'object' && !Array.isArray(value) ? Object.assign({}, value) : {};
  }

  function openSectionDialog(id) {
    const rec = sectionRecord(id);
    const numbering = ownRecord(rec.numbering);
    const furniture = ownRecord(rec.furniture);
    const restart = typeof numbering.restart === 'number';
    el('section-numbering').value = restart ? 'restart' : 'continue';
    el('section-restart').value = String(restart ? numbering.restart : 1);
    const format = el('section-format');
    format.value = typeof numbering.format === 'string' ? numbering.format : '';
    if (format.selectedIndex < 0) format.value = '';
    el('section-hide-furniture').checked = furniture.hidden === true;
    el('section-first-page').checked = furniture.differentFirstPage === true;
    sectionEditing = id;
    EditorNotices.openModal('modal-section');
  }

  // Stores the four keys this dialog owns and keeps every other key of the record.
  function applySectionDialog() {
    EditorNotices.closeModal('modal-section');
    const id = sectionEditing;
    if (!id || !state.manifest) return;
    const rec = JSON.parse(JSON.stringify(sectionRecord(id)));
    const numbering = ownRecord(rec.numbering);
    if (el('section-numbering').value === 'restart') {
      const n = parseInt(el('section-restart').value, 10);
      numbering.restart = Number.isFinite(n) && n > 0 ? n : 0;
    } else {
      delete numbering.restart;
    }
    const format = el('section-format').value;
    if (format) numbering.format = format;
    else delete numbering.format;
    if (Object.keys(numbering).length) rec.numbering = numbering;
    else delete rec.numbering;
    const furniture = ownRecord(rec.furniture);
    if (el('section-hide-furniture').checked) furniture.hidden = true;
    else delete furniture.hidden;
    if (el('section-first-page').checked) furniture.differentFirstPage = true;
    else delete furniture.differentFirstPage;
    if (Object.keys(furniture).length) rec.furniture = furniture;
    else delete rec.furniture;
    const sections = ownRecord(state.manifest.sections);
    sections[id] = rec;
    state.manifest.sections = sections;
    markDirty(true);
    EditorContext.emit('repaginate');
  }

  // The section's text joins the one above. Its settings stay in the manifest,
  // so an undo brings the break back with them; the save drops them.
  function removeSectionBreak() {
    const id = sectionEditing;
    const found = id && state.flow ? state.flow.querySelector('.s-sectionbreak[data-section="' + CSS.escape(id) + '"]') : null;
    EditorNotices.closeModal('modal-section');
    if (!found) return;
    EditorEdit.edit('remove section break', () => found.remove())();
  }

  // Drops the settings of sections whose break is no longer in the flow.
  function pruneSections() {
    const secs = state.manifest && state.manifest.sections;
    if (!secs || typeof secs !== 'object' || !state.flow) return;
    const present = new Set(Array.from(state.flow.querySelectorAll('[data-section]'), (n) => n.getAttribute('data-section')));
    Object.keys(secs).forEach((id) => {
      if (!present.has(id)) delete secs[id];
    });
    if (!Object.keys(secs).length) delete state.manifest.sections;
  }

  // ---- notes -------------------------------------------------------------------

  function noteItem(id) {
    if (!state.flow || !id) return null;
    return state.flow.querySelector('ol.s-footnotes > li[data-note-id="' + CSS.escape(id) + '"]');
  }

  // A footnote ("foot") or endnote ("end") at the caret, its editor opened on
  // it. The note is fresh until saved: closing the editor any other way takes it
  // back.
  function insertNote(kind) {
    if (!state.ready || !EditorContext.history) return;
    if (EditorEdit.formLocked()) {
      toast(EditorEdit.FORM_LOCKED_MESSAGE);
      return;
    }
    const foot = kind === 'foot';
    const dirty = Boolean(state.dirty);
    EditorContext.history.commit(foot ? 'footnote' : 'endnote');
    EditorEdit.focusFlow();
    const item = Live.insertNote(state.flow, state.doc, foot ? 'foot' : 'end');
    if (!item) {
      toast('Put the caret in the text where the note goes.');
      return;
    }
    markDirty(true);
    EditorContext.emit('repaginate');
    const id = item.getAttribute('data-note-id');
    freshNote = { id, dirty, loaded: state.loaded };
    openNoteEditor(id, NOTE_KINDS[foot ? 'foot' : 'end']);
  }

  function openNoteEditor(id, title) {
    const item = noteItem(id);
    if (!item) return;
    noteEditing = id;
    el('note-title').textContent = title || (item.parentNode.getAttribute('data-note-kind') === 'foot' ? NOTE_KINDS.foot : NOTE_KINDS.end);
    const text = el('note-text');
    text.value = item.textContent;
    EditorNotices.openModal('modal-note');
    setTimeout(() => text.focus(), 30);
  }

  function applyNoteEditor() {
    freshNote = null;
    const id = noteEditing;
    EditorNotices.closeModal('modal-note');
    noteEditing = null;
    if (!state.ready || !id) return;
    const item = noteItem(id);
    const text = el('note-text').value;
    if (!item || item.textContent === text) return;
    EditorEdit.edit('note', () => { item.textContent = text; })();
  }

  // A fresh note whose editor closes unsaved (Cancel, ×, Escape) is taken back
  // by one undo; a document that was unmodified before it is unmodified again.
  function watchNoteCancel() {
    const modal = el('modal-note');
    if (!modal) return;
    new MutationObserver(() => {
      if (!modal.classList.contains('hidden') || !freshNote) return;
      const fresh = freshNote;
      freshNote = null;
      if (fresh.loaded !== state.loaded || !EditorContext.history) return;
      EditorContext.history.undo();
      markDirty(fresh.dirty);
      EditorContext.emit('repaginate');
    }).observe(modal, { attributes: true, attributeFilter: ['class'] });
  }

  // ---- cross-references ----------------------------------------------------------

  function openXrefDialog() {
    if (!state.ready || !state.flow) return;
    // Headings and captions typed since the document opened may have no id yet,
    // and a reference needs one to find its target again.
    const caret = Paginate.saveCaret(state.flow);
    Paginate.normalise(state.flow);
    try {
      BlockIds.ensureIds(state.flow);
    } catch {
      // a minter that refuses leaves those blocks without an id
    }
    EditorContext.emit('repaginate');
    Paginate.restoreCaret(state.flow, caret);
    const list = el('xref-target');
    list.textContent = '';
    const targets = Live.targets(state.flow).filter((t) => t.id);
    XREF_GROUPS.forEach(([kind, label]) => {
      const found = targets.filter((t) => t.kind === kind);
      if (!found.length) return;
      const group = document.createElement('optgroup');
      group.label = label;
      found.forEach((t) => {
        const text = t.text || '(no text)';
        group.appendChild(new Option(kind === 'heading' ? text : t.label + ': ' + text, t.id));
      });
      list.appendChild(group);
    });
    const none = !targets.length;
    el('xref-empty').hidden = !none;
    list.disabled = none;
    el('xref-ok').disabled = none;
    EditorNotices.openModal('modal-xref');
  }

  function insertXrefFromDialog() {
    const id = el('xref-target').value;
    if (id) Live.insertXref(state.flow, state.doc, id, el('xref-show').value);
    EditorNotices.closeModal('modal-xref');
  }

  // ---- links and buttons -----------------------------------------------------------

  // The refusal for an address a link may not carry, or '' when it may.
  function linkRefusal(href) {
    return LINK_ALLOWED.test(href) ? '' : LINK_REFUSED;
  }

  function showLinkError(text) {
    const line = el('link-error');
    line.textContent = text;
    line.hidden = !text;
  }

  // `kind` "link" or "button"; `existing` the link to edit, or nothing for a new
  // one, which keeps the fields' last text unless an edit was left unconfirmed.
  function openLinkModal(kind, existing) {
    linkKind = kind === 'button' ? 'button' : 'link';
    const href = el('link-href');
    const text = el('link-text');
    if (!existing && linkEditing) {
      href.value = '';
      text.value = '';
    }
    linkEditing = existing || null;
    if (existing) {
      href.value = existing.getAttribute('href') || '';
      text.value = existing.textContent;
    }
    const button = linkKind === 'button';
    el('link-heading').textContent = button ? 'Button' : 'Link';
    text.placeholder = button ? 'leave empty to use the selection, or Button' : 'leave empty to use the selection';
    showLinkError('');
    EditorNotices.openModal('modal-link');
  }

  // An address of another kind is refused and the dialog stays open; an empty
  // one closes it with nothing inserted.
  function confirmLink() {
    const href = el('link-href').value.trim();
    const text = el('link-text').value.trim();
    if (!href) {
      linkEditing = null;
      EditorNotices.closeModal('modal-link');
      return;
    }
    const refusal = linkRefusal(href);
    showLinkError(refusal);
    if (refusal) return;
    EditorEdit.edit('link', () => {
      if (EditorInsertDialogs.inDocument(linkEditing)) {
        linkEditing.setAttribute('href', href);
        if (text && text !== linkEditing.textContent) linkEditing.textContent = text;
      } else if (linkKind === 'button') {
        Commands.insertButton(href, text);
      } else {
        Commands.insertLink(href, text);
      }
      linkEditing = null;
      EditorNotices.closeModal('modal-link');
    })();
  }

  // ---- anchors -----------------------------------------------------------------------

  function openAnchorDialog() {
    const sel = state.doc && state.doc.defaultView ? state.doc.defaultView.getSelection() : null;
    el('anchor-name').value = EditorTitle.cutToLimit(sel ? sel.toString().trim() : '', 40);
    showAnchorPreview();
    EditorNotices.openModal('modal-anchor');
  }

  function showAnchorPreview() {
    el('anchor-preview').textContent = '#' + Commands.anchorName(el('anchor-name').value);
  }

  function insertAnchorFromDialog() {
    const anchor = Commands.insertAnchor(el('anchor-name').value);
    EditorNotices.closeModal('modal-anchor');
    if (anchor) toast('Anchor added: link to it with #' + anchor.id, 'success');
  }

  // ---- pictures and galleries ------------------------------------------------------

  // One picture from a file, without a description (a file's name is not one).
  async function insertPicture(extensions, label) {
    if (!state.ready) return;
    const chosen = extensions ? await EditorTitle.pickFile(label, extensions) : await EditorTitle.pickFile('Images', PICTURE_TYPES);
    if (!chosen || !chosen.id) return;
    const loaded = state.loaded;
    let url;
    try {
      url = await invoke('read_as_data_url', { id: chosen.id });
    } catch (err) {
      toast('Could not insert that picture: ' + EditorNotices.failureText(err), 'error');
      return;
    }
    if (state.loaded !== loaded) return;
    EditorEdit.edit('picture', () => Commands.insertImage(url, ''))();
  }

  // Several pictures in the order chosen, all read before the one undo step, so
  // that a failed read inserts nothing.
  async function insertGallery() {
    if (!state.ready) return;
    let chosen;
    try {
      chosen = await invoke('pick_files', { name: 'Images', extensions: PICTURE_TYPES });
    } catch (err) {
      toast(EditorNotices.failureText(err), 'error');
      return;
    }
    if (!Array.isArray(chosen) || !chosen.length) return;
    const loaded = state.loaded;
    const pictures = [];
    try {
      for (const c of chosen) pictures.push({ url: await invoke('read_as_data_url', { id: c.id }), alt: '' });
    } catch (err) {
      toast('Could not insert those pictures: ' + EditorNotices.failureText(err), 'error');
      return;
    }
    if (state.loaded !== loaded) return;
    EditorEdit.edit('gallery', () => Commands.insertGallery(pictures))();
  }

  root.EditorDocumentDialogs = { insertGallery, insertNote, insertPicture, openAnchorDialog, openLinkModal,
    openNoteEditor, openSectionDialog, openXrefDialog, pruneSections, watchNoteCancel, wireDocumentDialogs };
})(typeof window !== 'undefined' ? window : globalThis);
