'use strict';
// The Markdown reader and writer on their own: writing a model, reading it
// back, the losses an export would have, hostile shapes in bounded time.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const M = require('../../page/markdown.js');

const plain = (v) => JSON.parse(JSON.stringify(v));
const doc = (blocks, extra) => Object.assign({ title: 'Untitled document', blocks }, extra || {});
const p = (runs, style) => ({ kind: 'p', style: style || 'Body', runs });
const t = (text, marks) => Object.assign({ text }, marks || {});
const BR = { text: '', br: true };
const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Each case: a model, the Markdown it must write, and the blocks it must read
// back (`back`, when not the model's own blocks).
const ROUND_TRIPS = [
  ['bold round a code run is one pair of delimiters and reads back as the same runs',
    doc([p([t('a '), t('bold ', { b: true }), t('code', { b: true, mono: true }), t(' end', { b: true })])]),
    'a **bold `code` end**\n'],
  ['italic round bold reads back with both marks',
    doc([p([t('so ', { i: true }), t('very', { i: true, b: true }), t(' much', { i: true })])]),
    '*so **very** much*\n'],
  ['a numbered list from 5 is written from 5 and reads back from 5',
    doc([{ kind: 'list', ordered: true, start: 5, items: [{ runs: [t('e')], level: 0 }, { runs: [t('f')], level: 0 }] }]),
    '5. e\n6. f\n'],
  ['a numbered list from 0 is written from 1',
    doc([{ kind: 'list', ordered: true, start: 0, items: [{ runs: [t('a')], level: 0 }] }]),
    '1. a\n', [{ kind: 'list', ordered: true, items: [{ runs: [t('a')], level: 0 }] }]],
  ['levels 0, 1, 0 are 1, an indented 1, then 2; reading flattens them',
    doc([{ kind: 'list', ordered: true, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 1 }, { runs: [t('c')], level: '0' }] }]),
    '1. a\n   1. b\n2. c\n',
    [{ kind: 'list', ordered: true, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 0 }, { runs: [t('c')], level: 0 }] }]],
  ['a bulleted list indents two spaces a level',
    doc([{ kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 2 }] }]),
    '- a\n    - b\n',
    [{ kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 0 }] }]],
  ['an aligned table writes :---: and ---: and reads the alignments back; a left cell has none',
    doc([{ kind: 'table', head: [[{ runs: [t('L')], align: 'left', head: true }, { runs: [t('C')], align: 'center', head: true },
      { runs: [t('R')], align: 'right', head: true }]], rows: [[{ runs: [t('1')] }, { runs: [t('2')] }, { runs: [t('3')] }]] }]),
    '| L | C | R |\n| --- | :---: | ---: |\n| 1 | 2 | 3 |\n',
    [{ kind: 'table', head: [[{ runs: [t('L')], align: '', head: true }, { runs: [t('C')], align: 'center', head: true },
      { runs: [t('R')], align: 'right', head: true }]],
    rows: [[{ runs: [t('1')], align: '' }, { runs: [t('2')], align: 'center' }, { runs: [t('3')], align: 'right' }]] }]],
  ['a break, a bar and a code bar in a cell survive the round trip',
    doc([{ kind: 'table', head: [[{ runs: [t('a'), BR, t('b|c')], align: '', head: true }]],
      rows: [[{ runs: [t('x|y', { mono: true }), t(' <br> text')], align: '' }]] }]),
    '| a<br>b\\|c |\n| --- |\n| `x\\|y` &lt;br&gt; text |\n'],
  ['a title equal to the first level 1 heading is written once',
    doc([p([t('Plan')], 'Heading1'), p([t('Body')])], { title: ' Plan ' }),
    '# Plan\n\nBody\n'],
  ['another title is written first as a heading',
    doc([p([t('Body')])], { title: 'Notes' }),
    '# Notes\n\nBody\n', [p([t('Notes')], 'Heading1'), p([t('Body')])]],
  ['a code span holding two backticks is fenced with three',
    doc([p([t('a``b', { mono: true })])]), '```a``b```\n'],
  ['code spans padded where a backtick or space would be lost',
    doc([p([t('`x', { mono: true }), t(' '), t(' y ', { mono: true })])]), '`` `x `` `  y  `\n'],
  ['a target with parentheses is percent-encoded',
    doc([p([t('see', { link: 'https://e.org/a_(b)' })])]), '[see](https://e.org/a_%28b%29)\n',
    [p([t('see', { link: 'https://e.org/a_%28b%29' })])]],
  ['two links in a row are two links; an unsafe one is written as text',
    doc([p([t('a', { link: 'https://a' }), t('b', { link: 'https://b' }), t(' c', { link: 'javascript:x()' })])]),
    '[a](https://a)[b](https://b) c\n', [p([t('a', { link: 'https://a' }), t('b', { link: 'https://b' }), t(' c')])]],
  ['characters that would start a block are escaped at the start of text and after a break',
    doc([p([t('# no')]), p([t('- no')]), p([t('12. no')]), p([t('> no'), BR, t('+ no')]), p([t('~~~ no')])]),
    '\\# no\n\n\\- no\n\n12\\. no\n\n&gt; no  \n\\+ no\n\n\\~\\~\\~ no\n'],
  ['snake_case, stars and brackets in text stay text',
    doc([p([t('snake_case *x* [y] \\z')])]), 'snake\\_case \\*x\\* \\[y\\] \\\\z\n'],
  ['hidden runs never reach the output, in items and cells too',
    doc([p([t('seen'), t(' gone', { hidden: true })]),
      { kind: 'list', ordered: false, items: [{ runs: [t('item'), t('X', { hidden: true })], level: 0 }] },
      { kind: 'table', head: [[{ runs: [t('h'), t('X', { hidden: true })], align: '', head: true }]], rows: [] }]),
    'seen\n\n- item\n\n| h |\n| --- |\n',
    [p([t('seen')]), { kind: 'list', ordered: false, items: [{ runs: [t('item')], level: 0 }] },
      { kind: 'table', head: [[{ runs: [t('h')], align: '', head: true }]], rows: [] }]],
  ['a code block keeps its own blank lines while gaps between blocks are squeezed',
    doc([p([t('a', { mono: true }), BR, BR, BR, t('b', { mono: true })], 'Code'), { kind: 'textbox', blocks: [] }, p([t('end')])]),
    '```\na\n\n\nb\n```\n\nend\n'],
  ['headings, quote, rule, picture and strikethrough',
    doc([p([t('Two')], 'Heading2'), p([t('said '), t('this', { i: true })], 'Quote'), { kind: 'rule' },
      { kind: 'image', mime: 'image/png', data: PNG, alt: 'dot [1]' }, p([t('gone', { strike: true })], 'Heading6')]),
    '## Two\n\n> said *this*\n\n---\n\n![dot \\[1\\]](data:image/png;base64,' + PNG + ')\n\n###### ~~gone~~\n'],
];

test('a model written as Markdown reads back as the same blocks', async (tt) => {
  for (const [name, model, md, back] of ROUND_TRIPS) {
    await tt.test(name, () => {
      assert.equal(M.toMarkdown(model), md);
      const read = M.fromMarkdown(md);
      const want = back || M.withoutHidden(model.blocks).filter((b) => b.kind !== 'textbox');
      assert.deepEqual(plain(read), plain(want));
      assert.equal(M.toMarkdown(doc(read)), M.toMarkdown(doc(want)), 'written again, the same text');
    });
  }
});

// Text that the writer could once have written as live markup, or whose
// meaning it lost: in every place text can stand.
const HOSTILE = ['<script>alert(1)</script>', '&amp; stays &amp;', 'a < b > c & d', '<img src=x onerror=y>',
  '&lt;b&gt; and &#60;i&#62;', '</p><!-- x --><?php ?>'];

test('no text is ever written as live markup, and it reads back as the same text', async (tt) => {
  const places = [
    ['a paragraph', (s) => p([t(s)])],
    ['a heading', (s) => p([t(s)], 'Heading2')],
    ['a quote', (s) => p([t(s)], 'Quote')],
    ['a bold link', (s) => p([t(s, { b: true, link: 'https://e.org' })])],
    ['a list item', (s) => ({ kind: 'list', ordered: false, items: [{ runs: [t(s)], level: 0 }] })],
    ['a table cell', (s) => ({ kind: 'table', head: [[{ runs: [t(s)], align: '', head: true }]], rows: [] })],
  ];
  // What a renderer could take for a tag or an entity of the text's own.
  const live = (md) => /<[A-Za-z/!?]/.test(md.replace(/<br>/g, '')) || /&(?!amp;|lt;|gt;)[#A-Za-z0-9]+;/.test(md);
  for (const [where, make] of places) {
    await tt.test(where, () => {
      for (const s of HOSTILE) {
        const model = doc([make(s)]);
        const md = M.toMarkdown(model);
        assert.ok(!live(md), JSON.stringify(s) + ' was written as ' + JSON.stringify(md));
        assert.deepEqual(plain(M.fromMarkdown(md)), plain(model.blocks), JSON.stringify(md));
      }
    });
  }
  await tt.test('a title, a picture\'s alt text and maths', () => {
    const md = M.toMarkdown(doc([{ kind: 'image', mime: 'image/png', data: PNG, alt: '<b>x</b> & y' },
      p([{ text: '', math: 'a<b' }]), { kind: 'equation', tex: 'x<y' }], { title: '<i>T</i>' }));
    assert.ok(!live(md), md);
    assert.match(md, /^# &lt;i&gt;T&lt;\/i&gt;\n/);
    assert.match(md, /\$a< b\$/);
  });
  await tt.test('entities read as the characters they stand for; code keeps them', () => {
    assert.deepEqual(plain(M.inlineRuns('&amp;&lt;&gt;&quot;&#65;&#x42;&nbsp;&bogus; `&amp;`')),
      [t('&<>"AB\u00a0&bogus; '), t('&amp;', { mono: true })]);
  });
});

test('what writing once lost reads back as written', async (tt) => {
  const bullets = (texts) => ({ kind: 'list', ordered: false, items: texts.map((s) => ({ runs: [t(s)], level: 0 })) });
  const numbers = (texts) => ({ kind: 'list', ordered: true, items: texts.map((s) => ({ runs: [t(s)], level: 0 })) });
  const cases = [
    ['an item that begins like a list marker is no list inside it',
      doc([bullets(['- dash', '1. one', '+ plus', '# hash'])]), '- \\- dash\n- 1\\. one\n- \\+ plus\n- \\# hash\n'],
    ['a heading that ends in hashes keeps them', doc([p([t('C ###')], 'Heading2'), p([t('#')], 'Heading1')]),
      '## C \\###\n\n# \\#\n'],
    ['two lists in a row stay two lists, whatever renders them',
      doc([bullets(['a']), bullets(['b']), bullets(['c']), numbers(['d']), numbers(['e']), p([t('x')]), bullets(['f'])]),
      '- a\n\n* b\n\n- c\n\n1. d\n\n1) e\n\nx\n\n- f\n'],
  ];
  for (const [name, model, md] of cases) {
    await tt.test(name, () => {
      assert.equal(M.toMarkdown(model), md);
      assert.deepEqual(plain(M.fromMarkdown(md)), plain(model.blocks));
    });
  }
  await tt.test('cmark-gfm reads the lists apart too', { skip: spawnSync('cmark-gfm', ['--version']).status === 0 ? false : 'cmark-gfm is not installed' }, () => {
    const html = spawnSync('cmark-gfm', [], { input: cases[2][2], encoding: 'utf8' }).stdout;
    assert.equal((html.match(/<(ul|ol)\b/g) || []).length, 6, html);
    const items = spawnSync('cmark-gfm', [], { input: cases[0][2], encoding: 'utf8' }).stdout;
    assert.equal((items.match(/<(ul|ol)\b/g) || []).length, 1, items);
  });
  await tt.test('a nested list read flat says so in the import notes', () => {
    const written = M.toMarkdown(doc([{ kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }, { runs: [t('b')], level: 1 }] }]));
    assert.deepEqual(M.modelFromMarkdown(written, '').importNotes,
      ['nested list items were read as items of one level, since the markdown import reads lists flat']);
    assert.deepEqual(M.modelFromMarkdown('- a\n- b\n', '').importNotes, []);
  });
});

// Every block kind of the subset the reader reads, with every run mark and
// their pairs, over texts full of what Markdown gives meaning to: written and
// read back, each is the model it was.
test('every block kind with every run mark reads back as the same model', () => {
  const r = require('./helpers/markdown-cases.js');
  const failed = r.cases().filter((c) => !r.same(c.model, M.fromMarkdown(M.toMarkdown(doc(c.model)))));
  assert.deepEqual(failed.map((c) => c.name), []);
});

test('styles that Markdown has no mark for are written as the nearest one', () => {
  const model = doc([p([t('T')], 'Title'), p([t('S')], 'Subtitle'), p([t('Fig. 1')], 'Caption'),
    { kind: 'pagebreak' }, { kind: 'equation', tex: 'x^2' }, p([t('in '), { text: '', math: 'y' }])]);
  assert.equal(M.toMarkdown(model), '# T\n\n## S\n\n*Fig\\. 1*\n\n---\n\n$$\nx^2\n$$\n\nin $y$\n'.replace('\\.', '.'));
});

test('reading: the block forms and what stays literal', async (tt) => {
  const cases = [
    ['a first single-hash heading titles the model and stays in the body', '# Plan\n\ntext', (m) => {
      assert.equal(m.title, 'Plan');
      assert.deepEqual(plain(m.blocks[0]), p([t('Plan')], 'Heading1'));
    }],
    ['a byte order mark does not keep the heading from titling it', '\uFEFF# Plan\r\ntext', (m) => assert.equal(m.title, 'Plan')],
    ['no heading leaves it untitled, on A4 with page numbers', 'just text', (m) => {
      assert.equal(m.title, 'Untitled document');
      assert.deepEqual(plain(m.page), { widthMm: 210, heightMm: 297, margins: [25, 25, 25, 25], landscape: false });
      assert.deepEqual([m.author, m.header, m.footer, m.pageNumbers], ['', '', '', true]);
    }],
    ['a given title wins', '# Plan', (m) => assert.equal(m.title, 'Given'), 'Given'],
    ['closing hashes go, escaped ones stay', '## a ##\n### b\\#\n#### c#', (m) => {
      assert.deepEqual(m.blocks.map((b) => b.runs[0].text), ['a', 'b#', 'c#']);
    }],
    ['a hash without a space is text', '#tag', (m) => assert.deepEqual(plain(m.blocks), [p([t('#tag')])])],
    ['an unclosed fence runs to the end', '~~~\na\n\nb', (m) => {
      assert.deepEqual(plain(m.blocks), [p([t('a', { mono: true }), BR, BR, t('b', { mono: true })], 'Code')]);
    }],
    ['indented code drops one indent and trailing blank lines; inside a paragraph it continues it',
      '    x\n\ty\n\n\npara\n    more', (m) => {
        assert.deepEqual(plain(m.blocks), [p([t('x', { mono: true }), BR, t('y', { mono: true })], 'Code'), p([t('para more')])]);
      }],
    ['numbered lists start at their first number above 1, later numbers ignored', '5. a\n1. b\n1. c\n\n1) x\n\n0. z', (m) => {
      assert.deepEqual(m.blocks.map((b) => [b.start, b.items.length]), [[5, 3], [undefined, 1], [undefined, 1]]);
    }],
    ['a bulleted line after a numbered one starts another list', '1. a\n- b', (m) => {
      assert.deepEqual(m.blocks.map((b) => b.ordered), [true, false]);
    }],
    ['a paragraph ends at a heading, a quote, a list, a rule or a table', 'a\n   ## h\nb\n> q\nc\n* i\nd\n***\ne | f\n-|-', (m) => {
      assert.deepEqual(m.blocks.map((b) => b.style || b.kind), ['Body', 'Heading2', 'Body', 'Quote', 'Body', 'list', 'Body', 'rule', 'table']);
    }],
    ['pictures: data URLs of picture kinds only, anything else keeps its alt text', [
      '![a](data:image/png;base64,' + PNG + ')', '![b](data:text/html;base64,PGI+)', '![c](https://x/y.png)',
      '![d](data:image/svg+xml;base64,PHN2Zy8+)'].join('\n\n'), (m) => {
      assert.deepEqual(plain(m.blocks), [{ kind: 'image', mime: 'image/png', data: PNG, alt: 'a' }, p([t('b')]), p([t('c')]),
        { kind: 'image', mime: 'image/svg+xml', data: 'PHN2Zy8+', alt: 'd' }]);
    }],
    ['links keep only safe targets; others are literal text, brackets and all', [
      '[a](HTTPS://x) [b](mailto:m@x) [c](tel:1) [d](#top)',
      '[e](javascript:alert(1)) [f](data:image/png;base64,AA) [g](file.md)'].join('\n\n'), (m) => {
      assert.deepEqual(plain(m.blocks[0].runs), [t('a', { link: 'HTTPS://x' }), t(' '), t('b', { link: 'mailto:m@x' }), t(' '),
        t('c', { link: 'tel:1' }), t(' '), t('d', { link: '#top' })]);
      assert.deepEqual(plain(m.blocks[1].runs), [t('[e](javascript:alert(1)) [f](data:image/png;base64,AA) [g](file.md)')]);
    }],
  ];
  for (const [name, md, check, title] of cases) await tt.test(name, () => check(M.modelFromMarkdown(md, title || '')));
});

test('inline reading', async (tt) => {
  const cases = [
    ['snake_case reads as plain text', 'a snake_case_name', [t('a snake_case_name')]],
    ['a word between double asterisks is bold', 'a **word**', [t('a '), t('word', { b: true })]],
    ['four asterisks alone are literal', '****', [t('****')]],
    ['an empty pair is literal', 'a ** b', [t('a ** b')]],
    ['a delimiter at the very end is literal', 'a *', [t('a *')]],
    ['triple asterisks are bold and italic', '***x***', [t('x', { i: true, b: true })]],
    ['double underscores are bold, single italic', '__a__ _b_', [t('a', { b: true }), t(' '), t('b', { i: true })]],
    ['strikethrough needs two tildes', '~~a~~ ~b~', [t('a', { strike: true }), t(' ~b~')]],
    ['escapes are literal', '\\*a\\* \\_ \\[ \\| \\$', [t('*a* _ [ | $')]],
    ['code spans take the text between as it is', '`*a*` `` ` `` ` b `', [t('*a*', { mono: true }), t(' '), t('`', { mono: true }), t(' '),
      t('b', { mono: true })]],
    ['an unmatched backtick is literal', 'a ` b', [t('a ` b')]],
    ['a link label holds marks', '[**a** b](https://x)', [t('a', { b: true, link: 'https://x' }), t(' b', { link: 'https://x' })]],
    ['a picture inside text is its alt text', 'see ![the *plot*](https://x/p.png) here', [t('see the plot here')]],
    ['brackets nest in a label; parentheses nest in a target', '[a [b] c](https://x/(y))', [t('a [b] c', { link: 'https://x/(y)' })]],
    ['a break inside text', 'a\nb', [t('a'), BR, t('b')]],
  ];
  for (const [name, md, runs] of cases) await tt.test(name, () => assert.deepEqual(plain(M.inlineRuns(md)), runs));
});

test('mergeRuns joins equal neighbours and drops empty runs', () => {
  assert.deepEqual(plain(M.mergeRuns([t('a'), t('b'), t(''), BR, t('c', { b: true }), t('d', { b: true }), t('e', { b: true, link: 'x' })])),
    [t('ab'), BR, t('cd', { b: true }), t('e', { b: true, link: 'x' })]);
});

test('small helpers', () => {
  assert.equal(M.withoutClosingHashes('a ##'), 'a');
  assert.equal(M.withoutClosingHashes('a##'), 'a##');
  assert.equal(M.withoutClosingHashes('##'), '');
  assert.equal(M.withoutClosingBar('| a | b |  '), '| a | b ');
  assert.equal(M.withoutClosingBar('a \\|'), 'a \\|');
  assert.ok(M.TABLE_RULE.test('|:--|--:|'));
  assert.ok(!M.TABLE_RULE.test('| : |'));
  assert.ok(!M.TABLE_RULE.test('|-x-|'));
});

test('exportLosses names what this document would lose, row by row', async (tt) => {
  const ALWAYS = 'Page size, margins and orientation';
  const rows = [
    ['colour', doc([p([t('a', { color: 'FF0000' })])]), 'Text and highlight colours'],
    ['highlight in a cell', doc([{ kind: 'table', rows: [[{ runs: [t('a', { highlight: 'FFFF00' })] }]] }]), 'Text and highlight colours'],
    ['font in an item', doc([{ kind: 'list', items: [{ runs: [t('a', { font: 'Arial' })] }] }]), 'Font choices and point sizes'],
    ['size', doc([p([t('a', { sizePt: 9 })])]), 'Font choices and point sizes'],
    ['underline', doc([p([t('a', { u: true })])]), 'Underline, which markdown cannot express'],
    ['subscript', doc([p([t('a', { sub: true })])]), 'Superscript and subscript'],
    ['alignment', doc([Object.assign(p([t('a')]), { align: 'center' })]), 'Paragraph alignment'],
    ['indent', doc([Object.assign(p([t('a')]), { indentEm: 2 })]), 'Indents'],
    ['page break', doc([{ kind: 'pagebreak' }]), 'Page breaks, written as a rule'],
    ['title and heading', doc([p([t('a')], 'Title'), p([t('b')], 'Heading1')]), 'The difference between the title and a level 1 heading'],
    ['subtitle', doc([p([t('a')], 'Subtitle')]), 'The subtitle style, written as a level 2 heading'],
    ['caption', doc([p([t('a')], 'Caption')]), 'Captions, written as italic text'],
    ['footer', doc([], { footer: 'set' }), 'The header and footer'],
    ['blocks in a cell, with colour inside', doc([{ kind: 'table', rows: [[{ runs: [], blocks: [{ kind: 'list', items: [{ runs: [t('a', { color: '00FF00' })] }] }] }]] }]),
      ['Text and highlight colours', 'Lists and tables inside table cells, written as lines of the cell']],
    ['author', doc([], { author: 'Ann' }), 'The author, "Ann", which markdown has nowhere to put'],
    ['page numbers', doc([], { pageNumbers: true }), 'Page numbering, since markdown has no pages to number'],
    ['resized picture', doc([{ kind: 'image', data: PNG, widthPx: 20 }]),
      'The size of a picture somebody resized: markdown has no size, so it returns at its natural size'],
    ['kept together', doc([Object.assign(p([t('a')]), { keepTogether: true })]),
      'Keep-with-next and keep-together, which matter when this is turned back into pages'],
    ['a footnote', doc([p([t('a'), { text: '', noteId: 'n1' }])], { notes: [{ id: 'n1', kind: 'foot', runs: [t('note')] }] }),
      'Footnotes and endnotes, which are left out: this markdown has no notes'],
    ['nothing else', doc([p([t('a', { b: true, i: true, link: 'https://x' })])]), []],
  ];
  for (const [name, model, said] of rows) {
    await tt.test(name, () => assert.deepEqual(M.exportLosses(model), [].concat(said, [ALWAYS])));
  }
  await tt.test('all at once, in the fixed order', () => {
    const all = doc([p([t('a', { color: 'F00', font: 'X', u: true, sup: true })], 'Title'), p([t('b')], 'Heading1')],
      { author: 'A', header: 'set', pageNumbers: true });
    assert.deepEqual(M.exportLosses(all), ['Text and highlight colours', 'Font choices and point sizes',
      'Underline, which markdown cannot express', 'Superscript and subscript',
      'The difference between the title and a level 1 heading', 'The header and footer',
      'The author, "A", which markdown has nowhere to put', 'Page numbering, since markdown has no pages to number', ALWAYS]);
  });
});

// Shapes that make naive Markdown readers quadratic, at two sizes. Linear
// reading takes about ten times as long for ten times the text, but the
// smaller text stays in the processor's caches and the larger does not: on a
// loaded machine a linear reader has been measured at 31 times. The bound of
// 40 times still refuses a quadratic reader (a hundred times), and the smaller
// must be quick outright.
const SHAPES = [
  ['nested brackets', (n) => '['.repeat(n / 2) + 'a' + ']'.repeat(n / 2)],
  ['nested links', (n) => '[a'.repeat(n / 2) + '](https://x)'.repeat(Math.floor(n / 24))],
  ['unclosed emphasis runs', (n) => '*a '.repeat(n / 3)],
  ['unclosed strong and underscores', (n) => '**a _b '.repeat(n / 7)],
  ['openers and closers of odd lengths', (n) => 'a***b**c*'.repeat(n / 9)],
  ['backtick runs of growing length', (n) => {
    let s = '';
    for (let k = 1; s.length < n; k++) s += '`'.repeat(k) + 'a';
    return s;
  }],
  ['"[a](" repeated', (n) => '[a]('.repeat(n / 4)],
  ['unclosed parentheses after links', (n) => '[a](https://x'.repeat(n / 13)],
  ['deep quotes', (n) => '>'.repeat(n) + ' a'],
  ['escapes', (n) => '\\*'.repeat(n / 2)],
  ['a long table', (n) => 'a|b\n-|-\n' + '1|2\n'.repeat(n / 4)],
  ['many list items', (n) => '- *a\n'.repeat(n / 5)],
  ['a long paragraph of lines', (n) => 'word *x\n'.repeat(n / 8)],
];

// Processor time (ms) rather than wall time: the test runner reads other
// files at the same time on a shared machine.
function timed(f) {
  const t0 = process.cpuUsage();
  f();
  const d = process.cpuUsage(t0);
  return (d.user + d.system) / 1000;
}

test('hostile shapes are read in linear time', async (tt) => {
  for (const [name, make] of SHAPES) {
    await tt.test(name, () => {
      const small = make(100 * 1024);
      const large = make(1024 * 1024);
      M.fromMarkdown(small);
      const best = (text) => Math.min(timed(() => M.fromMarkdown(text)), timed(() => M.fromMarkdown(text)), timed(() => M.fromMarkdown(text)));
      // A collection or another process's burst can land on any one
      // measurement, so a shape gets three tries; a quadratic reader fails
      // all three.
      let said = '';
      for (let attempt = 0; attempt < 3; attempt++) {
        const a = best(small);
        const b = best(large);
        said = name + ': ' + a.toFixed(1) + ' ms for 100 KB, ' + b.toFixed(1) + ' ms for 1 MB of processor time';
        if (a < 400 && b < 40 * a + 100) return;
      }
      assert.fail(said);
    });
  }
});

test('read a few blocks at a time, a text gives the blocks and notes it gives read whole', () => {
  const text = [
    '# Title', '', 'A paragraph', 'over two lines  ', 'and a break.', '', '```', 'code', '', 'with a blank line', '```', '',
    '    indented', '', '    code', '', '> a quote', '> goes on', '', '| a | b |', '| --- | ---: |', '| 1 | 2 |', '',
    '- one', '  - nested', '- two', '', '3. three', '4. four', '', '***', '', '![x](data:image/png;base64,QUJD)', '', '',
    'last *words*', '', '',
  ].join('\n');
  const wholeNotes = [];
  const whole = M.fromMarkdown(text, wholeNotes);
  for (const count of [1, 2, 3, 5, 100]) {
    const notes = [];
    const reader = M.blockReader(text, notes);
    const blocks = [];
    while (!reader.done) {
      const run = reader.more(count);
      assert.ok(run.length > 0 && run.length <= count, `a run of ${run.length} for ${count}`);
      blocks.push(...run);
    }
    assert.deepEqual(reader.more(count), []);
    assert.deepEqual(blocks, whole, `${count} at a time`);
    assert.deepEqual(notes, wholeNotes);
  }
});
