// The Layout, References, Review and View tabs: the paragraph boxes, the
// Numbering box and the keep options; the contents list, Refresh and the
// caption dialog; the word count and the Final view; the margin guides, the
// outline, the ribbon's place and the theme. Page setup, the header and
// footer and the language box are wired with the page setup (wirePageSetup),
// Protect form with the form lock (wireFormLock), the citation buttons with
// the citations pane (wireCiteSidebar), zoom and the page views with theirs.
(function (root) {
  'use strict';

  const { GAP, el, featureAllowed, state, toast } = EditorContext;

  // The paragraph boxes of the Layout tab: the command each runs, the format
  // feature it needs and its undo label.
  const PARAGRAPH_BOXES = [
    { id: 'line-height', feature: 'line-spacing', label: 'spacing', run: (v) => Commands.lineHeight(v) },
    { id: 'first-line', feature: 'first-line-indent', label: 'indent', run: (v) => Commands.firstLine(v) },
    { id: 'space-after', feature: 'space-after', label: 'spacing', run: (v) => Commands.spaceAfter(v) },
  ];

  const NOT_IN_NUMBERED_LIST = 'Put the caret in a numbered list first';

  function tabControl(id, type, fn) {
    const node = el(id);
    if (node) node.addEventListener(type, fn);
  }

  function wireTabs() {
    wireLayoutTab();
    wireReferencesTab();
    wireReviewTab();
    wireViewTab();
  }

  // ---- Layout ------------------------------------------------------------------

  function wireLayoutTab() {
    PARAGRAPH_BOXES.forEach((box) => {
      tabControl(box.id, 'change', () => {
        const value = el(box.id).value;
        // The format is asked first, so a refused change leaves no undo step
        // and no modified mark; the box goes back to what the caret has.
        if (!featureAllowed(box.feature)) {
          if (state.ready) EditorRibbonState.showSpacingAtCaret();
          return;
        }
        EditorEdit.edit(box.label, () => box.run(value))();
      });
    });
    tabControl('numbering-mode', 'change', onNumberingChosen);
    tabControl('chk-keep-with-next', 'change', (e) => EditorEdit.edit('keep', () => Commands.keepWithNext(e.target.checked))());
    tabControl('chk-keep-together', 'change', (e) => EditorEdit.edit('keep', () => Commands.keepTogether(e.target.checked))());
  }

  // The Numbering box is a command, not a state: it goes back to its empty
  // entry at once, whatever was chosen.
  function onNumberingChosen() {
    const box = el('numbering-mode');
    const mode = box.value;
    box.value = '';
    if (!mode || !featureAllowed('list-restart')) return;
    EditorEdit.edit('numbering', () => {
      if (!Commands.numbering(mode)) toast(NOT_IN_NUMBERED_LIST);
    })();
  }

  // ---- References --------------------------------------------------------------

  // Puts the document's contents list at the caret: the one it has is moved,
  // keeping its identity; a new one fills itself in from the headings.
  function insertContents() {
    const existing = Array.from(state.flow.querySelectorAll('nav.s-contents'))
      .find((n) => !n.closest('[data-orvelpage-generated]')) || null;
    Live.placeAtCaret(state.flow, state.doc, existing || Live.newContents(state.doc));
    toast(existing ? 'Moved the table of contents here.' : 'Table of contents added. It updates as you write headings.');
  }

  function openCaptionDialog() {
    if (!state.ready) return;
    const text = el('caption-text');
    if (text) text.value = '';
    EditorNotices.openModal('modal-caption');
    if (text) text.focus();
  }

  function wireReferencesTab() {
    tabControl('btn-toc', 'click', EditorEdit.edit('contents', insertContents));
    tabControl('btn-toc-refresh', 'click', () => {
      if (state.ready) EditorLayout.repaginate();
    });
    tabControl('btn-reference-footnote', 'click', () => EditorDocumentDialogs.insertNote('foot'));
    tabControl('btn-footnote-2', 'click', () => EditorDocumentDialogs.insertNote('end'));
    tabControl('btn-cross-reference', 'click', EditorDocumentDialogs.openXrefDialog);
    tabControl('btn-insert-caption', 'click', openCaptionDialog);
    tabControl('caption-ok', 'click', EditorEdit.edit('caption', () => {
      Live.insertCaption(state.flow, state.doc, el('caption-kind').value, el('caption-text').value);
      EditorNotices.closeModal('modal-caption');
    }));
  }

  // ---- Review ------------------------------------------------------------------

  function wordCountText(count, pages) {
    return count.words + ' words, ' + count.chars + ' characters, ' + pages + ' pages';
  }

  // Tracked changes drawn as if every one were accepted. A view only: the
  // document is not changed and the box is cleared when a document loads.
  function showFinal(on) {
    if (!state.doc || !state.doc.body) return;
    state.doc.body.classList.toggle('changes-final', on);
    if (state.ready) EditorLayout.repaginate();
  }

  function wireReviewTab() {
    tabControl('btn-word-count', 'click', () => {
      if (!state.ready) return;
      toast(wordCountText(Commands.wordCount(), Math.max(1, state.pages || 1)));
    });
    tabControl('btn-dictionaries', 'click', () => EditorPageSetup.openDictionaries());
    tabControl('spellcheck', 'change', () => EditorPageSetup.applySpelling());
    tabControl('changes-final', 'change', (e) => showFinal(e.target.checked));
    EditorReview.wireReview();
  }

  // ---- View --------------------------------------------------------------------

  function wireViewTab() {
    tabControl('btn-theme', 'click', () => EditorPrefs.toggleTheme());
    tabControl('ribbon-bottom', 'change', (e) => EditorPrefs.setRibbonPosition(e.target.checked ? 'bottom' : 'top'));
    tabControl('show-outline', 'change', (e) => {
      const panel = el('doc-panel');
      if (panel) panel.classList.toggle('hidden', !e.target.checked);
      // The room beside the outline changed: a fitted zoom or a spread is sized again.
      if (state.ready) EditorZoom.applyZoom();
    });
    tabControl('show-margins', 'change', () => {
      if (state.ready) EditorFurniture.paintPages(GAP);
    });
  }

  root.EditorTabs = { tabControl, wireTabs };
})(typeof window !== 'undefined' ? window : globalThis);
