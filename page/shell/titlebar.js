// OrvelTitlebar: the window's title and, where the page draws the caption,
// its controls in the ribbon's tab strip.
//
// At start it keeps the window's background colour equal to the page's (so a
// resize never flashes another colour) and follows theme changes. The page
// draws the caption only when asked to (useCaption): the native side must
// first ready the window (titlebar_install); when that fails the system's
// title bar stays.
(function (root) {
  'use strict';

  function currentWindow() {
    const shell = window.__ORVEL__;
    return shell && shell.window && shell.window.getCurrent ? shell.window.getCurrent() : null;
  }

  function setTitle(name) {
    for (const span of document.querySelectorAll('span.ov-titlebar-title')) span.textContent = String(name || '');
  }

  function syncBackground() {
    const win = currentWindow();
    if (!win || !win.setBackgroundColor || !document.body) return;
    const colour = getComputedStyle(document.body).backgroundColor;
    Promise.resolve(win.setBackgroundColor(colour)).catch(() => {});
  }

  function button(kind, label, icon, onClick) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'ov-titlebar-btn ov-titlebar-' + kind;
    b.title = label;
    b.setAttribute('aria-label', label);
    if (typeof Icons !== 'undefined' && Icons.has(icon)) b.appendChild(Icons.svg(icon));
    b.addEventListener('click', onClick);
    return b;
  }

  // Draws the caption's controls into the element carrying
  // data-ov-caption-host and asks the native side to ready the window.
  function useCaption() {
    const host = document.querySelector('[data-ov-caption-host]');
    const win = currentWindow();
    const shell = window.__ORVEL__;
    if (!host || !win || !shell) return Promise.resolve(false);
    const controls = document.createElement('div');
    controls.className = 'ov-titlebar-controls';
    controls.append(
      button('min', 'Minimise', 'minimise', () => win.minimize()),
      button('max', 'Maximise', 'maximise', () => win.toggleMaximize()),
      button('close', 'Close', 'close', () => win.close()));
    host.appendChild(controls);
    const drag = host.querySelector('.ov-titlebar-drag');
    if (drag) {
      drag.addEventListener('mousedown', (e) => {
        if (e.button === 0 && e.detail === 1) win.startDragging();
      });
      drag.addEventListener('dblclick', () => win.toggleMaximize());
    }
    return shell.invoke('titlebar_install', {}).then(() => {
      document.documentElement.classList.add('ov-caption-drawn');
      return true;
    }, () => {
      controls.remove();
      return false;
    });
  }

  function start() {
    syncBackground();
    new MutationObserver(syncBackground).observe(document.documentElement, { attributes: true, attributeFilter: ['data-theme'] });
  }

  const OrvelTitlebar = { setTitle, useCaption, syncBackground };
  root.OrvelTitlebar = OrvelTitlebar;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelTitlebar;
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(typeof window !== 'undefined' ? window : globalThis);
