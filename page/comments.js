// Comments: comments in the document. This build adds and shows none: no
// text is found to carry a comment, and focusing one changes nothing.
(function (root) {
  'use strict';

  const Comments = {
    // The ids of the comments on a node.
    idsAt: () => [],
    // Marks a comment as the one in view.
    focus() {},
  };

  root.Comments = Comments;
  if (typeof module !== 'undefined' && module.exports) module.exports = Comments;
})(typeof window !== 'undefined' ? window : globalThis);
