'use strict';
// The main module is many files sharing one function scope: a name declared
// at the top of two files would let the later file silently replace the
// earlier one (a stand-in shadowing the real function, or the reverse).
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

// The main module as the page is served it: every name it reads is declared in
// it, by the browser, or in the page's one table of globals. A name read and
// declared nowhere (a value used under a guard, or a stand-in never written)
// would be a ReferenceError or a silent no-op on the page.
test('the served main.js reads no name that is declared nowhere', async () => {
  const { ESLint } = require('eslint');
  const globals = require('globals');
  const { eslintGlobals } = require('../../tools/page-globals.js');
  const { servePage } = require('../lib/serve-page.js');
  const { assembleMain, fileAt } = require('../lib/page-main');
  const server = await servePage({});
  let served;
  try {
    served = await (await fetch(server.url + 'main.js')).text();
  } finally {
    await server.close();
  }
  assert.equal(served, assembleMain(), 'the page is served the module the build embeds');
  const eslint = new ESLint({
    overrideConfigFile: true,
    overrideConfig: {
      languageOptions: { ecmaVersion: 'latest', sourceType: 'script', globals: { ...globals.browser, ...eslintGlobals() } },
      rules: { 'no-undef': ['error', { typeof: true }] },
    },
  });
  const [result] = await eslint.lintText(served);
  const undeclared = result.messages.map((m) => {
    const at = fileAt(served, m.line);
    return (at ? at.file + ':' + at.line : 'main.js:' + m.line) + ' ' + m.message;
  });
  assert.deepEqual(undeclared, []);
});

// The boundaries inside the one scope: a newcomer finds every field of
// `state` in 10-state.js, and a value shared between files changes in one
// file only (the others call a function of that file).
test('every field of state the main module uses is declared in 10-state.js', () => {
  const { assembleMain } = require('../lib/page-main');
  const text = fs.readFileSync(path.join(PAGE_DIR, 'main', '10-state.js'), 'utf8');
  const record = text.slice(text.indexOf('const state = {'), text.indexOf('\n};', text.indexOf('const state = {')));
  const declared = new Set(Array.from(record.matchAll(/^ {2}(\w+):/gm), (m) => m[1]));
  const code = assembleMain().replace(/\/\/[^\n]*/g, '');
  const used = new Set(Array.from(code.matchAll(/\bstate\.(\w+)/g), (m) => m[1]));
  assert.deepEqual([...used].filter((name) => !declared.has(name)).sort(), []);
});

test('each top-level let of the main module is assigned in one file only', () => {
  const { Linter } = require('eslint');
  const { assembleMain, fileAt } = require('../lib/page-main');
  const joined = assembleMain();
  const writers = new Map();
  const rule = {
    create(context) {
      return {
        'Program:exit'(node) {
          const scope = context.sourceCode.getScope(node).childScopes[0];
          for (const v of scope.variables) {
            const def = v.defs[0];
            if (!def || def.type !== 'Variable' || def.parent.kind !== 'let') continue;
            const files = new Set(v.references.filter((r) => r.isWrite() && !r.init)
              .map((r) => fileAt(joined, r.identifier.loc.start.line).file));
            writers.set(v.name, [...files].sort());
          }
        },
      };
    },
  };
  const linter = new Linter({ configType: 'flat' });
  linter.verify(joined, [{
    languageOptions: { ecmaVersion: 'latest', sourceType: 'script' },
    plugins: { scope: { rules: { lets: rule } } },
    rules: { 'scope/lets': 'error' },
  }]);
  assert.ok(writers.has('history'), 'the scope was read');
  const shared = [...writers].filter(([, files]) => files.length > 1).map(([name, files]) => name + ': ' + files.join(', '));
  assert.deepEqual(shared, []);
});
