// PageDoc: a document part split into its regions and written back.
// Least form; the page-files issue brings the whole module.
(function () {
  'use strict';

  function firstElement(text, open, close, ignoreCase) {
    const hay = ignoreCase ? text.toLowerCase() : text;
    const o = ignoreCase ? open.toLowerCase() : open;
    const c = ignoreCase ? close.toLowerCase() : close;
    const start = hay.indexOf(o);
    if (start < 0) return null;
    const closeAt = hay.indexOf(c, start + o.length);
    if (closeAt < 0) return null;
    return [start, start + o.length, closeAt, closeAt + c.length];
  }

  const PageDoc = {
    parse: (text) => ({ text: String(text || '') }),
    serialise: (parsed) => (parsed ? parsed.text : ''),
    firstElement,
    IMG_VALUE: { data: /^data:[^"]+/i },
    replaceImgSrc: (text) => text,
    blankFurniture: () => '',
    parseFurniture: () => ({ body: '', css: '', simple: true }),
  };
  window.PageDoc = PageDoc;
  if (typeof module !== 'undefined') module.exports = PageDoc;
})();
