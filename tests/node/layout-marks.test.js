'use strict';
// The pure parts of wrapping, tab stops and the layout stamp: place texts,
// attributes and styles of a wrap, the polygon of a tight wrap, reading a wrap
// back from a style; the stop grammar and the next stop; the rules digest's
// canonical plan and the comparison of two stamps.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const PageWrap = require('../../page/wrap.js');
const PageTabs = require('../../page/tabs.js');
const LayoutStamp = require('../../page/layout-stamp.js');

const doc = new JSDOM('<!doctype html><body></body>').window.document;
function img(attrs, style) {
  const node = doc.createElement('img');
  for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
  if (style) node.setAttribute('style', style);
  return node;
}

test('place texts write hundredths and read back alignments, offsets and bare bases', () => {
  const cases = [
    [{ from: 'column', offset: 12.346 }, 'column:offset:12.35'],
    [{ from: 'page', align: 'right' }, 'page:align:right'],
    [{ offset: 3 }, ':offset:3'],
    [null, ''],
  ];
  for (const [p, text] of cases) assert.equal(PageWrap.posText(p), text, JSON.stringify(p));
  const reads = [
    ['from:align:right', { from: 'from', align: 'right', offset: 0 }],
    ['margin:offset:96', { from: 'margin', offset: 96 }],
    ['margin:offset:lots', { from: 'margin', offset: 0 }],
    ['paragraph', { from: 'paragraph', offset: 0 }],
    ['', { from: '', offset: 0 }],
    [null, { from: '', offset: 0 }],
  ];
  for (const [text, p] of reads) assert.deepEqual(PageWrap.posParse(text), p, String(text));
});

test('attributes name only what differs from the defaults', () => {
  const bare = { mode: 'square', side: '', dist: [0, 0, 0, 0], h: { from: '', offset: 0 }, v: { from: '', offset: 0 }, extra: '' };
  assert.deepEqual(PageWrap.attrsOf(bare), { 'data-wrap': 'square' });
  assert.deepEqual(PageWrap.attrsOf(Object.assign({}, bare, { mode: 'sideways' })), {});
  assert.deepEqual(PageWrap.attrsOf({
    mode: 'tight', side: 'left', dist: [1.234, 0, 9, 0], h: { from: 'page', align: 'center' }, v: { from: 'margin', offset: 7 },
    extra: '{"a":1}',
  }), {
    'data-wrap': 'tight', 'data-wrap-side': 'left', 'data-wrap-dist': '1.23,0,9,0', 'data-anchor-h': 'page:align:center',
    'data-anchor-v': 'margin:offset:7', 'data-docx-anchor': '{"a":1}',
  });
});

test('styles: the float side, the text side\'s gap, top and bottom placing, out of the flow', () => {
  const square = (side, h, opts) => PageWrap.styleFor({ mode: 'square', side, dist: [1, 2, 3, 4], h, v: {} }, opts);
  assert.deepEqual(square('left', {}), { float: 'right', 'margin-top': '1px', 'margin-bottom': '2px', 'margin-left': '3px', 'margin-right': '0px' });
  assert.deepEqual(square('right', {}), { float: 'left', 'margin-top': '1px', 'margin-bottom': '2px', 'margin-left': '0px', 'margin-right': '4px' });
  assert.equal(square('both', { align: 'outside' }).float, 'right');
  assert.equal(square('both', { align: 'center' }).float, 'left');
  // No alignment: the offset and half the width past the column's middle floats right.
  assert.equal(square('both', { offset: 200 }, { colWidth: 600, width: 300 }).float, 'right');
  assert.equal(square('both', { offset: 100 }, { colWidth: 600, width: 300 }).float, 'left');
  assert.equal(square('both', { offset: 200 }).float, 'left', 'without a column width');

  const tb = (h) => PageWrap.styleFor({ mode: 'top-bottom', dist: [5, 6, 0, 0], h, v: {} });
  assert.deepEqual(tb({ align: 'left' }), { clear: 'both', 'margin-top': '5px', 'margin-bottom': '6px', 'margin-left': '0px', 'margin-right': 'auto' });
  assert.deepEqual(tb({ align: 'right' }), { clear: 'both', 'margin-top': '5px', 'margin-bottom': '6px', 'margin-left': 'auto', 'margin-right': '0px' });
  assert.equal(tb({ offset: 40 })['margin-left'], '40px');
  assert.equal(tb({ align: 'center' })['margin-left'], 'auto');

  assert.deepEqual(PageWrap.styleFor({ mode: 'behind', dist: [9, 9, 9, 9], h: {}, v: {} }), {
    position: 'absolute', 'z-index': '-1', left: '0px', top: '0px',
    'margin-top': '0px', 'margin-bottom': '0px', 'margin-left': '0px', 'margin-right': '0px',
  });
  assert.equal(PageWrap.styleFor({ mode: 'front', h: {}, v: {} })['z-index'], '1');
});

test('a tight wrap\'s polygon maps Word\'s 21600 square to percentages; a bad one draws square', () => {
  const tight = (extra) => ({ mode: 'tight', side: 'right', dist: [0, 0, 0, 8], h: {}, v: {}, extra });
  assert.equal(PageWrap.shapeFor(tight('{"poly":[[0,0],[21600,0],[21600,21600]]}')), 'polygon(0% 0%, 100% 0%, 100% 100%)');
  assert.equal(PageWrap.shapeFor(tight('{"poly":[[0,0],[10800,1],[0,21600]]}')), 'polygon(0% 0%, 50% 0%, 0% 100%)');
  const style = PageWrap.styleFor(tight('{"poly":[[0,0],[21600,0],[21600,21600]]}'));
  assert.equal(style['shape-outside'], 'polygon(0% 0%, 100% 0%, 100% 100%) border-box');
  assert.equal(style['shape-margin'], '8px');
  const many = JSON.stringify({ poly: Array.from({ length: 4097 }, (_, i) => [i, i]) });
  const bad = ['not json', '{"poly":[[0,0],[1,1]]}', '{"poly":[[0,0],[1,"1"],[2,2]]}', '{"poly":[[0,0],[1],[2,2]]}',
    '{"poly":[[0,0],[1,1],[2,null]]}', '{"poly":"x"}', many, ''];
  for (const extra of bad) {
    assert.equal(PageWrap.shapeFor(tight(extra)), '', extra.slice(0, 40));
    assert.equal(PageWrap.styleFor(tight(extra))['shape-outside'], undefined);
  }
  assert.equal(PageWrap.shapeFor(Object.assign(tight('{"poly":[[0,0],[1,1],[2,2]]}'), { mode: 'square' })), '', 'square has no polygon');
});

test('a wrap is read from attributes, else from a style alone', () => {
  const w = PageWrap.fromImg(img({ 'data-wrap': 'square', 'data-wrap-dist': '1,x', 'data-anchor-h': 'page:align:right' }));
  assert.deepEqual(w, { mode: 'square', side: '', dist: [1, 0, 0, 0], h: { from: 'page', align: 'right', offset: 0 },
    v: { from: '', offset: 0 }, extra: '' });
  const cases = [
    ['float: left; margin: 1px 2px 3px 4px', { mode: 'square', side: 'right', dist: [1, 3, 4, 2] }],
    ['float: right', { mode: 'square', side: 'left' }],
    ['position: absolute; z-index: -3; left: 10px; top: 20px', { mode: 'behind', h: { from: 'column', offset: 10 }, v: { from: 'page', offset: 20 } }],
    ['position: absolute; left: 10px', { mode: 'front' }],
    ['clear: both; margin: 4px 0px 5px auto', { mode: 'top-bottom', dist: [4, 5, 0, 0], h: { from: 'column', align: 'right', offset: 0 } }],
    ['clear: both; margin: 0 auto 0 0px', { mode: 'top-bottom', h: { from: 'column', align: 'left', offset: 0 } }],
    ['clear: both', { mode: 'top-bottom', h: { from: 'column', align: 'center', offset: 0 } }],
    ['width: 20px', null],
  ];
  for (const [style, want] of cases) {
    // An unknown data-wrap value is read as no attribute.
    const got = PageWrap.fromImg(img({ 'data-wrap': 'sideways' }, style));
    if (want === null) {
      assert.equal(got, null, style);
      continue;
    }
    for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, style + ' ' + k);
  }
});

test('apply writes the attributes and owned style, keeps other properties, and null takes everything off', () => {
  const node = img({ 'data-docx-anchor': '{"keep":1}' }, 'width: 120px; float: left; z-index: 4');
  PageWrap.apply(node, { mode: 'square', side: 'left', dist: [0, 0, 12, 0], h: {}, v: {} });
  assert.equal(node.getAttribute('data-wrap'), 'square');
  assert.equal(node.getAttribute('data-docx-anchor'), '{"keep":1}', 'a valid wrap keeps what Word said');
  assert.equal(node.style.width, '120px');
  assert.equal(node.style.cssFloat, 'right');
  assert.equal(node.style.zIndex, '', 'an owned property not in the new wrap is gone');
  PageWrap.apply(node, null);
  for (const a of ['data-wrap', 'data-wrap-side', 'data-wrap-dist', 'data-anchor-h', 'data-anchor-v', 'data-docx-anchor']) {
    assert.equal(node.hasAttribute(a), false, a);
  }
  assert.equal(node.getAttribute('style'), 'width: 120px;');
  const bare = img({}, 'float: left');
  PageWrap.apply(bare, null);
  assert.equal(bare.hasAttribute('style'), false, 'an emptied style attribute goes');
});

test('markup escapes attribute values and ends the base style in one semicolon', () => {
  const wrap = { mode: 'front', h: {}, v: {}, extra: '{"a":"<&\\""}' };
  const out = PageWrap.markup(wrap, 'width: 10px ;  ');
  assert.match(out, / data-docx-anchor="\{&quot;a&quot;:&quot;&lt;&amp;\\&quot;&quot;\}"/);
  assert.match(out, / style="width: 10px ;position:absolute;z-index:1;/);
  assert.equal(PageWrap.markup(null, 'width: 2px'), ' style="width: 2px"');
  assert.equal(PageWrap.markup(null, ''), '');
  assert.equal(PageWrap.withSemicolon('a:1;;  \n'), 'a:1;;');
  assert.equal(PageWrap.withSemicolon(''), ';');
  // Linear over a long run of blanks.
  const long = 'a:1' + ' '.repeat(400000) + 'x';
  const t0 = Date.now();
  assert.equal(PageWrap.withSemicolon(long).length, long.length + 1);
  assert.ok(Date.now() - t0 < 1000);
});

test('a stray outline is one the wrap does not provide', () => {
  assert.equal(PageWrap.strayShape(img({ 'data-wrap': 'square' }, 'shape-outside: circle()')), true);
  assert.equal(PageWrap.strayShape(img({ 'data-wrap': 'tight', 'data-docx-anchor': '{"poly":[[0,0],[1,0],[1,1]]}' },
    'shape-outside: circle()')), false);
  assert.equal(PageWrap.strayShape(img({}, 'width: 3px')), false);
});

test('tab stops: the grammar, bar stops dropped, sorted, at most 64', () => {
  const cases = [
    ['left:720 bar:1440 right:9000:dot', [{ kind: 'left', px: 48, leader: '' }, { kind: 'right', px: 600, leader: 'dot' }]],
    ['right:9000:dots left:123456 center:-1440 decimal:1440:middleDot', [
      { kind: 'center', px: -96, leader: '' }, { kind: 'decimal', px: 96, leader: 'middleDot' }]],
    ['LEFT:720 left:72.5 left:720:dot:x', []],
    ['', []],
  ];
  const p = doc.createElement('p');
  for (const [text, stops] of cases) {
    p.setAttribute('data-orvelpage-tabs', text);
    assert.deepEqual(PageTabs.stopsOf(p), stops, text);
  }
  p.setAttribute('data-orvelpage-tabs', Array.from({ length: 70 }, (_, i) => 'left:' + (70 - i) * 100).join(' '));
  const many = PageTabs.stopsOf(p);
  assert.equal(many.length, 64);
  assert.equal(many[0].px, 100 * 96 / 1440);
});

test('the next stop lies more than half a pixel past x; past the last, the default grid', () => {
  const stops = [{ kind: 'right', px: 600, leader: 'dot' }];
  const cases = [
    [[], 47.6, 48, 96],
    [[], 47.4, 48, 48],
    [[], 0, 3, 48],
    [[], 10, 0.5 * 96, 48],
    [stops, 599.4, 48, 600],
    [stops, 599.6, 48, 624],
  ];
  for (const [list, x, grid, at] of cases) assert.equal(PageTabs.nextStop(list, x, grid).px, at, `${x} on ${grid}`);
  assert.equal(PageTabs.nextStop(stops, 10, 48).leader, 'dot');
});

test('states that differ only in tab widths compare equal in plain markup', () => {
  const a = '<p data-orvelpage-tabs="left:720">a<span class="doc-tab" style="display: inline-block; width: 12px;" contenteditable="false" data-orvelpage-leader="dot">\t</span>b</p>';
  const b = '<p data-orvelpage-tabs="left:720">a<span class="doc-tab" style="display: inline-block; width: 40.5px;" contenteditable="false">\t</span>b</p>';
  assert.equal(PageTabs.plain(a), PageTabs.plain(b));
  assert.equal(PageTabs.plain(a), '<p data-orvelpage-tabs="left:720">a<span class="doc-tab">\t</span>b</p>');
});

test('the rules digest covers the canonical five-page plan, and moves with either half', async () => {
  const { css, plan } = LayoutStamp.rulesetInputs();
  assert.match(css, /--page-width: 210mm;/);
  assert.deepEqual(JSON.parse(plan), [
    [{ index: 0, offset: 0, height: 400, cut: null }, { index: 1, offset: 400, height: 600, cut: null }],
    [{ index: 2, offset: 0, height: 1, cut: null }, { index: 3, offset: 1, height: 999, cut: 999 }],
    [{ index: 3, offset: 0, height: 401, cut: null, continued: true }],
    [{ index: 4, offset: 0, height: 900, cut: null }, { index: 5, offset: 900, height: 100, cut: null }],
    [{ index: 6, offset: 0, height: 100, cut: null }, { index: 7, offset: 100, height: 300, cut: null }],
  ]);
  const digest = await LayoutStamp.ruleset();
  assert.match(digest, /^[0-9a-f]{64}$/);
  const crypto = require('node:crypto');
  assert.equal(digest, crypto.createHash('sha256').update(css + '\u0000' + plan).digest('hex'));
});

test('stamps compare field by field, and only on what both have', async () => {
  const a = await LayoutStamp.stamp({ size: 'A4', margins: [25, 25, 25, 25] }, { pageStarts: ['x', null, 'y'] });
  await new Promise((r) => setTimeout(r, 5));
  const b = await LayoutStamp.stamp({ size: 'A4', margins: [25, 25, 25, 25] }, { pageStarts: ['x', null, 'y'] });
  assert.deepEqual(Object.keys(a), ['fonts', 'sample', 'at', 'engine', 'ruleset', 'pages', 'page']);
  assert.deepEqual(a.page, { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] });
  assert.deepEqual(LayoutStamp.compare(a, b), [], 'the time alone is no difference');
  const with_ = (patch) => Object.assign({}, a, patch);
  const cases = [
    [with_({ ruleset: 'f'.repeat(64) }), [{ what: 'the layout rules', was: 'ffffffffffff', is: a.ruleset.slice(0, 12) }]],
    [with_({ engine: ' WebKitOld/1 ' }), [{ what: 'the browser engine', was: 'WebKitOld/1', is: a.engine }]],
    [with_({ engine: { name: 'WebKit', version: '2.40' } }), [{ what: 'the browser engine', was: 'WebKit 2.40', is: a.engine }]],
    [with_({ page: { size: 'Letter', orientation: 'portrait', margins: [25, 25, 25, 25] } }),
      [{ what: 'the page setup', was: 'Letter portrait 25/25/25/25', is: 'A4 portrait 25/25/25/25' }]],
    [with_({ pages: ['x', null, 'y', 'z'] }), [{ what: 'the number of pages', was: 4, is: 3 }]],
    [with_({ pages: ['q', null, 'r'] }), [{ what: 'where 2 pages break', was: 'as saved', is: 'differently now' }]],
    [with_({ pages: ['x', 'n', 'y'] }), [{ what: 'where 1 page breaks', was: 'as saved', is: 'differently now' }]],
    [with_({ pages: undefined }), []],
    [{ fonts: [{ role: 'body', resolved: 'Noto Sans' }] }, []],
    [null, []],
  ];
  for (const [saved, want] of cases) assert.deepEqual(LayoutStamp.compare(saved, a), want, JSON.stringify(saved).slice(0, 80));
  assert.deepEqual(LayoutStamp.compare(a, null), []);
  const fonts = LayoutStamp.compare({ fonts: [{ role: 'body', resolved: 'Noto Sans' }] }, { fonts: [{ role: 'body', resolved: 'DejaVu Sans' }] });
  assert.deepEqual(fonts, [{ what: 'the body font', was: 'Noto Sans', is: 'DejaVu Sans' }]);
});

test('without a digest facility the stamp fails with NO_DIGEST', async () => {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
  Object.defineProperty(globalThis, 'crypto', { value: undefined, configurable: true });
  try {
    await assert.rejects(LayoutStamp.stamp({}), (e) => e.code === 'NO_DIGEST' &&
      e.message === 'no crypto.subtle here, so a layout stamp cannot be computed');
  } finally {
    Object.defineProperty(globalThis, 'crypto', saved);
  }
});

test('the font probe: quoted names split, generic families answer as they are, absent faces are passed over', () => {
  assert.deepEqual(LayoutStamp.familiesOf('"Noto Sans", \'Segoe UI\', sans-serif'), ['Noto Sans', 'Segoe UI', 'sans-serif']);
  const widths = (present) => (family) => {
    const name = family.replace(/^"|"$/g, '');
    return present.includes(name) ? 100 + name.length : 50;
  };
  const stack = "'Noto Sans', 'Segoe UI', sans-serif";
  assert.equal(LayoutStamp.resolvedFace(stack, widths(['Noto Sans', 'Segoe UI'])), 'Noto Sans');
  assert.equal(LayoutStamp.resolvedFace(stack, widths(['Segoe UI'])), 'Segoe UI');
  assert.equal(LayoutStamp.resolvedFace(stack, widths([])), 'sans-serif');
  assert.equal(LayoutStamp.resolvedFace('Nowhere, ui-rounded', widths([])), 'ui-rounded');
  assert.equal(LayoutStamp.resolvedFace('Nowhere', widths([])), '');
});
