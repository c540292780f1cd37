'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Outline = require('../../page/outline.js');

const lv = (text, fmt = 'decimal', extra = {}) => Object.assign({ fmt, text, start: 1, legal: false }, extra);
const SIX = (over = {}) => [1, 2, 3, 4, 5, 6].map((k) => over[k] || lv(k === 1 ? '%1.' : '%1.' + Array.from({ length: k - 1 }, (_, j) => '%' + (j + 2)).join('.')));
const heads = (...levels) => levels.map((level) => ({ level, off: false }));

test('heading labels count through the levels as Word counts them', () => {
  const cases = [
    ['two levels', SIX({ 2: lv('%1.%2') }), heads('h1', 'h2', 'h2', 'h1', 'h2'), ['1.', '1.1', '1.2', '2.', '2.1']],
    ['a level that never restarts', SIX({ 1: lv('%1'), 2: lv('%1.%2', 'decimal', { restart: 0 }) }),
      heads('h1', 'h2', 'h1', 'h2'), ['1', '1.1', '2', '2.2']],
    ['a level that restarts only below level 1', SIX({ 1: lv('%1'), 2: lv('%2'), 3: lv('%3', 'decimal', { restart: 1 }) }),
      heads('h1', 'h3', 'h2', 'h3', 'h1', 'h3'), ['1', '1', '1', '2', '2', '1']],
    ['upper letters past Z', SIX({ 1: lv('%1', 'upperLetter') }), heads(...Array(27).fill('h1')),
      'ABCDEFGHIJKLMNOPQRSTUVWXYZ'.split('').concat('AA')],
    ['decimal zero', SIX({ 1: lv('%1', 'decimalZero') }), heads(...Array(10).fill('h1')),
      ['01', '02', '03', '04', '05', '06', '07', '08', '09', '10']],
    ['lower Roman and a start of 0', SIX({ 1: lv('%1)', 'lowerRoman', { start: 4 }) }), heads('h1', 'h1', 'h1'), ['iv)', 'v)', 'vi)']],
    ['legal numbering writes every place in decimal', SIX({ 1: lv('%1', 'upperRoman'), 2: lv('%1.%2', 'decimal', { legal: true }) }),
      heads('h1', 'h2'), ['I', '1.1']],
    ['an empty level text and the none format', SIX({ 1: lv(''), 2: lv('(%2)', 'none') }), heads('h1', 'h2'), ['', '()']],
    ['a bad start counts from 1', SIX({ 1: lv('%1', 'decimal', { start: -3 }) }), heads('h1'), ['1']],
  ];
  for (const [name, levels, hs, want] of cases) assert.deepEqual(Outline.numberLabels(levels, hs), want, name);
  // Without six levels nothing is numbered.
  assert.deepEqual(Outline.numberLabels([lv('%1')], heads('h1')), ['']);
});

test('marks on a heading set, skip and redirect its count', () => {
  const levels = SIX({ 1: lv('%1'), 2: lv('%1.%2') });
  const other = SIX({ 1: lv('A%1', 'upperLetter') });
  const hs = [
    { level: 'h1', off: false, at: 5 }, { level: 'h1', off: false }, { level: 'h1', off: true },
    { level: 'h1', off: false, numLevel: 2 }, { level: 'h1', off: false, list: 1 }, { level: 'h2', off: false, list: 7 },
    { level: 'title', off: false },
  ];
  assert.deepEqual(Outline.numberLabels(levels, hs, [other]), ['5', '6', '', '6.1', 'AA', '6.2', '']);
  // Letters and Roman numerals that would run past 64 characters are written in decimal.
  const letters = SIX({ 1: lv('%1', 'lowerLetter') });
  assert.deepEqual(Outline.numberLabels(letters, [{ level: 'h1', at: 26 * 64 }, { level: 'h1' }]), ['z'.repeat(64), '1665']);
  const romans = SIX({ 1: lv('%1', 'upperRoman') });
  assert.deepEqual(Outline.numberLabels(romans, [{ level: 'h1', at: 999999 }]), ['999999']);
});

function flowOf(html) {
  const dom = new JSDOM('<!doctype html><body><div id="flow">' + html + '</div><div id="list"></div><span id="count"></span></body>');
  const d = dom.window.document;
  return { doc: d, flow: d.getElementById('flow'), list: d.getElementById('list'), count: d.getElementById('count') };
}

test('the scan lists headings with their numbers and counts paragraphs that only step a level', () => {
  Outline.setNumbering(SIX({ 1: lv('%1.'), 2: lv('%1.%2') }), []);
  const { flow } = flowOf('<h1 class="s-title">T</h1><h2 class="s-h1">Intro</h2><p class="s-body" data-orvelpage-number-step="1">x</p>' +
    '<h2 class="s-h1">Next</h2><div data-orvelpage-generated="1"><h2 class="s-h1">furniture</h2></div>' +
    '<h3 class="s-h2" data-orvelpage-cont="1">cut</h3><h3 class="s-h2" data-orvelpage-nonumber="">Aside</h3>' +
    '<h3 class="s-h2">   </h3><div class="s-columns"><h3 class="s-h2">In col</h3><div class="s-side"><h4 class="s-h3">Side</h4></div></div>' +
    '<section data-cite-bibliography=""><h2>References</h2><p>x</p></section>');
  const items = Outline.scan(flow);
  assert.deepEqual(items.map((i) => [i.level, i.text, i.number]), [
    ['title', 'T', ''], ['h1', 'Intro', '1.'], ['h1', 'Next', '3.'], ['h2', 'Aside', ''], ['h2', '(empty)', '3.1'],
    ['h2', 'In col', '3.2'], ['h3', 'Side', '3.2.1'], [2, 'References', ''],
  ]);
  assert.deepEqual(items.map((i) => Outline.listed(i)).slice(1, 3), ['1. Intro', '3. Next']);
  // A numbering that is not six levels numbers nothing, and further lists need a main one.
  Outline.setNumbering([lv('%1')], [SIX()]);
  assert.ok(Outline.scan(flow).every((i) => i.number === ''));
});

test('the pane draws buttons, redraws only when the headings change and jumps to the picked heading', () => {
  Outline.setNumbering(null, null);
  const { flow, list, count } = flowOf('');
  Outline.render(list, count, flow, () => {});
  assert.equal(list.textContent, 'Headings appear here as you write them.');
  assert.equal(list.firstChild.className, 'outline-empty');
  assert.equal(count.textContent, '');

  flow.innerHTML = '<h2 class="s-h1">1Access</h2><p>x</p><h3 class="s-h2">2.1.Scope</h3><h3 class="s-h2">&lt;img src=x onerror=alert(1)&gt;</h3>';
  const picked = [];
  Outline.render(list, count, flow, (el) => picked.push(el));
  const buttons = list.querySelectorAll('button');
  assert.deepEqual(Array.from(buttons, (b) => [b.className, b.textContent, b.title]), [
    ['outline-item lv-h1', '1 Access', '1 Access'], ['outline-item lv-h2', '2.1. Scope', '2.1. Scope'],
    ['outline-item lv-h2', '<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
  ]);
  assert.equal(list.querySelector('img'), null);
  assert.equal(count.textContent, '3');

  // The same headings: the buttons stay, and a click reaches the new handler and element.
  const first = buttons[0];
  const replaced = flow.ownerDocument.createElement('h2');
  replaced.className = 's-h1';
  replaced.textContent = '1Access';
  flow.replaceChild(replaced, flow.firstChild);
  const picked2 = [];
  Outline.render(list, count, flow, (el) => picked2.push(el));
  assert.equal(list.querySelector('button'), first);
  first.click();
  assert.deepEqual(picked2, [replaced]);
  assert.deepEqual(picked, []);

  flow.querySelector('h3').textContent = 'Changed';
  Outline.render(list, count, flow, () => {});
  assert.notEqual(list.querySelector('button'), first);
});
