'use strict';
// The ribbon's pure decisions: what the fitter sheds first, how a wheel event
// becomes a zoom factor, how the boxes read the caret's formatting, the zoom
// modes, find and replace over the flow's text, and the selection commands.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { JSDOM } = require('jsdom');

const RibbonFit = require('../../page/shell/ribbon-fit.js');
const WheelZoom = require('../../page/shell/wheel-zoom.js');
const { editorModules } = require('../lib/editor-env.js');
const E = editorModules(['editor/core/frame.js', 'editor/ribbon/ribbon-state.js', 'editor/ribbon/find.js', 'editor/layout/zoom.js', 'editor/ribbon/painter.js']);
const { RibbonState } = E.EditorRibbonState;
const { FindText } = E.EditorFind;
const { ZoomMath } = E.EditorZoom;
const Painter = E.EditorPainter;
const Commands = require('../../page/commands/commands.js');

test('the fitter sheds above the floors first, lowest order first, and the floors last', () => {
  // Home's Font group (floor 2) beside its Paragraph group (floor 2).
  const font = [['painter', 1], ['sub', 2], ['sup', 3], ['clear', 4], ['strike', 5], ['bold', 12], ['italic', 10]];
  const para = [['out', 6], ['in', 7], ['justify', 9], ['left', 14], ['bullets', 13]];
  const items = [];
  font.forEach(([name, shed]) => items.push({ group: 'font', shed, index: items.length, name }));
  para.forEach(([name, shed]) => items.push({ group: 'para', shed, index: items.length, name }));
  const order = RibbonFit.shedPlan(items, { font: 2, para: 2 }).map((i) => items[i].name);
  assert.deepEqual(order, ['painter', 'sub', 'sup', 'clear', 'strike', 'out', 'in', 'justify',
    'italic', 'bold', 'bullets', 'left']);
  // Equal orders leave right to left; a floor below 1 counts as 1.
  const tie = [{ group: 'a', shed: 1, index: 0 }, { group: 'b', shed: 1, index: 1 }, { group: 'b', shed: 2, index: 2 }];
  assert.deepEqual(RibbonFit.shedPlan(tie, { a: 0, b: 1 }), [1, 0, 2]);
  // Fractional orders sort between whole ones.
  const frac = [{ group: 'g', shed: 6, index: 0 }, { group: 'g', shed: 5.5, index: 1 }, { group: 'g', shed: 5, index: 2 }];
  assert.deepEqual(RibbonFit.shedPlan(frac, { g: 1 }), [2, 1, 0]);
});

test('a wheel event becomes a zoom factor: notches for a mouse wheel, smooth for a pinch', () => {
  const cases = [
    // deltaY, deltaMode, expected factor
    [-100, 0, 1.1], [100, 0, 1 / 1.1], [-300, 0, Math.pow(1.1, 3)], [-1000, 0, Math.pow(1.1, 3)],
    [-10, 0, Math.exp(0.1)], [4, 0, Math.exp(-0.04)], [0, 0, 1],
    [-3, 1, Math.exp(0.48)], [-1, 2, Math.pow(1.1, 3)], [-120, 0, Math.pow(1.1, 1.2)],
  ];
  for (const [dy, mode, want] of cases) {
    assert.ok(Math.abs(WheelZoom.wheelFactor(dy, mode) - want) < 1e-12, `deltaY ${dy} mode ${mode}`);
  }
});

test('the wheel zoom clamps, keeps the point under the pointer still and obeys its enabled test', () => {
  let z = 1;
  const scroller = { scrollLeft: 100, scrollTop: 1000, getBoundingClientRect: () => ({ left: 50, top: 20 }) };
  let enabled = true;
  const w = WheelZoom.attach({ get: () => z, set: (v) => { z = v; }, min: 0.25, max: 2.5,
    scroller: () => scroller, enabled: () => enabled, noWindow: true });
  let prevented = 0;
  const ev = (deltaY, ctrlKey = true) => ({ deltaY, deltaMode: 0, ctrlKey, metaKey: false, clientX: 250, clientY: 220,
    preventDefault() { prevented++; } });
  assert.equal(w.handle(ev(-100, false)), false);
  assert.equal(prevented, 0);
  w.handle(ev(-100));
  assert.ok(Math.abs(z - 1.1) < 1e-12);
  // The content point under the pointer (100 + 200, 1000 + 200) scales by 1.1.
  assert.ok(Math.abs(scroller.scrollLeft - (300 * 1.1 - 200)) < 1e-9);
  assert.ok(Math.abs(scroller.scrollTop - (1200 * 1.1 - 200)) < 1e-9);
  for (let i = 0; i < 20; i++) w.handle(ev(-300));
  assert.equal(z, 2.5);
  const top = scroller.scrollTop;
  w.handle(ev(-300));                          // at the limit: nothing moves
  assert.equal(scroller.scrollTop, top);
  enabled = false;
  const before = prevented;
  w.handle(ev(300));
  assert.equal(z, 2.5, 'refused while disabled');
  assert.equal(prevented, before + 1, "the engine's own zoom is stopped all the same");
});

test('font and size at the caret read as the boxes show them', () => {
  const families = [
    ["'Noto Sans', 'Segoe UI', sans-serif", 'Noto Sans'], ['"Times New Roman", serif', 'Times New Roman'],
    ['Georgia', 'Georgia'], ['', ''], ['  Inter , system-ui', 'Inter'], ['-webkit-standard', ''],
  ];
  for (const [list, want] of families) assert.equal(RibbonState.firstFamily(list), want);
  assert.equal(RibbonState.cssFamily("Ma'am Sans"), "'Ma\\'am Sans'");
  assert.equal(RibbonState.points(14), 10.5);
  assert.equal(RibbonState.points(16), 12);
  assert.equal(RibbonState.points(13.5), 10);
  const installed = new Set(['noto sans', 'dejavu serif']);
  assert.equal(RibbonState.familyMissing('Calibri', installed), true);
  assert.equal(RibbonState.familyMissing('DejaVu Serif', installed), false);
  assert.equal(RibbonState.familyMissing('serif', installed), false, 'generic families are never missing');
  assert.equal(RibbonState.familyMissing('Calibri', null), false, 'unknown until the families are listed');
  const aligns = [['start', 'left'], ['-webkit-auto', 'left'], ['end', 'right'], ['justify', 'justify'], ['center', 'center']];
  for (const [css, want] of aligns) assert.equal(RibbonState.alignmentOf(css), want);
});

test('the paragraph boxes choose an option within its tolerance or say the value', () => {
  const lines = ['', '1', '1.15', '1.5', '2'];
  const first = ['', '0', '1.5em', '-1.5em'];
  const space = ['', '0', '0.55', '1'];
  const cases = [
    ['line-height', lines, 1.2, { value: '', label: '1.2' }],      // 1.15 is 0.05 away
    ['line-height', lines, 1.16, { value: '1.15', label: 'Lines' }],
    ['line-height', lines, null, { value: '', label: 'Lines' }],
    ['first-line', first, 0, { value: '0', label: 'Line 1' }],
    ['first-line', first, -1.5, { value: '-1.5em', label: 'Line 1' }],
    ['first-line', first, 0.8, { value: '', label: '0.8 em' }],
    ['first-line', ['', '1.5em'], 0, { value: '', label: 'Flush' }],
    ['space-after', space, 0.3, { value: '', label: '0.3 em' }],
    ['space-after', space, 0.57, { value: '0.55', label: 'Space' }],
  ];
  for (const [id, opts, v, want] of cases) assert.deepEqual(RibbonState.spacingChoice(id, opts, v), want, `${id} ${v}`);
  const cs = { fontSize: '16px', lineHeight: 'normal', textIndent: '24px', marginBottom: '0px' };
  assert.deepEqual(RibbonState.spacingOf(cs), { 'line-height': 1.2, 'first-line': 1.5, 'space-after': 0 });
  assert.deepEqual(RibbonState.spacingOf({ ...cs, fontSize: '0px' }), { 'line-height': null, 'first-line': null, 'space-after': null });
});

test('zoom limits and the fit modes', () => {
  assert.equal(ZoomMath.clamp(3), 2.5);
  assert.equal(ZoomMath.clamp(0.1), 0.25);
  assert.equal(ZoomMath.clamp(1.4000000000000001 + 0.1), 1.5);
  assert.equal(ZoomMath.clamp('x'), 1);
  const near = (a, b, what) => assert.ok(Math.abs(a - b) < 1e-6, `${what}: ${a} is not ${b}`);
  const base = { zoom: 1, viewWidth: 1056, viewHeight: 832, frameWidth: 794, pageHeight: 1123, across: 1 };
  assert.equal(ZoomMath.effective(base), 1);
  near(ZoomMath.effective({ ...base, fitWidth: true }), 1000 / 794, 'fit width');
  // Two pages and one 24-pixel gutter share the room.
  near(ZoomMath.effective({ ...base, fitWidth: true, across: 2 }), (1056 - 56 - 24) / 2 / 794, 'two pages');
  near(ZoomMath.effective({ ...base, fitPage: true }), 800 / 1123, 'fit page');
  assert.equal(ZoomMath.effective({ ...base, fitWidth: true, viewWidth: 20000 }), 2.5);
  // A side pane shows a page that no longer fits smaller, never larger.
  near(ZoomMath.effective({ ...base, zoom: 2, paneFit: true, paneOpen: true }), 1000 / 794, 'beside a pane');
  assert.equal(ZoomMath.effective({ ...base, zoom: 0.5, paneFit: true, paneOpen: true }), 0.5);
  assert.equal(ZoomMath.effective({ ...base, zoom: 2, paneFit: true, paneOpen: false }), 2);
  assert.equal(ZoomMath.effective({ ...base, zoom: 2, paneFit: true, paneOpen: true, viewWidth: 50 }), 2, 'no room: keep it');
  assert.equal(ZoomMath.effective({ ...base, zoom: 2, paneFit: true, paneOpen: true, viewWidth: 100 }), 0.25);
  // A spread at a chosen factor is shrunk to fit the window, never enlarged.
  near(ZoomMath.effective({ ...base, across: 2 }), (1056 - 56 - 24) / 2 / 794, 'a spread at 100%');
  assert.equal(ZoomMath.effective({ ...base, zoom: 0.5, across: 2 }), 0.5);
  assert.equal(ZoomMath.listValue(true, false, 1), 'fit');
  assert.equal(ZoomMath.listValue(false, true, 1), 'page');
  assert.equal(ZoomMath.listValue(false, false, 1.25), '1.25');
  // The line at the top stays at the top: 1000 scaled pixels at 1 is 2000 at 2.
  assert.equal(ZoomMath.keepTop(1000, 1, 2), 2000);
  assert.equal(ZoomMath.keepTop(1000, 2, 0.5), 250);
});

test('find counts overlapping matches, wraps round and folds case without moving offsets', () => {
  const cases = [
    // text, query, from, matchCase, expected { start, ordinal, count } or null
    ['aaa', 'aa', 0, false, { start: 0, ordinal: 1, count: 2 }],
    ['aaa', 'aa', 2, false, { start: 0, ordinal: 1, count: 2 }],   // wraps
    ['aaa', 'aa', 1, false, { start: 1, ordinal: 2, count: 2 }],
    ['The Page and the page', 'page', 0, false, { start: 4, ordinal: 1, count: 2 }],
    ['The Page and the page', 'page', 0, true, { start: 17, ordinal: 1, count: 1 }],
    ['The Page', 'PAGE', 0, true, null],
    ['x word', ' word', 0, false, { start: 1, ordinal: 1, count: 1 }],
    ['short', 'o', 99, false, { start: 2, ordinal: 1, count: 1 }],   // past the end of a shorter text
    // The dotted capital I grows when lowered; folding keeps it one unit so
    // the match after it is still at its true offset.
    ['\u0130stanbul kat', 'kat', 0, false, { start: 9, ordinal: 1, count: 1 }],
    ['\u0130stanbul KAT', 'kat', 0, false, { start: 9, ordinal: 1, count: 1 }],
    ['ab\u0000\u0000ab', 'ab', 1, false, { start: 4, ordinal: 2, count: 2 }],
    ['abc', '', 0, false, null],
  ];
  for (const [text, q, from, mc, want] of cases) {
    const m = FindText.find(text, q, from, mc);
    if (!want) { assert.equal(m, null, `${q} in ${text}`); continue; }
    assert.deepEqual({ start: m.start, ordinal: m.ordinal, count: m.count }, want, `${q} in ${JSON.stringify(text)} from ${from}`);
    assert.equal(m.end, m.start + q.length);
  }
  for (const s of ['\u0130I\u0131', 'ẞtraße', '\u{10400}x', 'ΣΑΣ']) assert.equal(FindText.fold(s).length, s.length, s);
});

test('replace all replaces left to right without overlap, literally', () => {
  const cases = [
    ['aaa', 'aa', 'b', false, 'ba', 1],
    ['a.b axb', 'a.b', 'X', false, 'X axb', 1],
    ['cost', 'cost', '$&', false, '$&', 1],
    ['Page page PAGE', 'page', 'leaf', false, 'leaf leaf leaf', 3],
    ['Page page PAGE', 'page', 'leaf', true, 'Page leaf PAGE', 1],
    ['aaaa', 'a', 'aa', false, 'aaaaaaaa', 4],       // never searches inside what it put in
    ['nothing', 'zz', 'y', false, 'nothing', 0],
    ['\u0130x \u0130x', 'x', 'y', false, '\u0130y \u0130y', 2],
  ];
  for (const [s, q, r, mc, want, count] of cases) {
    assert.deepEqual(FindText.replaceText(s, q, r, mc), { text: want, count }, `${q} -> ${r} in ${s}`);
  }
});

function flowDoc(html) {
  const dom = new JSDOM('<div id="flow">' + html + '</div>');
  return { doc: dom.window.document, flow: dom.window.document.getElementById('flow') };
}

test("the flow's text keeps hidden text's length, leaves generated text out and maps offsets back", () => {
  const { flow } = flowDoc('<p>ab<b>cd</b></p><div data-orvelpage-generated="notes">NOTE</div>' +
    '<p>e<span data-orvelpage-hidden="1">fg<i>h</i></span>ij</p>');
  const index = FindText.indexFlow(flow);
  assert.equal(index.text, 'abcde\u0000\u0000\u0000ij');
  const at = (o, f) => { const p = FindText.positionAt(index, o, f); return [p.node.data, p.offset]; };
  assert.deepEqual(at(2, true), ['cd', 0]);      // a match starting at a boundary starts in the later node
  assert.deepEqual(at(2, false), ['ab', 2]);     // one ending there ends in the earlier
  assert.deepEqual(at(0, false), ['ab', 0]);
  assert.deepEqual(at(99, false), ['ij', 2]);
  assert.deepEqual(at(9, true), ['ij', 1]);
  assert.equal(FindText.find(index.text, 'fg', 0, false), null, 'hidden text is never found');
  assert.equal(FindText.find(index.text, 'note', 0, false), null, 'generated text is never searched');
  assert.equal(FindText.positionAt(FindText.indexFlow(flowDoc('<p><br></p>').flow), 0, true), null);
});

test("Find and Replace all pass over the footnotes kept undrawn in the flow, whose drawn copies are generated", () => {
  const { flow } = flowDoc('<p>Body word<sup data-note-id="n1">1</sup></p>' +
    '<ol class="s-footnotes" data-note-kind="foot"><li data-note-id="n1">Note word</li></ol>' +
    '<ol class="s-footnotes" data-note-kind="end"><li data-note-id="e1">End word</li></ol>');
  const index = FindText.indexFlow(flow);
  assert.equal(FindText.find(index.text, 'Note', 0, false), null, 'a stored footnote cannot be selected unseen');
  assert.ok(FindText.find(index.text, 'End', 0, false), 'endnotes are drawn where they stand and are found');
  const seen = [];
  FindText.eachText(flow, (node, hidden) => { if (!hidden) seen.push(node.data); });
  assert.deepEqual(seen, ['Body word', '1', 'End word']);
});

test('word count folds white space and leaves out what is not read as text', () => {
  const cases = [
    ['<p>Hello  world</p>', 2, 11],
    ['', 0, 0],
    ['<p>   </p>', 0, 0],
    ['<p>one</p><p>two</p>', 2, 6],               // a paragraph's end parts words but is no character
    ['<p>one</p><p>two</p><p>x</p><p>y</p>', 4, 8], // two new one-word paragraphs add two words
    ['<p>wo<b>r</b><i>ds</i> here<br>there</p>', 3, 15], // inline marks join, a line break parts
    ['<ul><li>a</li><li>b</li></ul><table><tbody><tr><td>c</td><td>d</td></tr></tbody></table>', 4, 4],
    ['<p>kept <ins data-change="1">added</ins> <del data-change="2">gone</del>end</p>', 3, 14],
    ['<p>a <span data-orvelpage-hidden="1">secret</span>b</p><div data-orvelpage-generated="gap">Page 2</div>', 2, 3],
    ['<p>x</p><div class="s-chart"><svg><text>Axis</text></svg></div><p>y <svg><text>z</text></svg></p>', 2, 2],
    ['<p>tab\there\nnew\u00a0line</p>', 4, 17],
    ['lead <b>in</b><p> one </p>mid<i>dle</i> <p>two</p> end', 6, 26], // the flow's own text and inline children
    ['<p>a </p><p> b</p>', 2, 3],                   // white space either side of an edge is one
  ];
  for (const [html, words, chars] of cases) {
    const { doc, flow } = flowDoc(html);
    Commands.init(flow, doc);
    assert.deepEqual(Commands.wordCount(), { words, chars }, html);
  }
  Commands.init(null);
  assert.deepEqual(Commands.wordCount(), { words: 0, chars: 0 });
});

// The command layer loaded again, every file of page/commands/ anew, beside the
// one already loaded (whose objects are put back as they were).
function freshCommands() {
  const dir = path.join(__dirname, '..', '..', 'page', 'commands') + path.sep;
  const names = Object.keys(globalThis).filter((n) => /^Commands/.test(n));
  const kept = Object.fromEntries(names.map((n) => [n, globalThis[n]]));
  const cached = Object.keys(require.cache).filter((k) => k.startsWith(dir));
  const keptCache = Object.fromEntries(cached.map((k) => [k, require.cache[k]]));
  for (const n of names) delete globalThis[n];
  for (const k of cached) delete require.cache[k];
  try {
    return require(path.join(dir, 'commands.js'));
  } finally {
    Object.assign(globalThis, kept);
    Object.assign(require.cache, keptCache);
  }
}

test('the word count after edits of every kind matches a count made afresh', async () => {
  const html = '<p>one two</p><h2>Head <b>ing</b></h2><ul><li>a b</li><li>c</li></ul>' +
    '<p>x <span>y</span></p><div data-orvelpage-generated="gap">Page 2</div><p>last words here</p>';
  const { doc, flow } = flowDoc(html);
  Commands.init(flow, doc);
  // A second copy of the command layer, so the count afresh shares nothing with the kept one.
  const Afresh = freshCommands();
  const fresh = () => {
    const copy = flowDoc(flow.innerHTML);
    Afresh.init(copy.flow, copy.doc);
    return Afresh.wordCount();
  };
  const edits = [
    ['typing into a word', () => flow.querySelector('p').firstChild.insertData(3, 'xyz')],
    ['typing a space', () => flow.querySelector('p').firstChild.insertData(1, ' ')],
    ['a new text node in a mark', () => flow.querySelector('h2 b').appendChild(doc.createTextNode(' more'))],
    ['a list item removed', () => flow.querySelector('li').remove()],
    ['a block hidden', () => flow.children[3].setAttribute('data-orvelpage-hidden', '1')],
    ['a block shown again', () => flow.children[3].removeAttribute('data-orvelpage-hidden')],
    ['a block taken out and put back changed', () => {
      const last = flow.lastElementChild;
      last.remove();
      last.firstChild.data = 'changed while out';
      flow.insertBefore(last, flow.firstChild);
    }],
    ['a paragraph made of the flow itself', () => { flow.innerHTML = '<p>all new</p>'; }],
  ];
  assert.deepEqual(Commands.wordCount(), fresh(), 'before any edit');
  for (const [what, change] of edits) {
    change();
    // The engine's own order: the edit, then counts read in a later task.
    await new Promise((r) => setTimeout(r, 0));
    assert.deepEqual(Commands.wordCount(), fresh(), what);
  }
  Commands.init(null);
});

test('select all and select similar formatting', () => {
  const { doc, flow } = flowDoc('<p class="s-body">1</p><p class="s-body">2</p><p class="s-body">3</p>' +
    '<h2 class="s-h2">H</h2><p class="s-body">4</p><p class="s-body x">5</p><p class="s-body">6</p>');
  Commands.init(flow, doc);
  assert.equal(Commands.selectAll(), 7);
  const sel = doc.defaultView.getSelection();
  assert.equal(sel.getRangeAt(0).toString(), '123H456');
  const caretIn = (block) => {
    const r = doc.createRange();
    r.setStart(block.firstChild, 0);
    sel.removeAllRanges();
    sel.addRange(r);
  };
  caretIn(flow.children[1]);
  assert.deepEqual(Commands.selectSimilar(), { count: 3, elsewhere: 2 });
  assert.equal(sel.getRangeAt(0).toString(), '123');
  // Again, with the range now starting at the flow between blocks.
  assert.deepEqual(Commands.selectSimilar(), { count: 3, elsewhere: 2 });
  assert.equal(sel.getRangeAt(0).toString(), '123');
  // A second class makes another style.
  caretIn(flow.children[5]);
  assert.deepEqual(Commands.selectSimilar(), { count: 1, elsewhere: 0 });
  sel.removeAllRanges();
  assert.deepEqual(Commands.selectSimilar(), { count: 0, elsewhere: 0 });
});

test('the painter paints on the keys that finish a selection', () => {
  const cases = [
    [{ key: 'ArrowRight', shiftKey: true }, true], [{ key: 'End', shiftKey: true }, true],
    [{ key: 'a', ctrlKey: true }, true], [{ key: 'A', metaKey: true }, true],
    [{ key: 'ArrowRight' }, false], [{ key: 'x', shiftKey: true }, false], [{ key: 'Shift', shiftKey: true }, false],
  ];
  for (const [ev, want] of cases) assert.equal(Painter.isPaintKey(ev), want, JSON.stringify(ev));
});
