'use strict';
// ULIDs and block identity.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Ulid = require('../../page/shell/ulid.js');
const BlockIds = require('../../page/shell/block-ids.js');

test('ULID time part vectors and shape', () => {
  const cases = [[0, '0000000000'], [1469918176385, '01ARYZ6S41'], [2 ** 48 - 1, '7ZZZZZZZZZ']];
  for (const [time, prefix] of cases) {
    const id = Ulid.ulid(time);
    assert.equal(id.slice(0, 10), prefix);
    assert.ok(Ulid.isUlid(id), id);
  }
  const ids = new Set(Array.from({ length: 2000 }, () => Ulid.ulid(5)));
  assert.equal(ids.size, 2000, 'ids minted in one millisecond differ by their random half');
});

test('ULID refusals', () => {
  for (const bad of [-1, NaN, Infinity, '5']) {
    assert.throws(() => Ulid.ulid(bad), { message: 'a ULID needs a real time' });
  }
  assert.throws(() => Ulid.ulid(2 ** 48), { message: 'time past the 48 bits a ULID has' });
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true, writable: true });
  try {
    assert.throws(() => Ulid.ulid(), (e) => e.code === 'NO_SECURE_RANDOM' &&
      e.message === 'no crypto.getRandomValues here, so a unique id cannot be minted');
    assert.throws(() => BlockIds.mint(), (e) => e.code === 'NO_SECURE_RANDOM');
  } finally {
    Object.defineProperty(globalThis, 'crypto', saved);
  }
});

test('isUlid accepts only our own spelling', () => {
  const id = Ulid.ulid();
  assert.equal(Ulid.isUlid(id.toLowerCase()), false);
  assert.equal(Ulid.isUlid(id.slice(1)), false);
  assert.equal(Ulid.isUlid(id + 'A'), false);
  assert.equal(Ulid.isUlid('0000000000000000000000000I'), false);
  assert.equal(Ulid.isUlid(null), false);
});

function flowOf(html) {
  const doc = new JSDOM('<div id="flow">' + html + '</div>').window.document;
  return doc.getElementById('flow');
}
const ids = (flow) => Array.from(flow.children, (b) => [b.getAttribute('data-block-id'), b.getAttribute('data-merged-ids')]);

test('split shares a block\'s identity between its halves', () => {
  const flow = flowOf('<p data-block-id="A" data-merged-ids="B C">x</p><p>y</p>');
  const [first, second] = flow.children;
  BlockIds.split(first, second, { identityGoesToSecond: false });
  assert.deepEqual(ids(flow)[0], ['A', 'B C']);
  assert.ok(Ulid.isUlid(BlockIds.idOf(second)));
  assert.equal(second.hasAttribute('data-merged-ids'), false);

  const flow2 = flowOf('<p data-block-id="A" data-merged-ids="B C"></p><p>text</p>');
  const [f2, s2] = flow2.children;
  BlockIds.split(f2, s2, { identityGoesToSecond: true });
  assert.deepEqual(ids(flow2)[1], ['A', 'B C']);
  assert.ok(Ulid.isUlid(BlockIds.idOf(f2)));
  assert.equal(f2.hasAttribute('data-merged-ids'), false);

  const flow3 = flowOf('<p data-block-id="A"></p><p data-block-id="Z">t</p>');
  BlockIds.split(flow3.children[0], flow3.children[1]);
  assert.deepEqual(ids(flow3), [['A', null], ['Z', null]], 'a second half with an id keeps it');
});

test('absorb folds the whole identity, without repeats', () => {
  const flow = flowOf('<p data-block-id="A" data-merged-ids="C"></p><p data-block-id="B" data-merged-ids="C D  D"></p>');
  BlockIds.absorb(flow.children[0], flow.children[1]);
  assert.deepEqual(BlockIds.mergedOf(flow.children[0]), ['C', 'B', 'D']);
  assert.equal(BlockIds.idOf(flow.children[0]), 'A');
  const lone = flowOf('<p data-block-id="A"></p><p></p>');
  BlockIds.absorb(lone.children[0], lone.children[1]);
  assert.equal(lone.children[0].hasAttribute('data-merged-ids'), false);
});

test('freshen gives a new id and no history', () => {
  const flow = flowOf('<p data-block-id="A" data-merged-ids="B">x</p>');
  BlockIds.freshen(flow.firstChild);
  assert.notEqual(BlockIds.idOf(flow.firstChild), 'A');
  assert.ok(Ulid.isUlid(BlockIds.idOf(flow.firstChild)));
  assert.equal(flow.firstChild.hasAttribute('data-merged-ids'), false);
});

test('ensureIds mints, repairs and drops absorbed ids that are live or repeated', () => {
  const none = flowOf('<p>a</p><p>b</p><div data-orvelpage-generated="1"></div><p data-orvelpage-cont="1">c</p>');
  assert.deepEqual(BlockIds.ensureIds(none), { minted: 2, repaired: 0, droppedMerged: 0 });
  assert.equal(none.children[2].hasAttribute('data-block-id'), false, 'generated content gets none');
  assert.equal(none.children[3].hasAttribute('data-block-id'), false, 'a continuation gets none');

  const rep = flowOf('<p data-block-id="A">1</p><p data-block-id="A">2</p><p data-block-id="B">3</p>');
  assert.deepEqual(BlockIds.ensureIds(rep), { minted: 0, repaired: 1, droppedMerged: 0 });
  assert.equal(BlockIds.idOf(rep.children[0]), 'A');
  assert.notEqual(BlockIds.idOf(rep.children[1]), 'A');

  const merged = flowOf('<p data-block-id="A" data-merged-ids="B X"></p><p data-block-id="B" data-merged-ids="X Y"></p>');
  assert.deepEqual(BlockIds.ensureIds(merged), { minted: 0, repaired: 0, droppedMerged: 2 });
  assert.deepEqual(ids(merged), [['A', 'X'], ['B', 'Y']]);
});

test('resolve never picks one of several', () => {
  const flow = flowOf('<p data-block-id="A"></p><p data-block-id="A"></p><p data-block-id="C" data-merged-ids="M A2"></p>' +
    '<p data-block-id="D" data-merged-ids="N"></p><p data-block-id="E" data-merged-ids="N"></p><p data-block-id="M"></p>');
  assert.deepEqual(BlockIds.resolve(flow, 'A'), { block: null, via: 'id', ambiguous: 2 });
  assert.equal(BlockIds.resolve(flow, 'A2').block.getAttribute('data-block-id'), 'C');
  assert.equal(BlockIds.resolve(flow, 'A2').via, 'merged');
  assert.deepEqual(BlockIds.resolve(flow, 'N'), { block: null, via: 'merged', ambiguous: 2 });
  assert.equal(BlockIds.resolve(flow, 'M').via, 'id', 'a live id beats an absorbed one');
  assert.deepEqual(BlockIds.resolve(flow, 'gone'), { block: null, via: null });
  assert.deepEqual(BlockIds.resolve(flow, ''), { block: null, via: null });
  assert.equal(BlockIds.repeatedId(flow), 'A');
});

test('pageIndex credits only whole blocks and refuses a repeat', () => {
  const flow = flowOf('<p data-block-id="A"></p><p data-orvelpage-cont="1"></p><p data-block-id="B"></p><p data-block-id="A"></p>');
  const [a, cont, b, a2] = flow.children;
  assert.deepEqual(BlockIds.pageIndex([a, cont, b]), { index: ['A', null, 'B'] });
  assert.deepEqual(BlockIds.pageIndex([a, a2]), { refused: 'a repeated id', id: 'A' });
});

test('without a minter, minting refuses', () => {
  const path = require.resolve('../../page/shell/block-ids.js');
  const ulidPath = require.resolve('../../page/shell/ulid.js');
  const savedUlid = globalThis.Ulid;
  delete require.cache[path];
  const realUlid = require.cache[ulidPath];
  delete require.cache[ulidPath];
  const Module = require('module');
  const orig = Module.prototype.require;
  Module.prototype.require = function (id) { if (/ulid\.js$/.test(id)) throw new Error('missing'); return orig.apply(this, arguments); };
  delete globalThis.Ulid;
  try {
    const Fresh = require(path);
    assert.throws(() => Fresh.mint(), (e) => e.code === 'NO_MINTER' && e.message === 'no id minter is loaded');
  } finally {
    Module.prototype.require = orig;
    globalThis.Ulid = savedUlid;
    require.cache[ulidPath] = realUlid;
    delete require.cache[path];
    globalThis.BlockIds = BlockIds;
  }
});
