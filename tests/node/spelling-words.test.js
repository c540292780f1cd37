'use strict';
// Which words of a block's text the spell checker asks about.
const test = require('node:test');
const assert = require('node:assert/strict');
const Spelling = require('../../page/spelling.js');

const seg = new Intl.Segmenter('en', { granularity: 'word' });
const words = (text) => Spelling.wordsOf(text, seg).map((w) => w.word);

test('words to check skip numbers, addresses and single letters', () => {
  const cases = [
    ['The quick brwn fox', ['The', 'quick', 'brwn', 'fox']],
    ['Call 0800 or 2nd and R2D2 now', ['Call', 'or', 'and', 'now']],
    ['see https://example.org/a-path or www.exemple.fr today', ['see', 'or', 'today']],
    ['mail jane.doe@exampel.com, then example.com/pages goes', ['mail', 'then', 'goes']],
    ["don't say 'hello' — it's fine", ["don't", 'say', 'hello', "it's", 'fine']],
    ['a I x yes', ['yes']],
    ['élève naïve Straße', ['élève', 'naïve', 'Straße']],
  ];
  for (const [text, want] of cases) assert.deepEqual(words(text), want, text);
});

test('offsets point at the word in the text, after apostrophes at its ends are dropped', () => {
  const text = "He said 'teh' twice";
  for (const w of Spelling.wordsOf(text, seg)) assert.equal(text.slice(w.start, w.end), w.word);
  assert.ok(Spelling.wordsOf(text, seg).some((w) => w.word === 'teh'));
});

test('a word over 100 bytes of UTF-8 is not asked', () => {
  assert.deepEqual(words('é'.repeat(50)), ['é'.repeat(50)]);
  assert.deepEqual(words('é'.repeat(51)), []);
});

test('attach answers null where the engine cannot draw custom highlights', () => {
  const fake = { defaultView: { CSS: {} } };
  assert.equal(Spelling.attach({ doc: fake, flow: {}, invoke: () => null, language: 'en' }), null);
  assert.equal(Spelling.attach({}), null);
});
