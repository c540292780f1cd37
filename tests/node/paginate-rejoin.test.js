'use strict';
// Rejoining what layout cut and removing what it generated, on markup alone
// (jsdom): the merge rules, the inline joins, and how normalise reports a
// flow it could not make whole.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const P = require('../../page/paginate.js');

function flowOf(html) {
  const dom = new JSDOM('<!DOCTYPE html><body><article class="flow" id="flow">' + html + '</article></body>');
  P.useDocument(dom.window.document);
  return dom.window.document.getElementById('flow');
}

const GAP = '<div class="page-gap" data-orvelpage-generated="gap" data-page-start="1" style="height:40px"></div>';

test('normalise puts every kind of cut back as the author wrote it', () => {
  const cases = [
    ['a paragraph cut inside strong',
      '<p data-orvelpage-cut="1">one <strong>two</strong></p>' + GAP + '<p data-orvelpage-cont="1"><strong> three</strong> four</p>',
      '<p>one <strong>two three</strong> four</p>'],
    ['a table keeps one header and gets its rows back in its last body',
      '<table data-orvelpage-cut="1"><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>' + GAP +
      '<table data-orvelpage-cont="1"><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>2</td></tr><tr><td><table><tbody><tr><td>n</td></tr></tbody></table></td></tr></tbody></table>',
      '<table><colgroup><col></colgroup><thead><tr><th>h</th></tr></thead><tbody><tr><td>1</td></tr><tr><td>2</td></tr><tr><td><table><tbody><tr><td>n</td></tr></tbody></table></td></tr></tbody></table>'],
    ['a contents list is one list again',
      '<nav class="s-contents" data-orvelpage-cut="1"><ol><li>a</li></ol></nav>' + GAP + '<nav class="s-contents" data-orvelpage-cont="1"><ol><li>b</li></ol></nav>',
      '<nav class="s-contents"><ol><li>a</li><li>b</li></ol></nav>'],
    ['an ordered list loses the numbering its tail carried',
      '<ol start="5" data-orvelpage-cut="1"><li>5</li></ol>' + GAP + '<ol start="6" data-orvelpage-cont="1" style="--hang-start: 6;"><li>6</li></ol>',
      '<ol start="5"><li>5</li><li>6</li></ol>'],
    ['a sidebar tail gives its strip back to the head',
      '<div class="s-columns" data-sidebar="left" data-orvelpage-cut="1"><div class="s-side"><p>s1</p></div><p>m1</p></div>' + GAP +
      '<div class="s-columns" data-sidebar="left" data-orvelpage-cont="1"><div class="s-side"><p>s2</p></div><p>m2</p></div>',
      '<div class="s-columns" data-sidebar="left"><div class="s-side"><p>s1</p><p>s2</p></div><p>m1</p><p>m2</p></div>'],
    ['a paragraph cut inside a cut column block comes back after its holder',
      '<div class="s-columns" data-orvelpage-cut="1" data-orvelpage-colfill="1" style="height: 300px; column-fill: auto;"><p data-orvelpage-cut="1">a b</p></div>' + GAP +
      '<div class="s-columns" data-orvelpage-cont="1"><p data-orvelpage-cont="1"> c d</p><p>e</p></div>',
      '<div class="s-columns"><p>a b c d</p><p>e</p></div>'],
    ['a continuation whose head was deleted becomes an ordinary block',
      GAP + '<p data-orvelpage-cont="1">orphan</p>', '<p>orphan</p>'],
    ['two links side by side with other targets stay two',
      '<p data-orvelpage-cut="1"><a href="#a">one</a></p><p data-orvelpage-cont="1"><a href="#b">two</a></p>',
      '<p><a href="#a">one</a><a href="#b">two</a></p>'],
    ['section marks, insets and a picked picture are taken off',
      '<p data-orvelpage-sect="L" data-orvelpage-inset="1_2_3"><img data-orvelpage-picked="1" src="data:,"></p><div class="page-notes" data-orvelpage-generated="notes"><p>n</p></div>',
      '<p><img src="data:,"></p>'],
  ];
  for (const [name, html, want] of cases) {
    const flow = flowOf(html);
    assert.equal(P.normalise(flow), true, name);
    assert.equal(flow.innerHTML, want, name);
    assert.equal(P.normalise(flow), true, name);
    assert.equal(flow.innerHTML, want, name + ' (twice)');
  }
});

test('normalise says so when the flow cannot be made whole', () => {
  const flow = flowOf('<p data-orvelpage-cut="1">a</p><p data-orvelpage-cont="1">b</p>');
  const tail = flow.querySelector('[data-orvelpage-cont]');
  tail.remove = () => { throw new Error('stuck'); };
  assert.equal(P.normalise(flow), false);
  assert.match(P.NOT_WHOLE, /^The pages could not be joined back into one flow, so nothing was written\. Try again after the next layout\.$/);
});

test('text offsets skip generated text and place the caret on either side of a boundary', () => {
  const flow = flowOf('<p>ab</p><div class="page-notes" data-orvelpage-generated="notes">NOTE</div><p>cd</p><p></p><p><br></p><p>e</p>');
  assert.equal(P.nodeAt(flow, 2, false).node.data, 'ab');
  assert.equal(P.nodeAt(flow, 2, true).node.data, 'cd');
  assert.deepEqual([P.nodeAt(flow, 99, false).node.data, P.nodeAt(flow, 99, false).offset], ['e', 1]);
  const d = flow.querySelectorAll('p')[1].firstChild;
  assert.equal(P.offsetOf(flow, d, 1), 3);
  assert.equal(P.emptyBlocksAt(flow, 4).length, 2);
  assert.equal(P.emptyBlockAt(flow, 4, 7), flow.querySelectorAll('p')[3]);
  assert.equal(P.emptyBlockAt(flow, 1, 0), null);
  assert.equal(P.nodeAt(flowOf('<p></p>'), 0, false), null);
});

test('the caret put back after a pass stays in its text even when text before it changed length', () => {
  // [case, markup, what the pass does, the text and offset the caret must end at]
  const cases = [
    ['a page reference before the caret grew', '<p>see page <span class="ref">2</span> and more</p>',
      (flow) => { flow.querySelector('.ref').textContent = '12'; }, ' and more', 3],
    ['a number before the caret went', '<p><span class="num">1.</span>text</p>',
      (flow) => { flow.querySelector('.num').textContent = ''; }, 'text', 3],
    ['its text node was cut in two and the tail moved on', '<p>abcdef and more</p>',
      (flow) => {
        const t = flow.querySelector('p').firstChild;
        const p = flow.ownerDocument.createElement('p');
        p.appendChild(t.splitText(3));
        flow.appendChild(p);
      }, 'def and more', 1],
  ];
  for (const [name, html, pass, text, offset] of cases) {
    const flow = flowOf(html);
    const w = flow.ownerDocument.defaultView;
    const at = name.startsWith('its') ? flow.querySelector('p').firstChild : flow.querySelector('p').lastChild;
    const start = name.startsWith('its') ? 3 + offset : offset;
    const sel = w.getSelection();
    sel.collapse(at, start);
    const saved = P.saveCaret(flow, true);
    pass(flow);
    sel.collapse(flow, 0);
    P.restoreCaret(flow, saved);
    assert.equal(sel.anchorNode.data, text, name);
    assert.equal(sel.anchorOffset, offset, name);
    assert.ok(sel.isCollapsed, name);
  }
});

test('blocks are told apart for breaking and keeping', () => {
  const flow = flowOf('<h2>h</h2><p class="s-caption">Figure 1</p><p><img src="data:,"></p><p class="s-caption">c</p>' +
    '<table><tbody><tr><td>1<table><tbody><tr><td>x</td></tr><tr><td>y</td></tr></tbody></table></td></tr></tbody></table>' +
    '<table><tr><td>1</td></tr><tbody><tr><td>2</td></tr></tbody></table><ul><li>a</li></ul><p data-keep-together="1">t</p>' +
    '<div class="s-figure"><img data-wrap="square" src="data:,"></div><div class="s-textbox" data-wrap="tight">box</div><p> </p>');
  const k = Array.from(flow.children);
  assert.deepEqual(k.map((e) => P.breakable(e)), [false, true, false, true, false, true, false, false, false, true, false]);
  assert.deepEqual(k.slice(0, 5).map((e) => P.keepWithNext(e)), [true, true, true, true, false]);
  assert.equal(P.floatingPicture(k[8]), k[8].firstChild);
  assert.equal(P.floatingPicture(k[9]), k[9]);
  assert.equal(P.floatingPicture(k[0]), null);
});

test('a cut at the start of an element\'s text moves the element whole to the tail and joins back exactly', () => {
  const ref = '<sup class="footnote-ref" data-note-id="n1" contenteditable="false">12</sup>';
  const cases = [
    // [name, markup, cut offset, head, tail]
    ['a note marker', '<p>one two ' + ref + ' three</p>', 8,
      '<p data-orvelpage-cut="1">one two </p>', '<p data-orvelpage-cont="1">' + ref + ' three</p>'],
    ['an element first in another', '<p>one <b><i>two</i> three</b></p>', 4,
      '<p data-orvelpage-cut="1">one </p>', '<p data-orvelpage-cont="1"><b><i>two</i> three</b></p>'],
    ['an element inside another after text', '<p><b>one <i>two</i></b> three</p>', 4,
      '<p data-orvelpage-cut="1"><b>one </b></p>', '<p data-orvelpage-cont="1"><b><i>two</i></b> three</p>'],
    ['inside an element\'s text', '<p>one <b>two</b></p>', 5,
      '<p data-orvelpage-cut="1">one <b>t</b></p>', '<p data-orvelpage-cont="1"><b>wo</b></p>'],
  ];
  for (const [name, html, at, head, tail] of cases) {
    const flow = flowOf(html);
    const cont = P.cutTextBlock(flow.firstElementChild, at);
    assert.ok(cont, name);
    assert.equal(flow.innerHTML, head + tail, name);
    assert.equal(P.normalise(flow), true, name);
    assert.equal(flow.innerHTML, html, name + ' (joined)');
  }
});

// Every point of the flow, as [node, offset]: each text offset, and each place
// between the children of an element.
function everyPoint(flow) {
  const points = [];
  const walk = (n) => {
    if (n.nodeType === 3 || n.nodeType === 8) {
      for (let k = 0; k <= n.data.length; k++) points.push([n, k]);
      return;
    }
    for (let k = 0; k <= n.childNodes.length; k++) points.push([n, k]);
    for (const c of n.childNodes) walk(c);
  };
  walk(flow);
  return points;
}

test('the caret saved from what each block holds counts as reading the flow from its start does, edit after edit', () => {
  const flow = flowOf('<p>ab<span data-orvelpage-generated="ref">99</span>c</p>tail<!--x--><p></p>' + GAP +
    '<div class="page-notes" data-orvelpage-generated="notes"><p>NOTE</p></div><p><em>de</em>f</p><p><br></p>');
  const w = flow.ownerDocument.defaultView;
  const sel = w.getSelection();
  const agree = (when) => {
    for (const [node, offset] of everyPoint(flow)) {
      sel.collapse(node, offset);
      const saved = P.saveCaret(flow);
      assert.equal(saved.start, P.offsetOf(flow, node, offset), when + ': ' + (node.nodeName) + ' ' + offset);
    }
  };
  agree('as written');
  // [what changes, the change]: each is one the kept lengths must see.
  const edits = [
    ['a letter typed into a block', () => { flow.querySelector('em').firstChild.insertData(1, 'x'); }],
    ['a block split in two', () => {
      const p = flow.querySelector('p');
      const next = flow.ownerDocument.createElement('p');
      next.appendChild(p.lastChild);
      p.after(next);
    }],
    ['a block taken out', () => { flow.querySelectorAll('p')[1].remove(); }],
    ['text in a block marked generated', () => {
      const em = flow.querySelector('em');
      em.setAttribute('data-orvelpage-generated', 'x');
    }],
    ['a generated mark taken off a block', () => { flow.querySelector('.page-notes').removeAttribute('data-orvelpage-generated'); }],
    ['a text node between blocks changed', () => { flow.childNodes[1].data = 'longer tail'; }],
    ['a block changed while out of the flow and put back', () => {
      const p = flow.lastElementChild;
      p.remove();
      p.textContent = 'back';
      flow.firstElementChild.before(p);
    }],
  ];
  for (const [name, edit] of edits) {
    edit();
    agree(name);
  }
  sel.collapse(flow.lastElementChild, 0);
  flow.lastElementChild.replaceChildren();
  const empty = P.saveCaret(flow);
  assert.ok(empty.empty, 'a caret in an empty block is saved as such');
  assert.equal(P.emptyBlocksAt(flow, empty.start)[empty.ordinal], flow.lastElementChild);
});

test('a paragraph of many runs cut and rejoined is the paragraph it was, and the cut keeps its place in the flow', () => {
  const Cut = require('../../page/paginate-cut.js');
  const runs = [];
  for (let i = 0; i < 300; i++) runs.push(i % 2 ? '<span>b' + i + ' </span>' : '<strong>a' + i + ' </strong>');
  const whole = '<p>' + runs.join('') + '</p>';
  // cut inside a run, at the start of a run, and in the first and last runs
  for (const at of [1, 'a0 '.length, 400, 1000]) {
    const flow = flowOf('<h1>before</h1>' + whole + '<p>after</p>');
    const p = flow.children[1];
    const text = p.textContent;
    const tail = Cut.cutTextBlock(p, at);
    assert.ok(tail, 'cut at ' + at);
    assert.equal(p.textContent, text.slice(0, at), 'head at ' + at);
    assert.equal(tail.textContent, text.slice(at), 'tail at ' + at);
    assert.deepEqual(Array.from(flow.children, (c) => c.tagName), ['H1', 'P', 'P', 'P']);
    assert.equal(flow.children[2], tail);
    assert.equal(P.normalise(flow), true);
    assert.equal(flow.innerHTML, '<h1>before</h1>' + whole + '<p>after</p>', 'rejoined at ' + at);
  }
});

test('the search for where a block is cut measures about what fits, not the whole block', () => {
  const Cut = require('../../page/paginate-cut.js');
  const flow = flowOf('<p>' + 'word '.repeat(200000) + '</p>');
  const p = flow.firstElementChild;
  const index = require('../../page/paginate-caret.js').textIndex(p);
  for (const fitting of [3, 700, 5000]) {
    const tried = [];
    const k = Cut.lastFitting(p, index, (j) => { tried.push(j); return j <= fitting; });
    assert.equal(k, fitting - (fitting % 5) || fitting, 'cut for ' + fitting);
    // each test measures the text up to its offset: none reaches far past what fits
    assert.ok(Math.max(...tried) <= 2 * fitting + 256, 'largest offset measured for ' + fitting + ': ' + Math.max(...tried));
    assert.ok(tried.length <= 40, 'tests for ' + fitting + ': ' + tried.length);
  }
});

test('a caret put back from its offsets lands where a walk over the whole flow puts it, at every offset and both ways', () => {
  const Caret = require('../../page/paginate-caret.js');
  const flow = flowOf('<p>ab<em>cd</em></p>' + GAP + '<p></p>text between<p data-orvelpage-cut="1">ef</p>' + GAP +
    '<p data-orvelpage-cont="1">g<span data-orvelpage-generated="note">NOTE</span>h</p><table><tbody><tr><td>ij</td></tr></tbody></table><p>k</p>');
  const w = flow.ownerDocument.defaultView;
  const sel = w.getSelection();
  const total = Caret.textIndex(flow).total;
  for (let offset = 0; offset <= total + 1; offset++) {
    for (const forward of [true, false]) {
      // A range in the flow that no saved node can be found again from.
      sel.collapse(flow, 0);
      P.restoreCaret(flow, { start: offset, end: offset, startForward: forward, endForward: forward, empty: false });
      const want = Caret.nodeAt(flow, offset, forward);
      const what = `offset ${offset}, ${forward ? 'forwards' : 'backwards'}`;
      assert.equal(sel.anchorNode, want.node, what);
      assert.equal(sel.anchorOffset, Math.min(want.offset, want.node.data.length), what);
    }
  }
});
