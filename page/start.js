// Loads the editor's script once the window has painted the page's own
// chrome: parsing and running the script takes 130 to 190 ms, and until it
// has run the window shows nothing of the page. The script is fetched
// meanwhile (the markup preloads it). Until boot has drawn and wired them, the
// ribbon's controls and the status bar's texts are laid out but not shown
// (`ov-starting`): a control without its icon would show half drawn. A
// window that paints no frame (a conversion's hidden window) loads the
// script at once, and so does one whose first frame is slow to come.
(function (root) {
  'use strict';

  const FRAME_WAIT_MS = 200;
  const doc = root.document;
  const src = doc.currentScript.getAttribute('data-script');
  let asked = false;

  function load() {
    if (asked) return;
    asked = true;
    const script = doc.createElement('script');
    script.src = src;
    doc.body.appendChild(script);
  }

  if (doc.visibilityState !== 'visible') {
    load();
  } else {
    doc.documentElement.classList.add('ov-starting');
    root.requestAnimationFrame(() => root.setTimeout(load, 0));
    root.setTimeout(load, FRAME_WAIT_MS);
  }
})(typeof window !== 'undefined' ? window : globalThis);
