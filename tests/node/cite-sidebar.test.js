'use strict';
// The Cite pane with a fake native side: the works list, the document's citations
// against the library, carried works, imports and additions, each as the person
// sees it in the pane's own markup.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');

const markup = fs.readFileSync(path.join(__dirname, '../../page/index.html'), 'utf8');
const paneHtml = markup.slice(markup.indexOf('<aside class="cite-sidebar"'), markup.indexOf('</aside>', markup.indexOf('<aside class="cite-sidebar"')) + 8);

const WORKS = [
  { id: 'w1', title: 'Beta', author: 'Smith', year: '2020', inline: '(Smith, 2020)' },
  { id: 'w2', title: 'Alpha', author: 'Jones', year: '2020', inline: '(Jones, 2020)' },
  { id: 'w3', title: 'Gamma', author: 'Adams', year: '1999', inline: '(Adams, 1999)' },
  { id: 'w4', title: 'No label', author: 'X', year: '', inline: '' },
];

function setup(flowHtml, answers) {
  const dom = new JSDOM('<!doctype html><body>' + paneHtml + '<div id="flow">' + (flowHtml || '') + '</div></body>');
  const win = dom.window;
  global.window = win;
  const Commands = require('../../page/commands/commands.js');
  win.Commands = Commands;
  delete require.cache[require.resolve('../../page/cite-sidebar.js')];
  const CiteSidebar = require('../../page/cite-sidebar.js');
  delete global.window;
  const calls = [];
  const replies = Object.assign({
    cite_styles: [{ id: 'apa', name: 'APA 7th edition' }, { id: 'ieee', name: 'IEEE' }],
    cite_library: { path: '/lib', id: 'L1', works: 3 },
    cite_list: WORKS,
    cite_document_works: [],
  }, answers || {});
  const flow = win.document.getElementById('flow');
  const done = [];
  const options = {
    root: win.document.getElementById('cite-sidebar'),
    getFlow: () => flow,
    invoke(cmd, args) {
      calls.push([cmd, args]);
      const r = replies[cmd];
      if (r instanceof Error) return Promise.reject(r.message);
      return Promise.resolve(typeof r === 'function' ? r(args) : r);
    },
    pickFile: () => Promise.resolve(answers && 'file' in answers ? answers.file : { id: 'f1', name: 'refs.bib' }),
    documentPart: () => (answers && answers.part) || null,
    documentStyle: () => 'ieee',
    styleChanged: (id) => done.push(['style', id]),
    insert: () => true,
    insertedForm: () => Promise.resolve('[1]'),
    citationAtCaret: () => flow.querySelector('[data-field="cite"]'),
    addToCitation: () => true,
    removeFromCitation: () => true,
    setLocator: () => true,
    renderedText: () => undefined,
    replace: (field, text) => { field.textContent = text; return true; },
    repoint: () => true,
    markMissing: (fields) => done.push(['missing', fields.map((f) => f.id)]),
    navigate: () => {},
    libraryChanged: () => Promise.resolve(),
    captureSelection: () => {},
    visibility: (v) => done.push(['visible', v]),
  };
  const pane = CiteSidebar.create(options);
  const $ = (id) => win.document.getElementById(id);
  return { win, pane, calls, done, $, flow, options };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

test('the works list keeps labelled rows, sorts and searches', async () => {
  const p = setup();
  await p.pane.open();
  assert.equal(p.$('cite-status').textContent, 'Local library loaded: 3 works.');
  assert.equal(p.$('cite-library-count').textContent, '3');
  assert.equal(p.$('cite-style').value, 'ieee');
  const titles = () => Array.from(p.$('cite-list').querySelectorAll('.cite-work-title')).map((n) => n.textContent);
  assert.deepEqual(titles(), ['Gamma', 'Alpha', 'Beta']);  // by author
  p.$('cite-sort').value = 'year';
  p.$('cite-sort').dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(titles(), ['Alpha', 'Beta', 'Gamma']);  // newest first, then title
  p.$('cite-search').value = 'SMITH';
  p.$('cite-search').dispatchEvent(new p.win.Event('input'));
  assert.deepEqual(titles(), ['Beta']);
  assert.equal(p.$('cite-results-title').textContent, 'Local search results (1)');
  p.$('cite-search').value = 'nothing';
  p.$('cite-search').dispatchEvent(new p.win.Event('input'));
  assert.equal(p.$('cite-list').textContent, 'No local works match your search.');
});

test('a failed library read says so and leaves the checks off', async () => {
  const p = setup('', { cite_library: new Error('no folder') });
  await p.pane.open();
  assert.equal(p.$('cite-status').textContent, 'Cannot read the local library: no folder');
  assert.equal(p.$('cite-library-path').textContent, 'Unavailable');
  assert.equal(p.$('cite-list').textContent, 'The local library is unavailable. Try Refresh library.');
  assert.equal(p.$('cite-mark-missing').disabled, true);
});

test('document rows compare each citation with the library', async () => {
  const flow = '<p><span class="doc-field" data-field="cite" id="c1" data-cite="w1 w2">(Jones, 2020; Smith, 2020)</span>' +
    '<span class="doc-field" data-field="cite" id="c2" data-cite="w1 gone">(Smith, 2020; Gone)</span>' +
    '<span class="doc-field" data-field="cite" id="c3" data-cite="w3">(Adams, old)</span>' +
    '<span class="doc-field" data-field="cite" id="c4">(Pasted)</span></p>';
  const p = setup(flow);
  await p.pane.open();
  const notes = () => Array.from(p.$('cite-document-list').querySelectorAll('.cite-doc-row')).map((r) =>
    Array.from(r.querySelectorAll('.cite-note')).map((n) => n.textContent));
  assert.deepEqual(notes(), [
    ['Matches the local library.'],
    ['Missing from the local library. Its stored text is kept.'],
    ['Local library: (Adams, 1999)', 'The document and local library differ.'],
    ['Unlinked citation. Its stored text is kept.'],
  ]);
  const keep = Array.from(p.$('cite-document-list').querySelectorAll('button')).find((b) => b.textContent === 'Keep document text');
  keep.click();
  assert.deepEqual(notes()[2], ['Local library: (Adams, 1999)', "Keeping the document's text for this comparison."]);
  p.$('cite-mark-missing').click();
  assert.deepEqual(p.done.find((d) => d[0] === 'missing'), ['missing', ['c2', 'c4']]);
  assert.equal(p.$('cite-status').textContent, '2 unresolved citations marked; their text is unchanged.');
});

test('works the document carries are offered and added', async () => {
  const flow = '<p><span class="doc-field" data-field="cite" id="c1" data-cite="d1">(Doe, 2001)</span>' +
    '<span class="doc-field" data-field="cite" id="c2" data-cite="d2">(Roe, 2002)</span></p>';
  const p = setup(flow, {
    part: '{"part":1}',
    cite_document_works: [
      { id: 'd1', inline: '(Doe, 2001)', standing: 'missing' },
      { id: 'd2', inline: '(Roe, 2002)', standing: 'same', libraryId: 'w1', libraryInline: '(Smith, 2020)' },
      { id: 'd3', inline: '(Kept, 2003)', standing: 'deleted' },
    ],
    cite_add_from_document: { added: 1, restored: 1, refused: ['bad id: its id cannot be a library id'] },
  });
  await p.pane.open();
  assert.equal(p.$('cite-add-all').hidden, false);
  assert.equal(p.$('cite-add-all').textContent, 'Add 2 references from this document to my library');
  const rows = p.$('cite-document-list').querySelectorAll('.cite-doc-row');
  assert.match(rows[0].textContent, /Not in your library\. This document carries its reference\./);
  assert.match(rows[0].textContent, /Add \(Doe, 2001\) to my library/);
  assert.match(rows[1].textContent, /Your library has \(Roe, 2002\) as \(Smith, 2020\)\./);
  p.$('cite-add-all').click();
  for (let i = 0; i < 10; i++) await tick();
  const add = p.calls.find((c) => c[0] === 'cite_add_from_document');
  assert.deepEqual(add[1], { part: '{"part":1}', ids: ['d1', 'd3'] });
  assert.equal(p.$('cite-status').textContent,
    '1 reference added, 1 restored to your library. Not added: bad id: its id cannot be a library id');
});

test('importing says what was added and lists the problems', async () => {
  const p = setup('', { cite_import_bibtex: { added: 1, problems: ['Problem { line: 3, what: "x" }'] } });
  await p.pane.open();
  p.$('btn-cite-import').click();
  for (let i = 0; i < 10; i++) await tick();
  assert.equal(p.$('cite-status').textContent, '1 work added. 1 entries could not be read.');
  assert.equal(p.$('cite-import-problems').textContent, 'Problem { line: 3, what: "x" }');
  assert.equal(p.$('btn-cite-import').textContent, 'Import BibTeX');

  const dismissed = setup('', { file: null });
  await dismissed.pane.open();
  const before = dismissed.$('cite-status').textContent;
  dismissed.$('btn-cite-import').click();
  for (let i = 0; i < 10; i++) await tick();
  assert.equal(dismissed.$('cite-status').textContent, before);
  assert.equal(dismissed.calls.some((c) => c[0] === 'cite_import_bibtex'), false);
});

test('citing and choosing a style say what happened', async () => {
  const p = setup('<p><span class="doc-field" data-field="cite" data-cite="w1">(Smith, 2020)</span></p>');
  await p.pane.open();
  const cite = Array.from(p.$('cite-list').querySelectorAll('button')).find((b) => b.textContent === 'Cite');
  cite.click();
  await tick();
  assert.equal(p.$('cite-status').textContent, 'Inserted [1]');
  p.$('cite-style').value = 'apa';
  p.$('cite-style').dispatchEvent(new p.win.Event('change'));
  assert.deepEqual(p.done.find((d) => d[0] === 'style'), ['style', 'apa']);
  assert.equal(p.$('cite-status').textContent, 'Citations now follow APA 7th edition.');
  p.pane.close();
  assert.equal(p.options.root.hidden, true);
});
