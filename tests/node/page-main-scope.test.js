'use strict';
// The main module is many files sharing one function scope: a name declared
// at the top of two files would let the later file silently replace the
// earlier one (a least form shadowing the real function, or the reverse).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { PAGE_DIR } = require('../lib/page-main');

test('no top-level name of the main module is declared in two places', () => {
  const dir = path.join(PAGE_DIR, 'main');
  const seen = new Map();
  const twice = [];
  const declaration = /^(?:async\s+)?(?:function\s*\*?\s*([A-Za-z_$][\w$]*)|(?:const|let|var|class)\s+([A-Za-z_$][\w$]*))/;
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort()) {
    fs.readFileSync(path.join(dir, file), 'utf8').split('\n').forEach((line, i) => {
      const m = declaration.exec(line);
      if (!m) return;
      const name = m[1] || m[2];
      const where = `${file}:${i + 1}`;
      if (seen.has(name)) twice.push(`${name}: ${seen.get(name)} and ${where}`);
      else seen.set(name, where);
    });
  }
  assert.deepEqual(twice, []);
});
