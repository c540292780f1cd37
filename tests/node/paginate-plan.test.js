'use strict';
// The pure parts of pagination: paper, geometry, reserves, section layout and
// the plan over measured heights.
const test = require('node:test');
const assert = require('node:assert/strict');
const P = require('../../page/paginate.js');

const near = (a, b, tol = 0.01) => assert.ok(Math.abs(a - b) <= tol, `${a} is not about ${b}`);
const mm = (v) => v * 96 / 25.4;

test('paper sizes resolve by name, as Custom within 50..2000 mm, else A4', () => {
  const cases = [
    [{ size: 'A4' }, 'A4', [210, 297]],
    [{ size: 'A5' }, 'A5', [148, 210]],
    [{ size: 'Letter' }, 'Letter', [215.9, 279.4]],
    [{ size: 'Legal' }, 'Legal', [215.9, 355.6]],
    [{ size: 'Tabloid' }, 'Tabloid', [279.4, 431.8]],
    [{ size: 'Custom', widthMm: 300, heightMm: 200 }, 'Custom', [200, 300]],
    [{ size: 'Custom', widthMm: 50, heightMm: 2000 }, 'Custom', [50, 2000]],
    [{ size: 'Custom', widthMm: 49, heightMm: 200 }, 'A4', [210, 297]],
    [{ size: 'Custom', widthMm: 2000.5, heightMm: 200 }, 'A4', [210, 297]],
    [{ size: 'Custom', widthMm: NaN, heightMm: 200 }, 'A4', [210, 297]],
    [{ size: 'Custom' }, 'A4', [210, 297]],
    [{ size: 'B5' }, 'A4', [210, 297]],
    [{ size: 'toString' }, 'A4', [210, 297]],
    [null, 'A4', [210, 297]],
    [undefined, 'A4', [210, 297]],
  ];
  for (const [page, size, dims] of cases) {
    assert.deepEqual(P.paperMm(page), { size, mm: dims }, JSON.stringify(page));
  }
  assert.deepEqual(Object.keys(P.PAGE_SIZES), ['A4', 'A5', 'Letter', 'Legal', 'Tabloid']);
  assert.ok(Object.isFrozen(P.PAGE_SIZES));
  near(P.mmToPx(25.4), 96, 1e-9);
});

test('geometry orients the paper, clamps margins and works out the text area', () => {
  const g = P.geometry();
  assert.equal(g.size, 'A4');
  assert.equal(g.orientation, 'portrait');
  assert.deepEqual(g.marginsMm, [25, 25, 25, 25]);
  near(g.width, 793.7);
  near(g.height, 1122.52);
  near(g.top, 94.49);
  near(g.contentWidth, g.width - 2 * mm(25), 1e-9);
  near(g.contentHeight, g.height - 2 * mm(25), 1e-9);
  assert.equal(g.marginTop, g.top);
  assert.equal(g.marginBottom, g.bottom);

  const custom = P.geometry({ size: 'Custom', widthMm: 300, heightMm: 200 });
  assert.equal(custom.orientation, 'portrait');
  assert.deepEqual([custom.widthMm, custom.heightMm], [200, 300]);

  const cases = [
    [{ margins: [30, 30, 200, 30] }, [30, 30, 118.8, 30]],
    [{ margins: [-5, 'x', 25, 25] }, [0, 25, 25, 25]],
    [{ margins: [10, 20, 30] }, [25, 25, 25, 25]],
    [{ margins: 'wide' }, [25, 25, 25, 25]],
    [{ margins: [null, Infinity, '12', 0] }, [0, 25, 12, 0]],
    [{ size: 'A5', orientation: 'landscape', margins: [10, 100, 10, 100] }, [10, 84, 10, 84]],
    // On the smallest paper even the default margin is held to 0.4 of it.
    [{ size: 'Custom', widthMm: 50, heightMm: 60, margins: [25, 25, 25, 'x'] }, [24, 20, 24, 20]],
  ];
  for (const [page, want] of cases) {
    const got = P.geometry(page).marginsMm;
    want.forEach((v, i) => near(got[i], v, 1e-9));
  }
  const land = P.geometry({ size: 'A5', orientation: 'landscape' });
  assert.deepEqual([land.widthMm, land.heightMm, land.orientation], [210, 148, 'landscape']);
  assert.equal(P.geometry({ orientation: 'sideways' }).orientation, 'portrait');
  for (const page of [{ margins: [1e9, 1e9, 1e9, 1e9] }, { size: 'Custom', widthMm: 50, heightMm: 50 }]) {
    const gg = P.geometry(page);
    assert.ok(gg.contentHeight > 0 && gg.contentWidth > 0, JSON.stringify(page));
  }
});

test('withReserve moves an edge only for a need more than half a pixel beyond it', () => {
  const g = P.geometry();
  assert.equal(P.withReserve(g, { top: g.top + 0.4 }), g);
  assert.equal(P.withReserve(g, { top: 'tall', bottom: null }), g);
  assert.equal(P.withReserve(g, null), g);
  const moved = P.withReserve(g, { top: g.top + 0.6 });
  assert.notEqual(moved, g);
  assert.equal(moved.top, Math.ceil(g.top + 0.6));
  assert.equal(moved.marginTop, g.marginTop);
  assert.equal(moved.bottom, g.bottom);
  near(moved.contentHeight, g.height - moved.top - g.bottom, 1e-9);
  assert.equal(g.top, g.marginTop, 'the base is never modified');
  const both = P.withReserve(g, { top: 200, bottom: 150.2 });
  assert.deepEqual([both.top, both.bottom], [200, 151]);
  assert.equal(JSON.parse(JSON.stringify(both)).contentHeight, both.contentHeight);
});

test('deriveSet hangs a first page that reserves differently on the section geometry', () => {
  const g = P.geometry();
  assert.equal(P.deriveSet(g, null), g);
  assert.equal(P.deriveSet(g, { rest: { top: 10, bottom: 10 }, first: null }), g);

  const letterhead = P.deriveSet(g, { rest: { top: 150, bottom: 0 }, first: { top: 10, bottom: 0 } });
  assert.equal(letterhead.top, 150);
  assert.equal(letterhead.first, g, 'the first page is derived from the unreserved geometry');
  assert.ok(!Object.keys(letterhead).includes('first'));

  const firstOnly = P.deriveSet(g, { rest: { top: 0, bottom: 0 }, first: { top: 180, bottom: 0 } });
  assert.notEqual(firstOnly, g);
  assert.equal(firstOnly.top, g.top);
  assert.equal(firstOnly.first.top, 180);
  assert.equal(g.first, undefined, 'g itself is never given a first page');
});

test('sectionLayout centres pages of different widths on screen and lines them up on paper', () => {
  const portrait = P.geometry();
  const landscape = P.geometry({ orientation: 'landscape' });
  assert.equal(P.sectionLayout({ '': portrait }, false), null);
  assert.equal(P.sectionLayout(null, false), null);

  const screen = P.sectionLayout({ '': portrait, wide: landscape }, false);
  near(screen.frameWidth, landscape.width, 1e-9);
  const off = (landscape.width - portrait.width) / 2;
  near(screen.insets[''].pageLeft, off, 1e-9);
  near(screen.insets.wide.pageLeft, 0, 1e-9);
  near(screen.flowLeft, landscape.left, 1e-9);
  near(screen.flowWidth, landscape.contentWidth, 1e-9);
  near(screen.insets[''].left, off + portrait.left - landscape.left, 1e-9);
  near(screen.insets[''].width, portrait.contentWidth, 1e-9);
  near(screen.insets[''].left + screen.insets[''].width + screen.insets[''].right, screen.flowWidth, 1e-9);

  const paper = P.sectionLayout({ '': portrait, wide: landscape }, true);
  near(paper.insets[''].pageLeft, 0, 1e-9);
  near(paper.flowLeft, portrait.left, 1e-9);
  near(paper.flowWidth, landscape.contentWidth, 1e-9);
  near(paper.insets.wide.left, 0, 1e-9);
});

const ids = (pages) => pages.map((p) => p.map((e) => e.index));

test('planPages follows the rules over measured heights', () => {
  assert.deepEqual(P.planPages([], 1000), [[]]);

  const three = [{ height: 400 }, { height: 600 }, { height: 1 }];
  assert.deepEqual(ids(P.planPages(three, 1000)), [[0, 1], [2]]);
  assert.deepEqual(ids(P.planPages(three, 1001)), [[0, 1, 2]]);

  // Exactly 24 px left and at least 24 beyond: cut; 23 px left: moved whole.
  const at24 = P.planPages([{ height: 976 }, { height: 100, breakable: true }], 1000);
  assert.deepEqual(at24[0][1], { index: 1, offset: 976, height: 24, cut: 24, continued: false });
  assert.deepEqual(at24[1][0], { index: 1, offset: 0, height: 76, cut: null, continued: true });
  const at23 = P.planPages([{ height: 977 }, { height: 100, breakable: true }], 1000);
  assert.deepEqual(ids(at23), [[0], [1]]);
  assert.equal(at23[1][0].cut, null);
  // Less than minChunk beyond the page: the whole block moves.
  assert.deepEqual(ids(P.planPages([{ height: 900 }, { height: 120, breakable: true }], 1000)), [[0], [1]]);
  assert.deepEqual(ids(P.planPages([{ height: 900 }, { height: 140, breakable: true }], 1000, { minChunk: 50 })), [[0], [1]]);
  assert.deepEqual(ids(P.planPages([{ height: 900 }, { height: 150, breakable: true }], 1000, { minChunk: 50 })), [[0, 1], [1]]);

  assert.deepEqual(P.planPages([{ height: 2500, breakable: true }], 1000), [
    [{ index: 0, offset: 0, height: 1000, cut: 1000, continued: false }],
    [{ index: 0, offset: 0, height: 1000, cut: 1000, continued: true }],
    [{ index: 0, offset: 0, height: 500, cut: null, continued: true }],
  ]);

  // An unbreakable block taller than the page is placed alone and overflows.
  assert.deepEqual(ids(P.planPages([{ height: 100 }, { height: 3000 }, { height: 10 }], 1000)), [[0], [1], [2]]);

  // Keep-with-next moves only when the page already held another entry.
  const keep = [{ height: 500 }, { height: 50, keepWithNext: true }, { height: 600 }];
  assert.deepEqual(ids(P.planPages(keep, 1000)), [[0], [1, 2]]);
  const keepAlone = [{ height: 50, keepWithNext: true }, { height: 2000 }];
  assert.deepEqual(ids(P.planPages(keepAlone, 1000)), [[0], [1]]);
  const kept = P.planPages(keep, 1000);
  assert.equal(kept[1][0].offset, 0);
  assert.equal(kept[1][1].offset, 50);

  // A floating picture that would run past the foot starts the next page.
  assert.deepEqual(ids(P.planPages([{ height: 700 }, { height: 100, floatHeight: 400 }], 1000)), [[0], [1]]);
  assert.deepEqual(ids(P.planPages([{ height: 500 }, { height: 100, floatHeight: 400 }], 1000)), [[0, 1]]);
});
