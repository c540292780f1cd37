'use strict';
// Citation fields of the command layer: inserting at the caret, adding and removing
// works, pointing at pages, and bringing texts up to date from the library's texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { makeFlow } = require('./helpers/flow.js');

const A = { id: 'wa', inline: '(A, 2017)' };
const B = { id: 'wb', inline: '(B, 2024)' };
const C = { id: 'wc', inline: '(C, 2020)' };

function field(f) { return f.$('[data-field="cite"]'); }

test('a citation at the caret is a separate word, sorted, each work once', () => {
  const cases = [
    { html: '<p>word.|</p>', works: [A], text: 'word. (A, 2017)' },
    { html: '<p>word |</p>', works: [A], text: 'word (A, 2017)' },
    { html: '<p>(|</p>', works: [A], text: '((A, 2017)' },
    { html: '<p>|</p>', works: [A], text: '(A, 2017)' },
    { html: '<p>“|</p>', works: [A], text: '“(A, 2017)' },
    { html: '<p>x|</p>', works: [B, A, B], text: 'x (A, 2017; B, 2024)', keys: 'wa wb' },
    { html: '<p>x|</p>', works: [{ id: 'we', inline: '' }], text: 'x (citation)' },
    { html: '<p>{gone}</p>', works: [A], text: '(A, 2017)' },
    // Never inside another field or a note marker: beside it, after it unless at its start.
    { html: '<p>x <span class="doc-field" data-field="cite" data-cite="wb">(B, 2024)|</span></p>', works: [A], text: 'x (B, 2024) (A, 2017)' },
    { html: '<p>x <span class="doc-field" data-field="cite" data-cite="wb">(B, 20|24)</span> y</p>', works: [A], text: 'x (B, 2024) (A, 2017) y' },
    { html: '<p><span class="doc-field" data-field="date">|May 1</span> y</p>', works: [A], text: '(A, 2017)May 1 y' },
    { html: '<p>x<sup class="footnote-ref" data-note-id="n" contenteditable="false">1|</sup></p>', works: [A], text: 'x1 (A, 2017)' },
  ];
  for (const c of cases) {
    const f = makeFlow(c.html);
    const made = f.Commands.insertCitation(c.works);
    assert.ok(made, c.html);
    assert.equal(f.flow.textContent, c.text, c.html);
    assert.equal(made.className, 'doc-field');
    if (c.keys) assert.equal(made.getAttribute('data-cite'), c.keys);
    // The caret follows the field, which stands in the paragraph itself.
    assert.equal(f.range().startContainer.childNodes[f.range().startOffset - 1], made);
    assert.equal(made.parentNode.tagName, 'P', c.html);
  }
  const none = makeFlow('<p>x|</p>');
  assert.equal(none.Commands.insertCitation([{ inline: '(A)' }]), null);
  const outside = makeFlow('<p>x</p>');
  assert.equal(outside.Commands.insertCitation(A), null);
});

test('adding, removing and locators keep keys, parts and pages together', () => {
  const f = makeFlow('<p>x|</p>');
  const cite = f.Commands.insertCitation([A, B]);
  assert.equal(f.Commands.addToCitation(cite, A), false);
  assert.equal(f.Commands.addToCitation(cite, C), true);
  assert.equal(cite.textContent, '(A, 2017; B, 2024; C, 2020)');
  assert.equal(cite.getAttribute('data-cite'), 'wa wb wc');

  assert.equal(f.Commands.setCitationLocator(cite, 'wb', ' 12 '), true);
  assert.deepEqual(f.Commands.citationLocators(cite), { wb: { locator: '12', label: 'page' } });
  assert.equal(f.Commands.setCitationLocator(cite, 'wb', '12'), false);
  assert.equal(f.Commands.setCitationLocator(cite, 'nope', '3'), false);
  assert.equal(f.Commands.setCitationLocator(cite, 'wc', '4', 'chapter'), true);

  assert.equal(f.Commands.removeFromCitation(cite, 'wb'), true);
  assert.equal(cite.textContent, '(A, 2017; C, 2020)');
  assert.deepEqual(f.Commands.citationLocators(cite), { wc: { locator: '4', label: 'chapter' } });
  assert.equal(f.Commands.setCitationLocator(cite, 'wc', ''), true);
  assert.equal(cite.hasAttribute('data-cite-locators'), false);
  assert.equal(f.Commands.removeFromCitation(cite, 'wb'), false);
  assert.equal(f.Commands.removeFromCitation(cite, 'wa'), true);
  assert.equal(f.Commands.removeFromCitation(cite, 'wc'), true);
  assert.equal(field(f), null);
});

test('reading a field never throws on what a file holds', () => {
  const f = makeFlow('<p><span class="doc-field" data-field="cite">(X)</span></p>');
  const cite = field(f);
  for (const raw of ['[1,2]', 'not json', '7', 'null', '"text"']) {
    cite.setAttribute('data-cite-locators', raw);
    assert.deepEqual(f.Commands.citationLocators(cite), {}, raw);
  }
  assert.deepEqual(f.Commands.citationKeys(cite), []);
  assert.equal(f.Commands.citationPart(' (A, 2020) '), 'A, 2020');
  assert.equal(f.Commands.citationPart('A, 2020'), 'A, 2020');
  assert.equal(f.Commands.citationGroupText(['b', '', 'A']), '(A; b)');
});

test('refreshing citations marks what the library cannot resolve', () => {
  const f = makeFlow('<p><span class="doc-field" data-field="cite" data-cite="wa wb">(A, 2017; B, 2024)</span>' +
    '<span class="doc-field" data-field="cite" data-cite="constructor">(Kept)</span>' +
    '<span class="doc-field" data-field="cite">(Pasted)</span>' +
    '<span class="doc-field" data-field="cite" data-cite="wc">(Old)</span></p>');
  const counts = f.Commands.refreshCitations({ wb: '(Ab, 2024)', wc: '(C, 2020)' });
  assert.deepEqual(counts, { resolved: 1, unresolved: 3 });
  const [group, ctor, pasted, one] = f.$$('[data-field="cite"]');
  assert.equal(group.textContent, '(A, 2017; Ab, 2024)');
  assert.equal(group.getAttribute('data-cite-unresolved'), '1');
  assert.equal(ctor.textContent, '(Kept)');
  assert.equal(ctor.getAttribute('data-cite-unresolved'), '1');
  assert.equal(pasted.textContent, '(Pasted)');
  assert.equal(one.textContent, '(C, 2020)');
  assert.equal(one.hasAttribute('data-cite-unresolved'), false);
});
