'use strict';
// Page numbers: the labels in each format, and the numbering of the pages from the
// document's start and the sections' restarts, held to the bounds a Word start takes.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const { editorModules } = require('../lib/editor-env.js');

const { EditorContext, EditorFurniture } = editorModules(['editor/layout/page-furniture.js']);
const M = { state: EditorContext.state, formatPageNumber: EditorFurniture.formatPageNumber, computePageInfo: EditorFurniture.computePageInfo };

test('page labels in each format, roman numerals by place value', () => {
  const cases = [
    [1, 'lowerRoman', 'i'], [4, 'lowerRoman', 'iv'], [9, 'upperRoman', 'IX'], [14, 'lowerRoman', 'xiv'],
    [40, 'lowerRoman', 'xl'], [90, 'upperRoman', 'XC'], [400, 'lowerRoman', 'cd'], [1994, 'upperRoman', 'MCMXCIV'],
    [3999, 'lowerRoman', 'mmmcmxcix'], [0, 'lowerRoman', 'i'], [-7, 'upperRoman', 'I'],
    [12, 'decimal', '12'], [12, undefined, '12'], [0, 'decimal', '0'],
    // Letters go round the alphabet with the letter doubled, then tripled.
    [1, 'lowerLetter', 'a'], [26, 'lowerLetter', 'z'], [27, 'upperLetter', 'AA'], [28, 'lowerLetter', 'bb'],
    [53, 'upperLetter', 'AAA'], [0, 'lowerLetter', 'a'],
    // Arabic letters in abjad order (Persian and Arabic front matter) and in the alphabet's.
    [1, 'arabicAbjad', '\u0623'], [3, 'arabicAbjad', '\u062C'], [5, 'arabicAbjad', '\u0647\u0640'], [12, 'arabicAbjad', '\u0644'],
    [28, 'arabicAbjad', '\u063A'], [29, 'arabicAbjad', '\u0623\u0623'], [3, 'arabicAlpha', '\u062A'], [0, 'arabicAlpha', '\u0623'],
    [12, 'hindiNumbers', '12'],
  ];
  for (const [n, format, want] of cases) assert.equal(M.formatPageNumber(n, format), want, n + ' ' + format);
  // The thousands are one letter each: the label of the largest start stays short.
  assert.equal(M.formatPageNumber(32767, 'upperRoman'), 'M'.repeat(32) + 'DCCLXVII');
});

// A flow of section breaks, each followed by a paragraph; every block starts a page.
function flowOf(sections) {
  const doc = new JSDOM('<!doctype html><body><article id="flow"></article>').window.document;
  const flow = doc.getElementById('flow');
  flow.innerHTML = '<p>first</p>' + sections.map((id) => '<div class="s-sectionbreak" data-section="' + id + '"></div><p>' + id + '</p>').join('');
  return flow;
}

test('page numbers start and restart within the bounds, however large the manifest says', () => {
  const cases = [
    { name: 'a plain start', from: 5, format: 'decimal', sections: {}, want: ['5', '6', '7'] },
    { name: 'a start of 1e10 in upper roman is held to the largest start',
      from: 1e10, format: 'upperRoman', sections: {}, want: ['M'.repeat(32) + 'DCCLXVII', 'M'.repeat(32) + 'DCCLXVIII'] },
    { name: 'a negative start is held to 0', from: -40, format: 'decimal', sections: {}, want: ['0', '1'] },
    { name: 'a start that is no number counts from 1', from: 'many', format: 'decimal', sections: {}, want: ['1', '2'] },
    { name: 'a section restart of 1e11 is held like a start',
      from: 1, format: 'decimal', sections: { s1: { numbering: { restart: 1e11 } } }, want: ['1', '32767', '32768'] },
    { name: 'a section restart in lower roman, then the document\'s format continues',
      from: 1, format: 'decimal', sections: { s1: { numbering: { restart: 1, format: 'lowerRoman' } }, s2: {} },
      want: ['1', 'i', '2'] },
    { name: 'front matter in the document\'s roman, then decimal from 1, letters and capitals going on',
      from: 1, format: 'lowerRoman',
      sections: { s1: { numbering: { restart: 1, format: 'decimal' } }, s2: { numbering: { format: 'upperLetter' } },
        s3: { numbering: { restart: 4, format: 'upperRoman' } } },
      want: ['i', '1', 'B', 'IV'] },
    { name: 'an infinite restart is no restart', from: 3, format: 'decimal',
      sections: { s1: { numbering: { restart: Infinity } } }, want: ['3', '4'] },
  ];
  for (const c of cases) {
    const ids = Object.keys(c.sections);
    const pages = c.want.length;
    M.state.flow = flowOf(ids);
    M.state.pages = pages;
    // Page n+1 begins at the paragraph after the n-th section break.
    const starts = new Map(Array.from(M.state.flow.querySelectorAll('p')).map((p, i) => [p, i + 1]));
    M.state.pageFinder = (node) => starts.get(node) || 1;
    M.state.manifest = { furniture: { numberFrom: c.from, numberFormat: c.format }, sections: c.sections };
    const began = Date.now();
    const labels = M.computePageInfo().map((p) => p.label);
    assert.ok(Date.now() - began < 1000, c.name + ': took ' + (Date.now() - began) + ' ms');
    assert.deepEqual(labels, c.want, c.name);
  }
});
