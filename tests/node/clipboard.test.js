'use strict';
// Paste, drop, copy and cut in the frame.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeEditor } = require('./helpers/editor.js');

const same = (actual, expected, msg) => assert.deepEqual(JSON.parse(JSON.stringify(actual)), expected, msg);

// A paste cleaner that keeps the markup's top-level elements as they are and counts
// pictures from elsewhere, enough to drive the insertion rules; the rest of the
// paste module is its own.
const CLEANER = `
window.Paste = Object.assign({}, window.Paste, { sanitise(html, doc) {
  const holder = doc.createElement('div');
  holder.innerHTML = html;
  const remote = holder.querySelectorAll('img[src^="http"]').length;
  const local = holder.querySelectorAll('img[src^="file:"]').length;
  holder.querySelectorAll('img[src^="http"], img[src^="file:"]').forEach((i) => i.remove());
  const fragment = doc.createDocumentFragment();
  while (holder.firstChild) fragment.appendChild(holder.firstChild);
  return { fragment, remoteImages: remote, localImages: local, refused: 0, unsafeLinks: 0 };
} });`;

function transfer(items) {
  return {
    files: items.files || [],
    items: [],
    getData: (type) => items[type] || '',
    setData(type, value) { this[type] = value; },
  };
}

function paste(ed, data) {
  const e = new ed.frame.window.Event('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(e, 'clipboardData', { value: data });
  ed.flow.dispatchEvent(e);
  return e;
}

const settle = () => new Promise((r) => setTimeout(r, 0));
const ids = (ed) => Array.from(ed.flow.children, (b) => b.getAttribute('data-block-id'));

function editor(html, manifest) {
  const ed = makeEditor();
  ed.page.window.eval(CLEANER);
  ed.mount(html, manifest);
  return ed;
}

test('a pasted phrase lands inside the sentence at the caret, with the caret after it', async () => {
  const ed = editor('<p class="s-body" data-block-id="A">one | three</p>');
  ed.caretAtMark();
  const e = paste(ed, transfer({ 'text/html': '<p class="s-body">two</p>', 'text/plain': 'two' }));
  assert.equal(e.defaultPrevented, true);
  await settle();
  assert.equal(ed.html(), '<p class="s-body" data-block-id="A">one two three</p>');
  assert.equal(ed.range().startOffset, 2);
  assert.equal(ed.E.history().state().depth, 1);
  ed.E.history().undo();
  assert.equal(ed.html(), '<p class="s-body" data-block-id="A">one  three</p>');
});

test('pasted blocks go after the current block with fresh ids; over a selection they replace it', async () => {
  const ed = editor('<p class="s-body" data-block-id="A">fi|rst</p><p class="s-body" data-block-id="B">second</p>');
  ed.caretAtMark();
  paste(ed, transfer({ 'text/html': '<h2 class="s-h2" data-block-id="A" data-merged-ids="B">copied</h2><p class="s-body" data-block-id="B">again</p>' }));
  await settle();
  const got = ids(ed);
  assert.equal(got[0], 'A');
  assert.notEqual(got[1], 'A');
  assert.notEqual(got[2], 'B');
  assert.equal(got[3], 'B');
  assert.equal(new Set(got).size, 4, 'the document never holds an id twice');
  assert.equal(ed.flow.children[1].hasAttribute('data-merged-ids'), false);
  assert.equal(ed.flow.children[0].textContent, 'first');

  const over = editor('<p class="s-body">keep [gone] keep</p>');
  const t = over.flow.firstChild.firstChild;
  over.select(t, 5, t, 11);
  paste(over, transfer({ 'text/html': '<p class="s-body">a</p><p class="s-body">b</p>' }));
  await settle();
  assert.equal(over.flow.children[0].textContent, 'keep  keep', 'the selection is replaced');
  assert.equal(over.flow.children.length, 3);
});

test('plain text: a blank line makes paragraphs; without one it goes in at the caret', async () => {
  const ed = editor('<p class="s-body">here|</p>');
  ed.caretAtMark();
  paste(ed, transfer({ 'text/plain': '  one  \n\n\ntwo\n' }));
  await settle();
  assert.equal(ed.html(), '<p class="s-body">here</p><p class="s-body">one</p><p class="s-body">two</p>');
  const crlf = editor('<p class="s-body">here|</p>');
  crlf.caretAtMark();
  paste(crlf, transfer({ 'text/plain': 'from Word\r\n\r\nsecond' }));
  await settle();
  assert.equal(crlf.html(), '<p class="s-body">here</p><p class="s-body">from Word</p><p class="s-body">second</p>');
  const one = editor('<p class="s-body">a|b</p>');
  one.caretAtMark();
  paste(one, transfer({ 'text/plain': 'X Y' }));
  await settle();
  assert.equal(one.html(), '<p class="s-body">aX Yb</p>');
});

test('Ctrl+Shift+V makes the next paste plain; the one after is rich again', async () => {
  const ed = editor('<p class="s-body">a|</p>');
  ed.caretAtMark();
  ed.key('V', { ctrlKey: true, shiftKey: true });
  paste(ed, transfer({ 'text/html': '<h1 class="s-h1">Rich</h1><p class="s-body">x</p>', 'text/plain': 'Rich\n\nx' }));
  await settle();
  assert.equal(ed.flow.querySelector('h1'), null);
  assert.equal(ed.state.pastePlain, false);
  paste(ed, transfer({ 'text/html': '<h1 class="s-h1">Rich</h1><p class="s-body">x</p>', 'text/plain': 'Rich\n\nx' }));
  await settle();
  assert.ok(ed.flow.querySelector('h1'));
});

test('pictures left out by the cleaner are counted in one notice each', async () => {
  const ed = editor('<p class="s-body">a|</p>');
  ed.caretAtMark();
  paste(ed, transfer({ 'text/html': '<p class="s-body">t<img src="https://x/1.png"><img src="http://x/2.png"><img src="file:///c.png"></p><p class="s-body">u</p>' }));
  await settle();
  same(ed.toasts(), [
    "2 pictures were left out: they live on somebody else's server, and a document has to stand on its own.",
    '1 picture was left out: they point at files on the computer they came from, which this document cannot carry.',
  ]);
});

test('pictures on the clipboard come first; one over the limit is refused by name', async () => {
  const ed = editor('<p class="s-body">a|</p>');
  ed.page.window.eval(`window.ClipboardImages = { imagesFrom: async () => [{ dataUrl: 'data:image/png;base64,AAAA', name: 'shot.png', type: 'image/png', bytes: 3 }] };`);
  ed.caretAtMark();
  paste(ed, transfer({ 'text/html': '<p class="s-body"><img src="https://x/y.png"></p>', files: [{ name: 'shot.png', size: 3, type: 'image/png' }] }));
  await settle();
  assert.equal(ed.flow.querySelectorAll('img').length, 1);
  assert.equal(ed.flow.querySelector('img').getAttribute('alt'), 'shot.png');
  same(ed.toasts(), [], 'no notice about a remote picture');

  const big = editor('<p class="s-body">a|</p>');
  big.caretAtMark();
  paste(big, transfer({ files: [{ name: 'huge.tif', size: 600 * 1048576, type: 'image/tiff' }] }));
  await settle();
  same(big.toasts(), ['The picture huge.tif is 600 MB, more than the 512 MB a document can hold, so it was not added.']);
  assert.ok(!big.toasts()[0].startsWith('too large: '));
  assert.equal(big.flow.querySelectorAll('img').length, 0);
});

test('a pasted screenshot of 10 MB goes in with a word on the file growing; one of 1 MB goes in without', async () => {
  const cases = [[10 * 1048576, ['Added a picture of 10 MB. The document carries it, so the file grows by about that much.']],
    [1048576, []]];
  for (const [bytes, said] of cases) {
    const ed = editor('<p class="s-body">a|</p>');
    ed.page.window.eval(`window.ClipboardImages = { imagesFrom: async () => [{ dataUrl: 'data:image/png;base64,AAAA', name: 'screenshot.png', type: 'image/png', bytes: ${bytes} }] };`);
    ed.caretAtMark();
    paste(ed, transfer({ files: [{ name: 'screenshot.png', size: bytes, type: 'image/png' }] }));
    await settle();
    assert.equal(ed.flow.querySelectorAll('img').length, 1, String(bytes));
    same(ed.toasts(), said);
    assert.equal(ed.E.history().state().depth, 1, 'one undo step');
  }
});

test('a locked form refuses paste and drop outside a text field', async () => {
  const lock = { protection: { edit: 'forms', enforced: true, kept: [] } };
  const ed = editor('<p class="s-body">a|</p><span data-orvelpage-sdt-pr="&lt;w:text/&gt;">field</span>', lock);
  ed.caretAtMark();
  const e = paste(ed, transfer({ 'text/plain': 'x' }));
  assert.equal(e.defaultPrevented, true);
  await settle();
  assert.equal(ed.flow.firstChild.textContent, 'a');
  assert.equal(ed.E.history().state().depth, 0);
  // inside the field the paste goes in
  const field = ed.flow.querySelector('span').firstChild;
  ed.select(field, 5);
  paste(ed, transfer({ 'text/plain': '!' }));
  await settle();
  assert.equal(ed.flow.querySelector('span').textContent, 'field!');
  const drop = new ed.frame.window.Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(drop, 'dataTransfer', { value: transfer({ 'text/plain': 'dropped' }) });
  ed.flow.dispatchEvent(drop);
  assert.equal(drop.defaultPrevented, true);
  await settle();
  assert.ok(!ed.flow.textContent.includes('dropped'));
});

test('a drop with nothing readable says so', async () => {
  const ed = editor('<p class="s-body">a</p>');
  const drop = new ed.frame.window.Event('drop', { bubbles: true, cancelable: true });
  Object.defineProperty(drop, 'dataTransfer', { value: transfer({ files: [{ name: 'notes.bin', size: 10, type: 'application/octet-stream' }] }) });
  ed.flow.dispatchEvent(drop);
  await settle();
  same(ed.toasts(), ['Nothing was dropped that could be read.']);
});

test('the raw-markup guard lets only the editor\'s own drag through', () => {
  const ed = editor('<p class="s-body">a</p>');
  for (const type of ['insertFromDrop', 'insertFromPaste', 'insertFromPasteAsQuotation', 'insertHTML']) {
    assert.equal(ed.input(type).defaultPrevented, true, type);
  }
  assert.equal(ed.input('insertText', { data: 'x' }).defaultPrevented, false);
  ed.flow.dispatchEvent(new ed.frame.window.Event('dragstart', { bubbles: true }));
  const over = new ed.frame.window.Event('dragover', { bubbles: true, cancelable: true });
  Object.defineProperty(over, 'dataTransfer', { value: { dropEffect: 'none' } });
  ed.flow.dispatchEvent(over);
  assert.equal(over.dataTransfer.dropEffect, 'move');
  assert.equal(ed.input('insertFromDrop').defaultPrevented, false);
  ed.flow.dispatchEvent(new ed.frame.window.Event('dragend', { bubbles: true }));
  assert.equal(ed.input('insertFromDrop').defaultPrevented, true);
});

test('copy leaves hidden text off the clipboard; cut still removes it', () => {
  const ed = editor('<p class="s-body">see <span data-orvelpage-hidden="1">secret</span>this</p>');
  const p = ed.flow.firstChild;
  ed.select(p.firstChild, 0, p.lastChild, 4);
  const data = transfer({});
  const copy = new ed.frame.window.Event('copy', { bubbles: true, cancelable: true });
  Object.defineProperty(copy, 'clipboardData', { value: data });
  ed.flow.dispatchEvent(copy);
  assert.equal(copy.defaultPrevented, true);
  assert.equal(data['text/html'], 'see this');
  assert.equal(ed.flow.hasAttribute('data-orvelpage-copying'), false);
  const cut = new ed.frame.window.Event('cut', { bubbles: true, cancelable: true });
  Object.defineProperty(cut, 'clipboardData', { value: transfer({}) });
  ed.flow.dispatchEvent(cut);
  same(ed.engine, [['delete']], 'the cut deletes everything selected, hidden text included');
  // a selection without hidden text or capitals is the engine's own copy
  const plain = editor('<p class="s-body">plain</p>');
  plain.select(plain.flow.firstChild.firstChild, 0, plain.flow.firstChild.firstChild, 3);
  const c2 = new plain.frame.window.Event('copy', { bubbles: true, cancelable: true });
  Object.defineProperty(c2, 'clipboardData', { value: transfer({}) });
  plain.flow.dispatchEvent(c2);
  assert.equal(c2.defaultPrevented, false);
});
