'use strict';
// Paragraph styles, paragraph formatting and character formatting of the command layer.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeFlow, caretText } = require('./helpers/flow.js');

test('paragraph styles', async (t) => {
  const cases = [
    {
      name: 'Heading 2 on a body paragraph keeps id, alignment, children and caret',
      html: '<p class="s-body" data-block-id="A" style="text-align: center;">ab|<b>c</b></p>',
      run: (C) => C.applyStyle('h2'),
      want: '<h2 data-block-id="A" style="text-align: center;" class="s-h2">ab<b>c</b></h2>',
      caret: 'ab|', style: 'h2',
    },
    {
      name: 'Body on a heading with a second class leaves s-body alone as its class',
      html: '<h2 class="s-h2 extra">x|y</h2>',
      run: (C) => C.applyStyle('body'),
      want: '<p class="s-body">xy</p>', style: 'body',
    },
    {
      name: 'Body on a body paragraph with other classes keeps the element, drops the classes',
      html: '<p class="s-body other" id="same">x|</p>',
      run: (C) => C.applyStyle('body'),
      want: '<p class="s-body" id="same">x</p>',
    },
    {
      name: 'a style in the second item of a bullet list turns every item into a block, sub-lists moving along',
      html: '<ul data-block-id="L"><li>one</li><li>tw|o<ul><li>sub</li></ul></li><li>three</li></ul>',
      run: (C) => C.applyStyle('h3'),
      want: '<h3 class="s-h3">one</h3><h3 class="s-h3">two<ul><li>sub</li></ul></h3><h3 class="s-h3">three</h3>',
      caret: 'tw|o',
    },
    {
      name: 'Quote over a paragraph, a chart and a paragraph leaves the chart as it was',
      html: '<p class="s-body">{a</p><div class="s-chart" contenteditable="false">chart</div><p class="s-body">b}</p>',
      run: (C) => C.applyStyle('quote'),
      want: '<blockquote class="s-quote">a</blockquote><div class="s-chart" contenteditable="false">chart</div><blockquote class="s-quote">b</blockquote>',
    },
    {
      name: 'subtitle on a title gives a subtitle paragraph',
      html: '<h1 class="s-title">T|itle</h1>',
      run: (C) => C.applyStyle('subtitle'),
      want: '<p class="s-subtitle">Title</p>', style: 'subtitle',
    },
    {
      name: 'a name not in the table changes nothing',
      html: '<p class="s-body">a|</p>',
      run: (C) => C.applyStyle('toString'),
      want: '<p class="s-body">a</p>',
    },
    {
      name: 'a style with the caret in a table cell acts on that cell\'s paragraph, never the table',
      html: '<table><tbody><tr><td><p class="s-body">a|</p></td><td><p class="s-body">b</p></td></tr></tbody></table>',
      run: (C) => C.applyStyle('h2'),
      want: '<table><tbody><tr><td><h2 class="s-h2">a</h2></td><td><p class="s-body">b</p></td></tr></tbody></table>',
      style: 'h2',
    },
    {
      name: 'a style in a new table\'s bare cell gives the cell a block of that style',
      html: '<table><tbody><tr><td>|<br></td><td><br></td></tr></tbody></table>',
      run: (C) => C.applyStyle('h1'),
      want: '<table><tbody><tr><td><h1 class="s-h1"><br></h1></td><td><br></td></tr></tbody></table>',
    },
    {
      name: 'a selection over a text box restyles the text blocks inside it, never the box',
      html: '<p class="s-body">{a</p><div class="s-textbox" data-wrap="square"><p class="s-body">in</p></div><p class="s-body">b}</p>',
      run: (C) => C.applyStyle('h3'),
      want: '<h3 class="s-h3">a</h3><div class="s-textbox" data-wrap="square"><h3 class="s-h3">in</h3></div><h3 class="s-h3">b</h3>',
    },
    {
      name: 'a style in an accordion acts on its body paragraph and keeps the accordion and its heading',
      html: '<details class="s-accordion" open=""><summary>Head</summary><p class="s-body">bo|dy</p></details>',
      run: (C) => C.applyStyle('quote'),
      want: '<details class="s-accordion" open=""><summary>Head</summary><blockquote class="s-quote">body</blockquote></details>',
    },
    {
      name: 'a style in a note\'s text never unmakes the notes list',
      html: '<ol class="s-footnotes"><li data-note-id="n1"><p class="s-body">no|te</p></li></ol>',
      run: (C) => C.applyStyle('h2'),
      want: '<ol class="s-footnotes"><li data-note-id="n1"><h2 class="s-h2">note</h2></li></ol>',
    },
    {
      name: 'a style over a column block restyles its paragraphs, the block stays',
      html: '<p class="s-body">{x</p><div class="s-columns" data-columns="2"><p class="s-body">c1</p><div class="s-side"><p class="s-body">s</p></div></div><p class="s-body">y}</p>',
      run: (C) => C.applyStyle('h4'),
      want: '<h4 class="s-h4">x</h4><div class="s-columns" data-columns="2"><h4 class="s-h4">c1</h4><div class="s-side"><h4 class="s-h4">s</h4></div></div><h4 class="s-h4">y</h4>',
    },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const f = makeFlow(c.html);
      c.run(f.Commands);
      assert.equal(f.html(), c.want);
      if (c.caret) assert.equal(caretText(f), c.caret);
      if (c.style) assert.equal(f.Commands.currentStyle(), c.style);
    });
  }
});

test('currentStyle finds title before Heading 1 and nothing for a style-less block', () => {
  assert.equal(makeFlow('<h1 class="s-title">a|</h1>').Commands.currentStyle(), 'title');
  assert.equal(makeFlow('<h1 class="s-h1">a|</h1>').Commands.currentStyle(), 'h1');
  assert.equal(makeFlow('<div>a|</div>').Commands.currentStyle(), '');
  assert.equal(makeFlow('<p class="s-body">a</p>').Commands.currentStyle(), '');
});

test('reading the style or the numbering at the caret never changes the flow', () => {
  // A cell of bare text: a style applied there would give it a paragraph, so it
  // reads as body text; reading must not write that paragraph.
  const cases = [
    ['<table><tbody><tr><td>a|b</td><td>c</td></tr></tbody></table>', 'body'],
    ['<table><tbody><tr><td>{a</td><td>c}</td></tr></tbody></table>', 'body'],
    ['<table><tbody><tr><td><br>|</td></tr></tbody></table>', 'body'],
    ['<table><tbody><tr><td><h2 class="s-h2">a|</h2></td></tr></tbody></table>', 'h2'],
  ];
  for (const [html, style] of cases) {
    const f = makeFlow(html);
    const before = f.html();
    assert.equal(f.Commands.currentStyle(), style, html);
    assert.equal(f.Commands.numbering('restart'), 0, html);
    assert.equal(f.html(), before, html);
  }
});

test('paragraph formatting writes inline style and flags on the blocks', async (t) => {
  const cases = [
    ['right alignment in a cell aligns that cell only',
      '<table><tbody><tr><td>a|</td><td>b</td></tr></tbody></table>', (C) => C.align('right'),
      '<table><tbody><tr><td style="text-align: right;">a</td><td>b</td></tr></tbody></table>'],
    ['alignment over three cells of a row aligns the three',
      '<table><tbody><tr><td>{a</td><td>b</td><td>c}</td><td>d</td></tr></tbody></table>', (C) => C.align('center'),
      '<table><tbody><tr><td style="text-align: center;">a</td><td style="text-align: center;">b</td><td style="text-align: center;">c</td><td>d</td></tr></tbody></table>'],
    ['empty alignment removes it and the emptied style attribute',
      '<p class="s-body" style="text-align: right;">a|</p>', (C) => C.align(''), '<p class="s-body">a</p>'],
    ['line spacing', '<p class="s-body">a|</p>', (C) => C.lineHeight('1.5'), '<p class="s-body" style="line-height: 1.5;">a</p>'],
    ['space after 0 writes 0em', '<p class="s-body">a|</p>', (C) => C.spaceAfter('0'), '<p class="s-body" style="margin-bottom: 0em;">a</p>'],
    ['space after empty removes it', '<p class="s-body" style="margin-bottom: 1em;">a|</p>', (C) => C.spaceAfter(''), '<p class="s-body">a</p>'],
    ['a hanging indent sets the matching left padding', '<p class="s-body">a|</p>', (C) => C.firstLine('-1.5em'),
      '<p class="s-body" style="text-indent: -1.5em; padding-left: 1.5em;">a</p>'],
    ['a hanging indent keeps a padding the block already has', '<p class="s-body" style="padding-left: 3em;">a|</p>',
      (C) => C.firstLine('-1.5em'), '<p class="s-body" style="padding-left: 3em; text-indent: -1.5em;">a</p>'],
    ['an empty first line removes indent and padding', '<p class="s-body" style="text-indent: -1.5em; padding-left: 1.5em;">a|</p>',
      (C) => C.firstLine(''), '<p class="s-body">a</p>'],
    ['a flush first line after a hanging indent keeps the padding', '<p class="s-body" style="text-indent: -1.5em; padding-left: 1.5em;">a|</p>',
      (C) => C.firstLine('0'), '<p class="s-body" style="text-indent: 0px; padding-left: 1.5em;">a</p>'],
    ['indent less from 2em removes margin-left', '<p class="s-body" style="margin-left: 2em;">a|</p>', (C) => C.indent(-2), '<p class="s-body">a</p>'],
    ['indent more in a paragraph of its own size counts ems of the body', '<p class="s-body" style="margin-left: calc(1.5 * var(--body-size)); font-size: 11pt;">a|</p>',
      (C) => C.indent(2), '<p class="s-body" style="margin-left: calc(3.5 * var(--body-size)); font-size: 11pt;">a</p>'],
    ['indent more in a paragraph of its own size without one', '<p class="s-body" style="font-size: 11pt;">a|</p>',
      (C) => C.indent(2), '<p class="s-body" style="font-size: 11pt; margin-left: calc(2 * var(--body-size));">a</p>'],
    ['indent more in a list item nests it and writes no margin', '<ul><li>a</li><li>b|</li></ul>', (C) => C.indent(2),
      '<ul><li>a<ul><li>b</li></ul></li></ul>'],
    ['keep with next on and keep together on', '<p class="s-body">a|</p>', (C) => { C.keepWithNext(true); C.keepTogether(true); },
      '<p class="s-body" data-keep-with-next="1" data-keep-together="1">a</p>'],
    ['keep with next off removes the flag', '<p class="s-body" data-keep-with-next="1">a|</p>', (C) => C.keepWithNext(false), '<p class="s-body">a</p>'],
  ];
  for (const [name, html, run, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      run(f.Commands);
      // jsdom writes a zero length as 0px; the engine keeps what was given. Compare as written here.
      assert.equal(f.html().replace('text-indent: 0;', 'text-indent: 0px;'), want);
    });
  }
});

test('indent more steps by 2em up to 12em', () => {
  const f = makeFlow('<p class="s-body">a|</p>');
  const seen = [];
  for (let i = 0; i < 7; i++) { f.Commands.indent(2); seen.push(f.$('p').style.marginLeft); }
  assert.deepEqual(seen, ['2em', '4em', '6em', '8em', '10em', '12em', '12em']);
});

test('blocksHave needs every selected block to carry the flag', () => {
  assert.equal(makeFlow('<p data-keep-together="1">a</p>').Commands.blocksHave('data-keep-together'), false);
  const html = (third) => '<p data-keep-together="1">{a</p><p data-keep-together="1">b</p><p' + third + '>c}</p>';
  assert.equal(makeFlow(html('')).Commands.blocksHave('data-keep-together'), false);
  assert.equal(makeFlow(html(' data-keep-together="1"')).Commands.blocksHave('data-keep-together'), true);
});

test('font size on blocks, whole blocks and words', async (t) => {
  const cases = [
    ['a caret sets the paragraph and leaves the spans inside alone',
      '<p class="s-body">a|b <span style="font-size: 9pt;">c</span></p>', '14',
      '<p class="s-body" style="font-size: 14pt;">ab <span style="font-size: 9pt;">c</span></p>'],
    ['the whole text of one paragraph sets it and strips the sizes inside',
      '<p class="s-body">{ab <span style="font-size: 9pt;">c</span> <span style="font-size: 9pt; color: red;">d</span>}</p>', '14',
      '<p class="s-body" style="font-size: 14pt;">ab <span>c</span> <span style="color: red;">d</span></p>'],
    ['the end of one paragraph into the start of the next sets both',
      '<p class="s-body">a{b</p><p class="s-body">c}d</p>', '14',
      '<p class="s-body" style="font-size: 14pt;">ab</p><p class="s-body" style="font-size: 14pt;">cd</p>'],
    ['one word is wrapped in a size span', '<p class="s-body">one {two} three</p>', '14',
      '<p class="s-body">one <span style="font-size: 14pt;">two</span> three</p>'],
    ['an empty size removes a style that held only a size', '<p class="s-body" style="font-size: 14pt;">a|</p>', '',
      '<p class="s-body">a</p>'],
    ['a selection that starts between blocks wraps nothing', '<p class="s-body">a</p><p class="s-body">b</p>', '14',
      '<p class="s-body">a</p><p class="s-body">b</p>', (f) => f.select(f.flow, 0, f.flow, 2)],
  ];
  for (const [name, html, pt, want, setup] of cases) {
    await t.test(name, () => {
      const f = makeFlow(html);
      if (setup) setup(f);
      f.Commands.fontSize(pt);
      assert.equal(f.html(), want);
    });
  }
});

test('clear formatting and the engine\'s mark commands', () => {
  const f = makeFlow('<p class="s-body" style="margin-left: 2em; text-align: center;">a|b</p>');
  f.Commands.clearFormat();
  assert.equal(f.html(), '<p class="s-body">ab</p>');
  assert.deepEqual(f.engine, [['styleWithCSS', true], ['removeFormat']]);
  f.engine.length = 0;
  const C = f.Commands;
  C.bold(); C.italic(); C.underline(); C.strike(); C.superscript(); C.subscript();
  C.textColour('#ff0000'); C.highlight('yellow'); C.fontFamily(''); C.fontFamily("'Noto Sans', sans-serif");
  assert.deepEqual(f.engine.filter((c) => c[0] !== 'styleWithCSS'), [
    ['bold'], ['italic'], ['underline'], ['strikeThrough'], ['superscript'], ['subscript'],
    ['foreColor', '#ff0000'], ['hiliteColor', 'yellow'], ['fontName', "'Noto Sans', sans-serif"]]);
  // every engine command runs with CSS styling switched on first
  assert.equal(f.engine.filter((c) => c[0] === 'styleWithCSS').length, 9);
});

test('an engine that refuses or throws leaves the layer quiet', () => {
  const f = makeFlow('<p class="s-body">{ab}</p>');
  f.doc.execCommand = () => { throw new Error('not in a document'); };
  assert.doesNotThrow(() => f.Commands.bold());
});

test('copyFormat reads computed style at the anchor', async (t) => {
  const cases = [
    ['16px is 12pt', 'font-size: 16px', { sizePt: 12 }],
    ['13px is 9.8pt', 'font-size: 13px', { sizePt: 9.8 }],
    ['weight 600 is bold', 'font-weight: 600', { bold: true }],
    ['weight 500 is not', 'font-weight: 500', { bold: false }],
    ['italic and underline', 'font-style: italic; text-decoration: underline', { italic: true, underline: true, strike: false }],
  ];
  for (const [name, style, want] of cases) {
    await t.test(name, () => {
      const f = makeFlow('<p class="s-body"><span style="' + style + '">a|b</span></p>');
      const got = f.Commands.copyFormat();
      for (const k of Object.keys(want)) assert.equal(got[k], want[k], k);
      assert.equal(got.style, 'body');
    });
  }
  await t.test('null when the anchor lies outside the flow', () => {
    const f = makeFlow('<p class="s-body">a</p>');
    const o = f.doc.getElementById('outside').firstChild;
    f.select(o, 1);
    assert.equal(f.Commands.copyFormat(), null);
  });
});

test('pasteFormat paints by setting, never toggling', async (t) => {
  const base = { style: '', bold: false, italic: false, underline: false, strike: false, colour: '', highlight: '', font: '', sizePt: 0, align: '' };
  await t.test('no highlight for a transparent background and no alignment for start', () => {
    const f = makeFlow('<p class="s-body">{ab}</p>');
    f.Commands.pasteFormat({ ...base, highlight: 'rgba(0,0,0,0)', align: 'start', colour: 'rgb(1, 2, 3)' });
    const cmds = f.engine.filter((c) => c[0] !== 'styleWithCSS').map((c) => c[0]);
    assert.deepEqual(cmds, ['removeFormat', 'foreColor']);
    assert.equal(f.html(), '<p class="s-body">ab</p>');
  });
  await t.test('a mark the text still has is not toggled off', () => {
    const f = makeFlow('<h2 class="s-h2">{ab}</h2>', { states: { bold: true } });
    f.Commands.pasteFormat({ ...base, bold: true, italic: true });
    const cmds = f.engine.filter((c) => c[0] !== 'styleWithCSS').map((c) => c[0]);
    assert.deepEqual(cmds, ['removeFormat', 'italic']);
  });
  await t.test('a heading\'s record on part of a body paragraph carries the heading style', () => {
    const f = makeFlow('<p class="s-body">one {two} three</p>');
    f.Commands.pasteFormat({ ...base, style: 'h2', sizePt: 0 });
    assert.equal(f.html(), '<h2 class="s-h2">one two three</h2>');
  });
  await t.test('a caret paints nothing', () => {
    const f = makeFlow('<p class="s-body">a|b</p>');
    f.Commands.pasteFormat({ ...base, bold: true });
    assert.deepEqual(f.engine, []);
  });
});
