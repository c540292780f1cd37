// ClipboardImages: pictures read from a clipboard or a drop.
// Least form: the names the editor's core calls, doing nothing until the page-files issue brings the module.
(function () {
  'use strict';

  const ClipboardImages = { imagesFrom: () => Promise.resolve([]) };
  window.ClipboardImages = ClipboardImages;
  if (typeof module !== 'undefined') module.exports = ClipboardImages;
})();
