// The two resizable side panes: the outline on the left and the shared
// citations and comments pane on the right.
(function (root) {
  'use strict';

  const { el } = EditorContext;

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

  root.EditorPanes = { citePaneLimits, setupPanes };
})(typeof window !== 'undefined' ? window : globalThis);
