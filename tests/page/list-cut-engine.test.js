'use strict';
// A list cut at a page's foot inside one of its items, in a real layout
// engine through the layout driver on the test page of
// tests/fixtures/paginate: where the cut falls, how the pieces draw, and the
// join that undo's snapshot and a save write.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');

// Letter with 1 in margins: text from 96 to 960 px.
const LETTER = { page: { size: 'Letter', margins: [25.4, 25.4, 25.4, 25.4] } };
const LIMIT = 960;

let h;
test.before(async () => { h = await H.open(); });
test.after(async () => { if (h) await h.close(); });

const run = (fn, arg) => h.evaluate(fn, arg);

// Word cuts an item that holds a list of its own between that list's items;
// moved whole, it left the foot of its page empty.
test('an item holding a nested list at a page\'s foot is cut between the nested items and joined back exactly', async () => {
  const nested = (tag) => `<${tag}>` + Array.from({ length: 12 }, (_, i) => `<li>sub ${i + 1}</li>`).join('') + `</${tag}>`;
  // The first nested item where the list stands, or just past the foot: the
  // item's own text then stays alone, and its whole nested list goes on.
  for (const [outer, inner, firstBottom] of [['ul', 'ul', 0], ['ol', 'ol', 0], ['ul', 'ol', LIMIT + 4]]) {
    await h.mount('<div data-filler style="height:700px;margin:0"></div>' +
      `<${outer}><li>first</li><li>second${nested(inner)}</li><li>third</li></${outer}><p>after</p>`, LETTER);
    const r = await run((firstBottom) => {
      const flow = TestPage.state.flow;
      // With `firstBottom`, the first nested item's bottom is put there.
      if (firstBottom) {
        const filler = flow.querySelector('[data-filler]');
        const first = flow.querySelector('li li');
        const now = first.getBoundingClientRect().bottom - flow.getBoundingClientRect().top;
        filler.style.height = (parseFloat(filler.style.height) + firstBottom - now) + 'px';
      }
      const before = flow.innerHTML;
      const res = TestPage.repaginate();
      const lists = Array.from(flow.querySelectorAll(':scope > ul, :scope > ol'));
      const headItem = lists[0].lastElementChild;
      const rest = lists[1] && lists[1].firstElementChild;
      const inner = rest && rest.firstElementChild;
      const gap = lists[1] && lists[1].previousElementSibling;
      const out = {
        pages: res.pages,
        lists: lists.length,
        headItems: lists[0].children.length,
        headNested: headItem.querySelector('ul, ol') ? headItem.querySelector('ul, ol').children.length : 0,
        headBottom: headItem.getBoundingClientRect().bottom - flow.getBoundingClientRect().top,
        restIsCont: Boolean(rest && rest.hasAttribute('data-orvelpage-cont')),
        restMarker: rest ? getComputedStyle(rest, '::before').content : null,
        innerIsCont: Boolean(inner && inner.hasAttribute('data-orvelpage-cont')),
        innerStart: inner ? inner.style.getPropertyValue('--start-1') : null,
        restItems: lists[1] ? lists[1].children.length : 0,
        pageBreak: Boolean(gap && gap.classList.contains('page-gap')),
      };
      // Undo's snapshot and a save join copies of the pieces, out of the page.
      const copy = document.implementation.createHTMLDocument('').importNode(flow, true);
      out.copy = Paginate.normalise(copy) && copy.innerHTML === before;
      out.whole = Paginate.normalise(flow);
      out.same = flow.innerHTML === before;
      return out;
    }, firstBottom);
    const label = `${outer} > li > ${inner}` + (firstBottom ? ' at the foot' : '');
    assert.equal(r.pages, 2, label);
    assert.equal(r.lists, 2, `${label}: the outer list is cut once`);
    assert.equal(r.headItems, 2, `${label}: the cut item stays on the first page`);
    if (firstBottom) assert.equal(r.headNested, 0, `${label}: no nested item stays`);
    else assert.ok(r.headNested >= 2 && r.headNested < 12, `${label}: ${r.headNested} nested items stay`);
    assert.ok(r.headBottom > LIMIT - 40 && r.headBottom <= LIMIT + 0.5, `${label}: the head ends at ${r.headBottom}, near the foot`);
    assert.ok(r.restIsCont && r.innerIsCont === !firstBottom, `${label}: the next page begins with the item's rest and its nested list's`);
    assert.equal(r.restMarker, 'none', `${label}: the item's rest draws no marker`);
    assert.equal(r.restItems, 2, `${label}: the item's rest, then the third item`);
    assert.ok(r.pageBreak, `${label}: the continuation begins the second page`);
    if (inner === 'ol' && !firstBottom) assert.equal(Number(r.innerStart), 1 + r.headNested, `${label}: the nested numbers go on`);
    assert.ok(r.copy, `${label}: a copy of the cut flow joins back to the original markup`);
    assert.ok(r.whole && r.same, `${label}: normalise gives the original markup`);
  }
});
