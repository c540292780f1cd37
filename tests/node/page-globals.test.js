'use strict';
// The page's global names are declared in one place (tools/page-globals.js),
// which ESLint reads. Each name there must be published by the file it names
// and by no other, and no page script may publish a name the table leaves
// out: otherwise lint would accept a read of a name nothing makes, or miss a
// module's name. Every page module keeps the one wrapper form.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { published, shell } = require('../../tools/page-globals.js');
const { assembleModule, JOINED_NAMES, PAGE_DIR } = require('../lib/page-main.js');
const { scriptList, INDEX } = require('../lib/page-env.js');

// Every page script (the files of a joined module are joined and checked as one).
function pageScripts(dir = PAGE_DIR, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
    const name = rel ? rel + '/' + e.name : e.name;
    if (e.isDirectory() && !JOINED_NAMES.includes(name)) out.push(...pageScripts(dir, name));
    else if (e.isFile() && e.name.endsWith('.js')) out.push(name);
  }
  return out.sort();
}

// The window names a script publishes: `root.Name = ` in a module (`window.Name = `
// in a script of the shell kit).
function publishedBy(text) {
  return Array.from(text.matchAll(/^\s*(?:root|window)\.([A-Za-z_$][\w$]*) = /gm), (m) => m[1]);
}

test('each global name is published by the file the table names, and by no other', () => {
  const texts = new Map(pageScripts().map((f) => [f, fs.readFileSync(path.join(PAGE_DIR, f), 'utf8')]));
  texts.set('docmodel.js', assembleModule('docmodel'));
  const owners = new Map();
  for (const [file, text] of texts) {
    for (const name of publishedBy(text)) {
      assert.ok(Object.prototype.hasOwnProperty.call(published, name), file + ' publishes ' + name + ', which tools/page-globals.js does not declare');
      assert.ok(!owners.has(name), name + ' is published by ' + owners.get(name) + ' and ' + file);
      owners.set(name, file);
    }
  }
  for (const [name, file] of Object.entries(published)) {
    assert.equal(owners.get(name), file, name + ' must be published by ' + file);
  }
  for (const name of Object.keys(shell)) assert.ok(!owners.has(name), name + ' is the shell\'s, not a page script\'s');
});

test('the page markup loads every module whose global the table names', () => {
  const loaded = new Set(scriptList(INDEX));
  // The theme preference serves windows of the suite other than the editor's.
  const elsewhere = new Set(['shell/theme-pref.js']);
  for (const file of new Set(Object.values(published))) {
    if (!elsewhere.has(file)) assert.ok(loaded.has(file), file + ' publishes a global but page/index.html does not load it');
  }
});

test('every page module has the one wrapper form', () => {
  const open = /^(?:\/\/[^\n]*\n|\/\*[\s\S]*?\*\/\n)*\(function \(root\) \{\n  'use strict';\n/;
  const close = "\n})(typeof window !== 'undefined' ? window : globalThis);\n";
  const wrong = [];
  for (const file of pageScripts()) {
    const text = fs.readFileSync(path.join(PAGE_DIR, file), 'utf8');
    if (!open.test(text) || !text.endsWith(close)) wrong.push(file);
  }
  const docmodel = assembleModule('docmodel');
  if (!open.test(docmodel) || !docmodel.endsWith(close)) wrong.push('docmodel.js (joined)');
  assert.deepEqual(wrong, []);
});
