// OrvelTitlebar: the window's caption, drawn by the page in the ribbon's tab
// strip (the element carrying data-ov-caption-host).
//
// At start it keeps the window's background colour equal to the page's (so a
// resize never flashes another colour) and follows theme changes. Where the
// native side says the page draws the caption (titlebar_default), it draws the
// window's buttons in the desktop's order (titlebar_appearance: which buttons
// stand at each end), makes the strip's free space drag the window (a double
// click maximises or restores), and asks the native side to ready the window
// (titlebar_install: no frame of the desktop's, its shadow, rounded corners,
// resizing at the edges). When any of that fails the buttons go again and the
// desktop's own title bar stays. A window that is not shown (a conversion's)
// never gets the caption.
(function (root) {
  'use strict';

  const BUTTONS = {
    minimize: { label: 'Minimise', icon: 'minimise' },
    maximize: { label: 'Maximise', icon: 'maximise' },
    close: { label: 'Close', icon: 'close' },
  };
  const RESTORE = { label: 'Restore', icon: 'restore' };
  // Elements in the strip that are not free space to drag the window by.
  const NOT_DRAG = 'button, input, select, textarea, a, summary, [role="button"], [role="tab"]';

  // Sent on the document once the page draws the caption.
  const DRAWN_EVENT = 'ov-caption-drawn';
  let title = '';
  let caption = null;      // { win, groups, maximise } once drawn
  let drawing = null;      // the promise of useCaption while it runs

  function shellObject() {
    return root.__ORVEL__ || null;
  }

  function currentWindow() {
    const shell = shellObject();
    return shell && shell.window && shell.window.getCurrent ? shell.window.getCurrent() : null;
  }

  // The name in the caption. Kept, so a caption drawn later shows it too;
  // where the desktop draws the caption the title is not shown.
  function setTitle(name) {
    title = String(name || '');
    for (const span of document.querySelectorAll('span.ov-titlebar-title')) span.textContent = title;
  }

  function syncBackground() {
    const win = currentWindow();
    if (!win || !win.setBackgroundColor || !document.body) return;
    const colour = getComputedStyle(document.body).backgroundColor;
    Promise.resolve(win.setBackgroundColor(colour)).catch(() => {});
  }

  function drawIcon(b, icon) {
    b.textContent = '';
    if (Icons.has(icon)) b.appendChild(Icons.svg(icon));
  }

  function button(kind, win) {
    const what = BUTTONS[kind];
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ov-titlebar-btn ov-titlebar-' + kind;
    b.title = what.label;
    b.setAttribute('aria-label', what.label);
    b.setAttribute('data-ov-window-button', kind);
    drawIcon(b, what.icon);
    const act = { minimize: () => win.minimize(), maximize: () => win.toggleMaximize(), close: () => win.close() }[kind];
    b.addEventListener('click', () => {
      Promise.resolve(act()).catch(() => {});
    });
    // A press on a button never starts a drag of the window.
    b.addEventListener('mousedown', (e) => e.stopPropagation());
    return b;
  }

  function group(kinds, win, side) {
    const known = (Array.isArray(kinds) ? kinds : []).filter((k) => Object.prototype.hasOwnProperty.call(BUTTONS, k));
    if (!known.length) return null;
    const g = document.createElement('div');
    g.className = 'ov-titlebar-controls ov-titlebar-' + side;
    for (const kind of known) g.appendChild(button(kind, win));
    return g;
  }

  // The maximise button says Restore while the window is maximised.
  function showMaximised(maximised) {
    document.documentElement.classList.toggle('ov-window-maximised', !!maximised);
    const b = caption && caption.maximise;
    if (!b) return;
    const what = maximised ? RESTORE : BUTTONS.maximize;
    b.title = what.label;
    b.setAttribute('aria-label', what.label);
    drawIcon(b, what.icon);
  }

  function followMaximised() {
    if (!caption) return;
    Promise.resolve(caption.win.isMaximized()).then(showMaximised, () => {});
  }

  function onStripPress(e) {
    if (!caption || e.button !== 0) return;
    const target = e.target && e.target.closest ? e.target : null;
    if (target && target.closest(NOT_DRAG)) return;
    e.preventDefault();
    if (e.detail === 2) Promise.resolve(caption.win.toggleMaximize()).catch(() => {});
    else Promise.resolve(caption.win.startDragging()).catch(() => {});
  }

  function undraw(host) {
    if (caption) for (const g of caption.groups) g.remove();
    if (host) host.removeEventListener('mousedown', onStripPress);
    caption = null;
    document.documentElement.classList.remove('ov-caption-drawn', 'ov-caption-rounded');
  }

  // Draws the caption's buttons and readies the window. Resolves true when
  // the page draws the caption from now on, false when the desktop's stays.
  function useCaption() {
    if (caption) return Promise.resolve(true);
    if (drawing) return drawing;
    const host = document.querySelector('[data-ov-caption-host]');
    const win = currentWindow();
    const shell = shellObject();
    if (!host || !win || !shell) return Promise.resolve(false);
    drawing = Promise.resolve(shell.invoke('titlebar_appearance', {})).then((look) => {
      const left = group(look && look.left, win, 'left');
      const right = group(look && look.right, win, 'right');
      caption = { win, groups: [left, right].filter(Boolean), maximise: null };
      if (left) host.insertBefore(left, host.firstChild);
      if (right) host.appendChild(right);
      caption.maximise = host.querySelector('[data-ov-window-button="maximize"]');
      host.addEventListener('mousedown', onStripPress);
      return shell.invoke('titlebar_install', {}).then(() => look);
    }).then((look) => {
      const rootClass = document.documentElement.classList;
      rootClass.add('ov-caption-drawn');
      rootClass.toggle('ov-caption-rounded', !!(look && look.rounded));
      setTitle(title || 'Ruze');
      document.dispatchEvent(new CustomEvent(DRAWN_EVENT));
      if (win.onResized) Promise.resolve(win.onResized(followMaximised)).catch(() => {});
      if (win.onFocusChanged) {
        Promise.resolve(win.onFocusChanged((event) => {
          rootClass.toggle('ov-window-inactive', event && event.payload === false);
        })).catch(() => {});
      }
      followMaximised();
      return true;
    }).catch(() => {
      undraw(host);
      return false;
    }).finally(() => {
      drawing = null;
    });
    return drawing;
  }

  // Where the native side says so, the page draws the caption once the
  // window is shown.
  function drawWhenShown() {
    const shell = shellObject();
    if (!shell) return;
    const ask = () => Promise.resolve(shell.invoke('titlebar_default', {}))
      .then((yes) => (yes === true ? useCaption() : false))
      .catch(() => false);
    if (document.visibilityState !== 'hidden') {
      ask();
      return;
    }
    document.addEventListener('visibilitychange', function shown() {
      if (document.visibilityState === 'hidden') return;
      document.removeEventListener('visibilitychange', shown);
      ask();
    });
  }

  function start() {
    syncBackground();
    new MutationObserver(syncBackground).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
    drawWhenShown();
  }

  function drawn() {
    return !!caption;
  }

  const OrvelTitlebar = { setTitle, useCaption, syncBackground, drawn, DRAWN_EVENT };
  root.OrvelTitlebar = OrvelTitlebar;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelTitlebar;
  if (typeof document === 'undefined') return;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
