'use strict';
// A hostile model: markup characters and a picture with a handler in every
// text of every hand-made model leave the element tree of the flow, the
// stylesheet and the header and footer parts as it was (a value that fails
// its check is left out, never written raw), and links that would run or
// reach outside come out as text, both ways.
const test = require('node:test');
const assert = require('node:assert/strict');
const { modelEnv, fixture, plain } = require('../lib/docmodel-env.js');

const env = modelEnv([]);
const { DocModel: M, parse, flowOf } = env;
const HOSTILE = '"<>&;\'<img src=x onerror="window.ran=1"></style><script>window.ran=1</script>}{';
// Keys whose text is written as text, escaped: the tree is exactly the same.
const TEXT_KEYS = new Set(['text', 'alt', 'tex', 'math', 'author', 'tableCaption', 'tableDescription', 'citeShown', 'title']);
// Equation sources are drawn as MathML: their text becomes MathML elements,
// and everything outside the equations stays exactly the same.
const MATH_KEYS = new Set(['tex', 'math']);
const MATHML = /^(math|mrow|mi|mn|mo|mtext|mspace|mfrac|msqrt|mroot|msub|msup|msubsup|munder|mover|munderover|mstyle|mtable|mtr|mtd)\[/;
const outsideMath = (m) => new Map(Array.from(m).filter(([e]) => !MATHML.test(e)));

// The marks of a fallback: a picture shown by the placeholder, a drawing
// the page cannot show.
const FALLBACK_NAMES = new Set(['data-orvelpage-original', 'data-orvelpage-unshown']);

// Every element of some markup as its tag and attribute names, in order.
function tree(html) {
  const doc = parse('<!DOCTYPE html><body>' + html);
  return Array.from(doc.body.querySelectorAll('*'), (el) => el.localName + '[' + Array.from(el.attributes, (a) => a.name).sort().join(' ') + ']');
}

// The markup a model makes: its flow, its parts' bodies and its stylesheet
// (as the text of a style element).
function made(model) {
  const parts = Object.values(M.furnitureFromModel(model));
  for (const roles of Object.values(M.sectionFurnitureFromModel(model))) parts.push(...Object.values(roles));
  return { flow: M.toFlow(model), parts: parts.join(''), css: M.styleCss(model) };
}

// Every place of a string in a value: a list of paths.
function stringPaths(v, at, out) {
  const list = out || [];
  if (typeof v === 'string') list.push(at);
  else if (Array.isArray(v)) v.forEach((x, i) => stringPaths(x, at.concat(i), list));
  else if (v && typeof v === 'object') for (const k of Object.keys(v)) stringPaths(v[k], at.concat(k), list);
  return list;
}

function withValue(model, at, value) {
  const copy = JSON.parse(JSON.stringify(model));
  let o = copy;
  for (const k of at.slice(0, -1)) o = o[k];
  o[at[at.length - 1]] = value;
  return copy;
}

function counts(list) {
  const m = new Map();
  for (const x of list) m.set(x, (m.get(x) || 0) + 1);
  return m;
}

test('markup in any text of a model never becomes markup, CSS or a handler', () => {
  for (const { note, model } of fixture('models.json')) {
    const base = made(model);
    const baseTree = { flow: counts(tree(base.flow)), parts: counts(tree(base.parts)) };
    // Elements but spans (a run that leaves its group splits the group's span).
    const baseSize = { flow: tree(base.flow).filter((e) => !e.startsWith('span[')).length,
      parts: tree(base.parts).filter((e) => !e.startsWith('span[')).length };
    const baseTags = {};
    const baseNames = {};
    for (const part of ['flow', 'parts']) {
      baseTags[part] = new Set(tree(base[part]).map((e) => e.split('[')[0]));
      baseNames[part] = new Set(tree(base[part]).flatMap((e) => e.slice(0, -1).split('[')[1].split(' ').filter(Boolean)));
    }
    // Every string but a block's kind, which chooses the structure itself.
    for (const at of stringPaths(model, []).filter((p) => p[p.length - 1] !== 'kind')) {
      const where = note + ' ' + at.join('.');
      const got = made(withValue(model, at, model[at[0]] === undefined ? HOSTILE : at.reduce((o, k) => o[k], model) + HOSTILE));
      for (const part of ['flow', 'parts']) {
        const t = tree(got[part]);
        assert.ok(!t.some((e) => /^script|[[ ]on/.test(e)), where + ': a script or handler in the ' + part);
        if (MATH_KEYS.has(at[at.length - 1])) {
          assert.deepEqual(outsideMath(counts(t)), outsideMath(baseTree[part]), where + ': the ' + part + ' tree changed');
        } else if (TEXT_KEYS.has(at[at.length - 1])) {
          assert.deepEqual(counts(t), baseTree[part], where + ': the ' + part + ' tree changed');
        } else {
          // A value that fails its check is left out or falls back (an unknown
          // style is a body paragraph, picture data that is not base64 the
          // placeholder over an empty original): no more elements but spans,
          // no new names.
          assert.ok(t.filter((e) => !e.startsWith('span[')).length <= baseSize[part], where + ': more elements in the ' + part);
          for (const e of t) {
            const [tag, names] = e.slice(0, -1).split('[');
            assert.ok(tag === 'p' || baseTags[part].has(tag), where + ': <' + tag + '> is new in the ' + part);
            for (const name of names.split(' ').filter(Boolean)) assert.ok(FALLBACK_NAMES.has(name) || baseNames[part].has(name), where + ': ' + name + ' is new in the ' + part);
          }
        }
      }
      // The stylesheet: no angle bracket, and no rule more than the model's own.
      assert.doesNotMatch(got.css, /<|ran=1/, where + ': the stylesheet took the text');
      assert.ok(got.css.split('{').length <= base.css.split('{').length && got.css.split('}').length <= base.css.split('}').length, where + ': a rule more');
    }
  }
});

test('links that run or reach outside come out as text, both ways', () => {
  for (const link of ['javascript:alert(1)', 'JavaScript:alert(1)', 'file:///etc/passwd', 'data:text/html,<script>1</script>', 'vbscript:x', '//evil.example/']) {
    const html = M.toFlow({ blocks: [{ kind: 'p', runs: [{ text: 'click', link: link }] }] });
    assert.doesNotMatch(html, /<a\b/, link);
    assert.match(html, />click</, link);
    const runs = plain(M.fromFlow(flowOf('<p><a href="' + M.esc(link) + '">click</a></p>'), {}).blocks[0].runs);
    assert.deepEqual(runs, [{ text: 'click' }], link);
  }
  for (const link of ['https://example.org/a?b=1&c=2', 'http://example.org', 'mailto:a@example.org', '#_Toc1']) {
    const html = M.toFlow({ blocks: [{ kind: 'p', runs: [{ text: 'go', link: link }] }] });
    assert.equal(plain(M.fromFlow(flowOf(html), {}).blocks[0].runs)[0].link, link);
  }
  // A link to a paragraph of the document follows the paragraph to the id
  // the page gives it, the link written before its paragraph or after it.
  const html = M.toFlow({ blocks: [{ kind: 'p', runs: [{ text: 'see', link: '#chapter_two' }] },
    { kind: 'p', id: 'chapter_two', runs: [{ text: 'Chapter two' }] }, { kind: 'p', runs: [{ text: 'back', link: '#chapter_two' }] }] });
  const read = plain(M.fromFlow(flowOf(html), {})).blocks;
  assert.ok(read[1].id && read[1].id !== 'chapter_two', read[1].id);
  assert.equal(read[0].runs[0].link, '#' + read[1].id);
  assert.equal(read[2].runs[0].link, '#' + read[1].id);
});

test('nesting past 64 lists or tables is taken as text both ways, and a lone surrogate never leaves the page', () => {
  let cell = { runs: [{ text: 'deepest' }] };
  for (let i = 0; i < 200; i++) cell = { runs: [], blocks: [{ kind: 'table', rows: [[cell]] }] };
  const html = M.toFlow({ blocks: [{ kind: 'table', rows: [[cell]] }] });
  assert.match(html, /deepest/, 'the text below the limit is written as a paragraph');
  assert.ok((html.match(/<table/g) || []).length <= 64);

  const deepFlow = '<ul><li>x'.repeat(300) + '</li></ul>'.repeat(300) + '<table><tr><td>'.repeat(300) + 'cell' + '</td></tr></table>'.repeat(300);
  const read = plain(M.fromFlow(flowOf(deepFlow), {}));
  assert.equal(read.blocks.length, 2);
  assert.ok(JSON.stringify(read).includes('cell'), 'the deepest cell is kept as text');

  const lone = plain(M.fromFlow(flowOf('<p>a\uD800b</p><ol class="s-footnotes"><li data-note-id="n\uDC00">x\uDFFF</li></ol>'), { title: 't\uD83D' }));
  assert.equal(lone.blocks[0].runs[0].text, 'a\uFFFDb');
  assert.equal(lone.title, 't\uFFFD');
  assert.ok(JSON.stringify(lone.notes).isWellFormed());
});

test('reading never throws: random markup of the model`s own vocabulary with broken values', () => {
  // A fixed seed, so a failure can be replayed.
  let seed = 20261217;
  const rnd = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const pick = (a) => a[rnd(a.length)];
  const TAGS = ['p', 'div', 'span', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'td', 'th', 'img', 'br', 'h2', 'section', 'nav',
    'details', 'summary', 'sup', 'del', 'ins', 'a', 'b', 'colgroup', 'col', 'svg', 'hr'];
  const ATTRS = ['class', 'style', 'data-orvelpage-level', 'data-orvelpage-hang', 'data-orvelpage-crop', 'data-orvelpage-rotate', 'data-orvelpage-flip',
    'data-orvelpage-borders', 'data-orvelpage-under', 'data-orvelpage-sdt', 'data-orvelpage-sdt-wrap', 'data-orvelpage-field-code', 'data-orvelpage-toc-result',
    'data-orvelpage-toc-instr', 'data-orvelpage-toc-print', 'data-orvelpage-bib-entries', 'data-orvelpage-bib-original', 'data-orvelpage-bib-print',
    'data-cite', 'data-cite-locators', 'data-field', 'data-xref', 'data-note-id', 'data-orvelpage-float', 'data-orvelpage-cell-mar', 'data-orvelpage-mar',
    'data-orvelpage-tabs', 'data-orvelpage-number-list', 'data-orvelpage-number-at', 'colspan', 'rowspan', 'start', 'type', 'src', 'data-orvelpage-original',
    'data-chart', 'data-png', 'data-orvelpage-shape', 'data-sidebar', 'data-columns', 'data-tex', 'dir', 'lang', 'href', 'data-comment', 'data-change'];
  const VALUES = ['', '1', '-1', '999999999999', 'NaN', '[', '[[1,"x"]]', '{"a":{"locator":5}}', 'single:4:auto|nil|x', 's-h2 s-figure', 's-columns',
    's-textbox', 's-shape', 's-chart', 's-equation', 's-math', 's-footnotes', 'footnote-ref', 'caption-label', 'xref', 'cite', 'page',
    'width:abcpx;aspect-ratio:0 / 0;line-height:1e400%;font-size:-3px', 'data:image/tiff;base64,', 'left:1e9 right:-0', '\uD800', 'rtl',
    'ADDIN EN.CITE', 'TOC \\o', '0123456789abcdef', '1,2,3', '[["a","<w:sdtPr>"]]'];
  const node = (depth) => {
    if (depth > 12 || rnd(4) === 0) return pick(['x', ' ', '\t', 'a\uDC00b', '&amp;']);
    const tag = pick(TAGS);
    let attrs = '';
    for (let i = rnd(4); i > 0; i--) attrs += ' ' + pick(ATTRS) + '="' + M.esc(pick(VALUES)) + '"';
    let inner = '';
    for (let i = rnd(4); i > 0; i--) inner += node(depth + 1);
    return '<' + tag + attrs + '>' + inner + '</' + tag + '>';
  };
  for (let round = 0; round < 300; round++) {
    let html = '';
    for (let i = 1 + rnd(5); i > 0; i--) html += node(0);
    const flow = flowOf(html);
    const before = flow.innerHTML;
    const model = M.fromFlow(flow, { title: pick(VALUES), sections: { a: { page: 5, lineNumbers: 'x' } }, headingNumbers: [] });
    assert.ok(JSON.stringify(model).isWellFormed(), html);
    assert.equal(flow.innerHTML, before, 'the reading changed the flow: ' + html);
    M.furnitureToModel({ header: '<div class="furniture"><div class="line">' + html + '</div></div>', footer: html }, parse);
    M.toFlow(JSON.parse(JSON.stringify(model)));
  }
});
