// The page plan: the pagination rules over measured block heights, without a
// document. The live pass applies the same rules to the flow itself, where a
// cut changes the geometry beneath it; the plan states them over numbers, and
// the layout stamp digests it. It differs from the live pass in two rules: its
// keep-with-next looks at the whole height of the follower, and its cut needs
// both halves to clear the minimum piece.
//
// Pure: node loads it for tests.
(function (root) {
  'use strict';

  const Geometry = root.PageGeometry || require('./paginate-geometry.js');
  const { MIN_CHUNK, lengthOf } = Geometry;

  // blocks: [{height, breakable, keepWithNext, floatHeight}] in px, in flow
  // order; contentHeight: px of text on a page; options: {minChunk}.
  // Result: pages of entries {index, offset, height, cut, continued}; one
  // empty page for no blocks.
  function planPages(blocks, contentHeight, options) {
    const minChunk = options && typeof options.minChunk === 'number' ? options.minChunk : MIN_CHUNK;
    const pages = [];
    let page = [];
    let used = 0;
    const endPage = () => {
      if (page.length) pages.push(page);
      page = [];
      used = 0;
    };
    const list = Array.isArray(blocks) ? blocks : [];
    for (let i = 0; i < list.length; i++) {
      const b = list[i];
      const height = Math.max(0, lengthOf(b.height));
      const floatHeight = lengthOf(b.floatHeight);
      if (floatHeight > 0 && page.length && floatHeight > contentHeight - used) endPage();
      const remaining = contentHeight - used;
      if (height <= remaining || (!page.length && !b.breakable)) {
        page.push({ index: i, offset: used, height, cut: null, continued: false });
        used += height;
        const next = list[i + 1];
        if (b.keepWithNext && next && lengthOf(next.height) > contentHeight - used && page.length > 1) {
          const entry = page.pop();
          endPage();
          entry.offset = 0;
          page.push(entry);
          used = entry.height;
        }
        continue;
      }
      if (b.breakable && remaining >= minChunk && height - remaining >= minChunk) {
        page.push({ index: i, offset: used, height: remaining, cut: remaining, continued: false });
        endPage();
        let carried = height - remaining;
        while (carried > contentHeight) {
          page.push({ index: i, offset: 0, height: contentHeight, cut: contentHeight, continued: true });
          endPage();
          carried -= contentHeight;
        }
        page.push({ index: i, offset: 0, height: carried, cut: null, continued: true });
        used = carried;
        continue;
      }
      endPage();
      page.push({ index: i, offset: 0, height, cut: null, continued: false });
      used = height;
    }
    endPage();
    if (!pages.length) pages.push([]);
    return pages;
  }

  const PagePlan = { planPages };

  root.PagePlan = PagePlan;
  if (typeof module !== 'undefined' && module.exports) module.exports = PagePlan;
})(typeof window !== 'undefined' ? window : globalThis);
