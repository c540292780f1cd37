'use strict';
// Where each page lies down the frame when sections have a paper of their
// own: every page's top and the page at a height, asked page by page as the
// furniture and the heading tracking ask, for tens of thousands of pages.
const test = require('node:test');
const assert = require('node:assert/strict');
const { editorModules } = require('../lib/editor-env.js');

const { EditorContext, EditorPageSections } = editorModules(['editor/layout/page-sections.js']);
const { state } = EditorContext;

// Pages of three heights, with a count of the page geometries read.
function pages(n, heights) {
  const list = Array.from({ length: n }, (_, i) => ({ height: heights[i % heights.length] }));
  const counted = { reads: 0 };
  counted.geoms = new Proxy(list, {
    get(target, key) {
      if (typeof key === 'string' && /^\d+$/.test(key)) counted.reads += 1;
      return target[key];
    },
  });
  return counted;
}

function naiveTop(geoms, i, gap) {
  let y = 0;
  for (let k = 0; k < i; k++) y += geoms[k].height + gap;
  return y;
}

test('each page\'s top and the page at a height are the sums of the pages above, read once a layout', () => {
  state.sectionLayout = { frameWidth: 800, insets: {} };
  state.geom = { height: 1056.25 };
  try {
    const n = 30000;
    for (const [heights, gap] of [[[1056.25, 794.5, 1122.52], 24], [[612.1, 1584], 0]]) {
      const p = pages(n, heights);
      state.pageGeoms = p.geoms;
      state.pages = n;
      for (let i = 0; i < n; i++) EditorPageSections.pageTop(i, gap);
      for (let i = 0; i < n; i += 997) EditorPageSections.pageIndexAt(EditorPageSections.pageTop(i, gap) + 1, gap);
      assert.ok(p.reads <= 3 * n, `${p.reads} page geometries read for ${n} pages`);
      const plain = Array.from({ length: n }, (_, i) => ({ height: heights[i % heights.length] }));
      for (const i of [0, 1, 2, 17, 4999, n - 1, n]) {
        assert.equal(EditorPageSections.pageTop(i, gap), naiveTop(plain, i, gap), `top of page ${i}`);
      }
      for (const i of [0, 1, 5000, n - 2]) {
        const top = naiveTop(plain, i, gap);
        assert.equal(EditorPageSections.pageIndexAt(top, gap), i, `at the top of page ${i}`);
        assert.equal(EditorPageSections.pageIndexAt(top - 0.5, gap), Math.max(0, i - 1), `just above page ${i}`);
      }
      assert.equal(EditorPageSections.pageIndexAt(-10, gap), 0);
      assert.equal(EditorPageSections.pageIndexAt(1e12, gap), n - 1);
    }
    // A new layout's pages are summed afresh.
    state.pageGeoms = [{ height: 500 }, { height: 700 }, { height: 300 }];
    state.pages = 3;
    assert.equal(EditorPageSections.pageTop(2, 10), 1220);
    assert.equal(EditorPageSections.pageIndexAt(1219, 10), 1);
  } finally {
    state.sectionLayout = null;
    state.geom = null;
    state.pageGeoms = null;
    state.pages = 0;
  }
});
