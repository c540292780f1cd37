// BlockMemo: a value kept for each block of a flow until a change reaches the
// block. A mutation observer on the flow drops the entry of every block a
// change reached, and of every node put (back) into the flow, since a block
// changed while it was out of the flow was changed where no observer saw it.
// Pending changes are taken before the entries are read. The history keeps
// each block's markup so, and the word count each block's share of the words:
// at a pause in a long document each reads again only the blocks typing
// changed.
(function (root) {
  'use strict';

  // A memo of its own: `of(flow)` answers the entries for `flow` (a WeakMap
  // from its children), or null where the flow's window has no observer. A
  // flow other than the last one asked for starts the memo afresh.
  function create() {
    let kept = new WeakMap();
    let watch = null;
    let watched = null;

    function forget(record) {
      record.addedNodes.forEach((n) => { kept.delete(n); });
      let n = record.target;
      while (n && n.parentNode !== watched) n = n.parentNode;
      if (n) kept.delete(n);
    }

    function of(flow) {
      if (!flow) return null;
      if (watched === flow && watch) {
        watch.takeRecords().forEach(forget);
        return kept;
      }
      if (watch) watch.disconnect();
      kept = new WeakMap();
      watched = flow;
      const view = flow.ownerDocument && flow.ownerDocument.defaultView;
      const Observer = view && view.MutationObserver;
      watch = typeof Observer === 'function' ? new Observer((records) => { records.forEach(forget); }) : null;
      if (!watch) return null;
      watch.observe(flow, { subtree: true, childList: true, characterData: true, attributes: true });
      return kept;
    }

    return { of };
  }

  const BlockMemo = { create };

  root.BlockMemo = BlockMemo;
  if (typeof module !== 'undefined' && module.exports) module.exports = BlockMemo;
})(typeof window !== 'undefined' ? window : globalThis);
