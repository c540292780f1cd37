// Least form of the ribbon glue (the ribbon issue replaces this file): tabs,
// icons, dialogs' close buttons, the zoom, the theme and the ribbon's place.
// Every other control says that it is not available yet.

const ICONS_ONLY = [
  ['btn-cut', 'cut'], ['btn-copy', 'copy'], ['btn-paste', 'paste'], ['btn-paste-plain', 'pastePlain'],
  ['btn-undo', 'undo'], ['btn-redo', 'redo'], ['btn-bold', 'bold'], ['btn-italic', 'italic'],
  ['btn-underline', 'underline'], ['btn-strike', 'strike'], ['btn-clear-format', 'clear'],
  ['btn-superscript', 'superscript'], ['btn-subscript', 'subscript'], ['btn-align-left', 'alignLeft'],
  ['btn-align-center', 'alignCenter'], ['btn-align-right', 'alignRight'], ['btn-align-justify', 'justify'],
  ['btn-bullets', 'bullets'], ['btn-numbering', 'numbering'], ['btn-indent-more', 'indentMore'],
  ['btn-indent-less', 'indentLess'], ['btn-edit-header', 'header'], ['btn-edit-footer', 'footer'],
  ['btn-format-painter', 'painter'],
];
const ICONS_WITH_WORDS = [
  ['btn-insert-image', 'image'], ['btn-insert-table', 'table'], ['btn-insert-rule', 'hr'], ['btn-insert-link', 'link'],
  ['btn-toc', 'tocPage'], ['btn-toc-refresh', 'refresh'], ['btn-comment-new', 'commentAdd'],
  ['btn-comment-prev', 'commentPrevious'], ['btn-comment-next', 'commentNext'], ['btn-comments-pane', 'comments'],
  ['btn-comment-delete', 'commentDelete'], ['btn-track', 'trackChanges'], ['btn-change-accept', 'acceptChange'],
  ['btn-change-reject', 'rejectChange'], ['btn-change-prev', 'changePrevious'], ['btn-change-next', 'changeNext'],
  ['btn-change-accept-all', 'acceptAll'], ['btn-change-reject-all', 'rejectAll'], ['btn-cite-insert', 'citation'],
  ['btn-cite-bibliography', 'bibliography'], ['btn-footnote-2', 'endnote'], ['btn-reference-footnote', 'footnoteMark'],
  ['btn-row-above', 'rowAbove'], ['btn-row-below', 'rowBelow'], ['btn-col-left', 'columnLeft'],
  ['btn-col-right', 'columnRight'], ['btn-row-delete', 'deleteRow'], ['btn-col-delete', 'deleteColumn'],
  ['btn-table-delete', 'tableDelete'], ['btn-cell-merge', 'cellMerge'], ['btn-cell-split', 'cellSplit'],
  ['btn-row-header', 'rowHeader'], ['btn-image-left', 'pictureAlignLeft'], ['btn-image-center', 'pictureAlignCenter'],
  ['btn-image-right', 'pictureAlignRight'], ['btn-image-earlier', 'pictureEarlier'], ['btn-image-later', 'pictureLater'],
  ['btn-image-delete', 'pictureDelete'], ['btn-word-count', 'wordCount'], ['btn-theme', 'theme'], ['btn-save', 'save'],
  ['btn-open', 'open'], ['btn-export-pdf', 'exportPdf'],
  ['btn-page-setup', 'pageSetup'], ['btn-save-as', 'folderExport'], ['btn-zoom-in', 'zoomIn'], ['btn-zoom-out', 'zoomOut'],
  ['btn-view-scroll', 'continuousScroll'], ['btn-view-pages', 'singlePage'], ['btn-view-two', 'twoPages'],
];

function applyIcons() {
  if (typeof Icons === 'undefined') return;
  for (const [id, name] of ICONS_ONLY) Icons.apply(id, name);
  for (const [id, name] of ICONS_WITH_WORDS) Icons.apply(id, name, { keepText: true });
  Icons.apply('page-view-prev', 'pagePrevious');
  Icons.apply('page-view-next', 'pageNext');
  for (const tile of document.querySelectorAll('span.tile-icon[data-icon]')) Icons.apply(tile.id, tile.getAttribute('data-icon'));
  Icons.apply('btn-home-find', 'find', { keepText: true });
  Icons.apply('btn-home-replace', 'replace', { keepText: true });
  Icons.apply('select-icon', 'select');
  Icons.apply('btn-find', 'find');
  Icons.apply('btn-find-2', 'replace');
}

function selectTab(name) {
  if (name === 'file') {
    showBackstage(true);
    return;
  }
  showBackstage(false);
  for (const node of document.querySelectorAll('.ribbon-tab, .ribbon-panel')) {
    node.classList.toggle('active', node.getAttribute('data-tab') === name);
  }
}

// Buttons that open a dialog even before their own code is here.
const DIALOG_OPENERS = {
  'btn-insert-table': 'modal-table', 'btn-page-setup': 'modal-setup', 'btn-find': 'modal-find',
  'btn-find-2': 'modal-find', 'btn-home-find': 'modal-find', 'btn-home-replace': 'modal-find',
  'btn-insert-link': 'modal-link', 'btn-insert-anchor': 'modal-anchor', 'btn-cross-reference': 'modal-xref',
  'btn-insert-caption': 'modal-caption', 'btn-insert-equation': 'modal-equation', 'btn-columns-custom': 'modal-columns',
  'btn-dictionaries': 'modal-dictionaries', 'btn-edit-header': 'modal-furniture', 'btn-edit-footer': 'modal-furniture',
  'btn-chart-more': 'modal-chart',
};

function wireRibbon() {
  for (const tab of document.querySelectorAll('.ribbon-tab')) {
    tab.addEventListener('click', () => selectTab(tab.getAttribute('data-tab')));
  }
  if (typeof OrvelRibbonCollapse !== 'undefined' && OrvelRibbonCollapse.init) {
    ribbonCollapse = OrvelRibbonCollapse.init({ storageKey: RIBBON_COLLAPSED_KEY });
  }
  for (const closer of document.querySelectorAll('[data-close]')) {
    closer.addEventListener('click', () => {
      const modal = closer.closest('.modal');
      if (modal) modal.classList.add('hidden');
    });
  }
  // The recovery offer's buttons are answered by the offer itself.
  const bound = new Set(['recover-open', 'recover-discard']);
  const on = (id, type, fn) => {
    const node = el(id);
    if (!node) return;
    node.addEventListener(type, fn);
    bound.add(id);
  };
  for (const [id, modal] of Object.entries(DIALOG_OPENERS)) on(id, 'click', () => openModal(modal));
  on('dict-close', 'click', () => closeModal('modal-dictionaries'));
  on('import-notes-ok', 'click', () => closeModal('modal-import-notes'));
  on('btn-theme', 'click', toggleTheme);
  on('ribbon-bottom', 'change', (e) => setRibbonPosition(e.target.checked ? 'bottom' : 'top'));
  on('show-outline', 'change', (e) => el('doc-panel').classList.toggle('hidden', !e.target.checked));
  on('spellcheck', 'change', applySpelling);
  on('btn-zoom-in', 'click', () => setZoom(state.zoom + 0.1));
  on('btn-zoom-out', 'click', () => setZoom(state.zoom - 0.1));
  on('zoom-select', 'change', (e) => {
    const v = e.target.value;
    setZoom(v === 'fit' || v === 'page' ? v : Number(v));
  });
  on('zoom-slider', 'input', (e) => setZoom(parseInt(e.target.value, 10) / 100));
  on('btn-paste', 'click', () => toast('Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.'));
  const marks = { 'btn-bold': 'bold', 'btn-italic': 'italic', 'btn-underline': 'underline', 'btn-strike': 'strikeThrough' };
  for (const [id, command] of Object.entries(marks)) {
    on(id, 'click', edit(command, () => state.doc.execCommand(command)));
  }
  // Everything else answers that it is not here yet.
  const rest = document.querySelectorAll('.ribbon button[id], .ribbon select[id], .ribbon input[id], .status-bar button[id], .modal .btn-primary[id]');
  for (const node of rest) {
    if (bound.has(node.id) || node.classList.contains('ribbon-tab')) continue;
    const type = node.tagName === 'BUTTON' ? 'click' : 'change';
    node.addEventListener(type, () => {
      const what = node.getAttribute('title') || node.getAttribute('aria-label') || node.textContent.trim() || node.id;
      toast(what + NOT_YET);
    });
  }
  for (const details of document.querySelectorAll('.ribbon details')) {
    details.addEventListener('toggle', () => {
      if (!details.open) return;
      for (const other of document.querySelectorAll('.ribbon details[open]')) {
        if (other !== details && !other.contains(details)) other.open = false;
      }
    });
  }
}

function watchNoteCancel() {}

function watchFrameWheel() {}

function loadInstalledFonts() {}

function redrawCharts() {}

function setZoom(z) {
  state.paneFit = false;
  state.fitWidth = z === 'fit';
  state.fitPage = z === 'page';
  if (!state.fitWidth && !state.fitPage) {
    const n = Number(z);
    state.zoom = Math.min(2.5, Math.max(0.25, Number.isFinite(n) ? n : 1));
  }
  applyZoom();
}

function applyZoom() {
  if (!state.geom) return;
  const scroll = el('doc-scroll');
  const stage = el('doc-stage');
  const frame = el('doc-frame');
  const W = frameWidth();
  const A = scroll ? scroll.clientWidth - 56 : W;
  let z = state.zoom;
  if (state.fitWidth) z = A / W;
  else if (state.fitPage && scroll) z = Math.min(A / W, (scroll.clientHeight - 32) / state.geom.height);
  z = Math.min(2.5, Math.max(0.25, z || 1));
  const before = state.effectiveZoom || 1;
  const top = scroll ? scroll.scrollTop / before : 0;
  state.effectiveZoom = z;
  if (frame) frame.style.transform = 'scale(' + z + ')';
  if (stage) {
    stage.style.width = W * z + 'px';
    stage.style.height = (state.documentHeight || state.geom.height) * z + 'px';
  }
  if (scroll && Math.abs(z - before) > 0.000001) scroll.scrollTop = top * z;
  const pct = Math.round(z * 100);
  if (el('zoom-label')) el('zoom-label').textContent = pct + '%';
  if (el('zoom-slider')) el('zoom-slider').value = String(pct);
  const list = el('zoom-select');
  if (list) list.value = state.fitWidth ? 'fit' : state.fitPage ? 'page' : String(z);
}
