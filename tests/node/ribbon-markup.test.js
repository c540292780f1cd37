'use strict';
// The ribbon's code against the page's own markup: every id the code binds
// is in index.html exactly once, and wiring the real ribbon builds its menus
// and leaves no later tab's control waiting.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { editorScripts } = require('../lib/editor-env.js');
const env = require('../lib/ribbon-env.js');

const INDEX = path.join(env.ROOT, 'page', 'index.html');
const html = fs.existsSync(INDEX) ? fs.readFileSync(INDEX, 'utf8') : '';
const skip = !html.includes('class="ribbon"') && 'the page has no ribbon yet';

// Ids the wiring creates itself, and ids of controls other parts of the page
// may leave out.
const BUILT = /^(btn-style-(h4|h5|h6|quote|code|caption)|btn-(text-colour|highlight)-[a-z-]+|ribbon-content)$/;

function idsNamedInCode() {
  const ids = new Set();
  for (const f of editorScripts().filter((src) => /^editor\/(ribbon|insert)\//.test(src))) {
    const text = env.read('page/' + f);
    for (const m of text.matchAll(/\b(?:el|homeClick)\(\s*'([a-z0-9-]+)'/g)) ids.add(m[1]);
    for (const m of text.matchAll(/'(btn-[a-z0-9-]*[a-z0-9])'/g)) ids.add(m[1]);
  }
  return [...ids].filter((id) => !BUILT.test(id) && !/-$/.test(id));
}

test('every id the ribbon code names is in the page exactly once', { skip }, () => {
  const doc = new JSDOM(html).window.document;
  const missing = [];
  const repeated = [];
  for (const id of idsNamedInCode()) {
    const n = doc.querySelectorAll(`[id="${id}"]`).length;
    if (n === 0) missing.push(id);
    if (n > 1) repeated.push(id);
  }
  // Ids named for controls of other parts (dialogs and panes that are
  // optional) are allowed to be absent; the rest must be there.
  const optional = new Set(['dict-close', 'import-notes-ok', 'doc-panel', 'show-outline', 'spellcheck',
    'embed-selected-font', 'ribbon-bottom', 'btn-theme', 'image-order-group']);
  assert.deepEqual(missing.filter((id) => !optional.has(id)), []);
  assert.deepEqual(repeated, []);
});

// The controls of the later tabs whose work is not built yet (none now):
// every other control there works.
const WAITING = new Set([]);

test('the real ribbon wires: menus built, no later control waiting, the Insert tab whole, ids unique', { skip }, () => {
  const body = new JSDOM(html).window.document.body.innerHTML.replace(/<script[^>]*><\/script>/g, '');
  const win = env.makePage({ body });
  win.__main.wireRibbon();
  const doc = win.document;
  const ids = Array.from(doc.querySelectorAll('[id]')).map((n) => n.id);
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), []);
  assert.deepEqual(Array.from(doc.getElementById('style-menu').children).map((b) => b.textContent),
    ['Heading 4', 'Heading 5', 'Heading 6', 'Quote', 'Code', 'Caption']);
  assert.equal(doc.getElementById('text-colour-swatches').children.length, 9);
  assert.equal(doc.getElementById('highlight-swatches').children.length, 9);
  const controls = (tab) => Array.from(doc.querySelectorAll(`.ribbon-panel[data-tab="${tab}"] :is(button, select, input)`))
    .filter((c) => !c.closest('summary'));
  const waiting = (c) => c.hasAttribute('data-not-ready') && c.title === 'Not available yet.';
  const later = ['layout', 'references', 'review', 'view', 'ctx-table', 'ctx-textbox', 'ctx-image'].flatMap(controls);
  assert.deepEqual(later.filter((c) => waiting(c) !== WAITING.has(c.id)).map((c) => c.id), [],
    'controls neither working nor waiting as listed');
  // Remove protection is disabled while the document has none.
  assert.deepEqual(later.filter((c) => c.disabled).map((c) => c.id), ['btn-unprotect-form']);
  assert.equal(doc.getElementById('btn-bold').disabled, false);
  const insert = doc.querySelector('.ribbon-panel[data-tab="insert"]');
  assert.deepEqual(Array.from(insert.querySelectorAll('[data-not-ready], [aria-disabled]'), (c) => c.id), [],
    'every Insert control works');
});
