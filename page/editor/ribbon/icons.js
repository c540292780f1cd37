// The icons of the ribbon and the status bar, put in once at boot before the
// ribbon is wired. Icons.apply skips an element or icon that does not exist,
// takes the element's title (or its words) as its label, and keeps the words
// beside the icon when asked.
(function (root) {
  'use strict';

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

  root.EditorIcons = { applyIcons };
})(typeof window !== 'undefined' ? window : globalThis);
