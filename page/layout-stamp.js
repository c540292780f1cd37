// LayoutStamp: where each page began when the document was saved.
// Least form; the pagination issue brings the whole module. It takes PageDoc
// and Paginate when it loads, as the whole module does.
(function () {
  'use strict';

  const LayoutStamp = { PageDoc: window.PageDoc, Paginate: window.Paginate };
  window.LayoutStamp = LayoutStamp;
  if (typeof module !== 'undefined') module.exports = LayoutStamp;
})();
