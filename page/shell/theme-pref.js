// OrvelThemePref: a window's light or dark preference, kept in local storage
// under the key the application names. Not loaded by the editor page, whose
// main module keeps its own theme key; other windows of the suite use it.
(function (root) {
  'use strict';

  function read(key) {
    try {
      return window.localStorage.getItem(key) === 'dark' ? 'dark' : 'light';
    } catch {
      return 'light';
    }
  }

  function apply(theme, root) {
    const node = root || document.documentElement;
    if (theme === 'dark') node.setAttribute('data-theme', 'dark');
    else node.removeAttribute('data-theme');
  }

  // Switches the theme of the window and stores it; answers the new theme.
  function toggle(key, root) {
    const next = read(key) === 'dark' ? 'light' : 'dark';
    apply(next, root);
    try {
      window.localStorage.setItem(key, next === 'dark' ? 'dark' : '');
    } catch {
      // The choice holds for this window only.
    }
    return next;
  }

  const OrvelThemePref = { read, apply, toggle };
  root.OrvelThemePref = OrvelThemePref;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelThemePref;
})(typeof window !== 'undefined' ? window : globalThis);
