// Commands: the command layer that performs every edit of the flow.
// Least form; the editing issue brings the whole module.
(function () {
  'use strict';

  let flow = null;

  const BLOCK_STYLES = {
    title: 'Title', subtitle: 'Subtitle', h1: 'Heading 1', h2: 'Heading 2', h3: 'Heading 3', h4: 'Heading 4',
    h5: 'Heading 5', h6: 'Heading 6', body: 'Body', quote: 'Quote', code: 'Code', caption: 'Caption',
  };

  const Commands = {
    BLOCK_STYLES,
    init(flowElement) {
      flow = flowElement;
    },
    wordCount() {
      const text = flow ? flow.textContent : '';
      return { words: (text.match(/\S+/g) || []).length, characters: text.length };
    },
    selectedBlocks: () => [],
    refreshFields() {},
  };
  window.Commands = Commands;
  if (typeof module !== 'undefined') module.exports = Commands;
})();
