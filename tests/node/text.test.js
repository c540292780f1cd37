'use strict';
// The page's text primitives (PageText): HTML escaping, the tag scanner with
// where each attribute's value lies, Base64 of bytes and text as node's own
// encoder writes it and back as the engine reads a data address, and the id
// maker with and without the page's minter.
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const PageText = require('../../page/text.js');

test('escaping makes text safe for content and double-quoted attributes, and only then copies it', () => {
  const cases = [
    ['a < b & "c" > d', 'a &lt; b &amp; &quot;c&quot; &gt; d'],
    ['&amp;', '&amp;amp;'],
    ["it's", "it's"],
    [null, ''],
    [undefined, ''],
    [12, '12'],
  ];
  for (const [text, want] of cases) assert.equal(PageText.escapeHtml(text), want, String(text));
  const plain = 'x'.repeat(1000);
  assert.equal(PageText.escapeHtml(plain), plain);
});

test('a tag is read at its "<": name, attributes, its end; what is not a tag, and a tag the text cuts off', () => {
  const text = 'ab<IMG  Src="a>b" alt=\'x\' hidden data-n=7/>cd';
  const tag = PageText.readTag(text, 2);
  assert.deepEqual({ ...tag, attrs: { ...tag.attrs } },
    { name: 'img', closing: false, attrs: { src: 'a>b', alt: 'x', hidden: '', 'data-n': '7/' }, end: text.length - 2 },
    'an unquoted value runs to the ">", as a browser reads it');
  assert.equal(PageText.readTag('</P >', 0).closing, true);
  assert.equal(PageText.readTag('<p class="a" class="b">', 0).attrs.class, 'a', 'the first of a repeated attribute');
  for (const notTag of ['< p>', '<1p>', '<>', 'x']) assert.equal(PageText.readTag(notTag, 0), null, notTag);
  for (const cut of ['<p class="a', '<p class=', '<p ']) assert.equal(PageText.readTag(cut, 0), PageText.TAG_EOF, cut);
  assert.equal(PageText.tagEnd('<b>x</b>', 0), 3);
  assert.equal(PageText.tagEnd('<p title="', 0), -1);
  assert.equal(PageText.tagEnd('<3', 0), -1);
});

test('the scanner says where each value lies, long values too, until the visitor has what it wants', () => {
  const long = 'data:image/png;base64,' + 'A'.repeat(5000);
  const text = '<img lang src="' + long + '" alt=x title=\'t\'>';
  const seen = [];
  const tag = PageText.readTag(text, 0, (name, from, to, quote, nameEnd) => {
    seen.push([name, from < 0 ? null : text.slice(from, to), quote, text.slice(0, nameEnd).slice(-name.length)]);
    return name === 'alt';
  });
  assert.equal(tag.end, text.length);
  assert.equal(tag.attrs.src, '', 'a value that long is not copied into the record');
  assert.deepEqual(seen, [['lang', null, '', 'lang'], ['src', long, '"', 'src'], ['alt', 'x', '', 'alt']]);
});

test('bytes go to Base64 and back, across slices', () => {
  for (const n of [0, 1, 2, 3, 16, 64, 0x8000, 0x8000 * 3 + 1]) {
    const bytes = new Uint8Array(crypto.randomBytes(n));
    const text = PageText.fromBytes(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'), n + ' bytes');
    assert.deepEqual(Buffer.from(PageText.toBytes(text)), Buffer.from(bytes), n + ' bytes');
  }
});

test('text goes to the Base64 of its UTF-8', () => {
  for (const text of ['', 'a', '<svg>é€😀</svg>', 'x'.repeat(70000) + '\u00e9']) {
    assert.equal(PageText.fromText(text), Buffer.from(text, 'utf8').toString('base64'));
  }
});

test('Base64 is read as a data address is: white space and missing padding pass, anything else is refused', () => {
  assert.deepEqual(Array.from(PageText.toBytes(' QU\nJD ')), [65, 66, 67]);
  assert.deepEqual(Array.from(PageText.toBytes('QUI')), [65, 66], 'padding left off');
  assert.equal(PageText.toBinary('iVBO Rw=='), '\x89PNG');
  assert.throws(() => PageText.toBinary('a'), { message: 'not Base64' });
  for (const bad of ['a', 'ab$=', 'a===', '=abc', 'ab=c', 'QUJD-_']) {
    assert.throws(() => PageText.toBytes(bad), { message: 'not Base64' }, bad);
  }
});

test('an id is a ULID from the page\'s minter, or the prefix, the time and six random characters without one', () => {
  assert.match(PageText.newId('C'), /^C[0-9a-z]{7,}$/);
  assert.notEqual(PageText.newId('C'), PageText.newId('C'));
  const BlockIds = require('../../page/shell/block-ids.js');
  try {
    assert.ok(globalThis.Ulid.isUlid(PageText.newId('C')));
    assert.equal(BlockIds.mint().length, 26);
  } finally {
    delete globalThis.BlockIds;
    delete globalThis.Ulid;
  }
});
