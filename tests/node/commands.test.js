'use strict';
// The command layer's foundation: blocks, selection, cells, retagging, caret keeping.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeFlow, caretText } = require('./helpers/flow.js');

const tags = (list) => list.map((b) => b.tagName + (b.className ? '.' + b.className : '') +
  (b.id ? '#' + b.id : ''));

test('selected blocks and cells for the selections a person makes', async (t) => {
  const cases = [
    {
      name: 'a range outside the flow gives nothing',
      html: '<p class="s-body" id="a">one</p>',
      setup: (f) => { const o = f.doc.getElementById('outside').firstChild; f.select(o, 1, o, 3); },
      blocks: [], cells: [],
    },
    {
      name: 'a caret in a table cell gives the table and that cell',
      html: '<table id="t"><tbody><tr><td id="c1">a|b</td><td>c</td></tr></tbody></table>',
      blocks: ['TABLE#t'], cells: ['TD#c1'],
    },
    {
      name: 'first cell of row one to second cell of row two in a three-column table gives five cells',
      html: '<table id="t"><tbody><tr><td id="a">{a</td><td id="b">b</td><td id="c">c</td></tr>' +
        '<tr><td id="d">d</td><td id="e">e}</td><td id="f">f</td></tr></tbody></table>',
      blocks: ['TABLE#t'], cells: ['TD#a', 'TD#b', 'TD#c', 'TD#d', 'TD#e'],
    },
    {
      name: 'a cell into a paragraph after the table gives the start cell only',
      html: '<table id="t"><tbody><tr><td id="a">{a</td></tr></tbody></table><p class="s-body" id="p">x}y</p>',
      blocks: ['TABLE#t', 'P.s-body#p'], cells: ['TD#a'],
    },
    {
      name: 'a cell of one table into a cell of another gives the start cell only',
      html: '<table><tbody><tr><td id="a">{a</td></tr></tbody></table>' +
        '<table><tbody><tr><td id="b">b}</td></tr></tbody></table>',
      cells: ['TD#a'],
    },
    {
      name: 'a caret in a paragraph of a column block gives that paragraph',
      html: '<div class="s-columns" id="cols"><p class="s-body" id="p">a|b</p></div>',
      blocks: ['P.s-body#p'], columnsOf: 'cols',
    },
    {
      name: 'a caret in the sidebar strip gives its paragraph, the column block through the strip',
      html: '<div class="s-columns" id="cols"><p class="s-body">x</p><div class="s-side"><p class="s-body" id="p">a|b</p></div></div>',
      blocks: ['P.s-body#p'], columnsOf: 'cols',
    },
    {
      name: 'three paragraphs with a page gap between give the paragraphs only',
      html: '<p class="s-body" id="a">{a</p><p class="s-body" id="b">b</p>' +
        '<div class="page-gap" data-orvelpage-generated="1">gap</div><p class="s-body" id="c">c}</p><p class="s-body" id="d">d</p>',
      blocks: ['P.s-body#a', 'P.s-body#b', 'P.s-body#c'],
    },
    {
      name: 'a range that starts at the flow between two blocks gives nothing',
      html: '<p class="s-body" id="a">a</p><p class="s-body" id="b">b</p>',
      setup: (f) => f.select(f.flow, 1, f.flow, 2),
      blocks: [],
    },
    {
      name: 'a caret in a list item gives the whole list',
      html: '<ul id="l"><li>a</li><li>b|</li></ul>',
      blocks: ['UL#l'],
    },
    {
      name: 'a selection from a paragraph into a column block descends and never passes the end',
      html: '<p class="s-body" id="a">{a</p><div class="s-columns"><p class="s-body" id="b">b}</p><p class="s-body" id="c">c</p></div>',
      blocks: ['P.s-body#a', 'P.s-body#b'],
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const f = makeFlow(c.html);
      if (c.setup) c.setup(f);
      if (c.blocks) assert.deepEqual(tags(f.Commands.selectedBlocks()), c.blocks);
      if (c.cells) assert.deepEqual(tags(f.Commands.selectedCells()), c.cells);
      if (c.columnsOf) {
        const b = f.Commands.selectedBlocks()[0];
        // columnsOf is internal; the block's parent chain must lead to the column block
        assert.equal(b.closest('.s-columns').id, c.columnsOf);
      }
    });
  }
});

test('before init there is no selected block', () => {
  const f = makeFlow('<p class="s-body">a|b</p>');
  f.Commands.init(null, f.doc);
  assert.deepEqual(f.Commands.selectedBlocks(), []);
  f.Commands.applyStyle('h2');
  assert.equal(f.html(), '<p class="s-body">ab</p>');
});

test('a selection outside the flow leaves every block operation without effect', () => {
  const f = makeFlow('<p class="s-body" style="text-align: center;">one</p><ul><li>x</li></ul>');
  const o = f.doc.getElementById('outside').firstChild;
  f.select(o, 0, o, 4);
  const before = f.html();
  const C = f.Commands;
  C.applyStyle('h1'); C.align('right'); C.lineHeight('2'); C.spaceAfter('1'); C.firstLine('1.5em');
  C.indent(2); C.keepWithNext(true); C.toggleList('bullet'); C.numbering('restart');
  C.fontSize('14'); C.clearFormat();
  assert.equal(f.html(), before);
  assert.equal(C.currentStyle(), '');
  assert.equal(C.tabKey(false), false);
});

test('blockOf walks up to the flow or a block host', () => {
  const f = makeFlow('<div class="s-textbox"><p class="s-body" id="tb">in box</p></div>' +
    '<div class="s-card" id="card"><p>card</p></div><details class="s-accordion" id="acc"><summary>h</summary><p>x</p></details>');
  const C = f.Commands;
  assert.equal(C.blockOf(f.$('#tb').firstChild).id, 'tb');
  assert.equal(C.blockOf(f.$('#card p').firstChild).id, 'card');
  assert.equal(C.blockOf(f.$('#acc p')).id, 'acc');
  assert.equal(C.blockOf(f.flow), null);
  assert.equal(C.blockOf(f.doc.getElementById('outside')), null);
});

test('a style keeps the caret at the same character, also when the block is replaced', () => {
  const f = makeFlow('<p class="s-body" data-block-id="A" style="text-align: right;">ab|cd</p>');
  f.Commands.applyStyle('h2');
  assert.equal(f.html(), '<h2 data-block-id="A" style="text-align: right;" class="s-h2">abcd</h2>');
  assert.equal(caretText(f), 'ab|cd');
  // an empty paragraph: the caret's container is the block itself and is swapped
  const g = makeFlow('<p class="s-body" id="e"><br></p>');
  g.select(g.$('#e'), 0);
  g.Commands.applyStyle('h1');
  assert.equal(g.range().startContainer, g.$('h1'));
  assert.equal(g.range().startOffset, 0);
});
