'use strict';
// LaTeX -> OMML (the page) -> LaTeX (the Word reader) draws the same equation:
// what the editor saves to Word comes back as it was written.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const Equations = require('../../page/equations.js');

const ROOT = path.join(__dirname, '..', '..');
const TOOL = path.join(ROOT, 'build', 'omml-tex');
const CORPUS = path.join(ROOT, '..', 'shared', 'corpus', 'docx');

// The reader's LaTeX for each piece of inner markup.
function readBack(list) {
  const out = execFileSync(TOOL, ['-'], { input: JSON.stringify(list), maxBuffer: 64 << 20 });
  return JSON.parse(out.toString('utf8'));
}

// MathML with the rows that hold one thing, and empty rows that stand for
// nothing, taken out: braces LaTeX adds for grouping draw nothing. Spaces are
// left out too: the reader reads a space character in a run as white space
// between tokens, so \, and \quad come back as nothing.
function drawn(src) {
  let m = Equations.render(src).mathml.replace(/<mspace [^>]*><\/mspace>/g, '');
  let prev;
  do {
    prev = m;
    m = m.replace(/<mrow>((?:<(m[a-z]+)[^>]*>(?:(?!<\/?mrow>).)*?<\/\2>)|<mrow>(?:(?!<\/?mrow>).)*<\/mrow>)<\/mrow>/g, '$1');
  } while (m !== prev);
  return m;
}

const inner = (omml) => omml.replace(/^<m:oMath>/, '').replace(/<\/m:oMath>$/, '');

test('the presets and common constructs come back from Word as the same equation', (t) => {
  if (!fs.existsSync(TOOL)) { t.skip('build/omml-tex is not built'); return; }
  const sources = Equations.PRESETS.map((p) => p.source).concat([
    '\\binom{n}{k}', '\\sqrt[3]{x}', '\\hat{x} + \\vec{v}', '\\overline{AB} = \\bar{c}', '\\left[ a, b \\right)', '\\alpha \\beta \\Gamma',
    '\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}', '\\begin{cases} 1 & x > 0 \\\\ 0 & x \\le 0 \\end{cases}',
    '\\begin{aligned} a & = b + c \\\\ d & = e \\end{aligned}', '\\text{if } x \\in A', '\\sin x \\cos y',
    '\\prod_{k=1}^{n} k', '\\oint E \\cdot dA', '{}_{a}^{b}X', '50\\% \\& \\#', '\\left\\langle u \\right\\rangle',
    '\\bigwedge_{i} a', '\\oiint F', '\\underbrace{a+b}_{n}', '\\overbrace{x}^{k}', 'e\\^x', 'a\\_b',
  ]);
  const back = readBack(sources.map((s) => ({ omml: inner(Equations.render(s).omml), display: false })));
  assert.equal(back.approximated, 0);
  sources.forEach((src, k) => {
    const tex = back.equations[k];
    assert.equal(tex.length, 1, src);
    assert.deepEqual(Equations.render(tex[0]).unknown, [], src + ' -> ' + tex[0]);
    assert.equal(drawn(tex[0]), drawn(src), src + ' -> ' + tex[0]);
  });
});

test('the corpus equations the reader writes parse whole and survive a second trip', (t) => {
  if (!fs.existsSync(TOOL)) { t.skip('build/omml-tex is not built'); return; }
  if (!fs.existsSync(CORPUS)) { t.skip('the shared corpus is not here'); return; }
  for (const name of ['pandoc__equations.docx', 'poi__stress007.docx', 'markitdown__equations.docx']) {
    const first = JSON.parse(execFileSync(TOOL, [path.join(CORPUS, name)]).toString('utf8'));
    const all = first.equations.flat();
    assert.ok(all.length > 0, name);
    for (const tex of all) assert.deepEqual(Equations.render(tex).unknown, [], name + ': ' + tex);
    // Saved again and read again: the reader's LaTeX is a fixed point of the trip.
    const again = readBack(all.map((tex) => ({ omml: inner(Equations.render(tex).omml), display: false })));
    again.equations.forEach((tex, k) => assert.equal(drawn(tex[0]), drawn(all[k]), name + ': ' + all[k]));
  }
});
