// Paste: pasted and dropped markup rebuilt from the editor's vocabulary.
// Least form: the names the editor's core calls, doing nothing until the page-files issue brings the module.
(function () {
  'use strict';

  const Paste = { sanitise: (html, doc) => ({ fragment: doc.createDocumentFragment(), remoteImages: 0, localImages: 0 }), pictureNotice: () => "" };
  window.Paste = Paste;
  if (typeof module !== 'undefined') module.exports = Paste;
})();
