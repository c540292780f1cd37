// Citations in the editor page: keeping the document's citations and its reference
// list rendered, inserting citations from the Cite pane, carrying the cited works'
// records into the document before each save, and wiring the pane to the document.
// Everything about works is asked of the native side through the cite_ commands;
// everything about markup goes through Commands and Live.
//
// A rendering is asked for once per change of the citations' signature (style,
// groups, number of reference lists), 250 ms after the last layout, one at a time;
// an answer that comes back after the citations changed is dropped.
(function (root) {
  'use strict';

  const { el, invoke, markDirty, readStored, state, toast } = EditorContext;

  const CITATIONS_PART = 'data/citations.json';
  const CITE_STYLE_KEY = 'page.citation-style';
  const CITE_PAUSE = 250;
  const CITE_RETRIES = [2000, 4000, 8000];   // after a failed rendering

  let citeSidebar = null;       // the Cite pane (wireCiteSidebar)
  let citeRange = null;         // the last selection range inside the flow, for the pane
  let lastCited = null;         // the field just inserted from the pane
  let citeSignature = null;     // the signature last rendered or recorded
  let citeTimer = null;         // the pending rendering
  let citeBusy = false;         // a cite_render is awaited
  let citePending = false;      // the citations changed while it was
  let citeFailures = 0;         // renderings failed in a row, for the retry pause
  let renderedCites = new WeakMap();   // field -> its rendered text, null for a note

  function citationStyle() {
    const c = state.manifest && state.manifest.citations;
    return c && typeof c.style === 'string' && c.style ? c.style : 'apa';
  }

  function rememberedCitationStyle() {
    return readStored(CITE_STYLE_KEY) || '';
  }

  function citeUsable() {
    return !!(state.ready && state.flow);
  }

  function referenceLists() {
    return state.flow ? Array.from(state.flow.querySelectorAll('section[data-cite-bibliography]'))
      .filter((s) => s.getAttribute('data-orvelpage-cont') !== '1') : [];
  }

  function citationSignature() {
    if (!state.flow) return '';
    return citationStyle() + '|' + JSON.stringify(Live.citationGroups(state.flow).groups) + '|' + referenceLists().length;
  }

  function repeatedBibliographyEntries() {
    if (!state.flow) return false;
    const seen = new Set();
    for (const entry of state.flow.querySelectorAll('section[data-cite-bibliography] [data-cite-entry]')) {
      const id = entry.getAttribute('data-cite-entry');
      if (seen.has(id)) return true;
      seen.add(id);
    }
    return false;
  }

  function citationsPart() {
    const t = state.carried && state.carried[CITATIONS_PART];
    return typeof t === 'string' && t ? t : null;
  }

  // Undo and redo put back citations as they were rendered: their signature is
  // recorded before the layout, so they are not rendered over.
  function rememberCitationSignature() {
    if (state.flow) citeSignature = citationSignature();
  }

  // Opening a document: nothing renders until the person changes something.
  function forgetCitationRange() {
    citeRange = null;
    lastCited = null;
    renderedCites = new WeakMap();
  }

  // After a document's first layout: its citations stay as saved, unless a reference
  // list repeats an entry (lists saved by an earlier version), and the pane shows its style.
  function citationsAsSaved() {
    rememberCitationSignature();
    citeFailures = 0;
    if (repeatedBibliographyEntries()) scheduleCitations(true, true);
    if (citeSidebar) citeSidebar.setStyle(citationStyle());
  }

  function scheduleCitations(force, quiet) {
    if (!citeUsable()) return;
    if (citeTimer) clearTimeout(citeTimer);
    citeTimer = setTimeout(() => {
      citeTimer = null;
      renderCitations(!!force, !!quiet);
      if (citeSidebar) citeSidebar.documentChanged();
    }, force ? 0 : CITE_PAUSE);
  }

  function citeStatus(error) {
    const status = el('status-saved');
    if (!status) return;
    if (error === null) status.removeAttribute('data-cite-error');
    else status.setAttribute('data-cite-error', error);
  }

  async function renderCitations(force, quiet) {
    if (!citeUsable()) return false;
    const signature = citationSignature();
    if (!force && signature === citeSignature) return false;
    if (citeBusy) {
      citePending = true;
      return false;
    }
    citeSignature = signature;
    const found = Live.citationGroups(state.flow);
    if (!found.groups.length && !referenceLists().length) return false;
    citeBusy = true;
    const style = citationStyle();
    try {
      const answer = found.groups.length
        ? await invoke('cite_render', { groups: found.groups, style: style, document: citationsPart() })
        : { noteStyle: false, citations: [], citationsHtml: [], missing: [], bibliography: [] };
      if (citationSignature() !== signature) {
        citePending = true;
        return false;
      }
      found.fields.forEach((field, k) => {
        const text = answer.citations[k];
        if (!answer.noteStyle && DocModel.citeFits(field, style) && field.hasAttribute('data-orvelpage-cite-shown')) {
          renderedCites.set(field, field.getAttribute('data-orvelpage-cite-shown'));
        } else if (typeof text === 'string' && text) {
          renderedCites.set(field, answer.noteStyle ? null : text);
        }
      });
      if (Live.applyCitations(state.flow, state.doc, found.fields, answer, style)) {
        citeSignature = citationSignature();
        EditorContext.emit('repaginate');
      }
      citeFailures = 0;
      citeStatus(null);
      if (citeSidebar) citeSidebar.documentChanged();
      return true;
    } catch (err) {
      const text = EditorNotices.failureText(err);
      citeStatus(text);
      if (force && !quiet) toast('Could not update citations: ' + text, 'error');
      // Rendered again after a pause, unless the citations change first.
      citeSignature = null;
      const wait = CITE_RETRIES[Math.min(citeFailures, CITE_RETRIES.length - 1)];
      citeFailures += 1;
      if (citeFailures <= CITE_RETRIES.length) setTimeout(() => { scheduleCitations(false, true); }, wait);
      return false;
    } finally {
      citeBusy = false;
      if (citePending) {
        citePending = false;
        scheduleCitations(false, false);
      }
    }
  }

  // Before a save: the cited works' records, as the library holds them now, become
  // the carried part; a failure keeps the part the document had.
  async function refreshCitationsPart() {
    if (!state.flow || !state.manifest) return;
    const ids = [];
    state.flow.querySelectorAll('[data-field="cite"]').forEach((field) => {
      Commands.citationKeys(field).forEach((id) => { if (!ids.includes(id)) ids.push(id); });
    });
    let answer;
    try {
      answer = await invoke('cite_embed', { ids: ids, existing: citationsPart() });
    } catch {
      return;
    }
    const parts = Array.isArray(state.manifest.parts) ? state.manifest.parts : [];
    state.manifest.parts = parts.filter((e) => (typeof e === 'string' ? e : e && e.file) !== CITATIONS_PART);
    if (typeof answer === 'string') {
      state.carried[CITATIONS_PART] = answer;
      state.manifest.parts.push({ file: CITATIONS_PART, role: 'citations' });
    } else {
      delete state.carried[CITATIONS_PART];
    }
  }

  function captureCiteSelection() {
    if (!state.ready || !state.doc || !state.flow) return;
    const sel = state.doc.getSelection();
    if (!sel || !sel.rangeCount) return;
    const range = sel.getRangeAt(0);
    if (state.flow.contains(range.commonAncestorContainer)) citeRange = range.cloneRange();
  }

  function insertSidebarCitation(work) {
    if (!state.ready || !EditorContext.history || !state.flow) return false;
    let range = citeRange && state.flow.contains(citeRange.commonAncestorContainer) ? citeRange : null;
    if (!range) {
      range = state.doc.createRange();
      range.selectNodeContents(state.flow);
      range.collapse(false);
    }
    state.flow.focus();
    const sel = state.doc.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    EditorContext.history.commit('citation');
    // Inside a field the command puts the citation beside it.
    const inField = range.startContainer.nodeType === 3 && range.startContainer.parentElement.closest('[data-field], .doc-field, sup.footnote-ref, sup[data-note-id]');
    if (range.collapsed && range.startContainer.nodeType === 3 && !inField) {
      const node = range.startContainer;
      let at = range.startOffset;
      if (at > 0 && '.,;:'.includes(node.data[at - 1])) at -= 1;
      if (at > 0 && !/\s/.test(node.data[at - 1])) {
        node.insertData(at, ' ');
        at += 1;
      }
      range.setStart(node, at);
      range.collapse(true);
      sel.removeAllRanges();
      sel.addRange(range);
    }
    const field = Commands.insertCitation(work);
    if (!field) return false;
    lastCited = field;
    captureCiteSelection();
    markDirty(true);
    EditorContext.emit('repaginate');
    return true;
  }

  function wait(ms) {
    return new Promise((resolve) => { setTimeout(resolve, ms); });
  }

  async function insertedForm() {
    const field = lastCited;
    lastCited = null;
    if (!field) return '';
    for (let k = 0; k < 6; k++) {
      await renderCitations(true, true);
      if (!state.flow || !state.flow.contains(field)) return '';
      if (renderedCites.has(field) || field.hasAttribute('data-cite-note')) break;
      await wait(200);
    }
    if (!state.flow || !state.flow.contains(field)) return '';
    return field.hasAttribute('data-cite-note') ? 'a note (' + field.textContent + ')' : field.textContent;
  }

  function addBibliography() {
    if (!citeUsable() || !EditorContext.history) return;
    EditorContext.history.commit('bibliography');
    Paginate.normalise(state.flow);
    const existing = state.flow.querySelector('section[data-cite-bibliography]');
    const list = existing || Live.newBibliography(state.doc, citationStyle());
    Live.placeAtCaret(state.flow, state.doc, list);
    markDirty(true);
    EditorContext.emit('repaginate');
    renderCitations(true, false);
    toast(existing ? 'Moved the bibliography here.' : 'Bibliography added. It updates as you cite.');
  }

  function setCitationStyle(style) {
    if (!state.ready || !style || !state.manifest) return;
    if (style === citationStyle() && state.manifest.citations) return;
    const record = state.manifest.citations && typeof state.manifest.citations === 'object' ? state.manifest.citations : {};
    record.style = style;
    state.manifest.citations = record;
    markDirty(true);
    renderCitations(true, false);
  }

  function citeFieldHeld(field) {
    return !!(state.ready && EditorContext.history && state.flow && field && state.flow.contains(field));
  }

  // The citation field at the caret, or the one just before it.
  function citationAtCaret() {
    const range = citeRange;
    if (!range || !state.flow || !state.flow.contains(range.commonAncestorContainer)) return null;
    const start = range.startContainer;
    const host = (start.nodeType === 1 ? start : start.parentNode);
    const inside = host && host.closest ? host.closest('[data-field="cite"]') : null;
    if (inside && state.flow.contains(inside)) return inside;
    let before = null;
    if (start.nodeType === 1) before = start.childNodes[range.startOffset - 1] || null;
    else if (range.startOffset === 0) before = start.previousSibling;
    return before && before.nodeType === 1 && before.getAttribute('data-field') === 'cite' ? before : null;
  }

  function changeCitation(field, label, change, then) {
    if (!citeFieldHeld(field)) return false;
    EditorContext.history.commit(label);
    if (!change()) return false;
    markDirty(true);
    if (then === 'render') renderCitations(true, false);
    else EditorContext.emit('repaginate');
    return true;
  }

  function repointCitations(from, to) {
    if (!state.ready || !EditorContext.history || !from || !to || from === to || !state.flow) return false;
    const fields = Array.from(state.flow.querySelectorAll('[data-field="cite"]'))
      .filter((f) => Commands.citationKeys(f).includes(from));
    if (!fields.length) return false;
    EditorContext.history.commit('citation');
    fields.forEach((f) => {
      const keys = [];
      Commands.citationKeys(f).forEach((k) => {
        const id = k === from ? to : k;
        if (!keys.includes(id)) keys.push(id);
      });
      f.setAttribute('data-cite', keys.join(' '));
      f.removeAttribute('data-cite-unresolved');
    });
    markDirty(true);
    renderCitations(true, false);
    return true;
  }

  function citeVisibility(open) {
    // The page is shown smaller beside the side panes, in the room they leave.
    EditorPanes.fitSidePanes();
    EditorContext.emit('applyZoom');
    const button = el('btn-cite-insert');
    if (button) button.setAttribute('aria-expanded', open ? 'true' : 'false');
    if (!open && button) {
      const panel = button.closest('.ribbon-panel');
      if (panel && panel.dataset.tab) EditorContext.emit('selectTab', panel.dataset.tab);
      for (let d = button.closest('details'); d; d = d.parentElement && d.parentElement.closest('details')) d.open = true;
      // The words typed next go on at the document's caret, as after any other
      // pane; with no document yet the button the pane came from has the focus.
      if (state.ready && state.flow) EditorEdit.focusFrameFlow();
      else button.focus();
    }
  }

  function wireCiteSidebar() {
    const root = el('cite-sidebar');
    if (!root) return;
    citeSidebar = CiteSidebar.create({
      root: root,
      documentStyle: () => (state.ready ? citationStyle() : undefined),
      styleChanged: setCitationStyle,
      renderedText: (field) => (renderedCites.has(field) ? renderedCites.get(field) : undefined),
      getFlow: () => state.flow,
      invoke: invoke,
      pickFile: EditorTitle.pickFile,
      documentPart: citationsPart,
      libraryChanged: () => renderCitations(true, true),
      captureSelection: captureCiteSelection,
      insert: insertSidebarCitation,
      insertedForm: insertedForm,
      repoint: repointCitations,
      navigate(field) {
        if (!state.flow || !state.flow.contains(field)) return;
        EditorCaret.scrollToElement(field, 'center');
        const range = state.doc.createRange();
        range.selectNode(field);
        const sel = state.doc.getSelection();
        sel.removeAllRanges();
        sel.addRange(range);
        state.flow.focus();
        captureCiteSelection();
      },
      replace(field, text) {
        if (!citeFieldHeld(field) || !field.getAttribute('data-cite') || !text) return false;
        EditorContext.history.commit('citation text');
        field.textContent = text;
        field.removeAttribute('data-cite-unresolved');
        markDirty(true);
        EditorContext.emit('repaginate');
        return true;
      },
      citationAtCaret: citationAtCaret,
      addToCitation: (field, work) => changeCitation(field, 'citation', () => Commands.addToCitation(field, work)),
      removeFromCitation: (field, id) => changeCitation(field, 'citation', () => Commands.removeFromCitation(field, id)),
      setLocator: (field, id, locator, kind) =>
        changeCitation(field, 'citation page', () => Commands.setCitationLocator(field, id, locator, kind), 'render'),
      markMissing(fields) {
        const held = (fields || []).filter((f) => state.flow && state.flow.contains(f) && !f.hasAttribute('data-cite-unresolved'));
        if (!held.length || !EditorContext.history) return;
        EditorContext.history.commit('unresolved citations');
        held.forEach((f) => f.setAttribute('data-cite-unresolved', '1'));
        markDirty(true);
        EditorContext.emit('repaginate');
      },
      visibility: citeVisibility,
    });
    const insert = el('btn-cite-insert');
    if (insert) insert.addEventListener('click', () => { captureCiteSelection(); citeSidebar.open(); });
    const bib = el('btn-cite-bibliography');
    if (bib) bib.addEventListener('click', () => { captureCiteSelection(); addBibliography(); });
    // The window's own menu: text fields get the shared text menu, and nothing
    // offers the engine's page menu over the pane.
    ContextMenu.install({ doc: document, frame: null, provide: () => [], label: 'Ruze' });
  }

  root.EditorCitations = { captureCiteSelection, citationsAsSaved, citationsPart,
    get citeSidebar() { return citeSidebar; }, set citeSidebar(v) { citeSidebar = v; }, forgetCitationRange,
    refreshCitationsPart, rememberCitationSignature, rememberedCitationStyle, scheduleCitations, wireCiteSidebar };

  EditorContext.on('scheduleCitations', scheduleCitations);
})(typeof window !== 'undefined' ? window : globalThis);
