// The two resizable side panes: the outline on the left and the shared
// citations and comments pane on the right, and the room the page leaves
// beside the right one while either of its panes is open.
(function (root) {
  'use strict';

  const { el, state } = EditorContext;

  let citePane = null;
  let citePaneWidth = -1;   // the root width the cite pane's limits were made for

  // The cite pane's limits for a root element W pixels wide: 300 keeps its tabs,
  // search box and sort control on screen; 40% of the window, at most 600,
  // leaves the page beside it readable.
  function citePaneLimits(W) {
    return {
      min: 300,
      max: Math.round(Math.max(300, Math.min(600, W * 0.4))),
      initial: Math.round(Math.min(470, Math.max(320, W * 0.32))),
    };
  }

  function makeCitePane() {
    const W = document.documentElement.clientWidth;
    if (W === citePaneWidth) return;
    citePaneWidth = W;
    if (citePane && citePane.destroy) citePane.destroy();
    const limits = citePaneLimits(W);
    citePane = Panes.resizable({
      handle: el('cite-handle'),
      variable: '--pane-cite',
      key: 'page.cite',
      min: limits.min,
      max: limits.max,
      initial: limits.initial,
      edge: 'end',
    });
  }

  function setupPanes() {
    Panes.resizable({
      handle: el('outline-handle'),
      variable: '--pane-outline',
      key: 'page.outline',
      min: 150,
      max: 520,
      initial: 441,
      edge: 'start',
    });
    makeCitePane();
    window.addEventListener('resize', makeCitePane);
  }

  function commentPaneOpen() {
    const pane = el('comments-pane');
    return Boolean(pane && !pane.hidden);
  }

  function citationPaneOpen() {
    const pane = el('cite-sidebar');
    return Boolean(pane && !pane.hidden);
  }

  // The room beside the page follows whether either side pane is open.
  function fitSidePanes() {
    const either = commentPaneOpen() || citationPaneOpen();
    const editor = el('editor');
    if (editor) editor.classList.toggle('has-cite-sidebar', either);
    state.paneFit = either;
    const handle = el('cite-handle');
    if (handle) handle.hidden = !either;
  }

  root.EditorPanes = { citePaneLimits, commentPaneOpen, fitSidePanes, setupPanes };
})(typeof window !== 'undefined' ? window : globalThis);
