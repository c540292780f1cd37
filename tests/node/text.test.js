'use strict';
// The page's Base64: bytes and text to Base64 as node's own encoder writes
// it, across the slices the encoder is fed in, and back, refusing what is not
// Base64.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const PageBase64 = require('../../page/base64.js');

test('bytes go to Base64 and back, across slices', () => {
  for (const n of [0, 1, 2, 3, 16, 64, 0x8000, 0x8000 * 3 + 1]) {
    const bytes = new Uint8Array(crypto.randomBytes(n));
    const text = PageBase64.fromBytes(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), n + ' bytes');
    assert.deepEqual(Buffer.from(PageBase64.toBytes(text)), Buffer.from(bytes), n + ' bytes');
  }
});

test('text goes to the Base64 of its UTF-8', () => {
  for (const text of ['', 'a', '<svg>é€😀</svg>', 'x'.repeat(70000) + '\u00e9']) {
    assert.equal(PageBase64.fromText(text), Buffer.from(text, 'utf8').toString('base64'));
  }
});

test('white space is ignored and anything else that is not Base64 is refused', () => {
  assert.deepEqual(Array.from(PageBase64.toBytes(' QU\nJD ')), [65, 66, 67]);
  for (const bad of ['abc', 'ab$=', 'a===', '=abc', 'ab=c']) {
    assert.throws(() => PageBase64.toBytes(bad), { message: 'not Base64' }, bad);
  }
});
