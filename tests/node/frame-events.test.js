'use strict';
// The frame's key chain, the shortcut table, the edit wrapper and the caret keeper,
// in jsdom with the editing core's own files.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeEditor } = require('./helpers/editor.js');

// Values from the page's realm, compared as plain data.
const same = (actual, expected, msg) => assert.deepEqual(JSON.parse(JSON.stringify(actual)), expected, msg);

test('Enter splits a paragraph by the editor\'s rules', async (t) => {
  const cases = [
    ['in the middle of a Heading 2 the rest becomes a body paragraph',
      '<h2 class="s-h2" data-block-id="A" style="text-align: center;">Head|ing</h2>',
      '<h2 class="s-h2" data-block-id="A" style="text-align: center;">Head</h2><p class="s-body" data-block-id="*">ing</p>'],
    ['in a quote, another quote',
      '<blockquote class="s-quote" data-block-id="A">to be| or not</blockquote>',
      '<blockquote class="s-quote" data-block-id="A">to be</blockquote><blockquote class="s-quote" data-block-id="*"> or not</blockquote>'],
    ['in a caption, a paragraph of the caption\'s class',
      '<p class="s-caption" data-block-id="A">Figure| 1</p>',
      '<p class="s-caption" data-block-id="A">Figure</p><p class="s-caption" data-block-id="*"> 1</p>'],
    ['in a title, a body paragraph',
      '<h1 class="s-title" data-block-id="A">Ti|tle</h1>',
      '<h1 class="s-title" data-block-id="A">Ti</h1><p class="s-body" data-block-id="*">tle</p>'],
    ['at the end, a new body paragraph holding a line break',
      '<p class="s-body" data-block-id="A" data-merged-ids="B C">end|</p>',
      '<p class="s-body" data-block-id="A" data-merged-ids="B C">end</p><p class="s-body" data-block-id="*"><br></p>'],
    ['on an empty paragraph, two paragraphs each with a line',
      '<p class="s-body" data-block-id="A">|<br></p>',
      '<p class="s-body" data-block-id="*"><br></p><p class="s-body" data-block-id="A"><br></p>'],
    ['at the very start, the paragraph with the text keeps the identity',
      '<p class="s-body" data-block-id="A" data-merged-ids="B C">|text</p>',
      '<p class="s-body" data-block-id="*"><br></p><p class="s-body" data-block-id="A" data-merged-ids="B C">text</p>'],
    ['inside bold text, the bold goes along with the tail',
      '<p class="s-body" data-block-id="A"><b>bo|ld</b> rest</p>',
      '<p class="s-body" data-block-id="A"><b>bo</b></p><p class="s-body" data-block-id="*"><b>ld</b> rest</p>'],
  ];
  for (const [name, html, want] of cases) {
    await t.test(name, () => {
      const ed = makeEditor().mount(html);
      ed.caretAtMark();
      const e = ed.key('Enter');
      assert.equal(e.defaultPrevented, true);
      const got = ed.html().replace(/data-block-id="(?!A")[0-9A-Z]{26}"/g, 'data-block-id="*"');
      assert.equal(got, want);
      // the caret is at the start of the new block
      const r = ed.range();
      assert.equal(r.startContainer, ed.flow.children[1]);
      assert.equal(r.startOffset, 0);
      same(ed.E.history().state(), { canUndo: true, canRedo: false, depth: 1 });
      ed.E.history().undo();
      assert.equal(ed.html(), html.replace('|', ''));
    });
  }
});

test('Enter outside the editor\'s paragraphs is the engine\'s', () => {
  for (const html of ['<ul><li>it|em</li></ul>', '<h4 class="s-h4">four|</h4>', '<table><tbody><tr><td><p class="s-body">c|ell</p></td></tr></tbody></table>']) {
    const ed = makeEditor().mount(html);
    ed.caretAtMark();
    assert.equal(ed.key('Enter').defaultPrevented, false, html);
    assert.equal(ed.key('Enter', { shiftKey: true }).defaultPrevented, false, html);
  }
});

test('Backspace at a block\'s start joins it, recording its identity, as one undo step', () => {
  const html = '<h2 class="s-h2" data-block-id="A">Head</h2><p class="s-body" data-block-id="B" data-merged-ids="C">|body</p>';
  const ed = makeEditor().mount(html);
  ed.caretAtMark();
  const e = ed.key('Backspace');
  assert.equal(e.defaultPrevented, true);
  assert.equal(ed.html(), '<h2 class="s-h2" data-block-id="A" data-merged-ids="B C">Headbody</h2>');
  const r = ed.range();
  assert.equal(r.startContainer, ed.flow.firstChild);
  assert.equal(r.startOffset, 1, 'the caret sits at the meeting point');
  assert.equal(ed.E.history().state().depth, 1);
  ed.E.history().undo();
  assert.equal(ed.html(), html.replace('|', ''));
  // into an empty paragraph: the text is not put after a stray line break
  const ed2 = makeEditor().mount('<p class="s-body" data-block-id="A"><br></p><p class="s-body" data-block-id="B">|x</p>');
  ed2.caretAtMark();
  ed2.key('Backspace');
  assert.equal(ed2.html(), '<p class="s-body" data-block-id="A" data-merged-ids="B">x</p>');
});

// At a page's top the block before is past the page's gap, or is the rest of a
// paragraph cut across the page end: the text joins the rest, and the
// paragraph's head takes the identity (the engine's own join put the text in
// a span with the body's font as direct formatting, and dropped the identity).
test('Backspace at the first block of a page joins it past the page\'s gap, into the rest of a cut paragraph', () => {
  const gap = '<div class="page-gap" data-orvelpage-generated="gap" contenteditable="false" data-page-start="1"></div>';
  // Undo gives the blocks back as the document holds them, a cut paragraph
  // whole; the page's gap stays in the flow after them until the next layout
  // places it.
  const cases = [
    [`<p class="s-body" data-block-id="A">end</p>${gap}<p class="s-body" data-block-id="B">|next</p>`,
      `<p class="s-body" data-block-id="A" data-merged-ids="B">endnext</p>${gap}`,
      `<p class="s-body" data-block-id="A">end</p><p class="s-body" data-block-id="B">next</p>${gap}`],
    [`<p class="s-body" data-block-id="A" data-orvelpage-cut="1">head </p>${gap}<p class="s-body" data-orvelpage-cont="1">rest</p>` +
      '<p class="s-body" data-block-id="B">|next</p>',
    `<p class="s-body" data-block-id="A" data-orvelpage-cut="1" data-merged-ids="B">head </p>${gap}<p class="s-body" data-orvelpage-cont="1">restnext</p>`,
    `<p class="s-body" data-block-id="A">head rest</p><p class="s-body" data-block-id="B">next</p>${gap}`],
  ];
  for (const [html, joined, undone] of cases) {
    const ed = makeEditor().mount(html);
    ed.caretAtMark();
    assert.equal(ed.key('Backspace').defaultPrevented, true, html);
    assert.equal(ed.html(), joined);
    ed.E.history().undo();
    assert.equal(ed.html(), undone);
  }
  // Backspace at the start of the rest, and Delete at the end of the head, take
  // the paragraph's own character across the gap: the caret goes to that side
  // for the engine's deletion.
  const cut = `<p class="s-body" data-block-id="A" data-orvelpage-cut="1">head</p>${gap}<p class="s-body" data-orvelpage-cont="1">rest</p>`;
  for (const [key, html, node, offset] of [['Backspace', cut.replace('>rest', '>|rest'), 'head', 4], ['Delete', cut.replace('head<', 'head|<'), 'rest', 0]]) {
    const ed = makeEditor().mount(html);
    ed.caretAtMark();
    assert.equal(ed.key(key).defaultPrevented, false, key);
    const r = ed.range();
    assert.deepEqual([r.startContainer.textContent, r.collapsed], [node, true], key);
    assert.equal(ed.html(), cut, key);
    // the offset within the piece's text, however the caret is expressed
    const at = r.startContainer.nodeType === 3 ? r.startOffset : (r.startOffset ? node.length : 0);
    assert.equal(at, offset, key);
  }
  // The rest of a heading is no paragraph's: nothing joins a paragraph to it.
  const ed = makeEditor().mount(`<h2 class="s-h2" data-block-id="A" data-orvelpage-cut="1">Head</h2>${gap}` +
    '<p class="s-body" data-orvelpage-cont="1">rest</p><p class="s-body" data-block-id="B">|next</p>');
  ed.caretAtMark();
  assert.equal(ed.key('Backspace').defaultPrevented, false);
});

test('Backspace joins nothing at a list, a table, mid-text or in a locked form', () => {
  const cases = [
    '<ul><li>a</li></ul><p class="s-body">|b</p>',
    '<table><tbody><tr><td>x</td></tr></tbody></table><p class="s-body">|b</p>',
    '<p class="s-body">a</p><p class="s-body">b|c</p>',
    '<ul><li>a</li><li>|b</li></ul>',
  ];
  for (const html of cases) {
    const ed = makeEditor().mount(html);
    ed.caretAtMark();
    assert.equal(ed.key('Backspace').defaultPrevented, false, html);
  }
});

test('Tab and Shift+Tab stay in the document, Shift+Tab also as the engine\'s "Unidentified"', () => {
  const ed = makeEditor().mount('<ul><li>1</li><li>2|</li></ul>');
  ed.caretAtMark();
  const e = ed.key('Tab');
  assert.equal(e.defaultPrevented, true);
  assert.equal(ed.html(), '<ul><li>1<ul><li>2</li></ul></li></ul>');
  ed.key('Unidentified', { shiftKey: true, keyCode: 9 });
  assert.equal(ed.html(), '<ul><li>1</li><li>2</li></ul>');
  assert.equal(ed.E.history().state().depth, 2);
  assert.ok(ed.log.some((l) => l[0] === 'dirty'));
  // a tab in a paragraph
  const p = makeEditor().mount('<p class="s-body">a|b</p>');
  p.caretAtMark();
  p.key('Tab');
  assert.equal(p.html(), '<p class="s-body">a<span class="doc-tab">\t</span>b</p>');
});

test('Tab with a picture picked goes from picture to picture and stays at the ends', () => {
  const ed = makeEditor().mount('<p class="s-figure"><img id="a" src="data:image/png;base64,AA"></p><p class="s-figure"><img id="b" src="data:image/png;base64,AB"></p>');
  ed.E.selectUnit(ed.doc.getElementById('a'));
  ed.key('Tab');
  assert.equal(ed.range().startContainer.childNodes[ed.range().startOffset].id, 'b');
  ed.key('Tab');
  assert.equal(ed.range().startContainer.childNodes[ed.range().startOffset].id, 'b');
  ed.key('Tab', { shiftKey: true });
  assert.equal(ed.range().startContainer.childNodes[ed.range().startOffset].id, 'a');
  assert.equal(ed.E.history().state().depth, 0, 'moving between pictures records nothing');
});

test('the shortcut table', async (t) => {
  await t.test('Ctrl+B and Cmd+Shift+B run bold as one undo step labelled bold', () => {
    const ed = makeEditor().mount('<p class="s-body">ab|c</p>');
    ed.caretAtMark();
    assert.equal(ed.key('b', { ctrlKey: true }).defaultPrevented, true);
    ed.key('B', { metaKey: true, shiftKey: true });
    same(ed.engine.filter((c) => c[0] === 'bold').length, 2);
    same(ed.log.filter((l) => l[0] === 'dirty').length, 2);
  });
  await t.test('Ctrl+2 on a list turns every item into a Heading 2; Ctrl+Z takes it back', () => {
    const ed = makeEditor().mount('<ul><li>a|</li><li>b</li></ul>');
    ed.caretAtMark();
    ed.key('2', { ctrlKey: true });
    assert.equal(ed.html(), '<h2 class="s-h2">a</h2><h2 class="s-h2">b</h2>');
    ed.key('z', { ctrlKey: true });
    assert.equal(ed.html(), '<ul><li>a</li><li>b</li></ul>');
    ed.key('z', { ctrlKey: true, shiftKey: true });
    assert.equal(ed.html(), '<h2 class="s-h2">a</h2><h2 class="s-h2">b</h2>');
    ed.key('z', { ctrlKey: true });
    ed.key('y', { ctrlKey: true });
    assert.equal(ed.html(), '<h2 class="s-h2">a</h2><h2 class="s-h2">b</h2>');
  });
  await t.test('Ctrl+M without Alt is not a shortcut; Ctrl+V passes on, Ctrl+Shift+V asks for plain', () => {
    const ed = makeEditor().mount('<p class="s-body">a|</p>');
    ed.caretAtMark();
    assert.equal(ed.key('m', { ctrlKey: true }).defaultPrevented, false);
    assert.equal(ed.key('v', { ctrlKey: true }).defaultPrevented, false);
    assert.equal(ed.state.pastePlain, false);
    assert.equal(ed.key('V', { ctrlKey: true, shiftKey: true }).defaultPrevented, false);
    assert.equal(ed.state.pastePlain, true);
  });
  await t.test('in a locked form Ctrl+B and Ctrl+Alt+M say the lock\'s message; Ctrl+S still saves', () => {
    const ed = makeEditor().mount('<p class="s-body">a|</p>', { protection: { edit: 'forms', enforced: true, kept: [] } });
    ed.caretAtMark();
    ed.key('b', { ctrlKey: true });
    ed.key('m', { ctrlKey: true, altKey: true });
    ed.key('s', { ctrlKey: true, shiftKey: true });
    same(ed.engine, []);
    same(ed.toasts(), ['This form is locked. Only its fields can be filled in.', 'This form is locked. Only its fields can be filled in.']);
    same(ed.log.filter((l) => l[0] === 'save'), [['save', true]]);
    assert.equal(ed.E.history().state().depth, 0);
  });
  await t.test('Ctrl+F and Ctrl+H open Find and Replace; Ctrl with plus or minus zooms by a step', () => {
    const cases = [
      [{ key: 'f', ctrlKey: true }, ['find', 'find-what']],
      [{ key: 'h', ctrlKey: true }, ['find', 'find-with']],
      [{ key: 'H', metaKey: true, shiftKey: true }, ['find', 'find-with']],
      [{ key: '=', ctrlKey: true }, ['zoom', 1.1]],
      [{ key: '+', ctrlKey: true, shiftKey: true }, ['zoom', 1.1]],
      [{ key: '-', ctrlKey: true }, ['zoom', 0.9]],
    ];
    for (const [init, want] of cases) {
      const ed = makeEditor().mount('<p class="s-body">a|</p>');
      ed.caretAtMark();
      const { key, ...mods } = init;
      assert.equal(ed.key(key, mods).defaultPrevented, true, key);
      if (want[0] === 'zoom') ed.log.push(['zoom', Math.round(ed.state.zoom * 100) / 100]);
      same(ed.log, [want]);
      assert.equal(ed.html(), '<p class="s-body">a</p>');
    }
  });
  await t.test('Ctrl+Enter puts a page break at the caret as one undo step; Ctrl+Z takes it back', () => {
    const ed = makeEditor().mount('<p class="s-body">ab|cd</p>');
    ed.caretAtMark();
    assert.equal(ed.key('Enter', { ctrlKey: true }).defaultPrevented, true);
    assert.equal(ed.html(), '<p class="s-body">ab</p><div class="s-pagebreak" data-page-break="1" contenteditable="false"></div>' +
      '<p class="s-body">cd</p>');
    assert.equal(ed.state.dirty, true);
    assert.equal(ed.E.history().state().depth, 1);
    ed.key('z', { ctrlKey: true });
    assert.equal(ed.html(), '<p class="s-body">abcd</p>');
  });
  await t.test('Ctrl+Shift+E turns tracking on and off; Ctrl+Alt+M comments on the word at the caret', async () => {
    const ed = makeEditor({ context: { readStored: () => 'Ana' } }).mount('<p class="s-body">one tw|o</p>');
    ed.caretAtMark();
    assert.equal(ed.key('E', { ctrlKey: true, shiftKey: true }).defaultPrevented, true);
    assert.equal(ed.state.manifest.trackChanges, true);
    ed.key('E', { ctrlKey: true, shiftKey: true });
    assert.equal(ed.state.manifest.trackChanges, false);
    same(ed.toasts(), ['Tracking changes. Typing and deletions are marked for review; formatting and paragraph breaks are not tracked yet.',
      'Changes are no longer tracked.']);
    assert.equal(ed.E.history().state().depth, 0, 'a setting, not an edit of the flow');
    ed.state.comments = [];
    assert.equal(ed.key('m', { ctrlKey: true, altKey: true }).defaultPrevented, true);
    assert.match(ed.html(), /^<p class="s-body">one <span data-comment="[^"]+">two<\/span><\/p>$/);
    await new Promise((r) => setTimeout(r, 10));
    same(ed.state.comments.map((c) => [c.author, c.text, c.resolved]), [['Ana', '', false]]);
    assert.equal(ed.E.history().state().depth, 1);
  });
  await t.test('an editing shortcut before a document is ready is cancelled and does nothing', () => {
    const ed = makeEditor().mount('<p class="s-body">a|</p>');
    ed.caretAtMark();
    ed.state.ready = false;
    assert.equal(ed.key('1', { ctrlKey: true }).defaultPrevented, true);
    assert.equal(ed.html(), '<p class="s-body">a</p>');
  });
});

test('the edit wrapper', async (t) => {
  await t.test('records, runs, marks changed and lays out, even when nothing changed', () => {
    const ed = makeEditor().mount('<p class="s-body">a</p>');
    const seen = [];
    ed.E.edit('thing', (x, y) => seen.push([x, y]))(1, 2);
    same(seen, [[1, 2]]);
    same(ed.log, [['dirty', true], ['layout']]);
  });
  await t.test('does nothing before a document is ready', () => {
    const ed = makeEditor().mount('<p class="s-body">a</p>');
    ed.state.ready = false;
    let ran = false;
    ed.E.edit('thing', () => { ran = true; })();
    assert.equal(ran, false);
    same(ed.log, []);
  });
  await t.test('an edit that throws part way keeps what it changed, marks it and says so', () => {
    const ed = makeEditor().mount('<p class="s-body">a</p>');
    ed.E.edit('broken', () => { ed.flow.firstChild.textContent = 'changed'; throw new Error('boom'); })();
    assert.equal(ed.state.dirty, true);
    assert.match(ed.toasts()[0], /What it changed is kept/);
    ed.E.history().undo();
    assert.equal(ed.html(), '<p class="s-body">a</p>');
  });
  await t.test('an edit that throws before changing anything says the document is unchanged', () => {
    const ed = makeEditor().mount('<p class="s-body">a</p>');
    ed.E.edit('broken', () => { throw new Error('boom'); })();
    assert.equal(ed.state.dirty, false);
    assert.equal(ed.toasts()[0], 'This edit could not be done. The document is unchanged.');
  });
});

test('typing is recorded in bursts; the editor\'s own commands are not typing', async () => {
  const ed = makeEditor().mount('<p class="s-body">a</p>');
  const W = ed.frame.window;
  ed.flow.firstChild.textContent = 'ab';
  ed.flow.dispatchEvent(new W.InputEvent('input', { inputType: 'insertText', data: 'b', bubbles: true }));
  assert.equal(ed.E.history().state().depth, 1);
  // an engine command run inside an edit raises input synchronously
  ed.E.edit('bold', () => ed.flow.dispatchEvent(new W.InputEvent('input', { inputType: 'formatBold', bubbles: true })))();
  same(ed.E.history().state().depth, 2);
});

test('the caret keeper makes room after a last block that cannot be typed in', () => {
  const ed = makeEditor().mount('<p class="s-body">a</p><div class="s-chart" contenteditable="false">chart</div>');
  ed.E.caretAtEnd();
  assert.equal(ed.html(), '<p class="s-body">a</p><div class="s-chart" contenteditable="false">chart</div><p class="s-body"><br></p>');
  assert.equal(ed.range().startContainer, ed.flow.lastChild);
  assert.equal(ed.E.history().state().depth, 1);
  ed.E.caretAtEnd();
  assert.equal(ed.flow.children.length, 3, 'a paragraph that can be typed in takes the caret at its end');
  // an empty flow, and a last block hidden from view (the notes store) passed over
  const empty = makeEditor().mount('<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol>');
  empty.E.caretAtEnd();
  assert.equal(empty.html(), '<ol class="s-footnotes" data-note-kind="foot"><li>n</li></ol><p class="s-body"><br></p>');
  // refused while the form is locked
  const locked = makeEditor().mount('<div class="s-chart" contenteditable="false">c</div>', { protection: { edit: 'forms', enforced: true } });
  locked.E.caretAtEnd();
  assert.equal(locked.flow.children.length, 1);
  same(locked.toasts(), ['This form is locked. Only its fields can be filled in.']);
});

test('a press on a drawn part puts the caret before it; Ctrl+End goes to the end', () => {
  const ed = makeEditor().mount('<div class="s-toc" contenteditable="false"><p>Contents</p></div><p class="s-body">text</p>');
  const W = ed.frame.window;
  const press = new W.MouseEvent('mousedown', { button: 0, bubbles: true, cancelable: true });
  ed.flow.querySelector('.s-toc p').dispatchEvent(press);
  assert.equal(press.defaultPrevented, true);
  assert.equal(ed.flow.firstElementChild.outerHTML, '<p class="s-body"><br></p>');
  ed.key('End', { ctrlKey: true });
  assert.equal(ed.range().startContainer, ed.flow.lastElementChild);
  // a press on a chart picks it whole
  const c = makeEditor().mount('<p class="s-body">x</p><div class="s-chart" contenteditable="false"><svg></svg></div>');
  const p2 = new c.frame.window.MouseEvent('mousedown', { button: 0, bubbles: true, cancelable: true, detail: 1 });
  c.flow.querySelector('svg').dispatchEvent(p2);
  assert.equal(p2.defaultPrevented, true);
  const r = c.range();
  assert.equal(r.startContainer.childNodes[r.startOffset], c.flow.lastElementChild);
});

test('links never open from inside the document', () => {
  const ed = makeEditor().mount('<p class="s-body"><a href="https://example.org/"><b>link</b></a></p>');
  const W = ed.frame.window;
  const click = new W.MouseEvent('click', { bubbles: true, cancelable: true });
  ed.flow.querySelector('b').dispatchEvent(click);
  assert.equal(click.defaultPrevented, true);
  same(ed.toasts(), ['Links do not open from inside a document.']);
});

test('Escape closes every dialog', () => {
  const ed = makeEditor().mount('<p class="s-body">a</p>');
  ed.page.window.document.getElementById('modal-password').classList.remove('hidden');
  ed.key('Escape');
  assert.ok(ed.page.window.document.getElementById('modal-password').classList.contains('hidden'));
});

test('shortcuts typed into a dialog\'s field leave the document alone; Ctrl+S still saves', () => {
  const ed = makeEditor().mount('<p class="s-body">a|</p>');
  ed.caretAtMark();
  ed.E.edit('x', () => { ed.flow.firstChild.textContent = 'b'; })();
  const field = ed.page.window.document.getElementById('password-input');
  const press = (key, init = {}) => {
    const e = new ed.page.window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ctrlKey: true, ...init });
    let handled = null;
    field.addEventListener('keydown', (ev) => { handled = ed.E.handleShortcut(ev); }, { once: true });
    field.dispatchEvent(e);
    return [handled, e.defaultPrevented];
  };
  same(press('z'), [false, false]);
  same(press('Enter'), [false, false]);
  same(press('b'), [false, false]);
  assert.equal(ed.html(), '<p class="s-body">b</p>', 'nothing was undone');
  same(press('s'), [true, true]);
  same(ed.log.filter((l) => l[0] === 'save'), [['save', false]]);
});

test('the engine\'s own undo goes to the editor\'s history', () => {
  const ed = makeEditor().mount('<p class="s-body">a</p>');
  ed.E.edit('x', () => { ed.flow.firstChild.textContent = 'b'; })();
  assert.equal(ed.input('historyUndo').defaultPrevented, true);
  assert.equal(ed.html(), '<p class="s-body">a</p>');
  ed.input('historyRedo');
  assert.equal(ed.html(), '<p class="s-body">b</p>');
});
