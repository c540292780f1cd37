'use strict';
// A raster picture the editor shows gets a short address of its bytes as its source,
// which stands for its data wherever the editor reads the source: every copy that
// leaves the page holds the data, the undo history the address (good while the document
// lives), and a picture whose source changes is read afresh. (The model the writers take
// reads sources through the reader it is given: docmodel-pictures.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeEditor } = require('./helpers/editor.js');

const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==';
const JPEG = 'data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/yQALCAABAAEBAREA/8wABgAQEAX/2gAIAQEAAD8A0s8g/9k=';
const SVG = 'data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=';

function editorWithAddresses(html) {
  const ed = makeEditor().mount(html);
  const made = [];
  ed.frame.window.URL.createObjectURL = (blob) => {
    made.push(blob);
    return 'blob:test/' + made.length;
  };
  return { ed, made, P: ed.win.PictureSources };
}

test('a shown picture stands for its data in every reading and copy', async () => {
  const { ed, made, P } = editorWithAddresses('<p class="s-body" data-block-id="a">A <img alt="one"> and <img alt="two"> and <img alt="drawn"></p>' +
    '<p class="s-body" data-block-id="b"><img alt="broken"></p>');
  const [one, two, drawn, broken] = ed.flow.querySelectorAll('img');
  P.show(one, PNG);
  P.show(two, JPEG);
  P.show(drawn, SVG);
  P.show(broken, 'data:image/png;base64,@@not base64@@');
  assert.deepEqual([one, two, drawn, broken].map((i) => i.getAttribute('src')), ['blob:test/1', 'blob:test/2', SVG, 'data:image/png;base64,@@not base64@@'],
    'raster pictures by address, others (and data that does not decode) as data');
  broken.parentNode.remove();
  assert.deepEqual(made.map((b) => [b.type, b.size]), [['image/png', 70], ['image/jpeg', 125]], 'the bytes, decoded');
  assert.deepEqual([one, two, drawn].map(P.source), [PNG, JPEG, SVG]);
  assert.equal(P.source(one.cloneNode()), PNG, 'a copy of the element in the document');

  const marked = P.markedCopy(ed.flow);
  assert.deepEqual(Array.from(marked.sources), [PNG, JPEG, SVG]);
  assert.deepEqual(Array.from(marked.shown), ['blob:test/1', 'blob:test/2', null]);
  const written = marked.restore(marked.copy.innerHTML);
  assert.ok(written.includes(PNG) && written.includes(JPEG) && !written.includes('blob:'), 'a save writes the data');

  // A copy that gives a shown picture no source of its own keeps its data.
  const inert = ed.doc.implementation.createHTMLDocument('');
  const kept = P.copy(ed.flow, inert, () => null);
  assert.deepEqual(Array.from(kept.querySelectorAll('img'), (i) => i.getAttribute('src')), [PNG, JPEG, SVG]);

  assert.equal(P.resolve('<img src="blob:test/2"><img src="blob:elsewhere/9">'), `<img src="${JPEG}"><img src="blob:elsewhere/9">`,
    'markup names the data; an address not ours stays');

  // A source changed by anyone else is read afresh.
  two.setAttribute('src', PNG);
  assert.equal(P.source(two), PNG);
  await new Promise((r) => setTimeout(r, 0));
  assert.equal(P.source(two), PNG, 'once the observer has run too');
});

test('a copy from the flow takes shown pictures with their data; undo keeps their addresses', () => {
  const { ed, P } = editorWithAddresses('<p class="s-body" data-block-id="a">See <img alt="one"> here</p><p class="s-body" data-block-id="b">Next.</p>');
  const img = ed.flow.querySelector('img');
  P.show(img, PNG);
  const p = ed.flow.firstChild;
  const range = ed.doc.createRange();
  range.selectNodeContents(p);
  const sel = ed.frame.window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  const data = { setData(type, value) { this[type] = value; } };
  const copy = new ed.frame.window.Event('copy', { bubbles: true, cancelable: true });
  Object.defineProperty(copy, 'clipboardData', { value: data });
  ed.flow.dispatchEvent(copy);
  assert.equal(copy.defaultPrevented, true, 'not the engine\'s own copy, which would write the address');
  assert.ok(data['text/html'].includes(`src="${PNG}"`) && !data['text/html'].includes('blob:'));
  assert.equal(data['text/plain'], 'See  here');

  const snap = ed.E.historySnapshot();
  assert.deepEqual(Array.from(snap.pictures), ['blob:test/1'], 'the history holds the address, not another name for the data');
  ed.flow.lastChild.textContent = 'Typed.';
  ed.E.replaceFlowMarkup(ed.flow, snap.html.replace(ed.win.History.pictureRef(0), 'blob:test/1'));
  const back = ed.flow.querySelector('img');
  assert.equal(back.getAttribute('src'), 'blob:test/1');
  assert.equal(P.source(back), PNG, 'a picture put back stands for its data');
});

test('the document mounted next lets go of what the one before held', () => {
  const { ed, P } = editorWithAddresses('<p class="s-body"><img alt="one"></p>');
  P.show(ed.flow.querySelector('img'), PNG);
  P.adopt(ed.doc);
  assert.equal(P.resolve('<img src="blob:test/1">'), `<img src="${PNG}">`, 'the same document keeps its addresses');
  P.adopt(ed.doc.implementation.createHTMLDocument(''));
  assert.equal(P.resolve('<img src="blob:test/1">'), '<img src="blob:test/1">', 'another lets the data go');
});

test('a copy for the screen divides both sides by one whole number, so the picture keeps its exact shape', () => {
  const { P } = editorWithAddresses('<p class="s-body">x</p>');
  const cases = [
    // [width, height, least width wanted, copy]
    [4000, 3000, 1513, { width: 2000, height: 1500 }],
    [4000, 3000, 284, { width: 400, height: 300 }],
    [1600, 1200, 284, { width: 320, height: 240 }],
    [4032, 3024, 1000, { width: 1008, height: 756 }],
    [1500, 1000, 378, { width: 750, height: 500 }],
    [4001, 3001, 500, null], // no common divisor: shown as it is
    [1500, 1000, 1134, null], // half would be smaller than it is drawn
    [800, 600, 800, null],
    [8000, 6000, 1513, { width: 1600, height: 1200 }], // 48 megapixels
    [20000, 20000, 1513, null], // 400 megapixels: never decoded to be copied
    [0, 600, 100, null],
    [800, 600, 0, null],
  ];
  for (const [w, h, least, want] of cases) {
    const got = P.copySize(w, h, least);
    assert.deepEqual(got && { width: got.width, height: got.height }, want, `${w} by ${h}, at least ${least}`);
  }
});
