'use strict';
// Tracked-change marks (Track) and comment anchors (Comments) in a jsdom flow:
// what each operation leaves in the markup, the records it adds and what the
// queries answer. Selections are written into the markup: "|" a caret, "{" and
// "}" the ends of a selection (tests/node/helpers/flow.js).
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeFlow } = require('./helpers/flow.js');
const Track = require('../../page/track.js');
const Comments = require('../../page/comments.js');

const AT = '2026-03-04T09:15:00.000Z';
const plain = (x) => JSON.parse(JSON.stringify(x));

// Track's ids are drawn afresh for every call; the markup is compared with
// each id replaced by its order of first appearance.
function shape(html) {
  const seen = new Map();
  return html.replace(/data-(change|comment)="([^"]*)"/g, (m, kind, v) => {
    const named = v.split(' ').map((id) => {
      if (!seen.has(id)) seen.set(id, 'c' + (seen.size + 1));
      return seen.get(id);
    });
    return 'data-' + kind + '="' + named.join(' ') + '"';
  });
}

function selection(f) {
  const r = f.range();
  assert.ok(r, 'the fixture has a selection');
  return r.cloneRange();
}

// A flow whose elements with "data-own" become marks this window made (own
// marks of `author`), then selected between "{" and "}": the marks are made
// first, since moving a text node into a mark moves any range inside it.
function flowWithOwn(html, author, tag, records) {
  const f = makeFlow(html.replace('{', '\u27e6').replace('}', '\u27e7'));
  for (const e of f.$$('[data-own]')) {
    const r = f.doc.createRange();
    r.selectNodeContents(e);
    (tag === 'del' ? Track.markDeleted : Track.markInserted)(f.doc, r, author, records, AT);
    while (e.firstChild) e.before(e.firstChild);
    e.remove();
  }
  const walker = f.doc.createTreeWalker(f.flow, 4);
  const ends = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    for (const mark of ['\u27e6', '\u27e7']) {
      const i = n.data.indexOf(mark);
      if (i >= 0) {
        n.deleteData(i, 1);
        ends.push([mark, n, i]);
      }
    }
  }
  ends.sort((a, b) => (a[0] < b[0] ? -1 : 1));
  const range = f.doc.createRange();
  range.setStart(ends[0][1], ends[0][2]);
  range.setEnd(ends[1][1], ends[1][2]);
  return { f, range };
}

test('marking inserted text: one mark per run of typing by one person, a new one beside anybody else', () => {
  const cases = [
    ['typed text in a new mark', '<p>ab{xyz}cd</p>', 'Ana', 0,
      '<p>ab<ins data-change="c1" data-author="Ana">xyz</ins>cd</p>', 1],
    ['text typed after an own insertion joins it', '<p>a<span data-own="">bc</span>{d}e</p>', 'Ana', 1,
      '<p>a<ins data-change="c1" data-author="Ana">bcd</ins>e</p>', 1],
    ['text typed before an own insertion joins it', '<p>a{d}<span data-own="">bc</span>e</p>', 'Ana', 1,
      '<p>a<ins data-change="c1" data-author="Ana">dbc</ins>e</p>', 1],
    ['text typed inside an own insertion is left', '<p><span data-own="">b{c}d</span></p>', 'Ana', 1,
      '<p><ins data-change="c1" data-author="Ana">bcd</ins></p>', 1],
    ['beside another person\'s insertion a new mark starts', '<p><ins data-change="x" data-author="Ben">bc</ins>{d}</p>', 'Ana', 0,
      '<p><ins data-change="c1" data-author="Ben">bc</ins><ins data-change="c2" data-author="Ana">d</ins></p>', 1],
    ['beside a mark of the same name made elsewhere a new mark starts', '<p><ins data-change="x" data-author="Unknown">bc</ins>{d}</p>',
      'Unknown', 0, '<p><ins data-change="c1" data-author="Unknown">bc</ins><ins data-change="c2" data-author="Unknown">d</ins></p>', 1],
    ['across formatting: one id, a mark in each run', '<p>a{b<b>c</b>d}e</p>', 'Ana', 0,
      '<p>a<ins data-change="c1" data-author="Ana">b</ins><b><ins data-change="c1" data-author="Ana">c</ins></b>' +
      '<ins data-change="c1" data-author="Ana">d</ins>e</p>', 1],
    ['generated text is not content', '<p>{a<span data-orvelpage-generated="">g</span>b}</p>', 'Ana', 0,
      '<p><ins data-change="c1" data-author="Ana">a</ins><span data-orvelpage-generated="">g</span>' +
      '<ins data-change="c1" data-author="Ana">b</ins></p>', 1],
  ];
  for (const [name, html, author, , want, count] of cases) {
    const records = {};
    const { f, range } = flowWithOwn(html, author, 'ins', records);
    const before = Object.keys(records).length;
    Track.markInserted(f.doc, range, author, records, AT);
    assert.equal(shape(f.html()), want, name);
    assert.equal(Object.keys(records).length, Math.max(before, count), name + ': records');
    for (const r of Object.values(records)) assert.deepEqual(plain(r), { id: r.id, kind: 'ins', author, at: AT }, name);
  }
});

test('marking deleted text: others\' text is marked, own insertions are taken back, deleted text stays as it is', () => {
  const cases = [
    ['another\'s text', '<p>a{bc}d</p>', '<p>a<del data-change="c1" data-author="Ana">bc</del>d</p>', ['bc', 'bc'], 1],
    ['own insertion taken back, the mark with it', '<p>a<span data-own="">{bc}</span>d</p>', '<p>ad</p>', [null, null], 0],
    ['part of an own insertion', '<p><span data-own="">b{c}d</span></p>', '<p><ins data-change="c1" data-author="Ana">bd</ins></p>',
      [null, null], 0],
    ['an emptied own mark goes, the element around it stays', '<p>a<span data-own="">x<b>{y}</b></span></p>',
      '<p>a<ins data-change="c1" data-author="Ana">x</ins><b></b></p>', [null, null], 0],
    ['already deleted by anybody: left, and counted', '<p>{<del data-change="x" data-author="Ben">bc</del>}</p>',
      '<p><del data-change="c1" data-author="Ben">bc</del></p>', ['bc', 'bc'], 0],
    ['another person\'s insertion is marked deleted', '<p><ins data-change="x" data-author="Ben">{bc}</ins></p>',
      '<p><ins data-change="c1" data-author="Ben"><del data-change="c2" data-author="Ana">bc</del></ins></p>', ['bc', 'bc'], 1],
    ['an insertion of the same name made elsewhere is marked, not erased', '<p><ins data-change="x" data-author="Ana">{bc}</ins></p>',
      '<p><ins data-change="c1" data-author="Ana"><del data-change="c2" data-author="Ana">bc</del></ins></p>', ['bc', 'bc'], 1],
    ['mixed: own text goes, the rest is marked', '<p>{a<span data-own="">b</span>c}</p>',
      '<p><del data-change="c1" data-author="Ana">ac</del></p>', ['ac', 'ac'], 1],
    ['next to an own deletion: joined to it', '<p>a{b}<span data-del="">cd</span></p>',
      '<p>a<del data-change="c1" data-author="Ana">bcd</del></p>', ['bcd', 'bcd'], 0],
  ];
  for (const [name, html, want, ends, count] of cases) {
    const records = {};
    const del = html.includes('data-del');
    const { f, range } = flowWithOwn(html.replace('data-del=""', 'data-own=""'), 'Ana', del ? 'del' : 'ins', records);
    const made = Object.keys(records).length;
    const got = Track.markDeleted(f.doc, range, 'Ana', records, AT);
    assert.equal(shape(f.html()), want, name);
    assert.deepEqual([got.first && got.first.data, got.last && got.last.data], ends, name + ': first and last');
    assert.equal(Object.keys(records).length - made, count, name + ': new records');
  }
  // Inside an own mark that keeps other text, an element left empty goes.
  const f = makeFlow('<p>a{xy}</p>');
  const records = {};
  Track.markInserted(f.doc, selection(f), 'Ana', records, AT);
  const ins = f.$('ins');
  const b = f.doc.createElement('b');
  ins.firstChild.splitText(1);
  b.appendChild(ins.lastChild);
  ins.appendChild(b);
  const r = f.doc.createRange();
  r.selectNodeContents(b);
  Track.markDeleted(f.doc, r, 'Ana', records, AT);
  assert.equal(shape(f.html()), '<p>a<ins data-change="c1" data-author="Ana">x</ins></p>');
});

test('accepting and rejecting: insertions keep or lose their text, deletions lose or get it back', () => {
  const html = '<p>a<ins data-change="i" data-author="A">b</ins>c<del data-change="d" data-author="A">d</del>' +
    '<b><ins data-change="i" data-author="A">e</ins></b></p>';
  const cases = [
    ['accept', 'i', '<p>abc<del data-change="d" data-author="A">d</del><b>e</b></p>'],
    ['reject', 'i', '<p>ac<del data-change="d" data-author="A">d</del><b></b></p>'],
    ['accept', 'd', '<p>a<ins data-change="i" data-author="A">b</ins>c<b><ins data-change="i" data-author="A">e</ins></b></p>'],
    ['reject', 'd', '<p>a<ins data-change="i" data-author="A">b</ins>cd<b><ins data-change="i" data-author="A">e</ins></b></p>'],
  ];
  for (const [how, id, want] of cases) {
    const f = makeFlow(html);
    Track[how](f.flow, id);
    assert.equal(f.html(), want, how + ' ' + id);
  }
  // Every change from one query, grouped by id; a mark inside another goes with it.
  const f = makeFlow('<p><del data-change="o" data-author="A">x<ins data-change="n" data-author="B">y</ins></del>' +
    '<ins data-change="o2" data-author="A">z</ins></p>');
  const groups = Track.groups(f.flow);
  assert.deepEqual(Array.from(groups.keys()), ['o', 'n', 'o2']);
  for (const marks of groups.values()) Track.resolve(marks, true);
  assert.equal(f.html(), '<p>z</p>');
});

test('the queries: ids in document order, the innermost mark, live records, marks found by attribute', () => {
  const hostile = 'x"] , *, [a="';
  const f = makeFlow('<p><ins data-change="b" data-author="A">1<del data-change="a" data-author="B">2</del></ins>' +
    '<ins data-change="b" data-author="A">3</ins><span data-orvelpage-generated=""><ins data-change="g">4</ins></span>' +
    '<del data-change="' + hostile.replace(/"/g, '&quot;') + '">5</del></p>');
  assert.deepEqual(Track.ids(f.flow), ['b', 'a', hostile]);
  assert.equal(Track.idAt(f.$('del').firstChild), 'a');
  assert.equal(Track.idAt(f.$('ins').firstChild), 'b');
  assert.equal(Track.idAt(f.flow.firstChild), null);
  assert.equal(Track.elementsFor(f.flow, 'b').length, 2);
  assert.equal(Track.elementsFor(f.flow, hostile).length, 1);
  assert.equal(Track.elementsFor(f.flow, 'g').length, 0, 'a generated copy is not a mark');
  const records = { gone: { id: 'gone' }, a: { id: 'a' }, b: { id: 'b' } };
  assert.deepEqual(Object.keys(Track.live(f.flow, records)), ['a', 'b'], 'in the records\' order, without the gone one');
  assert.match(Track.newId(), /^T[0-9a-z]{7,}$/, 'without a minter: "T", the time and six random characters');
});

test('points: a position as its block and a character offset survives the splitting around it', () => {
  const f = makeFlow('<p>ab<b>cd</b>e</p><p id="empty"><br></p><p><span data-orvelpage-generated="">gen</span>xy</p>');
  const [p1, empty, p3] = f.$$('p');
  const b = f.$('b');
  const cases = [
    [b.firstChild, 1, p1, 3], [p1, 2, p1, 4], [p1, 0, p1, 0], [p1.lastChild, 1, p1, 5], [p3.lastChild, 2, p3, 2],
  ];
  for (const [node, offset, block, want] of cases) {
    const point = Track.pointOf(f.doc, f.flow, node, offset);
    assert.equal(point.block, block);
    assert.equal(point.offset, want, node.nodeName + '@' + offset);
    const back = Track.nodeAt(f.doc, block, want);
    assert.equal(Track.pointOf(f.doc, f.flow, back.node, back.offset).offset, want, 'nodeAt gives the same point back');
  }
  assert.equal(Track.pointOf(f.doc, f.flow, f.flow, 0), null, 'the flow itself is no block');
  assert.equal(Track.pointOf(f.doc, f.flow, f.doc.getElementById('outside').firstChild, 1), null, 'outside the flow');
  assert.equal(Track.pointOf(f.doc, f.flow, b.firstChild, 9), null, 'past the node\'s end');
  assert.equal(Track.nodeAt(f.doc, empty, 0), null, 'a block without text');
  const past = Track.nodeAt(f.doc, p1, 99);
  assert.deepEqual([past.node.data, past.offset], ['e', 1], 'past the end: the last text at its end');
});

test('anchoring a comment: the word at a caret, only text, one wrapper per run, existing wrappers reused', () => {
  const cases = [
    ['a caret inside a word takes the word', '<p>one tw|o three</p>', 1, '<p>one <span data-comment="c1">two</span> three</p>', 'two'],
    ['a caret between two blanks takes nothing', '<p>one | two</p>', 0, '<p>one  two</p>', ''],
    ['a picture alone holds no text', '<p>{<img src="data:,">}</p>', 0, '<p><img src="data:,"></p>', ''],
    ['an empty paragraph holds no text', '<p>a</p><p>{<br>}</p>', 0, '<p>a</p><p><br></p>', ''],
    ['three words across two formatting runs', '<p>{<b>one two</b> three}</p>', 2,
      '<p><b><span data-comment="c1">one two</span></b><span data-comment="c1"> three</span></p>', 'one two three'],
    ['white space alone between runs is left out', '<p><b>{one</b>\n<i>two}</i></p>', 2,
      '<p><b><span data-comment="c1">one</span></b>\n<i><span data-comment="c1">two</span></i></p>', 'one two'],
    ['exactly an existing wrapper: its list grows', '<p>a <span data-comment="c0">{b}</span></p>', 1,
      '<p>a <span data-comment="c1 c2">b</span></p>', 'b'],
    ['part of an existing wrapper nests', '<p><span data-comment="c0">a{b}c</span></p>', 1,
      '<p><span data-comment="c1">a<span data-comment="c2">b</span>c</span></p>', 'b'],
    ['generated and locked text are left out', '<p>{a<span data-orvelpage-generated="">g</span><span contenteditable="false">l</span>b}</p>', 2,
      '<p><span data-comment="c1">a</span><span data-orvelpage-generated="">g</span><span contenteditable="false">l</span>' +
      '<span data-comment="c1">b</span></p>', 'a b'],
  ];
  for (const [name, html, count, want, text] of cases) {
    const f = makeFlow(html);
    const id = 'new-id';
    assert.equal(Comments.wrap(f.doc, f.flow, selection(f), id), count, name);
    assert.equal(shape(f.html()), want, name);
    assert.equal(Comments.textFor(f.flow, id), text, name);
  }
});

test('taking a comment out leaves its text exactly and the other comments whole', () => {
  const f = makeFlow('<p>a<span data-comment="x y">b<span data-comment="y">c</span></span>d</p>');
  Comments.unwrap(f.flow, 'y');
  assert.equal(f.html(), '<p>a<span data-comment="x">bc</span>d</p>');
  Comments.unwrap(f.flow, 'x');
  assert.equal(f.html(), '<p>abcd</p>');
  assert.equal(f.flow.textContent, 'abcd');
});

test('comment queries: ids at a node innermost first, the order of threads, focus, selection', () => {
  const hostile = '"])*[x';
  const f = makeFlow('<p><span data-comment="a b">1<span data-comment="c a">2</span></span> ' +
    '<span data-comment="' + hostile.replace(/"/g, '&quot;') + '">3</span></p>');
  const inner = f.$$('span')[1];
  assert.deepEqual(Comments.idsAt(inner.firstChild), ['c', 'a', 'b']);
  assert.deepEqual(Comments.idsOf(f.$('span')), ['a', 'b']);
  const threads = [{ id: 'gone2', at: '2026-02-01' }, { id: hostile, at: '1' }, { id: 'c', at: '1' }, { id: 'gone1', at: '2026-01-01' },
    { id: 'a', at: '9' }];
  assert.deepEqual(Comments.ordered(f.flow, threads).map((t) => t.id), ['a', 'c', hostile, 'gone1', 'gone2'],
    'by first appearance, detached last by their time');
  Comments.focus(f.flow, 'a');
  assert.deepEqual(f.$$('.comment-active').length, 2);
  Comments.focus(f.flow, hostile);
  assert.deepEqual(f.$$('.comment-active').map((e) => e.textContent), ['3']);
  Comments.focus(f.flow, null);
  assert.equal(f.$$('.comment-active').length, 0);
  const first = Comments.select(f.doc, f.flow, 'a');
  assert.equal(first, f.$('span'));
  assert.equal(f.win.getSelection().toString(), '12');
  assert.equal(Comments.select(f.doc, f.flow, 'none'), null);
  const byId = Comments.elementsById(f.flow);
  assert.deepEqual(Array.from(byId.keys()), ['a', 'b', 'c', hostile]);
  assert.match(Comments.newId(), /^C[0-9a-z]{7,}$/);
});
