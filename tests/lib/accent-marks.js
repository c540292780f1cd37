'use strict';
// Accent marks as painted: a line of accented letters in large type for a
// page, and the checks of where each engine painted the marks, read from the
// ink of a screenshot (tests/lib/ink.js). Shared by the test in the program's
// own engine and the one in the engine that prints PDFs.
const assert = require('node:assert/strict');
const { marksOf } = require('./ink');

const SIZE = 100; // CSS px: large enough that a pixel is a hundredth of an em
const SAMPLES = [
  ['hat x', '\\hat{x}'], ['vec x', '\\vec{x}'], ['bar x', '\\bar{x}'],
  ['hat A', '\\hat{A}'], ['vec A', '\\vec{A}'], ['bar A', '\\bar{A}'],
  ['overline x', '\\overline{x}'], ['overline AB', '\\overline{AB}'], ['overline ABC', '\\overline{ABC}'],
];

// The samples as a paragraph of inline equations, each marked with its name.
function samplesHtml(Equations) {
  return '<p class="s-body" style="font-size:' + SIZE + 'px;line-height:1.6">' + SAMPLES.map(([name, src]) =>
    '<span class="s-math" contenteditable="false" data-accent="' + name + '">' +
    Equations.render(src, { display: false }).mathml + '</span>').join(' ') + '</p>';
}

// Script for the page (or frame) that holds the samples: each sample's math
// box in CSS px of its own document, as [name, x, y, width, height].
const SAMPLE_BOXES = `return Array.from(document.querySelectorAll('[data-accent]'), (s) => {
  const r = s.querySelector('math').getBoundingClientRect();
  return [s.getAttribute('data-accent'), r.x, r.y, r.width, r.height];
});`;

// The painted mark and base of each sample, in em: `boxes` from SAMPLE_BOXES
// turned into device pixels by `scale` and `offset`, read from `image`.
function paintedMarks(image, boxes, scale = 1, offset = [0, 0]) {
  const em = SIZE * scale;
  const out = {};
  for (const [name, x, y, w, h] of boxes) {
    const region = { x: offset[0] + x * scale - 2, y: offset[1] + y * scale - 2, width: w * scale + 4, height: h * scale + 4 };
    const marks = marksOf(image, region, 160).filter((m) => m.pixels > 3);
    if (marks.length < 2) { out[name] = { marks: marks.length }; continue; }
    const [mark, ...rest] = marks;
    const base = {
      left: Math.min(...rest.map((m) => m.left)), right: Math.max(...rest.map((m) => m.right)),
      top: Math.min(...rest.map((m) => m.top)), bottom: Math.max(...rest.map((m) => m.bottom)),
    };
    const r = (v) => Math.round((v / em) * 1000) / 1000;
    out[name] = {
      marks: marks.length, gap: r(base.top - mark.bottom - 1), width: r(mark.right - mark.left + 1),
      height: r(mark.bottom - mark.top + 1), left: r(mark.left - base.left), right: r(base.right - mark.right),
      centre: r((mark.left + mark.right) / 2 - (base.left + base.right) / 2), baseWidth: r(base.right - base.left + 1),
      baseHeight: r(base.bottom - base.top + 1),
    };
  }
  return out;
}

// Every mark over its base, clear of it; the arrow and the bar as far above
// their letter as the hat and no wider than an accent; an overline one thin
// rule over the whole base.
function checkMarks(painted, engine) {
  const say = (name) => engine + ', ' + name + ': ' + JSON.stringify(painted[name]);
  for (const [name] of SAMPLES) {
    const p = painted[name];
    assert.ok(p.marks >= 2, 'a mark and its base painted apart: ' + say(name));
    assert.ok(p.gap >= 0 && p.gap <= 0.25, 'the mark sits just above its base: ' + say(name));
  }
  for (const base of ['x', 'A']) {
    const hat = painted['hat ' + base];
    for (const mark of ['vec', 'bar']) {
      const p = painted[mark + ' ' + base];
      assert.ok(Math.abs(p.gap - hat.gap) <= 0.03, 'as far above the letter as the hat (' + hat.gap + 'em): ' + say(mark + ' ' + base));
      assert.ok(Math.abs(p.centre) <= 0.15, 'over the letter: ' + say(mark + ' ' + base));
      assert.ok(p.width <= 0.6, 'an accent\'s own width: ' + say(mark + ' ' + base));
    }
  }
  for (const name of ['overline x', 'overline AB', 'overline ABC']) {
    const p = painted[name];
    assert.ok(p.height <= 0.08, 'a thin rule: ' + say(name));
    assert.ok(p.left <= 0.03 && p.right <= 0.03, 'over the whole base: ' + say(name));
  }
}

module.exports = { SAMPLES, samplesHtml, SAMPLE_BOXES, paintedMarks, checkMarks };
