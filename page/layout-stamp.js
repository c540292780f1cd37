// LayoutStamp: where each page began when the document was saved. This build
// stamps nothing into the manifest. It takes PageDoc and Paginate when it
// loads, as the whole module does.
(function (root) {
  'use strict';

  const LayoutStamp = {
    PageDoc: root.PageDoc,
    Paginate: root.Paginate,
    // The manifest's layout stamp for a page setup and page starts: none.
    stamp: () => null,
  };

  root.LayoutStamp = LayoutStamp;
  if (typeof module !== 'undefined' && module.exports) module.exports = LayoutStamp;
})(typeof window !== 'undefined' ? window : globalThis);
