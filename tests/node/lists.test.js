'use strict';
// Bullets, numbering, nesting and the Tab key in the command layer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeFlow, caretText } = require('./helpers/flow.js');

test('lists, numbering and the Tab key', async (t) => {
  const cases = [
    {
      name: 'bullets over three paragraphs give one list in the first one\'s place; ids go',
      html: '<h1 class="s-h1">t</h1><p class="s-body" data-block-id="A">{a</p><p class="s-body" data-block-id="B">b</p><p class="s-body" id="x">c}</p>',
      run: (C) => C.toggleList('bullet'),
      want: '<h1 class="s-h1">t</h1><ul><li>a</li><li>b</li><li>c</li></ul>',
    },
    {
      name: 'bullets with the caret in a bulleted list unmake it into body paragraphs',
      html: '<ul data-block-id="L"><li data-x="1">a|</li><li>b<ul><li>s</li></ul></li></ul>',
      run: (C) => C.toggleList('bullet'),
      want: '<p class="s-body">a</p><p class="s-body">b<ul><li>s</li></ul></p>',
      caret: 'a|',
    },
    {
      name: 'numbering with the caret in a bulleted list makes a numbered list of the same items',
      html: '<ul><li id="i1">a|</li><li id="i2">b</li></ul>',
      run: (C) => C.toggleList('ordered'),
      want: '<ol><li id="i1">a</li><li id="i2">b</li></ol>',
    },
    {
      name: 'numbering over a paragraph and a bulleted list gives one numbered list',
      html: '<p class="s-body">{p</p><ul><li>a</li><li>b}</li></ul>',
      run: (C) => C.toggleList('ordered'),
      want: '<ol><li>p</li><li>a</li><li>b</li></ol>',
    },
    {
      name: 'a chart in the selection stays where it is and splits the list',
      html: '<p class="s-body">{a</p><div class="s-chart" contenteditable="false">c</div><p class="s-body">b}</p>',
      run: (C) => C.toggleList('bullet'),
      want: '<ul><li>a</li></ul><div class="s-chart" contenteditable="false">c</div><ul><li>b</li></ul>',
    },
    {
      name: 'bullets in a table cell act on the cell\'s paragraph, never wrap the table',
      html: '<table><tbody><tr><td><p class="s-body">a|</p></td></tr></tbody></table>',
      run: (C) => C.toggleList('bullet'),
      want: '<table><tbody><tr><td><ul><li>a</li></ul></td></tr></tbody></table>',
    },
    {
      name: 'bullets in a note\'s text never move the notes list',
      html: '<ol class="s-footnotes"><li data-note-id="n"><p class="s-body">n|</p></li></ol>',
      run: (C) => C.toggleList('bullet'),
      want: '<ol class="s-footnotes"><li data-note-id="n"><ul><li>n</li></ul></li></ol>',
    },
    {
      name: 'continue after a paragraph that follows a three-item list writes start 4',
      html: '<ol><li>a</li><li>b</li><li>c</li></ol><p class="s-body">x</p><ol start="9"><li>d|</li></ol>',
      run: (C) => C.numbering('continue'), result: 1,
      want: '<ol><li>a</li><li>b</li><li>c</li></ol><p class="s-body">x</p><ol start="4"><li>d</li></ol>',
    },
    {
      name: 'continue after a list that starts at 5 writes 8',
      html: '<ol start="5"><li>a</li><li>b</li><li>c</li></ol><ol><li>d|</li></ol>',
      run: (C) => C.numbering('continue'), result: 1,
      want: '<ol start="5"><li>a</li><li>b</li><li>c</li></ol><ol start="8"><li>d</li></ol>',
    },
    {
      name: 'continue with no numbered list before removes start',
      html: '<ul><li>a</li></ul><ol start="3"><li>d|</li></ol>',
      run: (C) => C.numbering('continue'), result: 1,
      want: '<ul><li>a</li></ul><ol><li>d</li></ol>',
    },
    {
      name: 'restart removes start',
      html: '<ol start="3"><li>d|</li></ol>', run: (C) => C.numbering('restart'), result: 1,
      want: '<ol><li>d</li></ol>',
    },
    {
      name: 'numbering in a paragraph answers 0 and changes nothing',
      html: '<p class="s-body">a|</p>', run: (C) => C.numbering('restart'), result: 0,
      want: '<p class="s-body">a</p>',
    },
    {
      name: 'Tab on the first item changes nothing and answers true',
      html: '<ul><li>a|</li><li>b</li></ul>', run: (C) => C.tabKey(false), result: true,
      want: '<ul><li>a</li><li>b</li></ul>',
    },
    {
      name: 'Tab on item 2 gives item 1 a sub-list holding it',
      html: '<ul><li>1</li><li>2|</li><li>3</li></ul>', run: (C) => C.tabKey(false), result: true,
      want: '<ul><li>1<ul><li>2</li></ul></li><li>3</li></ul>', caret: '2|',
    },
    {
      name: 'Tab then on item 3 puts it in the same sub-list after item 2',
      html: '<ul><li>1<ul><li>2</li></ul></li><li>3|</li></ul>', run: (C) => C.tabKey(false),
      want: '<ul><li>1<ul><li>2</li><li>3</li></ul></li></ul>',
    },
    {
      name: 'Tab on an item with two sub-items brings them along after it',
      html: '<ul><li>1</li><li>2|<ul><li>a</li><li>b</li></ul></li></ul>', run: (C) => C.tabKey(false),
      want: '<ul><li>1<ul><li>2</li><li>a</li><li>b</li></ul></li></ul>',
    },
    {
      name: 'Shift+Tab on the middle of three sub-items lifts it with the last as its sub-item',
      html: '<ul><li>1<ul><li>x</li><li>y|</li><li>z</li></ul></li><li>2</li></ul>', run: (C) => C.tabKey(true), result: true,
      want: '<ul><li>1<ul><li>x</li></ul></li><li>y<ul><li>z</li></ul></li><li>2</li></ul>', caret: 'y|',
    },
    {
      name: 'Shift+Tab on the only sub-item removes the emptied sub-list',
      html: '<ol><li>1<ol><li>x|</li></ol></li></ol>', run: (C) => C.tabKey(true),
      want: '<ol><li>1</li><li>x</li></ol>',
    },
    {
      name: 'Shift+Tab on a top-level item changes nothing and answers true',
      html: '<ul><li>1|</li></ul>', run: (C) => C.tabKey(true), result: true, want: '<ul><li>1</li></ul>',
    },
    {
      name: 'Shift+Tab in a plain paragraph changes nothing and answers true',
      html: '<p class="s-body">a|</p>', run: (C) => C.tabKey(true), result: true, want: '<p class="s-body">a</p>',
    },
    {
      name: 'Tab in the last cell adds a row of three empty cells and selects the first',
      html: '<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f|</td></tr></tbody></table>',
      run: (C) => C.tabKey(false), result: true,
      want: '<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>' +
        '<tr><td><br></td><td><br></td><td><br></td></tr></tbody></table>',
      check: (f) => { const r = f.range(); assert.equal(r.startContainer, f.$$('tr')[2].cells[0]); },
    },
    {
      name: 'Tab past the last cell counts grid columns, not cells',
      html: '<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan="2">d</td><td>e|</td></tr></tbody></table>',
      run: (C) => C.tabKey(false),
      want: '<table><tbody><tr><td>a</td><td>b</td><td>c</td></tr><tr><td colspan="2">d</td><td>e</td></tr>' +
        '<tr><td><br></td><td><br></td><td><br></td></tr></tbody></table>',
    },
    {
      name: 'Tab moves to the next cell and selects its contents; cells of nested tables are passed over',
      html: '<table><tbody><tr><td>a|</td><td><table><tbody><tr><td>in</td></tr></tbody></table></td><td id="c">c</td></tr></tbody></table>',
      run: (C) => { C.tabKey(false); C.tabKey(false); },
      check: (f) => assert.equal(f.range().startContainer, f.$('#c')),
    },
    {
      name: 'Shift+Tab in the first cell changes nothing',
      html: '<table><tbody><tr><td>a|</td><td>b</td></tr></tbody></table>', run: (C) => C.tabKey(true), result: true,
      want: '<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>', caret: 'a|',
    },
    {
      name: 'Tab in a list inside a cell moves to the next cell',
      html: '<table><tbody><tr><td><ul><li>1</li><li>2|</li></ul></td><td id="n">b</td></tr></tbody></table>',
      run: (C) => C.tabKey(false),
      check: (f) => assert.equal(f.range().startContainer, f.$('#n')),
    },
    {
      name: 'Tab with a word selected replaces it by a tab span and leaves the caret after it',
      html: '<p class="s-body">one {two} three</p>', run: (C) => C.tabKey(false), result: true,
      want: '<p class="s-body">one <span class="doc-tab">\t</span> three</p>',
      check: (f) => { const r = f.range(); assert.ok(r.collapsed); assert.equal(r.startContainer.childNodes[r.startOffset - 1].className, 'doc-tab'); },
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const f = makeFlow(c.html);
      const result = c.run(f.Commands);
      if ('result' in c) assert.equal(result, c.result);
      if (c.want) assert.equal(f.html(), c.want);
      if (c.caret) assert.equal(caretText(f), c.caret);
      if (c.check) c.check(f);
    });
  }
});

test('nestItem and liftItem answer whether the item moved', () => {
  const f = makeFlow('<ul><li id="a">a</li><li id="b">b</li></ul>');
  assert.equal(f.Commands.nestItem(f.$('#a')), false);
  assert.equal(f.Commands.liftItem(f.$('#a')), false);
  assert.equal(f.Commands.nestItem(f.$('#b')), true);
  assert.equal(f.Commands.liftItem(f.$('#b')), true);
  assert.equal(f.html(), '<ul><li id="a">a</li><li id="b">b</li></ul>');
});
