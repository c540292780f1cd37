'use strict';
// The Markdown reader against CommonMark's own examples and, for pipe tables
// and strikethrough, against Debian's cmark-gfm: the blocks read are drawn to
// HTML by a small renderer here and compared after white space is evened out.
// Examples of constructs the reader leaves out (or reads in its own way) sit
// in a table of known differences with the reason, so a change either way shows.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const M = require('../../page/markdown.js');
const spec = require('commonmark-spec');

// ---- a renderer of the block list, as CommonMark draws it ----------------------

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
const ORDER = ['link', 'i', 'b', 'strike'];
const has = (r, m) => (m === 'link' ? typeof r.link === 'string' : Boolean(r[m]));
function inline(runs, open) {
  let out = '';
  for (let i = 0; i < runs.length;) {
    const r = runs[i];
    if (r.br) { out += '<br />\n'; i++; continue; }
    let best = null; let bestEnd = i;
    for (const m of ORDER) {
      if (open.includes(m) || !has(r, m)) continue;
      let j = i;
      while (j < runs.length && !runs[j].br && has(runs[j], m) && (m !== 'link' || runs[j].link === r.link)) j++;
      if (j > bestEnd) { best = m; bestEnd = j; }
    }
    if (!best) { out += r.mono ? '<code>' + esc(r.text) + '</code>' : esc(r.text); i++; continue; }
    const inner = inline(runs.slice(i, bestEnd), open.concat([best]));
    if (best === 'link') out += '<a href="' + esc(r.link) + '">' + inner + '</a>';
    else { const tag = { i: 'em', b: 'strong', strike: 'del' }[best]; out += '<' + tag + '>' + inner + '</' + tag + '>'; }
    i = bestEnd;
  }
  return out;
}
function block(b) {
  if (b.kind === 'rule') return '<hr />';
  if (b.kind === 'image') return '<p><img src="data:' + b.mime + ';base64,' + b.data + '" alt="' + esc(b.alt) + '" /></p>';
  if (b.kind === 'list') {
    const tag = b.ordered ? 'ol' : 'ul';
    return '<' + tag + (b.start ? ' start="' + b.start + '"' : '') + '>\n' + b.items.map((it) => '<li>' + inline(it.runs, []) + '</li>').join('\n') + '\n</' + tag + '>';
  }
  if (b.kind === 'table') {
    const cell = (c, t) => '<' + t + (c.align ? ' align="' + c.align + '"' : '') + '>' + inline(c.runs, []) + '</' + t + '>';
    let out = '<table>\n<thead>\n<tr>\n' + b.head[0].map((c) => cell(c, 'th')).join('\n') + '\n</tr>\n</thead>\n';
    if (b.rows.length) out += '<tbody>\n' + b.rows.map((r) => '<tr>\n' + r.map((c) => cell(c, 'td')).join('\n') + '\n</tr>').join('\n') + '\n</tbody>\n';
    return out + '</table>';
  }
  const text = inline(b.runs, []);
  if (b.style === 'Code') {
    const raw = b.runs.map((r) => (r.br ? '\n' : r.text)).join('');
    return '<pre><code>' + esc(raw) + (raw || b.runs.length ? '\n' : '') + '</code></pre>';
  }
  const h = /^Heading([1-6])$/.exec(b.style);
  if (h) return '<h' + h[1] + '>' + text + '</h' + h[1] + '>';
  if (b.style === 'Quote') return '<blockquote>\n' + (text ? '<p>' + text + '</p>\n' : '') + '</blockquote>';
  return '<p>' + text + '</p>';
}
const render = (md) => M.fromMarkdown(md).map(block).join('\n');
const norm = (html) => html.replace(/ class="language-[^"]*"/g, '').replace(/\s+/g, ' ').replace(/>\s+</g, '><').replace(/\s+</g, '<').replace(/>\s+/g, '>').trim();

// ---- CommonMark's examples -------------------------------------------------------

const SECTIONS = ['ATX headings', 'Thematic breaks', 'Indented code blocks', 'Fenced code blocks', 'Paragraphs', 'Blank lines',
  'Backslash escapes', 'Code spans', 'Emphasis and strong emphasis', 'Links', 'Block quotes', 'List items', 'Lists'];

const KNOWN = [
  ['a backslash before a line end is not a hard break (two spaces are)', [16]],
  ['autolinks and HTML are not read', [20, 21, 344, 346, 475, 476, 477, 480, 481]],
  ['link targets other than http(s), mailto, tel and "#" are refused and read as literal text; titles, <...> destinations ' +
    'and reference links are not read', [22, 23, 404, 419, 422, 433, 473, 474, 482, 483, 484, 485, 486, 487, 489, 491, 492,
    494, 495, 496, 498, 499, 500, 502, 503, 504, 505, 506, 507, 509, 510, 512, 514, 515, 516, 517, 518, 519, 520, 521, 522,
    524, 526, 527, 528, 529, 530, 531, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543, 544, 545, 549, 550, 553,
    554, 555, 556, 557, 558, 559, 560, 561, 562, 563, 564, 565, 566, 567, 568, 569, 570, 571]],
  ['setext headings are not read', [59, 115, 141]],
  ['a heading needs white space after its hashes', [79]],
  ['a closing fence may be indented', [137]],
  ['a quote is one paragraph: no blocks, nesting or lazy lines inside it', [128, 228, 229, 230, 232, 233, 235, 236, 237, 238,
    244, 247, 250, 251, 252]],
  ['lists are flat, one line an item: no nested blocks, continuation lines, blank lines between items or new lists ' +
    'where the marker changes, and any list marker interrupts a paragraph', [61, 108, 109, 254, 256, 258, 259, 260, 262, 263,
    264, 267, 270, 271, 273, 274, 277, 278, 279, 280, 281, 283, 284, 286, 287, 288, 290, 291, 292, 293, 294, 296, 298, 299,
    300, 304, 306, 307, 308, 309, 311, 312, 313, 314, 315, 316, 317, 318, 319, 320, 321, 323, 324, 325, 326]],
  ['a code span closes at a run of at least as many backticks', [330, 331, 340, 347, 349]],
  ['a run carries each mark once: emphasis inside emphasis of the same kind is one', [369, 373, 389, 407, 408, 409, 417, 418,
    425, 426, 427, 432, 461, 463, 464, 465, 466, 468]],
];

test('CommonMark\'s examples of the constructs read agree, but for the known differences', async (t) => {
  const known = new Map();
  for (const [reason, numbers] of KNOWN) for (const n of numbers) known.set(n, reason);
  for (const section of SECTIONS) {
    await t.test(section, () => {
      for (const example of spec.tests.filter((e) => e.section === section)) {
        const md = example.markdown.replace(/\u2192/g, '\t');
        const same = norm(render(md)) === norm(example.html.replace(/\u2192/g, '\t'));
        const reason = known.get(example.number);
        if (reason) assert.ok(!same, 'example ' + example.number + ' now agrees: take it out of the known differences');
        else assert.ok(same, 'example ' + example.number + ': ' + JSON.stringify(md) + ' reads as ' + render(md));
      }
    });
  }
});

// ---- pipe tables and strikethrough beside cmark-gfm ---------------------------------

const GFM = [
  '| a | b |\n|:-:|--:|\n| 1 | **2** |\n| x \\| y | `c` |\n',
  'Name | Value\n--- | ---\nfoo | *bar*\n\nbaz\n',
  '| left | centre | right |\n| :--- | :---: | ---: |\n| 1 | 2 | 3 |\n| 4 |\n',
  '~~gone~~ and ~~*it* too~~, not ~~ this ~~\n',
  'before\n\n| h |\n|---|\n\nafter ~~x~~\n',
];

test('pipe tables and strikethrough read as cmark-gfm reads them', { skip: spawnSync('cmark-gfm', ['--version']).status === 0 ? false : 'cmark-gfm is not installed' }, () => {
  for (const md of GFM) {
    const theirs = spawnSync('cmark-gfm', ['-e', 'table', '-e', 'strikethrough'], { input: md, encoding: 'utf8' }).stdout;
    // A left-aligned column reads as one with no alignment: the model's default.
    assert.equal(norm(render(md)), norm(theirs.replace(/ align="left"/g, '')), JSON.stringify(md));
  }
});
