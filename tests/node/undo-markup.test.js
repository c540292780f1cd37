'use strict';
// Undo puts a snapshot's markup back into the flow: only the blocks that differ are
// replaced, with blocks layout cut across pages compared joined, so a layout that
// moved the cuts after the edit keeps every block after it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeEditor } = require('./helpers/editor.js');

const GAP = '<div class="page-gap" data-orvelpage-generated="1" data-page-start="1" style="height: 12px;"></div>';
const cut = (id, head, rest) =>
  `<p class="s-body" data-block-id="${id}" data-orvelpage-cut="1">${head}</p>${GAP}` +
  `<p class="s-body" data-block-id="${id}" data-orvelpage-cont="1">${rest}</p>`;
const para = (id, text) => `<p class="s-body" data-block-id="${id}">${text}</p>`;
const rows = (cells) => cells.map((c) => `<tr><td>${c}</td></tr>`).join('');
const cutTable = (id, head, rest) =>
  `<table data-block-id="${id}" data-orvelpage-cut="1"><tbody>${rows(head)}</tbody></table>${GAP}` +
  `<table data-block-id="${id}" data-orvelpage-cont="1"><tbody>${rows(rest)}</tbody></table>`;

// The flow's blocks as the document holds them: layout's cuts joined, its spacers gone.
function joined(ed, html) {
  const box = ed.doc.createElement('div');
  box.innerHTML = html;
  ed.win.Paginate.normalise(box);
  return box.innerHTML;
}

const CASES = [
  {
    name: 'a word typed in one block, with every cut after it a line apart',
    now: para('a', 'First.') + cut('b', 'Second typed ', 'block.') + cut('c', 'Third ', 'block cut late.') +
      cut('d', 'Fourth ', 'block.') + para('e', 'Fifth.'),
    then: para('a', 'First.') + cut('b', 'Second ', 'block.') + cut('c', 'Third block ', 'cut late.') +
      cut('d', 'Fourth block', '.') + para('e', 'Fifth.'),
    replaced: ['b'],
    from: 'b',
  },
  {
    name: 'the edit in the piece after the cut',
    now: para('a', 'First.') + cut('b', 'Second ', 'block typed.') + cut('c', 'Third ', 'block.') + para('e', 'Fifth.'),
    then: para('a', 'First.') + cut('b', 'Second ', 'block.') + cut('c', 'Third block', '.') + para('e', 'Fifth.'),
    replaced: ['b'],
    from: 'b',
  },
  {
    name: 'a table cut a row apart after the edit',
    now: para('a', 'First typed.') + cutTable('t', ['one', 'two'], ['three', 'four']) + para('e', 'Fifth.'),
    then: para('a', 'First.') + cutTable('t', ['one', 'two', 'three'], ['four']) + para('e', 'Fifth.'),
    replaced: [],
    from: 'a',
  },
  {
    name: 'words typed in a paragraph with marks, at a page\'s start: the paragraph keeps its element',
    now: para('a', 'First.') + `<p class="s-body" data-block-id="b" data-orvelpage-head="">Some <b>bold</b> typed.</p>` + para('e', 'Fifth.'),
    then: para('a', 'First.') + para('b', 'Some <b>bold</b>.') + para('e', 'Fifth.'),
    replaced: [],
    from: 'b',
  },
  {
    name: 'a paragraph given another style is put back as a block of its own',
    now: para('a', 'First.') + `<p class="s-quote" data-block-id="c">Third.</p>` + para('e', 'Fifth.'),
    then: para('a', 'First.') + para('c', 'Third.') + para('e', 'Fifth.'),
    replaced: ['c'],
    from: 'c',
  },
  {
    name: 'a paragraph the snapshot holds and the flow lost',
    now: para('a', 'First.') + cut('c', 'Third ', 'block.') + para('e', 'Fifth.'),
    then: para('a', 'First.') + para('b', 'Second.') + cut('c', 'Third block', '.') + para('e', 'Fifth.'),
    replaced: [],
    from: 'b',
  },
];

test('undo replaces only the blocks that differ, cut blocks compared joined', async (t) => {
  for (const c of CASES) {
    await t.test(c.name, () => {
      const ed = makeEditor().mount(c.now);
      const before = new Map(Array.from(ed.flow.querySelectorAll(':scope > [data-block-id]'), (el) => [el, el.getAttribute('data-block-id')]));
      const from = ed.E.replaceFlowMarkup(ed.flow, c.then);
      assert.equal(joined(ed, ed.flow.innerHTML), joined(ed, c.then), 'the flow holds the snapshot\'s blocks');
      const gone = new Set();
      for (const [el, id] of before) if (!el.isConnected) gone.add(id);
      assert.deepEqual([...gone].sort(), c.replaced, 'the blocks whose nodes were replaced');
      assert.equal(from && from.getAttribute('data-block-id'), c.from, 'the layout starts at the first changed block');
    });
  }
});

test('a snapshot holds cut blocks joined, so one that differs from the flow only in its cuts changes nothing', () => {
  const now = para('a', 'First.') + cut('b', 'Second ', 'block.') + GAP + para('e', 'Fifth.');
  const elsewhere = para('a', 'First.') + cut('b', 'Second block', '.') + para('e', 'Fifth.');
  const ed = makeEditor().mount(now);
  const snap = ed.E.historySnapshot();
  assert.equal(snap.html, joined(ed, now), 'no cuts and no spacers in the snapshot');
  assert.equal(ed.E.replaceFlowMarkup(ed.flow, joined(ed, elsewhere)), null, 'nothing changed: nothing to lay out');
  assert.equal(ed.flow.innerHTML, now, 'the cuts are the layout\'s as they were');
});

// At 300 pages every page after an edit that added a line is cut a line apart
// from the snapshot taken before it: undo reads and parses the blocks the edit
// changed, not every block from the edit to the end.
test('undo after the layout moved every cut after the edit reads only the edited block', () => {
  const pages = 300;
  const words = (i) => `Paragraph ${i} holds words enough to be cut somewhere near its middle on a page.`;
  const layout = (shift, typed) => {
    let html = '';
    for (let i = 0; i < pages; i++) {
      const text = words(i) + (i === 10 && typed ? ' typed' : '');
      const at = Math.min(text.length - 1, 30 + (i > 10 ? shift : 0));
      html += para('p' + i, 'A whole paragraph ' + i + ' before the cut.') + cut('c' + i, text.slice(0, at), text.slice(at));
    }
    return html;
  };
  const ed = makeEditor().mount(layout(0, false));
  const then = ed.E.historySnapshot().html;
  // A word typed in the block cut on page 10, and the layout after it moved the cuts of every page after.
  ed.flow.innerHTML = layout(5, true);
  ed.E.historySnapshot();
  const proto = ed.flow.ownerDocument.defaultView.Element.prototype;
  const inner = Object.getOwnPropertyDescriptor(proto, 'innerHTML');
  const outer = Object.getOwnPropertyDescriptor(proto, 'outerHTML');
  const work = { parsed: 0, written: 0 };
  Object.defineProperty(proto, 'innerHTML', {
    configurable: true,
    get() { const v = inner.get.call(this); work.written += v.length; return v; },
    set(v) { work.parsed += String(v).length; inner.set.call(this, v); },
  });
  Object.defineProperty(proto, 'outerHTML', {
    configurable: true,
    get() { const v = outer.get.call(this); work.written += v.length; return v; },
    set(v) { outer.set.call(this, v); },
  });
  const kept = ed.flow.querySelector('[data-block-id="c200"]');
  let from;
  try {
    from = ed.E.replaceFlowMarkup(ed.flow, then);
  } finally {
    Object.defineProperty(proto, 'innerHTML', inner);
    Object.defineProperty(proto, 'outerHTML', outer);
  }
  assert.ok(work.parsed < 1000, `${work.parsed} characters parsed of ${then.length}`);
  assert.ok(work.written < 1000, `${work.written} characters of markup written`);
  assert.equal(from.getAttribute('data-block-id'), 'c10', 'the layout starts at the edited block');
  assert.equal(joined(ed, ed.flow.innerHTML), then, 'the flow holds the snapshot\'s blocks');
  assert.ok(kept.isConnected, 'a block cut elsewhere than in the snapshot keeps its node');
});

// What the layout writes again after an undo, the page numbers of a contents
// list and of references to pages and the tabs' drawn widths, is no difference:
// those blocks keep their nodes, and the layout starts at the edit. Any other
// difference in them still replaces them.
const contents = (pages, text = 'Introduction') =>
  '<nav class="s-contents" contenteditable="false" data-levels="3"><ol>' +
  pages.map((p, i) => `<li class="toc-1" data-toc-target="h${i}"><span class="toc-text">${text} ${i}</span><span class="toc-page">${p}</span></li>`).join('') +
  '</ol></nav>';
const drawnTab = '<span class="doc-tab" style="display: inline-block; width: 200.41px;" contenteditable="false" data-orvelpage-leader="dot">\t</span>';
const plainTab = '<span class="doc-tab">\t</span>';
const pageRef = (id, page, show = 'page') =>
  `<p class="s-body" data-block-id="${id}">Figure 1${plainTab}<span data-field="xref" data-xref="f1" data-xref-show="${show}" contenteditable="false" class="doc-field">${page}</span></p>`;

test('undo keeps blocks that differ only in what the layout writes again', async (t) => {
  const table = [
    {
      name: 'page numbers and drawn tabs',
      now: contents([3, 5, 9]) + pageRef('a', 7).replace(plainTab, drawnTab) + para('c', 'Typed here.') + pageRef('d', 12),
      then: contents([3, 4, 8]) + pageRef('a', 6) + para('c', 'Here.') + pageRef('d', 11),
      kept: ['nav', 'a', 'c', 'd'],
      from: 'c',
    },
    {
      name: 'a contents row whose text changed',
      now: contents([3, 5], 'Intro') + para('c', 'Typed here.'),
      then: contents([3, 4]) + para('c', 'Here.'),
      kept: [],
      from: null,
    },
    {
      name: 'a reference showing its target\'s text',
      now: pageRef('a', 'Figure one', 'text') + para('c', 'Typed here.'),
      then: pageRef('a', 'Figure 1', 'text') + para('c', 'Here.'),
      kept: [],
      from: 'a',
    },
  ];
  for (const c of table) {
    await t.test(c.name, () => {
      const ed = makeEditor().mount(c.now);
      const nodes = Array.from(ed.flow.children);
      const key = (el) => el.getAttribute('data-block-id') || el.localName;
      const from = ed.E.replaceFlowMarkup(ed.flow, c.then);
      assert.deepEqual(nodes.filter((el) => el.isConnected).map(key), c.kept, 'the blocks that kept their nodes');
      if (c.from) assert.equal(from && key(from), c.from, 'the layout starts at the first changed block');
      else assert.equal(from, ed.flow.firstElementChild, 'the layout starts at the list');
      const plain = (html) => ed.win.PageTabs.plain(html).replace(/(<span class="toc-page">|data-xref-show="page"[^>]*>)[^<]*/g, '$1');
      assert.equal(plain(ed.flow.innerHTML), plain(c.then), 'the snapshot\'s blocks, but for what the layout writes');
      assert.equal(ed.flow.querySelector('[data-block-id="c"]').textContent, 'Here.');
    });
  }
});

// A snapshot is read at every pause in typing, each block's markup kept until a
// change reaches it: after every kind of change, what it reads is what a reading
// of the whole flow gives (cuts joined, pictures named in order, tab hints out).
test('a snapshot after any change reads the flow as it is now', async () => {
  const ed = makeEditor().mount(para('a', 'First.') + pageRef('b', 3) +
    `<p class="s-body" data-block-id="c">With <img src="${'data:image/png;base64,QUJD'}"> a picture.</p>` + para('d', 'Fourth.') +
    cut('e', 'Cut <img src="data:image/png;base64,RUZH"> with ', 'pictures <img src="data:image/png;base64,SElK"> on both sides.'));
  const whole = () => {
    const copy = ed.doc.importNode(ed.flow, true);
    ed.win.Paginate.normalise(copy);
    const pictures = [];
    for (const img of copy.querySelectorAll('img[src^="data:" i]')) {
      pictures.push(img.getAttribute('src'));
      img.setAttribute('src', ed.win.History.pictureRef(pictures.length - 1));
    }
    return { html: ed.win.PageTabs.plain(copy.innerHTML), pictures };
  };
  const block = (id) => ed.flow.querySelector(`[data-block-id="${id}"]`);
  const steps = [
    ['as mounted', () => {}],
    ['a word typed', () => { block('a').firstChild.appendData(' Typed'); }],
    ['an attribute changed', () => { block('d').setAttribute('style', 'text-align: center;'); }],
    ['a tab drawn again', () => { block('b').querySelector('.doc-tab').style.width = '80px'; }],
    ['a picture put in a block that had none', () => {
      const img = ed.doc.createElement('img');
      img.src = 'data:image/png;base64,REVG';
      block('a').appendChild(img);
    }],
    ['a picture given another source', () => { block('c').querySelector('img').setAttribute('src', 'data:image/png;base64,R0hJ'); }],
    ['a block taken out, changed and put back', async () => {
      const d = block('d');
      d.remove();
      await new Promise((r) => setTimeout(r, 0));
      d.textContent = 'Changed while out of the flow.';
      ed.flow.appendChild(d);
    }],
    ['a source the editor set itself, changed in the same task', () => {
      const img = block('c').querySelector('img');
      img.setAttribute('src', 'data:image/png;base64,S0xN');
      ed.win.PictureSources.seed(img, 'data:image/png;base64,S0xN');
      img.setAttribute('src', 'data:image/png;base64,T1BR');
    }],
    ['a picture taken out, given another source and put back', async () => {
      const img = block('c').querySelector('img');
      const after = img.nextSibling;
      img.remove();
      await new Promise((r) => setTimeout(r, 0));
      img.setAttribute('src', 'data:image/png;base64,VVZX');
      block('c').insertBefore(img, after);
    }],
    ['the layout moved a cut', () => {
      const [head, rest] = ed.flow.querySelectorAll('[data-block-id="e"]');
      head.appendChild(rest.firstChild);
    }],
    ['a picture in a cut block given another source', () => {
      ed.flow.querySelectorAll('[data-block-id="e"]')[1].querySelector('img').setAttribute('src', 'data:image/png;base64,TE1O');
    }],
    ['a text node at the top of the flow', () => { ed.flow.insertBefore(ed.doc.createTextNode('Loose <text> & more'), ed.flow.firstChild); }],
    ['a block deep inside changed, observer already run', async () => {
      await new Promise((r) => setTimeout(r, 0));
      block('b').querySelector('[data-field]').textContent = '7';
    }],
  ];
  for (const [what, change] of steps) {
    // A change and the read after it in one task, as a pause's read can come
    // before the observer has heard of the change.
    const waiting = change();
    if (waiting) await waiting;
    const snap = ed.E.historySnapshot();
    const expected = whole();
    assert.equal(snap.html, expected.html, what);
    assert.deepEqual(Array.from(snap.pictures), expected.pictures, what);
    // Read twice with nothing changed between: the same.
    assert.equal(ed.E.historySnapshot().html, expected.html, what + ', read again');
  }
  // Undo compares the flow with a snapshot through the same kept markup: a
  // block with pictures is compared as it is, and keeps its node.
  const then = ed.win.PageTabs.plain(ed.flow.innerHTML);
  const pictured = block('c');
  block('d').textContent = 'Typed after the snapshot.';
  ed.E.historySnapshot();
  ed.E.replaceFlowMarkup(ed.flow, then);
  assert.equal(ed.win.PageTabs.plain(ed.flow.innerHTML), then);
  assert.ok(pictured.isConnected, 'the block with a picture kept its node');
});
