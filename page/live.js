// Live: notes, contents lists, captions, cross-references and the citation
// fields the layout keeps up to date. This build keeps none: the flow is laid
// out as it is, no block has notes at its page's foot, and nothing is inserted.
(function (root) {
  'use strict';

  const Live = {
    // Before measuring: contents lists, captions and references brought up to date.
    structure() {},
    // The footnote paragraphs drawn at the foot of the page that holds a block.
    footnotesIn: () => [],
    // Notes without a marker given one at the end of the document, counted once.
    takeRecoveredNotes: () => 0,
    // Page numbers written into contents lists and references after a layout.
    pages() {},
    pageFinder: () => () => null,
    targets: () => [],
    placeAtCaret() {},
    insertNote: () => null,
    insertXref: () => null,
    insertCaption: () => null,
    newContents: () => null,
    newBibliography: () => null,
    citationGroups: () => ({ fields: [], groups: [] }),
    applyCitations() {},
  };

  root.Live = Live;
  if (typeof module !== 'undefined' && module.exports) module.exports = Live;
})(typeof window !== 'undefined' ? window : globalThis);
