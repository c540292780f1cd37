'use strict';
// The snapshot history: limits, bursts of typing, dedup, the picture pool.
const test = require('node:test');
const assert = require('node:assert/strict');
// The history reads tags through the page's one tag scanner, as on the page.
global.PageDoc = require('../../page/page-doc.js');
const History = require('../../page/history.js');

// A document that is just a text, a page setup, what it keeps beside its
// text (its headers, as one text) and a caret, with a clock we turn.
function harness() {
  const doc = { html: '', page: { size: 'A4' }, beside: '', caret: null, writes: 0, reads: 0 };
  const timers = new Map();
  let nextTimer = 1;
  const changes = [];
  const h = History.create({
    read: () => {
      doc.reads += 1;
      return { html: doc.html, caret: doc.caret, page: JSON.parse(JSON.stringify(doc.page)), beside: doc.beside };
    },
    write: (s) => {
      doc.html = s.html; doc.page = s.page; doc.beside = s.beside; doc.caret = s.caret; doc.writes++;
      h.commit('inside write'); h.typed();
    },
    onChange: (st) => changes.push(st),
    caret: () => doc.caret,
    setTimeout: (fn) => { const id = nextTimer++; timers.set(id, fn); return id; },
    clearTimeout: (id) => timers.delete(id),
  });
  const pause = () => { const fns = [...timers.values()]; timers.clear(); fns.forEach((f) => f()); };
  // As in the page: the caret is read before the character lands, then typing is reported.
  const type = (text) => { h.willType(); doc.html += text; doc.caret = doc.html.length; h.typed(); };
  const edit = async (label, fn) => { h.commit(label); fn(); await Promise.resolve(); };
  h.reset();
  return { h, doc, pause, type, edit, changes };
}

test('a burst of typing is one step holding the state before its first character', () => {
  const { h, doc, pause, type } = harness();
  type('a'); type('b'); type('c');
  assert.equal(h.state().depth, 1);
  assert.equal(h.undo(), true);
  assert.equal(doc.html, '');
  assert.equal(h.redo(), true);
  assert.equal(doc.html, 'abc');
  // typing, a pause, typing again: two steps; the burst and the step after
  // the redo are settling until their timers run
  type('d');
  assert.equal(h.stats().settling, true);
  pause();
  assert.equal(h.stats().settling, false);
  type('e'); pause();
  assert.equal(h.state().depth, 3);
  h.undo();
  assert.equal(doc.html, 'abcd');
});

test('undoing a burst puts the caret where the burst began, not where it was when last quiet', () => {
  const { h, doc, type, pause } = harness();
  // Opened with the caret at the start; the person clicks further on and types.
  doc.html = 'opened text';
  h.reset();
  doc.caret = 6;
  type('X'); type('Y');
  h.undo();
  assert.equal(doc.html, 'opened text');
  assert.equal(doc.caret, 6);
  // After a pause the caret moves again; the next burst's undo goes to where it began.
  type('Z'); pause();
  doc.caret = 2;
  type('W');
  h.undo();
  assert.equal(doc.caret, 2);
});

test('keys typed without a pause stay one burst when the page took them late', () => {
  const { h, doc, pause } = harness();
  doc.html = 'text ';
  h.reset();
  doc.caret = 5;
  // Keys typed 60 ms apart; a long layout held the page, so the pause timer ran
  // between the second and the third before those reached it.
  const key = (ch, stamp) => { h.willType(); doc.html += ch; doc.caret = doc.html.length; h.typed(stamp); };
  key('w', 1000); key('o', 1060); pause(); key('r', 1120); key('d', 1180);
  assert.equal(h.state().depth, 1);
  h.undo();
  assert.equal(doc.html, 'text ');
  assert.equal(doc.caret, 5, 'the caret is where the word was begun');
  // A real pause between keys still ends the burst, and a recorded step in
  // between keeps its own entry.
  h.redo();
  key(' ', 5000); pause(); key('a', 5700); pause();
  assert.equal(h.state().depth, 3);
  h.commit('bold');
  key('b', 5750); pause();
  assert.equal(h.state().depth, 5);
});

test('a step recorded by a command is not swallowed by the next burst', async () => {
  const { h, doc, type, pause, edit } = harness();
  type('one'); pause();
  await edit('style', () => { doc.html = '<h2>one</h2>'; });
  type('!'); pause();
  h.undo();
  assert.equal(doc.html, '<h2>one</h2>', 'the burst after the step undoes alone');
  h.undo();
  assert.equal(doc.html, 'one');
});

test('commits with no change of markup make one entry, page setup changes included', async () => {
  const { h, doc, edit } = harness();
  await edit('nothing', () => {});
  await edit('nothing again', () => {});
  assert.equal(h.state().depth, 1);
  doc.html = 'x';
  const p = harness();
  p.doc.html = 'text';
  p.h.reset();
  await p.edit('page', () => { p.doc.page = { size: 'Letter' }; });
  await p.edit('page', () => { p.doc.page = { size: 'Legal' }; });
  assert.equal(p.h.state().depth, 1);
  p.h.undo();
  assert.deepEqual(p.doc.page, { size: 'A4' }, 'one undo takes the paper back to before the first change');
});

test('what the document keeps beside its text is a step of its own, typed or committed, and comes back with undo', async () => {
  const { h, doc, edit, pause, type } = harness();
  doc.html = 'text';
  h.reset();
  await edit('header', () => { doc.beside = 'one'; });
  await edit('header', () => { doc.beside = 'two'; });
  assert.equal(h.state().depth, 2, 'the markup alone did not change, and each step is kept');
  // Typing in the header box: a burst of its own, then the text's typing.
  h.typed();
  doc.beside = 'two, typed';
  pause();
  type(' more');
  pause();
  assert.equal(h.state().depth, 4);
  const back = [];
  while (h.undo()) back.push([doc.html, doc.beside]);
  assert.deepEqual(back, [['text', 'two, typed'], ['text', 'two'], ['text', 'one'], ['text', '']]);
  h.redo();
  assert.deepEqual([doc.html, doc.beside], ['text', 'one']);
});

test('the limit drops the oldest; a new step empties the redo stack', async () => {
  const { h, doc, edit } = harness();
  for (let i = 1; i <= History.LIMIT + 5; i++) await edit('step', () => { doc.html = 'v' + i; });
  assert.equal(h.state().depth, History.LIMIT);
  while (h.undo());
  assert.equal(doc.html, 'v5', 'the oldest five steps are gone');
  h.redo(); h.redo();
  assert.equal(h.state().canRedo, true);
  await edit('new', () => { doc.html = 'fresh'; });
  assert.equal(h.state().canRedo, false);
  assert.equal(h.redo(), false);
});

test('undo with nothing to undo does nothing; writes record nothing', () => {
  const { h, doc, changes } = harness();
  assert.equal(h.undo(), false);
  assert.equal(doc.writes, 0);
  doc.html = 'x'; h.typed();
  h.undo();
  assert.equal(h.state().depth, 0, 'commit and typed inside write are ignored');
  assert.ok(changes.at(-1).canRedo);
});

test('a read that gives nothing records nothing', () => {
  let snap = null;
  const h = History.create({ read: () => snap, write: () => {} });
  h.reset();
  h.commit('x');
  assert.equal(h.state().depth, 0);
  snap = { caret: null };
  h.commit('x');
  assert.equal(h.state().depth, 0);
});

test('pictures are pooled once across entries and swept when no entry names them', async () => {
  const { h, doc, edit } = harness();
  const big = 'data:image/png;base64,' + 'A'.repeat(1 << 20);
  await edit('paste', () => { doc.html = '<p><img alt="x" src="' + big + '"></p>'; });
  for (let i = 0; i < 30; i++) await edit('edit', () => { doc.html += '<p>' + i + '</p>'; });
  let st = h.stats();
  assert.equal(st.pictures, 1);
  assert.ok(st.pictureBytes >= big.length && st.pictureBytes < big.length + 100);
  // back to before the paste, then a new edit: nothing names the picture any more
  while (h.undo());
  assert.equal(doc.html, '');
  await edit('other', () => { doc.html = '<p>other</p>'; });
  st = h.stats();
  assert.equal(st.pictures, 0);
  assert.equal(st.pictureBytes, 0);
});

test('undo restores pooled pictures exactly and leaves look-alike text alone', async () => {
  const { h, doc, edit } = harness();
  const uri = 'data:image/png;base64,iVBORw0KGgo=';
  const trap = '<p>ruvivudod-history-abcdefgh:1</p><img src="ruvivudod-history-00000000:1">';
  const first = '<p><img data-src="data:x" src="' + uri + '" alt="a">' + trap + '</p><img src="https://x/y.png"><img src=\'data:image/gif;base64,R0\'>';
  doc.html = first;
  h.reset();
  await edit('e', () => { doc.html = 'changed'; });
  h.undo();
  assert.equal(doc.html, first);
  h.redo();
  assert.equal(doc.html, 'changed');
});

test('undo right after reset does nothing and calls no write', () => {
  const { h, doc } = harness();
  doc.html = 'opened';
  h.reset();
  assert.equal(h.undo(), false);
  assert.equal(doc.writes, 0);
});

test('pictures handed apart from the markup come back in their places and share the pool', () => {
  // The reader gives the markup with references and the data URIs beside it, as the
  // editor does; an entry read as plain markup names the same picture once.
  const a = 'data:image/png;base64,' + 'A'.repeat(64);
  const b = 'data:image/jpeg;base64,' + 'B'.repeat(64);
  const doc = { html: '', pictures: [] };
  const h = History.create({
    read: () => ({ html: doc.html, caret: null, page: null, pictures: doc.pictures }),
    write: (s) => { doc.html = s.html; doc.pictures = []; },
  });
  const ref = History.pictureRef;
  const states = [
    ['<p><img src="' + ref(0) + '" alt="a"><img src="' + ref(1) + '"><img src="' + ref(0) + '"></p>', [a, b],
      '<p><img src="' + a + '" alt="a"><img src="' + b + '"><img src="' + a + '"></p>'],
    ['<p><img src="' + a + '"></p><p>x</p>', [], '<p><img src="' + a + '"></p><p>x</p>'],
    // A reference past the pictures handed is not a picture: it stays as written.
    ['<p><img src="' + ref(5) + '"></p>', [a], '<p><img src="' + ref(5) + '"></p>'],
  ];
  [doc.html, doc.pictures] = states[0];
  h.reset();
  for (const [html, pictures] of states.slice(1)) {
    h.commit('edit');
    doc.html = html;
    doc.pictures = pictures;
  }
  assert.deepEqual([h.stats().pictures, h.stats().pictureBytes], [2, a.length + b.length]);
  h.undo();
  assert.equal(doc.html, states[1][2]);
  h.undo();
  assert.equal(doc.html, states[0][2]);
  h.redo();
  h.redo();
  assert.equal(doc.html, states[2][2]);
});

// Steps taken faster than their tasks, or each followed by a pause, in which
// the history works out how each entry differs from the one after it.
for (const paused of [false, true]) {
test(`every step comes back exactly through undo and redo, and a hundred steps keep about one copy of the markup (${paused ? 'a pause after each' : 'no pause'})`, async () => {
  const { h, doc, edit: step, pause } = harness();
  const edit = async (label, fn) => { await step(label, fn); if (paused) pause(); };
  const base = '<p>' + 'a long paragraph of the document ’quoted’ — '.repeat(2500) + '</p>';
  // [what the step does to the markup]
  const steps = [
    (t) => t + '<p>typed at the end</p>',
    (t) => '<p>at the start</p>' + t,
    (t) => t.slice(0, 50000) + 'in the middle' + t.slice(50000),
    (t) => t.slice(0, 60000) + t.slice(60100),
    (t) => t.replace('😀', '😃'), // the pair differs in its second half only
    (t) => t + '😀',
    (t) => t.slice(0, 70000) + 'x' + t.slice(70001),
  ];
  // Once each: the whole markup taken away and put back.
  const whole = { 10: () => '', 11: () => base };
  await edit('start', () => { doc.html = base + '😀'; });
  const states = [doc.html];
  for (let i = 0; i < 100; i++) {
    await edit('step', () => { doc.html = (whole[i] || steps[i % steps.length])(doc.html); });
    states.push(doc.html);
  }
  assert.ok(h.stats().markupLength < 4 * base.length, `${h.stats().markupLength} characters kept for a ${base.length}-character markup`);
  for (let i = states.length - 2; i >= 0; i--) {
    assert.equal(h.undo(), true);
    assert.ok(doc.html === states[i], `undo to step ${i}`);
  }
  for (let i = 1; i < states.length; i++) {
    assert.equal(h.redo(), true);
    assert.ok(doc.html === states[i], `redo to step ${i}`);
  }
  // Half way back and a new step: what was undone is gone, what stands is exact.
  for (let i = 0; i < 40; i++) h.undo();
  await edit('new', () => { doc.html = doc.html + '<p>new</p>'; });
  assert.equal(h.redo(), false);
  h.undo();
  assert.ok(doc.html === states[states.length - 41]);
  h.undo();
  assert.ok(doc.html === states[states.length - 42]);
});
}

test('a step reads the document once in its own task; its settled state is read after, or when typing is about to land', async () => {
  const { h, doc, pause, type, edit } = harness();
  type('one'); pause();
  for (const [how, then] of [['a pause', pause], ['typing', () => type('!')], ['an undo', () => h.undo()]]) {
    const before = doc.reads;
    await edit('style', () => { doc.html = '<h2>' + doc.html + '</h2>'; });
    assert.equal(doc.reads - before, 1, 'the step itself reads once, before ' + how);
    const shown = doc.html;
    then();
    pause();
    if (how === 'typing') {
      h.undo();
      assert.equal(doc.html, shown, 'the burst typed right after the step undoes alone');
    }
  }
});

test('blocks put in at the end after steps were taken stay through every undo and redo', async () => {
  const { h, doc, pause, edit, type } = harness();
  doc.html = '<p>one</p><p>two</p>';
  h.reset();
  // Steps held whole and steps held as their difference from the one above.
  for (const word of ['a', 'b', 'c', 'd', 'e']) {
    await edit('step ' + word, () => { doc.html = doc.html.replace('one', 'one ' + word); });
    pause();
  }
  await edit('picture', () => { doc.html += '<p><img src="data:image/png;base64,QUJD"></p>'; });
  pause();
  // The flow grows at its end, the history told; then with a picture of its own.
  const grow = (more) => { doc.html += more; h.extend(more); };
  grow('<p>rest 1</p>');
  grow('<p>rest 2<img src="data:image/png;base64,REVG"></p>');
  // A reader that hands the pictures apart names them by reference.
  doc.html += '<p><img src="data:image/png;base64,R0hJ"></p>';
  h.extend('<p><img src="' + History.pictureRef(0) + '"></p>', ['data:image/png;base64,R0hJ']);
  const end = '<p>rest 1</p><p>rest 2<img src="data:image/png;base64,REVG"></p><p><img src="data:image/png;base64,R0hJ"></p>';
  // Typing after it: its step holds the state before it, grown too.
  type('x');
  pause();
  const seen = [];
  while (h.undo()) seen.push(doc.html);
  assert.equal(seen.length, 7);
  for (const html of seen) assert.ok(html.endsWith(end), html);
  assert.equal(doc.html, '<p>one</p><p>two</p>' + end);
  while (h.redo()) seen.push(doc.html);
  assert.equal(doc.html, '<p>one e d c b a</p><p>two</p><p><img src="data:image/png;base64,QUJD"></p>' + end + 'x');
});
