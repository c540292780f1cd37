// Comments: comments in the document.
// Least form: the names the editor's core calls, doing nothing until the review issue brings the module.
(function () {
  'use strict';

  const Comments = { idsAt: () => [], focus() {} };
  window.Comments = Comments;
  if (typeof module !== 'undefined') module.exports = Comments;
})();
