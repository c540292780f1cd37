'use strict';
// The page as the asset table serves it: every script it loads is one of
// its own files, and nothing in the markup runs inline.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM } = require('jsdom');
const { PAGE_DIR, assembleMain, assembleModule, JOINED_NAMES } = require('../lib/page-main');

const html = fs.readFileSync(path.join(PAGE_DIR, 'index.html'), 'utf8');
const doc = new JSDOM(html).window.document;

test('every script the page loads is a file of the page folder', () => {
  const scripts = [...doc.querySelectorAll('script')];
  assert.ok(scripts.length > 0);
  for (const s of scripts) {
    const src = s.getAttribute('src');
    assert.ok(src, 'a script element without src would be inline');
    assert.equal(s.textContent.trim(), '', `${src} carries inline text`);
    assert.doesNotMatch(src, /^[a-z]+:|^\/\//i, `${src} is not one of the page's own files`);
    const joined = src.replace(/\.js$/, '');
    if (JOINED_NAMES.includes(joined)) {
      assert.ok(assembleModule(joined), `${src} is assembled from page/${joined}/`);
      assert.ok(!fs.existsSync(path.join(PAGE_DIR, src)), `page/${src} would stand beside the module joined from page/${joined}/`);
    } else {
      assert.ok(fs.existsSync(path.join(PAGE_DIR, src)), `${src} is missing`);
    }
  }
});

test('no element carries an event-handler attribute or a script address', () => {
  for (const el of doc.querySelectorAll('*')) {
    for (const a of el.attributes) {
      assert.doesNotMatch(a.name, /^on/i, `<${el.localName} ${a.name}>`);
      assert.doesNotMatch(a.value.trim(), /^javascript:/i, `<${el.localName} ${a.name}>`);
    }
  }
});

test('the assembled main module is one strict function scope', () => {
  const text = assembleMain();
  if (text === null) return;
  assert.ok(text.startsWith("(function () {\n'use strict';\n"));
  assert.ok(text.endsWith('})();\n'));
  assert.doesNotThrow(() => new Function(text));
});
