'use strict';
// Models for the Markdown round trip: every block kind of the subset the
// reader reads (paragraphs of each style it knows, list items of both kinds,
// table cells of the header and the body, code blocks, pictures, rules) with
// every run mark the writer has and their pairs, over texts holding what
// Markdown gives meaning to. Read by tests/node/markdown.test.js and
// bench/markdown-roundtrip.js.

const PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

const TEXTS = ['plain words', 'a*b_c`d[e]f\\g', 'x < y > z & w', '<em>tag</em> &amp;', '# not a heading',
  '- not an item', '12. not an item', '> not a quote', 'a | bar', '~~not struck~~', 'snake_case_name',
  'ends in ###', '![no](picture)', '[no](https://link)', '$ dollars $'];

const MARKS = [{}, { b: true }, { i: true }, { strike: true }, { mono: true }, { link: 'https://e.org/x' },
  { b: true, i: true }, { b: true, strike: true }, { i: true, strike: true }, { b: true, link: 'https://e.org/y' },
  { i: true, mono: true }, { mono: true, link: 'mailto:a@e.org' }];

const t = (text, marks) => Object.assign({ text }, marks || {});

// The runs of one case: the text with the marks between two plain words.
function runs(text, marks) {
  if (!Object.keys(marks).length) return [t('lead ' + text + ' tail')];
  return [t('lead '), t(text, marks), t(' tail')];
}

const PARAGRAPH_STYLES = ['Body', 'Heading1', 'Heading2', 'Heading3', 'Heading4', 'Heading5', 'Heading6', 'Quote'];

function cases() {
  const out = [];
  for (const text of TEXTS) {
    for (const marks of MARKS) {
      const rs = runs(text, marks);
      const label = JSON.stringify(text) + ' ' + JSON.stringify(marks);
      for (const style of PARAGRAPH_STYLES) out.push({ name: style + ' ' + label, model: [{ kind: 'p', style, runs: rs }] });
      for (const ordered of [false, true]) {
        out.push({ name: (ordered ? 'numbered' : 'bulleted') + ' item ' + label,
          model: [{ kind: 'list', ordered, items: [{ runs: rs, level: 0 }, { runs: [t('next')], level: 0 }] }] });
      }
      out.push({ name: 'table cells ' + label, model: [{ kind: 'table',
        head: [[{ runs: rs, align: '', head: true }, { runs: [t('h')], align: 'center', head: true }]],
        rows: [[{ runs: [t('c')], align: '' }, { runs: rs, align: 'center' }]] }] });
    }
    out.push({ name: 'code block ' + JSON.stringify(text),
      model: [{ kind: 'p', style: 'Code', runs: [t(text, { mono: true }), { text: '', br: true }, t('```', { mono: true })] }] });
  }
  out.push({ name: 'a break inside a paragraph', model: [{ kind: 'p', style: 'Body', runs: [t('a'), { text: '', br: true }, t('b')] }] });
  out.push({ name: 'a picture and a rule', model: [{ kind: 'image', mime: 'image/png', data: PNG, alt: 'a <dot> & [x]' }, { kind: 'rule' }] });
  out.push({ name: 'lists in a row', model: [
    { kind: 'list', ordered: false, items: [{ runs: [t('a')], level: 0 }] },
    { kind: 'list', ordered: false, items: [{ runs: [t('b')], level: 0 }] },
    { kind: 'list', ordered: true, items: [{ runs: [t('c')], level: 0 }] },
    { kind: 'list', ordered: true, start: 4, items: [{ runs: [t('d')], level: 0 }] }] });
  return out;
}

// Equal as values, whatever the order of their keys.
function canonical(v) {
  if (Array.isArray(v)) return v.map(canonical);
  if (v && typeof v === 'object') {
    const out = {};
    for (const k of Object.keys(v).sort()) out[k] = canonical(v[k]);
    return out;
  }
  return v;
}
const same = (model, read) => JSON.stringify(canonical(model)) === JSON.stringify(canonical(read));

module.exports = { cases, same, TEXTS, MARKS };
