// The person's window preferences kept in local storage: the theme and
// where the ribbon sits.
(function (root) {
  'use strict';

  const { RIBBON_KEY, THEME_KEY, el, writeStored } = EditorContext;

  function setRibbonPosition(where) {
    const bottom = where === 'bottom';
    const editor = el('editor');
    if (editor) editor.classList.toggle('ribbon-bottom', bottom);
    const box = el('ribbon-bottom');
    if (box) box.checked = bottom;
    writeStored(RIBBON_KEY, bottom ? 'bottom' : 'top');
    RibbonFit.relayout();
  }

  function toggleTheme() {
    const root = document.documentElement;
    const dark = root.getAttribute('data-theme') !== 'dark';
    if (dark) root.setAttribute('data-theme', 'dark');
    else root.removeAttribute('data-theme');
    writeStored(THEME_KEY, dark ? 'dark' : '');
    EditorNotices.setButtonLabel('btn-theme', dark ? 'Light mode' : 'Dark mode');
  }

  root.EditorPrefs = { setRibbonPosition, toggleTheme };
})(typeof window !== 'undefined' ? window : globalThis);
