'use strict';
// The Layout, References, Review and View tabs, the Table, Text box and
// Picture tabs and the document's own menu, wired into a page (jsdom) with
// the real table, wrap and picture modules.
const test = require('node:test');
const assert = require('node:assert/strict');
const env = require('../lib/ribbon-env.js');

const plain = (x) => JSON.parse(JSON.stringify(x));

function page(flowHtml) {
  const win = env.makePage();
  win.__main.wireRibbon();
  const doc = env.mountFlow(win, flowHtml);
  const log = win.__log;
  const m = win.__main;
  const $ = (id) => win.document.getElementById(id);
  const of = (kind) => plain(log.filter((e) => e[0] === kind).map((e) => e[1]));
  return {
    win, doc, m, log, $, flow: m.state.flow,
    commits: () => of('commit'), toasts: () => of('toast'),
    byId: (id) => doc.getElementById(id),
    change(id, value) {
      const box = $(id);
      if (box.type === 'checkbox') box.checked = value;
      else box.value = value;
      box.dispatchEvent(new win.Event('change', { bubbles: true }));
    },
  };
}

// The selection as [startNode id or text, startOffset, endOffset].
function selected(p) {
  const r = p.doc.getSelection().getRangeAt(0);
  const name = (n) => (n.nodeType === 3 ? n.data : n.id || n.nodeName);
  return [name(r.startContainer), r.startOffset, name(r.endContainer), r.endOffset];
}

test('uncrop: the kept shares scale the size back; cuts that leave nothing give no size at all', () => {
  const { ObjectTabs } = env.makePage().__main;
  const cases = [
    // picture, [left, top, right, bottom], what is set
    [{ width: '50%', w: 200, h: 100 }, [10000, 0, 10000, 0], { width: '62.5%', aspect: null, height: null }],
    [{ width: '', w: 300, h: 150 }, [0, 25000, 0, 25000], { width: '300px', aspect: null, height: null }],
    [{ width: '', height: '150px', w: 300, h: 150 }, [0, 25000, 0, 25000], { width: '300px', aspect: null, height: '300px' }],
    [{ width: '', aspect: '2 / 1', w: 160, h: 90 }, [20000, 10000, 0, 0], { width: '200px', aspect: '200 / 100', height: null }],
    [{ width: '25%', w: 0, h: 0 }, [0, 0, 20000, 0], { width: '31.25%', aspect: null, height: null }],
    [{ width: '', w: 0, h: 0 }, [10000, 0, 0, 0], { width: null, aspect: null, height: null }],
    [{ width: '50%', w: 200, h: 100 }, [60000, 0, 40000, 0], null],
    [{ width: '50%', w: 200, h: 100 }, [0, 70000, 0, 50000], null],
  ];
  for (const [pic, crop, want] of cases) {
    assert.deepEqual(plain(ObjectTabs.uncropSizes(pic, crop)), want, JSON.stringify([pic, crop]));
  }
});

test('the Layout tab: each paragraph box is one edit with its label; a format that refuses it leaves no step', () => {
  const p = page('<p class="s-body" id="a">one</p><h2 class="s-h2" id="h">head</h2>');
  env.select(p.doc, p.byId('a').firstChild, 1);
  const rows = [['line-height', '1.5', 'spacing', 'lineHeight'], ['first-line', '1.5em', 'indent', 'firstLine'],
    ['space-after', '1', 'spacing', 'spaceAfter'], ['chk-keep-together', true, 'keep', 'keepTogether'],
    ['chk-keep-with-next', true, 'keep', 'keepWithNext']];
  for (const [id, value, label, op] of rows) {
    p.log.length = 0;
    p.win.__commands.length = 0;
    p.change(id, value);
    assert.deepEqual(p.commits(), [label], id);
    assert.deepEqual(plain(p.win.__commands), [[op, value]], id);
  }
  p.win.__refused = ['line-spacing'];
  p.log.length = 0;
  p.change('line-height', '2');
  assert.deepEqual(p.commits(), []);
  assert.deepEqual(p.toasts(), ['refused: line-spacing']);

  // A heading keeps with the next paragraph by rule: checked and out of reach.
  env.select(p.doc, p.byId('h').firstChild, 1);
  p.m.syncRibbonState();
  assert.equal(p.$('chk-keep-with-next').checked, true);
  assert.equal(p.$('chk-keep-with-next').disabled, true);
  assert.equal(p.$('chk-keep-with-next').title, 'A heading always keeps with the paragraph after it');
});

test('the Numbering box goes back to empty at once; outside a numbered list it says so inside its one step', () => {
  const p = page('<ol><li id="a">one</li></ol><p class="s-body" id="x">gap</p><ol id="second"><li id="b">two</li></ol>');
  env.select(p.doc, p.byId('b').firstChild, 1);
  p.change('numbering-mode', 'continue');
  assert.equal(p.$('numbering-mode').value, '');
  assert.equal(p.byId('second').getAttribute('start'), '2');
  assert.deepEqual(p.commits(), ['numbering']);
  env.select(p.doc, p.byId('x').firstChild, 1);
  p.log.length = 0;
  p.change('numbering-mode', 'restart');
  assert.deepEqual(p.commits(), ['numbering']);
  assert.deepEqual(p.toasts(), ['Put the caret in a numbered list first']);
  p.log.length = 0;
  p.win.__refused = ['list-restart'];
  p.change('numbering-mode', 'restart');
  assert.deepEqual(p.commits(), []);
});

test('References and Review: the contents list moves when it exists, Refresh and Final lay out without a step, the word count', () => {
  const p = page('<p class="s-body" id="a">one two</p><nav class="s-contents" id="toc"></nav><p class="s-body" id="b">three</p>');
  env.select(p.doc, p.byId('b').firstChild, 1);
  p.$('btn-toc').click();
  assert.deepEqual(Array.from(p.flow.children, (n) => n.id || n.nodeName), ['a', 'b', 'toc', 'P'],
    'the same list, moved, with a paragraph after it to go on in');
  assert.deepEqual(p.toasts(), ['Moved the table of contents here.']);
  assert.deepEqual(p.commits(), ['contents']);
  p.byId('toc').remove();
  p.log.length = 0;
  p.$('btn-toc').click();
  assert.equal(p.flow.querySelectorAll('nav.s-contents').length, 1);
  assert.deepEqual(p.toasts(), ['Table of contents added. It updates as you write headings.']);

  p.log.length = 0;
  p.$('btn-toc-refresh').click();
  p.change('changes-final', true);
  assert.ok(p.doc.body.classList.contains('changes-final'));
  p.change('changes-final', false);
  assert.ok(!p.doc.body.classList.contains('changes-final'));
  assert.deepEqual(plain(p.log), [['repaginate'], ['repaginate'], ['repaginate']]);

  p.$('btn-word-count').click();
  assert.deepEqual(p.toasts(), ['3 words, 12 characters, 1 pages']);

  p.$('btn-insert-caption').click();
  assert.ok(!p.$('modal-caption') || !p.$('modal-caption').classList.contains('hidden'));
});

test('the Table tab: each button one step; refusals are the table module\'s; outside a table it says so', () => {
  const p = page('<p class="s-body" id="out">x</p><table id="t"><tbody><tr><td id="c1">a</td><td id="c2">b</td></tr>' +
    '<tr><td id="c3">c</td><td id="c4">d</td></tr></tbody></table>');
  const rows = () => p.byId('t').rows.length;
  const cols = () => p.byId('t').rows[0].cells.length;
  env.select(p.doc, p.byId('c1').firstChild, 0);
  p.$('btn-row-below').click();
  p.$('btn-col-right').click();
  assert.deepEqual([rows(), cols()], [3, 3]);
  p.$('btn-row-delete').click();
  env.select(p.doc, p.byId('c3').firstChild, 0);
  p.$('btn-col-delete').click();
  assert.deepEqual([rows(), cols()], [2, 2]);
  assert.deepEqual(p.commits(), ['row', 'column', 'row', 'column']);

  p.log.length = 0;
  const cell = (r, c) => p.byId('t').rows[r].cells[c];
  env.select(p.doc, cell(1, 0), 0);
  p.$('btn-cell-merge').click();
  env.select(p.doc, cell(1, 0), 0, cell(1, 1), 0);
  p.$('btn-cell-merge').click();
  assert.equal(cell(1, 0).getAttribute('colspan'), '2');
  env.select(p.doc, cell(0, 0), 0);
  p.$('btn-cell-split').click();
  assert.deepEqual(p.toasts(), ['Select two or more cells to merge.', 'This cell is not merged.']);
  assert.deepEqual(p.commits(), ['cells', 'cells', 'cells']);

  p.log.length = 0;
  env.select(p.doc, p.byId('out').firstChild, 0);
  p.$('btn-row-above').click();
  assert.deepEqual([p.commits(), p.toasts()], [['row'], ['Put the caret in a table first.']]);

  env.select(p.doc, cell(0, 0), 0);
  p.m.syncRibbonState();
  assert.ok(!p.win.document.querySelector('.ribbon-tab[data-tab="ctx-table"]').classList.contains('hidden'));
  p.$('btn-table-delete').click();
  assert.equal(p.byId('t'), null);
  assert.ok(p.win.document.querySelector('.ribbon-tab[data-tab="ctx-table"]').classList.contains('hidden'));
});

test('the Picture tab: Square takes a picture out of its line, In line puts a placed one back, width and place', () => {
  const p = page('<p class="s-body" id="host">before <img id="i" class="doc-inline-picture" src="data:,"> after</p>' +
    '<p class="s-figure"><img id="r" src="data:," data-wrap="square" data-anchor-h="column:align:right"></p>');
  const img = p.byId('i');
  const pick = (node) => {
    const r = p.doc.createRange();
    r.selectNode(node);
    p.doc.getSelection().removeAllRanges();
    p.doc.getSelection().addRange(r);
  };
  pick(img);
  p.$('btn-wrap-square').click();
  const figure = img.parentElement;
  assert.equal(figure.className, 's-figure');
  assert.equal(figure.nextElementSibling.id, 'host', 'the figure goes just before its paragraph');
  assert.equal(img.hasAttribute('class'), false);
  assert.equal(img.getAttribute('data-wrap'), 'square');
  assert.equal(img.style.cssFloat, 'left');
  assert.equal(p.m.selectedImage(), img, 'still picked');

  // A picture placed right by its margins floats right.
  const q = page('<p class="s-body">t <img id="i" class="doc-inline-picture" src="data:," style="margin-left:auto;margin-right:0"> u</p>');
  const qi = q.byId('i');
  const qr = q.doc.createRange();
  qr.selectNode(qi);
  q.doc.getSelection().addRange(qr);
  q.$('btn-wrap-square').click();
  assert.equal(qi.style.cssFloat, 'right');

  pick(p.byId('r'));
  p.$('btn-wrap-inline').click();
  const right = p.byId('r');
  assert.equal(right.hasAttribute('data-wrap'), false);
  assert.deepEqual([right.style.marginLeft, right.style.marginRight], ['auto', '0px']);
  p.$('btn-image-center').click();
  assert.equal(right.hasAttribute('style'), false, 'centred: the margins go, and an empty style with them');
  p.$('btn-image-left').click();
  assert.deepEqual([right.style.marginLeft, right.style.marginRight], ['0px', 'auto']);
  p.change('image-width', '100%');
  assert.equal(right.style.width, '100%');
  p.change('image-width', '');
  assert.equal(right.style.width, '');
  assert.deepEqual(p.commits(), ['picture', 'picture', 'picture', 'picture', 'picture', 'picture']);
});

test('the Picture tab in a gallery: Earlier and Later keep the photo picked; deleting the last photo takes the gallery', () => {
  const p = page('<div class="s-gallery" id="g"><img id="a" src="data:,"><img id="b" src="data:,"><img id="c" src="data:,"></div>' +
    '<p class="s-body" id="after">x</p>');
  const order = () => Array.from(p.byId('g').children, (n) => n.id).join('');
  const pick = (id) => {
    const r = p.doc.createRange();
    r.selectNode(p.byId(id));
    p.doc.getSelection().removeAllRanges();
    p.doc.getSelection().addRange(r);
  };
  pick('c');
  p.$('btn-image-later').click();
  assert.equal(order(), 'abc', 'the last photo goes no later');
  pick('b');
  p.$('btn-image-earlier').click();
  assert.equal(order(), 'bac');
  assert.equal(p.m.selectedImage().id, 'b', 'still picked');
  for (const id of ['a', 'b', 'c']) {
    pick(id);
    p.$('btn-image-delete').click();
  }
  assert.equal(p.byId('g'), null);
  assert.equal(p.flow.children.length, 1);

  // With nothing picked and no picture in the selected blocks, nothing is acted on.
  const q = page('<p class="s-body" id="t">text</p><p class="s-figure"><img id="f" src="data:,"></p>');
  env.select(q.doc, q.byId('t').firstChild, 1);
  assert.equal(q.m.selectedImage(), null);
  q.$('btn-image-delete').click();
  assert.ok(q.byId('f'));
});

test('the Text box tab: a wrap keeps the box\'s own record; Delete box puts the caret in what followed', () => {
  const p = page('<p class="s-body" id="a">a</p><div class="s-textbox" id="box" data-wrap="front" data-wrap-dist="1,2,3,4">' +
    '<p id="in">inside</p></div><p class="s-body" id="b">b</p>');
  env.select(p.doc, p.byId('in').firstChild, 2);
  p.$('btn-box-wrap-square').click();
  const box = p.byId('box');
  assert.equal(box.getAttribute('data-wrap'), 'square');
  assert.equal(box.getAttribute('data-wrap-dist'), '1,2,3,4', 'distances kept');
  p.$('btn-box-delete').click();
  assert.equal(p.byId('box'), null);
  assert.deepEqual(selected(p), ['b', 0, 'b', 0]);
  assert.deepEqual(p.commits(), ['text box', 'text box']);

  const q = page('<div class="s-textbox" id="box"><p id="in">inside</p></div>');
  env.select(q.doc, q.byId('in').firstChild, 2);
  q.$('btn-box-wrap-top-bottom').click();
  assert.equal(q.byId('box').getAttribute('data-wrap'), 'top-bottom');
  assert.equal(q.byId('box').getAttribute('data-wrap-dist'), '6,6,0,0');
  assert.equal(q.byId('box').getAttribute('data-anchor-h'), 'column:align:right');
});

// ---- the document menu ---------------------------------------------------------

function shape(items) {
  return plain(items.map((i) => (i.separator ? '-' : i.submenu ? [i.label, shape(i.submenu)] : i.label)));
}

function find(items, label) {
  for (const i of items) {
    if (i.label === label) return i;
    const hit = i.submenu && find(i.submenu, label);
    if (hit) return hit;
  }
  return null;
}

function menuAt(p, node, event) {
  return p.m.documentMenu(event || { type: 'keydown' }, node);
}

test('the document menu per place: what the place clicked offers', () => {
  const p = page('<p class="s-body" id="t">plain <a href="https://x.org" id="l">link</a></p>' +
    '<ul><li id="li">item</li></ul><table><tbody><tr><td id="c">cell</td></tr></tbody></table>' +
    '<p class="s-figure"><img id="i" src="data:,"></p>');
  const top = (items) => shape(items).map((x) => (Array.isArray(x) ? x[0] : x));
  const cases = [
    ['t', ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', 'Font', 'Paragraph', '-', 'Link…', '-', 'New comment', 'Insert citation…']],
    ['l', ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', 'Font', 'Paragraph', '-', 'Edit link…', 'Remove link', '-', 'New comment', 'Insert citation…']],
    ['li', ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', 'Font', 'Paragraph', '-', 'Link…', '-', 'New comment', 'Insert citation…']],
    ['c', ['Cut', 'Copy', 'Paste', 'Paste as plain text', '-', 'Font', 'Paragraph', '-', 'Insert', 'Delete', 'Select', '-', 'New comment', 'Insert citation…']],
    ['i', ['Cut', 'Copy', 'Paste', '-', 'Alt text…', 'Position', 'Delete picture', '-', 'New comment']],
  ];
  for (const [id, want] of cases) {
    env.select(p.doc, p.flow.firstChild.firstChild, 0);
    const items = menuAt(p, p.byId(id).firstChild || p.byId(id));
    assert.deepEqual(top(items), want, id);
  }
  // The list's Paragraph submenu has Outdent and Indent; plain text's none.
  env.select(p.doc, p.byId('li').firstChild, 1);
  assert.ok(find(menuAt(p, p.byId('li')), 'Indent'));
  assert.equal(find(menuAt(p, p.byId('t')), 'Indent'), null);
  assert.equal(find(menuAt(p, p.byId('c')), 'Bulleted list'), null);

  // Nothing selected: Cut, Copy and New comment say why; a picture is selected whole.
  env.select(p.doc, p.byId('t').firstChild, 1);
  const none = menuAt(p, p.byId('t'));
  assert.deepEqual(['Cut', 'Copy', 'New comment'].map((l) => find(none, l).disabled),
    ['Select some text to cut it.', 'Select some text to copy it.', 'Select some text to comment on it.']);
  assert.equal(find(none, 'Insert citation…').disabled, 'The citation pane is not available in this window.');
  const pic = menuAt(p, p.byId('i'));
  assert.equal(p.m.selectedImage().id, 'i');
  assert.deepEqual(['Cut', 'Copy', 'New comment'].map((l) => find(pic, l).disabled), [false, false, false]);

  // Outside the flow (the frame's margins): no menu of its own.
  assert.equal(menuAt(p, p.doc.body), null);
  assert.equal(menuAt(p, p.doc.documentElement), null);
});

test('the document menu in a table: the caret goes to the cell unless the click was in the selection', () => {
  const p = page('<p class="s-body" id="t">text</p><table><tbody><tr><td id="a">alpha</td><td id="b">beta</td></tr></tbody></table>');
  env.select(p.doc, p.byId('t').firstChild, 2);
  // From the keyboard (or where the engine has no caret at the point): the cell's start.
  menuAt(p, p.byId('b').firstChild);
  assert.deepEqual(selected(p), ['b', 0, 'b', 0]);
  // A mouse click: the engine's caret at the point, kept when it lies in that
  // cell (jsdom lays nothing out, so the test says where the engine puts it).
  p.doc.caretRangeFromPoint = () => {
    const r = p.doc.createRange();
    r.setStart(p.byId('a').firstChild, 3);
    return r;
  };
  menuAt(p, p.byId('a').firstChild, { type: 'contextmenu', clientX: 10, clientY: 10 });
  assert.deepEqual(selected(p), ['alpha', 3, 'alpha', 3]);
  // A caret the engine puts in another cell is not kept.
  menuAt(p, p.byId('b').firstChild, { type: 'contextmenu', clientX: 10, clientY: 10 });
  assert.deepEqual(selected(p), ['b', 0, 'b', 0]);
  // Inside the selection: left alone.
  env.select(p.doc, p.byId('a').firstChild, 1, p.byId('a').firstChild, 4);
  menuAt(p, p.byId('a').firstChild, { type: 'contextmenu', clientX: 10, clientY: 10 });
  assert.deepEqual(selected(p), ['alpha', 1, 'alpha', 4]);

  // Select cell, row and table: selections, not edits.
  p.log.length = 0;
  const items = menuAt(p, p.byId('b').firstChild);
  find(items, 'Row').action();
  assert.deepEqual(selected(p).slice(1), [0, 'TR', 2]);
  find(items, 'Table').action();
  assert.equal(p.doc.getSelection().getRangeAt(0).startContainer, p.byId('a').closest('table').parentNode);
  find(items, 'Cell').action();
  assert.deepEqual(selected(p), ['b', 0, 'b', 1]);
  assert.deepEqual(plain(p.log.filter((e) => e[0] !== 'focus')), []);
});

test('the document menu\'s actions: ribbon commands press their buttons; Remove link is one step keeping the text', () => {
  const p = page('<p class="s-body" id="t">go <a href="https://x.org" id="l"><b>there</b> now</a>.</p>' +
    '<table><tbody><tr><td id="c">cell</td></tr></tbody></table>');
  env.select(p.doc, p.byId('l').firstChild.firstChild, 0, p.byId('l').firstChild.firstChild, 5);
  const items = menuAt(p, p.byId('l').firstChild);
  p.$('btn-bold').classList.add('active');
  assert.equal(find(menuAt(p, p.byId('t')), 'Bold').checked, true);
  find(items, 'Bold').action();
  assert.deepEqual(plain(p.win.__commands.slice(-1)), [['bold']]);
  p.log.length = 0;
  find(items, 'Remove link').action();
  assert.equal(p.byId('t').innerHTML, 'go <b>there</b> now.');
  assert.deepEqual(p.commits(), ['link']);
  find(items, 'Remove link').action();
  assert.equal(p.byId('t').innerHTML, 'go <b>there</b> now.', 'a link already gone: nothing more');

  // A disabled ribbon button greys its item with the sentence.
  p.$('btn-row-above').disabled = true;
  assert.equal(find(menuAt(p, p.byId('c').firstChild), 'Row above').disabled, 'This is not available here.');
  p.$('btn-row-above').disabled = false;
  p.log.length = 0;
  find(menuAt(p, p.byId('c').firstChild), 'Row below').action();
  assert.equal(p.byId('c').closest('table').rows.length, 2);
  assert.deepEqual(p.commits(), ['row']);
  // New comment presses the Review tab's button.
  p.log.length = 0;
  let pressed = 0;
  p.$('btn-comment-new').addEventListener('click', () => { pressed += 1; });
  env.select(p.doc, p.byId('c').firstChild, 0, p.byId('c').firstChild, 2);
  find(menuAt(p, p.byId('c').firstChild), 'New comment').action();
  assert.equal(pressed, 1);
  assert.deepEqual(p.toasts(), []);
});

test('the document menu: paste the engine refuses says which keys to use and clears the plain flag', () => {
  const p = page('<p class="s-body" id="t">text</p>');
  p.doc.execCommand = () => false;
  env.select(p.doc, p.byId('t').firstChild, 1);
  find(menuAt(p, p.byId('t')), 'Paste as plain text').action();
  assert.equal(p.m.state.pastePlain, false);
  assert.deepEqual(p.toasts(),
    ['Use Ctrl+V to paste, or Ctrl+Shift+V for plain text. The clipboard is only readable from a keystroke.']);
  p.doc.execCommand = () => { throw new Error('refused'); };
  find(menuAt(p, p.byId('t')), 'Paste').action();
  assert.equal(p.toasts().length, 2);
});

test('the document menu on a citation: each work by its shown name, or by its key when the parts do not match', () => {
  const p = page('<p class="s-body">See <span class="doc-field" data-field="cite" data-cite="k1 k2 k3" id="f3">' +
    '(Ames, 2001; Birch, 2003; Cole, 2010)</span> and <span class="doc-field" data-field="cite" data-cite="k1 k2" id="f2">' +
    '(Ames, 2001; Birch and Cole; 2003; Dunn)</span>.</p>');
  const tail = (items) => shape(items).slice(shape(items).lastIndexOf('-'));
  assert.deepEqual(tail(menuAt(p, p.byId('f3').firstChild)), ['-', 'Add a reference to this citation',
    'Remove Ames, 2001 from this citation', 'Remove Birch, 2003 from this citation', 'Remove Cole, 2010 from this citation']);
  assert.deepEqual(tail(menuAt(p, p.byId('f2').firstChild)), ['-', 'Add a reference to this citation',
    'Remove k1 from this citation', 'Remove k2 from this citation']);
  assert.equal(find(menuAt(p, p.byId('f3')), 'Add a reference to this citation').disabled,
    'The citation pane is not available in this window.');

  const pane = [];
  p.m.setCiteSidebar({ open: () => pane.push('open'), documentChanged: () => pane.push('changed') });
  p.log.length = 0;
  find(menuAt(p, p.byId('f3')), 'Remove Birch, 2003 from this citation').action();
  assert.equal(p.byId('f3').getAttribute('data-cite'), 'k1 k3');
  assert.deepEqual(p.commits(), ['citation']);
  assert.ok(p.log.some((e) => e[0] === 'repaginate'));
  assert.deepEqual(pane, ['changed']);
  find(menuAt(p, p.byId('f3')), 'Add a reference to this citation').action();
  assert.deepEqual(selected(p).slice(1), [p.byId('f3').childNodes.length, 'f3', p.byId('f3').childNodes.length]);
  assert.deepEqual(pane, ['changed', 'open']);
});

test('the document menu\'s spelling: the offer to download a missing dictionary comes first', () => {
  const p = page('<p class="s-body" id="t">text</p>');
  env.select(p.doc, p.byId('t').firstChild, 1);
  p.m.state.spelling = { menuItems: () => null };
  p.m.state.spellMissing = true;
  p.$('doc-language').value = 'nl';
  const items = menuAt(p, p.byId('t'));
  assert.deepEqual(shape(items).slice(0, 3), ['Download the Dutch dictionary…', '-', 'Cut']);
  assert.ok(p.$('modal-dictionaries').classList.contains('hidden'));
  items[0].action();
  assert.ok(!p.$('modal-dictionaries').classList.contains('hidden'), 'the Dictionaries dialog opens');
  p.$('spellcheck').checked = false;
  assert.equal(shape(menuAt(p, p.byId('t')))[0], 'Cut', 'with the Spelling box cleared, nothing of spelling');
});
