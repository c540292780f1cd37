// PageMarkdown: Markdown read and written by the page. This build reads and
// writes none; the File page's Markdown roads say so before they get here.
(function (root) {
  'use strict';

  const PageMarkdown = {
    modelFromMarkdown: () => null,
    toMarkdown: () => '',
    exportLosses: () => [],
  };

  root.PageMarkdown = PageMarkdown;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageMarkdown;
})(typeof window !== 'undefined' ? window : globalThis);
